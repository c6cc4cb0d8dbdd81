// The SDL backend's window as a window manager shows it, on an Xvfb of its
// own where the test sets what a manager would: the properties that tell a
// window is out of sight while it stays mapped (as mutter keeps windows on
// other desktops and minimized ones), and, as the manager itself, sizes it
// holds back while the window is away or never applies.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SdlBackend.h"
#include "TestSupport.h"

// Last: its macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kNormalState = 1;
constexpr long kIconicState = 3;
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

// The test's own connection, setting what a window manager sets.
class Desk {
 public:
  Desk() : display_(XOpenDisplay(nullptr)) {}
  ~Desk() {
    if (display_) XCloseDisplay(display_);
  }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  bool Open() const { return display_ != nullptr; }
  Window Root() const { return DefaultRootWindow(display_); }
  int restacks = 0;

  void WmState(Window w, long state) {
    const long value[2] = {state, None};
    const Atom type = XInternAtom(display_, "WM_STATE", False);
    XChangeProperty(display_, w, type, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
    XSync(display_, False);
  }

  void NetState(Window w, const std::vector<const char*>& names) {
    std::vector<long> atoms;
    for (const char* name : names) atoms.push_back(static_cast<long>(XInternAtom(display_, name, False)));
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XSync(display_, False);
  }

  void Cardinal(Window w, const char* name, unsigned long value) {
    const long item = static_cast<long>(value);
    XChangeProperty(display_, w, XInternAtom(display_, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&item), 1);
    XSync(display_, False);
  }

  void Delete(Window w, const char* name) {
    XDeleteProperty(display_, w, XInternAtom(display_, name, False));
    XSync(display_, False);
  }

  void Mapped(Window w, bool mapped) {
    mapped ? XMapWindow(display_, w) : XUnmapWindow(display_, w);
    XSync(display_, False);
  }

  // Takes the root's map and configure requests from now on, as a manager.
  void Manage() {
    XSelectInput(display_, Root(), SubstructureRedirectMask);
    XSync(display_, False);
  }

  // Answers what has come: maps each window asked, and applies the
  // configure requests where `apply`, else drops them; counts those that
  // would raise or lower a window.
  void Answer(bool apply) {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MapRequest) {
        XMapWindow(display_, event.xmaprequest.window);
      } else if (event.type == ConfigureRequest) {
        const XConfigureRequestEvent& r = event.xconfigurerequest;
        if (r.value_mask & CWStackMode) ++restacks;
        if (!apply) continue;
        XWindowChanges changes = {};
        changes.x = r.x;
        changes.y = r.y;
        changes.width = r.width;
        changes.height = r.height;
        XConfigureWindow(display_, r.window, r.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
      }
    }
    XSync(display_, False);
  }

 private:
  Display* display_;
};

Window XWindowOf(Backend* backend, uint32_t id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  auto* window = static_cast<SDL_Window*>(backend->NativeWindow(id));
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return None;
  return info.info.x11.window;
}

std::string Text(const PlatformRect& r) {
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) +
         "+" + std::to_string(r.top);
}

// Pumps until the condition holds, for at most ten seconds.
template <typename Condition>
bool PumpUntil(Backend* backend, Condition condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    backend->Pump();
    if (condition()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Backend* StartBackend() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Backend* backend = NewSdlBackend();
  return backend->InitVideo() ? backend : nullptr;
}

// A 640 x 480 window at (100, 100), shown with no manager; the child ends
// where it cannot be.
uint32_t ShowUnmanaged(Desk& desk, Backend* backend) {
  if (!desk.Open() || !backend) std::_Exit(20);
  const uint32_t id = backend->CreateWindow({100, 100, 580, 740});
  if (!id) std::_Exit(21);
  backend->ShowWindow(id);
  return id;
}

// A 1024 x 768 window at (100, 100), shown with the desk as its manager;
// the child ends where it cannot be.
uint32_t ShowManaged(Desk& desk, Backend* backend) {
  if (!desk.Open() || !backend) std::_Exit(20);
  const uint32_t id = backend->CreateWindow({100, 100, 868, 1124});
  if (!id) std::_Exit(21);
  desk.Manage();
  // The show gives up on the map the manager makes only after it.
  backend->ShowWindow(id);
  desk.Answer(true);
  desk.WmState(XWindowOf(backend, id), kNormalState);
  if (!PumpUntil(backend, [&] { return backend->IsWindowVisible(id); })) std::_Exit(22);
  return id;
}

}  // namespace

