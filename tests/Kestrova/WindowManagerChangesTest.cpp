// The window's changes under the window managers players run, each on an
// Xorg of its own with a tint2 panel (tests/support/WindowManagers.h), a row
// per start of the real program: the window standing where it opens, in the
// frame the manager names only once it is shown, and a move of the player's
// as it opens standing; the size button's hide-and-show under an icewm that
// answers late (at the lowest priority, on the one CPU the game's loop keeps
// busy) and under i3, which tiles a window not of a fixed size; the click
// that focuses the game's window; and full screen gained or left through the
// window manager's own command: on a settled game, right after a size step,
// and soon after the game's own step into full screen, the window given back
// where it stood and at its size, which stays fixed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GameWindow.h"
#include "ProcessGroups.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WindowManagers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::Geometry;
using testsupport::Look;
using testsupport::Seen;
using testsupport::WindowManagerKind;

const Geometry kScreen{0, 0, 1280, 1024};
const Geometry kWorkArea{0, 0, 1280, 1024 - testsupport::kPanelHeight};

class WindowManagerChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* screen = std::getenv("DUVUVU_XORG_SCREEN");
    if (screen == nullptr || std::string(screen) != "1280x1024x24")
      GTEST_SKIP() << "runs on its ctest entry's Xorg of 1280 x 1024";
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    manager_.reset();
  }

  void StartManager(WindowManagerKind kind, const testsupport::WindowManagerSettings& settings) {
    manager_.emplace(kind);
    if (const std::string missing = manager_->Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(manager_->Start(settings));
  }

  // With these preferences (none: a first start, in full screen), on that
  // CPU alone where one is given, on its main screen; the leak check left
  // out, so that the end is the program's own time.
  void Start(const std::string& preferences, int cpu = -1) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    if (!preferences.empty()) {
      ASSERT_TRUE(testsupport::WriteFile(prefs_, preferences));
    }
    child_ = testsupport::StartProgramToBeEnded(program, home_.path(), trace_, home_ / "stderr.txt", cpu);
    ASSERT_GT(child_, 0);
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, home_ / "stderr.txt"));
    window_ = testsupport::WindowIdNamed("Kestrova");
    ASSERT_FALSE(window_.empty()) << testsupport::Windows();
    player_.SetWindow("-id " + window_);
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  }

  // The window once it matches, or as it stands after 30 s.
  template <typename Check>
  Seen WaitForWindow(Check check) {
    Seen s = Look("-id " + window_);
    const auto deadline = Clock::now() + 30s;
    while (!check(s) && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      s = Look("-id " + window_);
    }
    return s;
  }

  static bool ShownFullScreen(const Seen& s) { return s.viewable && s.fullScreen && s.place.content == kScreen; }
  // Windowed at that size, its frame wholly in the work area.
  static bool ShownWindowed(const Seen& s, int width, int height) {
    return s.viewable && !s.fullScreen && s.wmState == "Normal" && s.place.content.width == width &&
           s.place.content.height == height && kWorkArea.Holds(s.place.frame);
  }

  void ClickTheButton() {
    ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(player_.Settled(Look("-id " + window_).place.content), 625, 29));
  }

  // The window's least and most size as its WM_NORMAL_HINTS name them:
  // "min W x H, max W x H", with "none" for one not named.
  std::string SizeLimits() {
    const std::string hints = testsupport::ToolOutput("xprop -id " + window_ + " WM_NORMAL_HINTS", 10s);
    const auto named = [&](const std::string& what) -> std::string {
      const size_t at = hints.find("program specified " + what + " size: ");
      if (at == std::string::npos) return "none";
      const size_t from = hints.find(": ", at) + 2;
      return hints.substr(from, hints.find('\n', from) - from);
    };
    return "min " + named("minimum") + ", max " + named("maximum");
  }

  static std::string Limits(int width, int height) {
    const std::string size = std::to_string(width) + " by " + std::to_string(height);
    return "min " + size + ", max " + size;
  }

  // The window's limits once they name that size, or as they stand after
  // 10 s: the game follows the player's change at its next look.
  std::string SizeLimitsOnceFixedAt(int width, int height) {
    const auto deadline = Clock::now() + 10s;
    std::string limits = SizeLimits();
    while (limits != Limits(width, height) && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      limits = SizeLimits();
    }
    return limits;
  }

  // The player drags the frame's lower right corner outwards, as to make
  // the window larger, and not as far as the screen's edge (where xfwm4
  // takes a window to the next desktop): a window of a fixed size keeps its
  // size. (icewm and
  // i3 apply the size of a request from another program, wmctrl's, whatever
  // the window names; their own drag keeps to it.) A move asked of the
  // manager after the drag shows the manager has handled the drag, which
  // came before it.
  void ExpectADragOfTheCornerRefused(int width, int height) {
    Seen s = Look("-id " + window_);
    const Geometry before = s.place.content;
    const int x = s.place.frame.x + s.place.frame.width - 1, y = s.place.frame.y + s.place.frame.height - 1;
    ASSERT_TRUE(testsupport::RunXdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(testsupport::RunXdotool("mousedown 1"));
    for (int step = 1; step <= 4; ++step)
      ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(x + 15 * step) + " " +
                                          std::to_string(y + 10 * step)));
    ASSERT_TRUE(testsupport::RunXdotool("mouseup 1"));
    s = Look("-id " + window_);
    ASSERT_TRUE(manager_->PlayersMove(window_, s.place.frame.x - 16, s.place.frame.y - 16, s.place.content.width,
                                      s.place.content.height));
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && s.place.content.x == before.x) {
      std::this_thread::sleep_for(50ms);
      s = Look("-id " + window_);
    }
    ASSERT_NE(s.place.content.x, before.x) << "the window manager never moved the window" << Told();
    ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(30));
    s = Look("-id " + window_);
    EXPECT_TRUE(s.viewable && s.place.content.width == width && s.place.content.height == height)
        << "resized by a drag of its corner from " << before << " to " << s << "; the window names " << SizeLimits()
        << Told();
  }

  std::string Told() {
    return "\nlast step: " + testsupport::LastStep(trace_) + "\n" + testsupport::Windows() +
           (manager_ ? "\nthe window manager:\n" + manager_->Log() : "");
  }

  testsupport::TempDir home_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  pid_t child_ = -1;
  std::string window_;
  std::optional<testsupport::WindowManager> manager_;
  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

