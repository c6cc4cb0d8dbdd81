// Full screen as a window manager answers it, on an Xvfb of 1280 x 1024 with
// the tests' stand-in window manager (tests/support/StandInWindowManager.cpp):
// one that honours it, one that loses the first request of a window (as
// kwin_x11 did when it handled the window's withdraw after the game had
// written the state for the next map), and one that never grants it. The
// window ends in full screen where the manager lets it; where it does not,
// the game's record follows the window, for the size button's next press
// and for the preferences it saves. Also a manager that lets go of a window
// withdrawn only a while later, dropping the map and the moves asked
// meanwhile (icewm starved of the processor), under the size button's
// hide-and-show; the player's own full-screen change through the manager,
// which stands, also right after a size step under a manager slow to set
// its states, and when the player leaves the game's own full screen soon
// after it stood; and the player's move as the window opens under a manager
// that places it late.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "GameWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::Geometry;

const Geometry kScreen{0, 0, 1280, 1024};

// The window as the X server has it, and whether it carries the full-screen
// state.
struct Shown {
  Geometry window;
  bool fullScreenState = false;
  bool operator==(const Shown&) const = default;
  bool FullScreen() const { return window == kScreen && fullScreenState; }
};

// The full-screen requests in the stand-in manager's log: a line each.
int FullScreenRequests(const std::string& log) {
  int lines = 0;
  for (size_t at = 0; (at = log.find("full screen", at)) != std::string::npos; at = log.find('\n', at)) ++lines;
  return lines;
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.window << (s.fullScreenState ? " with" : " without") << " the full-screen state";
}

Shown ReadShown() {
  Shown s;
  s.window = testsupport::ReadGeometry();
  const std::string state = testsupport::ToolOutput("xprop -name Kestrova _NET_WM_STATE", 5s);
  s.fullScreenState = state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
  return s;
}

enum class Begin {
  FirstStart,       // no preferences file: full screen
  SavedFullScreen,  // preferences that say full screen
  ButtonFrom1024,   // a 1024 x 768 window, whose button's next size is full screen
};

struct Row {
  const char* mode;  // the stand-in's
  Begin begin;
};

// Where the game gives up on full screen: whether the button is pressed
// before the game ends.
struct RefusedRow {
  bool press;
};

class WindowManagerFullScreenTest : public ::testing::Test {
 public:
  void FullScreenHoldsAndTheButtonLeavesIt(const Row& row);
  void TheGameFollowsTheWindowLeftWindowed(const RefusedRow& row);
  void EachSizeShowsWhereAsked(const int& holdMs);
  void ThePlayersChangeStands(const bool& intoFullScreen);
  void ThePlayersChangeAfterAStepCounts(const std::chrono::milliseconds& after);
  void ThePlayersLeaveAfterTheStepStands(const std::chrono::milliseconds& after);
  void ThePlayersMoveAsItOpensStands(const int& lateMs);

 protected:
  void SetUp() override {
    const char* screen = std::getenv("DUVUVU_XVFB_SCREEN");
    if (!std::getenv("DISPLAY") || !screen || std::string(screen) != "1280x1024x24")
      GTEST_SKIP() << "runs on its ctest entry's Xvfb of 1280 x 1024";
    ASSERT_EQ(testsupport::ReadGeometry("-root"), kScreen);
  }

  void TearDown() override {
    for (pid_t* pid : {&child_, &windowManager_}) {
      if (*pid <= 0) continue;
      kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
    }
  }

  // The stand-in, with a home of its own; ready once it has named itself on
  // the root window (one that ended before leaves its name there).
  void StartTheStandIn(const char* mode, const std::vector<std::string>& more = {}) {
    const std::string program = DUVUVU_STAND_IN_WINDOW_MANAGER;
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    ASSERT_TRUE(testsupport::ToolSucceeds("xprop -root -remove _NET_SUPPORTING_WM_CHECK", 5s));
    std::vector<std::string> arguments = {mode};
    arguments.insert(arguments.end(), more.begin(), more.end());
    windowManager_ = testsupport::StartBundleProgram(program, wmHome_.path(), {}, wmLog_, {}, arguments);
    ASSERT_GT(windowManager_, 0);
    const auto deadline = Clock::now() + 30s;
    for (;;) {
      const std::string line = testsupport::ToolOutput("xprop -root _NET_SUPPORTING_WM_CHECK", 5s);
      if (line.substr(0, line.find('\n')).find("window id") != std::string::npos) return;
      ASSERT_EQ(waitpid(windowManager_, nullptr, WNOHANG), 0) << "the stand-in ended: " << Told();
      ASSERT_LT(Clock::now(), deadline) << "the stand-in did not start";
      std::this_thread::sleep_for(100ms);
    }
  }

