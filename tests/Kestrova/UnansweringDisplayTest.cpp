// The real program under a display that stops answering: its server or
// compositor stopped, as a hung desktop, a stuck driver or a dropped network
// connection leaves it. A shutdown signal still ends the game within 2 s,
// status 0, its preferences saved; a display stopped a while and continued
// with no signal ends nothing. The same where the display stops in the start,
// before the game's window is up: the program then waits inside the opening
// of the display's connections, and ends with nothing written where it had
// not read the preferences yet. The game on an Xvfb of the test's own, or on
// SDL's Wayland driver under weston and mutter nested in the ctest entry's
// Xvfb (tests/support/WaylandCompositors.h).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameWindow.h"
#include "ProcessGroups.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WaylandCompositors.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::CompositorKind;
using testsupport::Geometry;

constexpr int kOutputWidth = 960;
constexpr int kOutputHeight = 720;

enum class Server { X, Weston, Mutter };
enum class Screen { Main, Game };

struct SignalCase {
  Server server;
  Screen screen;
};

// gdb's commands for a program held as SDL shows its window (at the
// program's own call: SDL's symbols are not read), the server (`server`)
// stopped there, and let go; how the program ended printed.
constexpr const char* kGdbSignals =
    "handle SIGTERM nostop noprint pass\n"
    "handle SIGALRM nostop noprint pass\n"
    "handle SIGPIPE nostop noprint pass\n";
constexpr const char* kStopTheServerAtTheShow =
    "tbreak SDL_ShowWindow\n"
    "run\n"
    "info proc\n"
    "python\n"
    "import os, signal, time\n"
    "os.kill(server, signal.SIGSTOP)\n"
    "while open('/proc/%d/stat' % server).read().rsplit(')', 1)[1].split()[0] != 'T':\n"
    "  time.sleep(0.005)\n"
    "end\n"
    "printf \"held\\n\"\n"
    "continue\n"
    "if !$_isvoid($_exitcode)\n"
    "  printf \"exit code: %d\\n\", $_exitcode\n"
    "end\n";

// Where the display stops in the start: before the program starts, that
// long after it started, or as SDL shows the game's window (the program held
// there under gdb: a fixed while lands anywhere in a start a busy machine
// stretches).
struct StartCase {
  Server server;
  std::optional<std::chrono::milliseconds> stopAfter;
  bool atTheShow = false;
};

// The process's state as /proc tells it (its main thread's): T stopped, S
// asleep in a wait.
char ProcessState(pid_t process) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(process) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

bool IsStopped(pid_t process) { return ProcessState(process) == 'T'; }

bool HasSocket(pid_t process) {
  const std::string folder = "/proc/" + std::to_string(process) + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (!fds) return false;
  bool found = false;
  while (const dirent* entry = readdir(fds)) {
    char target[64] = {};
    if (readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0)
      found = true;
  }
  closedir(fds);
  return found;
}

// An Xvfb the test starts and stops itself, so that it may stop it too: the
// ctest entry's own server carries the compositors and xdotool.
class OwnXServer {
 public:
  ~OwnXServer() { Stop(); }

  ::testing::AssertionResult Start() {
    // -displayfd 1: the number it chose comes first on its stdout, the log.
    pid_ = testsupport::SpawnInGroup({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                                      "tcp", "-noreset", "-r"},
                                     testsupport::DesktopEnvironment(home_.path()), home_ / "xvfb.log");
    if (pid_ <= 0) return ::testing::AssertionFailure() << "cannot start Xvfb";
    groups_.push_back(pid_);
    ::testing::AssertionResult started = testsupport::WaitWhileRunning(
        "Xvfb", "its display number", [this] { return waitpid(pid_, nullptr, WNOHANG) == 0; },
        [this] {
          std::istringstream lines(testsupport::ReadFile(home_ / "xvfb.log"));
          for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
            number_ = line;
            // Read while it listens: the socket it made, removed by Stop()
            // where it was killed, and by no one else.
            socket_ = testsupport::SocketFileIdentity("/tmp/.X11-unix/X" + number_);
            return true;
          }
          return false;
        },
        [this] { return testsupport::ReadFile(home_ / "xvfb.log"); });
    if (!started) return started;
    // For the run's end check, as xvfb-wrap records its own.
    if (const char* run = std::getenv("DUVUVU_TEST_RUN"); run && *run) {
      const testsupport::ToolResult recorded = testsupport::RunTool(
          {std::string(DUVUVU_TESTS_DIR) + "/test-run", "record", run, number_, std::to_string(pid_)}, 60s, {}, true);
      if (recorded.status != 0) return ::testing::AssertionFailure() << "cannot record the server: " << recorded.out;
    }
    return started;
  }

  std::string Display() const { return ":" + number_; }
  pid_t Pid() const { return pid_; }

  // Continued first: a stopped server takes no SIGTERM, and one killed
  // leaves its socket in /tmp. What lies at its number once it has ended is
  // removed only where it is still its own: a server that ended cleanly
  // frees the number, and another may have taken it at once.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 20s;
    while (waitpid(pid_, nullptr, WNOHANG) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    testsupport::KillGroups(groups_);
    if (!number_.empty()) {
      const std::string socket = "/tmp/.X11-unix/X" + number_;
      if (!socket_.empty() && testsupport::SocketFileIdentity(socket) == socket_) unlink(socket.c_str());
      const std::string lock = "/tmp/.X" + number_ + "-lock";
      if (std::atoi(testsupport::ReadFile(lock).c_str()) == pid_) unlink(lock.c_str());
    }
    pid_ = -1;
  }

 private:
  testsupport::TempDir home_;
  pid_t pid_ = -1;
  std::string number_;
  std::string socket_;  // its socket's identity
  std::vector<pid_t> groups_;
};

