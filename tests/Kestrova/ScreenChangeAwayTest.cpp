// The screen or the desktop's work area changes while the player has left
// the game's window: on another desktop, or minimized. On an Xorg of its own
// (tests/xorg-wrap) with two desktops, under openbox and under the other
// window managers players run (tests/support/WindowManagers.h), a row per
// start of the real program: the game steps on, the window takes its new
// size and place where the player left it, shows with them once the player
// comes back, and a shutdown signal ends the game in the usual time while the
// player is away.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "GameWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WindowManagers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

using testsupport::Geometry;
using testsupport::Look;
using testsupport::Seen;

// The player on another desktop than the window's, the window sent to
// another desktop than the player's, or the window minimized.
enum class Away { OnAnotherDesktop, WindowOnAnotherDesktop, Minimized };

constexpr const char* kEveryDesktop = "4294967295";

// The desktop the player is on, as the window manager names it.
std::string PlayersDesktop() { return testsupport::PropertyValue("-root", "_NET_CURRENT_DESKTOP"); }

// Out of the player's sight as the window manager shows it: some unmap the
// window, others (mutter) keep it mapped and say so in WM_STATE, in
// _NET_WM_STATE and in its desktop.
bool IsAway(const Seen& s, Away away, const std::string& playersDesktop) {
  const bool hidden = !s.viewable || s.wmState == "Iconic";
  if (away == Away::Minimized) return s.minimized && hidden;
  return hidden && !s.desktop.empty() && s.desktop != playersDesktop && s.desktop != kEveryDesktop;
}

bool ShownToThePlayer(const Seen& s, const std::string& playersDesktop) {
  return s.viewable && s.wmState == "Normal" && !s.minimized &&
         (s.desktop == playersDesktop || s.desktop == kEveryDesktop);
}

struct AwayCase {
  int width, height;  // the window's size at the start, on the whole screen
  Away away;
  // xrandr's -s size for a smaller screen, else empty and the work area
  // set by hand (x, y, width, height).
  std::string screen;
  Geometry workArea;
  // The window after the change, anywhere inside the new screen or work
  // area; full screen where it is the whole of the smaller screen.
  int widthAfter, heightAfter;
  bool fullScreenAfter;
};

class ScreenChangeAwayFramedTest : public ::testing::Test {
 public:
  void TheGameStepsOnAndTheWindowStaysAway(const AwayCase& c);

 protected:
  void SetUp() override {
    if (std::getenv("DUVUVU_XORG_SCREEN") == nullptr ||
        std::string(std::getenv("DUVUVU_XORG_SCREEN")) != "1280x1024x24")
      GTEST_SKIP() << "runs on its ctest entry's Xorg of 1280 x 1024";
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    windowManager_.reset();
  }

  // Openbox, with two desktops.
  virtual void StartWindowManager() { StartManager(testsupport::WindowManagerKind::Openbox, false); }