  // The program with these preferences (none: a first start), on its main
  // screen.
  void Start(const std::string& preferences) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    if (!preferences.empty()) {
      ASSERT_TRUE(testsupport::WriteFile(prefs_, preferences));
    }
    child_ = testsupport::StartBundleProgram(program, home_.path(), {"KESTROVA_TRACE=" + trace_});
    ASSERT_GT(child_, 0);
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, ""));
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  }

  // The button's logical point once the window has stopped moving.
  void ClickTheButton(const Geometry& seen) { player_.ClickPoint(player_.Settled(seen), 625, 29); }

  // What the window manager did, and how far the program got, for a failure.
  std::string Told() {
    return "\nthe window manager:\n" + testsupport::ReadFile(wmLog_) + "last step: " + testsupport::LastStep(trace_);
  }

  // The window once it shows what is wanted, or as it stands after 30 s.
  Shown WaitFor(const std::function<bool(const Shown&)>& wanted) {
    const auto deadline = Clock::now() + 30s;
    Shown s = ReadShown();
    while (!wanted(s) && Clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      s = ReadShown();
    }
    return s;
  }

  // Where full screen did not hold, the game may ask again, a few times,
  // over its steps, once the window has stood wrong for a while (three
  // seconds after its last request, it gives up): the window is judged once
  // neither it nor what the window manager was asked has changed for five
  // seconds of steps.
  Shown Quiet() {
    constexpr int kQuietSteps = 300;
    const auto deadline = Clock::now() + 90s;
    Shown seen = ReadShown();
    std::string asked = testsupport::ReadFile(wmLog_);
    for (;;) {
      player_.WaitForSteps(kQuietSteps);
      if (HasFatalFailure()) return seen;
      const Shown now = ReadShown();
      const std::string askedNow = testsupport::ReadFile(wmLog_);
      if (now == seen && askedNow == asked) return now;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the window and the requests never settled: " << now << Told();
        return now;
      }
      seen = now;
      asked = askedNow;
    }
  }

  // The program ended by SIGTERM, as quitting ends it, then the stand-in,
  // which ends as cleanly; it still ran, so what it did held to the end.
  void StopBoth() {
    if (waitpid(windowManager_, nullptr, WNOHANG) != 0) {
      windowManager_ = -1;
      FAIL() << "the window manager ended" << Told();
    }
    for (pid_t* pid : {&child_, &windowManager_}) {
      ASSERT_EQ(kill(*pid, SIGTERM), 0);
      int status = 0;
      const auto deadline = Clock::now() + 20s;
      while (waitpid(*pid, &status, WNOHANG) == 0) {
        ASSERT_LT(Clock::now(), deadline) << "it did not end" << Told();
        std::this_thread::sleep_for(50ms);
      }
      *pid = -1;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Told();
    }
  }

  std::string Saved(const std::string& expression) { return testsupport::SavedPreferences(prefs_, expression); }

  testsupport::TempDir home_;
  testsupport::TempDir wmHome_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  const std::string wmLog_ = wmHome_ / "window-manager.log";
  pid_t child_ = -1;
  pid_t windowManager_ = -1;
  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

// The window covers the screen with the state, whether the window manager
// honoured the first request or only a later one, and shows the picture in
// its letterbox; the button then takes it to the 640 x 480 window, and that
// is what is saved.
void WindowManagerFullScreenTest::FullScreenHoldsAndTheButtonLeavesIt(const Row& row) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn(row.mode));
  switch (row.begin) {
    case Begin::FirstStart:
      ASSERT_NO_FATAL_FAILURE(Start(""));
      break;
    case Begin::SavedFullScreen:
      ASSERT_NO_FATAL_FAILURE(Start(testsupport::kFullScreenPreferences));
      break;
    case Begin::ButtonFrom1024: {
      ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(1024, 768)));
      const Shown windowed = WaitFor([](const Shown& s) { return s.window == Geometry{128, 128, 1024, 768}; });
      ASSERT_EQ(windowed.window, (Geometry{128, 128, 1024, 768})) << Told();
      ASSERT_NO_FATAL_FAILURE(ClickTheButton(windowed.window));
      break;
    }
  }
  const Shown full = WaitFor([](const Shown& s) { return s.FullScreen(); });
  ASSERT_TRUE(full.FullScreen()) << full << Told();
  ASSERT_FALSE(player_.ExpectThePictureInTheLetterbox().empty());
  const Shown settled = Quiet();
  ASSERT_TRUE(settled.FullScreen()) << "full screen did not last: " << settled << Told();

  ASSERT_NO_FATAL_FAILURE(ClickTheButton(settled.window));
  const Shown after =
      WaitFor([](const Shown& s) { return s.window == Geometry{320, 272, 640, 480} && !s.fullScreenState; });
  ASSERT_EQ(after, (Shown{{320, 272, 640, 480}, false})) << "after the button" << Told();
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("(d['Full Screen'], d['Window Size'])"), "(False, {'H': 640, 'V': 480})");
}