struct MoveAsItOpens {
  WindowManagerKind windowManager;
  std::chrono::milliseconds after;  // from the window's first sight
};

// A new window is asked for before its frame's thickness is known: a manager
// that put the frame's corner where the content was asked for showed the
// window low and right of its place, and the game moved it there a moment
// later, as the player's first click came. From the first look that finds
// it viewable, framed yet or not (what the player sees), the window stands
// where it opened: through the show's follow-up and some steps of the game,
// each pumping what the manager named. A move of the player's a moment after
// that sight stands: the game loop pumps nothing for a second or so of its
// start, and the window had stood where asked only before that, unseen by
// the follow-up, which put it back.

class WindowManagerFirstShowTest : public WindowManagerChangesTest {
 public:
  // kwin_x11 at times maps a new window at the screen's corner for a few
  // milliseconds before it places it, whatever place or gravity the client
  // asked (a plain Xlib client too): that look is kwin's, not a move.
  static bool KWinsGlimpse(WindowManagerKind kind, const Seen& s) {
    return kind == WindowManagerKind::KWin && s.place.content.x == 0 && s.place.content.y == 0;
  }

  void TheWindowStandsWhereItOpens(const WindowManagerKind& kind) {
    Seen first;
    ASSERT_NO_FATAL_FAILURE(StartToTheFirstSight(kind, first));
    ASSERT_NO_FATAL_FAILURE(WatchPastTheFollowUp("moved", Clock::now(), [&](const Seen& s) {
      // A look that finds it out of sight for a moment (one under kwin_x11
      // on a busy machine did) tells of no move.
      return !s.viewable || KWinsGlimpse(kind, s) || s.place.content == first.place.content;
    }, first));
    Seen s = WaitForWindow([](const Seen& s) { return ShownWindowed(s, 640, 480); });
    ASSERT_TRUE(ShownWindowed(s, 640, 480) && s.place.content == first.place.content)
        << "first seen as " << first << ", then " << s << Told();
    ASSERT_NO_FATAL_FAILURE(EndFromTheMainScreen());
  }

