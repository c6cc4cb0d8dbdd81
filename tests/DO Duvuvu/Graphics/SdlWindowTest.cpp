// The game's window on the SDL backend against an Xvfb of its own
// (1280 x 1024, no window manager): the geometry X itself reports.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "AppGlobals.h"
#include "Backend.h"
#include "Bundle.h"
#include "DisplayFlush.h"
#include "DisplayList.h"
#include "DisplayStartup.h"
#include "EventPoll.h"
#include "Events.h"
#include "GLTestSupport.h"
#include "GraphicsStartup.h"
#include "MainPrefs.h"
#include "MainWindow.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "PortsTestSupport.h"
#include "SdlBackend.h"
#include "Strings.h"
#include "Sys.h"
#include "SystemUI.h"
#include "TextLayout.h"
#include "ToolRun.h"
#include "WindowRecords.h"

namespace {

// The fields start at -1 because 0 is a real position and border width; a line that was not parsed
// must not pass for one.
struct XGeometry {
  int x = -1, y = -1, width = -1, height = -1, border = -1;
  bool found = false;
};

// What the X server says of the window: xwininfo reads it straight from X.
// The window is found by its title, so finding it also checks the title.
XGeometry ReadXGeometry() {
  XGeometry g;
  const testsupport::ToolResult info = testsupport::RunTool({"xwininfo", "-name", "Kestrova"}, std::chrono::seconds(10));
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    int value = 0;
    // sscanf returns 1 only when the label matches and a number follows. The word Absolute keeps
    // out the Relative upper-left lines that xwininfo also prints.
    if (std::sscanf(line.c_str(), " Absolute upper-left X: %d", &value) == 1) g.x = value;
    if (std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &value) == 1) g.y = value;
    if (std::sscanf(line.c_str(), " Width: %d", &value) == 1) g.width = value;
    if (std::sscanf(line.c_str(), " Height: %d", &value) == 1) g.height = value;
    if (std::sscanf(line.c_str(), " Border width: %d", &value) == 1) g.border = value;
  }
  // The width check catches a run that succeeded but printed nothing this parser understood.
  g.found = info.status == 0 && g.width > 0;
  return g;
}

// Index 2 is the width and 3 the height, as GL_VIEWPORT returns x, y, width, height. A GL context
// must be current.
GLint ViewportSide(int i) {
  GLint v[4] = {};
  glGetIntegerv(GL_VIEWPORT, v);
  return v[i];
}

// One backend serves the whole suite, while each test installs it, starts from a windowed 640 x
// 480 set-up and puts the previous backend back. The tests call StartDisplaySystem themselves, so
// they can change settings first.
class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::PinGraphicsLibraries();
    backend_ = NewSdlBackend();
  }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/xvfb-wrap";
    previous_ = SetBackend(backend_);
    ASSERT_TRUE(backend_->InitVideo());
    // SDL applies GL attributes to windows created afterwards, so this must come before
    // StartDisplaySystem.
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
    gMainPrefs.graphicsMode = 1;
    gWindowSizes[0] = gWindowSizes[1] = WindowSizePair{640, 480};
    // ReadXGeometry searches for this same title, so the two strings must stay equal.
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
    // The hook table is global, so services left installed here would change what later tests in
    // this process get from MakePixMap.
    gDisplayHooks.createPixMap = nullptr;
    gDisplayHooks.releasePixMap = nullptr;
    gDisplayHooks.findPixMapGWorld = nullptr;
    gDisplayHooks.findPixMapAlpha = nullptr;
    gDisplayHooks.setPortToPixMap = nullptr;
    gDisplayHooks.makeWindowWorld = nullptr;
    ResetPixMapHooks();
    SetFadeClear();
    SetBackend(previous_);
  }

  bool PlatformFullScreen() { return backend_->IsFullScreen(WindowId(gMainWindow)); }

  // X applies a resize or move a moment after the request.
  XGeometry SettledGeometry(int width, int height) {
    // Tries up to 50 times, 20 ms apart, polling events so that the window code sees X's answers.
    // The last reading is returned even if the size never matched, which lets ExpectAt report the
    // real numbers.
    XGeometry g;
    for (int i = 0; i < 50; ++i) {
      PollSystemEvents();
      g = ReadXGeometry();
      if (g.width == width && g.height == height) break;
      SleepMilliseconds(20);
    }
    return g;
  }

  static void ExpectAt(const XGeometry& g, int x, int y, int width, int height) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(g.found);
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
  }

  // One flush, read back at the before-swap hook over the whole window.
  FrameImage FlushAndCapture() {
    FrameImage image;
    // The hook takes a plain function and a pointer, so the lambda captures nothing and gets the
    // image through out. It reads before the swap because the back buffer's contents are undefined
    // after it.
    SetBeforeSwapHook(
        [](void* out) {
          GLint v[4] = {};
          glGetIntegerv(GL_VIEWPORT, v);
          auto* f = static_cast<FrameImage*>(out);
          *f = FrameImage(v[2], v[3]);
          glReadBuffer(GL_BACK);
          glPixelStorei(GL_PACK_ALIGNMENT, 1);
          glReadPixels(0, 0, v[2], v[3], GL_RGBA, GL_UNSIGNED_BYTE, f->data());
        },
        &image);
    FlushToScreen(nullptr);
    // The hook holds the address of a local, so it must be gone before this method returns.
    SetBeforeSwapHook(nullptr, nullptr);
    return image;
  }

  static Backend* backend_;

 private:
  Backend* previous_ = nullptr;
};

