// First starts in full screen under a window manager that answers late, on
// an Xorg of its own: fluxbox at the lowest priority on the one CPU that the
// game's loop keeps busy; or fluxbox held while the game starts, answering
// the window's map only once the game has given up waiting for it (the game
// itself held off the CPU across the end of its wait, as a busy machine
// does). Whatever order its answers come in, every start ends covering the
// whole screen, with the window manager saying so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "GameWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WindowManagers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Late { Starved, Held };

struct LateStarts {
  int count;
  Late late;
};

class LateWindowManagerTest : public ::testing::Test {
 public:
  void EveryFullScreenFirstStartCoversTheScreen(const LateStarts& starts);

 protected:
  void SetUp() override {
    const char* screen = std::getenv("DUVUVU_XORG_SCREEN");
    if (screen == nullptr || std::string(screen) != "1280x1024x24")
      GTEST_SKIP() << "runs on its ctest entry's Xorg of 1280 x 1024";
    if (const std::string missing = manager_.Missing(); !missing.empty()) GTEST_SKIP() << missing;
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    manager_.Stop();
  }

  // A first start, on that CPU alone where one is given: a data folder of
  // its own with no preferences, so the game opens in full screen. Empty
  // when it settled covering the screen; else what it showed.
  std::string StartAndSettle(int cpu, Late late) {
    if (late == Late::Held) manager_.Hold(true);
    testsupport::TempDir home;
    const std::string trace = home / "trace.txt";
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    child_ = testsupport::StartProgramToBeEnded(program, home.path(), trace, home / "stderr.txt", cpu);
    EXPECT_GT(child_, 0);
    if (child_ <= 0) return "not started";
    std::string what = late == Late::Held ? AnswerTheMapLate() : "";
    manager_.Hold(false);
    if (what.empty()) what = RunsPastFirstFrame(trace, home / "stderr.txt");
    if (what.empty()) what = WatchTheWindow(trace);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    return what;
  }

  // The game's window named, the game is held inside its wait for the map
  // and let go once that wait is over; the window manager, held meanwhile,
  // goes on just after it. (A window named is shown at once.) A window not
  // named in 20 s lets the window manager go first: this start then answers
  // nothing about a late map.
  std::string AnswerTheMapLate() {
    const auto deadline = Clock::now() + 20s;
    while (testsupport::WindowIdNamed("Kestrova").empty()) {
      if (waitpid(child_, nullptr, WNOHANG) != 0) {
        child_ = -1;
        return "the program ended before its window was named";
      }
      if (Clock::now() > deadline) {
        std::printf("no window named in 20 s with the window manager held\n");
        return "";
      }
      std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
    kill(child_, SIGSTOP);
    std::this_thread::sleep_for(1500ms);
    kill(child_, SIGCONT);
    std::this_thread::sleep_for(50ms);
    return "";
  }

  // Empty once the trace shows the first frame and a step after it; else
  // how the program ended, or that it drew nothing in 120 s.
  std::string RunsPastFirstFrame(const std::string& trace, const std::string& stderrPath) {
    const auto deadline = Clock::now() + 120s;
    while (!testsupport::TraceRunsPastFirstFrame(trace)) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) != 0) {
        child_ = -1;
        std::ostringstream text;
        text << "the program ended, " << (WIFEXITED(status) ? "status " : "signal ")
             << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << ", before its first frame:\n"
             << testsupport::ReadFile(stderrPath);
        return text.str();
      }
      if (Clock::now() > deadline) return "no frame drawn in 120 s";
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  // Empty when the window settles covering the screen in full screen: the
  // same look for 4 s and 120 steps, with the window manager naming it full
  // screen. (The game asks again once the window has stood wrong for a
  // second, looked at every half second; a request that changes nothing to
  // be seen is followed by the next as soon.) Else how it settled, or how it
  // stood after 60 s.
  std::string WatchTheWindow(const std::string& trace) {
    const std::string id = testsupport::WindowIdNamed("Kestrova");
    if (id.empty()) return "no window named Kestrova";
    const std::string window = "-id " + id;
    const auto same = [](const testsupport::Seen& a, const testsupport::Seen& b) {
      return a.place.content == b.place.content && a.place.frame == b.place.frame && a.viewable == b.viewable &&
             a.wmState == b.wmState && a.fullScreen == b.fullScreen;
    };
    const auto deadline = Clock::now() + 60s;
    testsupport::Seen last = testsupport::Look(window);
    auto since = Clock::now();
    int stepsSince = testsupport::CountTraceSteps(trace);
    std::ostringstream text;
    for (;;) {
      std::this_thread::sleep_for(50ms);
      const testsupport::Seen s = testsupport::Look(window);
      const int steps = testsupport::CountTraceSteps(trace);
      if (!same(s, last) || !s.viewable || !s.fullScreen) {
        last = s;
        since = Clock::now();
        stepsSince = steps;
      } else if (Clock::now() >= since + 4s && steps >= stepsSince + 120) {
        if (s.place.content == testsupport::Geometry{0, 0, 1280, 1024}) return "";
        text << "settled at " << s;
        return text.str();
      }
      if (waitpid(child_, nullptr, WNOHANG) != 0) {
        child_ = -1;
        return "the program ended";
      }
      if (Clock::now() > deadline) {
        text << "unsettled after 60 s: " << s;
        return text.str();
      }
    }
  }

  testsupport::WindowManager manager_{testsupport::WindowManagerKind::Fluxbox};
  pid_t child_ = -1;
};

void LateWindowManagerTest::EveryFullScreenFirstStartCoversTheScreen(const LateStarts& starts) {
  const int cpu = starts.late == Late::Starved ? testsupport::SomeAllowedCpu() : -1;
  ASSERT_TRUE(manager_.Start({.desktops = 0, .cpu = cpu, .niceness = cpu >= 0 ? 19 : 0}));
  std::string failures;
  int failed = 0;
  for (int start = 1; start <= starts.count; ++start) {
    const std::string what = StartAndSettle(cpu, starts.late);
    if (what.empty()) continue;
    ++failed;
    failures += "\n  start " + std::to_string(start) + ": " + what;
  }
  EXPECT_EQ(failed, 0) << failed << " of " << starts.count
                       << " starts did not cover the 1280 x 1024 screen:" << failures << "\n"
                       << testsupport::Windows();
}

[[maybe_unused]] const bool kLateRows = testsupport::RegisterRowCases<LateWindowManagerTest, LateStarts>(
    "LateWindowManagerTest", "EveryFullScreenFirstStartCoversTheScreen",
    {{"held, four starts", {4, Late::Held}},
     {"held, three starts", {3, Late::Held}},
     {"held, three more starts", {3, Late::Held}},
     {"starved, three starts", {3, Late::Starved}},
     {"starved, three more starts", {3, Late::Starved}}},
    &LateWindowManagerTest::EveryFullScreenFirstStartCoversTheScreen, __FILE__, __LINE__);

}  // namespace