  // The player moves the window through the manager (wmctrl, as a drag of
  // its title bar does) a moment after it first shows where the game asked:
  // the move stands, through the show's follow-up and some steps past it.
  void AMoveAsItOpensStands(const MoveAsItOpens& row) {
    Seen first;
    ASSERT_NO_FATAL_FAILURE(StartToTheFirstSight(row.windowManager, first));
    const auto shownAt = Clock::now();
    std::this_thread::sleep_until(shownAt + row.after);
    ASSERT_TRUE(manager_->PlayersMove(window_, 100, 100, 640, 480)) << Told();
    const auto movedAt = Clock::now();
    const auto where = [&](const Seen& s) { return std::pair(s.place.content.x, s.place.content.y); };
    Seen s = WaitForWindow(
        [&](const Seen& s) { return s.viewable && !KWinsGlimpse(row.windowManager, s) && where(s) != where(first); });
    ASSERT_NE(where(s), where(first)) << "the window manager never moved the window" << Told();
    const Seen moved = s;
    ASSERT_NO_FATAL_FAILURE(WatchPastTheFollowUp("put back", shownAt, [&](const Seen& s) {
      return !s.viewable || where(s) != where(first);
    }, first, movedAt + 3s));
    s = Look("-id " + window_);
    ASSERT_TRUE(ShownWindowed(s, 640, 480) && where(s) == where(moved))
        << "first seen as " << first << ", moved to " << moved << ", then " << s << Told();
    ASSERT_NO_FATAL_FAILURE(EndFromTheMainScreen());
  }

 private:
  // A first start, windowed at 640 x 480: the window as the first look that
  // finds it viewable (what the player sees) shows it.
  void StartToTheFirstSight(WindowManagerKind kind, Seen& first) {
    ASSERT_NO_FATAL_FAILURE(StartManager(kind, {.desktops = 0}));
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_TRUE(testsupport::WriteFile(prefs_, testsupport::WindowedAt(640, 480)));
    child_ = testsupport::StartProgramToBeEnded(program, home_.path(), trace_, home_ / "stderr.txt");
    ASSERT_GT(child_, 0);
    const auto deadline = Clock::now() + 60s;
    for (;;) {
      if (window_.empty()) window_ = testsupport::WindowIdNamed("Kestrova");
      if (!window_.empty()) {
        first = Look("-id " + window_);
        if (first.viewable && !KWinsGlimpse(kind, first)) return;
      }
      ASSERT_LT(Clock::now(), deadline) << "never shown" << Told();
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended" << Told();
      std::this_thread::sleep_for(10ms);
    }
  }

  // Each look holds, for 2.5 s from the first sight and until `until`, and
  // until the game has stepped some steps past the show's follow-up
  // (ShowWatch: a second and a look's wait), which a game starved of the
  // processor comes to late.
  template <typename Holds>
  void WatchPastTheFollowUp(const char* fault, Clock::time_point shownAt, Holds holds, const Seen& first,
                            Clock::time_point until = {}) {
    int stepsAtFollowUp = -1;
    for (;;) {
      const int steps = testsupport::CountTraceSteps(trace_);
      if (stepsAtFollowUp < 0 && Clock::now() >= shownAt + 1500ms) stepsAtFollowUp = steps;
      if (Clock::now() >= std::max(shownAt + 2500ms, until) && stepsAtFollowUp >= 0 && steps >= stepsAtFollowUp + 6)
        return;
      ASSERT_LT(Clock::now(), shownAt + 30s) << "the program stopped stepping" << Told();
      std::this_thread::sleep_for(20ms);
      const Seen s = Look("-id " + window_);
      ASSERT_TRUE(holds(s)) << fault << ": first seen as " << first << ", then " << s << ", "
                            << std::chrono::duration<double>(Clock::now() - shownAt).count()
                            << " s after it was first seen" << Told();
    }
  }

