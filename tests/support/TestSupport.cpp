/*
 * Gives tests the means to run code and programs apart from the test process and to look at what
 * they leave behind. Functions run in a forked child with captured output, and bundle programs
 * start with an environment built from scratch. X input goes straight through XTest where that is
 * enough and through xdotool otherwise, while readers pull pictures, plists and trace lines out of
 * files. FakeClock and RecordingMessageBox install themselves in process-wide hooks when made and
 * undo that when destroyed, so their lifetimes bound the change. Many helpers report failure as an
 * empty string, an empty picture or a false value, not by throwing.
 */
#include "TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "SessionBus.h"
#include "ToolRun.h"

namespace {
// Set in the children RunInChild makes.
bool gInForkedChild = false;

// Opens the folders below path, links not followed, to their owner: a test
// may have closed some to him, and root alone removes what is in those.
void OpenFoldersToOwner(const std::string& path) {
  struct stat info;
  // chmod follows links, so lstat has to turn a link away first: otherwise a link in a test's
  // folder would change the mode of whatever it points to outside.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  // This comes before the listing, since a folder closed to its owner can be neither listed nor
  // entered.
  chmod(path.c_str(), 0700);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    OpenFoldersToOwner(it->path().string());
}
}  // namespace

// LeakSanitizer asks this at exit. A forked child skips its leak check: its
// heap is the parent's, copied, whose own check at exit still runs, and the
// fatal paths the children test leave their blocks by design. Scanning a
// graphics process's heap costs a tenth of a second in each child.
extern "C" int __lsan_is_turned_off() { return gInForkedChild ? 1 : 0; }

