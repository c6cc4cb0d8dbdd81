// A window manager of the tests' own, for what the game's full screen meets
// in EWMH: no frames and no reparenting, one desktop, each window shown where
// it asks to be. Its mode, the one argument, says what it makes of full
// screen:
//   honour      as EWMH asks;
//   drop-first  the first map of each window that carries the full-screen
//               state shows it windowed where it last stood while managed,
//               the state deleted (kwin_x11 when it handles the withdraw
//               after the client has written the state for the next map);
//               later maps and requests are honoured;
//   ignore      names full screen as supported but never applies it;
//   hold MS     full screen honoured, but a window withdrawn is let go only
//               MS milliseconds later: a map or a configure request of it
//               that comes meanwhile is dropped, and a window mapped takes
//               the size its hints name (icewm starved of the processor);
//   late MS     full screen honoured, but the states it sets (WM_STATE at a
//               map, _NET_WM_STATE at a full-screen message) are written
//               together, MS milliseconds after the last thing it did to
//               the window: a manager slow to set its states;
//   place-late MS  full screen honoured, but a window mapped windowed shows
//               40 px right of and below where it asked to be, and is put
//               where it asked MS milliseconds later: a manager that places
//               a new window only some time after it shows it.
// Each thing it does goes to stderr, a line each. It ends on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Mode { Honour, DropFirst, Ignore, Hold, Late, PlaceLate };

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Client {
  Rect windowed;              // where it last stood while managed and not in full screen
  bool known = false;         // windowed holds a place
  bool managed = false;       // mapped by us and not withdrawn since
  bool fullScreen = false;    // shown by us over the screen
  int fullScreenMaps = 0;     // maps that carried the full-screen state
  bool held = false;          // withdrawn, not yet let go (hold)
  Clock::time_point letGoAt;
  bool stateWritten = false;  // _NET_WM_STATE written since the withdraw
};

enum AtomIndex {
  kWmState,
  kNetSupported,
  kNetSupportingWmCheck,
  kNetWmName,
  kUtf8String,
  kNetWmState,
  kNetWmStateFullScreen,
  kNetWmStateHidden,
  kNetNumberOfDesktops,
  kNetCurrentDesktop,
  kNetDesktopGeometry,
  kNetWorkArea,
  kNetFrameExtents,
  kNetRequestFrameExtents,
  kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "WM_STATE",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN",
    "_NET_NUMBER_OF_DESKTOPS",
    "_NET_CURRENT_DESKTOP",
    "_NET_DESKTOP_GEOMETRY",
    "_NET_WORKAREA",
    "_NET_FRAME_EXTENTS",
    "_NET_REQUEST_FRAME_EXTENTS",
};

Display* gDisplay = nullptr;
Window gRoot = 0;
Atom gAtoms[kAtomCount];
Mode gMode = Mode::Honour;
std::chrono::milliseconds gHold{0};
std::chrono::milliseconds gLate{0};
// The states of a window still to be written (late).
struct LateStates {
  Clock::time_point at;
  bool wmState = false;  // WM_STATE Normal
  bool fullScreenKnown = false;
  bool fullScreen = false;
  bool place = false;  // put at `rect` (place-late)
  Rect rect;
};
std::map<Window, LateStates> gLateStates;
std::map<Window, Client> gClients;
bool gOtherManager = false;
int gStopPipe[2] = {-1, -1};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// A window may go between its event and our request about it.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) return 0;
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  Log("X error: %s (request %d)", text, error->request_code);
  return 0;
}

int NoteOtherManager(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) gOtherManager = true;
  return 0;
}

void StopOnSignal(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(gStopPipe[1], &byte, 1);
}

