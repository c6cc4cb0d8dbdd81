/*
 * Carries the engine's window calls over to the backend and keeps a record beside each window
 * CreateWindowRef makes, for its reference value and event handlers. CreateWindowRef adds the
 * record, DisposeWindowRef removes it, and UnregisterWindowClass frees those left. Rectangles
 * change between the engine's 16-bit form and the platform's on the way through. In the other
 * direction, DispatchWindowMessage turns platform close, maximise and restore messages into a
 * posted message or a window-mode event.
 */
#include "Windows.h"

#include <map>
#include <utility>

#include "Backend.h"
#include "DisplayServices.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "WindowRecords.h"

WindowRef gMainWindow = nullptr;

namespace {

// Window records by id; made on first use, released by the class's exit.
std::map<UInt32, WindowRecord*>* gRecords = nullptr;
// Cached by GetWindowManagerPort on the first request that finds the service bound.
GWorldPtr gWindowManagerWorld = nullptr;
// Just a flag: showing or hiding the taskbar changes nothing on the screen.
bool gTaskbarVisible = true;

// For adding records. FindWindowRecord tests gRecords itself, so a mere lookup does not create the
// map.
std::map<UInt32, WindowRecord*>& Records() {
  if (!gRecords) gRecords = new std::map<UInt32, WindowRecord*>();
  return *gRecords;
}

// Coordinates have to fit 16 bits, -32768 to 32767; the casts do not check.
Rect ToRect(const PlatformRect& r) {
  return Rect{static_cast<SInt16>(r.top), static_cast<SInt16>(r.left), static_cast<SInt16>(r.bottom),
              static_cast<SInt16>(r.right)};
}

PlatformRect ToPlatform(const Rect& r) {
  PlatformRect p;
  p.top = r.top;
  p.left = r.left;
  p.bottom = r.bottom;
  p.right = r.right;
  return p;
}

// Sends a one-shot ('wind', 76) with the window-mode word to the window's handlers.
void SendWindowModeEvent(WindowRef window, UInt16 mode) {
  // Sent only once the mode is attached, so a handler is not called without it. The event is
  // released here whether or not it was sent.
  EventRef event = nullptr;
  if (MacCreateEvent(nullptr, kEventClassWindow, kEventWindowZoom, 0.0, 0, &event) != 0 || !event) return;
  if (SetEventParameter(event, FOUR_CHAR_CODE("wpar"), FOUR_CHAR_CODE("wpar"), 2, &mode) == 0)
    SendEventToWindow(event, window);
  ReleaseEvent(event);
}

}  // namespace

// Nil for a nil window, for an id without a record, and before the first window is made.
WindowRecord* FindWindowRecord(WindowRef window) {
  if (!window || !gRecords) return nullptr;
  auto it = gRecords->find(WindowId(window));
  return it == gRecords->end() ? nullptr : it->second;
}

// The primary head as the screen stands now, where it lies on the desktop.
void GetMainScreenRect(Rect* outRect) { *outRect = ToRect(GetBackend().MainDisplay()); }

void GetMainScreenUsableRect(Rect* outRect) { *outRect = ToRect(GetBackend().UsableArea()); }

void RegisterWindowClass() {}

// Frees the records but leaves the platform windows alone. With gRecords back at nil, a later
// CreateWindowRef starts a new map.
void UnregisterWindowClass() {
  if (!gRecords) return;
  for (auto& entry : *gRecords) delete entry.second;
  delete gRecords;
  gRecords = nullptr;
}

// Class and attributes are ignored; only the content rectangle counts. The backend reports failure
// as id 0, which is also the nil window reference.
OSStatus CreateWindowRef(UInt32, UInt32, const Rect* content, WindowRef* outWindow) {
  const UInt32 id = GetBackend().CreateWindow(ToPlatform(*content));
  if (id == 0) {
    *outWindow = nullptr;
    SetMemoryError(-1);
    return kErrMemFull;
  }
  // The new record starts with reference 0 and no handlers.
  Records()[id] = new WindowRecord();
  *outWindow = WindowFromId(id);
  ClearMemoryError();
  return 0;
}

