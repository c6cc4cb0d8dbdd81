#include "MainWindow.h"

#include "AppCallbacks.h"
#include "AppGlobals.h"
#include "Backend.h"
#include "Bundle.h"
#include "DisplayFlush.h"
#include "DisplayHooks.h"
#include "DisplayList.h"
#include "Errors.h"
#include "EventPoll.h"
#include "FixedResults.h"
#include "GLFrame.h"
#include "GammaFades.h"
#include "MainPrefs.h"
#include "Menus.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "PortText.h"
#include "Ports.h"
#include "Sys.h"
#include "SystemUI.h"
#include "WindowRecords.h"
#include "Windows.h"

PixMapHandle buildPMAP = nullptr;
GWorldPtr buildWORLD = nullptr;
Ptr buildBaseAddress = nullptr;
UInt16 buildRowBytes = 0;
Rect WindowRect = {0, 0, 0, 0};
Point WindowOrigin = {0, 0};
UInt8 FullScreenFlag = 0;
UInt8 FullScreenStateKnown = 0;

namespace {

constexpr UInt32 kMainWindowClass = 6;
constexpr UInt32 kMainWindowAttributes = 0x8000000F;
constexpr MenuID kFirstMenu = 128;
constexpr MenuID kLastMenu = 147;
constexpr UInt32 kSystemUIModeFullScreen = 3;
constexpr UInt32 kSystemUIModeNormal = 0;

UInt8 gMenusEnabled = 1;
UInt8 gMenuWasEnabled[kLastMenu - kFirstMenu + 1];
WindowRef gCoverWindow = nullptr;
UInt8 gTaskbarWasVisible = 0;
// The frame's thickness on each side as last seen while windowed: none is
// reported in full screen, nor before the window manager has framed it.
Rect gFrameSize = {0, 0, 0, 0};
// Set when gFrameSize takes a new value: a window placed before that may no
// longer fit with its frame.
bool gFrameSizeChanged = false;
// The window's full-screen style as the game's own last change left it. A
// window exactly the main display's size is full screen in style though the
// game counts it windowed: full screen gained is judged against this.
bool gStyleAsSet = false;

// The main device as the screen now stands: its heads and the primary may
// have changed since the device was made.
Rect MainDeviceRect() {
  DeviceHandle device = GetMainDeviceHandle();
  if (!device) return Rect{0, 0, 0, 0};
  GetMainScreenRect(&(*device)->bounds);
  return (*device)->bounds;
}

SInt16 StoredWidth() { return static_cast<SInt16>(gWindowSizes[1].width); }
SInt16 StoredHeight() { return static_cast<SInt16>(gWindowSizes[1].height); }

void RecordWindowRect(const Rect& rect) {
  WindowRect = rect;
  WindowOrigin = Point{rect.top, rect.left};
}

void BuildGLOrDie() {
  if (!BuildGLForWindow(gMainWindow)) FatalError("Error:  BuildGLForWindow()", "");
}

void LockWindowManagerPort() {
  GWorldPtr port = GetWindowManagerPort(gMainWindow);
  if (!port) return;
  LockPixMapMemory(port);
  LockPixMapPixels(port->portPixMap);
}

void FillScreenRect(const ColorRGB& color) {
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  const ColorRGB saved = port->foreColor;
  port->foreColor = color;
  FillRectForeColor(&ScreenRect);
  port->foreColor = saved;
}

// The captured gamma (nil here) and the port's system font.
void FinishDisplaySetUp() {
  NewGammaTable(&CapturedGammaTable);
  GetDisplayGammaTable(CapturedGammaTable, nullptr);
  SetCurrentTextFont(0);
}

void NoteFrameSize() {
  Rect content, frame;
  if (!gMainWindow || GetWindowRegionRect(gMainWindow, kWindowContentRgn, &content) != 0 ||
      GetWindowRegionRect(gMainWindow, kWindowStructureRgn, &frame) != 0)
    return;
  const Rect size = {static_cast<SInt16>(content.top - frame.top), static_cast<SInt16>(content.left - frame.left),
                     static_cast<SInt16>(frame.bottom - content.bottom),
                     static_cast<SInt16>(frame.right - content.right)};
  if (!size.top && !size.left && !size.bottom && !size.right) return;
  if (size.top != gFrameSize.top || size.left != gFrameSize.left || size.bottom != gFrameSize.bottom ||
      size.right != gFrameSize.right)
    gFrameSizeChanged = true;
  gFrameSize = size;
}

// Where a window's content may lie with its frame still on the screen and
// clear of the desktop's panels.
Rect ContentArea() {
  NoteFrameSize();
  Rect area;
  GetMainScreenUsableRect(&area);
  return Rect{static_cast<SInt16>(area.top + gFrameSize.top), static_cast<SInt16>(area.left + gFrameSize.left),
              static_cast<SInt16>(area.bottom - gFrameSize.bottom), static_cast<SInt16>(area.right - gFrameSize.right)};
}

// Moves [start, start + size) inside [low, high); one too long starts at low.
SInt32 KeepInside(SInt32 start, SInt32 size, SInt32 low, SInt32 high) {
  if (start + size > high) start = high - size;
  return start < low ? low : start;
}

// A main window on another desktop or minimized takes a new size unseen: to
// show it again would bring back a window the player minimized, or wait for
// a map that the window manager keeps back until the player returns.
bool KeptOutOfSight() { return IsWindowRefHiddenByDesktop(gMainWindow) != 0; }

// The stored window size where it fits, else the logical size where that
// does; false where no window fits.
bool ChooseAFittingSize() {
  if (WindowSizeFits(StoredWidth(), StoredHeight())) return true;
  const SInt16 width = static_cast<SInt16>(ScreenRect.right - ScreenRect.left);
  const SInt16 height = static_cast<SInt16>(ScreenRect.bottom - ScreenRect.top);
  gWindowSizes[1] = WindowSizePair{static_cast<UInt16>(width), static_cast<UInt16>(height)};
  return WindowSizeFits(width, height);
}

}  // namespace

