// The SDL backend against a real X server (an Xvfb of its own), driven by
// xdotool.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KeyTranslation.h"
#include "SdlBackend.h"
#include "Sys.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

std::string XSocketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

int ConnectUnix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A display that closes its first `drops` connections at once, as an X server
// resetting while its last clients close does, and relays the later ones to
// the test's own server. Lives until the process ends; the number of the
// display, or -1. It listens on the abstract socket that Xlib tries before the
// file in /tmp/.X11-unix: nothing stays behind however the process ends.
int StartDroppingDisplay(int drops, std::atomic<int>* accepted) {
  const char* real = std::getenv("DISPLAY");
  if (!real || real[0] != ':') return -1;
  const std::string realPath = XSocketPath(std::atoi(real + 1));
  int listener = -1;
  int number = 61000 + getpid() % 1000;
  for (;; ++number) {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = XSocketPath(number);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0) break;
    const int error = errno;
    close(listener);
    // Another display of that number.
    if (error != EADDRINUSE || number > 63000) return -1;
  }
  if (listen(listener, 8) != 0) return -1;
  std::thread([=] {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<int> partner{-1};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) return;
      if (fds[0].revents & POLLIN) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ++*accepted <= drops ? -1 : ConnectUnix(realPath);
        if (server < 0) {
          close(client);
        } else {
          fds.push_back({client, POLLIN, 0});
          fds.push_back({server, POLLIN, 0});
          partner.push_back(server);
          partner.push_back(client);
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0 || write(partner[i], buffer, static_cast<size_t>(n)) != n) fds[i].fd = -1;
      }
    }
  }).detach();
  return number;
}


class SdlBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    // Without this SDL falls back to its offscreen driver when the display
    // does not answer, and the suite would pass without any X server.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The clicks come as soon as the window has the focus: SDL would take a
    // click it reads within 10 ms of the focus for the click that focused
    // the window, and drop it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    testsupport::PinGraphicsLibraries();
    backend_ = NewSdlBackend();
    if (!backend_->InitVideo()) {
      delete backend_;
      backend_ = nullptr;
      return;
    }
    SetBackend(backend_);
    window_ = backend_->CreateWindow({100, 100, 868, 1124});
    if (!window_) return;
    title_ = "shellplat-" + std::to_string(getpid());
    backend_->SetWindowTitle(window_, title_.c_str());
    hiddenAtCreation_ = !backend_->IsWindowVisible(window_);
    backend_->ShowWindow(window_);
    backend_->Pump();
    xwindow_.clear();
    xwindow_ = testsupport::FindAndFocusXWindow(title_);
  }

  static void TearDownTestSuite() {
    SetBackend(nullptr);
    delete backend_;
    backend_ = nullptr;
  }

  // Only a missing display skips: a display that does not answer, or a
  // window that cannot be made on it, is a failure.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display) GTEST_SKIP() << "no X display";
    ASSERT_NE(backend_, nullptr) << "SDL's video did not start on DISPLAY=" << display;
    ASSERT_NE(window_, 0u) << "no window on DISPLAY=" << display;
    Drain();
  }

  // Pumps until the condition holds or two seconds pass.
  static bool PumpUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
      backend_->Pump();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static bool KeyDown(uint8_t dik) {
    uint8_t state[256];
    return backend_->ReadKeyState(state) && state[dik] == 0x80;
  }

  // Pumps until an event of that kind arrives; the events before it are dropped.
  static bool WaitFor(NativeEventKind kind, NativeEvent& out) {
    return PumpUntil([&] {
      while (backend_->NextEvent(out, true))
        if (out.kind == kind) return true;
      return false;
    });
  }

  static void Drain() {
    backend_->Pump();
    NativeEvent e;
    while (backend_->NextEvent(e, true)) {
    }
    backend_->ClearKeyLatch();
  }

  static Backend* backend_;
  static uint32_t window_;
  static std::string title_;
  static std::string xwindow_;
  static bool hiddenAtCreation_;
};

