#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "Bundle.h"
#include "DisplayFlush.h"
#include "DisplayList.h"
#include "DisplayStartup.h"
#include "EventPoll.h"
#include "GLTestSupport.h"
#include "GWorldPresent.h"
#include "GraphicsStartup.h"
#include "MainPrefs.h"
#include "MainWindow.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "Ports.h"
#include "PortsTestSupport.h"
#include "Strings.h"
#include "Sys.h"
#include "SystemUI.h"
#include "TextLayout.h"
#include "WindowRecords.h"

namespace {

using portstest::ExpectFatalBox;

Rect ContentRect() {
  Rect r{};
  GetWindowRegionRect(gMainWindow, kWindowContentRgn, &r);
  return r;
}

void ExpectRect(const Rect& r, int top, int left, int bottom, int right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

struct Viewport {
  GLint x, y, width, height;
};
Viewport CurrentViewport() {
  Viewport v{};
  glGetIntegerv(GL_VIEWPORT, &v.x);
  return v;
}

// The display started the way main starts it, on the scripted backend with GL.
class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::PinGraphicsLibraries(); }

  void SetUp() override {
    previous_ = SetBackend(&backend_);
    ASSERT_TRUE(backend_.InitVideo());
    // The main device lives as long as the process: a test before may have
    // left it on a screen it changed.
    if (DeviceHandle device = GetMainDeviceHandle()) GetMainScreenRect(&(*device)->bounds);
    SetGLWindowAttributes();
    ResetShellForTesting();
    InitGWorldStack();
    InitPixMapList();
    InitDisplayList();
    InitTextParamStack();
    InstallGraphicsDisplayServices();
    InstallDisplayLayerServices();
    EngineSettings[kSettingGameOwnsScreen] = 1;
    EngineSettings[kSettingCopyOnFlush] = 0;
    EngineSettings[kSettingDepth] = 16;
    gMainPrefs.fullScreen = 0;
    gMainPrefs.graphicsMode = 0;
    gWindowSizes[0] = gWindowSizes[1] = WindowSizePair{640, 480};
    CToPStr("Kestrova", ApplicationName);
    ClearDisplaysReady();
    SetFadeClear();
  }

  void TearDown() override {
    SetBeforeSwapHook(nullptr, nullptr);
    EngineSettings[kSettingCopyOnFlush] = 0;
    CloseDisplays();
    SetCurrentPort(nullptr);
    ResetMainWindowForTesting();
    ClearDisplaysReady();
    ResetShellForTesting();
    for (auto* slot : {&gDisplayHooks.releasePixMap}) *slot = nullptr;
    gDisplayHooks.createPixMap = nullptr;
    gDisplayHooks.findPixMapGWorld = nullptr;
    gDisplayHooks.findPixMapAlpha = nullptr;
    gDisplayHooks.setPortToPixMap = nullptr;
    gDisplayHooks.makeWindowWorld = nullptr;
    ResetPixMapHooks();
    SetFadeClear();
    SetBackend(previous_);
  }

  void Start() {
    StartDisplaySystem();
    ASSERT_NE(gMainWindow, nullptr);
    ASSERT_NE(buildWORLD, nullptr);
  }

  // Presents one flush and gives what the window showed.
  FrameImage FlushAndCapture() {
    struct Capture {
      FrameImage image;
      int frames = 0;
    } capture;
    SetBeforeSwapHook(
        [](void* c) {
          auto* cap = static_cast<Capture*>(c);
          const Rect r = ContentRect();
          cap->image = FrameImage(r.right - r.left, r.bottom - r.top);
          glReadBuffer(GL_BACK);
          glPixelStorei(GL_PACK_ALIGNMENT, 1);
          glReadPixels(0, 0, cap->image.width(), cap->image.height(), GL_RGBA, GL_UNSIGNED_BYTE, cap->image.data());
          ++cap->frames;
        },
        &capture);
    FlushToScreen(nullptr);
    SetBeforeSwapHook(nullptr, nullptr);
    EXPECT_EQ(capture.frames, 1);
    return capture.image;
  }

  // The first frames after a resize may still have the old size, for longer
  // on a loaded machine: flush until the (non-black) picture reaches (h, v),
  // a point that only the new size covers.
  void SettleAfterResize(int h, int v) {
    for (int i = 0; i < 200; ++i) {
      FrameImage f = FlushAndCapture();
      if (h < f.width() && v < f.height() && f.Red(h, v) > 0) return;
      SleepMilliseconds(10);
    }
  }

  void FillBuildWorld(const ColorRGB& color) {
    PushPort();
    SetCurrentPort(buildWORLD);
    const ColorRGB saved = buildWORLD->foreColor;
    buildWORLD->foreColor = color;
    FillRectForeColor(&ScreenRect);
    buildWORLD->foreColor = saved;
    PopPort();
  }

  ScriptedBackend backend_{ScriptedBackend::Options{true}};

 private:
  Backend* previous_ = nullptr;
};

