// The whole program as a new user meets it: the bundle's binary on its own
// Xvfb with a fresh preferences folder, driven by xdotool, synchronised on
// the game's trace. Each screen is captured to a PNG in the build tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SilentSoundServer.h"
#include "SourcePool.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// Inside the main screen's sound volume slider, over its third notch.
constexpr int kSoundSliderH = 242;
constexpr int kSoundSliderV = 188;
using Fields = std::map<std::string, std::string>;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Fields ParseLine(const std::string& line) {
  Fields fields;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

int Int(const Fields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? -1 : std::atoi(it->second.c_str());
}

std::string Str(const Fields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? "" : it->second;
}

// Every field, for a failure: a stuck game shows why (paused, no ships, ...).
std::string Line(const Fields& f) {
  std::string line;
  for (const auto& [key, value] : f) line += (line.empty() ? "" : " ") + key + "=" + value;
  return line;
}

// OpenAL Soft's wave backend writing into a pipe the test holds, as a sound
// server does. The reader may go away: the backend's write fails and it
// marks its device disconnected, as when a headset is unplugged. Or it may
// stop reading: the backend's mixer thread then blocks in its write, as with
// a sound server that hangs.
class SoundPipe {
 public:
  explicit SoundPipe(const std::string& folder) : path_(folder + "/sound.fifo"), config_(folder + "/alsoft.conf") {
    std::remove(path_.c_str());
    // Open before the program opens it to write, which would wait for a
    // reader otherwise; never inherited, so that the reader can go.
    if (mkfifo(path_.c_str(), 0600) == 0 && testsupport::WriteFile(config_, "[wave]\nfile = " + path_ + "\n"))
      reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~SoundPipe() {
    Close();
    std::remove(path_.c_str());
  }
  SoundPipe(const SoundPipe&) = delete;
  SoundPipe& operator=(const SoundPipe&) = delete;

  bool ok() const { return reader_ >= 0; }
  // The program's sound into the pipe, and OpenAL's errors on its stderr.
  std::vector<std::string> Environment() const {
    return {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config_, "ALSOFT_LOGLEVEL=1"};
  }
  // Reads all that comes until Close.
  void Drain() {
    drainer_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd waiting{reader_, POLLIN, 0};
        if (poll(&waiting, 1, 50) > 0 && read(reader_, buffer, sizeof buffer) <= 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  // Full, the pipe blocks the writer's next write.
  bool Full() const {
    int held = 0;
    return ioctl(reader_, FIONREAD, &held) == 0 && held >= fcntl(reader_, F_GETPIPE_SZ);
  }
  // The reader goes away.
  void Close() {
    stop_ = true;
    if (drainer_.joinable()) drainer_.join();
    if (reader_ >= 0) close(reader_);
    reader_ = -1;
  }

 private:
  std::string path_, config_;
  int reader_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drainer_;
};

// The ways out of the program that save and end: the main screen's Quit, the
// window's close button, SIGTERM, and the X connection cut (xkill).
enum class WayOut { kQuit, kCloseButton, kSigterm, kConnectionCut };

// Where the program is when the sound device fails, and how it is left.
struct SoundDeviceCase {
  bool inGame;
  WayOut way;
};

// The sanitizer's options without its leak check at the end, for a run whose
// end is timed: that check's time is the sanitizer's, not the program's (the
// other runs keep it).
std::string WithoutTheLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0";
}

// Which file is at the path: a save renames a new one over it.
std::pair<ino_t, long> FileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_ino, st.st_mtim.tv_nsec};
}

// The build tree, which holds the bundle.
std::string BuildTree() { return std::string(DUVUVU_BUNDLE_DIR) + "/.."; }

// The folder below the build tree the pictures of a case go in.
std::string ShotsFolder(const std::string& tree, const std::string& name) { return tree + "/new-user-screens/" + name; }

// Root's run (sudo ctest) on a user's build tree gives him what it makes
// there, the tree's owner: his next run clears the pictures to make its own,
// which root's would stop. Anyone else's run makes them his own already,
// and root's on its own tree root's. "" or what failed.
std::string GiveToTreesOwner(const std::string& tree, const std::string& path) {
  if (geteuid() != 0) return "";
  struct stat owner;
  if (stat(tree.c_str(), &owner) != 0) {
    const int error = errno;
    return "cannot read " + tree + "'s owner: " + std::strerror(error);
  }
  if (lchown(path.c_str(), owner.st_uid, owner.st_gid) == 0) return "";
  const int error = errno;
  // An owner this user namespace does not map: no one here can give him them.
  if (error == EINVAL) return "";
  return "cannot give " + path + " to user " + std::to_string(owner.st_uid) + ": " + std::strerror(error);
}

// Empties the case's folder of pictures, made if missing: a folder per case,
// since ctest runs the cases at once and each clears its own. "" or what
// failed.
std::string ClearShotsFolder(const std::string& tree, const std::string& name) {
  const std::string folder = ShotsFolder(tree, name);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) return "cannot clear " + folder + ": " + ec.message();
  // A folder at a time, each given: those above the case's may be this
  // run's too, and a table's case names a folder below its table's.
  std::string path = tree + "/new-user-screens";
  std::vector<std::string> folders = {path};
  for (const std::filesystem::path& part : std::filesystem::path(name)) folders.push_back(path += "/" + part.string());
  for (const std::string& made : folders) {
    std::filesystem::create_directory(made, ec);
    if (ec) return "cannot make " + made + ": " + ec.message();
    if (std::string why = GiveToTreesOwner(tree, made); !why.empty()) return why;
  }
  return "";
}