class UnansweringDisplayTest : public ::testing::Test {
 public:
  void ASignalEndsTheGameSavedWhileTheDisplayIsStopped(const SignalCase& c);
  void ADisplayStoppedAndContinuedEndsNothing(const Server& server);
  void ASignalEndsTheStartWhileTheDisplayIsStopped(const StartCase& c);
  void ADisplayStoppedInTheStartAndContinuedEndsNothing(const StartCase& c);

 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display to nest the compositor in";
    if (const char* display = std::getenv("DISPLAY")) outerDisplay_ = display;
  }

  // Nothing stopped is left behind, whatever failed.
  void TearDown() override {
    // gdb gone, the program it traced would go on.
    if (program_ > 0 && program_ != child_) kill(program_, SIGKILL);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (compositor_ && compositor_->Pid() > 0) kill(compositor_->Pid(), SIGCONT);
    compositor_.reset();
    if (xServer_) {
      setenv("DISPLAY", outerDisplay_.c_str(), 1);
      xServer_.reset();
    }
  }

  // The game in full screen on the server, as the player's input reaches it:
  // on X, xdotool and xwininfo are pointed at the test's own Xvfb.
  void StartGameOn(Server server) {
    std::vector<std::string> env;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, env));
    if (IsSkipped()) return;
    ASSERT_TRUE(testsupport::WriteFile(prefs_, testsupport::kFullScreenPreferences));
    ASSERT_NO_FATAL_FAILURE(LaunchGame(env));
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, stderr_));
    // Read by now: what is there at the end the game saved.
    ASSERT_EQ(unlink(prefs_.c_str()), 0);
    if (compositor_) {
      ASSERT_TRUE(compositor_->BringPointerIn());
    }
  }

  // The server up, and the program's environment for it.
  void StartServer(Server server, std::vector<std::string>& env) {
    env = {"KESTROVA_TRACE=" + trace_, "LIBGL_ALWAYS_SOFTWARE=1"};
    const char* options = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") +
                  "detect_leaks=0");
    if (server == Server::X) {
      if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
      xServer_.emplace();
      ASSERT_TRUE(xServer_->Start());
      setenv("DISPLAY", xServer_->Display().c_str(), 1);
      // A bus address of its own that no one serves: with none, the session
      // bus's library starts a bus for the display, which outlives the test.
      env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + xServer_->Display(), "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home_ / "no-bus"});
    } else {
      compositor_.emplace(server == Server::Weston ? CompositorKind::Weston : CompositorKind::Mutter);
      if (const std::string missing = compositor_->Missing(); !missing.empty()) GTEST_SKIP() << missing;
      ASSERT_TRUE(compositor_->Start(kOutputWidth, kOutputHeight));
      player_.SetWindow(compositor_->Window());
      env.insert(env.end(), {"SDL_VIDEODRIVER=wayland", "DISPLAY"});
      for (const std::string& entry : compositor_->ClientEnvironment()) env.push_back(entry);
    }
  }

  void LaunchGame(const std::vector<std::string>& env) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    child_ = testsupport::StartBundleProgram(program, home_.path(), env, stderr_);
    ASSERT_GT(child_, 0);
    program_ = child_;
  }

  // The program started under gdb, held where SDL shows its window, the
  // server stopped there, and let go.
  void LaunchGameStoppingTheServerAtTheShow(const std::vector<std::string>& env) {
    const std::string gdb = testsupport::FindOnPath("gdb");
    if (gdb.empty()) GTEST_SKIP() << "gdb is not installed (scripts/install-deps installs it)";
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    ASSERT_TRUE(testsupport::WriteFile(
        home_ / "commands.gdb", std::string(testsupport::kGdbBatchSettings) + kGdbSignals +
                                    "python server = " + std::to_string(ServerPid()) + "\n" + kStopTheServerAtTheShow));
    // StartBundleProgram starts one program with no arguments.
    const std::string wrapper = home_ / "under-gdb";
    ASSERT_TRUE(testsupport::WriteFile(wrapper, "#!/bin/sh\nexec '" + gdb + "' -batch -nx -x '" +
                                                    home_ / "commands.gdb" + "' --args '" + program + "' >'" +
                                                    gdbOutput_ + "'\n"));
    ASSERT_EQ(chmod(wrapper.c_str(), 0700), 0);
    std::vector<std::string> underGdb = env;
    // LeakSanitizer cannot scan a process that gdb traces.
    underGdb.push_back("LSAN_OPTIONS=detect_leaks=0");
    child_ = testsupport::StartBundleProgram(wrapper, home_.path(), underGdb, stderr_);
    ASSERT_GT(child_, 0);
    // A starved machine starts gdb and the program slowly.
    const auto deadline = Clock::now() + 120s;
    for (;;) {
      const std::string said = testsupport::ReadFile(gdbOutput_);
      if (said.find("\nheld\n") != std::string::npos) {
        const size_t process = said.find("\nprocess ");
        ASSERT_NE(process, std::string::npos) << said;
        program_ = static_cast<pid_t>(std::atol(said.c_str() + process + 9));
        ASSERT_GT(program_, 0) << said;
        return;
      }
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "gdb ended:\n" << said << testsupport::ReadFile(stderr_);
      ASSERT_LT(Clock::now(), deadline) << "the program never came to its show:\n" << said;
      std::this_thread::sleep_for(20ms);
    }
  }

  // The server stopped where the case says: before the program starts, or
  // the case's while after (the program launched here).
  void StopServerInTheStart(const StartCase& c, const std::vector<std::string>& env) {
    if (c.atTheShow) {
      ASSERT_NO_FATAL_FAILURE(LaunchGameStoppingTheServerAtTheShow(env));
      return;
    }
    if (!c.stopAfter) {
      ASSERT_NO_FATAL_FAILURE(StopServer());
    }
    ASSERT_NO_FATAL_FAILURE(LaunchGame(env));
    if (!c.stopAfter) return;
    // When a desktop hangs is the case's, not a wait for anything.
    std::this_thread::sleep_for(*c.stopAfter);
    ASSERT_NO_FATAL_FAILURE(StopServer());
  }

  // Until the start waits on the display: asleep, a connection open, for a
  // while on end (a start that goes on runs, or waits on the disk briefly).
  void WaitUntilTheStartWaits() {
    const auto deadline = Clock::now() + 60s;
    int asleep = 0;
    while (asleep < 15) {
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended:\n" << testsupport::ReadFile(stderr_);
      ASSERT_LT(Clock::now(), deadline) << "the start does not wait on its stopped server";
      asleep = ProcessState(program_) == 'S' && HasSocket(program_) ? asleep + 1 : 0;
      std::this_thread::sleep_for(20ms);
    }
  }

  // SIGTERM: the program ends within 2 s of it, status 0.
  void ExpectSigtermEndsItWithin2s() {
    const auto sent = Clock::now();
    ASSERT_EQ(kill(program_, SIGTERM), 0);
    int status = 0;
    std::optional<Clock::time_point> ended;
    while (!ended && Clock::now() < sent + 20s) {
      if (program_ == child_ ? waitpid(child_, &status, WNOHANG) == child_
                             : ProcessState(program_) == 'Z' || ProcessState(program_) == '?')
        ended = Clock::now();
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(ended) << "the game still ran 20 s after SIGTERM; its last step: " << testsupport::LastStep(trace_);
    const double took = std::chrono::duration<double>(*ended - sent).count();
    EXPECT_LE(took, 2.0) << "the game ended " << took << " s after SIGTERM";
    if (program_ != child_) {
      // How it ended, as gdb tells once it has taken the end.
      const auto deadline = Clock::now() + 60s;
      while (child_ > 0 && Clock::now() < deadline) {
        if (waitpid(child_, nullptr, WNOHANG) == child_) child_ = -1;
        std::this_thread::sleep_for(10ms);
      }
      const std::string said = testsupport::ReadFile(gdbOutput_);
      EXPECT_NE(said.find("\nexit code: 0\n"), std::string::npos) << said << testsupport::ReadFile(stderr_);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                 << testsupport::ReadFile(stderr_);
      child_ = -1;
    }
    program_ = -1;
  }

  // Play clicked until a game is on. Before each click the pointer leaves
  // the output and comes back: nested mutter, on a busy machine, may follow
  // its moves only after such an entry. (Off Play, too: a move that waits
  // never ends where the pointer already is.)
  void GoTo(Screen screen) {
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
    if (screen == Screen::Main) return;
    const Geometry output = testsupport::ReadGeometry(compositor_ ? compositor_->Window() : "-name Kestrova");
    // A starved nested compositor holds the game's frames, and its steps.
    const auto deadline = Clock::now() + 120s;
    while (testsupport::LastStep(trace_).find(" game=1 ") == std::string::npos) {
      ASSERT_LT(Clock::now(), deadline) << "no game; last step: " << testsupport::LastStep(trace_);
      if (compositor_) {
        ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(output.x + output.width + 5) + " " +
                                            std::to_string(output.y + output.height + 5)));
      }
      ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(output.x + output.width / 2) + " " +
                                          std::to_string(output.y + output.height / 2)));
      ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(output, 112, 125));
      ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(10));
    }
  }

  pid_t ServerPid() const { return xServer_ ? xServer_->Pid() : compositor_->Pid(); }

  // SIGSTOP to the server, until the system shows it stopped.
  void StopServer() {
    const pid_t server = ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    const auto deadline = Clock::now() + 30s;
    while (!IsStopped(server)) {
      ASSERT_LT(Clock::now(), deadline) << "the server is not stopped 30 s after SIGSTOP";
      std::this_thread::sleep_for(5ms);
    }
  }

  // Until the game's steps stand still: it waits on the server.
  void WaitUntilTheGameWaits() {
    const auto deadline = Clock::now() + 30s;
    int last = testsupport::CountTraceSteps(trace_);
    for (;;) {
      std::this_thread::sleep_for(200ms);
      const int now = testsupport::CountTraceSteps(trace_);
      if (now == last) return;
      ASSERT_LT(Clock::now(), deadline) << "the game still steps 30 s after its server stopped";
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended:\n" << testsupport::ReadFile(stderr_);
      last = now;
    }
  }

  testsupport::TempDir home_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  const std::string stderr_ = home_ / "stderr.txt";
  std::string outerDisplay_;
  pid_t child_ = -1;  // the program, or gdb running it
  pid_t program_ = -1;
  const std::string gdbOutput_ = home_ / "gdb.txt";
  std::optional<OwnXServer> xServer_;
  std::optional<testsupport::NestedCompositor> compositor_;
  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

