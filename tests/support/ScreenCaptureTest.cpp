// CaptureScreenRect against a window of known colours on a server of its own:
// the rectangle's place, size and each colour's channels in their order, and
// a rectangle off the screen refused without ending the test.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Rgb = std::array<int, 3>;

unsigned long PixelOf(Visual* visual, const Rgb& c) {
  const auto place = [](unsigned long mask, int value) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return (static_cast<unsigned long>(value) * (mask >> shift) / 255) << shift;
  };
  return place(visual->red_mask, c[0]) | place(visual->green_mask, c[1]) | place(visual->blue_mask, c[2]);
}

Rgb At(const testsupport::Picture& p, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
  return {static_cast<unsigned char>(p.pixels[at]), static_cast<unsigned char>(p.pixels[at + 1]),
          static_cast<unsigned char>(p.pixels[at + 2])};
}

TEST(ScreenCaptureTest, ReadsTheRectangleInItsColours) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  ASSERT_EQ(visual->c_class, TrueColor) << "the test servers' root is TrueColor";

  // Left half one colour, right half another, every channel different.
  const Rgb left = {0x12, 0x9a, 0xf0}, right = {0xf0, 0x40, 0x08};
  constexpr int kX = 37, kY = 21, kWidth = 64, kHeight = 48;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = PixelOf(visual, left);
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), kX, kY, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  // Drawn once the server has shown it; a server that never does fails here.
  XEvent event;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!XCheckWindowEvent(display, window, ExposureMask, &event)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window was never exposed";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, PixelOf(visual, right));
  XFillRectangle(display, window, gc, kWidth / 2, 0, kWidth / 2, kHeight);
  XSync(display, False);

  testsupport::TempDir folder;
  const std::string ppm = folder / "capture.ppm";
  // One pixel of the root's background round the window.
  ASSERT_TRUE(testsupport::CaptureScreenRect(kX - 1, kY - 1, kWidth + 2, kHeight + 2, ppm));
  const testsupport::Picture picture = testsupport::ReadPpm(ppm);
  ASSERT_EQ(picture.width, kWidth + 2);
  ASSERT_EQ(picture.height, kHeight + 2);
  EXPECT_EQ(At(picture, 1, 1), left);
  EXPECT_EQ(At(picture, kWidth / 2, kHeight), left);
  EXPECT_EQ(At(picture, kWidth / 2 + 1, 1), right);
  EXPECT_EQ(At(picture, kWidth, kHeight), right);
  EXPECT_NE(At(picture, 0, 0), left);
  EXPECT_NE(At(picture, kWidth + 1, kHeight + 1), right);

  // Partly off the screen: refused, and the next capture still works.
  const int screenWidth = DisplayWidth(display, screen);
  EXPECT_FALSE(testsupport::CaptureScreenRect(screenWidth - 10, 0, 20, 20, folder / "off.ppm"));
  EXPECT_FALSE(testsupport::CaptureScreenRect(0, 0, 0, 10, folder / "empty.ppm"));
  ASSERT_TRUE(testsupport::CaptureScreenRect(kX, kY, 2, 2, ppm));
  EXPECT_EQ(At(testsupport::ReadPpm(ppm), 0, 0), left);

  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