// A picture written into the tree. "" or what failed.
std::string SaveShot(const std::string& tree, const std::string& path, const std::string& bytes) {
  if (!testsupport::WriteFile(path, bytes)) return "cannot write " + path;
  return GiveToTreesOwner(tree, path);
}

class NewUserTest : public ::testing::Test {
 public:
  // The bodies of the cases registered a row each, below.
  struct SignalCase {
    int signal;
    bool inGame;
  };
  void ShutdownSignalSavesTheSettingsAndEndsCleanly(const SignalCase& c);
  struct SignalPair {
    int first, second;
    int gapMs;  // from the first (taken, when alike) to the second
  };
  void SignalsTogetherEndTheProgramAsOneDoes(const SignalPair& pair);
  void LosingTheWindowSavesTheSettingsAndEndsCleanly(const std::string& command);
  void DestroyTheWindowInAGame(const bool& paused);
  void PlayOnSilentlyWhenTheSoundDeviceGoes(const SoundDeviceCase& c);
  void EndWithinTwoSecondsWhenTheSoundDeviceBlocks(const SoundDeviceCase& c);

 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // A folder per case: ctest runs the cases at once, and each clears its own.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    shots_ = ShotsFolder(BuildTree(), name);
    ASSERT_EQ(ClearShotsFolder(BuildTree(), name), "");
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    std::printf("screens of the new-user run: %s\n", shots_.c_str());
  }

  // The program started, its window not yet waited for.
  void Launch(std::vector<std::string> env) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    trace_ = home_ / "trace.txt";
    env.insert(env.end(), {"KESTROVA_SEED=12345", "KESTROVA_TRACE=" + trace_});
    child_ = testsupport::StartBundleProgram(program, home_.path(), env, home_ / "stderr.txt");
    ASSERT_GE(child_, 0);
  }

  void Start(std::vector<std::string> env = {}) {
    Launch(std::move(env));
    if (HasFatalFailure()) return;
    window_ = testsupport::FindAndFocusXWindow("Kestrova");
    ASSERT_FALSE(window_.empty()) << "no game window";
  }

  // The newest whole step line. Only the file's tail is read: the trace gains
  // a line a step, and reading it all 20 times a second grows with the run.
  Fields Last() {
    const std::string line = testsupport::LastWholeLine(trace_, "step=", 8192);
    return line.empty() ? Fields{} : ParseLine(line);
  }

  // Waits on the trace; fails the test after `seconds`.
  Fields WaitFor(const std::string& what, const std::function<bool(const Fields&)>& ready, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Fields f = Last();
      if (!f.empty() && ready(f)) return f;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "timed out waiting for " << what << "; last trace: " << Line(f);
        return {};
      }
      if (waitpid(child_, nullptr, WNOHANG) != 0) {
        child_ = -1;
        ADD_FAILURE() << "the program ended while waiting for " << what;
        return {};
      }
      Sleep(50);
    }
  }

  Fields WaitForScreen(const std::string& screen, int fade, int seconds = 30) {
    return WaitFor(screen + " at fade " + std::to_string(fade),
                   [&](const Fields& f) { return Str(f, "screen") == screen && Int(f, "fade") == fade; },
                   seconds);
  }

  // Waits until the program has run two steps past the newest one in the
  // trace: the second began its poll after this call, so it read whatever
  // input the server had handled before (xdotool returns after a round trip).
  // A step reads held keys and buttons as they stand at its poll: a press and
  // release between two polls would be lost on a busy machine. A program
  // that ends meanwhile (the input was its way out) is left to the caller.
  void WaitForInputRead(const std::string& what) {
    const int from = Int(Last(), "step");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Int(Last(), "step") < from + 2) {
      siginfo_t ended{};
      if (waitid(P_PID, child_, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child_) return;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "no step read " << what << " in 60 s; last trace: " << Line(Last());
        return;
      }
      Sleep(20);
    }
  }

  // Held until a step has read it down, released until one has read it up.
  void HoldKey(const std::string& key) {
    ASSERT_TRUE(testsupport::RunXdotool("keydown " + key));
    WaitForInputRead(key + " down");
    ASSERT_TRUE(testsupport::RunXdotool("keyup " + key));
    WaitForInputRead(key + " up");
  }

  // Logical coordinates, mapped through the window's letterbox. Each part of
  // the click is read by a step before the next comes.
  void ClickAt(int h, int v) {
    Geometry();
    const int x = static_cast<int>(offsetH_ + (h + 0.5) * scale_);
    const int y = static_cast<int>(offsetV_ + (v + 0.5) * scale_);
    // No --sync: a move to where the pointer already stands (the same click
    // in the run before) never ends on some servers.
    ASSERT_TRUE(testsupport::RunXdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " +
                                        std::to_string(y)));
    WaitForInputRead("the pointer's move");
    ASSERT_TRUE(testsupport::RunXdotool("mousedown 1"));
    WaitForInputRead("the button down");
    ASSERT_TRUE(testsupport::RunXdotool("mouseup 1"));
    WaitForInputRead("the button up");
  }

  void Geometry() {
    std::istringstream lines(testsupport::ToolOutput("xwininfo -id " + window_, std::chrono::seconds(5)));
    for (std::string line; std::getline(lines, line);) {
      std::sscanf(line.c_str(), " Absolute upper-left X: %d", &x_);
      std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &y_);
      std::sscanf(line.c_str(), " Width: %d", &width_);
      std::sscanf(line.c_str(), " Height: %d", &height_);
    }
    ASSERT_GT(width_, 0);
    scale_ = std::min(width_ / 640.0, height_ / 480.0);
    offsetH_ = (width_ - 640 * scale_) / 2;
    offsetV_ = (height_ - 480 * scale_) / 2;
  }

  // The window as the user sees it once a frame showing the step `shown`
  // (the state the picture is of) has been presented: never one flat colour,
  // never the same as the screen before.
  void Shot(const std::string& name, const Fields& shown) {
    ASSERT_FALSE(shown.empty()) << name << ": the state it shows never came";
    ASSERT_TRUE(testsupport::WaitForFrameShowing(child_, trace_, static_cast<unsigned long>(Int(shown, "step"))))
        << name;
    const std::string ppm = shots_ + "/" + name + ".ppm";
    const std::string png = shots_ + "/" + name + ".png";
    Geometry();
    ASSERT_TRUE(testsupport::CaptureScreenRect(x_, y_, width_, height_, ppm)) << name;
    const testsupport::ToolResult converted = testsupport::RunTool({"pnmtopng", ppm}, std::chrono::seconds(30));
    ASSERT_EQ(converted.status, 0) << name;
    ASSERT_EQ(SaveShot(BuildTree(), png, converted.out), "") << name;
    testsupport::Picture picture = testsupport::ReadPpm(ppm);
    std::filesystem::remove(ppm);
    ASSERT_GT(picture.width, 0) << name;
    EXPECT_FALSE(picture.Flat()) << name << " is one flat colour";
    EXPECT_NE(picture.pixels, previous_.pixels) << name << " looks like the screen before";
    previous_ = std::move(picture);
  }

  // Sweeps left and right, firing all the way, until a shot scores, the game
  // ends or the time is up; the last trace line. Each sweep lasts a number of
  // the game's steps, not of key presses: how long a press takes to send
  // says nothing of how far the ship goes meanwhile.
  Fields SweepUntilAScore(int seconds) {
    constexpr int kSweepSteps = 90;  // a ship at full speed crosses a third of the field
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    bool left = true;
    for (;;) {
      Fields game = Last();
      if (Int(game, "score0") > 0 || Int(game, "over") == 1 || Clock::now() > deadline) return game;
      const std::string direction = left ? "Left" : "Right";
      const int from = Int(game, "step");
      EXPECT_TRUE(testsupport::RunXdotool("keydown " + direction));
      do {
        HoldKey("space");
        game = Last();
      } while (Int(game, "step") < from + kSweepSteps && Int(game, "score0") <= 0 && Int(game, "over") != 1 &&
               !HasFailure() && Clock::now() <= deadline);
      EXPECT_TRUE(testsupport::RunXdotool("keyup " + direction));
      left = !left;
    }
  }

  // Logo and title passed with Space, the main screen at full brightness.
  // The logo leaves by itself 5 s after it opens, and a key still held as the
  // title opens ends that at once (xdotool's key-up can come late on a loaded
  // machine): either can come and go between two looks at the trace. So Space
  // goes whenever one of them is up.
  void ReachMainScreen() {
    WaitFor("the main screen at full brightness", [this](const Fields& f) {
      const std::string screen = Str(f, "screen");
      if (screen == "QVLogoScreen" || screen == "TitleScreen") HoldKey("space");
      return screen == "MainScreen" && Int(f, "fade") == 255;
    }, 120);
  }

  // A fresh start with no preferences file, the main screen reached and the
  // sound volume moved off its default.
  void StartAndChangeTheVolume(std::vector<std::string> env = {}) {
    std::filesystem::remove(home_ / "Kestrova Preferences.plist");
    Start(std::move(env));
    ReachMainScreen();
    ClickAt(kSoundSliderH, kSoundSliderV);  // the sound volume's third notch
  }

  // What a confirmed Quit leaves: status 0 within `seconds`, the changed
  // volume saved, and no damage to the heap reported on the way out. A slow
  // end is still waited for (up to 20 s), so a failure tells slow from stuck.
  void ExpectCleanEndWithTheVolumeSaved(int seconds = 20) {
    ExpectCleanEnd(seconds);
    if (HasFatalFailure()) return;
    EXPECT_EQ(PlistValue("Kestrova Preferences.plist", "d['Audio Prefs']['Sound Volume']"), "96");
  }

  // The same without the volume.
  void ExpectCleanEnd(int seconds) {
    const auto start = Clock::now();
    const int status = WaitForExit(std::max(seconds, 20));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LE(took, seconds) << "the program ended only after " << took << " s";
    const std::string errors = testsupport::ReadFile(home_ / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    for (const char* heapWord : {"free(", "malloc(", "corrupt", "Sanitizer"})
      EXPECT_EQ(errors.find(heapWord), std::string::npos) << errors;
  }

  // The kernel merges a signal into a like one still pending: waits until
  // the program has taken this one.
  void WaitUntilTaken(int signal) {
    const std::string status = "/proc/" + std::to_string(child_) + "/status";
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::istringstream lines(testsupport::ReadFile(status));
      unsigned long long pending = 0;
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("ShdPnd:", 0) == 0) pending = std::strtoull(line.c_str() + 7, nullptr, 16);
      if (!(pending & (1ULL << (signal - 1)))) return;
      ASSERT_LT(Clock::now(), deadline) << "signal " << signal << " still pending after 20 s";
      Sleep(1);
    }
  }

  // What a save killed in the middle of its writing leaves behind.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
      const std::string name = entry.path().filename();
      if (name.rfind(".Kestrova ", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // The most address space the running program has held, in kB; 0 when
  // the system does not tell.
  long PeakAddressSpaceKb() {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmPeak:", 0) == 0) return std::atol(line.c_str() + 7);
    return 0;
  }

  // The program's wait status once it ended; fails when it runs on.
  int WaitForExit(int seconds) {
    int status = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return status;
      }
      Sleep(50);
    }
    ADD_FAILURE() << "the program did not end within " << seconds << " s";
    return -1;
  }

  // One value read from a file of ours by python3's plistlib: `path` is the
  // Python expression on the loaded file `d`; "(error)" when it cannot.
  std::string PlistValue(const std::string& file, const std::string& path) {
    const testsupport::PlistlibResult read = testsupport::ReadWithPlistlib(home_ / file, path);
    return read.status == 0 ? read.out : "(error) " + read.out;
  }

  // The running program's threads that the scheduler runs only when nothing
  // else wants a processor (idle policy or nice 19), by name. A busy machine
  // holds such a thread back for seconds, and an exit that waits for it (a
  // library's exit handler joining its writer) with it.
  std::vector<std::string> StarvableThreads() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(child_) + "/task", error)) {
      const std::string stat = testsupport::ReadFile(task.path() / "stat");
      const size_t open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      // After the name: state is field 3, nice field 19, policy field 41.
      std::istringstream in(stat.substr(close + 2));
      std::vector<std::string> fields{"", "", ""};
      for (std::string word; in >> word;) fields.push_back(word);
      if (fields.size() <= 41) continue;
      constexpr int kIdlePolicy = 5;
      if (std::atoi(fields[41].c_str()) == kIdlePolicy || std::atoi(fields[19].c_str()) == 19)
        names.push_back(stat.substr(open + 1, close - open - 1));
    }
    return names;
  }

  // The trace moves on by a second of steps.
  void ExpectTheStepsToGoOn() {
    const int from = Int(Last(), "step");
    WaitFor("a second of steps more", [from](const Fields& f) { return Int(f, "step") > from + 60; }, 15);
  }

  void LeaveBy(WayOut way) {
    switch (way) {
      case WayOut::kQuit: ClickAt(112, 253); break;  // Quit
      case WayOut::kCloseButton: ASSERT_TRUE(testsupport::SendDeleteWindow(window_)); break;
      case WayOut::kSigterm: ASSERT_EQ(kill(child_, SIGTERM), 0); break;
      case WayOut::kConnectionCut: ASSERT_TRUE(testsupport::RunXdotool("windowkill " + window_)); break;
    }
  }

  // Starts with its sound going into the pipe and the volume changed, then
  // plays a game when asked.
  void StartIntoThePipe(const SoundPipe& pipe, bool inGame) {
    std::vector<std::string> environment = pipe.Environment();
    environment.push_back(WithoutTheLeakCheck());
    StartAndChangeTheVolume(environment);
    if (HasFatalFailure() || !inGame) return;
    ClickAt(112, 125);  // Play
    WaitFor("the game at full brightness",
            [](const Fields& f) { return Int(f, "game") == 1 && Int(f, "fade") == 255; }, 30);
  }

  // Leaves by `way`; once the preferences are saved (a new file at their
  // path), the program ends within 2 s as a confirmed Quit does.
  void LeaveAndEndWithinTwoSecondsOfTheSave(WayOut way) {
    const std::string prefs = home_ / "Kestrova Preferences.plist";
    const auto before = FileIdentity(prefs);
    LeaveBy(way);
    if (HasFatalFailure()) return;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (FileIdentity(prefs) == before && Clock::now() < deadline) {
      siginfo_t ended{};
      if (waitid(P_PID, child_, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child_) break;
      Sleep(5);
    }
    ExpectCleanEndWithTheVolumeSaved(2);
  }

  // The milliseconds from the start's phase `from` to the first phase `to`
  // after it, as the trace tells once the first frame is drawn; -1 when it
  // does not.
  double PhaseSpan(const std::string& from, const std::string& to) {
    std::ifstream in(trace_);
    double start = -1;
    for (std::string line; std::getline(in, line);) {
      const size_t ms = line.find(" ms="), name = line.find(" name=");
      if (line.rfind("phase=", 0) != 0 || ms == std::string::npos || name == std::string::npos) continue;
      const double at = std::strtod(line.c_str() + ms + 4, nullptr);
      if (start < 0 && line.compare(name + 6, std::string::npos, from) == 0) start = at;
      else if (start >= 0 && line.compare(name + 6, std::string::npos, to) == 0) return at - start;
    }
    return -1;
  }

  testsupport::TempDir home_;
  std::string trace_, shots_, window_;
  pid_t child_ = -1;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  double scale_ = 1, offsetH_ = 0, offsetV_ = 0;
  testsupport::Picture previous_;
};