// A window manager that never grants full screen: the window stays a window,
// and the game counts itself windowed. Its button's next press goes to the
// next size up, not back to the smallest; what it saves says windowed, at
// the size shown.
void WindowManagerFullScreenTest::TheGameFollowsTheWindowLeftWindowed(const RefusedRow& row) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("ignore"));
  ASSERT_NO_FATAL_FAILURE(Start(""));
  const Shown settled = Quiet();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(!settled.fullScreenState && !(settled.window == kScreen)) << settled << Told();
  Geometry shown = settled.window;
  if (row.press) {
    ASSERT_NO_FATAL_FAILURE(ClickTheButton(settled.window));
    const Shown after =
        WaitFor([](const Shown& s) { return s.window == Geometry{128, 128, 1024, 768} && !s.fullScreenState; });
    ASSERT_EQ(after, (Shown{{128, 128, 1024, 768}, false})) << "after the button" << Told();
    shown = after.window;
  }
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("(d['Full Screen'], d['Window Size'])"),
            "(False, {'H': " + std::to_string(shown.width) + ", 'V': " + std::to_string(shown.height) + "})");
}

// Six presses of the button from the 640 x 480 window, twice round the
// cycle, under a manager that lets go of the withdrawn window late: within
// the show's wait, or after it. Each size shows, where it was asked.
void WindowManagerFullScreenTest::EachSizeShowsWhereAsked(const int& holdMs) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("hold", {std::to_string(holdMs)}));
  ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480)));
  const Shown small{{320, 272, 640, 480}, false};
  const Shown large{{128, 128, 1024, 768}, false};
  const Shown full{kScreen, true};
  const auto shownAs = [](const Shown& wanted) {
    return [wanted](const Shown& s) {
      return s == wanted && testsupport::Look("-name Kestrova").viewable;
    };
  };
  Shown now = WaitFor(shownAs(small));
  ASSERT_EQ(now, small) << Told();
  int press = 0;
  for (const Shown& next : {large, full, small, large, full, small}) {
    ++press;
    ASSERT_NO_FATAL_FAILURE(ClickTheButton(now.window));
    now = WaitFor(shownAs(next));
    const testsupport::Seen seen = testsupport::Look("-name Kestrova");
    ASSERT_TRUE(now == next && seen.viewable)
        << "press " << press << ": " << now << (seen.viewable ? "" : ", unmapped") << Told();
  }
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("(d['Full Screen'], d['Window Size'])"), "(False, {'H': 640, 'V': 480})");
}

// The player takes the settled game into or out of full screen through the
// window manager (its key or menu, as wmctrl asks it), and the manager then
// writes its work area again, a screen change to the game (as kwin_x11 does):
// the window stays as the player left it, the game asks nothing back, and
// saves what it is.
void WindowManagerFullScreenTest::ThePlayersChangeStands(const bool& intoFullScreen) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("honour"));
  ASSERT_NO_FATAL_FAILURE(Start(intoFullScreen ? testsupport::WindowedAt(640, 480) : ""));
  const Shown before = intoFullScreen ? Shown{{320, 272, 640, 480}, false} : Shown{kScreen, true};
  const Shown after = intoFullScreen ? Shown{kScreen, true} : Shown{{320, 272, 640, 480}, false};
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == before; }), before) << Told();
  // Past the game's own watch of its requests.
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(400));
  const std::string id = testsupport::WindowIdNamed("Kestrova");
  const size_t askedBefore = testsupport::ReadFile(wmLog_).size();
  ASSERT_TRUE(testsupport::ToolSucceeds(
      "wmctrl -i -r " + id + " -b " + (intoFullScreen ? "add" : "remove") + ",fullscreen", 10s));
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == after; }), after) << Told();
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(30));
  ASSERT_TRUE(testsupport::ToolSucceeds("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, 1280, 1024'", 10s));
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(300));
  EXPECT_EQ(ReadShown(), after) << Told();
  // A line for the player's request, and none of the game's after it.
  const std::string asked = testsupport::ReadFile(wmLog_).substr(askedBefore);
  EXPECT_EQ(FullScreenRequests(asked), 1) << "asked more than the player's own:\n" << asked;
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("d['Full Screen']"), intoFullScreen ? "True" : "False");
}