TEST_F(MainWindowTest, StartUpMakesTheCentredWindowAndTheBuildWorld) {
  Start();
  ExpectRect(ContentRect(), 272, 320, 752, 960);
  EXPECT_EQ(backend_.WindowTitle(WindowId(gMainWindow)), "Kestrova");
  const Viewport v = CurrentViewport();
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  const PixMap* p = *buildPMAP;
  EXPECT_EQ(p->pixelDepth, 16);
  EXPECT_EQ(p->bounds.right, 640);
  EXPECT_EQ(p->bounds.bottom, 480);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(portstest::Pixel16(buildWORLD, x, y), 0);
  EXPECT_EQ(DisplaysReady(), 1);
  EXPECT_EQ(IsFullScreen_Displays(), 0u);
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(DisplayList->count, 0u);
  EXPECT_EQ(BuildDisplayList(DisplayList), 2);
}

TEST_F(MainWindowTest, WindowModesSwitchTheOneWindow) {
  Start();
  SetFullScreen_Displays(1);
  ExpectRect(ContentRect(), 0, 0, 1024, 1280);
  EXPECT_EQ(IsFullScreen_Displays(), 1u);
  EXPECT_EQ(gMainPrefs.fullScreen, 1);
  EXPECT_FALSE(IsTaskbarVisible());

  SetFullScreen_Displays(0);
  PollSystemEvents();
  ExpectRect(ContentRect(), 272, 320, 752, 960);
  EXPECT_TRUE(IsTaskbarVisible());

  SetWindowContentSize(1024, 768);
  ExpectRect(ContentRect(), 128, 128, 896, 1152);
  BeginFrameGL(buildWORLD);
  const GLFrameGeometry g = GetGLFrameGeometry();
  EndFrameGL();
  EXPECT_FLOAT_EQ(g.scale, 1.6f);
  EXPECT_FLOAT_EQ(g.offsetH, 0.0f);
  EXPECT_FLOAT_EQ(g.offsetV, 0.0f);
  EXPECT_EQ(ScreenRect.right, 640);
  EXPECT_EQ(ScreenRect.bottom, 480);

  // A white logical frame in a taller window sits between black bars. (The
  // scripted backend keeps its GL window's size through a full-screen switch,
  // so the letterbox is read in a window of 1280 x 1020: scale 2, bars of 30.)
  SetWindowContentSize(1280, 1020);
  EXPECT_EQ(CurrentViewport().width, 1280);
  EXPECT_EQ(CurrentViewport().height, 1020);
  EngineSettings[kSettingCopyOnFlush] = 1;
  FillBuildWorld(ColorRGB{65535, 65535, 65535});
  SettleAfterResize(640, 988);
  FrameImage f = FlushAndCapture();
  EXPECT_EQ(f.Red(640, 0), 0);
  EXPECT_EQ(f.Red(640, 29), 0);
  EXPECT_GE(f.Red(640, 31), 250);
  EXPECT_GE(f.Red(640, 988), 250);
  EXPECT_EQ(f.Red(640, 990), 0);
  EXPECT_EQ(f.Red(640, 1019), 0);
  EngineSettings[kSettingCopyOnFlush] = 0;
  SetWindowContentSize(640, 480);

  // 255 re-applies the stored preference.
  gMainPrefs.fullScreen = 1;
  SetFullScreen_Displays(255);
  EXPECT_EQ(FullScreenFlag, 1);
  ExpectRect(ContentRect(), 0, 0, 1024, 1280);
  // The same state again only marks the state known.
  FullScreenStateKnown = 0;
  const size_t logged = backend_.log().size();
  SetFullScreen_Displays(1);
  EXPECT_EQ(FullScreenStateKnown, 1);
  EXPECT_EQ(backend_.log().size(), logged);
}