Rect CenteredContentRect(SInt16 width, SInt16 height) {
  const Rect d = MainDeviceRect();
  const Rect area = ContentArea();
  const SInt32 left = KeepInside((d.right - d.left) / 2 + d.left - width / 2, width, area.left, area.right);
  const SInt32 top = KeepInside((d.bottom - d.top) / 2 + d.top - height / 2, height, area.top, area.bottom);
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(top + height),
              static_cast<SInt16>(left + width)};
}

bool WindowSizeFits(SInt16 width, SInt16 height) {
  const Rect area = ContentArea();
  return width <= area.right - area.left && height <= area.bottom - area.top;
}

void WindowInitGL(SInt16 width, SInt16 height) {
  if (gWindowSizes[1].width == 0) gWindowSizes[1].width = static_cast<UInt16>(width);
  if (gWindowSizes[1].height == 0) gWindowSizes[1].height = static_cast<UInt16>(height);
  ScreenRect = Rect{0, 0, height, width};
  // A size saved on a larger screen: the logical size where that fits, else
  // full screen. The frame is not known yet: see below.
  if (!ChooseAFittingSize()) gMainPrefs.fullScreen = 1;

  const Rect content = CenteredContentRect(StoredWidth(), StoredHeight());
  CreateWindowRef(kMainWindowClass, kMainWindowAttributes, &content, &gMainWindow);
  const EventTypeSpec zoom = {kEventClassWindow, kEventWindowZoom};
  InstallWindowEventHandler(GetWindowEventTarget(gMainWindow), HandleWindowZoomEvent, 1, &zoom, nullptr, nullptr);
  SetWindowTitle(gMainWindow, ApplicationName);
  RecordWindowRect(content);
  ShowWindowRef(gMainWindow);
  // Seen now, while windowed, the frame is known also when the start goes
  // on into full screen.
  NoteFrameSize();

  BuildGLOrDie();
  LockWindowManagerPort();

  if (EngineSettings[kSettingGameOwnsScreen]) {
    MakePixMap(EngineSettings[kSettingDepth], &buildPMAP, &ScreenRect, 1, 1, 1);
    if (!buildPMAP) FatalError("Failed to create the buildPMAP.", "WindowInitGL()");
    buildWORLD = FindPixMapGWorld(buildPMAP);
    buildBaseAddress = PixMapBaseAddress(buildPMAP);
    buildRowBytes = PixMapRowBytes(buildPMAP);
    SetCurrentPort(buildWORLD);
    FillScreenRect(BlackColor);
    SetDisplaysReady();
    SetFullScreen(gMainPrefs.fullScreen);
    // A window manager frames the window once it is shown.
    KeepMainWindowInsideItsFrame();
  }
  FinishDisplaySetUp();
}

void WindowInit(SInt16 width, SInt16 height) {
  ScreenRect = Rect{0, 0, height, width};
  const Rect content = CenteredContentRect(width, height);
  gWindowSizes[1] = WindowSizePair{static_cast<UInt16>(width), static_cast<UInt16>(height)};
  RecordWindowRect(content);
  CreateWindowRef(4, 0x80000000, &content, &gMainWindow);
  SetWindowTitle(gMainWindow, ApplicationName);
  ShowWindowRef(gMainWindow);
  SetWindowAttributes(gMainWindow, 0, 0);
  LockWindowManagerPort();

  if (EngineSettings[kSettingGameOwnsScreen]) {
    buildWORLD = MakeWindowWorld(gMainWindow, PortDepth, width, height);
    if (buildWORLD) {
      buildPMAP = buildWORLD->portPixMap;
      buildBaseAddress = PixMapBaseAddress(buildPMAP);
      buildRowBytes = PixMapRowBytes(buildPMAP);
      SetPortToPixMap(buildPMAP);
      FillRectForeColor(&ScreenRect);
    }
    SetDisplaysReady();
    FlushToScreen(nullptr);
    SetFullScreen(gMainPrefs.fullScreen);
  }
  FinishDisplaySetUp();
}