Backend* SdlBackendTest::backend_ = nullptr;
uint32_t SdlBackendTest::window_ = 0;
std::string SdlBackendTest::title_;
std::string SdlBackendTest::xwindow_;
bool SdlBackendTest::hiddenAtCreation_ = false;

}  // namespace

TEST_F(SdlBackendTest, WindowIsCreatedHiddenAndShowsItsTitleAsUtf8) {
  EXPECT_TRUE(hiddenAtCreation_);
  EXPECT_TRUE(backend_->IsWindowVisible(window_));
  EXPECT_FALSE(xwindow_.empty());
  auto* sdl = static_cast<SDL_Window*>(backend_->NativeWindow(window_));
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
  backend_->SetWindowTitle(window_, "Kestrova \xA9");
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Kestrova \xC2\xA9");
  backend_->SetWindowTitle(window_, title_.c_str());
}

// What a desktop's panels leave, as it names it on the root window; the
// whole display where it names nothing, or nothing on the display. Each
// change is reported once, for a window placed before to be checked again.
TEST_F(SdlBackendTest, UsableAreaIsTheDesktopsWorkArea) {
  backend_->Pump();
  backend_->TakeScreenChange();
  const struct {
    const char* workArea;  // x, y, width, height; nil for none
    PlatformRect usable;
  } cases[] = {
      {"0, 30, 1280, 960", {30, 0, 990, 1280}},
      {"100, 0, 2000, 900", {0, 100, 900, 1280}},
      {"2000, 2000, 10, 10", {0, 0, 1024, 1280}},
      {nullptr, {0, 0, 1024, 1280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workArea ? c.workArea : "none");
    const std::string command =
        c.workArea ? std::string("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '") + c.workArea + "'"
                   : "xprop -root -remove _NET_WORKAREA";
    ASSERT_TRUE(testsupport::ToolSucceeds(command, std::chrono::seconds(10))) << command;
    EXPECT_TRUE(PumpUntil([] { return backend_->TakeScreenChange(); }));
    EXPECT_FALSE(backend_->TakeScreenChange());
    EXPECT_EQ(backend_->UsableArea(), c.usable);
  }
}

TEST_F(SdlBackendTest, ContentRectFullScreenAndBack) {
  int width = 0, height = 0;
  backend_->DisplaySize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  PlatformRect r;
  ASSERT_TRUE(backend_->GetContentRect(window_, r));
  EXPECT_EQ(r, (PlatformRect{100, 100, 868, 1124}));
  backend_->SetFullScreen(window_, true);
  EXPECT_TRUE(backend_->IsFullScreen(window_));
  ASSERT_TRUE(backend_->GetContentRect(window_, r));
  EXPECT_EQ(r, (PlatformRect{0, 0, 1024, 1280}));
  backend_->SetFullScreen(window_, false);
  EXPECT_FALSE(backend_->IsFullScreen(window_));
  ASSERT_TRUE(backend_->GetContentRect(window_, r));
  EXPECT_EQ(r, (PlatformRect{100, 100, 868, 1124}));
  int w = 0, h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(backend_->NativeWindow(window_)), &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  // Our own switches are not reported as the user's maximise or restore.
  backend_->Pump();
  NativeEvent e;
  while (backend_->NextEvent(e, true)) {
    EXPECT_NE(e.kind, NativeEventKind::Maximize);
    EXPECT_NE(e.kind, NativeEventKind::Restore);
  }
  testsupport::RunXdotool("windowfocus --sync " + xwindow_);
}

// (SDL's quit ends the program: SdlDisplayLossTest.)
TEST_F(SdlBackendTest, CloseRequestIsOneEvent) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = window_;
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  NativeEvent e;
  ASSERT_TRUE(backend_->NextEvent(e, false));
  EXPECT_EQ(e.kind, NativeEventKind::Close);
  ASSERT_TRUE(backend_->NextEvent(e, true));
  EXPECT_EQ(e.kind, NativeEventKind::Close);
  EXPECT_EQ(e.window, window_);
  EXPECT_FALSE(backend_->NextEvent(e, true));
}

