/*
 * Checks the window calls against a scripted backend, which supplies screens, borders and failures
 * and delivers maximize and restore requests. A typical test makes a window, changes it through
 * the shell calls and reads back its rectangle or style, so setters are checked through getters.
 * Rectangles are written top, left, bottom, right. The mode test goes through event dispatch: a
 * request is pushed, PollEvents delivers it, and RecordMode stores what it saw in gModeEvents for
 * the test to examine.
 */
#include <vector>

#include "Memory.h"
#include "ResultCodes.h"
#include "ShellTestSupport.h"
#include "WindowRecords.h"

namespace {

using WindowsTest = ShellTest;

void ExpectRect(const Rect& r, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

// Whether the window is full screen once its content is that rectangle.
bool FullScreenWithContent(WindowRef window, const Rect& content) {
  // The style is read after the content is set, because setting the content is what switches it,
  // by comparison with the main screen.
  EXPECT_EQ(SetWindowRegionRect(window, kWindowContentRgn, &content), 0);
  return IsWindowFullScreenStyle(window);
}

TEST_F(WindowsTest, CreatedHiddenThenShownAtItsContentRect) {
  const Rect content{100, 100, 580, 740};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateWindowRef(0, 0, &content, &window), 0);
  EXPECT_EQ(GetMemoryError(), 0);
  EXPECT_NE(WindowId(window), 0u);
  EXPECT_FALSE(IsWindowRefVisible(window));
  ShowWindowRef(window);
  EXPECT_TRUE(IsWindowRefVisible(window));
  Rect r;
  ASSERT_EQ(GetWindowRegionRect(window, kWindowContentRgn, &r), 0);
  ExpectRect(r, 100, 100, 580, 740);
  HideWindowRef(window);
  EXPECT_FALSE(IsWindowRefVisible(window));
  DisposeWindowRef(window);
  EXPECT_EQ(backend.windowCount(), 0u);
}

TEST_F(WindowsTest, StructureRegionAddsTheBorders) {
  // Borders of 20 above, 2 left, 3 below and 4 right: content 100, 100, 580, 740 grows to 80, 98,
  // 583, 744. Setting the structure region works the other way and shrinks 10, 10, 510, 650 to the
  // content 30, 12, 507, 646.
  backend.SetBorders(PlatformRect{20, 2, 3, 4});
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  Rect r;
  ASSERT_EQ(GetWindowRegionRect(window, kWindowStructureRgn, &r), 0);
  ExpectRect(r, 80, 98, 583, 744);
  const Rect whole{10, 10, 510, 650};
  EXPECT_EQ(SetWindowRegionRect(window, kWindowStructureRgn, &whole), 0);
  GetWindowRegionRect(window, kWindowContentRgn, &r);
  ExpectRect(r, 30, 12, 507, 646);
}

TEST_F(WindowsTest, ScreenSizedContentIsFullScreenAndAnyOtherWindowed) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  EXPECT_TRUE(FullScreenWithContent(window, Rect{0, 0, 1024, 1280}));
  // One row short of the 1024 by 1280 screen is enough to be windowed, and the rectangle is still
  // applied as given.
  EXPECT_FALSE(FullScreenWithContent(window, Rect{0, 0, 1023, 1280}));
  Rect r;
  GetWindowRegionRect(window, kWindowContentRgn, &r);
  ExpectRect(r, 0, 0, 1023, 1280);
}

// The main screen is the primary head where it lies on the desktop, as it
// now stands: a content rectangle that is exactly it makes the window full
// screen, one of its size elsewhere does not, and asked again once the head
// has grown, full screen covers it as it then stands.
TEST_F(WindowsTest, FullScreenIsTheMainScreenWhereverItLiesAsItNowStands) {
  // The first head is the primary one and lies to the right of the second, so the main screen
  // starts at column 1280 and not at the origin.
  backend.SetHeads({PlatformRect{0, 1280, 768, 2304}, PlatformRect{0, 0, 1024, 1280}});
  Rect screen;
  GetMainScreenRect(&screen);
  ExpectRect(screen, 0, 1280, 768, 2304);
  WindowRef window = MakeMainWindow(Rect{144, 1472, 624, 2112});
  EXPECT_FALSE(FullScreenWithContent(window, Rect{0, 0, 768, 1024}));  // its size at the origin
  EXPECT_FALSE(FullScreenWithContent(window, Rect{144, 1472, 624, 2112}));
  EXPECT_TRUE(FullScreenWithContent(window, screen));
  Rect r;
  GetWindowRegionRect(window, kWindowContentRgn, &r);
  ExpectRect(r, 0, 1280, 768, 2304);

  backend.SetHeads({PlatformRect{0, 1280, 1080, 3200}, PlatformRect{0, 0, 1024, 1280}});
  GetMainScreenRect(&screen);
  ExpectRect(screen, 0, 1280, 1080, 3200);
  EXPECT_TRUE(FullScreenWithContent(window, screen));
  GetWindowRegionRect(window, kWindowContentRgn, &r);
  ExpectRect(r, 0, 1280, 1080, 3200);
  // The taskbar has no height: its top and bottom both sit on the main screen's bottom edge, which
  // has moved from 768 to 1080.
  GetTaskbarRect(&r);
  ExpectRect(r, 1080, 1280, 1080, 3200);
}

