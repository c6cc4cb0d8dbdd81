#include "SdlBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "DisplayLoss.h"
#include "FullScreenWatch.h"
#include "KeyTranslation.h"
#include "PlayersChangeWatch.h"
#include "ScreenLayout.h"
#include "ShowWatch.h"
#include "Sys.h"
#include "WaylandConnection.h"
#include "XConnection.h"
#include "XScreens.h"
#include "XWindowState.h"

namespace {

// SDL's drivers that open no window: offscreen, dummy, and evdev, its dummy
// driver that reads the console's keys.
bool OpensNoWindow(const std::string& name) { return name == "offscreen" || name == "dummy" || name == "evdev"; }

bool Named(const char* variable) {
  const std::optional<std::string> value = GetEnvironment(variable);
  return value && !value->empty();
}

// The video drivers to try: the ones asked for (SDL_VIDEODRIVER; the tests
// ask for "offscreen"); else x11 when DISPLAY names a server; else every one
// that opens a window. SDL's own fallback to a windowless driver would run the
// game on with no window, no message and nothing to stop it by.
std::string VideoDrivers() {
  if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); asked && *asked) return asked;
  if (Named("DISPLAY")) return "x11";
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (OpensNoWindow(name)) continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  return drivers;
}

// An X server can reset a connection that arrives while others close: a few
// tries, a fifth of a second apart, before the display counts as unreachable.
// With no display named there is no server to wait for: one try, and SDL's
// complaints are printed once.
constexpr int kVideoAttempts = 5;
constexpr uint32_t kVideoRetryMs = 200;

int VideoAttempts() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY") ? kVideoAttempts : 1; }

// GL's start on a display waits on it as the video's does, and Mesa's GLX
// crashes on a connection cut under it: loaded with the video, where the
// grace ends the program at once (DisplayLoss.h), not later with the
// window, where the preferences wait to be saved.
bool gGLLoadedWithVideo = false;

void LoadGLWithVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) return;
  // Where it fails, the window's making says why.
  gGLLoadedWithVideo = SDL_GL_LoadLibrary(nullptr) == 0;
}

}  // namespace

bool StartSdlVideo() {
  const std::string drivers = VideoDrivers();
  if (drivers.empty()) {
    SDL_SetError("no video driver");
    return false;
  }
  // A display connection the server drops must fail its write, not end the
  // process: the retry below and the lost-display save depend on that.
  signal(SIGPIPE, SIG_IGN);
  // Mesa writes its shader cache from a thread at idle priority, and its exit
  // handler joins that thread: a busy machine starves it, so the exit waited
  // seconds past the save. The game's few shaders build without the cache.
  // A setting of the player's own stands.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  // A display that stops answering holds the start inside the connection's
  // open: the grace after a shutdown signal cuts that one too.
  CatchCutXConnections();
  SearchDisplaySockets(true);
  const int attempts = VideoAttempts();
  bool up = false;
  for (int attempt = 0; attempt < attempts && !up; ++attempt) {
    if (attempt > 0) SDL_Delay(kVideoRetryMs);  // real time, whatever clock a test put in
    MarkVideoStarting(true);
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (up) LoadGLWithVideo();
    MarkVideoStarting(false);
    // Failed or not, a start whose connection the grace cut ends here.
    EndIfDisplaysCut();
  }
  // Back to what the environment says, for a later start of video.
  const std::string reason = SDL_GetError();
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!up) SDL_SetError("%s", reason.c_str());
  return up;
}