  // Ended from the main screen, as the other rows end it: a signal in the
  // loop's first seconds takes longer to end a game on a busy machine,
  // which is not these rows' to judge.
  void EndFromTheMainScreen() {
    player_.SetWindow("-id " + window_);
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
  }
};

[[maybe_unused]] const bool kFirstShowRows =
    testsupport::RegisterRowCases<WindowManagerFirstShowTest, WindowManagerKind>(
        "WindowManagerFirstShowTest", "TheWindowStandsWhereItOpens",
        {{"icewm", WindowManagerKind::IceWM},
         {"openbox", WindowManagerKind::Openbox},
         {"metacity", WindowManagerKind::Metacity},
         {"xfwm4", WindowManagerKind::Xfwm4},
         {"mutter", WindowManagerKind::Mutter},
         {"fluxbox", WindowManagerKind::Fluxbox},
         {"kwin_x11", WindowManagerKind::KWin},
         {"i3", WindowManagerKind::I3}},
        &WindowManagerFirstShowTest::TheWindowStandsWhereItOpens, __FILE__, __LINE__);

[[maybe_unused]] const bool kMoveAsItOpensRows =
    testsupport::RegisterRowCases<WindowManagerFirstShowTest, MoveAsItOpens>(
        "WindowManagerFirstShowTest", "AMoveAsItOpensStands",
        {{"kwin_x11, 0.05 s after", {WindowManagerKind::KWin, 50ms}},
         {"kwin_x11, 0.3 s after", {WindowManagerKind::KWin, 300ms}},
         {"fluxbox, 0.05 s after", {WindowManagerKind::Fluxbox, 50ms}},
         {"fluxbox, 0.3 s after", {WindowManagerKind::Fluxbox, 300ms}},
         {"openbox, 0.05 s after", {WindowManagerKind::Openbox, 50ms}},
         {"icewm, 0.05 s after", {WindowManagerKind::IceWM, 50ms}},
         {"xfwm4, 0.05 s after", {WindowManagerKind::Xfwm4, 50ms}},
         {"mutter, 0.05 s after", {WindowManagerKind::Mutter, 50ms}},
         {"metacity, 0.05 s after", {WindowManagerKind::Metacity, 50ms}},
         {"i3, 0.05 s after", {WindowManagerKind::I3, 50ms}}},
        &WindowManagerFirstShowTest::AMoveAsItOpensStands, __FILE__, __LINE__);

struct SizeButtonRow {
  WindowManagerKind windowManager;
  // At the lowest priority, on the one CPU the game's loop keeps busy.
  bool starved;
};

// icewm at the lowest priority on the game's CPU lets go of the window the
// game hides for a size change only some time after the game shows it
// again, and dropped the map or the move then; i3 floats a window of a
// fixed size and tiles any other. Six presses of the size button from the
// 640 x 480 window, twice round the cycle: each size shows within a few
// seconds, a window wholly inside the work area at its size, full screen
// covering the screen.
class WindowManagerSizeButtonTest : public WindowManagerChangesTest {
 public:
  void EachSizeShowsOnTheScreen(const SizeButtonRow& row) {
    const int cpu = row.starved ? testsupport::SomeAllowedCpu() : -1;
    ASSERT_NO_FATAL_FAILURE(
        StartManager(row.windowManager, {.desktops = 0, .cpu = cpu, .niceness = row.starved ? 19 : 0}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480), cpu));
    Seen s = WaitForWindow([](const Seen& s) { return ShownWindowed(s, 640, 480); });
    ASSERT_TRUE(ShownWindowed(s, 640, 480)) << s << Told();
    struct Size {
      int width, height;  // 0 for full screen
    };
    int press = 0;
    for (const Size next : {Size{1024, 768}, Size{0, 0}, Size{640, 480}, Size{1024, 768}, Size{0, 0}, Size{640, 480}}) {
      ++press;
      ASSERT_NO_FATAL_FAILURE(ClickTheButton());
      const auto shown = [&](const Seen& s) {
        return next.width ? ShownWindowed(s, next.width, next.height) : ShownFullScreen(s);
      };
      s = WaitForWindow(shown);
      ASSERT_TRUE(shown(s)) << "press " << press << ": " << s << Told();
    }
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
  }
};