// The player takes the game into full screen through the window manager
// right after the size button's step from 640 x 480 to 1024 x 768, under a
// manager that writes its states 0.3 s after it has placed the window: the
// game's first look that can read the window comes after the change. Within
// 2 s the game counts itself in full screen, asks nothing of its own, and
// saves so.
void WindowManagerFullScreenTest::ThePlayersChangeAfterAStepCounts(const std::chrono::milliseconds& after) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("late", {"300"}));
  ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480)));
  const Shown small{{320, 272, 640, 480}, false};
  const Shown full{kScreen, true};
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == small; }), small) << Told();
  ASSERT_NO_FATAL_FAILURE(ClickTheButton(small.window));
  std::this_thread::sleep_for(after);
  const std::string id = testsupport::WindowIdNamed("Kestrova");
  const size_t askedBefore = testsupport::ReadFile(wmLog_).size();
  ASSERT_TRUE(testsupport::ToolSucceeds("wmctrl -i -r " + id + " -b add,fullscreen", 10s));
  const auto changed = Clock::now();
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == full; }), full) << Told();
  // The player ends the game 2 s after the change, once it has stepped since.
  std::this_thread::sleep_until(changed + 2s);
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
  EXPECT_EQ(ReadShown(), full) << Told();
  const std::string asked = testsupport::ReadFile(wmLog_).substr(askedBefore);
  EXPECT_EQ(FullScreenRequests(asked), 1) << "asked more than the player's own:\n" << asked;
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("d['Full Screen']"), "True") << Told();
}

// The player leaves full screen through the window manager soon after the
// size button's step from 1024 x 768 into it, once the window has stood in
// full screen: the window stays windowed, no full-screen request of the
// game's reaches the manager for 5 s after, and the game saves windowed.
void WindowManagerFullScreenTest::ThePlayersLeaveAfterTheStepStands(const std::chrono::milliseconds& after) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("honour"));
  ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(1024, 768)));
  const Shown large{{128, 128, 1024, 768}, false};
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == large; }), large) << Told();
  ASSERT_NO_FATAL_FAILURE(ClickTheButton(large.window));
  const auto clicked = Clock::now();
  ASSERT_TRUE(WaitFor([](const Shown& s) { return s.FullScreen(); }).FullScreen()) << Told();
  std::this_thread::sleep_until(clicked + after);
  const std::string id = testsupport::WindowIdNamed("Kestrova");
  const size_t askedBefore = testsupport::ReadFile(wmLog_).size();
  ASSERT_TRUE(testsupport::ToolSucceeds("wmctrl -i -r " + id + " -b remove,fullscreen", 10s));
  const auto changed = Clock::now();
  ASSERT_EQ(WaitFor([&](const Shown& s) { return s == large; }), large) << Told();
  std::this_thread::sleep_until(changed + 5s);
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
  EXPECT_EQ(ReadShown(), large) << Told();
  const std::string asked = testsupport::ReadFile(wmLog_).substr(askedBefore);
  EXPECT_EQ(FullScreenRequests(asked), 1) << "asked more than the player's own:\n" << asked;
  ASSERT_NO_FATAL_FAILURE(StopBoth());
  EXPECT_EQ(Saved("d['Full Screen']"), "False") << Told();
}

// A manager that shows a new window 40 px off and puts it where the game
// asked only a while later; the player moves it right after, before the
// game has looked at it there (its steps held back, as on a busy machine).
// The window stays where the player put it.
void WindowManagerFullScreenTest::ThePlayersMoveAsItOpensStands(const int& lateMs) {
  ASSERT_NO_FATAL_FAILURE(StartTheStandIn("place-late", {std::to_string(lateMs)}));
  ASSERT_TRUE(testsupport::WriteFile(prefs_, testsupport::WindowedAt(640, 480)));
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  child_ = testsupport::StartBundleProgram(program, home_.path(), {"KESTROVA_TRACE=" + trace_});
  ASSERT_GT(child_, 0);
  const Geometry off{360, 312, 640, 480}, asked{320, 272, 640, 480}, moved{100, 80, 640, 480};
  std::string id;
  auto deadline = Clock::now() + 60s;
  while (id.empty() || !(testsupport::ReadGeometry("-id " + id) == off)) {
    ASSERT_LT(Clock::now(), deadline) << "never shown" << Told();
    ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended" << Told();
    std::this_thread::sleep_for(10ms);
    if (id.empty()) id = testsupport::WindowIdNamed("Kestrova");
  }
  ASSERT_EQ(kill(child_, SIGSTOP), 0);
  deadline = Clock::now() + 30s;
  while (!(testsupport::ReadGeometry("-id " + id) == asked)) {
    if (Clock::now() > deadline) kill(child_, SIGCONT);
    ASSERT_LT(Clock::now(), deadline) << "never placed" << Told();
    std::this_thread::sleep_for(20ms);
  }
  const bool movedOk = testsupport::ToolSucceeds("xdotool windowmove " + id + " 100 80", 10s);
  kill(child_, SIGCONT);
  ASSERT_TRUE(movedOk);
  ASSERT_EQ(testsupport::ReadGeometry("-id " + id), moved) << Told();
  ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  // Longer than the game's follow-up of a show takes to ask again.
  const auto resumed = Clock::now();
  while (Clock::now() < resumed + 3s) {
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(testsupport::ReadGeometry("-id " + id), moved) << Told();
  }
  ASSERT_NO_FATAL_FAILURE(StopBoth());
}