// Out of sight whichever way the desktop says so; a window on every desktop,
// or named on none, is in sight. Unmapped, it is away only where a manager
// names a state for it: one that names none has let it go, and the desktop
// did not put it out of sight.
TEST(SdlWindowManagerTest, AMappedWindowCountsAsAwayAsTheDesktopSaysIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  struct Row {
    const char* what;
    long wmState;                      // 0 for none
    std::vector<const char*> netState;
    long desktop, current;             // -1 for none
    bool away;
    bool mapped = true;
  };
  const std::vector<Row> rows = {
      {"nothing said", 0, {}, -1, -1, false},
      {"a normal window", kNormalState, {}, 0, 0, false},
      {"iconic", kIconicState, {}, 0, 0, true},
      {"hidden", kNormalState, {"_NET_WM_STATE_HIDDEN"}, 0, 0, true},
      {"full screen, in sight", kNormalState, {"_NET_WM_STATE_FULLSCREEN"}, 0, 0, false},
      {"on another desktop", kNormalState, {}, 1, 0, true},
      {"on the desktop in view", kNormalState, {}, 2, 2, false},
      {"on every desktop", kNormalState, {}, static_cast<long>(kAllDesktops), 1, false},
      {"on a desktop, none named in view", kNormalState, {}, 1, -1, false},
      {"unmapped, no state named", 0, {}, -1, -1, false, false},
      {"unmapped, normal", kNormalState, {}, 0, 0, true, false},
      {"unmapped, iconic", kIconicState, {}, 0, 0, true, false},
  };
  const testsupport::ChildResult r = testsupport::RunInChild(
      [&rows] {
        Desk desk;
        Backend* backend = StartBackend();
        const uint32_t id = ShowUnmanaged(desk, backend);
        const Window w = XWindowOf(backend, id);
        for (const Row& row : rows) {
          row.wmState ? desk.WmState(w, row.wmState) : desk.Delete(w, "WM_STATE");
          desk.NetState(w, row.netState);
          row.desktop >= 0 ? desk.Cardinal(w, "_NET_WM_DESKTOP", static_cast<unsigned long>(row.desktop))
                           : desk.Delete(w, "_NET_WM_DESKTOP");
          row.current >= 0 ? desk.Cardinal(desk.Root(), "_NET_CURRENT_DESKTOP", static_cast<unsigned long>(row.current))
                           : desk.Delete(desk.Root(), "_NET_CURRENT_DESKTOP");
          desk.Mapped(w, row.mapped);
          std::printf("%s: %s\n", row.what, backend->IsWindowHiddenByDesktop(id) ? "away" : "in sight");
        }
        // The program's own hide ends it: a window it hid is not the desktop's.
        desk.WmState(w, kIconicState);
        backend->HideWindow(id);
        std::printf("hidden by the program: %s\n", backend->IsWindowHiddenByDesktop(id) ? "away" : "in sight");
        std::fflush(stdout);
        std::_Exit(0);
      },
      30000);
  std::string expected;
  for (const Row& row : rows) expected += std::string(row.what) + ": " + (row.away ? "away" : "in sight") + "\n";
  expected += "hidden by the program: in sight\n";
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText, expected) << r.stderrText;
}

// A manager that holds back a size asked while the window is minimized (and
// mapped): the content rectangle is the server's meanwhile, not the size
// asked; once the window is in sight again the size is asked again, and the
// window takes it.
TEST(SdlWindowManagerTest, ASizeHeldBackWhileAwayIsAskedAgainOnceInSight) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const testsupport::ChildResult r = testsupport::RunInChild(
      [] {
        Desk desk;
        Backend* backend = StartBackend();
        const uint32_t id = ShowManaged(desk, backend);
        const Window w = XWindowOf(backend, id);

        desk.WmState(w, kIconicState);
        const PlatformRect asked{272, 320, 752, 960};
        backend->SetContentRect(id, asked);
        desk.Answer(false);
        PlatformRect now;
        backend->Pump();
        backend->GetContentRect(id, now);
        std::printf("held back: %s\n", Text(now).c_str());
        desk.WmState(w, kNormalState);
        int width = 0, height = 0;
        const bool taken = PumpUntil(backend, [&] {
          desk.Answer(true);
          SDL_GetWindowSize(static_cast<SDL_Window*>(backend->NativeWindow(id)), &width, &height);
          return backend->GetContentRect(id, now) && now == asked && width == 640 && height == 480;
        });
        std::printf("in sight: %s, %s; SDL %dx%d\n", taken ? "taken" : "not taken", Text(now).c_str(), width, height);
        std::fflush(stdout);
        std::_Exit(0);
      },
      60000);
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText,
            "held back: 1024x768+100+100\n"
            "in sight: taken, 640x480+320+272; SDL 640x480\n")
      << r.stderrText;
}