TEST_F(SdlBackendTest, PostedMessagesComeFirst) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = window_;
  SDL_PushEvent(&close);
  backend_->PostMessage(16, window_);
  NativeEvent e;
  ASSERT_TRUE(backend_->NextEvent(e, true));
  EXPECT_EQ(e.kind, NativeEventKind::Posted);
  EXPECT_EQ(e.param, window_);
  ASSERT_TRUE(backend_->NextEvent(e, true));
  EXPECT_EQ(e.kind, NativeEventKind::Close);
}

TEST_F(SdlBackendTest, JoystickEventsStayInSdlsQueue) {
  SDL_Event joy{};
  joy.type = SDL_JOYBUTTONDOWN;
  ASSERT_EQ(SDL_PushEvent(&joy), 1);
  NativeEvent e;
  EXPECT_FALSE(backend_->NextEvent(e, true));
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONDOWN), 1);
  SDL_FlushEvent(SDL_JOYBUTTONDOWN);
}

TEST_F(SdlBackendTest, HeldKeyReadsDownWhileHeldAndUpAfter) {
  ASSERT_TRUE(testsupport::RunXdotool("keydown Left"));
  EXPECT_TRUE(PumpUntil([] { return KeyDown(0xCB); }));
  EXPECT_TRUE(backend_->IsKeyHeld(0xCB));
  EXPECT_FALSE(backend_->IsKeyHeld(0xCD));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(testsupport::RunXdotool("keyup Left"));
  backend_->ClearKeyLatch();
  EXPECT_TRUE(PumpUntil([] {
    backend_->ClearKeyLatch();
    return !KeyDown(0xCB);
  }));
  EXPECT_FALSE(backend_->IsKeyHeld(0xCB));
}

TEST_F(SdlBackendTest, CapsLockHeldReadsDown) {
  ASSERT_TRUE(testsupport::RunXdotool("keydown Caps_Lock"));
  EXPECT_TRUE(PumpUntil([] { return KeyDown(0x3A); }));
  ASSERT_TRUE(testsupport::RunXdotool("keyup Caps_Lock"));
  EXPECT_TRUE(PumpUntil([] {
    backend_->ClearKeyLatch();
    return !KeyDown(0x3A);
  }));
  // Put the toggle back where it was.
  testsupport::RunXdotool("key Caps_Lock");
  Drain();
}

