/*
 * Keeps the menu bookkeeping going on top of menu calls that do nothing. The builders still run
 * their whole sequence, but NewMenu gives null and CountMenuItems gives 0, so what lasts is the
 * state in gMenuBar, the application's menuSetup callback and the hiding or showing of the
 * taskbar. BuildApplicationMenu has to run before LocalizeMenuBarRect, which converts the
 * rectangle recorded there. The name sorting and the About text are computed in full and do not
 * depend on a menu existing.
 */
#include "Menus.h"

#include <cstring>

#include "AppCallbacks.h"
#include "AppGlobals.h"
#include "DisplayHooks.h"
#include "Errors.h"
#include "EventPoll.h"
#include "FixedResults.h"
#include "Memory.h"
#include "Strings.h"
#include "SystemUI.h"
#include "Windows.h"
#include "WindowRecords.h"

MenuBarState gMenuBar;

namespace {

// The item number an insertion gets: the count + 1 (always 1 here).
MenuItemIndex AppendItem(MenuRef menu, const char* text) {
  const MenuItemIndex item = static_cast<MenuItemIndex>(CountMenuItems(menu) + 1);
  Str255 ptext;
  CToPStr(text, ptext);
  // An insertion names the item it follows, so item - 1, the old count, puts the new one last.
  InsertMenuItem(menu, ptext, item - 1);
  return item;
}

}  // namespace

void GetAboutItemText(StringPtr text) {
  CToPStr("About ", text);
  // The name gives way to the ellipsis when the two would not fit.
  const size_t room = 255 - text[0] - 1;
  // "About " takes 6 bytes, which leaves room for 248 of the name: 6 + 248 + 1 for the ellipsis
  // fills the 255 a Pascal string can hold.
  const size_t kept = ApplicationName[0] < room ? ApplicationName[0] : room;
  // The copy comes before the length grows, because text[0] still marks where the name has to
  // start.
  std::memcpy(text + 1 + text[0], ApplicationName + 1, kept);
  text[0] = static_cast<UInt8>(text[0] + kept);
  text[++text[0]] = 0xC9;  // the ellipsis
}

// The callback runs after the menu is inserted but before built is set. The height and the
// taskbar's rectangle are recorded before the last line may hide the taskbar, and that line is
// skipped while the display system is in use.
void BuildApplicationMenu(UInt8 hideTaskbar) {
  const unsigned char title[] = {1, 0x14};
  MenuRef menu = NewMenu(kApplicationMenuID, title);
  Str255 about;
  GetAboutItemText(about);
  InsertMenuItem(menu, about, 0);
  InsertMenu(menu, 0);
  if (AppCallbacks.menuSetup) AppCallbacks.menuSetup();
  gMenuBar.built = 1;
  RedrawMenuBar();
  gMenuBar.height = GetMenuBarHeight();
  GetTaskbarRect(&gMenuBar.globalRect);
  if (hideTaskbar && !gDisplaySystemInUse) HideMenuBarIfShown();
}

void BuildWindowMenu(MenuID menuID) {
  gMenuBar.windowMenuID = menuID;
  const unsigned char title[] = {6, 'W', 'i', 'n', 'd', 'o', 'w'};
  MenuRef menu = NewMenu(menuID, title);
  // In Toolbox item text a slash introduces the command key and a lone hyphen makes a dividing
  // line; the InsertMenuItem below reads neither.
  AppendItem(menu, "Small/1");
  AppendItem(menu, "Large/2");
  AppendItem(menu, "-");
  gMenuBar.fullScreenItem = AppendItem(menu, "Full Screen/F");
  CheckMenuItem(menu, gMenuBar.fullScreenItem, IsFullScreen() != 0);
  InsertMenu(menu, 0);
}

// Without the quit menu, playStateQuitItem keeps its earlier value. The two hide items both record
// 1, since the count never rises between the insertions.
void AddPlayStateMenuItems(Boolean withQuitMenu) {
  if (withQuitMenu) {
    MenuRef quitMenu = NewMenu(kPlayStateMenuID, reinterpret_cast<const unsigned char*>("\x01 "));
    gMenuBar.playStateQuitItem = AppendItem(quitMenu, " /Q");
    InsertMenu(quitMenu, 0);
  }
  MenuRef app = GetMenuByID(kApplicationMenuID);
  for (MenuCommand command : {FOUR_CHAR_CODE("pref"), FOUR_CHAR_CODE("hide"), FOUR_CHAR_CODE("hido"),
                              FOUR_CHAR_CODE("quit")})
    DisableMenuCommand(app, command);
  gMenuBar.hideItem = AppendItem(app, "hide/H");
  gMenuBar.hideOthersItem = AppendItem(app, "hide others/H");
}

// Testing the state first means repeated calls change nothing; ShowMenuBarIfHidden mirrors this.
void HideMenuBarIfShown() {
  if (IsTaskbarVisible()) HideTaskbar();
}

void ShowMenuBarIfHidden() {
  if (!IsTaskbarVisible()) ShowTaskbar();
}

// Subtracts the content area's corner from the recorded screen rectangle: a taskbar top of 1040
// with content starting at 100 gives 940. Without a main window, or when its region cannot be
// read, localRect keeps its old value.
void LocalizeMenuBarRect() {
  if (!gMainWindow) return;
  Rect content;
  if (GetWindowRegionRect(gMainWindow, kWindowContentRgn, &content) != 0) return;
  const Rect& g = gMenuBar.globalRect;
  gMenuBar.localRect = Rect{static_cast<SInt16>(g.top - content.top), static_cast<SInt16>(g.left - content.left),
                            static_cast<SInt16>(g.bottom - content.top), static_cast<SInt16>(g.right - content.left)};
}