[[maybe_unused]] const bool kSizeButtonRows =
    testsupport::RegisterRowCases<WindowManagerSizeButtonTest, SizeButtonRow>(
        "WindowManagerSizeButtonTest", "EachSizeShowsOnTheScreen",
        {{"icewm starved", {WindowManagerKind::IceWM, true}},
         {"icewm starved, again", {WindowManagerKind::IceWM, true}},
         {"i3", {WindowManagerKind::I3, false}}},
        &WindowManagerSizeButtonTest::EachSizeShowsOnTheScreen, __FILE__, __LINE__);

// A click-to-focus window manager focuses a window with the player's click
// on it and hands that click on to the window: with another program's window
// in focus (a manager that answers late has not yet focused the game's new
// window), the one click on the size button takes the game to the next size.
class WindowManagerFocusingClickTest : public WindowManagerChangesTest {
 public:
  void TheClickThatFocusesTheWindowActs(const WindowManagerKind& kind) {
    ASSERT_NO_FATAL_FAILURE(StartManager(kind, {.desktops = 0, .panel = false}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480)));
    Seen s = WaitForWindow([](const Seen& s) { return ShownWindowed(s, 640, 480); });
    ASSERT_TRUE(ShownWindowed(s, 640, 480)) << s << Told();
    ASSERT_NO_FATAL_FAILURE(FocusAnotherWindow());
    ASSERT_NO_FATAL_FAILURE(ClickTheButton());
    s = WaitForWindow([](const Seen& s) { return ShownWindowed(s, 1024, 768); });
    ASSERT_TRUE(ShownWindowed(s, 1024, 768)) << s << Told();
  }

 protected:
  void TearDown() override {
    WindowManagerChangesTest::TearDown();
    testsupport::KillGroups(others_);
  }

  // Another program's small window in the screen's corner, clear of the
  // game's, once the window manager has given it the focus.
  void FocusAnotherWindow() {
    const std::string program = "/usr/bin/xlogo";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program << " (scripts/install-deps installs it)";
    const pid_t other = testsupport::SpawnInGroup({program, "-geometry", "100x100+0+0"},
                                                  testsupport::DesktopEnvironment(home_.path()), home_ / "other.log");
    ASSERT_GT(other, 0);
    others_.push_back(other);
    const auto deadline = Clock::now() + 30s;
    for (;;) {
      const std::string id = testsupport::WindowIdNamed("xlogo");
      const std::string focus = testsupport::ToolOutput("xdotool getwindowfocus", 5s);
      if (!id.empty() && std::strtoul(focus.c_str(), nullptr, 10) == std::strtoul(id.c_str(), nullptr, 16)) return;
      ASSERT_LT(Clock::now(), deadline) << "the other window never took the focus: " << focus << Told();
      std::this_thread::sleep_for(50ms);
    }
  }

  std::vector<pid_t> others_;
};

[[maybe_unused]] const bool kFocusingClickRows =
    testsupport::RegisterRowCases<WindowManagerFocusingClickTest, WindowManagerKind>(
        "WindowManagerFocusingClickTest", "TheClickThatFocusesTheWindowActs",
        {{"icewm", WindowManagerKind::IceWM},
         {"openbox", WindowManagerKind::Openbox},
         {"metacity", WindowManagerKind::Metacity},
         {"xfwm4", WindowManagerKind::Xfwm4}},
        &WindowManagerFocusingClickTest::TheClickThatFocusesTheWindowActs, __FILE__, __LINE__);

struct PlayersChange {
  WindowManagerKind windowManager;
  bool intoFullScreen;
};