TEST_F(SdlBackendTest, EscapeGivesKeyEvents) {
  ASSERT_TRUE(testsupport::RunXdotool("keydown Escape"));
  NativeEvent e;
  ASSERT_TRUE(WaitFor(NativeEventKind::KeyDown, e));
  EXPECT_EQ(e.scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(e.keyCode, SDLK_ESCAPE);
  EXPECT_EQ(e.window, window_);
  EXPECT_FALSE(e.repeat);
  uint32_t now = MonotonicMilliseconds();
  EXPECT_LE(e.timeMs, now);
  EXPECT_GT(e.timeMs + 5000, now);
  ASSERT_TRUE(testsupport::RunXdotool("keyup Escape"));
  ASSERT_TRUE(WaitFor(NativeEventKind::KeyUp, e));
  EXPECT_EQ(e.scancode, SDL_SCANCODE_ESCAPE);
}

// With text input on, the layout's characters come as Text events in
// Latin-1, each after the key down that made it, which defers its character;
// with it off, keys alone.
TEST_F(SdlBackendTest, TextInputGivesTheLayoutsCharactersInLatin1) {
  struct Seen {
    std::string text;
    int keyDowns = 0;
    int deferred = 0;
    int lastDown = 0;
    int firstTextScancode = -1;  // should name the key down before it
    int firstTextKeyDown = -2;
  };
  // Types with xdotool and takes events until the key downs and characters
  // expected have come (or two seconds pass).
  const auto typeAndCollect = [](const char* utf8, int keyDowns, size_t characters) {
    Seen seen;
    EXPECT_TRUE(testsupport::RunXdotool(std::string("type --delay 50 '") + utf8 + "'"));
    PumpUntil([&] {
      NativeEvent e;
      while (backend_->NextEvent(e, true)) {
        if (e.kind == NativeEventKind::KeyDown) {
          ++seen.keyDowns;
          seen.deferred += e.typesAsText;
          seen.lastDown = e.scancode;
        }
        if (e.kind == NativeEventKind::Text) {
          seen.text += static_cast<char>(e.param);
          if (seen.firstTextScancode < 0) {
            seen.firstTextScancode = e.scancode;
            seen.firstTextKeyDown = seen.lastDown;
          }
        }
      }
      return seen.keyDowns >= keyDowns && seen.text.size() >= characters;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Drain();
    return seen;
  };

  // A layout with its own key for ë, as its users have: xdotool's stand-in
  // key for a missing character is looked up too late by a slow reader.
  ASSERT_EQ(std::system("setxkbmap -layout al"), 0);
  backend_->SetTextInput(true);
  EXPECT_TRUE(SDL_IsTextInputActive());
  const Seen on = typeAndCollect("Zo\xC3\xAB", 3, 3);
  std::system("setxkbmap -layout us");
  EXPECT_EQ(on.text, "Zo\xEB");
  EXPECT_EQ(on.deferred, on.keyDowns);
  EXPECT_EQ(on.firstTextScancode, on.firstTextKeyDown);
  EXPECT_GT(on.firstTextScancode, 0);

  backend_->SetTextInput(false);
  EXPECT_FALSE(SDL_IsTextInputActive());
  const Seen off = typeAndCollect("ab", 2, 0);
  EXPECT_EQ(off.keyDowns, 2);
  EXPECT_EQ(off.text, "");
  EXPECT_EQ(off.deferred, 0);
}

TEST_F(SdlBackendTest, TapIsLatchedUntilTheLatchIsCleared) {
  ASSERT_TRUE(testsupport::RunXdotool("key a"));
  // One pump takes both the down and the up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(PumpUntil([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYUP, SDL_KEYUP) > 0; }));
  EXPECT_TRUE(KeyDown(0x1E));
  EXPECT_TRUE(backend_->IsKeyHeld(0x1E));
  backend_->ClearKeyLatch();
  backend_->Pump();
  EXPECT_FALSE(KeyDown(0x1E));
  EXPECT_FALSE(backend_->IsKeyHeld(0x1E));
}

TEST_F(SdlBackendTest, ClickGivesButtonEventsAtClientPoints) {
  ASSERT_TRUE(testsupport::RunXdotool("mousemove --window " + xwindow_ + " --sync 512 384 mousedown 1"));
  NativeEvent e;
  ASSERT_TRUE(WaitFor(NativeEventKind::ButtonDown, e));
  EXPECT_EQ(e.window, window_);
  EXPECT_EQ(e.x, 512);
  EXPECT_EQ(e.y, 384);
  EXPECT_TRUE(backend_->LeftButton());
  EXPECT_TRUE(IsLeftMouseButtonDown());
  int x = 0, y = 0;
  backend_->GlobalMouse(x, y);
  EXPECT_EQ(x, 100 + 512);
  EXPECT_EQ(y, 100 + 384);
  EXPECT_EQ(backend_->WindowAt(x, y), window_);
  EXPECT_EQ(backend_->WindowAt(5, 5), 0u);
  ASSERT_TRUE(testsupport::RunXdotool("mouseup 1"));
  ASSERT_TRUE(WaitFor(NativeEventKind::ButtonUp, e));
  EXPECT_FALSE(backend_->LeftButton());
}

TEST_F(SdlBackendTest, MotionIsTakenRelative) {
  ASSERT_TRUE(testsupport::RunXdotool("mousemove --window " + xwindow_ + " --sync 100 100"));
  backend_->Pump();
  int dx = 0, dy = 0;
  backend_->TakeMotion(dx, dy);
  ASSERT_TRUE(testsupport::RunXdotool("mousemove --window " + xwindow_ + " --sync 130 80"));
  int total_x = 0, total_y = 0;
  PumpUntil([&] {
    int mx = 0, my = 0;
    backend_->TakeMotion(mx, my);
    total_x += mx;
    total_y += my;
    return total_x == 30 && total_y == -20;
  });
  EXPECT_EQ(total_x, 30);
  EXPECT_EQ(total_y, -20);
}

TEST_F(SdlBackendTest, KeyboardFocusIsOurWindow) { EXPECT_EQ(backend_->FocusWindow(), window_); }

// A display whose first connections are dropped (an X server resetting as
// others close) is tried again, and video comes up on it, never on SDL's
// offscreen driver, which would run the program on with no window.
TEST(SdlBackendStartUp, ADroppedConnectionIsTriedAgainOnTheSameDisplay) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  auto r = testsupport::RunInChild([] {
    std::atomic<int> accepted{0};
    const int number = StartDroppingDisplay(2, &accepted);
    if (number < 0) std::_Exit(20);
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    Backend* backend = NewSdlBackend();
    const bool up = backend->InitVideo();
    std::printf("up %d, driver %s, dropped %d\n", up, up ? SDL_GetCurrentVideoDriver() : "-",
                std::min(accepted.load(), 2));
    delete backend;
  });
  EXPECT_EQ(r.exitStatus, 0) << "signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.stdoutText, "up 1, driver x11, dropped 2\n") << r.stderrText;
}

// Without a driver asked for, a display that cannot be opened is a failure
// that says so; the offscreen driver starts only when asked for.
TEST(SdlBackendStartUp, OffscreenVideoOnlyWhenAskedFor) {
  struct Case {
    const char* driver;  // SDL_VIDEODRIVER; nil for none
    const char* printed;
  };
  const Case cases[] = {
      {nullptr, "up 0, box cannot open the display\n"},
      {"offscreen", "up 1, driver offscreen\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver ? c.driver : "no driver asked for");
    auto r = testsupport::RunInChild([&] {
      int number = 62000 + getpid() % 1000;
      while (access(XSocketPath(number).c_str(), F_OK) == 0) ++number;
      setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
      if (c.driver)
        setenv("SDL_VIDEODRIVER", c.driver, 1);
      else
        unsetenv("SDL_VIDEODRIVER");
      testsupport::RecordingMessageBox boxes;
      Backend* backend = NewSdlBackend();
      if (backend->InitVideo())
        std::printf("up 1, driver %s\n", SDL_GetCurrentVideoDriver());
      else
        std::printf("up 0, box %s\n", boxes.boxes().empty() ? "none" : boxes.boxes()[0].caption.c_str());
      delete backend;
    });
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, c.printed) << r.stderrText;
  }
}

TEST(SdlBackendStartUp, VideoInitFailsWithoutADisplay) {
  auto r = testsupport::RunInChild([] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Backend* backend = NewSdlBackend();
    bool up = backend->InitVideo();
    bool created = backend->CreateWindow({0, 0, 10, 10}) != 0;
    delete backend;
    std::exit(!up && !created ? 0 : 1);
  });
  EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
}

// With no display named there is no server to wait for: video is tried once,
// so SDL's complaint about the missing Wayland runtime folder is printed once,
// on drivers that open a window only, and start-up fails saying so. A named
// Wayland display is still tried again.
TEST(SdlBackendStartUp, WithoutADisplayNamedVideoIsTriedOnceOnWindowingDriversOnly) {
  bool sdlHasWayland = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) sdlHasWayland |= std::string(SDL_GetVideoDriver(i)) == "wayland";
  struct Case {
    const char* display;         // nil: unset
    const char* waylandDisplay;  // nil: unset
    bool triedAgain;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"", "", false},
      {nullptr, "kestrova-no-such-display", true},
  };
  const auto setOrUnset = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
                 " WAYLAND_DISPLAY=" + (c.waylandDisplay ? c.waylandDisplay : "(unset)"));
    auto r = testsupport::RunInChild([&] {
      setOrUnset("DISPLAY", c.display);
      setOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
      unsetenv("SDL_VIDEODRIVER");
      // libwayland names the missing folder at each connection it tries.
      unsetenv("XDG_RUNTIME_DIR");
      std::string handed;  // each driver list handed to SDL, one a line
      SDL_AddHintCallback(
          SDL_HINT_VIDEODRIVER,
          [](void* seen, const char*, const char*, const char* value) {
            if (value && *value) *static_cast<std::string*>(seen) += std::string(value) + "\n";
          },
          &handed);
      testsupport::RecordingMessageBox boxes;
      Backend* backend = NewSdlBackend();
      const bool up = backend->InitVideo();
      std::printf("up %d, box %s\n%s", up, boxes.boxes().empty() ? "none" : boxes.boxes()[0].caption.c_str(),
                  handed.c_str());
      delete backend;
    });
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    const std::string firstLine = "up 0, box cannot open the display\n";
    ASSERT_EQ(r.stdoutText.substr(0, firstLine.size()), firstLine) << r.stdoutText << r.stderrText;
    const std::string handed = r.stdoutText.substr(firstLine.size());
    EXPECT_FALSE(handed.empty());
    std::string name;
    for (const char ch : handed) {
      if (ch != ',' && ch != '\n') {
        name += ch;
        continue;
      }
      EXPECT_TRUE(name != "offscreen" && name != "dummy" && name != "evdev") << name << " in " << handed;
      name.clear();
    }
    size_t complaints = 0;
    for (size_t at = r.stderrText.find("XDG_RUNTIME_DIR"); at != std::string::npos;
         at = r.stderrText.find("XDG_RUNTIME_DIR", at + 1))
      ++complaints;
    if (!sdlHasWayland)
      EXPECT_EQ(complaints, 0u) << r.stderrText;
    else if (c.triedAgain)
      EXPECT_GT(complaints, 1u) << r.stderrText;
    else
      EXPECT_EQ(complaints, 1u) << r.stderrText;
  }
}