// The server stopped under the game, which then waits on it, and SIGTERM:
// the game ends within 2 s, status 0, the full screen it stood in saved.
void UnansweringDisplayTest::ASignalEndsTheGameSavedWhileTheDisplayIsStopped(const SignalCase& c) {
  ASSERT_NO_FATAL_FAILURE(StartGameOn(c.server));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(GoTo(c.screen));
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ASSERT_NO_FATAL_FAILURE(WaitUntilTheGameWaits());
  ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsItWithin2s());
  EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "True");
}

// Stopped for 3 s with no signal, then continued: the game steps on.
void UnansweringDisplayTest::ADisplayStoppedAndContinuedEndsNothing(const Server& server) {
  ASSERT_NO_FATAL_FAILURE(StartGameOn(server));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ASSERT_NO_FATAL_FAILURE(WaitUntilTheGameWaits());
  // How long a hung desktop stays so is the case's, not a wait for anything.
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(kill(ServerPid(), SIGCONT), 0);
  ASSERT_NO_FATAL_FAILURE(testsupport::ExpectStepsGoOn(child_, trace_, 60));
}

// The server stopped in the start, and SIGTERM: the start ends within 2 s,
// status 0. Stopped before the program starts, it waits before the
// preferences are read (in the opening of the display), and nothing is
// written; stopped later, the player's preferences stand, read and saved or
// not read at all.
void UnansweringDisplayTest::ASignalEndsTheStartWhileTheDisplayIsStopped(const StartCase& c) {
  std::vector<std::string> env;
  ASSERT_NO_FATAL_FAILURE(StartServer(c.server, env));
  if (IsSkipped()) return;
  const bool written = c.stopAfter || c.atTheShow;
  if (written) {
    ASSERT_TRUE(testsupport::WriteFile(prefs_, testsupport::kFullScreenPreferences));
  }
  ASSERT_NO_FATAL_FAILURE(StopServerInTheStart(c, env));
  ASSERT_NO_FATAL_FAILURE(WaitUntilTheStartWaits());
  ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsItWithin2s());
  if (written)
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "True");
  else
    EXPECT_NE(access(prefs_.c_str(), F_OK), 0) << "preferences written before they were read";
}