// The record goes first, so FindWindowRecord already gives nil for this window while the backend
// destroys it. The reference can still be compared afterwards because it is an id and not a
// pointer to the freed record.
void DisposeWindowRef(WindowRef window) {
  if (!window) return;
  if (gRecords) {
    auto it = gRecords->find(WindowId(window));
    if (it != gRecords->end()) {
      delete it->second;
      gRecords->erase(it);
    }
  }
  GetBackend().DestroyWindow(WindowId(window));
  // Otherwise GetFrontWindow would fall back to a window that is gone.
  if (gMainWindow == window) gMainWindow = nullptr;
}

// The backend takes the horizontal coordinate first, while Point stores the vertical one first.
SInt16 FindWindowAtPoint(Point where, WindowRef* outWindow) {
  *outWindow = WindowFromId(GetBackend().WindowAt(where.h, where.v));
  return kInContentPart;
}

WindowRef GetFrontWindow() {
  const UInt32 focus = GetBackend().FocusWindow();
  return focus ? WindowFromId(focus) : gMainWindow;
}

void BringWindowToFront(WindowRef window) {
  if (window) GetBackend().RaiseWindow(WindowId(window));
}

WindowRef GetNextWindowRef(WindowRef window) { return WindowFromId(GetBackend().NextWindow(WindowId(window))); }

void SetWindowReference(WindowRef window, uintptr_t value) {
  if (WindowRecord* record = FindWindowRecord(window)) record->reference = value;
}

uintptr_t GetWindowReference(WindowRef window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record ? record->reference : 0;
}

// A Pascal string has at most 255 characters, so 256 bytes also hold the terminator.
void SetWindowTitle(WindowRef window, ConstStr255Param title) {
  char text[256];
  PToCStr(title, text);
  GetBackend().SetWindowTitle(WindowId(window), text);
}

// On an error outRect is left as it was.
OSStatus GetWindowRegionRect(WindowRef window, UInt16 region, Rect* outRect) {
  Backend& backend = GetBackend();
  PlatformRect content;
  if (!window || !backend.GetContentRect(WindowId(window), content)) return kWindowRectUnreadableErr;
  if (region == kWindowContentRgn) {
    *outRect = ToRect(content);
    return 0;
  }
  if (region == kWindowStructureRgn) {
    // The structure is the content grown by the borders. Content (top 100, left 50, bottom 500,
    // right 690) with borders of 30 on top and 4 elsewhere gives (70, 46, 504, 694).
    const PlatformRect borders = backend.Borders(WindowId(window));
    content.top -= borders.top;
    content.left -= borders.left;
    content.bottom += borders.bottom;
    content.right += borders.right;
    *outRect = ToRect(content);
    return 0;
  }
  return kWindowRegionCodeInvalidErr;
}

OSStatus SetWindowRegionRect(WindowRef window, UInt16 region, const Rect* rect) {
  // Tested first, so a wrong region code changes nothing.
  if (region != kWindowStructureRgn && region != kWindowContentRgn) return kWindowRegionCodeInvalidErr;
  Backend& backend = GetBackend();
  const UInt32 id = WindowId(window);
  PlatformRect content = ToPlatform(*rect);
  // The reverse of the sum in GetWindowRegionRect: the borders are taken off to find the content.
  // This path neither enters nor leaves full screen; only a content rectangle does that.
  if (region == kWindowStructureRgn) {
    const PlatformRect borders = backend.Borders(id);
    content.top += borders.top;
    content.left += borders.left;
    content.bottom -= borders.bottom;
    content.right -= borders.right;
    backend.SetContentRect(id, content);
    return 0;
  }
  // Asked again while in full screen, the window covers its head anew: the
  // screen may have changed under it.
  if (content == backend.MainDisplay()) {
    backend.SetFullScreen(id, true);
    return 0;
  }
  // Windowed style: leave full screen first, then place the window again.
  if (backend.IsFullScreen(id)) backend.SetFullScreen(id, false);
  backend.SetContentRect(id, content);
  return 0;
}