[[maybe_unused]] const bool kHoldingRows = testsupport::RegisterRowCases<WindowManagerFullScreenTest, Row>(
    "WindowManagerFullScreenTest", "FullScreenHoldsAndTheButtonLeavesIt",
    {{"a first start, its first request lost", {"drop-first", Begin::FirstStart}},
     {"a start saved in full screen, its first request lost", {"drop-first", Begin::SavedFullScreen}},
     {"the button from 1024 x 768, its request lost", {"drop-first", Begin::ButtonFrom1024}},
     {"a first start, honoured", {"honour", Begin::FirstStart}},
     {"a start saved in full screen, honoured", {"honour", Begin::SavedFullScreen}},
     {"the button from 1024 x 768, honoured", {"honour", Begin::ButtonFrom1024}}},
    &WindowManagerFullScreenTest::FullScreenHoldsAndTheButtonLeavesIt, __FILE__, __LINE__);

[[maybe_unused]] const bool kRefusedRows = testsupport::RegisterRowCases<WindowManagerFullScreenTest, RefusedRow>(
    "WindowManagerFullScreenTest", "TheGameFollowsTheWindowLeftWindowed",
    {{"a first start ended at once", {false}}, {"a first start, then the button", {true}}},
    &WindowManagerFullScreenTest::TheGameFollowsTheWindowLeftWindowed, __FILE__, __LINE__);

[[maybe_unused]] const bool kHeldRows = testsupport::RegisterRowCases<WindowManagerFullScreenTest, int>(
    "WindowManagerFullScreenTest", "EachSizeShowsWhereAsked",
    {{"let go within the show's wait", 300}, {"let go after the show's wait", 1500}},
    &WindowManagerFullScreenTest::EachSizeShowsWhereAsked, __FILE__, __LINE__);

[[maybe_unused]] const bool kPlayersRows = testsupport::RegisterRowCases<WindowManagerFullScreenTest, bool>(
    "WindowManagerFullScreenTest", "ThePlayersChangeStands",
    {{"into full screen", true}, {"out of full screen", false}},
    &WindowManagerFullScreenTest::ThePlayersChangeStands, __FILE__, __LINE__);

[[maybe_unused]] const bool kAfterAStepRows =
    testsupport::RegisterRowCases<WindowManagerFullScreenTest, std::chrono::milliseconds>(
        "WindowManagerFullScreenTest", "ThePlayersChangeAfterAStepCounts",
        {{"0.05 s after the step", 50ms}, {"0.15 s after the step", 150ms}},
        &WindowManagerFullScreenTest::ThePlayersChangeAfterAStepCounts, __FILE__, __LINE__);

[[maybe_unused]] const bool kLeaveAfterTheStepRows =
    testsupport::RegisterRowCases<WindowManagerFullScreenTest, std::chrono::milliseconds>(
        "WindowManagerFullScreenTest", "ThePlayersLeaveAfterTheStepStands",
        {{"0.3 s after the step", 300ms}, {"3 s after the step", 3000ms}},
        &WindowManagerFullScreenTest::ThePlayersLeaveAfterTheStepStands, __FILE__, __LINE__);

[[maybe_unused]] const bool kMoveAsItOpensRows = testsupport::RegisterRowCases<WindowManagerFullScreenTest, int>(
    "WindowManagerFullScreenTest", "ThePlayersMoveAsItOpensStands", {{"placed 0.6 s late", 600}},
    &WindowManagerFullScreenTest::ThePlayersMoveAsItOpensStands, __FILE__, __LINE__);

}  // namespace