// Centred on the 1280 x 1024 display, then moved as little as keeps the
// window and its frame inside what the desktop leaves usable.
TEST_F(MainWindowTest, WindowsStayInsideTheUsableAreaAndItsFrame) {
  Start();
  const struct {
    const char* what;
    PlatformRect usable;
    PlatformRect frame;
    Rect small;  // where 640 x 480 goes
    bool smallFits;
    bool largeFits;  // 1024 x 768
  } cases[] = {
      {"the whole display", {0, 0, 1024, 1280}, {}, {272, 320, 752, 960}, true, true},
      {"a 800 x 600 area", {0, 0, 600, 800}, {}, {120, 160, 600, 800}, true, false},
      {"panels left and below", {0, 400, 700, 1280}, {}, {220, 400, 700, 1040}, true, false},
      {"a panel above", {300, 0, 1024, 1280}, {}, {300, 320, 780, 960}, true, false},
      {"a panel too wide", {0, 700, 1024, 1280}, {}, {272, 700, 752, 1340}, false, false},
      // The frame, once the window manager has reported it, must fit too.
      {"a frame in a 1280 x 790 area", {0, 0, 790, 1280}, {24, 2, 2, 2}, {272, 320, 752, 960}, true, false},
      {"a frame at the area's edge", {0, 0, 506, 1280}, {24, 2, 2, 2}, {24, 320, 504, 960}, true, false},
      {"a frame too tall", {0, 0, 505, 1280}, {24, 2, 2, 2}, {24, 320, 504, 960}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend_.SetUsableArea(c.usable);
    backend_.SetBorders(c.frame);
    const Rect r = CenteredContentRect(640, 480);
    ExpectRect(r, c.small.top, c.small.left, c.small.bottom, c.small.right);
    EXPECT_EQ(WindowSizeFits(640, 480), c.smallFits);
    EXPECT_EQ(WindowSizeFits(1024, 768), c.largeFits);
    SetWindowContentSize(640, 480);
    ExpectRect(ContentRect(), c.small.top, c.small.left, c.small.bottom, c.small.right);
  }
}

TEST_F(MainWindowTest, AStoredSizeTooLargeForTheAreaOpensAtTheLogicalSize) {
  backend_.SetUsableArea({0, 0, 600, 800});
  gWindowSizes[1] = WindowSizePair{1024, 768};
  Start();
  ExpectRect(ContentRect(), 120, 160, 600, 800);
  EXPECT_EQ(gWindowSizes[1].width, 640);
  EXPECT_EQ(gWindowSizes[1].height, 480);
  EXPECT_EQ(FullScreenFlag, 0);
}

TEST_F(MainWindowTest, WhereNoWindowFitsTheStartIsInFullScreen) {
  backend_.SetUsableArea({40, 0, 480, 640});
  Start();
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(gMainPrefs.fullScreen, 1);
  ExpectRect(ContentRect(), 0, 0, 1024, 1280);
}

// A window manager names the frame it puts round a window only once the
// window is shown: the start then places the window again, at the logical
// size where the stored one no longer fits, or goes to full screen.
struct FrameOnceShown {
  const char* what;
  PlatformRect usable;
  WindowSizePair stored;
  Rect content;  // the display's 0, 0, 1024, 1280 for full screen
  WindowSizePair storedAfter;
};

class MainWindowFrameTest : public MainWindowTest, public ::testing::WithParamInterface<FrameOnceShown> {};

TEST_P(MainWindowFrameTest, TheStartAllowsForIt) {
  const FrameOnceShown& c = GetParam();
  backend_.SetUsableArea(c.usable);
  backend_.SetBorders({24, 2, 2, 2});
  gWindowSizes[1] = c.stored;
  Start();
  ExpectRect(ContentRect(), c.content.top, c.content.left, c.content.bottom, c.content.right);
  const UInt8 fullScreen = c.content.bottom == 1024 && c.content.right == 1280 ? 1 : 0;
  EXPECT_EQ(FullScreenFlag, fullScreen);
  EXPECT_EQ(gMainPrefs.fullScreen, fullScreen);
  EXPECT_EQ(gWindowSizes[1].width, c.storedAfter.width);
  EXPECT_EQ(gWindowSizes[1].height, c.storedAfter.height);
}

const FrameOnceShown kFramesOnceShown[] = {
    // Nothing moves a window that lies inside with its frame.
    {"RoomForTheFrame", {0, 0, 1024, 1280}, {640, 480}, {272, 320, 752, 960}, {640, 480}},
    {"TheFramePastTheAreasFoot", {0, 0, 520, 1280}, {640, 480}, {38, 320, 518, 960}, {640, 480}},
    {"TheLargerSizeNoLongerFits", {0, 0, 790, 1280}, {1024, 768}, {272, 320, 752, 960}, {640, 480}},
    {"NoWindowFits", {0, 0, 480, 640}, {640, 480}, {0, 0, 1024, 1280}, {640, 480}},
};

INSTANTIATE_TEST_SUITE_P(Frames, MainWindowFrameTest, ::testing::ValuesIn(kFramesOnceShown),
                         [](const ::testing::TestParamInfo<FrameOnceShown>& info) { return info.param.what; });

// The screen, or what the desktop leaves of it, changes while the game runs:
// the next step places a window that no longer fits again, as the start
// would on the new screen (centred on it), or goes to full screen over it.
struct ScreenChange {
  const char* what;
  int width, height;  // the display's new size
  PlatformRect usable;
  WindowSizePair stored;
  Rect content;  // where the window stands after; the new display for full screen
  WindowSizePair storedAfter;
};

class MainWindowScreenTest : public MainWindowTest, public ::testing::WithParamInterface<ScreenChange> {};

TEST_P(MainWindowScreenTest, TheWindowStaysOnIt) {
  const ScreenChange& c = GetParam();
  gWindowSizes[1] = c.stored;
  Start();
  ASSERT_EQ(FullScreenFlag, 0);
  backend_.SetDisplaySize(c.width, c.height);
  backend_.SetUsableArea(c.usable);
  KeepMainWindowInsideItsFrame();
  ExpectRect(ContentRect(), c.content.top, c.content.left, c.content.bottom, c.content.right);
  const UInt8 fullScreen = c.content.bottom == c.height && c.content.right == c.width ? 1 : 0;
  EXPECT_EQ(FullScreenFlag, fullScreen);
  EXPECT_EQ(gMainPrefs.fullScreen, fullScreen);
  EXPECT_EQ(backend_.IsFullScreen(WindowId(gMainWindow)), fullScreen == 1);
  EXPECT_EQ(gWindowSizes[1].width, c.storedAfter.width);
  EXPECT_EQ(gWindowSizes[1].height, c.storedAfter.height);
}

const ScreenChange kScreenChanges[] = {
    // A window that still lies inside stays where it is.
    {"StillRoom", 1280, 1024, {0, 0, 1000, 1280}, {640, 480}, {272, 320, 752, 960}, {640, 480}},
    {"APanelAbove", 1280, 1024, {300, 0, 1024, 1280}, {640, 480}, {300, 320, 780, 960}, {640, 480}},
    {"ASmallerScreen", 800, 600, {0, 0, 600, 800}, {640, 480}, {60, 80, 540, 720}, {640, 480}},
    {"TheLargerSizeNoLongerFits", 800, 600, {0, 0, 600, 800}, {1024, 768}, {60, 80, 540, 720}, {640, 480}},
    {"NoWindowFits", 640, 480, {40, 0, 480, 640}, {640, 480}, {0, 0, 480, 640}, {640, 480}},
};

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowScreenTest, ::testing::ValuesIn(kScreenChanges),
                         [](const ::testing::TestParamInfo<ScreenChange>& info) { return info.param.what; });

