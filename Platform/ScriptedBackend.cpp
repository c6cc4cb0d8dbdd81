/*
 * Stands in for the desktop in memory: script calls fill an event queue and change key, mouse,
 * window and screen state, and the Backend methods answer from that state. State changes as soon
 * as a script call is made, while its event waits in the queue until NextEvent removes it. Calls
 * that act on windows, the cursor or the outside also write a line to the log, whereas changes
 * scripted as the desktop's own write none. With withGL, each window also owns a hidden SDL
 * window, and SDL video is started on demand.
 */
#include "ScriptedBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "KeyTranslation.h"
#include "SdlBackend.h"
#include "Sys.h"

namespace {

std::string RectText(const PlatformRect& r) {
  return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
         std::to_string(r.right);
}

// Guards the indexes into held_ and latched_. Scancode 0 is refused as well.
bool ValidScancode(int scancode) { return scancode > 0 && scancode < kScancodeLimit; }

}  // namespace

ScriptedBackend::ScriptedBackend() : ScriptedBackend(Options{}) {}

ScriptedBackend::ScriptedBackend(const Options& options) : options_(options) {}

ScriptedBackend::~ScriptedBackend() {
  // The SDL windows have to go before SDL video stops, and video is stopped here just when this
  // backend started it.
  for (auto& [id, window] : windows_)
    if (window.gl) SDL_DestroyWindow(static_cast<SDL_Window*>(window.gl));
  if (sdlVideoStarted_) StopSdlVideo();
  // Taking the installed backend out shows which one it was. If it is another than this one, it is
  // put back, so destroying a spare backend does not disturb the one in use.
  Backend* installed = SetBackend(nullptr);
  if (installed != this) SetBackend(installed);
}

// Input script -----------------------------------------------------------------

void ScriptedBackend::QueueKey(NativeEventKind kind, int scancode, int32_t keyCode, bool repeat) {
  NativeEvent e;
  e.kind = kind;
  e.window = FocusWindow();
  e.timeMs = MonotonicMilliseconds();
  e.scancode = scancode;
  e.keyCode = keyCode ? keyCode : UsKeyCode(scancode);
  e.repeat = repeat;
  e.capsLockOn = capsLockOn_;
  e.numLockOn = numLockOn_;
  queue_.push_back(e);
  // The event is queued even for a scancode out of range; such a key just leaves no trace in the
  // key state.
  if (ValidScancode(scancode)) {
    bool down = kind == NativeEventKind::KeyDown;
    held_[scancode] = down;
    // A release leaves the latch set. A tap between two reads thus still reads as down, where
    // held_ alone would have lost it.
    if (down) latched_[scancode] = true;
  }
}

void ScriptedBackend::PressKey(int scancode, int32_t keyCode) {
  QueueKey(NativeEventKind::KeyDown, scancode, keyCode, false);
}

void ScriptedBackend::RepeatKey(int scancode, int32_t keyCode) {
  QueueKey(NativeEventKind::KeyDown, scancode, keyCode, true);
}

void ScriptedBackend::ReleaseKey(int scancode, int32_t keyCode) {
  QueueKey(NativeEventKind::KeyUp, scancode, keyCode, false);
}

void ScriptedBackend::TapKey(int scancode) {
  PressKey(scancode);
  ReleaseKey(scancode);
}

void ScriptedBackend::SetKeyHeld(int scancode, bool held) {
  if (!ValidScancode(scancode)) return;
  // The latch is left alone: a key pressed earlier and then set to not held still reads as down
  // until ClearKeyLatch.
  held_[scancode] = held;
}

// Events copy the toggles when they are queued, so this affects later ones and not those already
// waiting.
void ScriptedBackend::SetToggles(bool capsLockOn, bool numLockOn) {
  capsLockOn_ = capsLockOn;
  numLockOn_ = numLockOn;
}

void ScriptedBackend::PressButton(int x, int y) {
  NativeEvent e;
  e.kind = NativeEventKind::ButtonDown;
  e.x = x;
  e.y = y;
  e.window = FocusWindow();
  // The event's time is left unset here, and Push fills in the present time.
  Push(e);
  leftButton_ = true;
}