// Keeps the top left corner. It goes through SetWindowRegionRect, so a size that makes the content
// match the main display turns on full screen.
void SizeWindowRef(WindowRef window, SInt16 width, SInt16 height) {
  Rect r;
  if (GetWindowRegionRect(window, kWindowContentRgn, &r) != 0) return;
  r.right = static_cast<SInt16>(r.left + width);
  r.bottom = static_cast<SInt16>(r.top + height);
  SetWindowRegionRect(window, kWindowContentRgn, &r);
}

void MoveWindowRef(WindowRef window, SInt16 h, SInt16 v) {
  Rect r;
  if (GetWindowRegionRect(window, kWindowContentRgn, &r) != 0) return;
  // Size is kept and only the corner moves: content (100, 50, 500, 690) moved to h 10, v 20
  // becomes (20, 10, 420, 650).
  r = Rect{v, h, static_cast<SInt16>(v + (r.bottom - r.top)), static_cast<SInt16>(h + (r.right - r.left))};
  SetWindowRegionRect(window, kWindowContentRgn, &r);
}

void HideWindowRef(WindowRef window) { GetBackend().HideWindow(WindowId(window)); }
void ShowWindowRef(WindowRef window) { GetBackend().ShowWindow(WindowId(window)); }
UInt8 IsWindowRefVisible(WindowRef window) { return GetBackend().IsWindowVisible(WindowId(window)) ? 1 : 0; }
UInt8 IsWindowRefHiddenByDesktop(WindowRef window) {
  return GetBackend().IsWindowHiddenByDesktop(WindowId(window)) ? 1 : 0;
}
Boolean IsWindowFullScreenStyle(WindowRef window) { return GetBackend().IsFullScreen(WindowId(window)) ? 1 : 0; }

// Nil while the display service is unbound; nothing is cached then, so a later call tries again.
GWorldPtr GetWindowManagerPort(WindowRef) {
  if (!gWindowManagerWorld && GetDisplayServices().newWindowManagerWorld)
    gWindowManagerWorld = GetDisplayServices().newWindowManagerWorld();
  return gWindowManagerWorld;
}

// Drops the pointer without freeing the world; the next GetWindowManagerPort asks for a new one.
void ForgetWindowManagerPort() { gWindowManagerWorld = nullptr; }

OSStatus SetWindowAttributes(WindowRef, UInt32, UInt32) { return 0; }
OSStatus SetNewWindowOption(WindowRef, UInt32, UInt32) { return 0; }
OSStatus SetWindowStateRect(WindowRef, const Rect*) { return 0; }

SInt16 GetMenuBarHeight() { return 0; }  // the taskbar has no height
Boolean IsTaskbarVisible() { return gTaskbarVisible ? 1 : 0; }
void ShowTaskbar() { gTaskbarVisible = true; }
void HideTaskbar() { gTaskbarVisible = false; }

// Top and bottom are both the screen's bottom: a screen of (0, 0, 1080, 1920) gives (1080, 0,
// 1080, 1920).
void GetTaskbarRect(Rect* outRect) {
  Rect screen;
  GetMainScreenRect(&screen);
  *outRect = Rect{screen.bottom, screen.left, screen.bottom, screen.right};
}

void ResetTaskbarForTesting() { gTaskbarVisible = true; }

void DispatchWindowMessage(const NativeEvent& message) {
  const WindowRef window = WindowFromId(message.window);
  switch (message.kind) {
    case NativeEventKind::Close:
      // The window stays; the request reaches the program as ('wind', 72).
      GetBackend().PostMessage(kWindowCloseMessageID, message.window);
      break;
    case NativeEventKind::Maximize:
      // Full screen comes before the event, so the handlers find the window already covering its
      // display.
      GetBackend().SetFullScreen(message.window, true);
      SendWindowModeEvent(window, kWindowParamFullScreen);
      break;
    case NativeEventKind::Restore:
      // The order is reversed here: the handlers hear of windowed mode before this function takes
      // the window out of full screen.
      SendWindowModeEvent(window, kWindowParamWindowed);
      GetBackend().SetFullScreen(message.window, false);
      break;
    default:
      break;
  }
}