// Found by GoogleTest's messages beside the type; this file's own.
static std::ostream& operator<<(std::ostream& out, const PlatformRect& r) {
  return out << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

namespace {

// The backend on an Xorg of the test's own (tests/xorg-wrap) whose screen
// RandR resizes, and whose dummy driver makes a second head beside the first,
// with no window manager: what it answers of the screen, and where it puts a
// full-screen window, as the screen changes.
class SdlBackendScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!std::getenv("DUVUVU_XORG_SCREEN")) GTEST_SKIP() << "runs on its ctest entry's Xorg, whose screen RandR resizes";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    testsupport::PinGraphicsLibraries();
    backend_.reset(NewSdlBackend());
    ASSERT_TRUE(backend_->InitVideo());
    previous_ = SetBackend(backend_.get());
  }

  void TearDown() override {
    if (backend_) SetBackend(previous_);
  }

  static void Xrandr(const std::string& arguments) {
    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr " + arguments, std::chrono::seconds(20))) << "xrandr " << arguments;
  }

  // The second head, 1024 x 768, to the right of the first.
  static void AddTheSecondHead(const std::string& more = "") {
    ASSERT_NO_FATAL_FAILURE(Xrandr("--addmode DUMMY1 1024x768"));
    ASSERT_NO_FATAL_FAILURE(Xrandr("--output DUMMY1 --mode 1024x768 --right-of DUMMY0 " + more));
  }

  // The main display (its size; its place shows in the usable area) and its
  // usable area, once the backend has told of the change.
  void ExpectTheScreen(const PlatformRect& main, const PlatformRect& usable, bool changed = true) {
    PlatformRect seen, seenUsable;
    bool told = !changed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      backend_->Pump();
      told = backend_->TakeScreenChange() || told;
      int width = 0, height = 0;
      backend_->DisplaySize(width, height);
      seen = PlatformRect{0, 0, height, width};
      seenUsable = backend_->UsableArea();
      if (told && seen == PlatformRect{0, 0, main.bottom - main.top, main.right - main.left} && seenUsable == usable)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "told of the change: " << told << "; the main display is " << seen.right << " x " << seen.bottom
                  << ", usable " << seenUsable << "; wanted " << main << ", usable " << usable;
  }

  // Pumps until the window's content stands there.
  void ExpectTheWindowAt(uint32_t window, const PlatformRect& wanted) {
    PlatformRect r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      backend_->Pump();
      if (backend_->GetContentRect(window, r) && r == wanted) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "the window stands at " << r << ", wanted at " << wanted;
  }

  std::unique_ptr<Backend> backend_;
  Backend* previous_ = nullptr;
};

}  // namespace