// The same changes while the desktop keeps the window out of sight (the
// player on another desktop, or the window minimized): the window takes its
// new place, size or full screen without being hidden and shown, which would
// bring back a window the player minimized, or wait for a map the window
// manager holds back; it stays out of sight. A window in sight is hidden
// while it changes, and shown again.
struct AwayChange {
  const char* what;
  bool away;
  int width, height;  // the display's new size
  PlatformRect usable;
  WindowSizePair stored;
  Rect content;  // the new display for full screen
};

void PrintTo(const AwayChange& c, std::ostream* out) { *out << c.what; }

class MainWindowAwayTest : public MainWindowTest, public ::testing::WithParamInterface<AwayChange> {};

TEST_P(MainWindowAwayTest, TheWindowTakesTheChange) {
  const AwayChange& c = GetParam();
  gWindowSizes[1] = c.stored;
  Start();
  const uint32_t id = WindowId(gMainWindow);
  backend_.SetHiddenByDesktop(id, c.away);
  backend_.SetDisplaySize(c.width, c.height);
  backend_.SetUsableArea(c.usable);
  const size_t logged = backend_.log().size();
  KeepMainWindowInsideItsFrame();
  ExpectRect(ContentRect(), c.content.top, c.content.left, c.content.bottom, c.content.right);
  const bool fullScreen = c.content.bottom == c.height && c.content.right == c.width;
  EXPECT_EQ(FullScreenFlag, fullScreen ? 1 : 0);
  EXPECT_EQ(backend_.IsFullScreen(id), fullScreen);
  std::vector<std::string> shows;
  for (size_t i = logged; i < backend_.log().size(); ++i)
    if (backend_.log()[i].rfind("show ", 0) == 0 || backend_.log()[i].rfind("hide ", 0) == 0)
      shows.push_back(backend_.log()[i]);
  const std::string named = std::to_string(id);
  const std::vector<std::string> wanted =
      c.away ? std::vector<std::string>() : std::vector<std::string>({"hide " + named, "show " + named});
  EXPECT_EQ(shows, wanted);
  EXPECT_EQ(backend_.IsWindowHiddenByDesktop(id), c.away);
  EXPECT_EQ(backend_.IsWindowVisible(id), !c.away);
}

const AwayChange kAwayChanges[] = {
    {"AwayOnASmallerScreen", true, 800, 600, {0, 0, 600, 800}, {640, 480}, {60, 80, 540, 720}},
    {"AwayInASmallerWorkArea", true, 1280, 1024, {0, 0, 700, 1280}, {1024, 768}, {220, 320, 700, 960}},
    {"AwayWhereNoWindowFits", true, 640, 480, {40, 0, 480, 640}, {640, 480}, {0, 0, 480, 640}},
    {"InSightOnASmallerScreen", false, 800, 600, {0, 0, 600, 800}, {640, 480}, {60, 80, 540, 720}},
    {"InSightWhereNoWindowFits", false, 640, 480, {40, 0, 480, 640}, {640, 480}, {0, 0, 480, 640}},
};

INSTANTIATE_TEST_SUITE_P(Away, MainWindowAwayTest, ::testing::ValuesIn(kAwayChanges),
                         [](const ::testing::TestParamInfo<AwayChange>& info) { return info.param.what; });