  void StartManager(testsupport::WindowManagerKind kind, bool panel) {
    windowManager_.emplace(kind);
    if (const std::string missing = windowManager_->Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(windowManager_->Start({.desktops = 2, .panel = panel}));
  }

  // Windowed at that size; the leak check is left out, so that the end is
  // the program's own time.
  void Start(int width, int height) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    ASSERT_TRUE(testsupport::WriteFile(
        prefs_, "<dict><key>Full Screen</key><false/><key>Window Size</key><dict><key>H</key><integer>" +
                    std::to_string(width) + "</integer><key>V</key><integer>" + std::to_string(height) +
                    "</integer></dict></dict>"));
    const char* options = std::getenv("ASAN_OPTIONS");
    child_ = testsupport::StartBundleProgram(
        program, home_.path(),
        {"KESTROVA_TRACE=" + trace_,
         std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0"},
        home_ / "stderr.txt");
    ASSERT_GT(child_, 0);
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, home_ / "stderr.txt"));
    window_ = testsupport::WindowIdNamed("Kestrova");
    ASSERT_FALSE(window_.empty()) << testsupport::Windows();
  }

  // The window as it stands once it matches, or after 30 s.
  template <typename Check>
  Seen WaitForWindow(const char* what, Check check) {
    Seen s = Look("-id " + window_);
    const auto deadline = Clock::now() + 30s;
    while (!check(s) && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      s = Look("-id " + window_);
    }
    EXPECT_TRUE(check(s)) << what << ": " << s << "\n" << testsupport::ToolOutput("xwininfo -root -tree", 5s, true);
    return s;
  }

  void GoAway(Away away) {
    ASSERT_TRUE(testsupport::RunXdotool(away == Away::Minimized ? "windowminimize " + window_
                                        : away == Away::WindowOnAnotherDesktop
                                            ? "set_desktop_for_window " + window_ + " 1"
                                            : "set_desktop 1"));
    WaitForWindow("the window put away", [&](const Seen& s) { return IsAway(s, away, PlayersDesktop()); });
  }

  // To the window's desktop, or the window restored.
  void ComeBack(Away away) {
    ASSERT_TRUE(testsupport::RunXdotool(away == Away::Minimized                ? "windowactivate " + window_
                                        : away == Away::WindowOnAnotherDesktop ? "set_desktop 1"
                                                                               : "set_desktop 0"));
  }

  void ExpectSteps() { testsupport::ExpectStepsGoOn(child_, trace_); }
  void ExpectEndWithinTwoSecondsOfSigterm() {
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, home_ / "stderr.txt");
  }

  testsupport::TempDir home_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  pid_t child_ = -1;
  std::optional<testsupport::WindowManager> windowManager_;
  std::string window_;
};

// Started on desktop 0 and put away by the player; then the change, which
// the game meets at its next steps.
void ScreenChangeAwayFramedTest::TheGameStepsOnAndTheWindowStaysAway(const AwayCase& c) {
  ASSERT_NO_FATAL_FAILURE(Start(c.width, c.height));
  const Seen start = WaitForWindow("at the start", [&](const Seen& s) {
    return s.viewable && s.place.content.width == c.width && s.place.content.height == c.height && s.desktop == "0";
  });
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(GoAway(c.away));
  if (HasFailure()) return;

  Geometry area{0, 0, kScreenWidth, kScreenHeight};
  if (!c.screen.empty()) {
    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr -s " + c.screen, 20s));
    ASSERT_EQ(std::sscanf(c.screen.c_str(), "%dx%d", &area.width, &area.height), 2);
  } else {
    // A value for each of the two desktops.
    std::string value;
    for (int desktop = 0; desktop < 2; ++desktop)
      for (int v : {c.workArea.x, c.workArea.y, c.workArea.width, c.workArea.height})
        value += (value.empty() ? "" : ", ") + std::to_string(v);
    ASSERT_TRUE(testsupport::ToolSucceeds("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '" + value + "'", 10s));
    area = c.workArea;
  }
  const Geometry full =
      c.screen.empty() ? Geometry{0, 0, kScreenWidth, kScreenHeight} : Geometry{0, 0, area.width, area.height};
  const auto atTheNewSize = [&](const Seen& s) {
    return c.fullScreenAfter ? s.place.content == full
                             : s.place.content.width == c.widthAfter && s.place.content.height == c.heightAfter &&
                                   area.Holds(s.place.frame);
  };
  // The window takes its new size and place where the player left it.
  WaitForWindow("after the change", [&](const Seen& s) { return !(s.place.content == start.place.content); });
  ASSERT_NO_FATAL_FAILURE(ExpectSteps());
  const Seen away = WaitForWindow("after the change", atTheNewSize);
  EXPECT_FALSE(away.viewable) << "the window showed by itself: " << away;
  EXPECT_EQ(away.desktop, "0") << away;
  EXPECT_EQ(away.minimized, c.away == Away::Minimized) << away;
  if (HasFailure()) return;

  ASSERT_NO_FATAL_FAILURE(ComeBack(c.away));
  WaitForWindow("once the player came back", [&](const Seen& s) { return s.viewable && atTheNewSize(s); });
  ASSERT_NO_FATAL_FAILURE(ExpectSteps());

  ASSERT_NO_FATAL_FAILURE(GoAway(c.away));
  ExpectEndWithinTwoSecondsOfSigterm();
}

