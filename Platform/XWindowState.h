// Our window as the X server and the window manager have it now, read over
// SDL's connection: SDL keeps the size it last asked for, which a window
// manager may never apply, and tells "away" only by the map state, which
// some window managers keep mapped for windows on other desktops or
// minimized.
#pragma once

#include "Backend.h"
#include "XConnection.h"

struct SDL_Window;

// How the desktop shows a window: read whole, so that each reader sees one moment.
struct XWindowView {
  XMapState map = XMapState::NotOnX;
  bool iconic = false;          // WM_STATE Iconic
  bool withdrawn = false;       // WM_STATE Withdrawn, or none
  bool framed = false;          // a child of a window other than the root: a manager's frame
  bool hidden = false;          // _NET_WM_STATE_HIDDEN
  bool otherDesktop = false;    // _NET_WM_DESKTOP names a desktop but the current one (and not all)
  bool fullScreenState = false;  // _NET_WM_STATE_FULLSCREEN
};

// False where the window is not on X.
bool ReadXWindowView(SDL_Window* window, XWindowView& out);
// The desktop keeps the window out of sight, whichever way it says so. A
// window unmapped that no manager names a state for is not away: the desktop
// did not put it there.
bool IsAway(const XWindowView& view);
// The window manager has let go of a window withdrawn: it names no state for
// it and no longer keeps it in a frame. Until then some drop a map or a place
// asked of the window.
bool IsLetGo(const XWindowView& view);
// Waits until the window manager has let go of the window, for at most
// limitMs of real time and no longer once a shutdown signal has come; true
// once let go, or where the window is not on X.
bool WaitUntilXWindowLetGo(SDL_Window* window, uint32_t limitMs);
// The content rectangle in root coordinates as the server has it; false
// where the window is not on X.
bool ReadXContentRect(SDL_Window* window, PlatformRect& out);
// A window manager runs that names itself on the root window.
bool XWindowManagerRuns(SDL_Window* window);
// A window manager runs that names itself on the root window and lists the
// full-screen state among those it handles. Without one, nothing but the
// program sizes a full-screen window, and nothing sets the state.
bool XWindowManagerHandlesFullScreen(SDL_Window* window);
// A window manager runs that names itself on the root window but lists no
// _NET_FRAME_EXTENTS among what it handles (i3): it frames a window all the
// same, and names no frame on it.
bool XWindowManagerNamesNoFrames(SDL_Window* window);