void SetWindowContentSize(SInt16 width, SInt16 height) {
  gWindowSizes[1] = WindowSizePair{static_cast<UInt16>(width), static_cast<UInt16>(height)};
  const Rect content = CenteredContentRect(width, height);
  RecordWindowRect(content);
  if (!gMainWindow) return;
  const bool away = KeptOutOfSight();
  if (!away) HideWindowRef(gMainWindow);
  SetWindowRegionRect(gMainWindow, kWindowContentRgn, &content);
  BuildGLForWindow(gMainWindow);
  if (!away) ShowWindowRef(gMainWindow);
}

void KeepMainWindowInsideItsFrame() {
  if (!gMainWindow) return;
  // A screen changed while the game runs: the main device takes its new
  // size and place, a full-screen window covers it as it now stands (larger
  // too), and a window is checked as if newly framed; it never grows by
  // itself.
  const bool screenChanged = GetBackend().TakeScreenChange();
  // The window stands as the window manager reports it: left windowed
  // however often full screen was asked, or taken into or out of full screen
  // by the player through the window manager. The game counts it so, saves
  // it so and cycles on from there; a window left is placed as a window.
  const bool fullScreenStyle = IsWindowFullScreenStyle(gMainWindow) != 0;
  const bool styleChanged = fullScreenStyle != gStyleAsSet;
  gStyleAsSet = fullScreenStyle;
  if (styleChanged && !FullScreenFlag && fullScreenStyle) {
    FullScreenFlag = 1;
    FullScreenStateKnown = 1;
    gMainPrefs.fullScreen = 1;
    HideMenuBarIfShown();
    LocalizeMenuBarRect();
  }
  const bool leftWindowed = FullScreenFlag && !fullScreenStyle;
  if (leftWindowed) {
    FullScreenFlag = 0;
    gMainPrefs.fullScreen = 0;
    ShowMenuBarIfHidden();
    LocalizeMenuBarRect();
  }
  if (FullScreenFlag) {
    if (screenChanged) {
      const Rect d = MainDeviceRect();
      SetWindowRegionRect(gMainWindow, kWindowContentRgn, &d);
    }
    return;
  }
  if (screenChanged) MainDeviceRect();
  NoteFrameSize();
  if (!gFrameSizeChanged && !screenChanged && !leftWindowed) return;
  gFrameSizeChanged = false;
  if (!ChooseAFittingSize()) {
    // Not asked again of a window manager that just refused it.
    if (!leftWindowed) SetFullScreen_Displays(1);
    return;
  }
  Rect content, frame, area;
  if (GetWindowRegionRect(gMainWindow, kWindowContentRgn, &content) != 0 ||
      GetWindowRegionRect(gMainWindow, kWindowStructureRgn, &frame) != 0)
    return;
  GetMainScreenUsableRect(&area);
  const bool sized = content.right - content.left == StoredWidth() && content.bottom - content.top == StoredHeight();
  const bool inside = frame.top >= area.top && frame.left >= area.left && frame.bottom <= area.bottom &&
                      frame.right <= area.right;
  // A window that lies inside stays where the window manager put it.
  if (!sized || !inside) SetWindowContentSize(StoredWidth(), StoredHeight());
}

void SetFullScreenWindow(UInt8 on) {
  on = on ? 1 : 0;
  if (on != FullScreenFlag && gMainWindow) {
    const bool away = KeptOutOfSight();
    if (!away) HideWindowRef(gMainWindow);
    Rect content;
    if (on) {
      // The whole main device, where it lies on the desktop.
      content = MainDeviceRect();
    } else {
      content = CenteredContentRect(StoredWidth(), StoredHeight());
      RecordWindowRect(content);
      ShowMenuBarIfHidden();
    }
    SetWindowRegionRect(gMainWindow, kWindowContentRgn, &content);
    BuildGLOrDie();
    if (on) HideMenuBarIfShown();
    FlushToScreen(nullptr);
    if (!away) ShowWindowRef(gMainWindow);
    LocalizeMenuBarRect();
    FullScreenFlag = on;
  }
  FullScreenStateKnown = 1;
  gStyleAsSet = gMainWindow && IsWindowFullScreenStyle(gMainWindow);
}

