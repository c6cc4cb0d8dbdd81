#include "XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "Sys.h"

namespace {

constexpr int kWatchedWindows = 8;
Window gWindows[kWatchedWindows] = {};
// Windows the program has destroyed itself, the latest last.
Window gFormerWindows[kWatchedWindows] = {};

Display* gDisplay = nullptr;
Display* gOwnDisplay = nullptr;
bool gHandlersIn = false;
XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;
void (*gDisplayLostSave)() = nullptr;

Window* FindEntry(XID id) {
  if (id == 0) return nullptr;
  for (Window& entry : gWindows)
    if (entry == id) return &entry;
  return nullptr;
}

bool WasOurs(XID id) {
  for (Window former : gFormerWindows)
    if (former == id) return true;
  return false;
}

void RememberFormerWindow(Window id) {
  for (int i = 1; i < kWatchedWindows; ++i) gFormerWindows[i - 1] = gFormerWindows[i];
  gFormerWindows[kWatchedWindows - 1] = id;
}

// The save is a file operation, and _exit rather than exit, since atexit
// handlers and static destructors (SDL's, Mesa's) would talk to the display.
[[noreturn]] void EndForLostDisplay() {
  static bool saving = false;
  if (!saving && gDisplayLostSave) {
    saving = true;
    gDisplayLostSave();
  }
  FlushStandardStreams();
  _exit(0);
}

// Xlib calls it with the connection locked: no X call here. A request about
// a window another client destroyed must never return into its caller: Mesa
// reads the reply of a failed XGetGeometry as the drawable's size without
// looking at the status, and sizes its buffers by those stray words.
int OnXError(Display* display, XErrorEvent* error) {
  if (display == gDisplay && (error->error_code == BadWindow || error->error_code == BadDrawable) &&
      FindEntry(error->resourceid)) {
    EndForLostDisplay();
  }
  // Another client's window gone between its event and a request about it:
  // SDL asks about the window manager's frame while the manager may drop it.
  if (display == gDisplay && error->error_code == BadWindow && !WasOurs(error->resourceid)) return 0;
  return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

// Xlib ends the process when this returns, and the connection is dead.
int OnXIOError(Display* display) {
  if (display != gDisplay && display != gOwnDisplay) return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(display) : 0;
  EndForLostDisplay();
}

// The X window behind an SDL window; false when it is not on X.
bool XWindowOf(SDL_Window* window, Display** display, Window* id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *id = info.info.x11.window;
  return true;
}

// SDL puts its own error handler in at each start of video; ours goes over
// it and passes on every error that is not ours.
void PutHandlersIn() {
  const XErrorHandler error = XSetErrorHandler(OnXError);
  if (error != OnXError) gPreviousErrorHandler = error;
  const XIOErrorHandler io = XSetIOErrorHandler(OnXIOError);
  if (io != OnXIOError) gPreviousIOErrorHandler = io;
  gHandlersIn = true;
}

}  // namespace

void SetDisplayLostSave(void (*save)()) { gDisplayLostSave = save; }

void WatchXWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return;
  gDisplay = display;
  PutHandlersIn();
  if (FindEntry(id)) return;
  for (Window& entry : gWindows) {
    if (entry == 0) {
      entry = id;
      return;
    }
  }
}

void UnwatchXWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return;
  if (Window* entry = FindEntry(id)) {
    *entry = 0;
    RememberFormerWindow(id);
  }
}

void WatchOwnXConnection(Display* display) {
  gOwnDisplay = display;
  PutHandlersIn();
}

void UnwatchOwnXConnection(Display* display) {
  if (gOwnDisplay == display) gOwnDisplay = nullptr;
}

void StopWatchingXConnection() {
  if (!gHandlersIn) return;
  XSetIOErrorHandler(gPreviousIOErrorHandler);
  for (Window& entry : gWindows) entry = 0;
  gDisplay = nullptr;
  gOwnDisplay = nullptr;
  gHandlersIn = false;
}

void PlaceXWindow(SDL_Window* window, int x, int y, int width, int height) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id) || width <= 0 || height <= 0) return;
  XMoveResizeWindow(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

bool ReadXWindowOrigin(SDL_Window* window, int& x, int& y) {
  Display* display = nullptr;
  Window id = 0, child = 0;
  return XWindowOf(window, &display, &id) &&
         XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}