// The heads change while the game runs, larger as well as smaller, one
// going, the primary moving: a full-screen window covers the main device as
// it then stands, a window stays as it is while it still lies in the main
// device's usable area and never grows by itself, and the window is centred
// on the main device wherever it lies. Then the button's switch: full screen
// over the screen as it stands, or the window centred on it.
struct HeadsChange {
  const char* what;
  std::vector<PlatformRect> before;  // the main head first
  UInt8 fullScreen;
  WindowSizePair stored;
  Rect start;  // where the window stands at the start
  std::vector<PlatformRect> after;
  Rect content;   // where it stands after the change
  Rect switched;  // after the switch to the other mode
};

void PrintTo(const HeadsChange& c, std::ostream* out) { *out << c.what; }

class MainWindowHeadsTest : public MainWindowTest, public ::testing::WithParamInterface<HeadsChange> {};

TEST_P(MainWindowHeadsTest, TheWindowFollowsThem) {
  const HeadsChange& c = GetParam();
  backend_.SetHeads(c.before);
  if (DeviceHandle device = GetMainDeviceHandle()) GetMainScreenRect(&(*device)->bounds);
  gWindowSizes[1] = c.stored;
  gMainPrefs.fullScreen = c.fullScreen;
  Start();
  ASSERT_EQ(FullScreenFlag, c.fullScreen);
  {
    SCOPED_TRACE("at the start");
    ExpectRect(ContentRect(), c.start.top, c.start.left, c.start.bottom, c.start.right);
  }
  backend_.SetHeads(c.after);
  KeepMainWindowInsideItsFrame();
  {
    SCOPED_TRACE("after the change");
    ExpectRect(ContentRect(), c.content.top, c.content.left, c.content.bottom, c.content.right);
    EXPECT_EQ(FullScreenFlag, c.fullScreen);
    EXPECT_EQ(gWindowSizes[1].width, c.stored.width);
    EXPECT_EQ(gWindowSizes[1].height, c.stored.height);
  }
  SetFullScreen_Displays(c.fullScreen ? 0 : 1);
  SCOPED_TRACE("after the switch");
  ExpectRect(ContentRect(), c.switched.top, c.switched.left, c.switched.bottom, c.switched.right);
  EXPECT_EQ(gMainPrefs.fullScreen, c.fullScreen ? 0 : 1);
  EXPECT_EQ(backend_.IsFullScreen(WindowId(gMainWindow)), c.fullScreen == 0);
}

// Two heads side by side, the primary the right one.
constexpr PlatformRect kLeftHead{0, 0, 1024, 1280};
constexpr PlatformRect kRightHead{0, 1280, 768, 2304};

const HeadsChange kHeadsChanges[] = {
    {"FullScreenOverAGrownScreen", {kLeftHead}, 1, {640, 480}, {0, 0, 1024, 1280}, {{0, 0, 1080, 1920}},
     {0, 0, 1080, 1920}, {300, 640, 780, 1280}},
    {"FullScreenOverASmallerScreen", {kLeftHead}, 1, {640, 480}, {0, 0, 1024, 1280}, {{0, 0, 600, 800}},
     {0, 0, 600, 800}, {60, 80, 540, 720}},
    {"FullScreenOnTheHeadLeftWhenItsOwnGoes", {kRightHead, kLeftHead}, 1, {640, 480}, {0, 1280, 768, 2304},
     {kLeftHead}, {0, 0, 1024, 1280}, {272, 320, 752, 960}},
    {"AWindowDoesNotGrowWithTheScreen", {{0, 0, 768, 1024}}, 0, {640, 480}, {144, 192, 624, 832},
     {{0, 0, 1080, 1920}}, {144, 192, 624, 832}, {0, 0, 1080, 1920}},
    // As large as the screen, the window is in the full-screen style.
    {"AScreenSizedWindowDoesNotGrowWithTheScreen", {{0, 0, 768, 1024}}, 0, {1024, 768}, {0, 0, 768, 1024},
     {{0, 0, 1080, 1920}}, {0, 0, 768, 1024}, {0, 0, 1080, 1920}},
    {"AWindowCentredOnAPrimaryHeadOffTheOrigin", {kRightHead, kLeftHead}, 0, {640, 480}, {144, 1472, 624, 2112},
     {kRightHead, kLeftHead}, {144, 1472, 624, 2112}, {0, 1280, 768, 2304}},
    {"AWindowGoesToTheNewPrimary", {kRightHead, kLeftHead}, 0, {640, 480}, {144, 1472, 624, 2112},
     {kLeftHead, kRightHead}, {272, 320, 752, 960}, {0, 0, 1024, 1280}},
    {"AWindowOnAHeadThatGoes", {kRightHead, kLeftHead}, 0, {1024, 768}, {0, 1280, 768, 2304}, {kLeftHead},
     {128, 128, 896, 1152}, {0, 0, 1024, 1280}},
};

INSTANTIATE_TEST_SUITE_P(Heads, MainWindowHeadsTest, ::testing::ValuesIn(kHeadsChanges),
                         [](const ::testing::TestParamInfo<HeadsChange>& info) { return info.param.what; });