void StopSdlVideo() {
  if (gGLLoadedWithVideo) SDL_GL_UnloadLibrary();
  gGLLoadedWithVideo = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

struct WindowState {
  SDL_Window* window = nullptr;
  bool fullScreen = false;
  PlatformRect windowed;      // the rectangle to go back to from full screen
  bool userMaximized = false;  // a Maximize was reported; its Restore will be too
  bool leftFullScreenHidden = false;  // placed again once shown
  bool shown = false;  // by the program: shown and not hidden since
  // Hidden by the program in full screen on Wayland, and left in sight.
  bool keptUp = false;
  // A windowed place asked while the desktop kept the window out of sight,
  // which some window managers never apply to a hidden window: asked again
  // once the window is in view, where it is not there.
  bool placeOnReturn = false;
  PlatformRect asked;
  // What the server was last asked for the window itself (the frame's place
  // where a manager frames it), and the frame's thickness as last named: a
  // manager names none for a window it has let go.
  PlatformRect sent;
  int frameTop = 0, frameLeft = 0;
  FullScreenWatch fullScreenWatch;
  // The server told of the window sized to a head since full screen was
  // last asked: it stood in full screen, though perhaps only between looks.
  bool coveredSince = false;
  ShowWatch showWatch;
  // The window stood where the place watched asked, at a read or by the
  // server's events, since the place was asked.
  bool placedSince = false;
  // Whether the window manager's full-screen state is the player's change,
  // made through the manager, which stands, or a request of ours on its way.
  PlayersChangeWatch playersChange;
  // Mapped in full screen by the program: once the manager shows it so, it
  // is told the windowed place to give back (TellWindowedPlace).
  bool windowedPlaceToTell = false;
  // The server's rectangle, read at most once a pump.
  bool serverRectRead = false;
  PlatformRect serverRect;
};

// How long ShowWindow waits for the window manager to let go of a window
// the program hid and to map it again: one that shows it does both well
// within that, even on a busy machine.
constexpr uint32_t kMapWaitMs = 1000;


// Joystick and controller events stay in SDL's queue for the joystick layer,
// so the shell reads only the types below them.
constexpr Uint32 kLastShellEvent = SDL_JOYAXISMOTION - 1;

// SDL's pump, once the compositor is known to be there still.
void PumpEventsOf(SDL_Window* window) {
  EndIfCompositorGone(window);
  SDL_PumpEvents();
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    for (auto& [id, state] : windows_) {
      UnwatchXWindow(state.window);
      ForgetWaylandWindow(state.window);
      SDL_DestroyWindow(state.window);
    }
    if (videoUp_) {
      CloseXScreens();
      StopWatchingXConnection();
      ForgetWaylandConnection();
      SDL_DelEventWatch(&SdlBackend::Watch, this);
      StopSdlVideo();
      SDL_ResetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE);
      SDL_ResetHint(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP);
      SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    }
  }

  bool InitVideo() override {
    if (videoUp_) return true;
    // SDL adds no signal handlers: the program's own (CatchShutdownSignals) stay.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Nor a quit after the close of its last window: a close is the
    // player's request, and an SDL_QUIT then only tells of a display lost
    // (SDL's Wayland driver says so by nothing else).
    SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
    // SDL fakes a warp of the hidden pointer on Wayland by locking it in the
    // window, and warps it itself at each full-screen change: the pointer
    // stayed locked after one, and the game's cursor still.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP, "0", SDL_HINT_OVERRIDE);
    // A click-to-focus window manager focuses the window with the player's
    // click and then hands the click on to it: SDL would drop that click as
    // coming too soon after the focus, so a click on a window not yet focused
    // did nothing.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_OVERRIDE);
    if (!StartSdlVideo()) {
      std::string reason = SDL_GetError();
      if (const std::optional<std::string> display = GetEnvironment("DISPLAY"))
        reason += " (DISPLAY=" + *display + ")";
      ShowMessageBox("cannot open the display", reason.c_str());
      return false;
    }
    if (TextInputOn())
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
    // SDL reads its displays only at its start: on X the heads are read
    // from the server itself, as they stand at each change. Where that
    // connection does not open, SDL's displays stand in.
    onX_ = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && OpenXScreens();
    onWayland_ = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
    // The window manager's word of where the window stands, which SDL keeps
    // to itself where it tells of no move (NoteManagersWord).
    SDL_EventState(SDL_SYSWMEVENT, onX_ ? SDL_ENABLE : SDL_DISABLE);
    SDL_AddEventWatch(&SdlBackend::Watch, this);
    videoUp_ = true;
    return true;
  }

  void Pump() override {
    if (!videoUp_) return;
    PumpEventsOf(AnyWindow());
    // Touch, gesture, clipboard and drop events have no reader; keep the
    // queue from filling with them.
    SDL_FlushEvents(SDL_FINGERDOWN, SDL_DROPCOMPLETE);
    SDL_FlushEvent(SDL_SYSWMEVENT);
    for (auto& [id, state] : windows_) state.serverRectRead = false;
    const bool screenChange = TakeXScreenChange();
    // Before a screen change asks full screen again: a window manager that
    // changes its work area as the player leaves full screen (kwin_x11)
    // would otherwise have the game ask it back.
    for (auto& [id, state] : windows_) FollowPlayersFullScreen(state, screenChange);
    for (auto& [id, state] : windows_) FollowPlayersWaylandFullScreen(state);
    if (screenChange) NoteScreenChange();
    if (fullScreenToCheck_) {
      fullScreenToCheck_ = false;
      KeepFullScreenWindowsOnTheScreen();
    }
    // A window the window manager mapped only after ShowWindow gave up on it.
    for (auto& [id, state] : windows_)
      if (state.leftFullScreenHidden && (SDL_GetWindowFlags(state.window) & SDL_WINDOW_SHOWN) != 0)
        PlaceAgainOnceShown(state);
    for (auto& [id, state] : windows_) FollowUp(id, state);
  }

  bool NextEvent(NativeEvent& out, bool remove) override {
    if (TakePosted(out, remove)) return true;
    if (!videoUp_) return false;
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, kLastShellEvent) == 1) {
      // Text comes a character at a time: its event stays queued until the
      // last one is taken.
      bool last = true;
      const bool meaningful = ev.type == SDL_TEXTINPUT ? ConvertText(ev, out, &last) : Convert(ev, out, remove);
      if (!meaningful || (remove && last)) {
        SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, kLastShellEvent);
        textTaken_ = 0;
      } else if (remove) {
        ++textTaken_;
      }
      if (meaningful) {
        if (remove && out.kind == NativeEventKind::KeyDown) {
          lastKeyScancode_ = out.scancode;
          lastKeyCode_ = out.keyCode;
        }
        return true;
      }
    }
    return false;
  }

  bool ReadKeyState(uint8_t dik[256]) override {
    std::memset(dik, 0, 256);
    if (!videoUp_) return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return false;
    for (const ScancodePair& p : MappedScancodes())
      if (p.scancode < count && (state[p.scancode] || latched_[p.scancode])) dik[p.dik] = 0x80;
    return true;
  }

  bool IsKeyHeld(uint8_t dik) override {
    if (!videoUp_) return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return false;
    for (uint16_t sc : ScancodesOf(dik))
      if (sc < count && (state[sc] || latched_[sc])) return true;
    return false;
  }

  void ClearKeyLatch() override { std::memset(latched_, 0, sizeof latched_); }

  bool TakeMotion(int& dx, int& dy) override {
    dx = dy = 0;
    if (!videoUp_) return false;
    SDL_GetRelativeMouseState(&dx, &dy);
    return true;
  }

  // SDL's X11 global pointer is re-read only after raw input events, and
  // synthetic pointer moves (XTEST: remote desktops, input tools) send none
  // for motion, so it can stay where the button went down for a whole drag.
  // Over one of our windows, that window's pointer, which ordinary motion
  // events keep current (also outside it while a press captures the mouse),
  // gives the position instead.
  void GlobalMouse(int& x, int& y) override {
    x = y = 0;
    if (!videoUp_) return;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_Window* focus = SDL_GetMouseFocus();
    PlatformRect content;
    if (focus && GetContentRect(SDL_GetWindowID(focus), content)) {
      int wx = 0, wy = 0;
      SDL_GetMouseState(&wx, &wy);
      x = content.left + wx;
      y = content.top + wy;
    }
  }

  bool LeftButton() override {
    if (!videoUp_ || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
  }

  uint32_t CreateWindow(const PlatformRect& content) override {
    if (!videoUp_) return 0;
    int w = std::max(1, content.right - content.left);
    int h = std::max(1, content.bottom - content.top);
    // Never resizable, so dragging a border cannot change the size.
    SDL_Window* window = SDL_CreateWindow("", content.left, content.top, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      // The grace cut the display while the window was being made.
      EndIfDisplaysCut();
      return 0;
    }
    uint32_t id = SDL_GetWindowID(window);
    if (id == 0) {
      SDL_DestroyWindow(window);
      return 0;
    }
    WatchXWindow(window);
    WindowState state;
    state.window = window;
    state.windowed = content;
    state.asked = content;
    state.sent = content;
    windows_[id] = state;
    AddToOrder(id);
    return id;
  }

  void DestroyWindow(uint32_t id) override {
    WindowState* s = Find(id);
    if (!s) return;
    UnwatchXWindow(s->window);
    ForgetWaylandWindow(s->window);
    SDL_DestroyWindow(s->window);
    windows_.erase(id);
    RemoveFromOrder(id);
  }

  void ShowWindow(uint32_t id) override {
    WindowState* s = Find(id);
    if (!s) return;
    s->keptUp = false;
    s->fullScreenWatch.Stop();
    s->showWatch.Stop();
    const uint32_t start = SDL_GetTicks();
    // A window manager still letting go of a window the program hid drops a
    // map or a place asked meanwhile (icewm): the show waits for it, within
    // its one bound, and what was asked since the hide is asked again.
    if (onX_ && !s->shown && XMapStateOf(s->window) == XMapState::Unmapped)
      WaitUntilXWindowLetGo(s->window, kMapWaitMs);
    // A window manager forgets a window's full screen when it is hidden.
    if (s->fullScreen && onX_) RequestXFullScreen(s->window, true, HiddenByDesktop(*s));
    s->shown = true;
    Requested(*s);
    // Asked anew where it stands elsewhere than asked last, or where the
    // manager has named no frame yet: the place it maps at is then its own.
    PlatformRect standing;
    NoteFrame(*s);
    const bool estimated = !s->fullScreen && onX_ && EstimateUnnamedFrame(*s, SDL_GetTicks() - start);
    if (!s->fullScreen && onX_ && ReadServerRect(*s, standing) &&
        (estimated || !(standing == s->sent) || (s->frameTop == 0 && s->frameLeft == 0)))
      Place(*s, s->asked);
    if (s->fullScreen) StartFullScreenWatch(*s);
    s->windowedPlaceToTell = s->fullScreen;
    const uint32_t waited = SDL_GetTicks() - start;
    // SDL would wait for the map without a bound. A window mapped later is
    // marked shown by SDL's own MapNotify.
    const XMapState mapped = MapXWindow(s->window, waited < kMapWaitMs ? kMapWaitMs - waited : 0);
    // The manager's moment counts from the map, however long the show waited.
    s->playersChange.Requested(SDL_GetTicks());
    s->showWatch.Shown(SDL_GetTicks());
    if (!s->fullScreen) WatchPlace(*s, s->asked);
    if (mapped == XMapState::Unmapped) return;
    // Mapped where it was asked, it has stood there: SDL, which made it
    // there, tells of no move, and the loop may pump only a second later,
    // after a move of the player's that is then not to be undone.
    PlatformRect mappedAt;
    Requested(*s);
    if (!s->fullScreen && ReadServerRect(*s, mappedAt) && mappedAt == s->asked) s->placedSince = true;
    if (s->fullScreen) LiftSizeLimitsOnceMapped(*s);
    // A cut found there would hold the show in SDL for good (DisplayLoss.h).
    if (onWayland_) EndIfDisplaysCut();
    MarkShowWaitsOnCompositor(onWayland_);
    // Unmapped again since the look above, it is left to the show watch.
    const XMapState shown = ShowXWindowIfMapped(s->window);
    if (shown == XMapState::NotOnX) SDL_ShowWindow(s->window);
    MarkShowWaitsOnCompositor(false);
    if (shown == XMapState::Unmapped) return;
    AskWhenWaylandDrawn(s->window);
    // Shown in full screen, the window floats at its windowed size once out.
    const PlatformRect& fixed = s->fullScreen ? s->windowed : s->asked;
    NameFixedWaylandSize(s->window, std::max(1, fixed.right - fixed.left), std::max(1, fixed.bottom - fixed.top));
    // SDL reads the frame a window manager named while mapping the window
    // only with the events queued since. Noted for a place asked later from
    // full screen, where the manager names none: a game started in full
    // screen and taken out of it by the player was placed without it, and
    // moved a second later.
    PumpEventsOf(s->window);
    NoteFrame(*s);
    PlaceAgainOnceShown(*s);
    Requested(*s);
    PlaceInsideTheNewFrame(*s);
  }

  void HideWindow(uint32_t id) override {
    WindowState* s = Find(id);
    if (!s) return;
    NoteWhereItStands(*s);
    s->shown = false;
    s->placeOnReturn = false;
    s->fullScreenWatch.Stop();
    s->showWatch.Stop();
    s->playersChange.Requested(SDL_GetTicks());
    Requested(*s);
    // A window hidden in full screen and shown again windowed leaves weston's
    // black full-screen backdrop over the desktop, the window out of reach
    // below it: on Wayland it stays in sight until the program shows it again
    // (or destroys it), so that it leaves full screen in sight.
    if (onWayland_ && s->fullScreen && (SDL_GetWindowFlags(s->window) & SDL_WINDOW_SHOWN) != 0) {
      s->keptUp = true;
      return;
    }
    SDL_HideWindow(s->window);
  }

  bool IsWindowHiddenByDesktop(uint32_t id) override {
    WindowState* s = Find(id);
    return s && HiddenByDesktop(*s);
  }

  void RaiseWindow(uint32_t id) override {
    WindowState* s = Find(id);
    if (!s) return;
    SDL_RaiseWindow(s->window);
    MoveToFront(id);
  }

  bool IsWindowVisible(uint32_t id) override {
    WindowState* s = Find(id);
    return s && !s->keptUp && (SDL_GetWindowFlags(s->window) & SDL_WINDOW_SHOWN) != 0;
  }

  void SetWindowTitle(uint32_t id, const char* latin1) override {
    if (WindowState* s = Find(id)) SDL_SetWindowTitle(s->window, Latin1ToUtf8(latin1).c_str());
  }

  // Where the window stands, in full screen too (a window manager may put a
  // full-screen window on a head other than the main one, of another size),
  // as the server has it: SDL keeps the size it asked for last, which a
  // window manager may not have applied.
  bool GetContentRect(uint32_t id, PlatformRect& out) override {
    WindowState* s = Find(id);
    if (!s) return false;
    if (ReadServerRect(*s, out)) return true;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(s->window, &x, &y);
    SDL_GetWindowSize(s->window, &w, &h);
    out = PlatformRect{y, x, y + h, x + w};
    return true;
  }

  void SetContentRect(uint32_t id, const PlatformRect& content) override {
    WindowState* s = Find(id);
    if (!s) return;
    EndWithdrawal(*s);
    if (!s->fullScreen) s->windowed = content;
    s->asked = content;
    s->placeOnReturn = !s->fullScreen && HiddenByDesktop(*s);
    Place(*s, content);
    if (!s->fullScreen) WatchPlace(*s, content);
  }

  PlatformRect Borders(uint32_t id) override {
    WindowState* s = Find(id);
    PlatformRect b;
    if (!s || s->fullScreen) return b;
    if (SDL_GetWindowBordersSize(s->window, &b.top, &b.left, &b.bottom, &b.right) != 0) return PlatformRect{};
    return b;
  }

  void SetFullScreen(uint32_t id, bool on) override {
    WindowState* s = Find(id);
    if (!s) return;
    EndWithdrawal(*s);
    if (s->fullScreen == on) {
      // Asked again: the head may have grown, moved or gone since.
      if (on) CoverItsHead(id, *s);
      return;
    }
    s->fullScreen = on;
    s->playersChange.Requested(SDL_GetTicks());
    s->showWatch.Stop();
    Requested(*s);
    // Full screen is only a request to the window manager; without one
    // nothing would move, so the window first covers its head itself. One
    // that handles full screen places the window itself, and gives back the
    // size it had before when full screen ends: sized to its head, the
    // window would come back with its frame off the screen.
    const bool managerPlaces = onX_ && XWindowManagerHandlesFullScreen(s->window);
    if (on && !managerPlaces) {
      PlatformRect r;
      if (GetContentRect(id, r)) {
        const PlatformRect head = HeadOf(Layout(), r);
        if (!Empty(head)) {
          Place(*s, head);
        }
      }
    }
    // On X the window manager is asked directly: SDL would size the window,
    // and hold the pointer, by its displays as they stood at its start.
    // A window kept out of sight by the desktop is still the window
    // manager's: it hears of the change at once and shows it on return.
    const bool managed = HiddenByDesktop(*s);
    if (!onX_ || !RequestXFullScreen(s->window, on, managed))
      SDL_SetWindowFullscreen(s->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (on) {
      s->placeOnReturn = false;
      StartFullScreenWatch(*s);
    } else {
      s->fullScreenWatch.Stop();
      s->asked = s->windowed;
      s->placeOnReturn = managed;
      s->leftFullScreenHidden = (SDL_GetWindowFlags(s->window) & SDL_WINDOW_SHOWN) == 0 && !managed;
      // Without a window manager SDL keeps the full-screen size.
      Place(*s, s->windowed);
      WatchPlace(*s, s->windowed);
    }
    Requested(*s);
    // The state changes this causes are ours, not the user's.
    PumpEventsOf(s->window);
    SDL_FilterEvents(&SdlBackend::DropOwnStateChange, &id);
  }

  bool IsFullScreen(uint32_t id) override {
    WindowState* s = Find(id);
    return s && s->fullScreen;
  }

  PlatformRect MainDisplay() override { return MainHead(Layout()); }

  PlatformRect UsableArea() override { return MainUsableArea(Layout()); }

  bool TakeScreenChange() override {
    const bool changed = screenChanged_;
    screenChanged_ = false;
    return changed;
  }

  uint32_t FocusWindow() override {
    if (!videoUp_) return 0;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (!focus) return 0;
    uint32_t id = SDL_GetWindowID(focus);
    return Find(id) ? id : 0;
  }

  void* NativeWindow(uint32_t id) override {
    WindowState* s = Find(id);
    return s ? s->window : nullptr;
  }

 protected:
  void CursorCountChanged(bool, int count) override {
    if (videoUp_) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  }

  void TextInputChanged(bool on) override {
    if (!videoUp_) return;
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

 private:
  WindowState* Find(uint32_t id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // All of them share SDL's one display connection.
  SDL_Window* AnyWindow() const { return windows_.empty() ? nullptr : windows_.begin()->second.window; }

  static bool Empty(const PlatformRect& r) { return r.right <= r.left || r.bottom <= r.top; }

  // Read from the X server as it stands now: SDL's flags tell of the unmap
  // only after the next pump, and some window managers keep a window on
  // another desktop, or minimized, mapped.
  static bool HiddenByDesktop(const WindowState& s) {
    if (!s.shown || s.fullScreenWatch.Withdrawn()) return false;
    XWindowView view;
    if (ReadXWindowView(s.window, view)) return IsAway(view);
    return (SDL_GetWindowFlags(s.window) & (SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED)) != SDL_WINDOW_SHOWN;
  }

  static bool ReadServerRect(WindowState& s, PlatformRect& out) {
    if (!s.serverRectRead) {
      if (!ReadXContentRect(s.window, s.serverRect)) return false;
      s.serverRectRead = true;
    }
    out = s.serverRect;
    return true;
  }

  // After each request of ours, the server's rectangle is read anew.
  static void Requested(WindowState& s) { s.serverRectRead = false; }

  // On X the window is asked for its place and size directly: SDL raises
  // the window with a new size, which some window managers take for the
  // player's call to bring a window on another desktop, or minimized, into
  // view; it waits for the window manager's answer; and it keeps the size
  // asked for as the window's, answered or not (and drops the pointer's
  // moves beyond it). Its record follows the server's events instead.
  static void Place(WindowState& s, const PlatformRect& content) {
    const int width = std::max(1, content.right - content.left);
    const int height = std::max(1, content.bottom - content.top);
    NoteFrame(s);
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(s.window, &top, &left, nullptr, nullptr);
    if (!top && !left && XWindowManagerRuns(s.window)) {
      // Let go for a hide, or held in full screen, the window is framed
      // again at its show.
      top = s.frameTop;
      left = s.frameLeft;
    }
    // A window whose frame the manager has yet to name (never shown, or
    // shown in full screen alone) is asked for at its own place: a manager
    // that puts the frame's corner where the content was asked for showed it
    // low and right of its place, and it moved there once the frame was
    // named, a moment after the player first saw it.
    const bool ownPlace = top == 0 && left == 0;
    s.sent = PlatformRect{content.top - top, content.left - left, content.top - top + height, content.left - left + width};
    if (!AskXWindowPlace(s.window, content.left - left, content.top - top, width, height, ownPlace)) {
      SDL_SetWindowSize(s.window, width, height);
      SDL_SetWindowPosition(s.window, content.left, content.top);
      if (!s.fullScreen) NameFixedWaylandSize(s.window, width, height);
    }
    // SDL's record as the server's events tell it.
    PumpEventsOf(s.window);
    Requested(s);
  }

  // The frame's thickness as the window manager names it, kept while it
  // names none: a window it has let go, or holds in full screen, has none.
  static void NoteFrame(WindowState& s) {
    int top = 0, left = 0;
    if (!FrameThickness(s, &top, &left) || (top == 0 && left == 0)) return;
    s.frameTop = top;
    s.frameLeft = left;
  }

  // A manager that names no frame (i3) puts its frame's corner where the
  // window stands as it maps it, whatever gravity the window names: asked
  // at the content's own place, the window showed low and right of it, and
  // moved once the frame was read. Its estimate of the frame, asked before
  // the first map within the show's one bound, lets the window stand at the
  // frame's corner instead. True where the frame was unknown and is now.
  static bool EstimateUnnamedFrame(WindowState& s, uint32_t waited) {
    int top = 0, left = 0;
    if (s.frameTop != 0 || s.frameLeft != 0 || !XWindowManagerNamesNoFrames(s.window) ||
        !EstimateXFrame(s.window, waited < kMapWaitMs ? kMapWaitMs - waited : 0, &top, &left) ||
        (top == 0 && left == 0))
      return false;
    s.frameTop = top;
    s.frameLeft = left;
    return true;
  }

  // The frame's thickness as SDL has it from the manager's naming, or as
  // the server has it where the manager frames the window without naming
  // the frame (i3). False where it cannot be read.
  static bool FrameThickness(const WindowState& s, int* top, int* left) {
    *top = *left = 0;
    if (SDL_GetWindowBordersSize(s.window, top, left, nullptr, nullptr) != 0) return false;
    if (*top == 0 && *left == 0 && !XUnnamedFrameOffset(s.window, top, left)) *top = *left = 0;
    return true;
  }

  // At each pump, without waiting on the window manager: what it has left
  // undone of our requests is asked again, a bounded number of times.
  void FollowUp(uint32_t id, WindowState& s) {
    if (!s.shown) return;
    const uint32_t now = SDL_GetTicks();
    if (s.placeOnReturn && !s.fullScreen && !HiddenByDesktop(s)) PlaceAgainOnReturn(s);
    if (s.fullScreen && s.fullScreenWatch.Due(now)) FollowFullScreen(id, s, now);
    // A window withdrawn to be shown anew in full screen is the full-screen
    // watch's to map.
    if (!s.fullScreenWatch.Withdrawn() && s.showWatch.PlaceWatched()) {
      if (!s.placedSince) PlaceInsideTheNewFrame(s);
      // Read at each pump, not only at the watch's looks: a move of the
      // player's right after the window stood where asked is not undone.
      PlatformRect standing;
      if (!s.placedSince && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN) != 0 && ReadServerRect(s, standing) &&
          standing == s.showWatch.Asked())
        s.placedSince = true;
    }
    if (!s.fullScreenWatch.Withdrawn() && s.showWatch.Due(now)) FollowShow(s, now);
  }

  void FollowShow(WindowState& s, uint32_t now) {
    XWindowView view;
    ShowWatch::Seen seen;
    if (!ReadXWindowView(s.window, view) || !ReadServerRect(s, seen.rect)) {
      s.showWatch.Stop();
      return;
    }
    seen.mapped = view.map != XMapState::Unmapped;
    seen.managed = !view.withdrawn;
    seen.held = view.withdrawn && view.framed;
    seen.away = IsAway(view);
    seen.fullScreen = view.fullScreenState;
    seen.placedSince = s.placedSince;
    switch (s.showWatch.Check(now, seen)) {
      case ShowWatch::Action::Nothing:
        return;
      case ShowWatch::Action::MapAgain:
        if (s.fullScreen)
          RequestXFullScreen(s.window, true, false);
        else
          Place(s, s.asked);
        s.windowedPlaceToTell = s.fullScreen;
        MapXWindow(s.window, 0);
        break;
      case ShowWatch::Action::PlaceAgain:
        Place(s, s.showWatch.Asked());
        break;
    }
    Requested(s);
  }

  // Outside the watch of a request of the program's, and once a request has
  // had its moment (PlayersChangeWatch), the full-screen state the window
  // manager gives the window is the player's choice (its key or menu): the
  // window counts as it stands, and is never asked back nor placed. Looked
  // at now and then, and at once where a screen change is to be followed.
  void FollowPlayersFullScreen(WindowState& s, bool atOnce) {
    const uint32_t ticks = SDL_GetTicks();
    if (!onX_ || !s.shown || s.fullScreenWatch.Watching()) return;
    if (!atOnce && !s.playersChange.Due(ticks)) return;
    XWindowView view;
    PlayersChangeWatch::Seen seen;
    seen.readable =
        ReadXWindowView(s.window, view) && !view.withdrawn && view.map == XMapState::Viewable && !IsAway(view);
    seen.state = view.fullScreenState;
    if (!s.playersChange.PlayersChange(ticks, s.fullScreen, seen)) return;
    s.fullScreen = view.fullScreenState;
    s.showWatch.Stop();
    s.placeOnReturn = false;
    if (s.fullScreen)
      LetXWindowCoverItsHead(s.window);
    else
      FixWindowedSize(s);
    PlatformRect r;
    if (!s.fullScreen && ReadServerRect(s, r)) s.windowed = s.asked = r;
    Requested(s);
  }

  // The same on SDL's Wayland driver, by the same rule: SDL's flags follow
  // the compositor's full-screen state as its configure gives it, the
  // compositor's own command (sway's key) too, once the compositor has drawn
  // the window since its show.
  void FollowPlayersWaylandFullScreen(WindowState& s) {
    const uint32_t ticks = SDL_GetTicks();
    if (!onWayland_ || !s.shown || s.keptUp || s.fullScreenWatch.Watching() || !s.playersChange.Due(ticks)) return;
    const Uint32 flags = SDL_GetWindowFlags(s.window);
    PlayersChangeWatch::Seen seen;
    seen.readable = (flags & (SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED)) == SDL_WINDOW_SHOWN && WaylandDrawn(s.window);
    seen.state = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (!s.playersChange.PlayersChange(ticks, s.fullScreen, seen)) return;
    s.fullScreen = seen.state;
    s.showWatch.Stop();
    s.placeOnReturn = false;
    if (!s.fullScreen) {
      int x = 0, y = 0, w = 0, h = 0;
      SDL_GetWindowPosition(s.window, &x, &y);
      SDL_GetWindowSize(s.window, &w, &h);
      s.windowed = s.asked = PlatformRect{y, x, y + h, x + w};
    }
    Requested(s);
  }

  void PlaceAgainOnReturn(WindowState& s) {
    s.placeOnReturn = false;
    PlatformRect r;
    if (!ReadServerRect(s, r) || r == s.asked) return;
    Place(s, s.asked);
  }

  void FollowFullScreen(uint32_t id, WindowState& s, uint32_t now) {
    FullScreenWatch::Seen seen;
    XWindowView view;
    const bool read = ReadXWindowView(s.window, view);
    seen.state = view.fullScreenState;
    seen.withdrawn = view.withdrawn;
    // Mapped again in full screen without waiting (ShowAgain, a show's
    // follow-up): its fixed size is lifted here.
    if (read && view.map != XMapState::Unmapped && !view.withdrawn) {
      LetXWindowCoverItsHead(s.window);
      TellWindowedPlace(s, view);
    }
    if (!s.fullScreenWatch.Withdrawn()) {
      seen.away = HiddenByDesktop(s);
      if (!read || !ReadServerRect(s, seen.rect)) {
        s.fullScreenWatch.Stop();
        return;
      }
      seen.covers = seen.rect == HeadOf(Layout(), seen.rect);
      seen.managerHandles = XWindowManagerHandlesFullScreen(s.window);
      seen.coveredSince = s.coveredSince;
    }
    const FullScreenWatch::Action action = s.fullScreenWatch.Check(now, seen);
    if (action != FullScreenWatch::Action::Nothing && action != FullScreenWatch::Action::Stood)
      s.playersChange.Requested(SDL_GetTicks());
    switch (action) {
      case FullScreenWatch::Action::Nothing:
        return;
      case FullScreenWatch::Action::Stood:
        s.playersChange.Stood();
        return;
      case FullScreenWatch::Action::AskAgain:
        AskXFullScreenAnew(s.window, false);
        break;
      case FullScreenWatch::Action::TakeAwayAndAskAgain:
        AskXFullScreenAnew(s.window, true);
        break;
      case FullScreenWatch::Action::Withdraw:
        SDL_HideWindow(s.window);
        break;
      case FullScreenWatch::Action::ShowAgain:
        s.coveredSince = false;
        ShowAgainInFullScreen(s);
        s.showWatch.Shown(now);
        break;
      case FullScreenWatch::Action::Cover:
        CoverItsHead(id, s);
        break;
      case FullScreenWatch::Action::Windowed:
        s.fullScreen = false;
        FixWindowedSize(s);
        break;
    }
    Requested(s);
  }

  static void WatchPlace(WindowState& s, const PlatformRect& asked) {
    s.placedSince = false;
    s.showWatch.Placed(SDL_GetTicks(), asked);
  }

  static void StartFullScreenWatch(WindowState& s) {
    s.coveredSince = false;
    s.fullScreenWatch.Start(SDL_GetTicks());
  }

  // A place or size the server gave the window, as SDL has it from the
  // server's events, in their order: over a head while full screen is
  // watched, the window stood in full screen, whatever a later look finds.
  // Where the place watched asked, the window stood so. Only a window shown
  // stands anywhere: one hidden takes a place at once, unmanaged.
  void NoteServersChange(uint32_t id) {
    WindowState* s = Find(id);
    if (!s || (SDL_GetWindowFlags(s->window) & SDL_WINDOW_SHOWN) == 0) return;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(s->window, &x, &y);
    SDL_GetWindowSize(s->window, &width, &height);
    const PlatformRect r{y, x, y + height, x + width};
    if (s->fullScreen && s->fullScreenWatch.Watching() && !Empty(r) && r == HeadOf(Layout(), r))
      s->coveredSince = true;
    if (s->showWatch.PlaceWatched() && r == s->showWatch.Asked()) s->placedSince = true;
  }

  // A window mapped in full screen names a fixed size for the map only
  // (RequestXFullScreen): the manager has taken it on by now. Where it left
  // the state off, full screen is asked again of a window that can now be
  // resized.
  static void LiftSizeLimitsOnceMapped(WindowState& s) {
    XWindowView view;
    const bool stateSet = ReadXWindowView(s.window, view) && view.fullScreenState;
    LetXWindowCoverItsHead(s.window, !stateSet);
    if (stateSet) TellWindowedPlace(s, view);
    Requested(s);
  }

  // A window the program mapped in full screen, once the manager has taken
  // it on so, is asked for its windowed place and size (AskXWindowedPlace),
  // once a map: where the manager keeps that place, the player's leave of
  // full screen gives the window back where it stood. Never without a
  // manager, which would simply move it there.
  static void TellWindowedPlace(WindowState& s, const XWindowView& view) {
    if (!s.windowedPlaceToTell || !s.fullScreen || !view.fullScreenState || view.withdrawn || view.map == XMapState::Unmapped ||
        !XWindowManagerHandlesFullScreen(s.window))
      return;
    s.windowedPlaceToTell = false;
    const PlatformRect& w = s.windowed;
    AskXWindowedPlace(s.window, w.left, w.top, w.right - w.left, w.bottom - w.top);
  }

  // Before a hide, a window that stands windowed at its size, its place no
  // longer watched, gives its place as the one to go back to from full
  // screen: the player may have moved it.
  void NoteWhereItStands(WindowState& s) {
    PlatformRect standing;
    if (s.fullScreen || !onX_ || !s.shown || (s.showWatch.PlaceWatched() && !s.placedSince) ||
        (SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN) == 0 || HiddenByDesktop(s) || !ReadServerRect(s, standing))
      return;
    if (standing.right - standing.left == s.windowed.right - s.windowed.left &&
        standing.bottom - standing.top == s.windowed.bottom - s.windowed.top)
      s.windowed = standing;
  }

  // Out of full screen by the manager's hand, not the program's step: the
  // size lifted for full screen is named fixed again, the windowed one the
  // manager gives back, so a drag of the border cannot change it.
  static void FixWindowedSize(const WindowState& s) {
    FixXWindowSize(s.window, s.windowed.right - s.windowed.left, s.windowed.bottom - s.windowed.top);
  }

  // SDL's own MapNotify marks it shown.
  static void ShowAgainInFullScreen(WindowState& s) {
    s.windowedPlaceToTell = true;
    RequestXFullScreen(s.window, true, false);
    MapXWindow(s.window, 0);
  }

  // A window withdrawn to be shown anew in full screen, before a request
  // of the program's: shown as it now counts.
  static void EndWithdrawal(WindowState& s) {
    if (!s.fullScreenWatch.Withdrawn()) return;
    s.fullScreenWatch.Stop();
    s.playersChange.Requested(SDL_GetTicks());
    if (s.fullScreen) RequestXFullScreen(s.window, true, false);
    s.windowedPlaceToTell = s.fullScreen;
    MapXWindow(s.window, 0);
    Requested(s);
  }

  // A window manager lets a hidden full-screen window go back where it stood
  // before full screen, after the place it was asked to since: once managed
  // again, the window is asked there once more.
  // A window shown before its frame's thickness was known was asked for at
  // the content's place, and the manager put the frame's corner there: the
  // window is moved to its place as soon as the manager names the frame (at
  // the show, or some pumps later), not at the show's follow-up a second
  // later, when a player may already be clicking on it.
  static void PlaceInsideTheNewFrame(WindowState& s) {
    int top = 0, left = 0;
    PlatformRect standing;
    if (s.fullScreen || !FrameThickness(s, &top, &left) ||
        (top == 0 && left == 0) || !ReadServerRect(s, standing))
      return;
    const PlatformRect framedAtTheCorner{s.sent.top + top, s.sent.left + left, s.sent.bottom + top,
                                         s.sent.right + left};
    if (standing == framedAtTheCorner && !(standing == s.asked) && !HiddenByDesktop(s)) Place(s, s.asked);
  }

  void PlaceAgainOnceShown(WindowState& s) {
    if (s.leftFullScreenHidden && !s.fullScreen) {
      Place(s, s.windowed);
    }
    s.leftFullScreenHidden = false;
  }

  // The heads as they stand: read from the X server once after each change;
  // off X, SDL's displays (display 0 first) and its usable bounds.
  const ScreenLayout& Layout() {
    if (onX_ && layoutKnown_) return layout_;
    if (!onX_ || !ReadXScreens(layout_)) {
      layout_ = ScreenLayout{};
      for (int i = 0; videoUp_ && i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
          layout_.heads.push_back(PlatformRect{r.y, r.x, r.y + r.h, r.x + r.w});
      }
      SDL_Rect area;
      if (videoUp_ && SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0) {
        layout_.hasWorkArea = true;
        layout_.workArea = PlatformRect{area.y, area.x, area.y + area.h, area.x + area.w};
      }
    }
    layoutKnown_ = true;
    return layout_;
  }

  void NoteScreenChange() {
    screenChanged_ = true;
    layoutKnown_ = false;
    fullScreenToCheck_ = true;
  }

  // Moves and sizes the window over the head that holds the most of it, or
  // over the main head where its own has gone: SDL leaves a full-screen
  // window's geometry to the window manager, and without one nothing would.
  void CoverItsHead(uint32_t id, WindowState& state) {
    PlatformRect r;
    if (!GetContentRect(id, r)) return;
    const PlatformRect head = HeadOf(Layout(), r);
    if (Empty(head) || r == head) return;
    PlaceXWindow(state.window, head.left, head.top, head.right - head.left, head.bottom - head.top);
    Requested(state);
    if (!state.fullScreenWatch.Watching()) StartFullScreenWatch(state);
  }

  // A full-screen window no longer wholly on a head as the heads now stand
  // (its head made smaller, moved or gone) covers its head again. One that
  // still lies within its head stays as it is: the game asks again for full
  // screen over a head that grew, where it is in full screen.
  void KeepFullScreenWindowsOnTheScreen() {
    for (auto& [id, state] : windows_) {
      PlatformRect r;
      if (!state.fullScreen || !GetContentRect(id, r)) continue;
      if (!LiesWithin(r, HeadOf(Layout(), r))) CoverItsHead(id, state);
    }
  }

  // Latches every key down as SDL queues it, so a tap inside one pump is
  // seen, and notes the changes of SDL's displays. A quit ends the program
  // wherever SDL pumps: the input box's loop, a request's own pump.
  static int Watch(void* selfPointer, SDL_Event* ev) {
    auto* self = static_cast<SdlBackend*>(selfPointer);
    if (ev->type == SDL_QUIT) EndForLostDisplay();
    if (ev->type == SDL_KEYDOWN) {
      int sc = ev->key.keysym.scancode;
      if (sc > 0 && sc < kScancodeLimit) self->latched_[sc] = true;
    } else if (ev->type == SDL_DISPLAYEVENT) {
      self->NoteScreenChange();
    } else if (ev->type == SDL_WINDOWEVENT &&
               (ev->window.event == SDL_WINDOWEVENT_MOVED || ev->window.event == SDL_WINDOWEVENT_RESIZED)) {
      self->NoteServersChange(ev->window.windowID);
    } else if (ev->type == SDL_SYSWMEVENT) {
      self->NoteManagersWord(ev->syswm.msg);
    }
    return 1;
  }

  // A window manager that maps a new window in its frame at the screen's
  // corner and then moves the frame where asked (kwin_x11) tells the window
  // of its place only by a synthetic ConfigureNotify, of the place SDL had
  // for it: SDL reports no move, and the window seemed never to have stood
  // where asked, so that a move of the player's before the loop's first
  // pumps was put back.
  void NoteManagersWord(const SDL_SysWMmsg* message) {
    for (auto& [id, s] : windows_) {
      int x = 0, y = 0, width = 0, height = 0;
      if (!XPlaceTold(message, s.window, &x, &y, &width, &height)) continue;
      if (s.shown && s.showWatch.PlaceWatched() && PlatformRect{y, x, y + height, x + width} == s.showWatch.Asked())
        s.placedSince = true;
      return;
    }
  }

  static int DropOwnStateChange(void* idPointer, SDL_Event* ev) {
    if (ev->type != SDL_WINDOWEVENT || ev->window.windowID != *static_cast<uint32_t*>(idPointer)) return 1;
    Uint8 what = ev->window.event;
    return what == SDL_WINDOWEVENT_MAXIMIZED || what == SDL_WINDOWEVENT_RESTORED ? 0 : 1;
  }

  // SDL's timestamps count from its own start; events carry our clock's.
  static uint32_t EventTime(Uint32 timestamp) {
    Uint32 age = SDL_GetTicks() - timestamp;
    return MonotonicMilliseconds() - age;
  }

  // Fills out for events the shell reads; false for the rest.
  bool Convert(const SDL_Event& ev, NativeEvent& out, bool remove) {
    out = NativeEvent{};
    out.timeMs = EventTime(ev.common.timestamp);
    switch (ev.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.kind = ev.type == SDL_KEYDOWN ? NativeEventKind::KeyDown : NativeEventKind::KeyUp;
        out.window = ev.key.windowID;
        out.scancode = ev.key.keysym.scancode;
        out.keyCode = ev.key.keysym.sym;
        out.repeat = ev.key.repeat != 0;
        out.typesAsText = ev.type == SDL_KEYDOWN && SDL_IsTextInputActive();
        out.capsLockOn = (ev.key.keysym.mod & KMOD_CAPS) != 0;
        out.numLockOn = (ev.key.keysym.mod & KMOD_NUM) != 0;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT) return false;
        out.kind = ev.type == SDL_MOUSEBUTTONDOWN ? NativeEventKind::ButtonDown : NativeEventKind::ButtonUp;
        out.window = ev.button.windowID;
        out.x = ev.button.x;
        out.y = ev.button.y;
        return true;
      case SDL_MOUSEMOTION:
        out.kind = NativeEventKind::Motion;
        out.window = ev.motion.windowID;
        out.x = ev.motion.x;
        out.y = ev.motion.y;
        return true;
      case SDL_WINDOWEVENT:
        return ConvertWindowEvent(ev.window, out, remove);
      default:
        // SDL_QUIT never comes here: Watch ends the program at it.
        return false;
    }
  }

  // The next character of a text event not yet taken, in Latin-1, with the
  // key whose press made it; false when none is left.
  bool ConvertText(const SDL_Event& ev, NativeEvent& out, bool* last) {
    const std::string text = Utf8ToLatin1(ev.text.text);
    if (textTaken_ >= text.size()) return false;
    out = NativeEvent{};
    out.timeMs = EventTime(ev.common.timestamp);
    out.kind = NativeEventKind::Text;
    out.window = ev.text.windowID;
    out.param = static_cast<unsigned char>(text[textTaken_]);
    out.scancode = lastKeyScancode_;
    out.keyCode = lastKeyCode_;
    *last = textTaken_ + 1 >= text.size();
    return true;
  }

  // A peek leaves the maximise bookkeeping as it was.
  bool ConvertWindowEvent(const SDL_WindowEvent& ev, NativeEvent& out, bool remove) {
    WindowState* s = Find(ev.windowID);
    if (!s) return false;
    out.window = ev.windowID;
    switch (ev.event) {
      case SDL_WINDOWEVENT_CLOSE:
        out.kind = NativeEventKind::Close;
        return true;
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (s->fullScreen) return false;
        if (remove) s->userMaximized = true;
        out.kind = NativeEventKind::Maximize;
        return true;
      case SDL_WINDOWEVENT_RESTORED:
        if (!s->userMaximized) return false;
        if (remove) s->userMaximized = false;
        out.kind = NativeEventKind::Restore;
        return true;
      default:
        return false;
    }
  }

  bool videoUp_ = false;
  bool onX_ = false;  // the heads are read from the X server (XScreens)
  bool onWayland_ = false;
  ScreenLayout layout_;
  bool layoutKnown_ = false;       // read since the last change
  bool screenChanged_ = false;     // for TakeScreenChange
  bool fullScreenToCheck_ = false;  // at the next pump
  bool latched_[kScancodeLimit] = {};
  size_t textTaken_ = 0;  // characters of the first queued text event handed out
  int lastKeyScancode_ = 0;  // the last key down taken, for the text it makes
  int32_t lastKeyCode_ = 0;
  std::map<uint32_t, WindowState> windows_;
};

}  // namespace

Backend* NewSdlBackend() { return new SdlBackend(); }
