// The full-screen button of the real program, clicked through an Xvfb of its
// own with xdotool (1280 x 1024, or the small screens of PRIVATE_SCREENS in
// tests/CMakeLists.txt, some with openbox framing the window), the window read
// back with xwininfo and xprop. Also the window on two heads of different
// sizes, on a screen that RandR makes smaller or larger while the game runs,
// and on heads that RandR adds beside the first, moves, makes primary or
// removes (an Xorg of its own), with what it shows read back from the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WindowManagers.h"

namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

using testsupport::Geometry;
using testsupport::Place;
using testsupport::ReadGeometry;
using testsupport::ReadPlace;
using testsupport::Windows;
using testsupport::WindowedAt;

class FullScreenButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  // Windowed preferences, so the program opens its 640 x 480 window; with
  // none, it opens with those the last run saved.
  void Start(const std::string& preferences = "<dict><key>Full Screen</key><false/></dict>") {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    if (!preferences.empty()) {
      ASSERT_TRUE(testsupport::WriteFile(home_ / "Kestrova Preferences.plist", preferences));
    }
    trace_ = home_ / "trace.txt";
    std::remove(trace_.c_str());
    child_ = testsupport::StartBundleProgram(program, home_.path(), {"KESTROVA_TRACE=" + trace_});
    ASSERT_GE(child_, 0);
    // The button only answers once the loop steps with the window shown.
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, ""));
    ASSERT_NO_FATAL_FAILURE(WaitForTheMainScreen());
  }

  // Keys past the logo and the title, until the main screen answers clicks.
  void WaitForTheMainScreen() { player_.WaitForTheMainScreen(); }
  void WaitForSteps(int steps) { player_.WaitForSteps(steps); }
  void ClickAt(int x, int y) { player_.ClickAt(x, y); }

  // A shutdown signal ends the program as Quit does, saving the preferences.
  void Stop() {
    ASSERT_EQ(kill(child_, SIGTERM), 0);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (waitpid(child_, &status, WNOHANG) == 0) {
      ASSERT_LT(Clock::now(), deadline) << "the program did not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    child_ = -1;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // The window once it stands where wanted (a resize may come in parts), or
  // as it stands after 30 s.
  static Geometry WaitForGeometry(const Geometry& wanted) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    Geometry now = ReadGeometry();
    while (!(now == wanted) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = ReadGeometry();
    }
    return now;
  }

  Geometry Settled(Geometry seen) { return player_.Settled(seen); }

  testsupport::TempDir home_;
  std::string trace_;
  pid_t child_ = -1;
  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

// The clicks aim at logical (h 625, v 29): inside the button (top -1, bottom
// 34) only where the picture sits where it should; in full screen a picture
// stretched over all 1024 rows, or one without the top bar, puts that point
// below the button.
TEST_F(FullScreenButtonTest, ThreeClicksGoLargerThenFullScreenThenBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The window settles in its preferred size; what else is there if not.
  Geometry g = Settled(WaitForGeometry({320, 272, 640, 480}));
  ASSERT_EQ(g, (Geometry{320, 272, 640, 480})) << Windows() << testsupport::ReadFile(trace_).substr(0, 2000);

  ClickAt(g.x + 625, g.y + 29);
  g = Settled(WaitForGeometry({128, 128, 1024, 768}));
  ASSERT_EQ(g, (Geometry{128, 128, 1024, 768}));

  ClickAt(g.x + 1000, g.y + 46);  // scale 1.6
  g = Settled(WaitForGeometry({0, 0, 1280, 1024}));
  ASSERT_EQ(g, (Geometry{0, 0, 1280, 1024}));

  ClickAt(1250, 32 + 2 * 29);  // scale 2 below a 32-row bar
  g = WaitForGeometry({320, 272, 640, 480});
  EXPECT_EQ(g, (Geometry{320, 272, 640, 480}));
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
}

// On a screen smaller than the larger window, the window and its button stay
// on the screen at every step of the cycle and at the next start; with a
// window manager that frames it, the frame too.
struct SmallScreen {
  // As DUVUVU_XVFB_SCREEN gives it; for an Xorg (tests/xorg-wrap), "xorg:"
  // and what DUVUVU_XORG_SCREEN gives.
  const char* name;
  int width, height;
  bool windowManager;
  // Whether the 640 x 480 window fits, its frame included, and where it
  // stands then: exactly without a window manager; with one, anywhere its
  // frame lies on the screen, as the manager places it.
  bool windowFits;
  Geometry window;
};

class SmallScreenTest : public FullScreenButtonTest {
 protected:
  explicit SmallScreenTest(const SmallScreen& screen) : screen_(screen) {}

  void SetUp() override {
    FullScreenButtonTest::SetUp();
    if (IsSkipped()) return;
    const char* xvfb = std::getenv("DUVUVU_XVFB_SCREEN");
    const char* xorg = std::getenv("DUVUVU_XORG_SCREEN");
    const std::string wanted = xorg ? std::string("xorg:") + xorg : xvfb ? xvfb : "";
    if (wanted != screen_.name) GTEST_SKIP() << "runs on its ctest entry's server of " << screen_.name;
    const Geometry root = ReadGeometry("-root");
    ASSERT_EQ(root, (Geometry{0, 0, screen_.width, screen_.height}));
    if (screen_.windowManager) {
      ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }
  }

  void TearDown() override {
    FullScreenButtonTest::TearDown();
    windowManager_.Stop();
  }

  // Openbox, which frames windows and names the frame and the work area.
  void StartWindowManager() {
    if (const std::string missing = windowManager_.Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(windowManager_.Start({.desktops = 0, .panel = false}));
  }

  Geometry FullScreen() const { return Geometry{0, 0, screen_.width, screen_.height}; }

  // The window at the wanted size and its frame on the screen; exactly where
  // wanted too, but for a window a window manager placed.
  bool Stands(const Place& p, const Geometry& wanted, bool fullScreen) const {
    // (Some managers leave the frame's extents named on a full-screen window,
    // which has no frame.)
    const Geometry& f = fullScreen ? p.content : p.frame;
    const bool onScreen = f.x >= 0 && f.y >= 0 && f.x + f.width <= screen_.width && f.y + f.height <= screen_.height;
    const bool placed = (screen_.windowManager && !fullScreen) || (p.content.x == wanted.x && p.content.y == wanted.y);
    return onScreen && placed && p.content.width == wanted.width && p.content.height == wanted.height;
  }

  // Where the window settles, or what it shows after `seconds`.
  Place WaitFor(const Geometry& wanted, bool fullScreen, int seconds = 30) {
    Place p = ReadPlace();
    const auto settle = Clock::now() + std::chrono::seconds(seconds);
    while (!Stands(p, wanted, fullScreen) && Clock::now() < settle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      p = ReadPlace();
    }
    return p;
  }

  // The window after the program opened or a click changed it: the 640 x 480
  // window where it fits, else full screen.
  Place ExpectWindow(bool fullScreen, const char* when) {
    fullScreen = fullScreen || !screen_.windowFits;
    const Place p = WaitFor(fullScreen ? FullScreen() : screen_.window, fullScreen);
    EXPECT_TRUE(Stands(p, fullScreen ? FullScreen() : screen_.window, fullScreen))
        << when << ": " << p << ", wanted " << (fullScreen ? "full screen" : "the 640 x 480 window") << "\n"
        << Windows();
    return p;
  }

  // The button's logical point (625, 29) in the window once it has stopped
  // moving (openbox centres a window after it has seen it resized).
  void ClickTheButton(const Geometry& seen) { ClickPoint(Settled(seen), 625, 29); }

  void ClickPoint(const Geometry& g, int h, int v) { player_.ClickPoint(g, h, v); }
  void ExpectPlayToStartAGame() { player_.ExpectPlayToStartAGame(); }
  std::vector<double> ExpectThePictureInTheLetterbox(const std::vector<double>& before = {}) {
    return player_.ExpectThePictureInTheLetterbox(before);
  }

  std::string Saved(const std::string& expression) {
    return testsupport::SavedPreferences(home_ / "Kestrova Preferences.plist", expression);
  }

  // Where the window stands once it has settled, the run ended and the next
  // run started on what it saved; the window as it stands then.
  Geometry ExpectWindowAndNextStart(bool fullScreen) {
    fullScreen = fullScreen || !screen_.windowFits;
    // The window stands as the click's release made it: that release has
    // been polled, and what is saved follows from it.
    const Place settled = ExpectWindow(fullScreen, "after the click");
    if (HasFatalFailure()) return settled.content;
    Stop();
    if (HasFatalFailure()) return settled.content;
    EXPECT_EQ(Saved("(d['Full Screen'], d['Window Size'])"),
              std::string("(") + (fullScreen ? "True" : "False") + ", {'H': 640, 'V': 480})");
    Start("");
    if (HasFatalFailure()) return settled.content;
    return ExpectWindow(fullScreen, "at the next start").content;
  }

  // The larger window does not fit: the button goes from the window to full
  // screen and back; where the window does not fit either, it stays in full
  // screen.
  void CheckTheCycle() {
    ASSERT_NO_FATAL_FAILURE(Start());
    Geometry g = ExpectWindow(false, "at the start").content;
    ASSERT_FALSE(HasFailure());
    ClickTheButton(g);
    g = ExpectWindowAndNextStart(true);
    ASSERT_FALSE(HasFailure());
    ClickTheButton(g);
    ExpectWindowAndNextStart(false);
  }

  // A size saved on a larger screen opens as the window that fits, or in
  // full screen where none does.
  void CheckASavedLargerSize() {
    ASSERT_NO_FATAL_FAILURE(
        Start("<dict><key>Full Screen</key><false/><key>Window Size</key>"
              "<dict><key>H</key><integer>1024</integer><key>V</key><integer>768</integer></dict></dict>"));
    ExpectWindow(false, "at the start");
  }

  SmallScreen screen_;
  testsupport::WindowManager windowManager_{testsupport::WindowManagerKind::Openbox};
};

class SmallScreen800Test : public SmallScreenTest {
 protected:
  SmallScreen800Test() : SmallScreenTest({"800x600x24", 800, 600, false, true, {80, 60, 640, 480}}) {}
};

class SmallScreen640Test : public SmallScreenTest {
 protected:
  SmallScreen640Test() : SmallScreenTest({"640x480x24", 640, 480, false, true, {0, 0, 640, 480}}) {}
};

// Openbox's frame (a 20-row title bar and 1-pixel edges) round a 640 x 480
// window fits 800 x 600 but not 640 x 480.
class SmallScreen800FramedTest : public SmallScreenTest {
 protected:
  SmallScreen800FramedTest() : SmallScreenTest({"800x600x24", 800, 600, true, true, {-1, -1, 640, 480}}) {}
};

class SmallScreen640FramedTest : public SmallScreenTest {
 protected:
  SmallScreen640FramedTest() : SmallScreenTest({"640x480x24", 640, 480, true, false, {}}) {}
};

TEST_F(SmallScreen800Test, TheCycleAndTheNextStartKeepTheWindowOnTheScreen) { CheckTheCycle(); }
TEST_F(SmallScreen800Test, ASavedLargerSizeOpensAtWhatFits) { CheckASavedLargerSize(); }
TEST_F(SmallScreen640Test, TheCycleAndTheNextStartKeepTheWindowOnTheScreen) { CheckTheCycle(); }
TEST_F(SmallScreen640Test, ASavedLargerSizeOpensAtWhatFits) { CheckASavedLargerSize(); }
TEST_F(SmallScreen800FramedTest, TheCycleAndTheNextStartKeepTheWindowOnTheScreen) { CheckTheCycle(); }
TEST_F(SmallScreen800FramedTest, ASavedLargerSizeOpensAtWhatFits) { CheckASavedLargerSize(); }
TEST_F(SmallScreen640FramedTest, TheCycleAndTheNextStartKeepTheWindowOnTheScreen) { CheckTheCycle(); }
TEST_F(SmallScreen640FramedTest, ASavedLargerSizeOpensAtWhatFits) { CheckASavedLargerSize(); }


// The heads as Xinerama names them: "WxH @ X,Y" each, "; " between.
std::string Heads() {
  std::string heads;
  std::istringstream lines(testsupport::ToolOutput("xdpyinfo -ext XINERAMA", 5s));
  int number = 0, width = 0, height = 0, x = 0, y = 0;
  for (std::string line; std::getline(lines, line);)
    if (std::sscanf(line.c_str(), " head #%d: %dx%d @ %d,%d", &number, &width, &height, &x, &y) == 5)
      heads += (heads.empty() ? "" : "; ") + std::to_string(width) + "x" + std::to_string(height) + " @ " +
               std::to_string(x) + "," + std::to_string(y);
  return heads;
}

using testsupport::kFullScreenPreferences;

// Two heads of different sizes over each other, as a laptop mirrored to a
// projector, the smaller first: SDL's display 0 is the smaller, and openbox
// puts the full-screen window on the larger.
class TwoHeadsFramedTest : public SmallScreenTest {
 protected:
  TwoHeadsFramedTest() : SmallScreenTest({"800x600x24+1280x1024x24", 1280, 1024, true, true, {-1, -1, 640, 480}}) {}
};

TEST_F(TwoHeadsFramedTest, FullScreenOnTheLargerHeadDrawsAndClicksInItsLetterbox) {
  ASSERT_EQ(Heads(), "800x600 @ 0,0; 1280x1024 @ 0,0");
  ASSERT_NO_FATAL_FAILURE(Start(kFullScreenPreferences));
  const Place p = WaitFor(FullScreen(), true, 30);
  ASSERT_TRUE(Stands(p, FullScreen(), true)) << p << "\n" << Windows();
  ExpectThePictureInTheLetterbox();
  ExpectPlayToStartAGame();
}

// The screen made smaller while the game runs: RandR takes an Xorg of its
// own from 1280 x 1024 to 800 x 600. The window stays on the screen: moved
// inside, at a size that fits, or in full screen over the new size; and the
// picture and the clicks follow it.
class ScreenChangeCheck : public SmallScreenTest {
 protected:
  explicit ScreenChangeCheck(bool windowManager)
      : SmallScreenTest({"xorg:1280x1024x24", 1280, 1024, windowManager, true, {-1, -1, 640, 480}}) {}

  // The window at the start: full screen, or windowed at the size given,
  // wherever the window manager puts it; 640 x 480 after the change.
  void CheckTheChange(bool fullScreen, int width, int height) {
    const std::string size = "<key>Window Size</key><dict><key>H</key><integer>" + std::to_string(width) +
                             "</integer><key>V</key><integer>" + std::to_string(height) + "</integer></dict>";
    ASSERT_NO_FATAL_FAILURE(Start(std::string("<dict><key>Full Screen</key><") + (fullScreen ? "true" : "false") +
                                  "/>" + size + "</dict>"));
    const Geometry before = fullScreen ? FullScreen() : Geometry{-1, -1, width, height};
    Place p = WaitFor(before, fullScreen, 30);
    ASSERT_TRUE(Stands(p, before, fullScreen)) << "at the start: " << p << "\n" << Windows();
    const std::vector<double> picture = ExpectThePictureInTheLetterbox();
    ASSERT_FALSE(picture.empty());

    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr -s 800x600", 20s));
    screen_.width = 800;
    screen_.height = 600;
    ASSERT_EQ(ReadGeometry("-root"), FullScreen());
    const Geometry after = fullScreen ? FullScreen() : Geometry{-1, -1, 640, 480};
    p = WaitFor(after, fullScreen, 30);
    ASSERT_TRUE(Stands(p, after, fullScreen)) << "after the change: " << p << "\n" << Windows();
    ExpectThePictureInTheLetterbox(picture);
    ExpectPlayToStartAGame();
  }
};

class ScreenChangeFramedTest : public ScreenChangeCheck {
 protected:
  ScreenChangeFramedTest() : ScreenChangeCheck(true) {}
};

// Without a window manager, nothing else fits a full-screen window to the
// new size.
class ScreenChangeTest : public ScreenChangeCheck {
 protected:
  ScreenChangeTest() : ScreenChangeCheck(false) {}
};

TEST_F(ScreenChangeFramedTest, AFullScreenWindowFollows) { CheckTheChange(true, 640, 480); }
TEST_F(ScreenChangeFramedTest, AWindowOffTheScreenMovesInside) { CheckTheChange(false, 640, 480); }
TEST_F(ScreenChangeFramedTest, AWindowTooLargeShrinks) { CheckTheChange(false, 1024, 768); }
TEST_F(ScreenChangeTest, AFullScreenWindowCoversTheNewSize) { CheckTheChange(true, 640, 480); }

// The screen and its heads changed by RandR while the game runs, on an Xorg
// of its own.
class ScreenLayoutCheck : public SmallScreenTest {
 protected:
  ScreenLayoutCheck(const char* name, int width, int height, bool windowManager)
      : SmallScreenTest({name, width, height, windowManager, true, {-1, -1, 640, 480}}) {}

  // The change done (xrandr returns once the server has made it), and the
  // screen's new size.
  void ChangeTheScreen(const std::string& xrandr, int width, int height) {
    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr " + xrandr, 20s)) << "xrandr " << xrandr;
    screen_.width = width;
    screen_.height = height;
    ASSERT_EQ(ReadGeometry("-root"), FullScreen());
  }

  // The window at exactly that place and size, in full screen or not.
  Place ExpectAt(const Geometry& wanted, bool fullScreen, const char* when) {
    const Place p = WaitFor(wanted, fullScreen, 30);
    EXPECT_TRUE(Stands(p, wanted, fullScreen)) << when << ": " << p << ", wanted " << wanted << "\n" << Windows();
    return p;
  }

  // The second head, 1024 x 768, placed by the rest of the xrandr line.
  void AddTheSecondHead(const std::string& place, int width, int height) {
    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr --addmode DUMMY1 1024x768", 20s));
    ASSERT_NO_FATAL_FAILURE(ChangeTheScreen("--output DUMMY1 --mode 1024x768 " + place, width, height));
  }

  // Until the window manager names the work area anew for the changed
  // screen: what fits is measured in it. (The game hears of the new area
  // before it polls a click sent after it.)
  static void WaitForTheWorkArea(const std::string& area) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::string named;
    for (;;) {
      named = testsupport::ToolOutput("xprop -root _NET_WORKAREA", 5s);
      named = named.substr(0, named.find('\n'));
      if (named.find(" = " + area) != std::string::npos) return;
      ASSERT_LT(Clock::now(), deadline) << "the work area stays " << named;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The game in full screen on the primary head, which is then unplugged:
  // within `seconds` the window comes to the head that is left, over the
  // whole of it, showing the picture and answering clicks there.
  void CheckTheUnplug(int seconds) {
    ASSERT_NO_FATAL_FAILURE(AddTheSecondHead("--right-of DUMMY0 --primary", 2304, 1024));
    ASSERT_EQ(Heads(), "1024x768 @ 1280,0; 1280x1024 @ 0,0");
    // The player at the primary head: some managers put a new window on the
    // head under the pointer.
    ASSERT_TRUE(testsupport::RunXdotool("mousemove --sync 1792 384"));
    ASSERT_NO_FATAL_FAILURE(Start(kFullScreenPreferences));
    ExpectAt({1280, 0, 1024, 768}, true, "at the start");
    const std::vector<double> picture = ExpectThePictureInTheLetterbox();
    ASSERT_FALSE(picture.empty());
    ASSERT_NO_FATAL_FAILURE(ChangeTheScreen("--output DUMMY1 --off", 1280, 1024));
    const Place p = WaitFor(FullScreen(), true, seconds);
    ASSERT_TRUE(Stands(p, FullScreen(), true))
        << seconds << " s after the unplug: " << p << ", wanted " << FullScreen() << "\n"
        << Windows();
    ExpectThePictureInTheLetterbox(picture);
    ExpectPlayToStartAGame();
  }
};

// Without a window manager, nothing but the game puts a full-screen window
// over the screen as it stands.
class ScreenGrowsTest : public ScreenLayoutCheck {
 protected:
  ScreenGrowsTest() : ScreenLayoutCheck("xorg:1280x1024x24", 1280, 1024, false) {}
};

TEST_F(ScreenGrowsTest, AFullScreenWindowCoversTheScreenMadeSmallerThenLarger) {
  ASSERT_NO_FATAL_FAILURE(Start(kFullScreenPreferences));
  ExpectAt(FullScreen(), true, "at the start");
  const std::vector<double> picture = ExpectThePictureInTheLetterbox();
  ASSERT_FALSE(picture.empty());
  for (const Geometry& size : {Geometry{0, 0, 800, 600}, Geometry{0, 0, 1920, 1080}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    ASSERT_NO_FATAL_FAILURE(
        ChangeTheScreen("-s " + std::to_string(size.width) + "x" + std::to_string(size.height), size.width, size.height));
    ExpectAt(FullScreen(), true, "after the change");
    ExpectThePictureInTheLetterbox(picture);
  }
  ExpectPlayToStartAGame();
}

// The window ends as the last change leaves the screen, however they crowd.
TEST_F(ScreenGrowsTest, TenQuickChangesSettleOnTheLast) {
  ASSERT_NO_FATAL_FAILURE(Start(kFullScreenPreferences));
  ExpectAt(FullScreen(), true, "at the start");
  const std::vector<double> picture = ExpectThePictureInTheLetterbox();
  ASSERT_FALSE(picture.empty());
  for (const char* size : {"1024x768", "1920x1080", "640x480", "1600x1200", "800x600", "1920x1080", "1024x768",
                           "1600x900", "640x480", "1280x1024"})
    ASSERT_TRUE(testsupport::ToolSucceeds(std::string("xrandr -s ") + size, 20s)) << size;
  ASSERT_EQ(ReadGeometry("-root"), FullScreen());
  ExpectAt(FullScreen(), true, "after the changes");
  ExpectThePictureInTheLetterbox(picture);
}

// A windowed game as large as the screen, on a screen that grows: the button
// takes it to full screen over the whole of the screen as it now stands, and
// what the game saves says so.
class ScreenGrows1024Test : public ScreenLayoutCheck {
 protected:
  ScreenGrows1024Test() : ScreenLayoutCheck("xorg:1024x768x24", 1024, 768, false) {}
};

TEST_F(ScreenGrows1024Test, TheButtonTakesAWindowToFullScreenOverTheGrownScreen) {
  ASSERT_NO_FATAL_FAILURE(Start(WindowedAt(1024, 768)));
  const Geometry window = ExpectAt({0, 0, 1024, 768}, false, "at the start").content;
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(ChangeTheScreen("-s 1920x1080", 1920, 1080));
  ClickTheButton(window);
  ExpectAt(FullScreen(), true, "after the click");
  ASSERT_FALSE(HasFailure());
  ExpectThePictureInTheLetterbox();
  ASSERT_NO_FATAL_FAILURE(Stop());
  EXPECT_EQ(Saved("(d['Full Screen'], d['Window Size'])"), "(True, {'H': 1024, 'V': 768})");

  // The next start opens over the whole screen, and the button, drawn past
  // the old screen's size, takes the game to the smallest window, centred.
  ASSERT_NO_FATAL_FAILURE(Start(""));
  const Geometry full = ExpectAt(FullScreen(), true, "at the next start").content;
  ASSERT_FALSE(HasFailure());
  ClickTheButton(full);
  ExpectAt({640, 300, 640, 480}, false, "after the next click");
}

// With a window manager that frames the window and names the work area: a
// screen grown from 1024 x 768 to 1920 x 1080 has room for the larger window,
// and the smaller one comes back centred on it.
class ScreenGrowsFramedTest : public ScreenLayoutCheck {
 protected:
  ScreenGrowsFramedTest() : ScreenLayoutCheck("xorg:1024x768x24", 1024, 768, true) {}
};

TEST_F(ScreenGrowsFramedTest, TheButtonOffersEverySizeThatNowFits) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Geometry g = ExpectWindow(false, "at the start").content;
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(ChangeTheScreen("-s 1920x1080", 1920, 1080));
  ASSERT_NO_FATAL_FAILURE(WaitForTheWorkArea("0, 0, 1920, 1080"));
  ClickTheButton(g);
  g = ExpectAt({-1, -1, 1024, 768}, false, "after the first click").content;
  ASSERT_FALSE(HasFailure());
  ClickTheButton(g);
  g = ExpectAt(FullScreen(), true, "after the second click").content;
  ASSERT_FALSE(HasFailure());
  ClickTheButton(g);
  ExpectAt({-1, -1, 640, 480}, false, "after the third click");
  // Centred on the screen as it now stands, as the window manager's frame
  // lets it be (it may first put the window where it stood before full
  // screen, then where the game asks).
  const auto centred = [](const Place& p) {
    return std::abs(p.frame.x + p.frame.width / 2 - 1920 / 2) <= 32 &&
           std::abs(p.frame.y + p.frame.height / 2 - 1080 / 2) <= 32;
  };
  Place p = ReadPlace();
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!centred(p) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p = ReadPlace();
  }
  EXPECT_TRUE(centred(p)) << p << " is not centred on the 1920 x 1080 screen";
}

// A second head beside the first, with no window manager.
class SecondHeadTest : public ScreenLayoutCheck {
 protected:
  SecondHeadTest() : ScreenLayoutCheck("xorg:1280x1024x24", 1280, 1024, false) {}
};

TEST_F(SecondHeadTest, AFullScreenGameOnAHeadUnpluggedComesToTheHeadLeft) { CheckTheUnplug(30); }

// The main window opens centred on the primary head wherever it lies, and
// clicks reach it there.
TEST_F(SecondHeadTest, TheWindowOpensCentredOnAPrimaryHeadAwayFromTheOrigin) {
  const struct {
    const char* what;
    const char* place;  // of DUMMY1, and of DUMMY0 after it
    const char* heads;
    Geometry window;
  } cases[] = {
      {"the second head primary at (1280, 0)", "--right-of DUMMY0 --primary", "1024x768 @ 1280,0; 1280x1024 @ 0,0",
       {1280 + 192, 144, 640, 480}},
      {"the first head primary at (1024, 0)", "--pos 0x0 --output DUMMY0 --pos 1024x0 --primary",
       "1280x1024 @ 1024,0; 1024x768 @ 0,0", {1024 + 320, 272, 640, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(AddTheSecondHead(c.place, 2304, 1024));
    ASSERT_EQ(Heads(), c.heads);
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectAt(c.window, false, "at the start");
    ExpectPlayToStartAGame();
    ASSERT_NO_FATAL_FAILURE(Stop());
  }
}

// The unplug under the window managers players run, each with a panel. Left
// out: mutter, which lays the heads out anew by its own monitor settings
// whenever RandR changes them, turning on every head that is connected; and
// xfwm4, which puts a full-screen window on the first head whichever is
// primary, so the game never stands on the head that is unplugged.
class WindowManagerUnplugTest : public ScreenLayoutCheck {
 public:
  WindowManagerUnplugTest() : ScreenLayoutCheck("xorg:1280x1024x24", 1280, 1024, false) {}

  void TheFullScreenWindowCoversTheHeadLeftWithinThreeSeconds(const testsupport::WindowManagerKind& kind) {
    manager_.emplace(kind);
    if (const std::string missing = manager_->Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(manager_->Start({.desktops = 0}));
    CheckTheUnplug(3);
  }

 protected:
  void TearDown() override {
    ScreenLayoutCheck::TearDown();
    manager_.reset();
  }

  std::optional<testsupport::WindowManager> manager_;
};

[[maybe_unused]] const bool kUnplugRows =
    testsupport::RegisterRowCases<WindowManagerUnplugTest, testsupport::WindowManagerKind>(
        "WindowManagerUnplugTest", "TheFullScreenWindowCoversTheHeadLeftWithinThreeSeconds",
        {{"icewm", testsupport::WindowManagerKind::IceWM},
         {"fluxbox", testsupport::WindowManagerKind::Fluxbox},
         {"metacity", testsupport::WindowManagerKind::Metacity},
         {"openbox", testsupport::WindowManagerKind::Openbox}},
        &WindowManagerUnplugTest::TheFullScreenWindowCoversTheHeadLeftWithinThreeSeconds, __FILE__, __LINE__);

}  // namespace