Rect Screen() {
  Window unusedRoot = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(gDisplay, gRoot, &unusedRoot, &x, &y, &width, &height, &border, &depth);
  return Rect{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

// Where the window stands, relative to the root (its parent: nothing reparents).
bool Geometry(Window window, Rect& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(gDisplay, window, &attributes)) return false;
  out = Rect{attributes.x, attributes.y, attributes.width, attributes.height};
  return true;
}

void Place(Window window, const Rect& r) {
  XMoveResizeWindow(gDisplay, window, r.x, r.y, static_cast<unsigned>(std::max(1, r.width)),
                    static_cast<unsigned>(std::max(1, r.height)));
}

std::vector<Atom> States(Window window) {
  std::vector<Atom> states;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, window, gAtoms[kNetWmState], 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    const Atom* items = reinterpret_cast<const Atom*>(data);
    states.assign(items, items + count);
  }
  if (data) XFree(data);
  return states;
}

bool HasFullScreenState(Window window) {
  const std::vector<Atom> states = States(window);
  return std::find(states.begin(), states.end(), gAtoms[kNetWmStateFullScreen]) != states.end();
}

// The client's other states stay as they are.
void SetFullScreenState(Window window, bool on) {
  std::vector<Atom> states = States(window);
  std::erase(states, gAtoms[kNetWmStateFullScreen]);
  if (on) states.push_back(gAtoms[kNetWmStateFullScreen]);
  XChangeProperty(gDisplay, window, gAtoms[kNetWmState], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void SetCardinals(Window window, AtomIndex property, const std::vector<long>& values) {
  XChangeProperty(gDisplay, window, gAtoms[property], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

void SetWmState(Window window, long state) {
  const long value[2] = {state, None};
  XChangeProperty(gDisplay, window, gAtoms[kWmState], gAtoms[kWmState], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value), 2);
}

void SendConfigureNotify(Window window) {
  Rect r;
  if (!Geometry(window, r)) return;
  XEvent event = {};
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.event = window;
  event.xconfigure.window = window;
  event.xconfigure.x = r.x;
  event.xconfigure.y = r.y;
  event.xconfigure.width = r.width;
  event.xconfigure.height = r.height;
  event.xconfigure.above = None;
  event.xconfigure.override_redirect = False;
  XSendEvent(gDisplay, window, False, StructureNotifyMask, &event);
}

// Properties, so that a withdraw can tell a state written after it.
void Watch(Window window) { XSelectInput(gDisplay, window, PropertyChangeMask); }

// As many window managers do at a map: the size held within the least and
// the most the window names.
void SizeByHints(Window window, Rect& r) {
  XSizeHints hints = {};
  long supplied = 0;
  if (!XGetWMNormalHints(gDisplay, window, &hints, &supplied)) return;
  if (hints.flags & PMinSize) {
    r.width = std::max(r.width, hints.min_width);
    r.height = std::max(r.height, hints.min_height);
  }
  if ((hints.flags & PMaxSize) && hints.max_width > 0 && hints.max_height > 0) {
    r.width = std::min(r.width, hints.max_width);
    r.height = std::min(r.height, hints.max_height);
  }
}

void OnMapRequest(Window window) {
  Client& c = gClients[window];
  Watch(window);
  if (c.held) {
    Log("map 0x%lx while held: dropped", window);
    return;
  }
  Rect now;
  if (!Geometry(window, now)) return;
  if (gMode == Mode::Hold) {
    SizeByHints(window, now);
    Place(window, now);
  }
  const bool asked = HasFullScreenState(window);
  if (asked) ++c.fullScreenMaps;
  const bool honoured = asked && (gMode == Mode::Honour || gMode == Mode::Hold || gMode == Mode::Late ||
                                  gMode == Mode::PlaceLate ||
                                  (gMode == Mode::DropFirst && c.fullScreenMaps > 1));
  if (!c.known) {
    c.windowed = now;
    c.known = true;
  }
  if (honoured) {
    Place(window, Screen());
  } else if (asked) {
    SetFullScreenState(window, false);
    Place(window, c.windowed);
  } else {
    // Placed by its client while withdrawn.
    c.windowed = now;
    if (gMode == Mode::PlaceLate) {
      Place(window, Rect{now.x + 40, now.y + 40, now.width, now.height});
      LateStates& late = gLateStates[window];
      late.at = Clock::now() + gLate;
      late.place = true;
      late.rect = now;
    }
  }
  c.fullScreen = honoured;
  c.managed = true;
  if (gMode == Mode::Late) {
    LateStates& late = gLateStates[window];
    late.at = Clock::now() + gLate;
    late.wmState = true;
  } else {
    SetWmState(window, NormalState);
  }
  SetCardinals(window, kNetFrameExtents, {0, 0, 0, 0});
  XMapWindow(gDisplay, window);
  const Rect shown = honoured ? Screen() : asked ? c.windowed : now;
  Log("map 0x%lx%s: %s, %dx%d+%d+%d", window, asked ? " asking for full screen" : "",
      honoured ? "full screen" : asked ? "windowed, the state deleted" : "windowed", shown.width, shown.height,
      shown.x, shown.y);
}

// A predicate for XCheckIfEvent that takes no event: it notes whether a
// write of the window's _NET_WM_STATE is queued.
Bool NoteStateWrite(Display*, XEvent* event, XPointer argument) {
  auto* look = reinterpret_cast<std::pair<Window, bool>*>(argument);
  if (event->type == PropertyNotify && event->xproperty.window == look->first &&
      event->xproperty.atom == gAtoms[kNetWmState] && event->xproperty.state == PropertyNewValue)
    look->second = true;
  return False;
}

// EWMH: the state goes with the withdraw. A client that withdraws, writes the
// state and maps again means that state for the next map: queued events came
// after the one handled, and the grab keeps a write from slipping in between
// this look and the delete, so the answer does not hang on timing.
void OnWithdraw(Window window) {
  auto it = gClients.find(window);
  if (it == gClients.end()) return;
  Client& c = it->second;
  // The server's unmap and the client's synthetic one are one withdraw.
  if (gMode == Mode::Hold && (c.managed || c.held)) {
    if (c.held) return;
    c.held = true;
    c.stateWritten = false;
    c.letGoAt = Clock::now() + gHold;
    Log("withdraw 0x%lx: held for %lld ms", window, static_cast<long long>(gHold.count()));
    return;
  }
  // What was still to be written went with the window.
  gLateStates.erase(window);
  const bool wasManaged = c.managed;
  c.managed = false;
  c.fullScreen = false;
  XGrabServer(gDisplay);
  XSync(gDisplay, False);
  std::pair<Window, bool> look{window, false};
  XEvent unused;
  XCheckIfEvent(gDisplay, &unused, NoteStateWrite, reinterpret_cast<XPointer>(&look));
  if (!look.second) XDeleteProperty(gDisplay, window, gAtoms[kNetWmState]);
  SetWmState(window, WithdrawnState);
  XUngrabServer(gDisplay);
  if (wasManaged) Log("withdraw 0x%lx%s", window, look.second ? ", a state written since kept" : "");
}

// The withdraw, done late: the state goes unless the client wrote it since,
// for its next map.
void LetGo(Window window, Client& c) {
  c.held = false;
  c.managed = false;
  c.fullScreen = false;
  if (!c.stateWritten) XDeleteProperty(gDisplay, window, gAtoms[kNetWmState]);
  SetWmState(window, WithdrawnState);
  Log("let go of 0x%lx%s", window, c.stateWritten ? ", a state written since kept" : "");
}

// Writes the late states that are due; the time until the next, -1 for none.
int WriteLateStates() {
  int due = -1;
  const Clock::time_point now = Clock::now();
  for (auto it = gLateStates.begin(); it != gLateStates.end();) {
    const auto& [window, late] = *it;
    if (late.at > now) {
      const int ms =
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(late.at - now).count()) + 1;
      due = due < 0 ? ms : std::min(due, ms);
      ++it;
      continue;
    }
    if (late.place) {
      Place(window, late.rect);
      Log("0x%lx placed late: %dx%d+%d+%d", window, late.rect.width, late.rect.height, late.rect.x, late.rect.y);
      it = gLateStates.erase(it);
      continue;
    }
    if (late.wmState) SetWmState(window, NormalState);
    if (late.fullScreenKnown) SetFullScreenState(window, late.fullScreen);
    Log("states of 0x%lx written late:%s%s", window, late.wmState ? " WM_STATE Normal" : "",
        !late.fullScreenKnown ? "" : late.fullScreen ? " full-screen state set" : " full-screen state deleted");
    it = gLateStates.erase(it);
  }
  return due;
}

// The time until the next held window is let go; -1 for none.
int LetGoDue() {
  int due = -1;
  const Clock::time_point now = Clock::now();
  for (auto& [window, c] : gClients) {
    if (!c.held) continue;
    if (c.letGoAt <= now) {
      LetGo(window, c);
      continue;
    }
    const int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(c.letGoAt - now).count()) + 1;
    due = due < 0 ? ms : std::min(due, ms);
  }
  return due;
}

void OnConfigureRequest(const XConfigureRequestEvent& e) {
  auto it = gClients.find(e.window);
  Client* c = it == gClients.end() ? nullptr : &it->second;
  if (c && c->held) {
    Log("configure 0x%lx while held: dropped", e.window);
    return;
  }
  if (c && c->managed && c->fullScreen) {
    // It stays over the screen; ICCCM: tell it where it stands.
    SendConfigureNotify(e.window);
    Log("configure 0x%lx in full screen: kept", e.window);
    return;
  }
  XWindowChanges changes = {};
  changes.x = e.x;
  changes.y = e.y;
  changes.width = e.width;
  changes.height = e.height;
  changes.border_width = e.border_width;
  changes.sibling = e.above;
  changes.stack_mode = e.detail;
  unsigned long mask = e.value_mask;
  if (!(mask & CWStackMode)) mask &= ~CWSibling;
  XConfigureWindow(gDisplay, e.window, static_cast<unsigned>(mask), &changes);
  Rect now;
  if (c && c->managed && Geometry(e.window, now)) {
    c->windowed = now;
    c->known = true;
  }
  SendConfigureNotify(e.window);
  std::string asked;
  if (mask & CWX) asked += " x=" + std::to_string(e.x);
  if (mask & CWY) asked += " y=" + std::to_string(e.y);
  if (mask & CWWidth) asked += " width=" + std::to_string(e.width);
  if (mask & CWHeight) asked += " height=" + std::to_string(e.height);
  if (mask & CWBorderWidth) asked += " border=" + std::to_string(e.border_width);
  if (mask & CWStackMode) asked += " stacking=" + std::to_string(e.detail);
  Log("configure 0x%lx%s:%s", e.window, c && c->managed ? "" : " (not managed)", asked.c_str());
}

void OnStateMessage(const XClientMessageEvent& e) {
  const Atom fullScreen = gAtoms[kNetWmStateFullScreen];
  if (static_cast<Atom>(e.data.l[1]) != fullScreen && static_cast<Atom>(e.data.l[2]) != fullScreen) return;
  auto it = gClients.find(e.window);
  if (it == gClients.end() || !it->second.managed) {
    Log("full screen asked of 0x%lx, not managed: ignored", e.window);
    return;
  }
  Client& c = it->second;
  const long action = e.data.l[0];  // 0 remove, 1 add, 2 toggle
  const bool want = action == 1 || (action == 2 && !c.fullScreen);
  const char* name = action == 0 ? "remove" : action == 1 ? "add" : "toggle";
  if (want && gMode == Mode::Ignore) {
    Log("full screen %s on 0x%lx: ignored", name, e.window);
    return;
  }
  if (want && !c.fullScreen) {
    Rect now;
    if (Geometry(e.window, now)) {
      c.windowed = now;
      c.known = true;
    }
    Place(e.window, Screen());
  } else if (!want && c.fullScreen) {
    Place(e.window, c.windowed);
  }
  if (gMode == Mode::Late) {
    LateStates& late = gLateStates[e.window];
    late.at = Clock::now() + gLate;
    late.fullScreenKnown = true;
    late.fullScreen = want;
  } else {
    SetFullScreenState(e.window, want);
  }
  c.fullScreen = want;
  Log("full screen %s on 0x%lx: %s", name, e.window, want ? "full screen" : "windowed");
}

void OnClientMessage(const XClientMessageEvent& e) {
  if (e.message_type == gAtoms[kNetWmState]) {
    OnStateMessage(e);
  } else if (e.message_type == gAtoms[kNetRequestFrameExtents]) {
    SetCardinals(e.window, kNetFrameExtents, {0, 0, 0, 0});
  }
}

void Handle(XEvent& event) {
  switch (event.type) {
    case CreateNotify:
      if (!event.xcreatewindow.override_redirect) Watch(event.xcreatewindow.window);
      break;
    case MapRequest:
      OnMapRequest(event.xmaprequest.window);
      break;
    case UnmapNotify:
      // The server's own, and the synthetic one XWithdrawWindow sends to the root.
      if (event.xunmap.event == gRoot) OnWithdraw(event.xunmap.window);
      break;
    case DestroyNotify:
      gClients.erase(event.xdestroywindow.window);
      gLateStates.erase(event.xdestroywindow.window);
      break;
    case PropertyNotify:
      if (event.xproperty.atom == gAtoms[kNetWmState] && event.xproperty.state == PropertyNewValue) {
        auto it = gClients.find(event.xproperty.window);
        if (it != gClients.end() && it->second.held) it->second.stateWritten = true;
      }
      break;
    case ConfigureRequest:
      OnConfigureRequest(event.xconfigurerequest);
      break;
    case ClientMessage:
      OnClientMessage(event.xclient);
      break;
    default:
      break;
  }
}

// Names this window manager as EWMH asks, the root's check property last:
// once it is there the rest is too.
void NameItself() {
  const Window check = XCreateSimpleWindow(gDisplay, gRoot, -1, -1, 1, 1, 0, 0, 0);
  const long checkValue = static_cast<long>(check);
  XChangeProperty(gDisplay, check, gAtoms[kNetSupportingWmCheck], XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&checkValue), 1);
  const char name[] = "StandInWindowManager";
  XChangeProperty(gDisplay, check, gAtoms[kNetWmName], gAtoms[kUtf8String], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name), static_cast<int>(sizeof name - 1));
  std::vector<long> supported;
  for (AtomIndex i : {kNetSupported, kNetSupportingWmCheck, kNetWmName, kNetWmState, kNetWmStateFullScreen,
                      kNetWmStateHidden, kNetNumberOfDesktops, kNetCurrentDesktop, kNetDesktopGeometry, kNetWorkArea,
                      kNetFrameExtents, kNetRequestFrameExtents})
    supported.push_back(static_cast<long>(gAtoms[i]));
  XChangeProperty(gDisplay, gRoot, gAtoms[kNetSupported], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(supported.data()), static_cast<int>(supported.size()));
  const Rect screen = Screen();
  SetCardinals(gRoot, kNetNumberOfDesktops, {1});
  SetCardinals(gRoot, kNetCurrentDesktop, {0});
  SetCardinals(gRoot, kNetDesktopGeometry, {screen.width, screen.height});
  SetCardinals(gRoot, kNetWorkArea, {0, 0, screen.width, screen.height});
  XChangeProperty(gDisplay, gRoot, gAtoms[kNetSupportingWmCheck], XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&checkValue), 1);
}

