// The size button's cycle on the scripted 1280 x 1024 display, with what the
// desktop leaves usable and the window's frame varied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bundle.h"
#include "DisplayHooks.h"
#include "GameDriver.h"
#include "KVButton.h"
#include "MainLoop.h"
#include "MainPrefs.h"
#include "MainWindow.h"
#include "Windows.h"

namespace {

// "full" or the window's content size.
std::string Mode() {
  if (IsFullScreen()) return "full";
  Rect r{};
  GetWindowRegionRect(gMainWindow, kWindowContentRgn, &r);
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// A press made by the program, then the step that releases it.
std::string ClickTheButton(gametest::GameDriver& driver) {
  FullScreenButton->clickPending = 1;
  driver.step();
  driver.step();
  return Mode();
}

TEST(WindowSizeCycleTest, SizesThatDoNotFitArePassedOver) {
  gametest::GameDriver driver(1);
  const struct {
    const char* what;
    PlatformRect usable;
    PlatformRect frame;
    std::vector<std::string> clicks;  // the mode after each, from the 640 x 480 window
  } cases[] = {
      {"the whole display", {0, 0, 1024, 1280}, {}, {"1024x768", "full", "640x480", "1024x768"}},
      {"an 800 x 600 area", {0, 0, 600, 800}, {}, {"full", "640x480", "full"}},
      {"a panel above", {300, 0, 1024, 1280}, {}, {"full", "640x480"}},
      // Nothing fits: the game stays in full screen.
      {"a 640 x 440 area", {40, 0, 480, 640}, {}, {"full", "full"}},
      // The frame counts once the window manager has reported it (it stays
      // known for the cases after this).
      {"a frame in a 1280 x 790 area", {0, 0, 790, 1280}, {24, 2, 2, 2}, {"full", "640x480", "full"}},
      {"a frame in a 1280 x 794 area", {0, 0, 794, 1280}, {24, 2, 2, 2}, {"1024x768", "full"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.backend().SetUsableArea(PlatformRect{0, 0, 1024, 1280});
    SetFullScreen(0);
    gWindowSizes[1] = WindowSizePair{640, 480};
    SetWindowContentSize(640, 480);
    ASSERT_EQ(Mode(), "640x480");
    driver.backend().SetUsableArea(c.usable);
    driver.backend().SetBorders(c.frame);
    for (const std::string& wanted : c.clicks) {
      EXPECT_EQ(ClickTheButton(driver), wanted);
      if (IsFullScreen()) continue;
      // Each window lies in the area, its frame too.
      Rect r{};
      GetWindowRegionRect(gMainWindow, kWindowContentRgn, &r);
      EXPECT_GE(r.top - c.frame.top, c.usable.top);
      EXPECT_GE(r.left - c.frame.left, c.usable.left);
      EXPECT_LE(r.bottom + c.frame.bottom, c.usable.bottom);
      EXPECT_LE(r.right + c.frame.right, c.usable.right);
    }
  }
}

// A window manager may name the frame it puts round the window some steps
// after the window shows: the next step places the window inside again, or
// goes to full screen where no window fits with it.
TEST(WindowSizeCycleTest, AFrameReportedLaterKeepsTheWindowInside) {
  const struct {
    const char* what;
    PlatformRect usable;
    std::string mode;
    Rect content;  // where the window stands
  } cases[] = {
      {"room for the frame", {0, 0, 1024, 1280}, "640x480", {272, 320, 752, 960}},
      {"the frame past the area's foot", {0, 0, 520, 1280}, "640x480", {38, 320, 518, 960}},
      {"no room for the frame", {0, 0, 480, 640}, "full", {0, 0, 1024, 1280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gametest::GameDriver driver(1);
    driver.backend().SetUsableArea(c.usable);
    SetFullScreen(0);
    gWindowSizes[1] = WindowSizePair{640, 480};
    SetWindowContentSize(640, 480);
    driver.step();
    driver.backend().SetBorders({24, 2, 2, 2});
    driver.step();
    EXPECT_EQ(Mode(), c.mode);
    EXPECT_EQ(gMainPrefs.fullScreen, c.mode == "full" ? 1 : 0);  // what the next start opens in
    Rect r{};
    GetWindowRegionRect(gMainWindow, kWindowContentRgn, &r);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{c.content.top, c.content.left, c.content.bottom, c.content.right}));
  }
}

}  // namespace