Backend* SdlWindowTest::backend_ = nullptr;

TEST_F(SdlWindowTest, StartUpShowsTheCentredWindow) {
  StartDisplaySystem();
  ASSERT_NE(gMainWindow, nullptr);
  ASSERT_NE(buildWORLD, nullptr);
  // Centred on 1280 x 1024: (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272.
  ExpectAt(SettledGeometry(640, 480), 320, 272, 640, 480);
  EXPECT_TRUE(backend_->IsWindowVisible(WindowId(gMainWindow)));
  FlushToScreen(nullptr);
  EXPECT_EQ(ViewportSide(2), 640);
  EXPECT_EQ(ViewportSide(3), 480);
  const PixMap* p = *buildPMAP;
  EXPECT_EQ(p->pixelDepth, 16);
  EXPECT_EQ(p->bounds.right, 640);
  EXPECT_EQ(p->bounds.bottom, 480);
  // Counts lit pixels over the whole world, which must still be blank after start-up and one
  // flush.
  int nonZero = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) nonZero += portstest::Pixel16(buildWORLD, x, y) != 0;
  EXPECT_EQ(nonZero, 0);
  EXPECT_EQ(DisplaysReady(), 1);
  EXPECT_EQ(IsFullScreen_Displays(), 0u);
  EXPECT_EQ(DisplayList->count, 0u);
}

TEST_F(SdlWindowTest, FullScreenIsBorderlessOverTheWholeDisplayAndComesBack) {
  StartDisplaySystem();
  ASSERT_NE(gMainWindow, nullptr);
  // Waits for the windowed size first, so the switch starts from a window X has finished placing.
  SettledGeometry(640, 480);

  SetFullScreen_Displays(1);
  ExpectAt(SettledGeometry(1280, 1024), 0, 0, 1280, 1024);
  EXPECT_TRUE(PlatformFullScreen());
  EXPECT_EQ(ReadXGeometry().border, 0);

  // A white 640 x 480 picture at scale 2 leaves bars of 32 rows.
  EngineSettings[kSettingCopyOnFlush] = 1;
  // The fill goes to the current port, so buildWORLD is made current for it and the earlier port
  // is restored afterwards.
  PushPort();
  SetCurrentPort(buildWORLD);
  buildWORLD->foreColor = ColorRGB{65535, 65535, 65535};
  FillRectForeColor(&ScreenRect);
  PopPort();
  FrameImage f;
  // The first flushes may still have the old size or a dark picture, so this repeats until the
  // frame is full size and its centre is lit.
  for (int i = 0; i < 20; ++i) {
    f = FlushAndCapture();
    if (f.width() == 1280 && f.height() == 1024 && f.Red(640, 512) > 0) break;
    SleepMilliseconds(20);
  }
  ASSERT_EQ(f.width(), 1280);
  ASSERT_EQ(f.height(), 1024);
  int wrongBars = 0, darkPicture = 0;
  // Every seventh column is sampled. The bars are rows 0 to 31 and 992 to 1023; the picture is
  // sampled from row 33 to 990, leaving out its first and last rows, and 250 leaves room for
  // rounding.
  for (int x = 0; x < 1280; x += 7) {
    for (int y = 0; y < 32; ++y) wrongBars += f.Red(x, y) != 0 || f.Red(x, 1023 - y) != 0;
    for (int y = 33; y < 991; y += 3) darkPicture += f.Red(x, y) < 250;
  }
  EXPECT_EQ(wrongBars, 0);
  EXPECT_EQ(darkPicture, 0);
  EngineSettings[kSettingCopyOnFlush] = 0;

  SetFullScreen_Displays(0);
  ExpectAt(SettledGeometry(640, 480), 320, 272, 640, 480);
  EXPECT_FALSE(PlatformFullScreen());
  FlushToScreen(nullptr);
  EXPECT_EQ(ViewportSide(2), 640);
  EXPECT_EQ(ViewportSide(3), 480);
  EXPECT_EQ(FullScreenFlag, 0);
}

