#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "ShellTestSupport.h"

namespace {

// Every yield of this process, counted; each still yields.
std::atomic<int> gYields{0};

}  // namespace

extern "C" int sched_yield() noexcept {
  ++gYields;
  return static_cast<int>(syscall(SYS_sched_yield));
}

namespace {

using PollTest = ShellTest;

bool Poll() { return PollEvents(0xFFFF, nullptr); }

TEST_F(PollTest, PressAndReleaseBetweenPollsIsReportedOnce) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::A);
  backend.ReleaseKey(sc::A);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, 3);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, 4);
  EXPECT_FALSE(Poll());
  EXPECT_TRUE(KeyWasPressed(0));
  EXPECT_FALSE(KeyWasPressed(0));
  EXPECT_FALSE(KeyWasPressed(0));
}

TEST_F(PollTest, HeldKeyIsReportedOnEveryCall) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::A);
  int reported = 0;
  for (int i = 0; i < 10; ++i) {
    Poll();
    reported += KeyWasPressed(0);
  }
  EXPECT_EQ(reported, 10);
}

TEST_F(PollTest, OnePollTakesAllMotionsAndOneOtherEvent) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  NativeEvent motion;
  motion.kind = NativeEventKind::Motion;
  motion.window = WindowId(gMainWindow);
  backend.Push(motion);
  backend.Push(motion);
  backend.PressKey(sc::A);
  backend.PressKey(sc::Escape);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, 3);
  EXPECT_EQ(GetEventKeyCode(nullptr, nullptr), 0);
  EXPECT_EQ(backend.queuedEvents(), 1u);
  EXPECT_TRUE(Poll());
  EXPECT_TRUE(IsKeyDownEvent(53, -1, nullptr));
  EXPECT_TRUE(IsKeyDownEvent(-1, 0, nullptr));
  EXPECT_FALSE(IsKeyDownEvent(36, -1, nullptr));
}

TEST_F(PollTest, KeyReleasedWithoutAnEventIsReleasedByAnEmptyPoll) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::A);
  Poll();
  EXPECT_TRUE(KeyWasPressed(0));
  backend.SetKeyHeld(sc::A, false);  // the release went elsewhere
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(KeyWasPressed(0));
  EXPECT_FALSE(KeyWasPressed(0));
}

// The sweep reads only the keys counted down: each is released when none of
// its scan codes is held (Shift has two), and only then.
TEST_F(PollTest, TheSweepReleasesExactlyTheKeysNoLongerHeld) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::A);
  backend.PressKey(sc::Space);
  backend.PressKey(sc::RShift);
  backend.PressKey(sc::Escape);  // carries the Shift bit: key 137 counts a press
  for (int i = 0; i < 4; ++i) Poll();
  for (UInt8 code : {0, 49, 53, 137}) EXPECT_TRUE(KeyWasPressed(code)) << int{code};
  backend.SetKeyHeld(sc::Space, false);
  backend.SetKeyHeld(sc::Escape, false);
  EXPECT_FALSE(Poll());
  EXPECT_TRUE(KeyWasPressed(0));
  EXPECT_FALSE(KeyWasPressed(49));
  EXPECT_FALSE(KeyWasPressed(53));
  EXPECT_TRUE(KeyWasPressed(137));
  // The left Shift takes over from the right one: still held.
  backend.SetKeyHeld(sc::LShift, true);
  backend.SetKeyHeld(sc::RShift, false);
  EXPECT_FALSE(Poll());
  EXPECT_TRUE(KeyWasPressed(137));
  backend.SetKeyHeld(sc::LShift, false);
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(KeyWasPressed(137));
  EXPECT_TRUE(KeyWasPressed(0));
}

// One system pump per poll, whether or not it finds an event: a poll runs
// every step and the main loop's passes in between pump nothing.
TEST_F(PollTest, APollPumpsTheSystemOnce) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::A);
  for (int i = 0; i < 3; ++i) {
    const int pumps = backend.pumpCount();
    Poll();
    for (int k = 0; k < 11; ++k) IsKeyCodeDown(static_cast<UInt8>(k));
    EXPECT_EQ(backend.pumpCount(), pumps + 1) << "poll " << i;
  }
}