[[maybe_unused]] const bool kAwayRows = testsupport::RegisterRowCases<ScreenChangeAwayFramedTest, AwayCase>(
    "ScreenChangeAwayFramedTest", "TheGameStepsOnAndTheWindowStaysAway",
    {{"a 640 x 480 window on another desktop, the screen made smaller",
      {640, 480, Away::OnAnotherDesktop, "800x600", {}, 640, 480, false}},
     {"a 1024 x 768 window on another desktop, the screen made smaller",
      {1024, 768, Away::OnAnotherDesktop, "800x600", {}, 640, 480, false}},
     {"a 640 x 480 window on another desktop, the work area made smaller",
      {640, 480, Away::OnAnotherDesktop, "", {0, 0, 1280, 700}, 640, 480, false}},
     {"a 1024 x 768 window on another desktop, the work area made smaller",
      {1024, 768, Away::OnAnotherDesktop, "", {0, 0, 1280, 700}, 640, 480, false}},
     {"a 640 x 480 window on another desktop, a work area no window fits",
      {640, 480, Away::OnAnotherDesktop, "", {0, 0, 1280, 400}, 0, 0, true}},
     {"a 1024 x 768 window on another desktop, a work area no window fits",
      {1024, 768, Away::OnAnotherDesktop, "", {0, 0, 1280, 400}, 0, 0, true}},
     {"a minimized 640 x 480 window, the screen made smaller",
      {640, 480, Away::Minimized, "800x600", {}, 640, 480, false}},
     {"a minimized 1024 x 768 window, the screen made smaller",
      {1024, 768, Away::Minimized, "800x600", {}, 640, 480, false}}},
    &ScreenChangeAwayFramedTest::TheGameStepsOnAndTheWindowStaysAway, __FILE__, __LINE__);

// Under the window managers players run, each with a panel at the foot of
// the screen: the game windowed at 1024 x 768 is put away, and the screen
// made 1024 x 768, where only the 640 x 480 window fits the work area.
struct ManagerAwayCase {
  testsupport::WindowManagerKind windowManager;
  Away away;
};

class WindowManagerAwayTest : public ScreenChangeAwayFramedTest {
 public:
  void TheWindowStaysAwayAndComesBackAtTheNewSize(const ManagerAwayCase& c);

 protected:
  // The row's, in its body.
  void StartWindowManager() override {}