void ScriptedBackend::ReleaseButton(int x, int y) {
  NativeEvent e;
  e.kind = NativeEventKind::ButtonUp;
  e.x = x;
  e.y = y;
  e.window = FocusWindow();
  Push(e);
  leftButton_ = false;
}

void ScriptedBackend::AddMotion(int dx, int dy) {
  motionX_ += dx;
  motionY_ += dy;
}

void ScriptedBackend::SetGlobalMouse(int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
}

void ScriptedBackend::SetLeftButton(bool down) { leftButton_ = down; }

void ScriptedBackend::QueueWindowEvent(NativeEventKind kind, uint32_t window) {
  NativeEvent e;
  e.kind = kind;
  e.window = window;
  Push(e);
}

void ScriptedBackend::PushClose(uint32_t window) { QueueWindowEvent(NativeEventKind::Close, window); }
void ScriptedBackend::PushMaximize(uint32_t window) { QueueWindowEvent(NativeEventKind::Maximize, window); }
void ScriptedBackend::PushRestore(uint32_t window) { QueueWindowEvent(NativeEventKind::Restore, window); }

void ScriptedBackend::TypeText(const char* utf8) {
  for (char c : Utf8ToLatin1(utf8)) {
    NativeEvent e;
    e.kind = NativeEventKind::Text;
    e.window = FocusWindow();
    e.timeMs = MonotonicMilliseconds();
    // Through unsigned char, Latin-1 characters above 127 stay positive: where char is signed,
    // 0xE9 would otherwise go over as -23 instead of 233.
    e.param = static_cast<unsigned char>(c);
    e.numLockOn = numLockOn_;
    queue_.push_back(e);
  }
}

void ScriptedBackend::Push(const NativeEvent& event) {
  NativeEvent e = event;
  if (e.timeMs == 0) e.timeMs = MonotonicMilliseconds();
  queue_.push_back(e);
}

void ScriptedBackend::SetFocus(uint32_t window) {
  focusSet_ = true;
  focus_ = window;
}

// The rectangle takes its height before its width: 800 by 600 becomes 0, 0, 600, 800.
void ScriptedBackend::SetDisplaySize(int width, int height) { SetHeads({PlatformRect{0, 0, height, width}}); }

void ScriptedBackend::SetHeads(const std::vector<PlatformRect>& heads) {
  layout_.heads = heads;
  screenChanged_ = true;
}

std::string ScriptedBackend::WindowTitle(uint32_t id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second.title;
}

// Video and input ------------------------------------------------------------------

bool ScriptedBackend::InitVideo() {
  if (failVideoInit) return false;
  if (options_.withGL && !sdlVideoStarted_) {
    // SDL reads this hint as it starts, so it must be set first; otherwise SDL may put its own
    // handlers on SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!StartSdlVideo()) return false;
    SDL_StopTextInput();
    sdlVideoStarted_ = true;
  }
  // Repeated calls succeed again but add no second line to the log.
  if (!videoUp_) Log("video");
  videoUp_ = true;
  return true;
}

void ScriptedBackend::Pump() { ++pumps_; }

bool ScriptedBackend::NextEvent(NativeEvent& out, bool remove) {
  // Posted events go ahead of the scripted ones, whatever their times.
  if (TakePosted(out, remove)) return true;
  if (queue_.empty()) return false;
  out = queue_.front();
  // Without remove this is a peek: the same event comes again at the next call.
  if (remove) queue_.erase(queue_.begin());
  return true;
}

bool ScriptedBackend::ReadKeyState(uint8_t dik[256]) {
  // Cleared before the failure check, so a failed read leaves every key up in the caller's buffer.
  std::memset(dik, 0, 256);
  if (failKeyRead) return false;
  for (int sc = 1; sc < kScancodeLimit; ++sc) {
    uint8_t code = DirectInputScanCode(sc);
    // Scancodes without a DirectInput code give 0 and are skipped. Where several share a code, one
    // that is down is enough. 0x80 is the bit DirectInput sets for a key that is down.
    if (code && (held_[sc] || latched_[sc])) dik[code] = 0x80;
  }
  return true;
}