// Under a test's clock the steps wait on no real time: a poll that gave its
// time slice away each step made an hour of play outlast its entry on a busy
// machine. The game's own clock still yields once a poll.
TEST_F(PollTest, APollGivesNoTimeSliceAwayUnderATestClock) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  const int before = gYields;
  for (int i = 0; i < 1000; ++i) Poll();
  EXPECT_EQ(gYields - before, 0);
}

TEST(PollYieldTest, APollGivesItsTimeSliceAwayOnTheSystemClock) {
  SetClockSource(nullptr);
  const int before = gYields;
  YieldTimeSlice();
  EXPECT_EQ(gYields - before, 1);
}

TEST_F(PollTest, ManyUnreportedPressesNeverJamTheKey) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  for (int i = 0; i < 300; ++i) {
    backend.PressKey(sc::A);
    backend.ReleaseKey(sc::A);
    Poll();
    Poll();
  }
  backend.PressKey(sc::A);
  Poll();
  EXPECT_TRUE(KeyWasPressed(0));
}

TEST_F(PollTest, DeviceMotionDoesNotReleaseHeldModifiers) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::LShift);
  backend.PressKey(sc::A);  // its modifiers carry the Shift
  Poll();                   // the Shift's own message: no event
  Poll();
  EXPECT_TRUE(KeyWasPressed(137));
  backend.AddMotion(4, 1);
  Poll();
  EXPECT_TRUE(KeyWasPressed(137));
}

TEST_F(PollTest, ClickCountsTheMouseKeyAndMotionAccumulates) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.AddMotion(5, 7);
  backend.PressButton(3, 4);
  backend.SetLeftButton(true);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, 1);
  EXPECT_TRUE(MouseButtonWasPressed());
  // Taken twice, by the receiver and the poll.
  EXPECT_EQ(gMouseMotion.h, 10);
  EXPECT_EQ(gMouseMotion.v, 14);
  backend.ReleaseButton(3, 4);
  backend.SetLeftButton(false);
  EXPECT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, 2);
}

TEST_F(PollTest, CloseRequestIsOneWindowEventAndSetsTheCloseBoxFlag) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PushClose(WindowId(window));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Poll());
    EXPECT_EQ(gCurrentEventRecord.what, 0);
  }
  EXPECT_EQ(MenuDispatchFlags.closeBox, 1);
  EXPECT_TRUE(IsWindowRefVisible(window));
  EXPECT_EQ(backend.windowCount(), 1u);
}

// A screen that opens drains the input queued before it; a close request
// pressed in that step, whether the poll already made it a posted message or
// the drain meets it first, still reaches the next poll.
TEST_F(PollTest, DrainingInputLeavesACloseRequestForTheNextPoll) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  for (const bool polledFirst : {true, false}) {
    SCOPED_TRACE(polledFirst ? "polled before the drain" : "met by the drain");
    MenuDispatchFlags.closeBox = 0;
    backend.PushClose(WindowId(window));
    backend.PressKey(sc::A);
    backend.ReleaseKey(sc::A);
    if (polledFirst) {
      EXPECT_FALSE(Poll());
      EXPECT_EQ(DrainEvents(62), 0);
      EXPECT_EQ(backend.queuedEvents(), 0u);  // the key went with the drain
    } else {
      EXPECT_EQ(DrainEvents(62), 0);
      ASSERT_EQ(DrainEvents(62), 0);
    }
    EXPECT_EQ(MenuDispatchFlags.closeBox, 0);
    EXPECT_FALSE(Poll());
    EXPECT_EQ(MenuDispatchFlags.closeBox, 1);
    EXPECT_FALSE(Poll());
  }
}