namespace testsupport {

// Runs body in a fork and collects both output streams until each reaches end of file or the time
// is up. A body that returns counts as exit status 0; one that calls exit or dies of a signal is
// reported as such. If the pipes cannot be made, the default result comes back and body never
// runs.
ChildResult RunInChild(const std::function<void()>& body, int timeoutMs) {
  ChildResult result;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  // A child that ends by exit() or a signal never removes its own temporary
  // folders: they go with this one.
  const TempDir childTemp;
  // Text still in the stdio buffers would be copied into the child by the fork and written a
  // second time when the child flushes.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Set before body, so that an exit from anywhere inside it already skips the leak check.
    gInForkedChild = true;
    // temp_directory_path reads TMPDIR, so each TempDir made in the child lands inside childTemp,
    // which the parent removes on return.
    if (!childTemp.path().empty()) setenv("TMPDIR", childTemp.path().c_str(), 1);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    body();
    std::fflush(nullptr);
    std::exit(0);
  }
  // The parent must give up its copies of the write ends: while one is open, the reads below would
  // never see end of file, and each run would last until its deadline.
  close(out[1]);
  close(err[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // Worked out anew on each round, so a child that keeps writing cannot push the deadline back.
    // Since left is above 0 at the poll, poll is never given a negative time, which would mean
    // waiting without limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may come with output still in the pipe, so it leads to a read like any other
      // event; only a read of nothing closes the stream. poll passes over entries whose fd is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.stdoutText : result.stderrText).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);

  int status = 0;
  // Also reaps a child killed for its time. Such a result normally has both timedOut set and
  // signal at SIGKILL, so a test that expects a signal should look at timedOut first.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

RecordingMessageBox::RecordingMessageBox() { previous_ = SetMessageBoxSink(&RecordingMessageBox::Sink, this); }

RecordingMessageBox::~RecordingMessageBox() {
  SetMessageBoxSink(previous_ == DefaultMessageBoxSink ? nullptr : previous_, nullptr);
}

void RecordingMessageBox::Sink(const char* caption, const char* text, void* self) {
  // The hook takes a plain function, so the object comes back through the context pointer. Null
  // strings become empty ones, because a std::string cannot be made from null. The box is recorded
  // before onBox runs, so the callback already finds it in boxes_.
  auto* me = static_cast<RecordingMessageBox*>(self);
  me->boxes_.push_back({caption ? caption : "", text ? text : ""});
  if (me->onBox) me->onBox(me->boxes_.back());
}

std::string WhyNoOtherUser() {
  // Probed once per process and kept; an empty answer means that another user can be acted as.
  static const std::string why = [] {
    if (geteuid() != 0) return std::string("only root can act as another user, and this run is not root's");
    // The change of user cannot be taken back, so a child tries it. Groups and group id go before
    // the user id, because the right to change them is lost with root.
    const pid_t child = fork();
    if (child == 0) {
      _exit(setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0
                ? 0
                : 1);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return std::string();
    return std::string(
        "root here cannot become nobody: a user namespace that does not map user 65534, or root without the capability "
        "to change users");
  }();
  return why;
}

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/duvuvu-XXXXXX";
  // mkdtemp replaces the six X's in base itself and makes the folder with access for its owner
  // only. On failure path_ stays empty, which the destructor takes as nothing to remove.
  char* made = mkdtemp(base.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Root is not held up by a folder's mode bits, so only other users need the walk.
  if (geteuid() != 0) OpenFoldersToOwner(path_);
  std::error_code ec;
  // The error code form keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

FakeClock::FakeClock() {
  // The callbacks are lambdas without captures, since the source holds plain function pointers;
  // each finds its clock through context. The source points into this object, so the clock must
  // stay where it is until its destructor takes the source out.
  source_.context = this;
  source_.monotonicNanoseconds = [](void* c) {
    auto* me = static_cast<FakeClock*>(c);
    // A read returns the time before its own step. With nanoseconds at 100, stepPerRead at 5 and
    // movingReadsLeft at 2, reads give 100, 105, 110 and then 110 again. A count of UINT64_MAX is
    // never used up, and a step of 0 leaves the count alone.
    uint64_t now = me->nanoseconds;
    if (me->movingReadsLeft > 0) {
      me->nanoseconds += me->stepPerRead;
      if (me->stepPerRead != 0 && me->movingReadsLeft != UINT64_MAX) --me->movingReadsLeft;
    }
    return now;
  };
  source_.wallSeconds = [](void* c) { return static_cast<FakeClock*>(c)->wallSeconds; };
  source_.localOffsetSeconds = [](void* c) { return static_cast<FakeClock*>(c)->localOffsetSeconds; };
  // A sleep returns at once and moves the fake time on instead, so code that waits in a loop still
  // sees time pass.
  source_.sleepMilliseconds = [](void* c, uint32_t ms) { static_cast<FakeClock*>(c)->AdvanceMilliseconds(ms); };
  SetClockSource(&source_);
}

FakeClock::~FakeClock() { SetClockSource(nullptr); }

namespace {

// The presses and releases the tests send most ("keydown space", "mouseup
// 1") go through XTest from the test itself, as xdotool would send them: a
// process for each costs more than anything else a key press does on a busy
// machine. The answer is empty for any other command, and for a key the
// keyboard has at no level but the first (xdotool adds modifiers or maps a
// spare key for those).
std::optional<bool> SendWithXTest(const std::vector<std::string>& words) {
  if (words.size() != 2) return std::nullopt;
  const bool key = words[0] == "keydown" || words[0] == "keyup";
  const bool button = words[0] == "mousedown" || words[0] == "mouseup";
  if (!key && !button) return std::nullopt;
  const bool press = words[0] == "keydown" || words[0] == "mousedown";
  unsigned int buttonNumber = 0;
  if (button) {
    // One digit from 1 to 5 is taken here, so "mousedown 3" becomes button 3; anything else is
    // left to xdotool.
    if (words[1].size() != 1 || words[1][0] < '1' || words[1][0] > '5') return std::nullopt;
    buttonNumber = static_cast<unsigned int>(words[1][0] - '0');
  }
  // Opened once and kept for the life of the process, a failed open included: if a library is
  // missing, each later call goes to xdotool too.
  static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  static void* const xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib || !xtest) return std::nullopt;
  // With no Xlib headers here, these signatures are written by hand and must match the library's:
  // a Display pointer passes as void*, a KeySym as unsigned long, a KeyCode as unsigned char. A
  // mismatch would not be caught at build time.
  auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
  auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XCloseDisplay"));
  auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(xlib, "XSync"));
  auto stringToKeysym = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(xlib, "XStringToKeysym"));
  auto keysymToKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(xlib, "XKeysymToKeycode"));
  auto keycodeToKeysym = reinterpret_cast<unsigned long (*)(void*, unsigned char, int)>(dlsym(xlib, "XKeycodeToKeysym"));
  auto fakeKey = reinterpret_cast<int (*)(void*, unsigned int, int, unsigned long)>(dlsym(xtest, "XTestFakeKeyEvent"));
  auto fakeButton =
      reinterpret_cast<int (*)(void*, unsigned int, int, unsigned long)>(dlsym(xtest, "XTestFakeButtonEvent"));
  if (!openDisplay || !closeDisplay || !sync || !stringToKeysym || !keysymToKeycode || !keycodeToKeysym || !fakeKey ||
      !fakeButton)
    return std::nullopt;
  void* display = openDisplay(nullptr);
  // False, not empty: without a display xdotool could do no better, so the caller is not sent
  // there.
  if (!display) return false;
  std::optional<bool> sent;
  if (button) {
    sent = fakeButton(display, buttonNumber, press, 0) != 0;
  } else {
    const unsigned long keysym = stringToKeysym(words[1].c_str());
    const unsigned char keycode = keysym ? keysymToKeycode(display, keysym) : 0;
    // On a usual layout "keydown a" finds its keysym at level 0 and is sent. "keydown A" finds the
    // same key, but level 0 holds "a", so sent stays empty and xdotool deals with the Shift.
    if (keycode != 0 && keycodeToKeysym(display, keycode, 0) == keysym) sent = fakeKey(display, keycode, press, 0) != 0;
  }
  // Once XSync returns, the server has taken the event.
  if (sent) sync(display, 0);
  closeDisplay(display);
  return sent;
}

}  // namespace

bool RunXdotool(const std::string& args) {
  std::vector<std::string> argv = SplitWords(args);
  // The condition asks whether there is an answer at all, not whether it is true: a false one is
  // returned as the failure, and only an empty one goes on to xdotool.
  if (const std::optional<bool> sent = SendWithXTest(argv)) return *sent;
  argv.insert(argv.begin(), "xdotool");
  // xdotool reads the text it types in the locale's encoding; the tests write UTF-8.
  return RunTool(argv, std::chrono::seconds(10), {"LC_ALL=C.UTF-8"}).status == 0;
}

namespace {

// Xlib is looked up at run time, so the tests need no X library of their
// own; its macros would also clash with the test framework's names.
struct XClientMessage {
  // The fields follow Xlib's XClientMessageEvent in order and type, because Xlib reads them by
  // position.
  int type;
  unsigned long serial;
  int sendEvent;
  void* display;
  unsigned long window;
  unsigned long messageType;
  int format;
  long data[5];
};
union XEventRecord {
  XClientMessage client;
  // Brings the union to the size of Xlib's XEvent, 24 longs. On 64-bit Linux that is 192 bytes, of
  // which the client message takes 96.
  long pad[24];
};
constexpr int kXClientMessage = 33;

// Asks a window to close the way a window manager does, so the program gets to handle the request
// itself and is not cut off.
bool SendDeleteWindowTo(unsigned long window) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return false;
  auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
  auto internAtom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(xlib, "XInternAtom"));
  auto sendEvent = reinterpret_cast<int (*)(void*, unsigned long, int, long, XEventRecord*)>(dlsym(xlib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XCloseDisplay"));
  bool sent = false;
  if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
    if (void* display = openDisplay(nullptr)) {
      XEventRecord event{};
      event.client.type = kXClientMessage;
      event.client.window = window;
      event.client.messageType = internAtom(display, "WM_PROTOCOLS", 0);
      // Says that data holds 32-bit items; Xlib still takes each of them from a long.
      event.client.format = 32;
      event.client.data[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", 0));
      // With an event mask of 0 the event goes to the client that made the window. A nonzero
      // return says only that the request could be formed, not that the window exists or that its
      // program acted on it.
      sent = sendEvent(display, window, 0, 0, &event) != 0;
      flush(display);
      closeDisplay(display);
    }
  }
  dlclose(xlib);
  return sent;
}

}  // namespace

pid_t StartBundleProgram(const std::string& program, const std::string& home, const std::vector<std::string>& extra,
                         const std::string& stderrPath, const std::function<void()>& beforeStart,
                         const std::vector<std::string>& args) {
  // Nothing of the test's own environment reaches the program except DISPLAY, the names listed
  // below and what extra brings. All the folders point at home, which keeps the program off the
  // user's own data.
  std::vector<std::string> env = {"AppData=" + home,        "XDG_DATA_HOME=" + home, "HOME=" + home,
                                  "ALSOFT_DRIVERS=null",    "ALSOFT_LOGLEVEL=0",     "DUVUVU_MESSAGE_BOX=stderr",
                                  "DBUS_SESSION_BUS_ADDRESS=" + NoSessionBusAddress()};
  if (const char* display = std::getenv("DISPLAY"))
    env.push_back(std::string("DISPLAY=") + display);
  else
    env.push_back("SDL_VIDEODRIVER=offscreen");
  for (const char* name :
       {"PATH", "TMPDIR", "XDG_RUNTIME_DIR", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LP_NUM_THREADS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // An extra entry replaces the one of the same name: the first one counts.
  // A bare name takes the variable away.
  for (const std::string& entry : extra) {
    const bool bare = entry.find('=') == std::string::npos;
    const std::string name = bare ? entry + "=" : entry.substr(0, entry.find('=') + 1);
    // The name is compared with its "=", so "HOME=" does not also match a longer name that starts
    // with HOME. A bare "DISPLAY" removes "DISPLAY=:99" and does not bring the offscreen driver
    // back. Of two extras with the same name the later one stays.
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    if (!bare) env.push_back(entry);
  }
  // These pointers reach into env, program and args, none of which may change from here until the
  // exec. They are built before the fork, so the child need not allocate for them.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!stderrPath.empty()) {
      const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      // The descriptor itself closes at the exec, but its copy at stderr stays open. Status 126
      // means that the redirection failed, and 127 below that the program could not be executed.
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    }
    // Runs in the child, after the redirection, so what it changes stays out of the test and what
    // it writes to stderr lands in the file.
    if (beforeStart) beforeStart();
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The caller has to wait for this process. A failed fork comes back as -1.
  return child;
}

bool SendDeleteWindow(const std::string& window) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(window.c_str(), &end, 10);
  // The whole text must be a decimal number: "12x" stops at the x and is refused. Empty text needs
  // its own test, since strtoul ends at its terminator too and would give window 0.
  if (window.empty() || *end) return false;
  return SendDeleteWindowTo(id);
}

std::string FindAndFocusXWindow(const std::string& title) {
  // Bounded, so a window that never appears fails a test instead of hanging
  // it; generous, since a sanitized program on a loaded machine starts slowly.
  // xdotool gives up at once when a window it looks at goes away meanwhile
  // (the program's start makes and drops windows), so it searches again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string window;
  while (window.empty() && std::chrono::steady_clock::now() < deadline) {
    // The extra second keeps the last search from getting a limit of almost nothing, so the whole
    // can run slightly past the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()) +
        std::chrono::seconds(1);
    // The title sits inside a regular expression, so characters such as "(" or "." in it count as
    // pattern, and a caller must escape them to have them matched literally.
    const ToolResult found = RunTool({"xdotool", "search", "--sync", "--name", "^" + title + "$"}, left);
    if (!found.started) break;
    // Only the first line is kept, so where several windows match, the first one listed is taken.
    window = found.out.substr(0, found.out.find('\n'));
    if (window.empty()) usleep(100000);
  }
  if (!window.empty()) RunXdotool("windowfocus --sync " + window);
  return window;
}

bool Picture::Flat() const {
  // Compares each later pixel with the first, three bytes at a time. A picture of one pixel or
  // none counts as flat.
  for (size_t i = 3; i + 2 < pixels.size(); i += 3)
    if (pixels.compare(i, 3, pixels, 0, 3) != 0) return false;
  return true;
}

int Picture::Brightness(int x, int y) const {
  // Rows follow one another without padding, three bytes to a pixel: at width 64, x 2 and y 1 give
  // (64 + 2) * 3 = 198. Nothing checks the range, so x and y must lie inside the picture.
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  // A plain char is signed on x86, where a sample of 200 would read as -56 and lose to darker
  // ones.
  const auto sample = [&](size_t i) { return static_cast<unsigned char>(pixels[at + i]); };
  return std::max({sample(0), sample(1), sample(2)});
}

Picture ReadPpm(const std::string& path) {
  Picture p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  // A comment in the header is not understood: its "#" fails the read of a number, and the picture
  // comes back empty.
  if (magic != "P6" || (maxval != 255 && maxval != 65535) || p.width <= 0 || p.height <= 0) return Picture{};
  // Exactly one whitespace byte parts the header from the samples. Skipping whitespace in general
  // could swallow first samples that happen to look like it.
  in.get();
  const size_t samples = static_cast<size_t>(p.width) * p.height * 3;
  const size_t size = maxval == 255 ? 1 : 2;
  std::string raw(samples * size, '\0');
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  if (!in) return Picture{};
  p.pixels.resize(samples);
  // Samples of a 16-bit file come high byte first, so taking every second byte keeps the high one:
  // 0x1234 becomes 0x12. An 8-bit file is copied as it is.
  for (size_t i = 0; i < samples; ++i) p.pixels[i] = raw[i * size];
  return p;
}

std::string CaseName(const std::string& what) {
  std::string name;
  bool wordStart = true;
  // Drops what is neither letter nor digit and capitalizes what follows it: "no display: x11"
  // becomes "NoDisplayX11". "a b" and "a-b" both give "AB", so a caller that needs distinct names
  // must see to that.
  for (const char c : what) {
    const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (alnum) name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = !alnum;
  }
  return name;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  // Reads to the end of the stream without asking for a size, which files in /proc report as 0. A
  // file that cannot be opened gives the same empty string as an empty one.
  s << f.rdbuf();
  return s.str();
}

std::string SocketFileIdentity(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "";
  char identity[64];
  // An inode number can be used again once a file is gone, so the change time goes with it to tell
  // a socket made anew at the same path from the old one. A change of mode or owner alters the
  // identity too.
  std::snprintf(identity, sizeof identity, "%llu:%lld.%09ld", static_cast<unsigned long long>(st.st_ino),
                static_cast<long long>(st.st_ctim.tv_sec), static_cast<long>(st.st_ctim.tv_nsec));
  return identity;
}

PlistlibResult ReadWithPlistlib(const std::string& path, const std::string& expression) {
  TempDir dir;
  const std::string script = dir / "read.py";
  // The expression is pasted into the script as Python code and evaluated with d as the loaded
  // plist, for example d['Name']. The fixed format makes plistlib refuse a binary plist.
  if (!WriteFile(script, "import plistlib, sys\n"
                         "d = plistlib.load(open(sys.argv[1], 'rb'), fmt=plistlib.FMT_XML)\n"
                         "sys.stdout.buffer.write(str(" + expression + ").encode())\n")) {
    PlistlibResult result;
    // Marked available so that the failed write shows up as a wrong result with its reason, and is
    // not taken for a machine without Python.
    result.available = true;
    result.out = "cannot write " + script;
    return result;
  }
  return RunPython(script, {path});
}

PlistlibResult RunPython(const std::string& script, const std::vector<std::string>& args) {
  PlistlibResult result;
  const std::string python = Python3();
  // No Python found leaves available unset, which a caller can tell from a script that ran and
  // failed.
  if (python.empty()) return result;
  result.available = true;
  std::vector<std::string> argv = {python, script};
  argv.insert(argv.end(), args.begin(), args.end());
  const ToolResult run = RunTool(argv, std::chrono::minutes(5), {}, true);
  result.out = run.started ? run.out : "cannot start " + python;
  if (run.timedOut) result.out += "\n(python3 still ran after 5 minutes)";
  result.status = run.status;
  return result;
}

bool PinGraphicsLibraries() {
  bool all = true;
  // Never closed: RTLD_NODELETE keeps them mapped past SDL's unloading.
  for (const char* name : {"libGLX_mesa.so.0", "libEGL_mesa.so.0"})
    if (!dlopen(name, RTLD_NOW | RTLD_NODELETE)) all = false;
  // The folder from the environment is tried first, and the first one with a loadable driver ends
  // the search.
  std::vector<std::string> driverDirs;
  if (const char* env = std::getenv("LIBGL_DRIVERS_PATH")) driverDirs.emplace_back(env);
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"})
    driverDirs.emplace_back(dir);
  bool swrast = false;
  for (const std::string& dir : driverDirs) {
    if (dlopen((dir + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE)) {
      swrast = true;
      break;
    }
  }
  return all && swrast;
}

int CountTraceSteps(const std::string& tracePath) {
  std::ifstream in(tracePath);
  int steps = 0;
  for (std::string line; std::getline(in, line);) steps += line.rfind("step=", 0) == 0;
  return steps;
}

bool TraceRunsPastFirstFrame(const std::string& tracePath) {
  std::ifstream in(tracePath);
  bool shown = false;
  // Steps traced before the first frame's phase line do not count; one step line after it is
  // enough.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("phase=", 0) == 0 && line.ends_with(" name=first frame"))
      shown = true;
    else if (shown && line.rfind("step=", 0) == 0)
      return true;
  }
  return false;
}

std::string LastWholeLine(const std::string& path, std::string_view prefix, size_t tailBytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff size = in.tellg();
  // Reads at most tailBytes from the end, so the cost stays the same however long the file has
  // grown.
  const std::streamoff from = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(tailBytes));
  std::string tail(static_cast<size_t>(size - from), '\0');
  in.seekg(from);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Fewer bytes than asked for may arrive if the file was cut shorter meanwhile; the unread zeros
  // must not pass for text.
  tail.resize(static_cast<size_t>(in.gcount()));
  // Only whole lines: the last may be still being written, and one cut by
  // the tail's start is not whole either.
  size_t end = tail.rfind('\n');
  // Walks back from newline to newline. In "a=1\nb=2\na=3" with prefix "a=", the unfinished "a=3"
  // is never looked at, "b=2" does not match, and "a=1" is returned. Stopping at end 0 keeps end -
  // 1 from wrapping around.
  while (end != std::string::npos && end > 0) {
    const size_t start = tail.rfind('\n', end - 1);
    const size_t first = start == std::string::npos ? 0 : start + 1;
    if (start == std::string::npos && from > 0) break;
    if (tail.compare(first, prefix.size(), prefix) == 0) return tail.substr(first, end - first);
    if (start == std::string::npos) break;
    end = start;
  }
  return "";
}

unsigned long LastStepShown(const std::string& tracePath) {
  // Frames come at least every 15 steps, whose lines are some 230 bytes each.
  const std::string line = LastWholeLine(tracePath, "frame=", 16384);
  const size_t step = line.find(" step=");
  // Skips the six characters of " step=", so "frame=12 step=180" gives 180. The result 0 stands
  // both for no frame line found and for a frame at step 0.
  return step == std::string::npos ? 0 : std::strtoul(line.c_str() + step + 6, nullptr, 10);
}

ProgramReaper::~ProgramReaper() {
  // Whoever waits for the program must set reaped: once it has been waited for, its id may belong
  // to another process, which the kill would hit.
  if (reaped) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace testsupport