  // Watched from the change on: the window stays away while the program
  // steps on, until the window manager has named the new work area and some
  // seconds and steps after that.
  void ExpectAwayWhileTheScreenChanges(Away away, const std::string& workArea) {
    const auto deadline = Clock::now() + 60s;
    Clock::time_point named{};
    int stepsWhenNamed = 0;
    for (;;) {
      const Seen s = Look("-id " + window_);
      const std::string desktop = PlayersDesktop();
      ASSERT_TRUE(IsAway(s, away, desktop))
          << "the window came back by itself: " << s << ", the player on desktop " << desktop << "\n"
          << testsupport::Windows();
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
      const int steps = testsupport::CountTraceSteps(trace_);
      if (named == Clock::time_point{} &&
          testsupport::PropertyValue("-root", "_NET_WORKAREA").rfind(workArea, 0) == 0) {
        named = Clock::now();
        stepsWhenNamed = steps;
      }
      if (named != Clock::time_point{} && Clock::now() > named + 3s && steps >= stepsWhenNamed + 90) return;
      ASSERT_LT(Clock::now(), deadline) << (named == Clock::time_point{} ? "the work area stays "
                                                                         : "the program stopped stepping; work area ")
                                        << testsupport::PropertyValue("-root", "_NET_WORKAREA");
      std::this_thread::sleep_for(50ms);
    }
  }

  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

void WindowManagerAwayTest::TheWindowStaysAwayAndComesBackAtTheNewSize(const ManagerAwayCase& c) {
  ASSERT_NO_FATAL_FAILURE(StartManager(c.windowManager, true));
  ASSERT_NO_FATAL_FAILURE(Start(1024, 768));
  player_.SetWindow("-id " + window_);
  WaitForWindow("at the start", [&](const Seen& s) {
    return ShownToThePlayer(s, "0") && s.place.content.width == 1024 && s.place.content.height == 768;
  });
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  const std::vector<double> picture = player_.ExpectThePictureInTheLetterbox();
  ASSERT_FALSE(picture.empty());

  ASSERT_NO_FATAL_FAILURE(GoAway(c.away));
  if (HasFailure()) return;
  ASSERT_TRUE(testsupport::ToolSucceeds("xrandr -s 1024x768", 20s));
  const Geometry area{0, 0, 1024, 768 - testsupport::kPanelHeight};
  ASSERT_NO_FATAL_FAILURE(ExpectAwayWhileTheScreenChanges(c.away, "0, 0, 1024, " + std::to_string(area.height)));

  // Back, the window shows at the size that fits, its frame in the work
  // area, and the picture and the clicks follow it.
  ASSERT_NO_FATAL_FAILURE(ComeBack(c.away));
  const Seen back = WaitForWindow("once the player came back", [&](const Seen& s) {
    return ShownToThePlayer(s, PlayersDesktop()) && s.place.content.width == 640 && s.place.content.height == 480 &&
           area.Holds(s.place.frame);
  });
  if (HasFailure()) return;
  player_.Settled(back.place.content);
  const Seen settled = Look("-id " + window_);
  EXPECT_TRUE(settled.place.content.width == 640 && settled.place.content.height == 480 &&
              area.Holds(settled.place.frame))
      << "settled at " << settled;
  player_.ExpectThePictureInTheLetterbox(picture);
  ASSERT_NO_FATAL_FAILURE(player_.ExpectPlayToStartAGame());

  ASSERT_NO_FATAL_FAILURE(GoAway(Away::Minimized));
  ExpectEndWithinTwoSecondsOfSigterm();
}

using enum testsupport::WindowManagerKind;

[[maybe_unused]] const bool kManagerAwayRows = testsupport::RegisterRowCases<WindowManagerAwayTest, ManagerAwayCase>(
    "WindowManagerAwayTest", "TheWindowStaysAwayAndComesBackAtTheNewSize",
    {{"mutter, minimized", {Mutter, Away::Minimized}},
     {"mutter, the window on another desktop", {Mutter, Away::WindowOnAnotherDesktop}},
     {"mutter, the player on another desktop", {Mutter, Away::OnAnotherDesktop}},
     {"fluxbox, minimized", {Fluxbox, Away::Minimized}},
     {"fluxbox, the window on another desktop", {Fluxbox, Away::WindowOnAnotherDesktop}},
     {"fluxbox, the player on another desktop", {Fluxbox, Away::OnAnotherDesktop}},
     {"icewm, minimized", {IceWM, Away::Minimized}},
     {"icewm, the window on another desktop", {IceWM, Away::WindowOnAnotherDesktop}},
     {"icewm, the player on another desktop", {IceWM, Away::OnAnotherDesktop}},
     {"metacity, minimized", {Metacity, Away::Minimized}},
     {"metacity, the window on another desktop", {Metacity, Away::WindowOnAnotherDesktop}},
     {"metacity, the player on another desktop", {Metacity, Away::OnAnotherDesktop}},
     {"xfwm4, minimized", {Xfwm4, Away::Minimized}},
     {"xfwm4, the window on another desktop", {Xfwm4, Away::WindowOnAnotherDesktop}},
     {"xfwm4, the player on another desktop", {Xfwm4, Away::OnAnotherDesktop}}},
    &WindowManagerAwayTest::TheWindowStaysAwayAndComesBackAtTheNewSize, __FILE__, __LINE__);

}  // namespace
