// The SDL input box beside the program's own window, on the test's X
// display. Each case runs in a child: it starts SDL's video and turns the
// message-box sink off, which the rest of the binary relies on.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Backend.h"
#include "SdlBackend.h"
#include "Sys.h"
#include "TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

constexpr PlatformRect kMainContent{100, 100, 580, 740};
constexpr PlatformRect kBoxFrame{437, 480, 587, 800};

// Runs body with an SDL backend and a shown main window (its id passed);
// the lines it prints to stderr come back.
std::string WithMainWindow(const std::function<void(Backend&, uint32_t)>& body) {
  auto child = testsupport::RunInChild(
      [&] {
        unsetenv("DUVUVU_MESSAGE_BOX");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        testsupport::PinGraphicsLibraries();
        Backend* sdl = NewSdlBackend();
        SetBackend(sdl);
        if (!sdl->InitVideo()) _exit(3);
        const uint32_t main = sdl->CreateWindow(kMainContent);
        if (!main) _exit(4);
        sdl->ShowWindow(main);
        body(*sdl, main);
        std::fflush(stderr);
        _exit(0);
      },
      120000);
  EXPECT_TRUE(child.exited && child.exitStatus == 0) << child.exitStatus << " " << child.stderrText;
  return child.stderrText;
}

// The SDL window of the box: the one that is not the main window.
uint32_t BoxWindowId(uint32_t main) {
  for (uint32_t id = 1; id < 64; ++id)
    if (id != main && SDL_GetWindowFromID(id)) return id;
  return 0;
}

void PushWindowEvent(uint32_t window, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = window;
  SDL_PushEvent(&e);
}

TEST(SdlInputBoxTest, TheBoxLeavesTextInputAsItFoundIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string out = WithMainWindow([](Backend& sdl, uint32_t) {
    for (bool on : {true, false}) {
      sdl.SetTextInput(on);
      const uint32_t box = sdl.OpenInputBox(kBoxFrame, "Type:", "", nullptr);
      if (!box) _exit(5);
      const bool during = SDL_IsTextInputActive();
      sdl.CloseInputBox(box);
      std::fprintf(stderr, "[set %d during %d after %d]\n", on, during, SDL_IsTextInputActive() ? 1 : 0);
    }
  });
  for (const char* line : {"[set 1 during 1 after 1]", "[set 0 during 1 after 0]"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// A close of the main window while the box waits is the main loop's to act
// on once the box is gone; the main window's other events are not.
TEST(SdlInputBoxTest, AMainWindowCloseWaitsForTheMainLoop) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string out = WithMainWindow([](Backend& sdl, uint32_t main) {
    const uint32_t box = sdl.OpenInputBox(kBoxFrame, "Type:", "", nullptr);
    if (!box) _exit(5);
    InputBoxMessage message;
    while (sdl.NextInputBoxMessage(box, message)) {
    }
    PushWindowEvent(main, SDL_WINDOWEVENT_CLOSE);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = main;
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    PushWindowEvent(BoxWindowId(main), SDL_WINDOWEVENT_CLOSE);
    int boxCloses = 0;
    for (int i = 0; i < 20 && !boxCloses; ++i)
      while (sdl.NextInputBoxMessage(box, message)) boxCloses += message.kind == InputBoxMessage::Kind::Close;
    sdl.CloseInputBox(box);

    int closes = 0, clicks = 0;
    sdl.Pump();
    NativeEvent e;
    while (sdl.NextEvent(e, true)) {
      if (e.window != main) continue;
      closes += e.kind == NativeEventKind::Close;
      clicks += e.kind == NativeEventKind::ButtonDown;
    }
    std::fprintf(stderr, "[box closes %d; main loop: closes %d clicks %d]\n", boxCloses, closes, clicks);
  });
  EXPECT_NE(out.find("[box closes 1; main loop: closes 1 clicks 0]"), std::string::npos) << out;
}

// SDL's quit while the box waits is the display gone, as in the main loop:
// the box's own loop ends the program there, the settings saved, status 0.
// (Queued past the backend's watch, which would end it at once.)
TEST(SdlInputBoxTest, AQuitWhileTheBoxWaitsEndsTheProgramSaved) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string out = WithMainWindow([](Backend& sdl, uint32_t) {
    SetDisplayLostSave([] { std::fprintf(stderr, "[saved]\n"); });
    const uint32_t box = sdl.OpenInputBox(kBoxFrame, "Type:", "", nullptr);
    if (!box) _exit(5);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    if (SDL_PeepEvents(&quit, 1, SDL_ADDEVENT, 0, 0) != 1) _exit(6);
    InputBoxMessage message;
    for (int i = 0; i < 20; ++i) sdl.NextInputBoxMessage(box, message);
    sdl.CloseInputBox(box);
    std::fprintf(stderr, "[returned]\n");
  });
  EXPECT_NE(out.find("[saved]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[returned]"), std::string::npos) << out;
}

// The box destroyed by another client ends the program as the main window's
// loss does, at the first request about it: the settings saved, status 0.
TEST(SdlInputBoxTest, TheBoxDestroyedFromOutsideEndsTheProgramSaved) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string out = WithMainWindow([](Backend& sdl, uint32_t main) {
    SetDisplayLostSave([] { std::fprintf(stderr, "[saved]\n"); });
    const uint32_t box = sdl.OpenInputBox(kBoxFrame, "Type:", "", nullptr);
    if (!box) _exit(5);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(BoxWindowId(main)), &info)) _exit(6);
    Display* other = XOpenDisplay(nullptr);
    if (!other) _exit(7);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
    SDL_SetWindowTitle(SDL_GetWindowFromID(BoxWindowId(main)), "gone");
    XSync(info.info.x11.display, False);
    std::fprintf(stderr, "[returned]\n");
  });
  EXPECT_NE(out.find("[saved]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[returned]"), std::string::npos) << out;
}

}  // namespace
