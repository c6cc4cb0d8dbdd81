#include "XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <vector>

#include "DisplayLoss.h"
#include "Sys.h"

namespace {

constexpr int kWatchedWindows = 8;
Window gWindows[kWatchedWindows] = {};
// Windows the program has destroyed itself, the latest last.
Window gFormerWindows[kWatchedWindows] = {};

Display* gDisplay = nullptr;
Display* gOwnDisplay = nullptr;
bool gIOHandlerIn = false;
XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;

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

// Xlib ends the process when this returns, and the connection is dead. Any
// connection fails once a shutdown signal's grace has cut them, those still
// being opened among them.
int OnXIOError(Display* display) {
  EndIfDisplaysCut();
  if (display != gDisplay && display != gOwnDisplay) return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(display) : 0;
  EndForLostDisplay();
}

void PutIOHandlerIn() {
  const XIOErrorHandler io = XSetIOErrorHandler(OnXIOError);
  if (io != OnXIOError) gPreviousIOErrorHandler = io;
  gIOHandlerIn = true;
}

Bool IsMapNotifyOf(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

XMapState MapState(Display* display, Window id) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, id, &attributes)) return XMapState::Unmapped;
  if (attributes.map_state == IsViewable) return XMapState::Viewable;
  return attributes.map_state == IsUnviewable ? XMapState::Unviewable : XMapState::Unmapped;
}

// Asks the window manager to add the full-screen state to a window it
// manages, or to remove it.
void SendFullScreenMessage(Display* display, Window id, bool on) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// A window that cannot be resized names one size as its least and most,
// which a window manager would keep to, also in full screen (openbox).
void LiftSizeLimits(Display* display, Window id) {
  if (XSizeHints* hints = XAllocSizeHints()) {
    long supplied = 0;
    if (XGetWMNormalHints(display, id, hints, &supplied) && (hints->flags & (PMinSize | PMaxSize))) {
      hints->flags &= ~(PMinSize | PMaxSize);
      XSetWMNormalHints(display, id, hints);
    }
    XFree(hints);
  }
}

// A size as the window's least and most, the other hints kept, and the
// gravity where one is given.
void NameFixedSize(Display* display, Window id, int width, int height, std::optional<int> gravity) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(display, id, hints, &supplied);
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  hints->flags |= PMinSize | PMaxSize;
  if (gravity) {
    hints->win_gravity = *gravity;
    hints->flags |= PWinGravity;
  }
  XSetWMNormalHints(display, id, hints);
  XFree(hints);
}

// SDL puts its own error handler in at each start of video; ours goes over
// it and passes on every error that is not ours.
void PutHandlersIn() {
  const XErrorHandler error = XSetErrorHandler(OnXError);
  if (error != OnXError) gPreviousErrorHandler = error;
  PutIOHandlerIn();
}

}  // namespace

bool XWindowOf(SDL_Window* window, Display** display, Window* id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *id = info.info.x11.window;
  return true;
}

void WatchXWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return;
  gDisplay = display;
  PutHandlersIn();
  NoteDisplaySocket(DisplaySocket::SdlX, ConnectionNumber(display));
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
  NoteDisplaySocket(DisplaySocket::OwnX, ConnectionNumber(display));
}

void UnwatchOwnXConnection(Display* display) {
  if (gOwnDisplay != display) return;
  NoteDisplaySocket(DisplaySocket::OwnX, -1);
  gOwnDisplay = nullptr;
}

void CatchCutXConnections() { PutIOHandlerIn(); }

void StopWatchingXConnection() {
  if (!gIOHandlerIn) return;
  // Cut after this, a connection would end the program by Xlib's handler.
  SearchDisplaySockets(false);
  NoteDisplaySocket(DisplaySocket::SdlX, -1);
  NoteDisplaySocket(DisplaySocket::OwnX, -1);
  XSetIOErrorHandler(gPreviousIOErrorHandler);
  gIOHandlerIn = false;
  for (Window& entry : gWindows) entry = 0;
  gDisplay = nullptr;
  gOwnDisplay = nullptr;
}

void PlaceXWindow(SDL_Window* window, int x, int y, int width, int height) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id) || width <= 0 || height <= 0) return;
  XMoveResizeWindow(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

bool AskXWindowPlace(SDL_Window* window, int x, int y, int width, int height, bool ownPlace) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  // In the hints before the move: a manager reads the gravity as it
  // handles the move, or the map that follows.
  NameFixedSize(display, id, width, height, ownPlace ? StaticGravity : NorthWestGravity);
  XMoveResizeWindow(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // What the server does at once (no window manager, or one that lets a
  // withdrawn window be) is in the queue for the next pump.
  XSync(display, False);
  return true;
}

bool FixXWindowSize(SDL_Window* window, int width, int height) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id) || width <= 0 || height <= 0) return false;
  NameFixedSize(display, id, width, height, std::nullopt);
  XFlush(display);
  return true;
}