TEST_F(WindowsTest, RegionCodesAndUnknownWindows) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  Rect r{1, 1, 1, 1};
  // A refused region code and an unreadable rectangle give different errors, so a caller can tell
  // a bad request from a window that can't be read.
  EXPECT_EQ(GetWindowRegionRect(window, 34, &r), kWindowRegionCodeInvalidErr);
  EXPECT_EQ(SetWindowRegionRect(window, 34, &r), kWindowRegionCodeInvalidErr);
  EXPECT_EQ(GetWindowRegionRect(WindowFromId(999), kWindowContentRgn, &r), kWindowRectUnreadableErr);
  backend.failRectRead = true;
  EXPECT_EQ(GetWindowRegionRect(window, kWindowContentRgn, &r), kWindowRectUnreadableErr);
}

TEST_F(WindowsTest, CreationFailureIsOutOfMemory) {
  backend.failWindowCreate = true;
  const Rect content{0, 0, 10, 10};
  // Starts out non-null, so the null seen afterwards must have been written by the failing call.
  WindowRef window = WindowFromId(5);
  EXPECT_EQ(CreateWindowRef(0, 0, &content, &window), kErrMemFull);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(GetMemoryError(), -1);
}

TEST_F(WindowsTest, SizeMoveReferenceTitleAndOrder) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  // Size takes width then height, and move takes left then top: top 6 + 768 gives bottom 774, left
  // 5 + 1024 gives right 1029.
  SizeWindowRef(window, 1024, 768);
  MoveWindowRef(window, 5, 6);
  Rect r;
  GetWindowRegionRect(window, kWindowContentRgn, &r);
  ExpectRect(r, 6, 5, 774, 1029);
  // The value needs more than 32 bits, so a reference kept in a 32-bit field would lose its top
  // digit.
  SetWindowReference(window, static_cast<uintptr_t>(0x123456789ull));
  EXPECT_EQ(GetWindowReference(window), static_cast<uintptr_t>(0x123456789ull));
  EXPECT_EQ(GetWindowReference(nullptr), 0u);
  // A length byte of 4 and then four characters, with no terminator. The single byte 0xE9 has to
  // reach the backend as the two UTF-8 bytes C3 A9.
  const unsigned char title[] = {4, 'K', 0xE9, 'y', '!'};
  SetWindowTitle(window, title);
  EXPECT_EQ(backend.WindowTitle(WindowId(window)), "K\xC3\xA9y!");
  WindowRef second = nullptr;
  const Rect content{0, 0, 10, 10};
  CreateWindowRef(0, 0, &content, &second);
  ShowWindowRef(second);
  BringWindowToFront(window);
  EXPECT_EQ(CountWindows(), 2);
  WindowRef hit = nullptr;
  EXPECT_EQ(FindWindowAtPoint(Point{1000, 5}, &hit), 3);  // over no window of ours
  EXPECT_EQ(hit, nullptr);
  // The result is 3 with or without a window under the point, so the hit pointer is what tells the
  // two cases apart.
  EXPECT_EQ(FindWindowAtPoint(Point{300, 300}, &hit), 3);
  EXPECT_EQ(hit, window);
}

struct Recorded {
  UInt32 kind;
  SInt16 mode;
  bool fullScreenAtCall;
};
std::vector<Recorded> gModeEvents;
ScriptedBackend* gBackendForHandler = nullptr;

// Runs inside PollEvents and samples the backend's full-screen state at that moment, which the
// test could not recover afterwards. The window arrives as the user data given at installation,
// while the backend comes through a global because the callback's arguments don't carry it. The
// parameter is read as 2 bytes, the size of mode.
OSStatus RecordMode(EventHandlerCallRef, EventRef event, void* window) {
  SInt16 mode = 0;
  GetEventParameter(event, FOUR_CHAR_CODE("wpar"), FOUR_CHAR_CODE("wpar"), nullptr, 2, nullptr, &mode);
  gModeEvents.push_back(
      {GetEventRecordKind(event), mode, gBackendForHandler->IsFullScreen(WindowId(static_cast<WindowRef>(window)))});
  EXPECT_EQ(GetEventRecordTime(event), 0.0);
  return 0;
}

TEST_F(WindowsTest, MaximizeAndRestoreReachTheWindowsHandler) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  // This list outlives a single test, so it is emptied first. The backend pointer must be set
  // before an event is dispatched, since the handler dereferences it.
  gModeEvents.clear();
  gBackendForHandler = &backend;
  const EventTypeSpec spec[] = {{FOUR_CHAR_CODE("wind"), 76}};
  InstallWindowEventHandler(window, RecordMode, 1, spec, window, nullptr);
  backend.PushMaximize(WindowId(window));
  PollEvents(0xFFFF, nullptr);
  ASSERT_EQ(gModeEvents.size(), 1u);
  EXPECT_EQ(gModeEvents[0].mode, 8);
  EXPECT_TRUE(gModeEvents[0].fullScreenAtCall);  // full-screen style first
  backend.PushRestore(WindowId(window));
  PollEvents(0xFFFF, nullptr);
  ASSERT_EQ(gModeEvents.size(), 2u);
  EXPECT_EQ(gModeEvents[1].mode, 7);
  EXPECT_TRUE(gModeEvents[1].fullScreenAtCall);  // the event comes before the windowed style
  EXPECT_FALSE(IsWindowFullScreenStyle(window));
}

TEST_F(WindowsTest, TaskbarIsFlatAndFollowsItsFlag) {
  EXPECT_EQ(GetMenuBarHeight(), 0);
  EXPECT_TRUE(IsTaskbarVisible());
  HideTaskbar();
  EXPECT_FALSE(IsTaskbarVisible());
  ShowTaskbar();
  EXPECT_TRUE(IsTaskbarVisible());
  Rect r;
  GetTaskbarRect(&r);
  ExpectRect(r, 1024, 0, 1024, 1280);
  EXPECT_EQ(GetFrontWindow(), nullptr);
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  EXPECT_EQ(GetFrontWindow(), window);
}

}  // namespace