TEST_F(NewUserTest, PlaysAGameEntersANameAndQuits) {
  Start();

  Shot("01-logo", WaitForScreen("QVLogoScreen", 255));
  HoldKey("space");

  Shot("02-title", WaitForScreen("TitleScreen", 255));
  HoldKey("space");

  Shot("03-main", WaitForScreen("MainScreen", 255));

  Fields game;
  bool ended = false;  // the game that scored ended before it could be paused
  for (int attempt = 0; attempt < 3; ++attempt) {
    ClickAt(112, 125);  // Play
    const Fields playing = WaitFor("the game at full brightness",
                                   [](const Fields& f) { return Int(f, "game") == 1 && Int(f, "fade") == 255; }, 30);
    if (attempt == 0) {
      Shot("04-game", playing);
      // The window's close button during a game asks first; Escape is Cancel.
      ASSERT_TRUE(testsupport::SendDeleteWindow(window_));
      WaitFor("the quit question", [](const Fields& f) { return Str(f, "screen") == "ConfirmScreen"; }, 30);
      HoldKey("Escape");
      WaitFor("the game again", [](const Fields& f) { return Str(f, "screen") == "-"; }, 30);
      EXPECT_EQ(Int(Last(), "game"), 1);
    }
    HoldKey("space");  // join
    game = SweepUntilAScore(90);
    if (Int(game, "score0") > 0) {
      ended = Int(game, "over") == 1;
      break;
    }
    // A game lost without a score: back to the main screen and play again.
    WaitForScreen("MainScreen", 255, 60);
  }
  ASSERT_GT(Int(game, "score0"), 0) << "no qualifying score; last trace: " << Line(game);

  if (!ended) {
    HoldKey("Escape");
    Shot("05-pause", WaitFor("the pause box", [](const Fields& f) { return Str(f, "screen") == "PauseScreen"; }, 30));
    ClickAt(260, 293);  // Abort
  }

  Fields boxed = WaitFor("the name box", [](const Fields& f) { return Str(f, "screen") == "InputScreen"; }, 30);
  const int score = Int(boxed, "score0");
  const int level = Int(boxed, "level");
  Shot("06-name", boxed);
  for (const char* key : {"E", "2", "E"}) HoldKey(key);
  HoldKey("Return");

  Shot("07-scores", WaitForScreen("MainScreen", 255));
  ClickAt(112, 253);  // Quit

  int status = -1;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (waitpid(child_, &status, WNOHANG) == child_) {
      child_ = -1;
      break;
    }
    Sleep(50);
  }
  ASSERT_EQ(child_, -1) << "the program did not end within 30 s of Quit";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string scores = testsupport::ReadFile(home_ / "Kestrova Scores.plist");
  const size_t row = scores.find("<string>E2E</string>");
  ASSERT_NE(row, std::string::npos) << scores;
  // The row's own dict, whatever the order of its keys.
  const size_t open = scores.rfind("<dict>", row);
  const size_t close = scores.find("</dict>", row);
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
  const std::string rowText = scores.substr(open, close - open);
  EXPECT_NE(rowText.find("<integer>" + std::to_string(score) + "</integer>"), std::string::npos) << rowText;
  EXPECT_NE(rowText.find("<integer>" + std::to_string(level) + "</integer>"), std::string::npos) << rowText;

  const std::string prefs = testsupport::ReadFile(home_ / "Kestrova Preferences.plist");
  EXPECT_NE(prefs.find("<key>Custom Keys</key>"), std::string::npos);
  EXPECT_NE(prefs.find("<key>Window Size</key>"), std::string::npos);
  EXPECT_NE(prefs.find("<integer>640</integer>"), std::string::npos);
  EXPECT_NE(prefs.find("<integer>480</integer>"), std::string::npos);
  EXPECT_NE(prefs.find("<key>Audio Prefs</key>"), std::string::npos);
}