TEST_F(SdlWindowTest, TheLargerWindowIsCentredWithoutBars) {
  StartDisplaySystem();
  ASSERT_NE(gMainWindow, nullptr);
  SetWindowContentSize(1024, 768);
  ExpectAt(SettledGeometry(1024, 768), 128, 128, 1024, 768);
  BeginFrameGL(buildWORLD);
  const GLFrameGeometry g = GetGLFrameGeometry();
  EXPECT_EQ(ViewportSide(2), 1024);
  EXPECT_EQ(ViewportSide(3), 768);
  EndFrameGL();
  // 1024 / 640 and 768 / 480 are both 1.6, so the picture fills the window and both offsets are 0.
  // ScreenRect stays 640 x 480, since the game's coordinates do not follow the window size.
  EXPECT_FLOAT_EQ(g.scale, 1.6f);
  EXPECT_FLOAT_EQ(g.offsetH, 0.0f);
  EXPECT_FLOAT_EQ(g.offsetV, 0.0f);
  EXPECT_EQ(ScreenRect.right, 640);
  EXPECT_EQ(ScreenRect.bottom, 480);
}

// The window manager's zoom ('wind' 76) switches through the handler the
// display start-up installed; a switch to the current state changes nothing.
TEST_F(SdlWindowTest, ZoomEventsSwitchTheRealWindow) {
  StartDisplaySystem();
  ASSERT_NE(gMainWindow, nullptr);
  // Builds one zoom event, sends it to the main window and releases it. The value goes in as two
  // bytes, the size of SInt16; 8 asks for full screen and 7 for the window.
  auto zoom = [](bool withParameter, SInt16 value) {
    EventRef event = nullptr;
    MacCreateEvent(nullptr, kEventClassWindow, kEventWindowZoom, 0, 0, &event);
    if (withParameter) SetEventParameter(event, FOUR_CHAR_CODE("wpar"), FOUR_CHAR_CODE("wpar"), 2, &value);
    SendEventToWindow(event, gMainWindow);
    ReleaseEvent(event);
  };
  zoom(true, 8);
  EXPECT_EQ(FullScreenFlag, 1);
  ExpectAt(SettledGeometry(1280, 1024), 0, 0, 1280, 1024);
  zoom(true, 7);
  EXPECT_EQ(FullScreenFlag, 0);
  ExpectAt(SettledGeometry(640, 480), 320, 272, 640, 480);
  // The shell's event record holds one parameter word: an event made without
  // 'wpar' reads it as 0, which is the windowed state already held.
  FullScreenStateKnown = 0;
  // FullScreenFlag is 0 before and after, so it alone would prove nothing. The known mark, cleared
  // just above, shows that the handler ran.
  zoom(false, 0);
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_EQ(FullScreenStateKnown, 1);
  ExpectAt(SettledGeometry(640, 480), 320, 272, 640, 480);
}

}  // namespace