bool ScriptedBackend::IsKeyHeld(uint8_t dik) {
  if (failKeyRead) return false;
  for (uint16_t sc : ScancodesOf(dik))
    if (held_[sc] || latched_[sc]) return true;
  return false;
}

void ScriptedBackend::ClearKeyLatch() { std::memset(latched_, 0, sizeof latched_); }

bool ScriptedBackend::TakeMotion(int& dx, int& dy) {
  dx = dy = 0;
  // A failed read reports no motion but keeps what has accumulated, which the next successful read
  // then hands over in full.
  if (failMouseRead) return false;
  dx = motionX_;
  dy = motionY_;
  motionX_ = motionY_ = 0;
  return true;
}

void ScriptedBackend::GlobalMouse(int& x, int& y) {
  x = mouseX_;
  y = mouseY_;
}

bool ScriptedBackend::LeftButton() { return leftButton_; }

void ScriptedBackend::CursorCountChanged(bool show, int count) {
  cursorCalls_.push_back(show);
  // The cursor shows while the count is 0 or more; at -1 it is hidden.
  cursorShown_ = count >= 0;
  Log(std::string("cursor ") + (show ? "1" : "0"));
}

// Windows ------------------------------------------------------------------------

ScriptedBackend::Window* ScriptedBackend::Find(uint32_t id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

uint32_t ScriptedBackend::CreateWindow(const PlatformRect& content) {
  if (failWindowCreate) return 0;
  Window window;
  window.content = content;
  window.windowed = content;
  if (options_.withGL) {
    // A caller that has not started video gets it started here, as SDL_CreateWindow needs it.
    if (!sdlVideoStarted_ && !InitVideo()) return 0;
    // Empty or inverted rectangles still get a window of at least 1 by 1, while window.content
    // keeps the rectangle as given.
    SDL_Window* gl = SDL_CreateWindow("", content.left, content.top, std::max(1, content.right - content.left),
                                      std::max(1, content.bottom - content.top),
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gl) return 0;
    window.gl = gl;
  }
  // Ids count up from 1 and are not used again after a window is destroyed; 0 means no window. A
  // failed creation uses up no id and logs nothing.
  uint32_t id = nextId_++;
  windows_[id] = window;
  AddToOrder(id);
  Log("create " + std::to_string(id));
  return id;
}

void ScriptedBackend::DestroyWindow(uint32_t id) {
  Window* w = Find(id);
  if (!w) return;
  if (w->gl) SDL_DestroyWindow(static_cast<SDL_Window*>(w->gl));
  windows_.erase(id);
  RemoveFromOrder(id);
  // focusSet_ stays set, so no window has the focus until SetFocus names another; it does not fall
  // back to the frontmost one.
  if (focus_ == id) focus_ = 0;
  Log("destroy " + std::to_string(id));
}

void ScriptedBackend::ShowWindow(uint32_t id) {
  Window* w = Find(id);
  if (!w) return;
  w->visible = true;
  w->hiddenByDesktop = false;
  Log("show " + std::to_string(id));
}

void ScriptedBackend::HideWindow(uint32_t id) {
  Window* w = Find(id);
  if (!w) return;
  w->visible = false;
  w->hiddenByDesktop = false;
  Log("hide " + std::to_string(id));
}

void ScriptedBackend::RaiseWindow(uint32_t id) {
  if (!Find(id)) return;
  MoveToFront(id);
  Log("raise " + std::to_string(id));
}

bool ScriptedBackend::IsWindowVisible(uint32_t id) {
  Window* w = Find(id);
  return w && w->visible && !w->hiddenByDesktop;
}

bool ScriptedBackend::IsWindowHiddenByDesktop(uint32_t id) {
  Window* w = Find(id);
  return w && w->hiddenByDesktop;
}

void ScriptedBackend::SetHiddenByDesktop(uint32_t window, bool hidden) {
  // A window the program has not shown cannot be hidden by the desktop, so hiding one has no
  // effect.
  if (Window* w = Find(window)) w->hiddenByDesktop = hidden && w->visible;
}

void ScriptedBackend::LeaveWindowed(uint32_t window, const PlatformRect& content) {
  Window* w = Find(window);
  if (!w || !w->fullScreen) return;
  w->fullScreen = false;
  // The windowed rectangle is not changed: a later switch into full screen and out again ends at
  // the older one, unless SetContentRect sets another.
  w->content = content;
}

void ScriptedBackend::EnterFullScreenByDesktop(uint32_t window, const PlatformRect& content) {
  Window* w = Find(window);
  if (!w || w->fullScreen) return;
  w->fullScreen = true;
  // The windowed rectangle still holds the place before the change, for SetFullScreen to return
  // to.
  w->content = content;
}

void ScriptedBackend::SetWindowTitle(uint32_t id, const char* latin1) {
  Window* w = Find(id);
  if (!w) return;
  w->title = Latin1ToUtf8(latin1);
  Log("title " + std::to_string(id) + " " + w->title);
}

bool ScriptedBackend::GetContentRect(uint32_t id, PlatformRect& out) {
  Window* w = Find(id);
  if (!w || failRectRead) return false;
  out = w->content;
  return true;
}

void ScriptedBackend::SetContentRect(uint32_t id, const PlatformRect& content) {
  Window* w = Find(id);
  if (!w) return;
  w->content = content;
  // In full screen the rectangle to go back to is kept, so resizing there does not lose the
  // windowed place.
  if (!w->fullScreen) w->windowed = content;
  if (w->gl) {
    auto* gl = static_cast<SDL_Window*>(w->gl);
    SDL_SetWindowSize(gl, std::max(1, content.right - content.left), std::max(1, content.bottom - content.top));
    SDL_SetWindowPosition(gl, content.left, content.top);
  }
  Log("rect " + std::to_string(id) + " " + RectText(content));
}

PlatformRect ScriptedBackend::Borders(uint32_t id) {
  if (!Find(id)) return PlatformRect{};
  return borders_;
}

void ScriptedBackend::SetFullScreen(uint32_t id, bool on) {
  Window* w = Find(id);
  if (!w) return;
  // Recorded and logged before the check below, so tests see requests that change nothing too.
  fullScreenSwitches_.push_back({id, on});
  Log("fullscreen " + std::to_string(id) + (on ? " 1" : " 0"));
  // Asked again in full screen, the window covers its head as it now stands.
  if (on == w->fullScreen && !on) return;
  w->fullScreen = on;
  // The head is picked by where the content now lies. With heads spanning 0 to 1280 and 1280 to
  // 2560, a window from 1200 to 1600 has 80 columns on the first and 320 on the second, so it
  // covers the second.
  w->content = on ? HeadOf(layout_, w->content) : w->windowed;
}

bool ScriptedBackend::IsFullScreen(uint32_t id) {
  Window* w = Find(id);
  return w && w->fullScreen;
}

PlatformRect ScriptedBackend::MainDisplay() { return MainHead(layout_); }

PlatformRect ScriptedBackend::UsableArea() { return usableAreaSet_ ? usableArea_ : MainHead(layout_); }

// Reading clears the mark, so several changes between two calls are reported as one.
bool ScriptedBackend::TakeScreenChange() {
  const bool changed = screenChanged_;
  screenChanged_ = false;
  return changed;
}

uint32_t ScriptedBackend::FocusWindow() {
  // A focus that was set holds even while its window is hidden; an id that no longer exists gives
  // 0.
  if (focusSet_) return Find(focus_) ? focus_ : 0;
  for (uint32_t id : WindowOrder())
    if (IsWindowVisible(id)) return id;
  return 0;
}

void* ScriptedBackend::NativeWindow(uint32_t id) {
  Window* w = Find(id);
  return w ? w->gl : nullptr;
}

// Nothing is really opened: the text is recorded, null as an empty one, and the scripted result
// returned.
int ScriptedBackend::OpenExternal(const char* text) {
  openedTexts_.push_back(text ? text : "");
  Log(std::string("open ") + (text ? text : ""));
  return openResult_;
}