// The window manager leaves a full-screen window windowed however often it
// is asked: the game counts it windowed (and would save it so), keeps a
// window that fits where it was left, places one that does not as its
// stored size, and asks no more for full screen where no window fits.
struct LeftWindowed {
  const char* what;
  int width, height;  // the display
  PlatformRect usable;
  WindowSizePair stored;
  PlatformRect left;  // where the window manager leaves the window
  Rect content;       // where the window then stands
};

void PrintTo(const LeftWindowed& c, std::ostream* out) { *out << c.what; }

class MainWindowLeftWindowedTest : public MainWindowTest, public ::testing::WithParamInterface<LeftWindowed> {};

TEST_P(MainWindowLeftWindowedTest, TheGameFollowsTheWindow) {
  const LeftWindowed& c = GetParam();
  backend_.SetDisplaySize(c.width, c.height);
  backend_.SetUsableArea(c.usable);
  gWindowSizes[1] = c.stored;
  gMainPrefs.fullScreen = 1;
  Start();
  ASSERT_EQ(FullScreenFlag, 1);
  const uint32_t id = WindowId(gMainWindow);
  backend_.LeaveWindowed(id, c.left);
  const size_t switches = backend_.fullScreenSwitches().size();
  for (int step = 0; step < 3; ++step) KeepMainWindowInsideItsFrame();
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(gMainPrefs.fullScreen, 0);
  EXPECT_EQ(IsFullScreen_Displays(), 0u);
  EXPECT_FALSE(backend_.IsFullScreen(id));
  EXPECT_EQ(backend_.fullScreenSwitches().size(), switches) << "full screen was asked again";
  ExpectRect(ContentRect(), c.content.top, c.content.left, c.content.bottom, c.content.right);
}

const LeftWindowed kLeftWindowed[] = {
    {"LeftAtItsStoredSize", 1280, 1024, {0, 0, 1024, 1280}, {640, 480}, {100, 50, 580, 690}, {100, 50, 580, 690}},
    {"LeftCoveringTheScreen", 1280, 1024, {0, 0, 1024, 1280}, {1024, 768}, {0, 0, 1024, 1280}, {128, 128, 896, 1152}},
    {"LeftOffTheUsableArea", 1280, 1024, {0, 0, 994, 1280}, {640, 480}, {700, 900, 1180, 1540}, {272, 320, 752, 960}},
    {"LeftWhereNoWindowFits", 640, 480, {40, 0, 480, 640}, {640, 480}, {0, 0, 480, 640}, {0, 0, 480, 640}},
};

INSTANTIATE_TEST_SUITE_P(LeftWindowed, MainWindowLeftWindowedTest, ::testing::ValuesIn(kLeftWindowed),
                         [](const ::testing::TestParamInfo<LeftWindowed>& info) { return info.param.what; });

// The player takes the window into full screen through the window manager:
// the game counts it so (and would save it so) and asks nothing of it; the
// player's way back out through the manager is followed as well.
TEST_F(MainWindowTest, TheGameFollowsTheWindowThePlayerTookIntoFullScreen) {
  backend_.SetDisplaySize(1280, 1024);
  gWindowSizes[1] = WindowSizePair{640, 480};
  gMainPrefs.fullScreen = 0;
  Start();
  ASSERT_EQ(FullScreenFlag, 0);
  const uint32_t id = WindowId(gMainWindow);
  const size_t switches = backend_.fullScreenSwitches().size();
  backend_.EnterFullScreenByDesktop(id, PlatformRect{0, 0, 1024, 1280});
  for (int step = 0; step < 3; ++step) KeepMainWindowInsideItsFrame();
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(gMainPrefs.fullScreen, 1);
  EXPECT_EQ(IsFullScreen_Displays(), 1u);
  ExpectRect(ContentRect(), 0, 0, 1024, 1280);

  backend_.LeaveWindowed(id, PlatformRect{272, 320, 752, 960});
  for (int step = 0; step < 3; ++step) KeepMainWindowInsideItsFrame();
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(gMainPrefs.fullScreen, 0);
  EXPECT_EQ(backend_.fullScreenSwitches().size(), switches) << "the game asked for a change itself";
  ExpectRect(ContentRect(), 272, 320, 752, 960);
}

// A window manager may give the window another size with no word to the game
// (full screen on a larger head, a screen made smaller): the next frames fill
// that size's letterbox all the same.
TEST_F(MainWindowTest, FramesFollowASizeTheWindowManagerGave) {
  Start();
  EngineSettings[kSettingCopyOnFlush] = 1;
  FillBuildWorld(ColorRGB{65535, 65535, 65535});
  backend_.SetContentRect(WindowId(gMainWindow), PlatformRect{0, 0, 1020, 1280});
  SettleAfterResize(1270, 988);
  FrameImage f = FlushAndCapture();
  ASSERT_EQ(f.width(), 1280);
  for (const int h : {5, 640, 1274}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(f.Red(h, 29), 0);
    EXPECT_GE(f.Red(h, 31), 250);
    EXPECT_GE(f.Red(h, 988), 250);
    EXPECT_EQ(f.Red(h, 990), 0);
  }
}

