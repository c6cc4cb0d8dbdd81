// Our window destroyed by another client, and our X connection cut, on a real
// X server: Xlib's own handlers would end the program with status 1 and
// nothing saved. Each case runs in a child, since each ends the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Backend.h"
#include "SdlBackend.h"
#include "Sys.h"
#include "TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

struct OpenedWindow {
  Backend* backend;
  uint32_t id;
  Display* display;  // SDL's connection
  Window window;
};

// The backend's video and one window on it; ends the child when either fails.
OpenedWindow OpenWindow() {
  // Without this SDL falls back to its offscreen driver and no X is tested.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Backend* backend = NewSdlBackend();
  if (!backend->InitVideo()) std::_Exit(20);
  const uint32_t id = backend->CreateWindow({100, 100, 300, 400});
  SDL_Window* window = static_cast<SDL_Window*>(backend->NativeWindow(id));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) std::_Exit(21);
  return {backend, id, info.info.x11.display, info.info.x11.window};
}

// What another client does to our window, over a connection of its own.
void FromOutside(void (*act)(Display*, Window), Window window) {
  Display* other = XOpenDisplay(nullptr);
  if (!other) std::_Exit(22);
  act(other, window);
  XSync(other, False);
  XCloseDisplay(other);
}

// A request about the drawable, answered with an error when it is gone.
void AskGeometry(Display* display, Drawable drawable) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
  XSync(display, False);
}

class XConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }
};

}  // namespace

// The first failed request about our window, once another client destroyed
// it, ends the program there with the settings saved and status 0: it never
// returns into its caller, whose reply holds no size (Mesa would take stray
// words as the window's). Asked with a reply or found at the next sync alike.
TEST_F(XConnectionTest, OurWindowDestroyedFromOutsideEndsAtTheFirstRequestAboutIt) {
  struct Case {
    const char* name;
    void (*ask)(Display*, Window);
  };
  const Case cases[] = {
      {"a request with a reply", [](Display* display, Window window) { AskGeometry(display, window); }},
      {"a request without one", [](Display* display, Window window) {
         XClearWindow(display, window);
         XSync(display, False);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = testsupport::RunInChild([&] {
      SetDisplayLostSave([] { std::printf("saved\n"); });
      OpenedWindow w = OpenWindow();
      FromOutside([](Display* other, Window window) { XDestroyWindow(other, window); }, w.window);
      c.ask(w.display, w.window);
      std::printf("returned to the caller\n");
      std::_Exit(3);
    });
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "saved\n") << r.stderrText;
  }
}

// A window manager drops the frame it put round our window when it likes,
// and SDL may be asking about that frame just then: a request about another
// client's window that is gone is passed over, and the program goes on.
TEST_F(XConnectionTest, AnotherClientsWindowGoneIsPassedOver) {
  struct Case {
    const char* name;
    void (*ask)(Display*, Window);
  };
  const Case cases[] = {
      {"its place asked", [](Display* display, Window gone) {
         int x = 0, y = 0;
         Window child;
         XTranslateCoordinates(display, gone, DefaultRootWindow(display), 0, 0, &x, &y, &child);
         XSync(display, False);
       }},
      {"its parent asked", [](Display* display, Window gone) {
         Window root, parent, *children = nullptr;
         unsigned count = 0;
         if (XQueryTree(display, gone, &root, &parent, &children, &count) && children) XFree(children);
         XSync(display, False);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = testsupport::RunInChild([&] {
      SetDisplayLostSave([] { std::printf("saved\n"); });
      OpenedWindow w = OpenWindow();
      Display* other = XOpenDisplay(nullptr);
      if (!other) std::_Exit(22);
      const Window frame = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
      XSync(other, False);
      XDestroyWindow(other, frame);
      XSync(other, False);
      c.ask(w.display, frame);
      XCloseDisplay(other);
      std::printf("returned to the caller\n");
      std::fflush(stdout);
      std::_Exit(3);
    });
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitStatus, 3) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "returned to the caller\n") << r.stderrText;
  }
}

// Any other error still ends the program in Xlib's own handler, unsaved:
// about a window of ours the program destroyed itself (a fault of its own),
// or about something that is not a window of ours.
TEST_F(XConnectionTest, OtherErrorsPassOnToXlib) {
  struct Case {
    const char* name;
    void (*act)(OpenedWindow&);
    const char* error;
  };
  const Case cases[] = {
      {"our window after we destroyed it",
       [](OpenedWindow& w) {
         w.backend->DestroyWindow(w.id);
         AskGeometry(w.display, w.window);
       },
       "BadDrawable"},
      {"a pixmap freed twice",
       [](OpenedWindow& w) {
         const Pixmap freed = XCreatePixmap(w.display, DefaultRootWindow(w.display), 4, 4, 24);
         XFreePixmap(w.display, freed);
         XFreePixmap(w.display, freed);
         XSync(w.display, False);
       },
       "BadPixmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = testsupport::RunInChild([&] {
      SetDisplayLostSave([] { std::printf("saved\n"); });
      OpenedWindow w = OpenWindow();
      c.act(w);
      std::printf("returned to the caller\n");
      std::_Exit(3);
    });
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitStatus, 1) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "") << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.error), std::string::npos) << r.stderrText;
  }
}

// A lost connection saves through the installed hook and ends with status 0;
// lost before the hook is set (the preferences not yet loaded), it saves
// nothing and still ends with status 0.
TEST_F(XConnectionTest, LostConnectionSavesWhenItCanAndEndsCleanly) {
  struct Case {
    const char* name;
    void (*save)();
    const char* printed;
  };
  const Case cases[] = {
      {"save hook set", [] { std::printf("saved\n"); }, "saved\n"},
      {"no save hook yet", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = testsupport::RunInChild([&] {
      SetDisplayLostSave(c.save);
      OpenedWindow w = OpenWindow();
      FromOutside([](Display* other, Window window) { XKillClient(other, window); }, w.window);
      AskGeometry(w.display, w.window);
      std::printf("survived\n");
      std::_Exit(3);
    });
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, c.printed) << r.stderrText;
  }
}
