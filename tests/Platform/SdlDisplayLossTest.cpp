// The display lost under the SDL backend, on any driver: SDL's quit, which
// its Wayland driver sends when its connection fails, and the compositor's
// hang-up seen before SDL's pump, end the program as a lost X display does
// (the preferences saved, status 0), while the player's close request stays
// a close. Each case in a child, on a server of its own: a fatal path.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Backend.h"
#include "SdlBackend.h"
#include "Sys.h"
#include "TestSupport.h"
#include "WaylandCompositors.h"

// Last: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <SDL_syswm.h>

namespace {

using namespace std::chrono_literals;

constexpr PlatformRect kContent{100, 100, 580, 740};

// In a child, after `driver` names SDL's video driver and its display: the
// backend's video up, its window shown, the save hook printing "saved"; then
// body. What the child printed, and how it ended.
testsupport::ChildResult WithWindow(const std::function<void()>& driver,
                                    const std::function<void(Backend&, uint32_t)>& body) {
  return testsupport::RunInChild(
      [&] {
        driver();
        testsupport::PinGraphicsLibraries();
        SetDisplayLostSave([] { std::printf("saved\n"); });
        Backend* sdl = NewSdlBackend();
        SetBackend(sdl);
        if (!sdl->InitVideo()) _exit(21);
        const uint32_t window = sdl->CreateWindow(kContent);
        if (!window) _exit(22);
        sdl->ShowWindow(window);
        body(*sdl, window);
        std::fflush(stdout);
        _exit(3);
      },
      120000);
}

// Pumps and takes the events until `until` says so, for at most 20 s of
// real time; whether it did.
bool PumpUntil(Backend& sdl, const std::function<bool(const NativeEvent&)>& until) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    sdl.Pump();
    NativeEvent e;
    while (sdl.NextEvent(e, true))
      if (until(e)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Fifty pumps, each event handed to `seen`.
void PumpAWhile(Backend& sdl, const std::function<void(const NativeEvent&)>& seen = {}) {
  for (int i = 0; i < 50; ++i) {
    sdl.Pump();
    NativeEvent e;
    while (sdl.NextEvent(e, true))
      if (seen) seen(e);
    std::this_thread::sleep_for(5ms);
  }
}

// SDL follows the close of its last window with a quit unless told not to:
// the close is one Close event and the program goes on; a quit with no
// close before it is the display gone.
TEST(SdlDisplayLossTest, AQuitEndsAsALostDisplayAndACloseStaysAClose) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  struct Case {
    const char* name;
    void (*act)(Backend&, uint32_t);
    int status;
    const char* printed;
  };
  const Case cases[] = {
      {"the player's close request", [](Backend& sdl, uint32_t window) {
         SDL_SysWMinfo info;
         SDL_VERSION(&info.version);
         if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl.NativeWindow(window)), &info)) _exit(23);
         if (!testsupport::SendDeleteWindow(std::to_string(info.info.x11.window))) _exit(24);
         int closes = 0;
         const auto count = [&](const NativeEvent& e) {
           closes += e.kind == NativeEventKind::Close;
           return closes > 0;
         };
         PumpUntil(sdl, count);
         PumpAWhile(sdl, count);
         std::printf("closes %d; went on\n", closes);
       }, 3, "closes 1; went on\n"},
      {"SDL's quit, no close before it", [](Backend& sdl, uint32_t) {
         SDL_Event quit{};
         quit.type = SDL_QUIT;
         SDL_PushEvent(&quit);
         PumpAWhile(sdl);
         std::printf("went on\n");
       }, 0, "saved\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::ChildResult r = WithWindow([] { setenv("SDL_VIDEODRIVER", "x11", 1); }, c.act);
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitStatus, c.status) << r.stderrText;
    EXPECT_EQ(r.stdoutText, c.printed) << r.stderrText;
  }
}

// On SDL's Wayland driver the compositor's end is seen on the connection
// before SDL's pump reads it: the program ends there, saved, before SDL
// has queued its quit (or libdecor, inside SDL's pump, spun on it).
TEST(SdlDisplayLossTest, TheCompositorsEndEndsTheProgramBeforeSdlsPump) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display to nest the compositor in";
  testsupport::NestedCompositor weston(testsupport::CompositorKind::Weston);
  if (const std::string missing = weston.Missing(); !missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(weston.Start(800, 600));
  const pid_t compositor = weston.Pid();
  const auto onWeston = [&] {
    for (const std::string& entry : weston.ClientEnvironment()) {
      const size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  };
  const testsupport::ChildResult r = WithWindow(onWeston, [&](Backend& sdl, uint32_t) {
    SDL_SetEventFilter(
        [](void*, SDL_Event* e) {
          if (e->type == SDL_QUIT) std::printf("SDL's quit\n");
          return 1;
        },
        nullptr);
    PumpAWhile(sdl);
    std::printf("up\n");
    std::fflush(stdout);
    if (kill(compositor, SIGTERM) != 0) _exit(25);
    // Gone once it is a zombie (the test is its parent): its connections closed.
    for (;;) {
      const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(compositor) + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.compare(close, 4, ") Z ") == 0) break;
      std::this_thread::sleep_for(5ms);
    }
    sdl.Pump();
    std::printf("went on\n");
  });
  EXPECT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, "up\nsaved\n") << r.stderrText << weston.Log();
}

}  // namespace