// A manager that never applies a size: the window keeps the one it has, and
// so does SDL's own record, by which it drops the pointer's moves beyond the
// window. Asking for a size raises nothing: some managers take a raise for
// the player's call to bring the window into view.
TEST(SdlWindowManagerTest, ASizeNeverAppliedLeavesTheWindowAndSdlAtTheServers) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const testsupport::ChildResult r = testsupport::RunInChild(
      [] {
        Desk desk;
        Backend* backend = StartBackend();
        const uint32_t id = ShowManaged(desk, backend);
        desk.restacks = 0;  // the show's own raise

        backend->SetContentRect(id, {272, 320, 752, 960});
        // A minute of the game's pumps, the manager refusing all it is asked.
        for (int pump = 0; pump < 3600; ++pump) {
          desk.Answer(false);
          backend->Pump();
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(backend->NativeWindow(id)), &width, &height);
        PlatformRect now;
        backend->GetContentRect(id, now);
        std::printf("%s; SDL %dx%d; raised %d times\n", Text(now).c_str(), width, height, desk.restacks);
        std::fflush(stdout);
        std::_Exit(0);
      },
      60000);
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText, "1024x768+100+100; SDL 1024x768; raised 0 times\n") << r.stderrText;
}

// Full screen that nobody grants: where a window manager names itself and
// lists full screen among what it handles, the window is left for it to
// place, and counts as windowed, where it stood, once it has been asked a
// few times; with no manager, or only the check window one left behind when
// it ended, nothing but the program places the window, and it stays in full
// screen over its head.
TEST(SdlWindowManagerTest, FullScreenNeverGrantedCountsAsWindowedOnlyUnderAManagerThatHandlesIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  enum class Manager { Absent, Gone, Named };
  struct Row {
    const char* what;
    Manager manager;
    bool windowed;
  };
  // The named one first: how long it takes to count as windowed is how long
  // the others are watched.
  const std::vector<Row> rows = {{"a manager that handles full screen", Manager::Named, true},
                                 {"no manager", Manager::Absent, false},
                                 {"a manager gone", Manager::Gone, false}};
  const testsupport::ChildResult r = testsupport::RunInChild(
      [&rows] {
        Desk desk;
        Backend* backend = StartBackend();
        const uint32_t id = ShowUnmanaged(desk, backend);
        const Window w = XWindowOf(backend, id);
        Display* own = XOpenDisplay(nullptr);
        if (!own) std::_Exit(22);
        const Window check = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
        const long supported = static_cast<long>(XInternAtom(own, "_NET_WM_STATE_FULLSCREEN", False));
        XChangeProperty(own, DefaultRootWindow(own), XInternAtom(own, "_NET_SUPPORTED", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&supported), 1);
        auto watched = std::chrono::seconds(20);
        for (const Row& row : rows) {
          desk.Delete(desk.Root(), "_NET_SUPPORTING_WM_CHECK");
          if (row.manager != Manager::Absent) {
            const long named = static_cast<long>(check);
            for (Window on : {desk.Root(), check})
              XChangeProperty(own, on, XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                              PropModeReplace, reinterpret_cast<const unsigned char*>(&named), 1);
            if (row.manager == Manager::Gone)
              XDeleteProperty(own, check, XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False));
          }
          XSync(own, False);
          desk.Delete(w, "_NET_WM_STATE");
          const auto asked = Clock::now();
          backend->SetFullScreen(id, true);
          const auto deadline = asked + watched;
          while (backend->IsFullScreen(id) && Clock::now() < deadline) {
            backend->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          if (row.windowed)
            watched = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - asked) + std::chrono::seconds(3);
          PlatformRect now;
          backend->GetContentRect(id, now);
          std::printf("%s: %s, %s\n", row.what, backend->IsFullScreen(id) ? "full screen" : "windowed",
                      Text(now).c_str());
          backend->SetFullScreen(id, false);
          backend->Pump();
        }
        std::fflush(stdout);
        std::_Exit(0);
      },
      120000);
  std::string expected;
  for (const Row& row : rows)
    expected += std::string(row.what) + ": " + (row.windowed ? "windowed, 640x480+100+100" : "full screen, 1280x1024+0+0") +
                "\n";
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText, expected) << r.stderrText;
}