// The player takes a settled game into or out of full screen with the
// window manager's own command (its key or menu; wmctrl asks it the same
// way, and i3-msg as i3's key does): a tiling manager floats the window
// beforehand, and the window stays as the player left it, where the manager
// put it (the game moves nothing), full screen covers the screen (openbox
// keeps to the size a window names as its least and most, there too), a
// window taken out of full screen lies wholly in the work area, and SIGTERM
// saves what it is.
class WindowManagerPlayersFullScreenTest : public WindowManagerChangesTest {
 public:
  void TheWindowStaysAndIsSavedSo(const PlayersChange& c) {
    ASSERT_NO_FATAL_FAILURE(StartManager(c.windowManager, {.desktops = 0}));
    ASSERT_NO_FATAL_FAILURE(Start(c.intoFullScreen ? testsupport::WindowedAt(640, 480) : ""));
    const auto before = [&](const Seen& s) { return c.intoFullScreen ? ShownWindowed(s, 640, 480) : ShownFullScreen(s); };
    const auto after = [&](const Seen& s) { return c.intoFullScreen ? ShownFullScreen(s) : ShownWindowed(s, 640, 480); };
    Seen s = WaitForWindow(before);
    ASSERT_TRUE(before(s)) << s << Told();
    // Past the game's own watch of its requests.
    ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(400));
    ASSERT_TRUE(manager_->Floats(window_)) << Told();
    ASSERT_TRUE(manager_->PlayersFullScreen(window_, c.intoFullScreen));
    s = WaitForWindow(after);
    ASSERT_TRUE(after(s)) << s << Told();
    const Geometry placed = player_.Settled(s.place.content);
    // Some seconds of the game's steps: it asks nothing back, and places
    // nothing.
    for (int look = 0; look < 8; ++look) {
      ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(30));
      s = Look("-id " + window_);
      ASSERT_TRUE(after(s)) << "look " << look << ": " << s << Told();
      ASSERT_EQ(s.place.content, placed) << "look " << look << ": moved" << Told();
    }
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), c.intoFullScreen ? "True" : "False");
  }
  // The player takes the settled window into full screen and out of it
  // again with the window manager's own command: back at its size, the
  // window names that size as its least and most again, as after the game's
  // own windowed step, and a drag of its frame's corner leaves it at that
  // size.
  void TheSizeStaysFixedAfterTheLeave(const WindowManagerKind& kind) {
    ASSERT_NO_FATAL_FAILURE(StartManager(kind, {.desktops = 0}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480)));
    const auto windowed = [](const Seen& s) { return ShownWindowed(s, 640, 480); };
    Seen s = WaitForWindow(windowed);
    ASSERT_TRUE(windowed(s)) << s << Told();
    ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(400));
    ASSERT_TRUE(manager_->Floats(window_)) << Told();
    ASSERT_TRUE(manager_->PlayersFullScreen(window_, true));
    s = WaitForWindow(ShownFullScreen);
    ASSERT_TRUE(ShownFullScreen(s)) << s << Told();
    // Counted by the game, within its 2 s.
    ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(150));
    ASSERT_TRUE(manager_->PlayersFullScreen(window_, false));
    s = WaitForWindow(windowed);
    ASSERT_TRUE(windowed(s)) << s << Told();
    EXPECT_EQ(SizeLimitsOnceFixedAt(640, 480), Limits(640, 480)) << Told();
    ASSERT_NO_FATAL_FAILURE(ExpectADragOfTheCornerRefused(640, 480));
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "False");
  }
};

using enum WindowManagerKind;

[[maybe_unused]] const bool kPlayersRows =
    testsupport::RegisterRowCases<WindowManagerPlayersFullScreenTest, PlayersChange>(
        "WindowManagerPlayersFullScreenTest", "TheWindowStaysAndIsSavedSo",
        {{"icewm, into full screen", {IceWM, true}},
         {"icewm, out of full screen", {IceWM, false}},
         {"fluxbox, into full screen", {Fluxbox, true}},
         {"fluxbox, out of full screen", {Fluxbox, false}},
         {"openbox, into full screen", {Openbox, true}},
         {"xfwm4, out of full screen", {Xfwm4, false}},
         {"kwin_x11, into full screen", {KWin, true}},
         {"kwin_x11, out of full screen", {KWin, false}},
         {"i3, into full screen", {I3, true}},
         {"i3, out of full screen", {I3, false}}},
        &WindowManagerPlayersFullScreenTest::TheWindowStaysAndIsSavedSo, __FILE__, __LINE__);