bool AskXWindowedPlace(SDL_Window* window, int x, int y, int width, int height) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id) || width <= 0 || height <= 0) return false;
  XMoveResizeWindow(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
  return true;
}

bool RequestXFullScreen(SDL_Window* window, bool on, bool managed) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XWindowAttributes attributes;
  if (managed || (XGetWindowAttributes(display, id, &attributes) && attributes.map_state != IsUnmapped)) {
    if (on) LiftSizeLimits(display, id);
    SendFullScreenMessage(display, id, on);
  } else {
    // The size stays fixed for the map: a tiling manager (i3) floats a
    // window of a fixed size, and decides so only as it takes the window
    // on. Lifted once it is mapped (LetXWindowCoverItsHead), or the window
    // would come back tiled when the player leaves full screen.
    // The window manager reads the states a window maps with; it drops them
    // when the window is withdrawn, and reads them only then.
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_ATOM && format == 32) {
      const Atom* items = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i)
        if (items[i] != fullScreen) states.push_back(items[i]);
    }
    if (data) XFree(data);
    if (on) states.push_back(fullScreen);
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
  }
  XFlush(display);
  return true;
}

bool LetXWindowCoverItsHead(SDL_Window* window, bool askAgain) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  LiftSizeLimits(display, id);
  if (askAgain) SendFullScreenMessage(display, id, true);
  XFlush(display);
  return true;
}

bool AskXFullScreenAnew(SDL_Window* window, bool removeFirst) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  if (removeFirst) SendFullScreenMessage(display, id, false);
  SendFullScreenMessage(display, id, true);
  XFlush(display);
  return true;
}

bool XUnnamedFrameOffset(SDL_Window* window, int* top, int* left) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  const bool named = XGetWindowProperty(display, id, extents, 0, 4, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data) == Success &&
                     type != None;
  if (data) XFree(data);
  if (named) return false;
  // The frame is the window's ancestor that is a child of the root.
  Window frame = id;
  for (int level = 0; level < 8; ++level) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(display, frame, &root, &parent, &children, &childCount)) return false;
    if (children) XFree(children);
    if (parent == None) return false;
    if (parent == root) break;
    frame = parent;
  }
  if (frame == id) return false;
  int x = 0, y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, id, frame, 0, 0, &x, &y, &child)) return false;
  *top = y;
  *left = x;
  return true;
}

bool EstimateXFrame(SDL_Window* window, uint32_t limitMs, int* top, int* left) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return false;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  XFlush(display);
  // Real time, whatever clock a test put in.
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool answered = false;
    if (XGetWindowProperty(display, id, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_CARDINAL && format == 32 && count == 4) {
      // left, right, top, bottom
      const long* sides = reinterpret_cast<const long*>(data);
      *left = static_cast<int>(sides[0]);
      *top = static_cast<int>(sides[2]);
      answered = true;
    }
    if (data) XFree(data);
    if (answered) {
      XDeleteProperty(display, id, extents);
      XFlush(display);
      return true;
    }
    if (ShutdownSignal() || SDL_GetTicks() - start >= limitMs) return false;
    SDL_Delay(2);
  }
}

bool XPlaceTold(const SDL_SysWMmsg* message, SDL_Window* window, int* x, int* y, int* width, int* height) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message->msg.x11.event;
  if (event.type != ConfigureNotify || !event.xconfigure.send_event) return false;
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id) || event.xconfigure.window != id) return false;
  *x = event.xconfigure.x;
  *y = event.xconfigure.y;
  *width = event.xconfigure.width;
  *height = event.xconfigure.height;
  return true;
}

XMapState XMapStateOf(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return XMapState::NotOnX;
  return MapState(display, id);
}

XMapState MapXWindow(SDL_Window* window, uint32_t limitMs) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return XMapState::NotOnX;
  XMapState state = MapState(display, id);
  if (state != XMapState::Unmapped) return state;
  XMapRaised(display, id);
  XFlush(display);
  // The MapNotify is taken off the queue, as SDL's own wait takes it: at a
  // later pump SDL would mark the window shown again, hidden or not by then.
  // One that comes after the bound is SDL's, and marks the window shown
  // when it maps. Real time, whatever clock a test put in.
  const Uint32 start = SDL_GetTicks();
  XEvent event;
  while (!XCheckIfEvent(display, &event, IsMapNotifyOf, reinterpret_cast<XPointer>(&id))) {
    if (ShutdownSignal() || SDL_GetTicks() - start >= limitMs) return XMapState::Unmapped;
    SDL_Delay(2);
  }
  return MapState(display, id);
}

XMapState ShowXWindowIfMapped(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!XWindowOf(window, &display, &id)) return XMapState::NotOnX;
  XGrabServer(display);
  const XMapState state = MapState(display, id);
  if (state != XMapState::Unmapped) SDL_ShowWindow(window);
  XUngrabServer(display);
  XFlush(display);
  return state;
}
