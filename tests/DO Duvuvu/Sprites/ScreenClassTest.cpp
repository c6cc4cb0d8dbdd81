/*
 * Runs screens through a logging subclass and compares the whole order of their lifecycle calls
 * with an expected list. The hook in each screen decides, frame by frame, whether the base class
 * gets to advance the state, ends the screen or runs another one on top of it. The log, the screen
 * stack and the screen state are all globals, so the fixture clears the log and resets the manager
 * before each test. A log entry is the screen's tag, the call and, for some calls, the state
 * number at that moment.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../Shell/ShellTestSupport.h"
#include "EventPoll.h"
#include "ScreenClass.h"

namespace {

std::vector<std::string> gLog;

// Begin and Finish call the base first, so the number they log is the state the base has left
// behind: 1 after Begin, 3 after Finish. Start logs the state it is entered with, which is 0.
class LoggedScreen : public Screen {
 public:
  // The tag goes in front of every entry, so with "I." the first call is logged as "I.Setup" and
  // nested screens can be told apart in one log.
  explicit LoggedScreen(std::string n = "") : tag(std::move(n)) {}
  void Setup() override { Log("Setup"); }
  void Start() override { Log("Start" + std::to_string(GetScreenState())); }
  void Begin() override {
    Screen::Begin();
    Log("Begin" + std::to_string(GetScreenState()));
  }
  void Process() override {
    ++frames;
    Log("Process");
    // The frame is counted and logged before the hook runs, so a hook sees frames == 1 on its
    // first call and a frame it handles still appears in the log.
    if (onProcess && onProcess(*this)) return;
    Screen::Process();
  }
  void Finish() override {
    Screen::Finish();
    Log("Finish" + std::to_string(GetScreenState()));
  }
  void Stop() override { Log("Stop"); }
  void Cleanup() override { Log("Cleanup"); }
  void Log(const std::string& what) { gLog.push_back(tag + what); }

  std::string tag;
  int frames = 0;
  // True when it handled the frame (the base does not advance the state).
  std::function<bool(LoggedScreen&)> onProcess;
};

class ScreenClassTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ResetScreenManagerForTesting();
    gLog.clear();
    MakeMainWindow(Rect{100, 100, 580, 740});
  }
  void TearDown() override {
    ResetScreenManagerForTesting();
    ShellTest::TearDown();
  }
};

TEST_F(ScreenClassTest, RunsThroughItsStatesWithAFrameLoopOfEvents) {
  LoggedScreen screen;
  int returns = 0;
  screen.onProcess = [&](LoggedScreen& self) {
    // The key pressed in the first frame reaches gCurrentEventRecord only for the second one,
    // since events are polled between Process calls. Returning true keeps the screen in state 1
    // until then, hence two Process entries.
    if (self.frames == 1) {
      backend.PressKey(sc::Return);  // the player presses Return
    } else if (gCurrentEventRecord.what == kKeyDownEvent && (gCurrentEventRecord.message & 0xFF) == 13) {
      ++returns;
      EndScreen();
      self.Log("End" + std::to_string(GetScreenState()));
    }
    return true;
  };
  RunScreen(&screen, 0);
  EXPECT_EQ(returns, 1);
  const std::vector<std::string> expected = {"Setup", "Start0",  "Begin1", "Process", "Process",
                                             "End2",  "Finish3", "Stop",   "Cleanup"};
  EXPECT_EQ(gLog, expected);
  EXPECT_EQ(TopScreen(), nullptr);
  EXPECT_EQ(GetScreenState(), 3);
}

TEST_F(ScreenClassTest, InnerScreenRestartsTheOuterOneAtStateZero) {
  LoggedScreen outer("O."), inner("I.");
  outer.onProcess = [&](LoggedScreen& self) {
    if (self.frames != 1) return false;
    // The outer screen is finished and stopped but not cleaned up while the inner one lives its
    // whole life inside this call. The outer Start has run again by the time the call returns, so
    // "back" logs 0, and Begin follows only once this Process has returned.
    RunScreen(&inner, 0);
    self.Log("back" + std::to_string(GetScreenState()));
    return true;
  };
  RunScreen(&outer, 0);
  const std::vector<std::string> expected = {"O.Setup",   "O.Start0",  "O.Begin1",  "O.Process", "O.Finish3",
                                             "O.Stop",    "I.Setup",   "I.Start0",  "I.Begin1",  "I.Process",
                                             "I.Finish3", "I.Stop",    "I.Cleanup", "O.Start0",  "O.back0",
                                             "O.Begin1",  "O.Process", "O.Finish3", "O.Stop",    "O.Cleanup"};
  EXPECT_EQ(gLog, expected);
  EXPECT_EQ(TopScreen(), nullptr);
}

TEST_F(ScreenClassTest, ReplacingWaitsForTheRunningScreenToEnd) {
  LoggedScreen first("A."), second("B.");
  first.onProcess = [&](LoggedScreen&) {
    // With 1 as the second argument the call returns at once, having moved the running screen to
    // state 2. The second screen is set up only after the first one's Cleanup.
    RunScreen(&second, 1);
    EXPECT_EQ(GetScreenState(), 2);
    return true;
  };
  RunScreen(&first, 0);
  const std::vector<std::string> expected = {"A.Setup",   "A.Start0",  "A.Begin1", "A.Process", "A.Finish3",
                                             "A.Stop",    "A.Cleanup", "B.Setup",  "B.Start0",  "B.Begin1",
                                             "B.Process", "B.Finish3", "B.Stop",   "B.Cleanup"};
  EXPECT_EQ(gLog, expected);
}

TEST_F(ScreenClassTest, TwentyFirstScreenIsRefused) {
  std::vector<LoggedScreen> screens;
  // All screens are made before any address is taken, because a growing vector would move them.
  // There is one more than the stack can hold.
  for (int i = 0; i <= kScreenStackDepth; ++i) screens.emplace_back(std::to_string(i) + ".");
  std::vector<Screen*> stackAtRefusal;
  for (int i = 0; i < kScreenStackDepth; ++i) {
    screens[i].onProcess = [&, i](LoggedScreen& self) {
      if (self.frames != 1) return false;
      RunScreen(&screens[i + 1], 0);
      if (i == kScreenStackDepth - 1) {
        SInt16 count = 0;
        Screen* const* stack = GetScreenStack(&count);
        // The stack is copied while it is full, as it is empty again by the time the outermost
        // RunScreen returns.
        stackAtRefusal.assign(stack, stack + count);
        EXPECT_EQ(GetScreenState(), 1);  // the running screen goes on
      }
      return false;
    };
  }
  RunScreen(&screens[0], 0);
  ASSERT_EQ(stackAtRefusal.size(), static_cast<size_t>(kScreenStackDepth));
  for (int i = 0; i < kScreenStackDepth; ++i) EXPECT_EQ(stackAtRefusal[i], &screens[i]) << i;
  // rfind from position 0 returns 0 only for an entry that starts with the prefix. "20." is the
  // refused screen's tag at a depth of 20, so it has to change along with kScreenStackDepth.
  for (const std::string& entry : gLog) EXPECT_NE(entry.rfind("20.", 0), 0u) << entry;
  EXPECT_EQ(screens[kScreenStackDepth].frames, 0);
  EXPECT_EQ(TopScreen(), nullptr);
  // Each outer screen runs once more after its restart; the top one ends at once.
  for (int i = 0; i < kScreenStackDepth; ++i) EXPECT_EQ(screens[i].frames, i == kScreenStackDepth - 1 ? 1 : 2) << i;
}

// A click recorded for the shell (one that hid the menu bar) is no screen's to
// handle: resetting the input drops it, and each frame takes it before Process.
TEST_F(ScreenClassTest, PendingClicksGoWithAResetAndBeforeEachProcess) {
  RecordMouseSnapshotForTesting(nullptr, Point{5, 6});
  ResetScreenInput();
  EXPECT_FALSE(GetMouseSnapshot(nullptr, nullptr));

  LoggedScreen screen;
  std::vector<bool> pendingInProcess;
  screen.onProcess = [&](LoggedScreen& self) {
    pendingInProcess.push_back(GetMouseSnapshot(nullptr, nullptr) != 0);
    if (self.frames > 1) return false;
    RecordMouseSnapshotForTesting(nullptr, Point{5, 6});
    return true;
  };
  RunScreen(&screen, 0);
  EXPECT_EQ(pendingInProcess, (std::vector<bool>{false, false}));
}

TEST_F(ScreenClassTest, StateChangesAndNames) {
  SetScreenState(1);
  AdvanceScreenState();
  EXPECT_EQ(GetScreenState(), 2);
  // The first call goes from 2 to 3 and the second stays at 3, the last state.
  AdvanceScreenState();
  AdvanceScreenState();
  EXPECT_EQ(GetScreenState(), 3);
  // EndScreen raises the state to 2 but never lowers it: 3 stays 3, while 0 goes straight to 2.
  EndScreen();
  EXPECT_EQ(GetScreenState(), 3);
  SetScreenState(0);
  EndScreen();
  EXPECT_EQ(GetScreenState(), 2);
  EXPECT_FALSE(RunScreenFrame());  // no screen stacked
  LoggedScreen screen;
  EXPECT_EQ(screen.menuMode, 0);
  EXPECT_EQ(screen.pollEvents, 1);
  // Byte 0 holds the length and the characters follow it, without a terminating zero being needed.
  screen.name[0] = 3;
  screen.name[1] = 'T';
  screen.name[2] = 'o';
  screen.name[3] = 'p';
  Str31 out = {0};
  screen.GetScreenName(out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "Top");
}

}  // namespace