[[maybe_unused]] const bool kSizeAfterLeaveRows =
    testsupport::RegisterRowCases<WindowManagerPlayersFullScreenTest, WindowManagerKind>(
        "WindowManagerPlayersFullScreenTest", "TheSizeStaysFixedAfterTheLeave",
        {{"openbox", Openbox}, {"icewm", IceWM}, {"xfwm4", Xfwm4}, {"i3", I3}},
        &WindowManagerPlayersFullScreenTest::TheSizeStaysFixedAfterTheLeave, __FILE__, __LINE__);

struct ChangeAfterStep {
  WindowManagerKind windowManager;
  std::chrono::milliseconds after;  // from the size button's click
};

struct LeaveAfterStep {
  WindowManagerKind windowManager;
  std::chrono::milliseconds after;  // from the size button's click
  // At the lowest priority, on the one CPU the game's loop keeps busy.
  bool starved;
  // i3 gives the window back where it floats it, a title bar smaller.
  bool givesBackThePlace;
};

// The player takes the game into full screen with the window manager's own
// command right after the size button's step from 640 x 480 to 1024 x 768,
// before the game has looked at the window since: within 2 s the game counts
// itself in full screen, and SIGTERM then saves so.
class WindowManagerChangeAfterSizeStepTest : public WindowManagerChangesTest {
 public:
  void TheChangeIsCounted(const ChangeAfterStep& c) {
    ASSERT_NO_FATAL_FAILURE(StartManager(c.windowManager, {.desktops = 0}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(640, 480)));
    Seen s = WaitForWindow([](const Seen& s) { return ShownWindowed(s, 640, 480); });
    ASSERT_TRUE(ShownWindowed(s, 640, 480)) << s << Told();
    ASSERT_NO_FATAL_FAILURE(ClickTheButton());
    std::this_thread::sleep_for(c.after);
    ASSERT_TRUE(manager_->PlayersFullScreen(window_, true));
    const auto changed = Clock::now();
    s = WaitForWindow(ShownFullScreen);
    ASSERT_TRUE(ShownFullScreen(s)) << s << Told();
    // The player ends the game 2 s after the change, once it has stepped
    // since: the end waits for nothing that would count the change later.
    std::this_thread::sleep_until(changed + 2s);
    ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
    s = Look("-id " + window_);
    ASSERT_TRUE(ShownFullScreen(s)) << "the game took the window out of full screen: " << s << Told();
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "True") << Told();
  }

  // The player leaves full screen with the window manager's own command
  // soon after the size button's step from 1024 x 768 into it, once the
  // window has stood in full screen (floating, where the manager tiles):
  // it stays windowed where the manager put it, the game asks nothing back
  // for 5 s, and SIGTERM saves windowed.
  void TheLeaveStands(const ChangeAfterStep& c) {
    ASSERT_NO_FATAL_FAILURE(StartManager(c.windowManager, {.desktops = 0}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(1024, 768)));
    Seen s;
    ASSERT_NO_FATAL_FAILURE(LeaveTheButtonsFullScreen(c.after, s));
    const auto changed = Clock::now();
    const Geometry placed = s.place.content;
    while (Clock::now() < changed + 5s) {
      std::this_thread::sleep_for(100ms);
      s = Look("-id " + window_);
      ASSERT_TRUE(ShownWindowed(s, 1024, 768) && s.place.content == placed)
          << "from " << placed << ", " << std::chrono::duration<double>(Clock::now() - changed).count()
          << " s after the player's change: " << s << Told();
    }
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "False") << Told();
  }

  // The player leaves the size button's full screen with the window
  // manager's own command, from a moment after the click to some seconds
  // later: the window comes back as it was before the click, where it stood
  // (within a few pixels) and at its size, which it names as its least and
  // most, so that a drag of its frame's corner leaves it so.
  void TheWindowComesBackAsItWas(const LeaveAfterStep& c) {
    const int cpu = c.starved ? testsupport::SomeAllowedCpu() : -1;
    ASSERT_NO_FATAL_FAILURE(
        StartManager(c.windowManager, {.desktops = 0, .cpu = cpu, .niceness = c.starved ? 19 : 0}));
    ASSERT_NO_FATAL_FAILURE(Start(testsupport::WindowedAt(1024, 768), cpu));
    Seen s;
    Geometry before;
    ASSERT_NO_FATAL_FAILURE(LeaveTheButtonsFullScreen(c.after, s, &before));
    const Geometry back = player_.Settled(s.place.content);
    if (c.givesBackThePlace) {
      EXPECT_TRUE(std::abs(back.x - before.x) <= 4 && std::abs(back.y - before.y) <= 4)
          << "stood at " << before << " before the click, given back at " << back << Told();
    }
    EXPECT_EQ(SizeLimitsOnceFixedAt(1024, 768), Limits(1024, 768)) << Told();
    ASSERT_NO_FATAL_FAILURE(ExpectADragOfTheCornerRefused(1024, 768));
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "False") << Told();
  }

 private:
  // From the 1024 x 768 window the size button's full screen, and `after`
  // the click, once it stands so (floating, where the manager tiles), the
  // player's leave through the manager: the window as it is shown windowed
  // again, and where it stood before the click.
  void LeaveTheButtonsFullScreen(std::chrono::milliseconds after, Seen& s, Geometry* before = nullptr) {
    const auto windowed = [](const Seen& s) { return ShownWindowed(s, 1024, 768); };
    s = WaitForWindow(windowed);
    ASSERT_TRUE(windowed(s)) << s << Told();
    if (before) *before = player_.Settled(s.place.content);
    ASSERT_NO_FATAL_FAILURE(ClickTheButton());
    const auto clicked = Clock::now();
    s = WaitForWindow(ShownFullScreen);
    ASSERT_TRUE(ShownFullScreen(s)) << s << Told();
    std::this_thread::sleep_until(clicked + after);
    ASSERT_TRUE(manager_->Floats(window_)) << Told();
    ASSERT_TRUE(manager_->PlayersFullScreen(window_, false));
    s = WaitForWindow(windowed);
    ASSERT_TRUE(windowed(s)) << s << Told();
  }
};