// Root's run of the cases (sudo ctest) on a user's build tree, after his run
// or before his first: what it leaves of the pictures is his, and his next
// run clears them and makes its own. On root's own tree they stay root's.
TEST(NewUserScreens, RootsRunOnAUsersTreeLeavesHisNextRunItsPictures) {
  if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    uid_t owner;  // the tree's; nobody stands for the user
    bool hisRunFirst;
  };
  const Case cases[] = {
      {"a user's tree, after his run", 65534, true},
      {"a user's tree, before his first run", 65534, false},
      {"root's own tree", 0, true},
  };
  // A case's folder cleared and a picture saved, as SetUp and Shot do; named
  // as a table's case is, below its table's.
  const auto run = [](const std::string& tree) {
    if (std::string why = ClearShotsFolder(tree, "Table/Row"); !why.empty()) return why;
    return SaveShot(tree, ShotsFolder(tree, "Table/Row") + "/01-logo.png", "picture");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TempDir tree;
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(tree.path().c_str(), c.owner, c.owner), 0);
    const auto hisRun = [&] {
      const auto r = testsupport::RunInChild([&] {
        if (setgroups(0, nullptr) != 0 || setresgid(c.owner, c.owner, c.owner) != 0 ||
            setresuid(c.owner, c.owner, c.owner) != 0)
          _exit(3);
        std::printf("%s", run(tree.path()).c_str());
      });
      return r.exited && r.exitStatus == 0
                 ? r.stdoutText
                 : "his run ended with status " + std::to_string(r.exitStatus) + "\n" + r.stderrText;
    };
    if (c.hisRunFirst) {
      ASSERT_EQ(hisRun(), "");
    }
    ASSERT_EQ(run(tree.path()), "");
    const std::string screens = tree / "new-user-screens";
    std::vector<std::string> paths = {screens};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(screens))
      paths.push_back(entry.path().string());
    EXPECT_EQ(paths.size(), 4u);
    for (const std::string& path : paths) {
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_uid, c.owner) << path;
      EXPECT_EQ(st.st_gid, c.owner) << path;
    }
    EXPECT_EQ(hisRun(), "");
  }
}

}  // namespace