// Windows already shown when it starts are managed where they stand.
void AdoptShownWindows() {
  Window unusedRoot = 0, unusedParent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(gDisplay, gRoot, &unusedRoot, &unusedParent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(gDisplay, children[i], &attributes) || attributes.override_redirect) continue;
    Watch(children[i]);
    if (attributes.map_state == IsUnmapped) continue;
    Client& c = gClients[children[i]];
    c.windowed = Rect{attributes.x, attributes.y, attributes.width, attributes.height};
    c.known = c.managed = true;
    SetWmState(children[i], NormalState);
  }
  if (children) XFree(children);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "hold" && argc == 3) {
    gMode = Mode::Hold;
    gHold = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  } else if (mode == "late" && argc == 3) {
    gMode = Mode::Late;
    gLate = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  } else if (mode == "place-late" && argc == 3) {
    gMode = Mode::PlaceLate;
    gLate = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
  } else if (argc != 2) {
    gMode = Mode::Honour;
    std::fprintf(stderr, "usage: %s honour|drop-first|ignore|hold MS|late MS|place-late MS\n", argv[0]);
    return 2;
  } else if (mode == "honour") {
    gMode = Mode::Honour;
  } else if (mode == "drop-first") {
    gMode = Mode::DropFirst;
  } else if (mode == "ignore") {
    gMode = Mode::Ignore;
  } else {
    std::fprintf(stderr, "usage: %s honour|drop-first|ignore|hold MS|late MS|place-late MS\n", argv[0]);
    return 2;
  }
  setvbuf(stderr, nullptr, _IOLBF, 0);
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) {
    std::fprintf(stderr, "StandInWindowManager: cannot open the display\n");
    return 1;
  }
  gRoot = DefaultRootWindow(gDisplay);
  // A manager that has just ended holds the root until the server has seen
  // its connection close: asked again for a few seconds.
  XSetErrorHandler(NoteOtherManager);
  for (int tries = 0; tries < 100; ++tries) {
    gOtherManager = false;
    XSelectInput(gDisplay, gRoot, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(gDisplay, False);
    if (!gOtherManager) break;
    usleep(50000);
  }
  if (gOtherManager) {
    std::fprintf(stderr, "StandInWindowManager: another window manager runs on this display\n");
    XCloseDisplay(gDisplay);
    return 1;
  }
  XSetErrorHandler(IgnoreVanishedWindows);
  XInternAtoms(gDisplay, const_cast<char**>(kAtomNames), kAtomCount, False, gAtoms);

  if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("StandInWindowManager: pipe2");
    return 1;
  }
  struct sigaction action = {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  AdoptShownWindows();
  NameItself();
  XSync(gDisplay, False);
  Log("managing in mode %s", mode.c_str());

  pollfd fds[2] = {{ConnectionNumber(gDisplay), POLLIN, 0}, {gStopPipe[0], POLLIN, 0}};
  for (;;) {
    while (XPending(gDisplay)) {
      XEvent event;
      XNextEvent(gDisplay, &event);
      Handle(event);
    }
    const int letGo = LetGoDue();
    const int late = WriteLateStates();
    const int due = letGo < 0 ? late : late < 0 ? letGo : std::min(letGo, late);
    XFlush(gDisplay);
    // A flush also reads what has come meanwhile into Xlib's queue, where
    // poll cannot see it: waiting then would leave a request unhandled.
    if (QLength(gDisplay) > 0) continue;
    if (poll(fds, 2, due) < 0 && errno != EINTR) {
      std::perror("StandInWindowManager: poll");
      break;
    }
    if (fds[1].revents) break;
    if (fds[0].revents & (POLLERR | POLLHUP)) {
      Log("the display closed");
      break;
    }
  }
  XDeleteProperty(gDisplay, gRoot, gAtoms[kNetSupportingWmCheck]);
  XCloseDisplay(gDisplay);
  close(gStopPipe[0]);
  close(gStopPipe[1]);
  return 0;
}