TEST_F(MainWindowTest, ZoomEventsSwitchModes) {
  Start();
  for (SInt16 value : {8, 7}) {
    EventRef event = nullptr;
    MacCreateEvent(nullptr, kEventClassWindow, kEventWindowZoom, 0, 0, &event);
    SetEventParameter(event, FOUR_CHAR_CODE("wpar"), FOUR_CHAR_CODE("wpar"), 2, &value);
    SendEventToWindow(event, gMainWindow);
    ReleaseEvent(event);
    EXPECT_EQ(FullScreenFlag, value == 8 ? 1 : 0);
  }
  ExpectRect(ContentRect(), 272, 320, 752, 960);
}

TEST_F(MainWindowTest, FadesFlushBlackFrames) {
  Start();
  struct Count {
    int frames = 0;
    int blackFrames = 0;
  } count;
  SetBeforeSwapHook(
      [](void* c) {
        auto* n = static_cast<Count*>(c);
        ++n->frames;
        unsigned char pixel[4] = {1, 1, 1, 1};
        unsigned char corner[4] = {1, 1, 1, 1};
        glReadBuffer(GL_BACK);
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && corner[0] == 0) ++n->blackFrames;
      },
      &count);
  SetFadeDark();
  FadeInScreen(8);
  SetBeforeSwapHook(nullptr, nullptr);
  EXPECT_EQ(count.frames, 32);
  EXPECT_EQ(count.blackFrames, 32);

  // With the build world copied in, half the fade shows half the white.
  EngineSettings[kSettingCopyOnFlush] = 1;
  FillBuildWorld(ColorRGB{65535, 65535, 65535});
  FadeOverlay.level = 128;
  FrameImage f = FlushAndCapture();
  EXPECT_NEAR(f.Red(320, 240), 127, 1);
  EXPECT_NEAR(f.Red(100, 400), 127, 1);
}

TEST_F(MainWindowTest, FlushesThatPresentNothing) {
  Start();
  int frames = 0;
  SetBeforeSwapHook([](void* c) { ++*static_cast<int*>(c); }, &frames);
  ClearDisplaysReady();
  FlushToScreen(nullptr);
  EXPECT_EQ(frames, 0);
  SetDisplaysReady();
  FlushHoldFlag = 1;
  FlushToScreen(nullptr);
  FlushHoldFlag = 0;
  EXPECT_EQ(frames, 0);
  FlushToScreen(nullptr);
  EXPECT_EQ(frames, 1);
  SetBeforeSwapHook(nullptr, nullptr);
}

// Fatal ends without GL in the parent: a forked child must not share a
// window's connection.
TEST(MainWindowFatal, FlushWithoutBuildWorldAndBlackenWithoutCover) {
  ExpectFatalBox(
      [] {
        SetDisplaysReady();
        buildWORLD = nullptr;
        FlushToScreen_Displays(nullptr);
      },
      "FlushToScreen_Displays()", "Error: buildWORLD is nil.");
  ExpectFatalBox([] { BlackenScreen(); }, "BlackenScreen()", "Error: Black window is not initialized!");
  ExpectFatalBox([] { UnBlackenScreen(); }, "UnBlackenScreen()", "Error: Black window is not initialized!");
}

TEST_F(MainWindowTest, GWorldsArePresentedPixelExactAtScaleOne) {
  Start();
  EngineSettings[kSettingCopyOnFlush] = 1;
  const PixMap* p = *buildPMAP;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      auto* row = reinterpret_cast<UInt16*>(p->baseAddr + y * (p->rowBytes & 0x7FFF));
      row[x] = static_cast<UInt16>((x % 32) << 10 | (y % 32) << 5 | ((x + y) % 32));
    }
  for (UInt8 mode : {1, 0}) {
    gMainPrefs.graphicsMode = mode;
    FrameImage f = FlushAndCapture();
    int bad = 0;
    for (int y = 0; y < 480; y += 3)
      for (int x = 0; x < 640; x += 3) {
        const RGBA c = f.At(x, y);
        auto expand = [](int v) { return (v << 3) | (v >> 2); };
        if (std::abs(c.r - expand(x % 32)) > 1 || std::abs(c.g - expand(y % 32)) > 1 ||
            std::abs(c.b - expand((x + y) % 32)) > 1) {
          if (bad < 5) ADD_FAILURE() << x << "," << y << " got " << c.r << " " << c.g << " " << c.b;
          ++bad;
        }
      }
    EXPECT_EQ(bad, 0) << "graphics mode " << int(mode);
  }
}