void SetFullScreen_Displays(UInt32 on) {
  const UInt8 value = on < 255 ? static_cast<UInt8>(on) : gMainPrefs.fullScreen;
  SetFullScreenWindow(value);
  gMainPrefs.fullScreen = value;
}

UInt32 IsFullScreen_Displays() { return FullScreenStateKnown ? FullScreenFlag : gMainPrefs.fullScreen; }

void EnterMenuMode_Displays() {
  if (gMenuModeFlag) return;
  RestoreAllMenus();
  if (gSystemUI.setSystemUIMode)
    gSystemUI.setSystemUIMode(FullScreenFlag ? kSystemUIModeFullScreen : kSystemUIModeNormal, 0);
  else
    SetMenuBarState(kPlayStateMenuID);
  // Back to the pointer the shell took: association, the saved point, deltas.
  if (gSystemUI.associateMouseAndMouseCursorPosition)
    gSystemUI.associateMouseAndMouseCursorPosition(1);
  else
    SetPointerAssociated(true);
  WarpMouseTo(GetRememberedCursorPoint());
  BeginMouseDeltaTracking();
  gMenuModeFlag = 1;
}

void DisableAllMenus() {
  if (gMenusEnabled != 1) return;
  for (MenuID id = kFirstMenu; id <= kLastMenu; ++id) {
    MenuRef menu = GetMenuByID(id);
    if (!menu) continue;
    gMenuWasEnabled[id - kFirstMenu] = IsMenuItemEnabled(menu, 0);
    DisableMenuItem(menu, 0);
  }
  gMenusEnabled = 0;
}

void RestoreAllMenus() {
  if (gMenusEnabled != 0) return;
  for (MenuID id = kFirstMenu; id <= kLastMenu; ++id) {
    MenuRef menu = GetMenuByID(id);
    if (menu && gMenuWasEnabled[id - kFirstMenu]) EnableMenuItem(menu, 0);
  }
  gMenusEnabled = 1;
}

UInt8 MenusEnabled() { return gMenusEnabled; }

void BlackenScreen() {
  if (!gCoverWindow) FatalError("Black window is not initialized!", "BlackenScreen()");
  gTaskbarWasVisible = IsTaskbarVisible();
  HideMenuBarIfShown();
  BringWindowToFront(gCoverWindow);
  ShowWindowRef(gCoverWindow);
}

void UnBlackenScreen() {
  if (!gCoverWindow) FatalError("Black window is not initialized!", "UnBlackenScreen()");
  if (gTaskbarWasVisible) ShowMenuBarIfHidden();
  HideWindowRef(gCoverWindow);
}

void CloseDisplays() {
  if (!gMainWindow) return;
  if (FullScreenFlag) FadeToColorNow(&BlackColor, nullptr);
  if (buildWORLD) {
    PushPort();
    SetCurrentPort(buildWORLD);
    FillRectForeColor(&ScreenRect);
    PopPort();
  }
  FlushToScreen(nullptr);
  if (FullScreenFlag) HideMenuBarIfShown();

  HideWindowRef(gMainWindow);
  DisposeGLForWindow(gMainWindow);
  if (GWorldPtr port = GetWindowManagerPort(gMainWindow)) {
    GWorldPtr current = nullptr;
    GetCurrentPort(&current, nullptr);
    if (current == port) SetCurrentPort(buildWORLD);
    DestroyGWorld(port);
    ForgetWindowManagerPort();
  }
  DisposeWindowRef(gMainWindow);
  gMainWindow = nullptr;

  if (EngineSettings[kSettingGameOwnsScreen]) {
    if (gCoverWindow) DisposeWindowRef(gCoverWindow);
    gCoverWindow = nullptr;
    if (AppCallbacks.displayCleanup) AppCallbacks.displayCleanup();
    // The build world lives as long as the window; nothing draws after this.
    if (buildPMAP) {
      GWorldPtr current = nullptr;
      GetCurrentPort(&current, nullptr);
      if (current == buildWORLD) SetCurrentPort(nullptr);
      ReleasePixMap(&buildPMAP);
    }
    buildPMAP = nullptr;
    buildWORLD = nullptr;
    buildBaseAddress = nullptr;
    buildRowBytes = 0;
  }
  DisposeDisplayList(DisplayList);
}

void ResetMainWindowForTesting() {
  if (buildPMAP) ReleasePixMap(&buildPMAP);
  buildPMAP = nullptr;
  buildWORLD = nullptr;
  buildBaseAddress = nullptr;
  buildRowBytes = 0;
  WindowRect = Rect{0, 0, 0, 0};
  WindowOrigin = Point{0, 0};
  FullScreenFlag = 0;
  FullScreenStateKnown = 0;
  gMenusEnabled = 1;
  gCoverWindow = nullptr;
  gFrameSize = Rect{0, 0, 0, 0};
  gFrameSizeChanged = false;
  gStyleAsSet = false;
}