// Log-out, Ctrl+C and kill end the program as a confirmed Quit does: the
// volume changed in that run is in the preferences and the status is 0, on
// the main screen and during a game. Here and below, a case per start: a
// sanitized start on a busy machine takes most of a minute.
void NewUserTest::ShutdownSignalSavesTheSettingsAndEndsCleanly(const SignalCase& c) {
  StartAndChangeTheVolume();
  if (HasFatalFailure()) return;
  if (c.inGame) {
    ClickAt(112, 125);  // Play
    WaitFor("the game at full brightness",
            [](const Fields& f) { return Int(f, "game") == 1 && Int(f, "fade") == 255; }, 30);
  }
  ASSERT_EQ(kill(child_, c.signal), 0);
  ExpectCleanEndWithTheVolumeSaved();
  if (HasFatalFailure()) return;
  // The abandoned game recorded nothing.
  EXPECT_EQ(PlistValue("Kestrova Scores.plist", "sorted(set(r['Score'] for r in d['Scores']))"), "[0]");
}

namespace {
using SignalCase = NewUserTest::SignalCase;
[[maybe_unused]] const bool kSignalRows = testsupport::RegisterRowCases<NewUserTest, SignalCase>(
    "NewUserTest", "ShutdownSignalsSaveTheSettingsAndEndCleanly",
    {{"SIGTERM on the main screen", {SIGTERM, false}},
     {"SIGTERM during a game", {SIGTERM, true}},
     {"SIGINT during a game", {SIGINT, true}},
     {"SIGHUP on the main screen", {SIGHUP, false}}},
    &NewUserTest::ShutdownSignalSavesTheSettingsAndEndsCleanly, __FILE__, __LINE__);
}  // namespace