// Larger as well as smaller, a head added, moved or made primary, the
// desktop's work area, a head removed: each change is told, and the screen
// read as it then stands.
TEST_F(SdlBackendScreensTest, TheScreenIsReadAsItStandsAtEachChange) {
  const PlatformRect first{0, 0, 1024, 1280};
  const PlatformRect second{0, 1280, 768, 2304};
  ExpectTheScreen(first, first, false);
  const struct {
    const char* what;
    std::function<void()> change;
    PlatformRect main, usable;
  } steps[] = {
      {"grown", [] { Xrandr("-s 1920x1080"); }, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}},
      {"made smaller", [] { Xrandr("-s 800x600"); }, {0, 0, 600, 800}, {0, 0, 600, 800}},
      {"ten quick changes", [] { for (const char* size : {"1024x768", "1920x1080", "640x480", "1600x1200", "800x600",
                                                          "1920x1080", "1024x768", "1600x900", "640x480", "1280x1024"})
                                   Xrandr(std::string("-s ") + size); },
       first, first},
      {"a second head made primary", [] { AddTheSecondHead("--primary"); }, second, second},
      {"the first made primary again", [] { Xrandr("--output DUMMY0 --primary"); }, first, first},
      {"a work area over both",
       [] { ASSERT_EQ(std::system("timeout 10 xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 30, 2304, 994'"), 0); },
       first, {30, 0, 1024, 1280}},
      {"the second primary again", [] { Xrandr("--output DUMMY1 --primary"); }, second, {30, 1280, 768, 2304}},
      {"the second moved down", [] { Xrandr("--output DUMMY1 --pos 1280x200"); }, {200, 1280, 968, 2304},
       {200, 1280, 968, 2304}},
      {"the second removed", [] { Xrandr("--output DUMMY1 --off"); }, first, {30, 0, 1024, 1280}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    backend_->Pump();
    backend_->TakeScreenChange();
    ASSERT_NO_FATAL_FAILURE(step.change());
    ExpectTheScreen(step.main, step.usable);
  }
}

