/*
 * Keeps one X connection of the program's own, opened lazily and shared by all the functions here
 * through gScreens. OpenXScreens selects the root window's events and caches the atoms and RandR's
 * event base, so it has to succeed first: until then a read or a poll returns false.
 * TakeXScreenChange only empties the event queue and says whether something changed; the values
 * come from ReadXScreens, which asks the server anew at each call.
 */
#include "XScreens.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "XConnection.h"

namespace {

Display* gScreens = nullptr;
int gRandrEventBase = -1;  // -1 where the server has no RandR 1.2
Atom gWorkArea = None;
Atom gCurrentDesktop = None;

// A root window property of 32-bit cardinals; empty where it is not set.
std::vector<long> ReadCardinals(Atom property) {
  std::vector<long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gScreens, DefaultRootWindow(gScreens), property, 0, 1024, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32) {
    // Xlib hands format 32 items back as an array of long, whatever the width of long, so the cast
    // must not be to a 32-bit type. The request stops at 1024 items, which is room for the work
    // areas of 256 desktops.
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

bool OpenXScreens() {
  if (gScreens) return true;
  gScreens = XOpenDisplay(nullptr);
  if (!gScreens) return false;
  WatchOwnXConnection(gScreens);
  const Window root = DefaultRootWindow(gScreens);
  XSelectInput(gScreens, root, StructureNotifyMask | PropertyChangeMask);
  int errorBase = 0, major = 0, minor = 0;
  gRandrEventBase = -1;
  if (XRRQueryExtension(gScreens, &gRandrEventBase, &errorBase) && XRRQueryVersion(gScreens, &major, &minor) &&
      (major > 1 || minor >= 2)) {
    XRRSelectInput(gScreens, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    // The query may have written a real event base before the version was found too old; putting
    // -1 back keeps TakeXScreenChange from matching events nobody selected.
    gRandrEventBase = -1;
  }
  gWorkArea = XInternAtom(gScreens, "_NET_WORKAREA", False);
  gCurrentDesktop = XInternAtom(gScreens, "_NET_CURRENT_DESKTOP", False);
  // The selections stand before the first read: no change falls between.
  XSync(gScreens, False);
  return true;
}

void CloseXScreens() {
  if (!gScreens) return;
  UnwatchOwnXConnection(gScreens);
  XCloseDisplay(gScreens);
  gScreens = nullptr;
}

bool ReadXScreens(ScreenLayout& out) {
  out = ScreenLayout{};
  if (!gScreens) return false;
  int count = 0;
  if (XineramaIsActive(gScreens)) {
    if (XineramaScreenInfo* screens = XineramaQueryScreens(gScreens, &count)) {
      for (int i = 0; i < count; ++i) {
        const XineramaScreenInfo& s = screens[i];
        // PlatformRect goes top, left, bottom, right: a 1920x1080 head at x 1920, y 0 becomes {0,
        // 1920, 1080, 3840}. Heads without an area are dropped, and if none is left the root
        // window stands in.
        if (s.width > 0 && s.height > 0)
          out.heads.push_back(PlatformRect{s.y_org, s.x_org, s.y_org + s.height, s.x_org + s.width});
      }
      XFree(screens);
    }
  }
  if (out.heads.empty()) {
    // Xlib's DisplayWidth keeps the size the connection opened with.
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(gScreens, DefaultRootWindow(gScreens), &root, &x, &y, &width, &height, &border, &depth))
      out.heads.push_back(PlatformRect{0, 0, static_cast<int>(height), static_cast<int>(width)});
  }
  // Four cardinals (x, y, width, height) per desktop.
  const std::vector<long> area = ReadCardinals(gWorkArea);
  const std::vector<long> desktop = ReadCardinals(gCurrentDesktop);
  size_t index = desktop.empty() || desktop[0] < 0 ? 0 : static_cast<size_t>(desktop[0]);
  // Some managers list fewer areas than desktops. Desktop 2 needs items 8 to 11, so with only 4
  // items the first area is used instead.
  if (4 * index + 4 > area.size()) index = 0;
  if (area.size() >= 4) {
    const long* a = area.data() + 4 * index;
    out.hasWorkArea = true;
    out.workArea = PlatformRect{static_cast<int>(a[1]), static_cast<int>(a[0]), static_cast<int>(a[1] + a[3]),
                                static_cast<int>(a[0] + a[2])};
  }
  // True tells only that the connection is there: heads may still be empty if the geometry request
  // failed, and hasWorkArea stays false without four cardinals.
  return true;
}

bool TakeXScreenChange() {
  if (!gScreens) return false;
  bool changed = false;
  const Window root = DefaultRootWindow(gScreens);
  // Runs until the queue is empty, without blocking, so a burst of events makes one change and
  // none is left to report again.
  while (XPending(gScreens) > 0) {
    XEvent event;
    XNextEvent(gScreens, &event);
    if (event.xany.window != root) continue;
    if (event.type == ConfigureNotify) {
      changed = true;
    } else if (event.type == PropertyNotify) {
      changed = changed || event.xproperty.atom == gWorkArea || event.xproperty.atom == gCurrentDesktop;
    } else if (gRandrEventBase >= 0 &&
               (event.type == gRandrEventBase + RRScreenChangeNotify || event.type == gRandrEventBase + RRNotify)) {
      changed = true;
    }
  }
  return changed;
}
