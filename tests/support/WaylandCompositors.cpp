#include "WaylandCompositors.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "GameWindow.h"
#include "ProcessGroups.h"
#include "ToolRun.h"

namespace testsupport {

namespace {

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kDbusRunSession = "/usr/bin/dbus-run-session";
constexpr const char* kMutter = "/usr/bin/mutter";
constexpr const char* kSway = "/usr/bin/sway";
constexpr const char* kSwaymsg = "/usr/bin/swaymsg";
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kSocket = "wayland-test";
constexpr uid_t kNobody = 65534;

// The command of a process, as /proc names it.
std::string CommandOf(pid_t process) {
  std::string command = ReadFile("/proc/" + std::to_string(process) + "/comm");
  if (!command.empty() && command.back() == '\n') command.pop_back();
  return command;
}

// The id ("0x...") of a top-level window with no name at that size, as
// xwininfo lists it; empty when there is none.
std::string UnnamedWindowSized(int width, int height) {
  using namespace std::chrono_literals;
  std::istringstream windows(ToolOutput("xwininfo -root -children", 5s));
  const std::string sized = "(has no name): ()  " + std::to_string(width) + "x" + std::to_string(height) + "+";
  for (std::string line; std::getline(windows, line);) {
    const size_t id = line.find("0x");
    if (id != std::string::npos && line.find(sized) != std::string::npos)
      return line.substr(id, line.find(' ', id) - id);
  }
  return "";
}

}  // namespace

const char* CompositorName(CompositorKind kind) {
  switch (kind) {
    case CompositorKind::Weston:
      return "weston";
    case CompositorKind::Mutter:
      return "mutter";
    case CompositorKind::Sway:
      return "sway";
  }
  return "";
}

NestedCompositor::NestedCompositor(CompositorKind kind) : kind_(kind) {}

NestedCompositor::~NestedCompositor() { Stop(); }

std::string NestedCompositor::Missing() const {
  std::vector<std::string> needed;
  if (kind_ == CompositorKind::Weston) needed = {kWeston};
  if (kind_ == CompositorKind::Mutter) needed = {kMutter, kDbusRunSession};
  if (kind_ == CompositorKind::Sway) needed = {kSway, kSwaymsg, kSetpriv};
  for (const std::string& path : needed)
    if (access(path.c_str(), X_OK) != 0) return "no " + path + " (scripts/install-deps installs it)";
  // sway refuses root, who runs it as nobody.
  if (kind_ == CompositorKind::Sway && geteuid() == 0) return WhyNoOtherUser();
  return "";
}

std::vector<std::string> NestedCompositor::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + home_ / "run", "WAYLAND_DISPLAY=" + (socket_.empty() ? kSocket : socket_)};
}

uid_t NestedCompositor::User() const {
  return kind_ == CompositorKind::Sway && geteuid() == 0 ? kNobody : geteuid();
}

std::string NestedCompositor::SwayMessage(const std::string& arguments) const {
  using namespace std::chrono_literals;
  std::vector<std::string> argv = SplitWords(arguments);
  argv.insert(argv.begin(), kSwaymsg);
  const ToolResult answer = RunTool(argv, 20s, {"SWAYSOCK=" + ipcSocket_});
  return answer.started && !answer.timedOut && answer.status == 0 ? answer.out : "";
}

::testing::AssertionResult NestedCompositor::WaitFor(const char* what, const std::function<bool()>& ready) {
  return WaitWhileRunning(name(), what, [this] { return Running(); }, ready, [this] { return Log(); });
}