// Without a window manager nothing else moves a full-screen window: it
// covers its head as it stands when asked again (a grown screen), follows a
// head made smaller by itself, and goes to the head that is left when its
// own is removed.
TEST_F(SdlBackendScreensTest, AFullScreenWindowCoversItsHeadAsItNowStands) {
  const uint32_t window = backend_->CreateWindow({100, 100, 580, 740});
  ASSERT_NE(window, 0u);
  backend_->ShowWindow(window);
  backend_->SetFullScreen(window, true);
  ExpectTheWindowAt(window, {0, 0, 1024, 1280});

  ASSERT_NO_FATAL_FAILURE(Xrandr("-s 800x600"));
  ExpectTheWindowAt(window, {0, 0, 600, 800});
  ASSERT_NO_FATAL_FAILURE(Xrandr("-s 1920x1080"));
  ExpectTheScreen({0, 0, 1080, 1920}, {0, 0, 1080, 1920});
  backend_->SetFullScreen(window, true);
  ExpectTheWindowAt(window, {0, 0, 1080, 1920});

  // Windowed on the second head, then full screen there.
  ASSERT_NO_FATAL_FAILURE(Xrandr("-s 1280x1024"));
  ASSERT_NO_FATAL_FAILURE(AddTheSecondHead());
  ExpectTheScreen({0, 0, 1024, 1280}, {0, 0, 1024, 1280});
  backend_->SetFullScreen(window, false);
  ExpectTheWindowAt(window, {100, 100, 580, 740});
  backend_->SetContentRect(window, {100, 1400, 580, 2040});
  ExpectTheWindowAt(window, {100, 1400, 580, 2040});
  backend_->SetFullScreen(window, true);
  ExpectTheWindowAt(window, {0, 1280, 768, 2304});

  ASSERT_NO_FATAL_FAILURE(Xrandr("--output DUMMY1 --off"));
  ExpectTheWindowAt(window, {0, 0, 1024, 1280});
  EXPECT_TRUE(backend_->IsFullScreen(window));
  backend_->DestroyWindow(window);
}
