/*
 * Checks the menu code where there is no real menu behind it: finders given a null menu, the
 * recorded state of the menu bar, the sorting of names and the text of the About item. The name
 * tests build a MenuNameList by hand, which the sorter reads through an array of indices and
 * leaves in place. Tests that change a global, such as AppCallbacks or ApplicationName, copy it
 * first and put it back.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "AppCallbacks.h"
#include "AppGlobals.h"
#include "Memory.h"
#include "Menus.h"
#include "ShellTestSupport.h"
#include "Strings.h"

namespace {

using MenusTest = ShellTest;

TEST_F(MenusTest, ItemFindersFindNothingAndIdsStartAt128) {
  Str255 text;
  CToPStr("Small/1", text);
  EXPECT_EQ(FindMenuItemByText(nullptr, text, 1), -1);
  EXPECT_EQ(CheckMenuItemByText(nullptr, text, 1), -1);
  EXPECT_EQ(EnableMenuItemByText(nullptr, text), -1);
  EXPECT_EQ(DisableMenuItemByText(nullptr, text), -1);
  EXPECT_EQ(FindFreeMenuID(), 128);
}

TEST_F(MenusTest, ApplicationMenuRecordsTheFlatTaskbarAndRunsTheSetUp) {
  // Static because the callback is a lambda without captures; set to 0 again so a repeated run
  // counts from the start.
  static int setups = 0;
  setups = 0;
  const AppCallbackTable saved = AppCallbacks;
  AppCallbacks.menuSetup = [] {
    ++setups;
    BuildWindowMenu(131);
  };
  BuildApplicationMenu(0);
  // Put back before the second build below, which therefore does not count as another set-up.
  AppCallbacks = saved;
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(gMenuBar.built, 1);
  EXPECT_EQ(gMenuBar.height, 0);
  // Top and bottom are equal, so the bar's rectangle is empty, in keeping with its height of 0.
  EXPECT_EQ(gMenuBar.globalRect.top, 1024);
  EXPECT_EQ(gMenuBar.globalRect.bottom, 1024);
  // The number the callback handed to BuildWindowMenu, which shows that it ran as part of the
  // build.
  EXPECT_EQ(gMenuBar.windowMenuID, 131);
  EXPECT_EQ(gMenuBar.fullScreenItem, 1);
  EXPECT_TRUE(IsTaskbarVisible());
  BuildApplicationMenu(1);  // hides the taskbar before the display system runs
  EXPECT_FALSE(IsTaskbarVisible());
  ShowMenuBarIfHidden();
  EXPECT_TRUE(IsTaskbarVisible());
}

// Allocates one block with room for the header and all names; the caller frees it. Zeroing gives
// the unused tail of each name a defined value, which matters when whole blocks are compared.
MenuNameList* MakeList(const std::vector<const char*>& names) {
  auto* list = static_cast<MenuNameList*>(std::calloc(1, sizeof(MenuNameList) + names.size() * sizeof(Str255)));
  list->count = static_cast<SInt16>(names.size());
  for (size_t i = 0; i < names.size(); ++i) CToPStr(names[i], list->names[i]);
  return list;
}

TEST_F(MenusTest, AlphabeticOrderIgnoresCaseAndKeepsEqualNamesInOrder) {
  MenuNameList* list = MakeList({"delta", "Alpha", "charlie", "ALPHA", "bravo", "alpha"});
  std::vector<SInt16> order(static_cast<size_t>(list->count));
  SortMenuNames(list, order.data());
  // The result holds indices into the list, not names: 1, 3 and 5 are the three spellings of alpha
  // in their first order, then bravo, charlie and delta.
  EXPECT_EQ(order, (std::vector<SInt16>{1, 3, 5, 4, 2, 0}));
  std::free(list);
}

// It sorts through an order of its own: the caller's list stays as it was,
// and the order's block goes back.
TEST_F(MenusTest, AlphabeticMenuLeavesTheListAndReleasesItsOrder) {
  const std::vector<const char*> names = {"delta", "Alpha", "charlie"};
  MenuNameList* list = MakeList(names);
  const size_t bytes = sizeof(MenuNameList) + names.size() * sizeof(Str255);
  const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(list),
                                          reinterpret_cast<unsigned char*>(list) + bytes);
  const UInt32 blocks = GeneralMemoryRegistry().PtrBlockCountForTesting();
  // Zero and negative counts must neither touch the list nor leave a block allocated.
  for (SInt16 count : {3, 0, -1}) {
    SCOPED_TRACE(count);
    list->count = count;
    BuildMenuAlphabetic(nullptr, list);
    // The copy was taken with a count of 3, so the count goes back before the bytes are compared.
    list->count = 3;
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(list),
                                         reinterpret_cast<unsigned char*>(list) + bytes),
              before);
    EXPECT_EQ(GeneralMemoryRegistry().PtrBlockCountForTesting(), blocks);
  }
  std::free(list);
}

// The ellipsis tells the item opens a box; a long name gives way to it.
TEST_F(MenusTest, TheAboutItemKeepsItsEllipsis) {
  Str255 saved;
  PStrCopy(ApplicationName, saved);
  struct Case {
    std::string name;
    std::string text;
  };
  // The text is a Pascal string of at most 255 bytes. "About " takes 6 and the ellipsis, byte 0xC9
  // in Mac Roman, takes 1, which leaves 248 for the name.
  const Case cases[] = {
      {"Kestrova", "About Kestrova\xC9"},
      {std::string(30, 'n'), "About " + std::string(30, 'n') + "\xC9"},
      {std::string(255, 'n'), "About " + std::string(248, 'n') + "\xC9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    CToPStr(c.name.c_str(), ApplicationName);
    Str255 text;
    GetAboutItemText(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.text);
  }
  PStrCopy(saved, ApplicationName);
}

}  // namespace