[[maybe_unused]] const bool kChangeAfterStepRows =
    testsupport::RegisterRowCases<WindowManagerChangeAfterSizeStepTest, ChangeAfterStep>(
        "WindowManagerChangeAfterSizeStepTest", "TheChangeIsCounted",
        {{"icewm, 0.05 s after", {IceWM, 50ms}},
         {"icewm, 0.15 s after", {IceWM, 150ms}},
         {"i3, 0.3 s after", {I3, 300ms}}},
        &WindowManagerChangeAfterSizeStepTest::TheChangeIsCounted, __FILE__, __LINE__);

[[maybe_unused]] const bool kLeaveAfterStepRows =
    testsupport::RegisterRowCases<WindowManagerChangeAfterSizeStepTest, ChangeAfterStep>(
        "WindowManagerChangeAfterSizeStepTest", "TheLeaveStands",
        {{"icewm, 0.3 s after", {IceWM, 300ms}},
         {"icewm, 3 s after", {IceWM, 3000ms}},
         {"i3, 0.3 s after", {I3, 300ms}},
         {"i3, 3 s after", {I3, 3000ms}}},
        &WindowManagerChangeAfterSizeStepTest::TheLeaveStands, __FILE__, __LINE__);

[[maybe_unused]] const bool kComesBackRows =
    testsupport::RegisterRowCases<WindowManagerChangeAfterSizeStepTest, LeaveAfterStep>(
        "WindowManagerChangeAfterSizeStepTest", "TheWindowComesBackAsItWas",
        {{"icewm, 0.05 s after", {IceWM, 50ms, false, true}},
         {"icewm, 0.3 s after", {IceWM, 300ms, false, true}},
         {"icewm, 1 s after", {IceWM, 1000ms, false, true}},
         {"icewm, 3 s after", {IceWM, 3000ms, false, true}},
         {"icewm, 7 s after", {IceWM, 7000ms, false, true}},
         {"icewm starved, 0.3 s after", {IceWM, 300ms, true, true}},
         {"openbox, 0.3 s after", {Openbox, 300ms, false, true}},
         {"xfwm4, 0.3 s after", {Xfwm4, 300ms, false, true}},
         {"i3, 0.3 s after", {I3, 300ms, false, false}}},
        &WindowManagerChangeAfterSizeStepTest::TheWindowComesBackAsItWas, __FILE__, __LINE__);

}  // namespace