TEST_F(PollTest, CloseRequestReachesTheReceiverOnceWithTheWindow) {
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PushClose(WindowId(window));
  int closes = 0;
  for (int i = 0; i < 4; ++i) {
    EventRef event = nullptr;
    if (ReceiveNextEvent(0, nullptr, 0.0, 1, &event) != 0) continue;
    EXPECT_EQ(GetEventRecordClass(event), FOUR_CHAR_CODE("wind"));
    EXPECT_EQ(GetEventRecordKind(event), 72u);
    UInt32 target = 0;
    EXPECT_EQ(GetEventParameter(event, FOUR_CHAR_CODE("----"), FOUR_CHAR_CODE("wind"), nullptr, 4, nullptr, &target), 0);
    EXPECT_EQ(target, WindowId(window));
    ++closes;
    ReleaseEvent(event);
  }
  EXPECT_EQ(closes, 1);
}

TEST_F(PollTest, EventQueriesReadTheGivenOrCurrentRecord) {
  EventRec record{};
  record.what = 3;
  record.message = 0x351B;
  record.modifiers = 0x200;
  UInt16 modifiers = 0;
  EXPECT_EQ(GetEventKeyCode(&record, &modifiers), 53);
  EXPECT_EQ(modifiers, 0x200);
  EXPECT_TRUE(IsKeyDownEvent(53, 9, &record));  // exactly bit 9
  EXPECT_FALSE(IsKeyDownEvent(53, 0, &record));
  EXPECT_FALSE(IsKeyDownEvent(53, 8, &record));
  EXPECT_TRUE(EventHasModifier(9, &record));
  SetCurrentEventRec(&record);
  EXPECT_TRUE(IsKeyRepeatEvent(53));
  EXPECT_FALSE(IsKeyRepeatEvent(-1));
  record.what = 5;
  EXPECT_TRUE(IsKeyRepeatEvent(-1));
  PushEventRec();
  SetCurrentEventRec(&gCurrentEventRecord);
  PopEventRec();
  EXPECT_EQ(GetCurrentEventRec(), &record);
  SetCurrentEventRec(&gCurrentEventRecord);
}

// The system's repeats of a held key stay key downs for every query; only
// the press query tells them from a new press, for the record they went to.
TEST_F(PollTest, ARepeatIsAKeyDownButNoNewPress) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressKey(sc::Escape);
  ASSERT_TRUE(Poll());
  EXPECT_TRUE(IsKeyDownEvent(53, -1, nullptr));
  EXPECT_TRUE(IsKeyPressEvent(53, -1, nullptr));

  backend.RepeatKey(sc::Escape);
  ASSERT_TRUE(Poll());
  EXPECT_EQ(gCurrentEventRecord.what, kKeyDownEvent);
  EXPECT_TRUE(IsKeyDownEvent(53, -1, nullptr));
  EXPECT_FALSE(IsKeyPressEvent(53, -1, nullptr));
  EXPECT_FALSE(IsKeyPressEvent(53, -1, &gCurrentEventRecord));
  // The same event put in another record by other means reads as it is.
  EventRec copy = gCurrentEventRecord;
  EXPECT_TRUE(IsKeyPressEvent(53, -1, &copy));

  // So does a repeat polled into a record of the caller's.
  backend.RepeatKey(sc::Escape);
  EventRec mine{};
  ASSERT_TRUE(PollEvents(0xFFFF, &mine));
  EXPECT_FALSE(IsKeyPressEvent(53, -1, &mine));
  EXPECT_TRUE(IsKeyDownEvent(53, -1, &mine));

  backend.ReleaseKey(sc::Escape);
  ASSERT_TRUE(Poll());
  EXPECT_FALSE(IsKeyPressEvent(53, -1, nullptr));
  backend.PressKey(sc::Escape);
  ASSERT_TRUE(Poll());
  EXPECT_TRUE(IsKeyPressEvent(53, -1, nullptr));
}

TEST_F(PollTest, KeyTablesClearAndTheSweepReleasesTheButton) {
  MakeMainWindow(Rect{100, 100, 580, 740});
  backend.PressButton(1, 1);
  backend.SetLeftButton(true);
  Poll();
  EXPECT_TRUE(MouseButtonWasPressed());
  backend.SetLeftButton(false);  // released outside the window
  Poll();
  EXPECT_FALSE(MouseButtonWasPressed());
  backend.PressKey(sc::A);
  Poll();
  ClearKeyTables();
  EXPECT_FALSE(KeyWasPressed(0));
}

}  // namespace
