// The SDL backend's show under a window manager that takes the map requests
// and maps nothing (an Xvfb of its own, where the test is that manager), as
// openbox does for a window on another desktop than the one in view.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_syswm.h>

#include "SdlBackend.h"
#include "Sys.h"
#include "TestSupport.h"
#include "XConnection.h"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The backend's video, with the test's own connection in the manager's
// place: it takes the map requests, and maps nothing of itself. Ends the
// child where either fails.
Backend* UnderTheTestAsManager(Display** manager) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  *manager = XOpenDisplay(nullptr);
  if (!*manager) std::_Exit(20);
  XSelectInput(*manager, DefaultRootWindow(*manager), SubstructureRedirectMask);
  XSync(*manager, False);
  Backend* backend = NewSdlBackend();
  if (!backend->InitVideo()) std::_Exit(21);
  return backend;
}

// Names the window's WM_STATE over the manager's connection.
void NameState(Display* manager, Backend* backend, uint32_t id, long state) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(backend->NativeWindow(id)), &info)) std::_Exit(23);
  const long value[2] = {state, None};
  const Atom type = XInternAtom(manager, "WM_STATE", False);
  XChangeProperty(manager, info.info.x11.window, type, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value), 2);
  XSync(manager, False);
}

// Takes the next map request and maps its window, as a manager would once
// the player comes back to the window's desktop.
bool MapTheNextRequest(Display* manager) {
  XEvent event;
  for (;;) {
    XNextEvent(manager, &event);
    if (event.type != MapRequest) continue;
    XMapWindow(manager, event.xmaprequest.window);
    XSync(manager, False);
    return true;
  }
}

// The child ended by itself, having printed that.
void ExpectEndedPrinting(const testsupport::ChildResult& r, const char* hung, const std::string& printed) {
  EXPECT_FALSE(r.timedOut) << hung << "\n" << r.stdoutText;
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText, printed) << r.stderrText;
}

}  // namespace

// The show gives up after its bound, and at once once a shutdown signal has
// come: SDL's own waits for the map for ever. A window mapped later reads
// shown after the next pump. Until then it is out of sight by the desktop
// only where the manager names a state for it (openbox keeps a window on
// another desktop so); a manager that names none has not taken it.
TEST(SdlWindowMapTest, AShowTheWindowManagerHoldsBackEndsInABoundedTime) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const testsupport::ChildResult r = testsupport::RunInChild(
      [] {
        Display* manager = nullptr;
        Backend* backend = UnderTheTestAsManager(&manager);
        const uint32_t first = backend->CreateWindow({100, 100, 580, 740});
        const uint32_t second = backend->CreateWindow({100, 100, 580, 740});
        if (!first || !second) std::_Exit(22);

        auto start = Clock::now();
        backend->ShowWindow(first);
        const double held = SecondsSince(start);
        backend->Pump();
        std::printf("held back: within bound %d, visible %d, hidden by the desktop %d\n", held < 10,
                    backend->IsWindowVisible(first), backend->IsWindowHiddenByDesktop(first));
        NameState(manager, backend, first, IconicState);
        std::printf("named iconic: hidden by the desktop %d\n", backend->IsWindowHiddenByDesktop(first));

        NameState(manager, backend, first, NormalState);
        MapTheNextRequest(manager);
        start = Clock::now();
        while (!backend->IsWindowVisible(first) && SecondsSince(start) < 10) {
          backend->Pump();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("mapped: visible %d, hidden by the desktop %d\n", backend->IsWindowVisible(first),
                    backend->IsWindowHiddenByDesktop(first));

        CatchShutdownSignals();
        raise(SIGTERM);
        start = Clock::now();
        backend->ShowWindow(second);
        // Well under the bound, on a busy machine too.
        std::printf("after a signal: at once %d\n", SecondsSince(start) < 0.5);
        std::fflush(stdout);
        std::_Exit(0);
      },
      30000);
  ExpectEndedPrinting(r, "a show waited for a map the window manager never made",
                      "held back: within bound 1, visible 0, hidden by the desktop 0\n"
                      "named iconic: hidden by the desktop 1\n"
                      "mapped: visible 1, hidden by the desktop 0\n"
                      "after a signal: at once 1\n");
}

// SDL's show waits without a bound for the map of a window it finds
// unmapped, and a manager may unmap the window between the backend's look
// and SDL's (the player going to another desktop as it maps). The show looks
// and shows with the server held: a window found unmapped is left unshown at
// once, and one the manager has mapped is shown.
TEST(SdlWindowMapTest, SdlsShowIsAskedOnlyOfAWindowTheServerHasMapped) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const testsupport::ChildResult r = testsupport::RunInChild(
      [] {
        Display* manager = nullptr;
        Backend* backend = UnderTheTestAsManager(&manager);
        const uint32_t id = backend->CreateWindow({100, 100, 580, 740});
        SDL_Window* window = static_cast<SDL_Window*>(backend->NativeWindow(id));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info)) std::_Exit(22);

        const XMapState unmapped = ShowXWindowIfMapped(window);
        std::printf("unmapped: left so %d, visible %d\n", unmapped == XMapState::Unmapped,
                    backend->IsWindowVisible(id));
        XMapWindow(manager, info.info.x11.window);
        XSync(manager, False);
        const XMapState mapped = ShowXWindowIfMapped(window);
        std::printf("mapped by the manager: shown %d, visible %d\n",
                    mapped == XMapState::Viewable || mapped == XMapState::Unviewable, backend->IsWindowVisible(id));
        std::fflush(stdout);
        std::_Exit(0);
      },
      30000);
  ExpectEndedPrinting(r, "SDL's show waited for a map the window manager never made",
                      "unmapped: left so 1, visible 0\n"
                      "mapped by the manager: shown 1, visible 1\n");
}