// Stopped in the start for 3 s with no signal, then continued: the game
// comes up to its main screen.
void UnansweringDisplayTest::ADisplayStoppedInTheStartAndContinuedEndsNothing(const StartCase& c) {
  std::vector<std::string> env;
  ASSERT_NO_FATAL_FAILURE(StartServer(c.server, env));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(StopServerInTheStart(c, env));
  ASSERT_NO_FATAL_FAILURE(WaitUntilTheStartWaits());
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(kill(ServerPid(), SIGCONT), 0);
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, stderr_));
  if (compositor_) {
    ASSERT_TRUE(compositor_->BringPointerIn());
  }
  ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
}

[[maybe_unused]] const bool kSignalRows = testsupport::RegisterRowCases<UnansweringDisplayTest, SignalCase>(
    "UnansweringDisplayTest", "ASignalEndsTheGameSavedWhileTheDisplayIsStopped",
    {{"Xvfb, the main screen", {Server::X, Screen::Main}},
     {"Xvfb, a game", {Server::X, Screen::Game}},
     {"weston, the main screen", {Server::Weston, Screen::Main}},
     {"weston, a game", {Server::Weston, Screen::Game}},
     {"mutter, the main screen", {Server::Mutter, Screen::Main}},
     {"mutter, a game", {Server::Mutter, Screen::Game}}},
    &UnansweringDisplayTest::ASignalEndsTheGameSavedWhileTheDisplayIsStopped, __FILE__, __LINE__);

