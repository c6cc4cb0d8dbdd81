/*
 * Questions put to the X server and the window manager about SDL's window, each answered by fresh
 * requests over SDL's own connection, with nothing kept between calls. ReadXWindowView gathers map
 * state, parent and manager properties into a view; IsAway and IsLetGo then judge that view
 * without asking the server, and WaitUntilXWindowLetGo repeats the read until the judgement holds.
 * The window manager questions rest on properties of the root window, believed only once
 * XWindowManagerRuns has found their owner alive.
 */
#include "XWindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <SDL.h>

#include <vector>

#include "Sys.h"

namespace {

// A property of 32-bit items of the given type; empty where it is unset or
// of another type.
std::vector<long> ReadLongs(Display* display, Window window, const char* name, Atom type) {
  std::vector<long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data && actual == type && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

bool Holds(const std::vector<long>& atoms, Display* display, const char* name) {
  const Atom wanted = XInternAtom(display, name, False);
  for (long atom : atoms)
    if (static_cast<Atom>(atom) == wanted) return true;
  return false;
}

// ICCCM's WM_STATE
constexpr long kWithdrawnState = 0;
constexpr long kIconicState = 3;
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

}  // namespace

bool ReadXWindowView(SDL_Window* window, XWindowView& out) {
  out = XWindowView{};
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  out.map = XMapStateOf(window);
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  // A window no manager has reparented is a direct child of the root; any other parent counts as a
  // frame.
  if (XQueryTree(display, id, &root, &parent, &children, &count)) out.framed = parent != None && parent != root;
  if (children) XFree(children);
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  const std::vector<long> state = ReadLongs(display, id, "WM_STATE", wmState);
  out.iconic = !state.empty() && state[0] == kIconicState;
  // A missing WM_STATE counts as withdrawn, so a window no manager has taken on yet reads the same
  // as one it has released.
  out.withdrawn = state.empty() || state[0] == kWithdrawnState;
  const std::vector<long> netState = ReadLongs(display, id, "_NET_WM_STATE", XA_ATOM);
  out.hidden = Holds(netState, display, "_NET_WM_STATE_HIDDEN");
  out.fullScreenState = Holds(netState, display, "_NET_WM_STATE_FULLSCREEN");
  const std::vector<long> desktop = ReadLongs(display, id, "_NET_WM_DESKTOP", XA_CARDINAL);
  // Xlib may widen a 32-bit item with its sign, so "all desktops" can arrive as -1 in a 64-bit
  // long; masking to the low 32 bits makes both forms equal. A window on desktop 2 while 0 is
  // current gives otherDesktop true.
  if (!desktop.empty() && (static_cast<unsigned long>(desktop[0]) & kAllDesktops) != kAllDesktops) {
    const std::vector<long> current = ReadLongs(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    out.otherDesktop = !current.empty() && current[0] != desktop[0];
  }
  return true;
}

bool IsAway(const XWindowView& view) {
  if (view.map == XMapState::NotOnX) return false;
  if (view.iconic || view.hidden || view.otherDesktop) return true;
  // Reached when no property speaks of hiding. Unmapped, withdrawn and unframed is a window not
  // shown yet, so not away; unmapped but with a normal WM_STATE, or mapped inside an unmapped
  // parent (Unviewable), is away.
  return view.map != XMapState::Viewable && !(view.map == XMapState::Unmapped && view.withdrawn && !view.framed);
}

bool IsLetGo(const XWindowView& view) { return view.withdrawn && !view.framed; }

bool WaitUntilXWindowLetGo(SDL_Window* window, uint32_t limitMs) {
  // Real time, whatever clock a test put in.
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    XWindowView view;
    // The failed read is tested first because it leaves a default view, whose withdrawn is false
    // and would never count as let go. The view is also read before the limit is checked, so a
    // limit of 0 still gets one look.
    if (!ReadXWindowView(window, view) || IsLetGo(view)) return true;
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 is 16
    // ms.
    if (ShutdownSignal() || SDL_GetTicks() - start >= limitMs) return false;
    SDL_Delay(2);
  }
}

bool ReadXContentRect(SDL_Window* window, PlatformRect& out) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  XWindowAttributes attributes;
  Window child = None;
  int x = 0, y = 0;
  // The attributes give x and y relative to the parent, which may be a frame, so the window's
  // origin is translated to the root instead. An 800x600 content at x 100, y 50 gives {50, 100,
  // 650, 900}; on failure out is left as it was.
  if (!XGetWindowAttributes(display, id, &attributes) ||
      !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return false;
  out = PlatformRect{y, x, y + attributes.height, x + attributes.width};
  return true;
}

bool XWindowManagerRuns(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  // The check window names itself too while its window manager lives: one
  // left behind by a window manager gone names nothing.
  const std::vector<long> check = ReadLongs(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty() || check[0] == 0) return false;
  const std::vector<long> own = ReadLongs(display, static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return !own.empty() && own[0] == check[0];
}

bool XWindowManagerHandlesFullScreen(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  // The manager must be found alive first, since _NET_SUPPORTED can outlast the one that wrote it.
  if (!XWindowManagerRuns(window) || !XWindowOf(window, &display, &id)) return false;
  return Holds(ReadLongs(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM), display,
               "_NET_WM_STATE_FULLSCREEN");
}

bool XWindowManagerNamesNoFrames(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowManagerRuns(window) || !XWindowOf(window, &display, &id)) return false;
  const std::vector<long> supported = ReadLongs(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM);
  // An empty list proves nothing about frames, so it answers false rather than "names none".
  return !supported.empty() && !Holds(supported, display, "_NET_FRAME_EXTENTS");
}