::testing::AssertionResult NestedCompositor::Start(int width, int height, bool xwayland) {
  Stop();
  // Wayland asks the runtime folder to be the user's alone.
  mkdir((home_ / "run").c_str(), 0700);
  std::vector<std::string> env = DesktopEnvironment(home_.path());
  std::vector<std::string> argv;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string title;
  if (kind_ == CompositorKind::Weston) {
    // Drawn with pixman: an Xvfb has no GL of its own to share.
    argv = {kWeston,
            "--backend=x11-backend.so",
            std::string("--socket=") + kSocket,
            "--width=" + std::to_string(width),
            "--height=" + std::to_string(height),
            "--use-pixman",
            "--no-config",
            "--idle-time=0"};
    if (xwayland) argv.emplace_back("--xwayland");
    title = "Weston Compositor - screen0";
  } else if (kind_ == CompositorKind::Sway) {
    // Drawn with pixman on the X display, with no Xwayland (which would lay
    // its sockets in /tmp) and no borders: the window's content is where sway
    // places the window.
    if (!WriteFile(home_ / "sway.conf", "output * resolution " + size +
                                            "\nxwayland disable\ndefault_border none\n"
                                            "default_floating_border none\n"))
      return ::testing::AssertionFailure() << "cannot write sway's configuration";
    env.insert(env.end(), {"WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WLR_X11_OUTPUTS=1"});
    argv = {kSway, "--config", home_ / "sway.conf"};
    if (User() != geteuid()) {
      // Its home and runtime folder are its own.
      std::error_code error;
      bool given = chown(home_.path().c_str(), User(), User()) == 0;
      for (std::filesystem::recursive_directory_iterator it(home_.path(), error), end; given && !error && it != end;
           it.increment(error))
        given = chown(it->path().c_str(), User(), User()) == 0;
      if (!given || error) return ::testing::AssertionFailure() << "cannot give sway's folders to its user";
      argv.insert(argv.begin(), {kSetpriv, "--reuid=" + std::to_string(User()), "--regid=" + std::to_string(User()),
                                 "--clear-groups"});
    }
    // wlroots names its window nothing.
    title.clear();
  } else {
    // mutter talks over a session bus of its own.
    argv = SessionBusInFolder(home_.path());
    if (argv.empty()) return ::testing::AssertionFailure() << "cannot write the bus's configuration";
    env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=" + size);
    argv.insert(argv.end(),
                {kMutter, "--nested", "--wayland", "--no-x11", std::string("--wayland-display=") + kSocket});
    title = "mutter";
  }
  started_ = SpawnInGroup(argv, env, home_ / "compositor.log");
  if (started_ <= 0) return ::testing::AssertionFailure() << "cannot start " << name();
  groups_.push_back(started_);

  ::testing::AssertionResult running =
      WaitFor("its own process ran", [&] { return CompositorProcess() > 0; });
  if (!running) return running;
  struct stat socket {};
  ::testing::AssertionResult listening = WaitFor("its socket", [&] {
    if (kind_ != CompositorKind::Sway)
      return stat((home_ / "run/" + kSocket).c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode);
    // sway names its sockets itself: the Wayland one and the command one.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home_ / "run", error)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_socket(error)) continue;
      if (name.rfind("wayland-", 0) == 0) socket_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) ipcSocket_ = entry.path().string();
    }
    return !socket_.empty() && !ipcSocket_.empty();
  });
  if (!listening) return listening;
  ::testing::AssertionResult shown = WaitFor("its window", [&] {
    window_ = title.empty() ? UnnamedWindowSized(width, height) : WindowIdNamed(title);
    if (window_.empty()) return false;
    window_ = "-id " + window_;
    const Geometry g = ReadGeometry(window_);
    return g.width == width && g.height == height;
  });
  if (!shown || !xwayland) return shown;
  // It starts Xwayland at the first X client, on the display it names.
  return WaitFor("its X display", [&] {
    const std::string log = ReadFile(home_ / "compositor.log");
    const size_t at = log.find("xserver listening on display ");
    if (at == std::string::npos) return false;
    const size_t from = at + std::string("xserver listening on display ").size();
    xDisplay_ = log.substr(from, log.find_first_of("\n ", from) - from);
    return xDisplay_.size() > 1;
  });
}

bool NestedCompositor::BringPointerIn() {
  const Geometry g = ReadGeometry(window_);
  return g.width > 0 &&
         RunXdotool("mousemove " + std::to_string(g.x + g.width + 5) + " " + std::to_string(g.y + g.height + 5)) &&
         RunXdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2)) &&
         RunXdotool("click 1");
}

pid_t NestedCompositor::CompositorProcess() {
  if (compositor_ > 0 || started_ <= 0) return compositor_;
  if (kind_ != CompositorKind::Mutter) return compositor_ = started_;
  // dbus-run-session starts the bus, then the program.
  std::istringstream children(
      ReadFile("/proc/" + std::to_string(started_) + "/task/" + std::to_string(started_) + "/children"));
  for (pid_t child = 0; children >> child;)
    if (CommandOf(child) == "mutter") return compositor_ = child;
  return -1;
}

bool NestedCompositor::Signal(int signal) {
  const pid_t process = CompositorProcess();
  return process > 0 && Running() && kill(process, signal) == 0;
}

bool NestedCompositor::Running() {
  if (started_ <= 0) return false;
  if (waitpid(started_, nullptr, WNOHANG) != 0) {
    started_ = -1;
    return false;
  }
  // mutter's own end leaves the session runner to end after it; setpriv
  // becomes sway.
  return compositor_ <= 0 || kill(compositor_, 0) == 0;
}

void NestedCompositor::Stop() {
  KillGroups(groups_);
  // weston removes its X display's lock and socket when it ends by a signal
  // it catches; killed, it leaves them.
  if (xDisplay_.size() > 1) {
    const std::string number = xDisplay_.substr(1);
    const std::string lock = "/tmp/.X" + number + "-lock";
    const pid_t owner = static_cast<pid_t>(std::strtol(ReadFile(lock).c_str(), nullptr, 10));
    if (owner > 0 && kill(owner, 0) != 0) {
      unlink(("/tmp/.X11-unix/X" + number).c_str());
      unlink(lock.c_str());
    }
  }
  started_ = compositor_ = -1;
  window_.clear();
  xDisplay_.clear();
  socket_.clear();
  ipcSocket_.clear();
}

std::string NestedCompositor::Log() const { return ReadFile(home_ / "compositor.log").substr(0, 6000); }

}  // namespace testsupport