[[maybe_unused]] const bool kContinuedRows = testsupport::RegisterRowCases<UnansweringDisplayTest, Server>(
    "UnansweringDisplayTest", "ADisplayStoppedAndContinuedEndsNothing",
    {{"Xvfb", Server::X}, {"weston", Server::Weston}, {"mutter", Server::Mutter}},
    &UnansweringDisplayTest::ADisplayStoppedAndContinuedEndsNothing, __FILE__, __LINE__);

[[maybe_unused]] const bool kStartSignalRows = testsupport::RegisterRowCases<UnansweringDisplayTest, StartCase>(
    "UnansweringDisplayTest", "ASignalEndsTheStartWhileTheDisplayIsStopped",
    {{"Xvfb stopped before the start", {Server::X, std::nullopt}},
     {"Xvfb stopped 0.15 s into it", {Server::X, 150ms}},
     {"Xvfb stopped 0.3 s into it", {Server::X, 300ms}},
     {"Xvfb stopped 1 s into it", {Server::X, 1000ms}},
     {"weston stopped before the start", {Server::Weston, std::nullopt}},
     {"weston stopped 0.15 s into it", {Server::Weston, 150ms}},
     {"weston stopped 0.3 s into it", {Server::Weston, 300ms}},
     {"weston stopped 0.6 s into it", {Server::Weston, 600ms}},
     {"weston stopped 1 s into it", {Server::Weston, 1000ms}},
     {"Xvfb stopped as the window shows", {Server::X, std::nullopt, true}},
     {"weston stopped as the window shows", {Server::Weston, std::nullopt, true}}},
    &UnansweringDisplayTest::ASignalEndsTheStartWhileTheDisplayIsStopped, __FILE__, __LINE__);

[[maybe_unused]] const bool kStartContinuedRows = testsupport::RegisterRowCases<UnansweringDisplayTest, StartCase>(
    "UnansweringDisplayTest", "ADisplayStoppedInTheStartAndContinuedEndsNothing",
    {{"Xvfb stopped before the start", {Server::X, std::nullopt}},
     {"Xvfb stopped 0.3 s into it", {Server::X, 300ms}},
     {"weston stopped before the start", {Server::Weston, std::nullopt}},
     {"weston stopped 0.6 s into it", {Server::Weston, 600ms}},
     {"weston stopped as the window shows", {Server::Weston, std::nullopt, true}}},
    &UnansweringDisplayTest::ADisplayStoppedInTheStartAndContinuedEndsNothing, __FILE__, __LINE__);

}  // namespace