// Signals that come together, as a log-out's SIGTERM and the SIGHUP straight
// after it, or a closed terminal's hang-up and the one its shell sends on,
// are one request: the program ends as it does for one, with no temporary
// file left. Each of these once ended it by the second signal, the change
// lost, or the save cut short.
void NewUserTest::SignalsTogetherEndTheProgramAsOneDoes(const SignalPair& pair) {
  StartAndChangeTheVolume();
  if (HasFatalFailure()) return;
  ASSERT_EQ(kill(child_, pair.first), 0);
  if (pair.second == pair.first) WaitUntilTaken(pair.first);
  if (HasFatalFailure()) return;
  Sleep(pair.gapMs);  // the gap is the row's input
  ASSERT_EQ(kill(child_, pair.second), 0);
  ExpectCleanEndWithTheVolumeSaved();
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

namespace {
using SignalPair = NewUserTest::SignalPair;
[[maybe_unused]] const bool kSignalPairRows = testsupport::RegisterRowCases<NewUserTest, SignalPair>(
    "NewUserTest", "SignalsTogetherEndTheProgramAsOneDoes",
    {{"SIGTERM and SIGHUP at once", {SIGTERM, SIGHUP, 0}},
     {"SIGTERM and SIGHUP 5 ms apart", {SIGTERM, SIGHUP, 5}},
     {"SIGTERM and SIGHUP 20 ms apart", {SIGTERM, SIGHUP, 20}},
     {"two SIGHUPs at once", {SIGHUP, SIGHUP, 0}},
     {"two SIGINTs at once", {SIGINT, SIGINT, 0}}},
    &NewUserTest::SignalsTogetherEndTheProgramAsOneDoes, __FILE__, __LINE__);
}  // namespace

// The window destroyed by another client and the X connection cut (what
// xkill or a dying server does) end the program as a Quit does too.
void NewUserTest::LosingTheWindowSavesTheSettingsAndEndsCleanly(const std::string& command) {
  StartAndChangeTheVolume();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(testsupport::RunXdotool(command + " " + window_));
  ExpectCleanEndWithTheVolumeSaved();
}

namespace {
[[maybe_unused]] const bool kLostWindowRows = testsupport::RegisterRowCases<NewUserTest, std::string>(
    "NewUserTest", "LosingTheWindowOrTheXConnectionSavesTheSettingsAndEndsCleanly",
    {{"the window closed", "windowclose"}, {"the connection cut", "windowkill"}},
    &NewUserTest::LosingTheWindowSavesTheSettingsAndEndsCleanly, __FILE__, __LINE__);
}  // namespace

// The window destroyed by another client (a script, a window manager's
// destroy) in a game, running or paused, ends the program at once and whole.
// Its drawing once took the failed size request's stray reply words as the
// window's size and damaged the heap or zeroed gigabytes, in some runs only:
// hence five runs of each.
void NewUserTest::DestroyTheWindowInAGame(const bool& paused) {
  StartAndChangeTheVolume();
  if (HasFatalFailure()) return;
  ClickAt(112, 125);  // Play
  WaitFor("the game at full brightness",
          [](const Fields& f) { return Int(f, "game") == 1 && Int(f, "fade") == 255; }, 30);
  ASSERT_TRUE(testsupport::RunXdotool("keydown space"));  // joins, then fires
  WaitFor("the player in the game", [](const Fields& f) { return Int(f, "ships") >= 1; }, 30);
  if (paused) {
    ASSERT_TRUE(testsupport::RunXdotool("keyup space"));
    HoldKey("Escape");
    WaitFor("the pause box", [](const Fields& f) { return Str(f, "screen") == "PauseScreen"; }, 30);
  }
  ASSERT_TRUE(testsupport::RunXdotool("windowclose " + window_));
  ExpectCleanEndWithTheVolumeSaved(2);
  testsupport::RunXdotool("keyup space");
}

namespace {
std::vector<std::pair<std::string, bool>> FiveRuns(bool paused) {
  std::vector<std::pair<std::string, bool>> runs;
  for (int run = 1; run <= 5; ++run) runs.emplace_back("run " + std::to_string(run), paused);
  return runs;
}
[[maybe_unused]] const bool kRunningRows = testsupport::RegisterRowCases<NewUserTest, bool>(
    "NewUserTest", "TheWindowDestroyedInARunningGameEndsTheProgramAtOnceAndWhole", FiveRuns(false),
    &NewUserTest::DestroyTheWindowInAGame, __FILE__, __LINE__);
[[maybe_unused]] const bool kPausedRows = testsupport::RegisterRowCases<NewUserTest, bool>(
    "NewUserTest", "TheWindowDestroyedInAPausedGameEndsTheProgramAtOnceAndWhole", FiveRuns(true),
    &NewUserTest::DestroyTheWindowInAGame, __FILE__, __LINE__);
}  // namespace

// A name with an accent typed on the keyboard: the layout's character reaches
// the name box, and the scores file holds it as the player typed it.
TEST_F(NewUserTest, AnAccentedNameTypedOnTheKeyboardIsKept) {
  Start();
  ReachMainScreen();
  Fields game;
  for (int attempt = 0; attempt < 3 && Int(game, "score0") <= 0; ++attempt) {
    if (attempt > 0) WaitForScreen("MainScreen", 255, 60);
    ClickAt(112, 125);  // Play
    WaitFor("the game at full brightness",
            [](const Fields& f) { return Int(f, "game") == 1 && Int(f, "fade") == 255; }, 30);
    HoldKey("space");  // join
    game = SweepUntilAScore(90);
  }
  ASSERT_GT(Int(game, "score0"), 0) << "no qualifying score; last trace: " << Line(game);
  if (Int(game, "over") != 1) {
    HoldKey("Escape");
    WaitFor("the pause box", [](const Fields& f) { return Str(f, "screen") == "PauseScreen"; }, 30);
    ClickAt(260, 293);  // Abort
  }
  const Fields boxed = WaitFor("the name box", [](const Fields& f) { return Str(f, "screen") == "InputScreen"; }, 30);
  ASSERT_TRUE(testsupport::WaitForFrameShowing(child_, trace_, static_cast<unsigned long>(Int(boxed, "step"))));
  // A layout with a key of its own for ë (xdotool's stand-in key for a
  // character the layout lacks is gone again before a busy program reads it).
  // It stays until the name box has taken the name: the program turns a key
  // into text by the layout of the moment it reads the key, and a busy one
  // reads late.
  struct UsLayoutAtEnd {
    ~UsLayoutAtEnd() { std::system("setxkbmap -layout us"); }
  } restore;
  ASSERT_EQ(std::system("setxkbmap -layout al"), 0);
  ASSERT_TRUE(testsupport::RunXdotool("type --delay 200 'Zo\xC3\xAB'"));
  WaitForInputRead("the typed name");
  HoldKey("Return");
  WaitFor("the main screen", [](const Fields& f) { return Str(f, "screen") == "MainScreen"; }, 30);
  ClickAt(112, 253);  // Quit
  const int status = WaitForExit(30);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(PlistValue("Kestrova Scores.plist", "[r['Name'] for r in d['Scores'] if r['Score'] > 0]"),
            "['Zo\xC3\xAB']");
}

// A folder a user left where the preferences or the scores file should be:
// the game starts with the defaults, reaches the main screen and ends
// cleanly, and takes no more address space than a start with neither file
// (reading a folder as a file once cost a 2 GiB block). Nothing in the
// folders is lost: each may be set aside as a damaged file is.
TEST_F(NewUserTest, FoldersInPlaceOfItsFilesCostNoMemoryAndLoseNothing) {
  const std::string prefs = home_ / "Kestrova Preferences.plist";
  const std::string scores = home_ / "Kestrova Scores.plist";
  long peak[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "neither file" : "folders in their places");
    std::filesystem::remove_all(prefs);
    std::filesystem::remove_all(scores);
    if (run == 1) {
      for (const std::string& folder : {prefs, scores}) {
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_TRUE(testsupport::WriteFile(folder + "/inside", "kept"));
      }
    }
    Start();
    ReachMainScreen();
    if (HasFailure()) return;
    peak[run] = PeakAddressSpaceKb();
    ASSERT_GT(peak[run], 0);
    ASSERT_EQ(kill(child_, SIGTERM), 0);
    const int status = WaitForExit(20);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // A start's own variation is a few megabytes, and 64 MiB for each malloc
  // arena a thread reserves: how many threads take one of their own depends
  // on when each first allocates (the sound device opens on a thread).
  EXPECT_LE(peak[1], peak[0] + 256 * 1024) << "kB of address space at the peak";
  for (const std::string& file : {prefs, scores}) {
    const std::string folder = std::filesystem::is_directory(file) ? file : file + ".damaged";
    EXPECT_EQ(testsupport::ReadFile(folder + "/inside"), "kept") << folder;
  }
}

// The sound device gone while music plays, on the main screen and in a game:
// the steps go on, clicks and keys work, and the ways out end the program
// with 0 within 2 s of the save, the settings saved. The music was once
// decoded again and again without end: the game stood still, ignored SIGTERM
// and saved nothing.
void NewUserTest::PlayOnSilentlyWhenTheSoundDeviceGoes(const SoundDeviceCase& c) {
  SoundPipe pipe(home_.path());
  ASSERT_TRUE(pipe.ok());
  pipe.Drain();
  StartIntoThePipe(pipe, c.inGame);
  if (HasFailure()) return;
  pipe.Close();
  ExpectTheStepsToGoOn();
  if (HasFailure()) return;
  const std::string errors = testsupport::ReadFile(home_ / "stderr.txt");
  ASSERT_NE(errors.find("Error writing to file"), std::string::npos) << "the device did not go:\n" << errors;
  if (c.inGame) {
    HoldKey("Escape");
    WaitFor("the pause box", [](const Fields& f) { return Str(f, "screen") == "PauseScreen"; }, 30);
  }
  LeaveAndEndWithinTwoSecondsOfTheSave(c.way);
}

// A sound device that blocks (a server that stopped reading): the game plays
// as ever, and each way out ends the program with 0 within 2 s of the save,
// the settings saved. The exit once waited for the blocked device for ever.
void NewUserTest::EndWithinTwoSecondsWhenTheSoundDeviceBlocks(const SoundDeviceCase& c) {
  SoundPipe pipe(home_.path());
  ASSERT_TRUE(pipe.ok());
  StartIntoThePipe(pipe, c.inGame);
  if (HasFailure()) return;
  ExpectTheStepsToGoOn();
  ASSERT_TRUE(pipe.Full()) << "the sound device does not block";
  EXPECT_EQ(StarvableThreads(), std::vector<std::string>{}) << "threads a busy machine holds back, and the exit with them";
  LeaveAndEndWithinTwoSecondsOfTheSave(c.way);
}

namespace {
[[maybe_unused]] const bool kDeviceGoneRows = testsupport::RegisterRowCases<NewUserTest, SoundDeviceCase>(
    "NewUserTest", "TheGamePlaysOnSilentlyWhenTheSoundDeviceGoes",
    {{"on the main screen then Quit", {false, WayOut::kQuit}},
     {"in a game paused then SIGTERM", {true, WayOut::kSigterm}}},
    &NewUserTest::PlayOnSilentlyWhenTheSoundDeviceGoes, __FILE__, __LINE__);
[[maybe_unused]] const bool kDeviceBlockedRows = testsupport::RegisterRowCases<NewUserTest, SoundDeviceCase>(
    "NewUserTest", "EveryWayOutEndsWithinTwoSecondsWhenTheSoundDeviceBlocks",
    {{"Quit", {false, WayOut::kQuit}},
     {"the close button", {false, WayOut::kCloseButton}},
     {"SIGTERM in a game", {true, WayOut::kSigterm}},
     {"the X connection cut", {false, WayOut::kConnectionCut}}},
    &NewUserTest::EndWithinTwoSecondsWhenTheSoundDeviceBlocks, __FILE__, __LINE__);
}  // namespace

// A sound server that takes the connection and never answers (one that
// hangs, or was stopped): the start waits for it at most the bound and goes
// on silent, as with no device. A SIGTERM during that wait ends the program
// within 2 s with 0, and so does one on the main screen afterwards, the
// settings saved. The start once waited half a minute for the server's
// answer, deaf to SIGTERM, before any window came.
TEST_F(NewUserTest, TheStartGoesOnSilentlyWhenTheSoundServerNeverAnswers) {
  testsupport::SilentSoundServer server(home_.path());
  ASSERT_TRUE(server.ok());
  const std::vector<std::string> environment = {"ALSOFT_DRIVERS=pulse", "PULSE_SERVER=" + server.Address(),
                                                WithoutTheLeakCheck()};
  {
    SCOPED_TRACE("SIGTERM during the wait");
    const auto launched = Clock::now();
    Launch(environment);
    if (HasFatalFailure()) return;
    // 1.5 s into the start, and once the program is waiting on the server.
    const auto deadline = launched + std::chrono::seconds(60);
    while (server.Connections() == 0 || Clock::now() < launched + std::chrono::milliseconds(1500)) {
      ASSERT_LT(Clock::now(), deadline) << "the program never reached the sound server";
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended before the signal\n"
                                                      << testsupport::ReadFile(home_ / "stderr.txt");
      Sleep(5);
    }
    ASSERT_EQ(kill(child_, SIGTERM), 0);
    ExpectCleanEnd(2);
    if (HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("the start goes on, then SIGTERM on the main screen");
    const int connections = server.Connections();
    StartAndChangeTheVolume(environment);
    if (HasFailure()) return;
    ASSERT_GT(server.Connections(), connections) << "the program never reached the sound server";
    // The start's own time, and at most the bound (and a second for a loaded
    // machine) on the sound device: its first step came within the bound
    // plus the start's usual time.
    const double opening = PhaseSpan("prefs and scores", "OpenAL");
    std::printf("the start spent %.0f ms opening the sound device\n", opening);
    ASSERT_GE(opening, 0) << "the trace tells no start phases";
    EXPECT_LE(opening, kOpenOpenALMilliseconds + 1000.0) << "ms spent opening the sound device";
    const std::string errors = testsupport::ReadFile(home_ / "stderr.txt");
    EXPECT_NE(errors.find("OpenAL Required"), std::string::npos) << "the start did not go on as with no device\n"
                                                                  << errors;
    LeaveAndEndWithinTwoSecondsOfTheSave(WayOut::kSigterm);
  }
}