MenuID FindFreeMenuID() {
  MenuID id = kApplicationMenuID;
  while (GetMenuByID(id)) ++id;
  return id;
}

// Items count from 1. The length byte is cleared before each read because GetMenuItemText may
// leave the buffer untouched, and stale bytes would then be compared.
SInt16 FindMenuItemByText(MenuRef menu, ConstStr255Param text, SInt16 firstItem) {
  const SInt16 count = static_cast<SInt16>(CountMenuItems(menu));
  for (SInt16 item = firstItem; item <= count; ++item) {
    Str255 itemText;
    itemText[0] = 0;
    GetMenuItemText(menu, static_cast<MenuItemIndex>(item), itemText);
    if (PStrEqual(itemText, text)) return item;
  }
  return -1;
}

SInt16 CheckMenuItemByText(MenuRef menu, ConstStr255Param text, Boolean checked) {
  const SInt16 item = FindMenuItemByText(menu, text, 1);
  // The test also keeps the -1 for not found out of the cast, where it would become item 65535.
  if (item > 0) CheckMenuItem(menu, static_cast<MenuItemIndex>(item), checked);
  return item;
}

SInt16 EnableMenuItemByText(MenuRef menu, ConstStr255Param text) {
  const SInt16 item = FindMenuItemByText(menu, text, 1);
  if (item > 0) EnableMenuItem(menu, static_cast<MenuItemIndex>(item));
  return item;
}

SInt16 DisableMenuItemByText(MenuRef menu, ConstStr255Param text) {
  const SInt16 item = FindMenuItemByText(menu, text, 1);
  if (item > 0) DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
  return item;
}

void SetupPopupMenuControl(void* control, MenuRef menu) {
  SetControlMinimum(control, 0);
  SetControlMaximum(control, CountMenuItems(menu));
}

// Each item goes after the destination's current last one, so the order is kept. A null
// destination is accepted, and the result is the source's count either way.
SInt16 CopyMenuItems(MenuRef source, MenuRef* destination) {
  const UInt16 count = CountMenuItems(source);
  for (UInt16 item = 1; item <= count; ++item) {
    Str255 text;
    text[0] = 0;
    GetMenuItemText(source, item, text);
    InsertMenuItem(destination ? *destination : nullptr, text, CountMenuItems(destination ? *destination : nullptr));
  }
  return static_cast<SInt16>(count);
}

// Only the index array is rearranged; the names stay in place. For b, a, B the order becomes 1, 0,
// 2: b and a change places, while b and B compare equal and stay. The caller's array needs room
// for count entries.
void SortMenuNames(const MenuNameList* list, SInt16* order) {
  const SInt16 count = list->count;
  for (SInt16 i = 0; i < count; ++i) order[i] = i;
  // Adjacent exchanges until a pass makes none: stable, so equal names keep their order.
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (SInt16 i = 0; i + 1 < count; ++i) {
      if (PStrCompareNoCase(list->names[order[i]], list->names[order[i + 1]]) > 0) {
        const SInt16 t = order[i];
        order[i] = order[i + 1];
        order[i + 1] = t;
        exchanged = true;
      }
    }
  }
}

// An empty or null list returns before anything is allocated. The index block is temporary and is
// released once the last name has been inserted.
void BuildMenuAlphabetic(MenuRef menu, const MenuNameList* list) {
  if (!list || list->count <= 0) return;
  auto* order = reinterpret_cast<SInt16*>(NewPtrBlock(list->count * static_cast<SInt32>(sizeof(SInt16))));
  if (!order) FatalError("Not enough memory available to sort resource menu.", "BuildMenuAlphabetic()");
  SortMenuNames(list, order);
  for (SInt16 i = 0; i < list->count; ++i) InsertMenuItem(menu, list->names[order[i]], CountMenuItems(menu));
  DisposePtrBlock(order);
}

MenuRef NewMenu(MenuID, ConstStr255Param) { return nullptr; }
void InsertMenu(MenuRef, MenuID) {}
void InsertMenuItem(MenuRef, ConstStr255Param, MenuItemIndex) {}
void DeleteMenuItem(MenuRef, MenuItemIndex) {}
void RedrawMenuBar() {}
MenuRef GetMenuByID(MenuID) { return nullptr; }
void SetMenuBarState(UInt32) {}
void CheckMenuItem(MenuRef, MenuItemIndex, Boolean) {}
// The output is left unwritten, here and in FindMenuCommand, so a caller that reads it must set it
// beforehand.
void GetMenuItemCheck(MenuRef, MenuItemIndex, Boolean*) {}
void EnableMenuItem(MenuRef, MenuItemIndex) {}
void DisableMenuItem(MenuRef, MenuItemIndex) {}
Boolean IsMenuItemEnabled(MenuRef, MenuItemIndex) { return 0; }
OSStatus FindMenuCommand(MenuCommand, MenuRef*, MenuItemIndex*) { return 0; }
void DisableMenuCommand(MenuRef, MenuCommand) {}
void EnableMenuCommand(MenuRef, MenuCommand) {}
UInt16 CountMenuItems(MenuRef) { return 0; }
void GetMenuItemText(MenuRef, MenuItemIndex, StringPtr) {}
SInt32 MenuSelect(Point) { return 0; }
SInt32 MenuKey(SInt16) { return 0; }
