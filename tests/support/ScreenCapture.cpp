// A rectangle of the X screen as a PPM file, read by the test itself: xwd,
// xwdtopnm and pnmcut with a shell and timeout(1) round them cost five
// processes a picture, and on a busy machine each costs more than the reading.
#include <string>

#include "TestSupport.h"
// After gtest's headers, which Xlib's macros (None, Bool) would break.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// A rectangle off the screen is a BadMatch: a failed capture, not an exit.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The sample of a channel, its mask's bits scaled to 0..255.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

}  // namespace

bool CaptureScreenRect(int x, int y, int width, int height, const std::string& ppmPath) {
  if (width <= 0 || height <= 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto previous = XSetErrorHandler(IgnoreXError);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  bool written = false;
  if (image && image->width == width && image->height == height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t header = ppm.size();
    ppm.resize(header + static_cast<size_t>(width) * height * 3);
    char* out = ppm.data() + header;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        *out++ = static_cast<char>(Channel(pixel, image->red_mask));
        *out++ = static_cast<char>(Channel(pixel, image->green_mask));
        *out++ = static_cast<char>(Channel(pixel, image->blue_mask));
      }
    }
    written = WriteFile(ppmPath, ppm);
  }
  if (image) XDestroyImage(image);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return written;
}

}  // namespace testsupport