TEST_F(MainWindowTest, GWorldsScaleSmoothlyAcrossTileSeams) {
  Start();
  SetWindowContentSize(1280, 960);
  EngineSettings[kSettingCopyOnFlush] = 1;
  FillBuildWorld(ColorRGB{65535, 65535, 65535});
  SettleAfterResize(1278, 958);
  for (UInt8 mode : {1, 0}) {
    gMainPrefs.graphicsMode = mode;
    FrameImage white = FlushAndCapture();
    int dark = 0;
    for (int y = 1; y < 959; ++y)
      for (int x = 1; x < 1279; ++x) dark += white.Red(x, y) < 250;
    EXPECT_EQ(dark, 0) << "graphics mode " << int(mode) << " vp " << CurrentViewport().width << "x"
                       << CurrentViewport().height << " img " << white.width() << "x" << white.height() << " px "
                       << white.Red(10, 10) << "," << white.Red(640, 480) << "," << white.Red(1200, 900) << ","
                       << white.Red(300, 100);
  }

  gMainPrefs.graphicsMode = 1;
  const PixMap* p = *buildPMAP;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      reinterpret_cast<UInt16*>(p->baseAddr + y * (p->rowBytes & 0x7FFF))[x] = static_cast<UInt16>((x % 32) << 10);
  FrameImage f = FlushAndCapture();
  auto expand = [](int v) { return (v << 3) | (v >> 2); };
  int outside = 0;
  for (int y = 0; y < 960; y += 5)
    for (int x = 0; x + 1 < 640; ++x) {
      if (x % 32 == 31) continue;  // the wrap from 31 back to 0
      const int lo = expand(x % 32) - 1;
      const int hi = expand(x % 32 + 1) + 1;
      const int got = f.Red(2 * x + 1, y);
      if ((got < lo || got > hi) && outside < 5) ADD_FAILURE() << x << "," << y << " got " << got;
      outside += got < lo || got > hi;
    }
  EXPECT_EQ(outside, 0);
}

TEST(GWorldTiles, LayoutOfA640By480World) {
  const GWorldTiling t = TileGWorld(640, 480);
  EXPECT_EQ(t.tileWidth, 256);
  EXPECT_EQ(t.tileHeight, 256);
  EXPECT_EQ(t.columns, 3);
  EXPECT_EQ(t.rows, 2);
  EXPECT_EQ(t.lastX, 508);
  EXPECT_EQ(t.lastY, 254);
}

TEST_F(MainWindowTest, ClippedUploadsSkipTheCutPixels) {
  Start();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  const UInt32 source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  UploadTexSubImageClipped(GL_TEXTURE_2D, 0, -3, 0, 8, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, source);
  UInt32 back[4] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
  EXPECT_EQ(back[0], 4u);
  EXPECT_EQ(back[3], 7u);
  glDeleteTextures(1, &name);
}

std::vector<Point> gWarps;
void RecordWarp(double x, double y) { gWarps.push_back(Point{static_cast<SInt16>(y), static_cast<SInt16>(x)}); }

std::vector<SInt32> gAssociations;
SInt32 RecordAssociation(SInt32 connected) {
  gAssociations.push_back(connected);
  SetPointerAssociated(connected != 0);
  return 0;
}

TEST_F(MainWindowTest, MenuModeGivesTheMouseBack) {
  Start();
  gSystemUI.bound = 1;
  gSystemUI.warpMouseCursorPosition = RecordWarp;
  gSystemUI.associateMouseAndMouseCursorPosition = RecordAssociation;
  gMenuModeFlag = 0;  // the play state
  gWarps.clear();
  gAssociations.clear();
  SetPointerAssociated(false);
  EnterMenuMode_Displays();
  EXPECT_EQ(gMenuModeFlag, 1);
  EXPECT_EQ(gAssociations, std::vector<SInt32>{1});
  EXPECT_TRUE(IsPointerAssociated());
  ASSERT_EQ(gWarps.size(), 1u);
  EXPECT_EQ(gWarps[0].h, GetRememberedCursorPoint().h);
  EXPECT_EQ(gWarps[0].v, GetRememberedCursorPoint().v);
  // In menu mode nothing happens.
  EnterMenuMode_Displays();
  EXPECT_EQ(gWarps.size(), 1u);
  EXPECT_EQ(gAssociations.size(), 1u);

  DisableAllMenus();
  EXPECT_EQ(MenusEnabled(), 0);
  RestoreAllMenus();
  EXPECT_EQ(MenusEnabled(), 1);
}

// Run on its own by ShutDownEndsCleanly: the end of the process is the test.
TEST_F(MainWindowTest, DISABLED_ShutDownBody) {
  Start();
  for (int i = 0; i < 3; ++i) FlushToScreen(nullptr);
  if (glGetError() != GL_NO_ERROR) std::exit(20);
  CloseDisplays();
  if (gMainWindow) std::exit(21);
  ShutdownApplication(0);
  std::exit(22);
}

// A fresh process of this binary: a forked child would share the parent's
// X connection, which its exit would break.
TEST(MainWindowShutdown, ShutDownEndsCleanly) {
  const std::string command = "'" + ExecutablePath() +
                              "' --gtest_also_run_disabled_tests --gtest_filter=MainWindowTest.DISABLED_ShutDownBody"
                              " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
