/*
 * Tests timer tasks against the fixture's simulated clock and scripted backend, whose time the
 * tests advance by hand. The shared callback CountRun tallies its runs in the file-wide gRuns,
 * which SetUp clears together with the outside-dispatch count, so one test doesn't see another's
 * runs. PollFor steps the clock and polls; the tests then compare the tally and the backend's
 * timer count with what the intervals allow.
 */
#include <cstring>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "TimerTasks.h"

namespace {

struct Runs {
  int count = 0;
  int nested = 0;  // runs that began while another was running
  bool inside = false;
  std::thread::id thread;
  bool otherThread = false;
  std::vector<uint32_t> times;
};

Runs gRuns;
bool gInDispatchPoint = false;
int gOutsideDispatch = 0;

SInt32 CountRun(TimerTask*) {
  // The inside flag is still set while PollSystemEvents runs below, so a timer fired from that
  // inner pump would enter here again and be counted as nested.
  if (gRuns.inside) ++gRuns.nested;
  gRuns.inside = true;
  ++gRuns.count;
  if (std::this_thread::get_id() != gRuns.thread) gRuns.otherThread = true;
  if (!gInDispatchPoint) ++gOutsideDispatch;
  gRuns.times.push_back(MonotonicMilliseconds());
  // A nested pump must not run a timer again.
  PollSystemEvents();
  gRuns.inside = false;
  return 0;
}

class TimerTasksTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    gRuns = Runs{};
    gRuns.thread = std::this_thread::get_id();
    gOutsideDispatch = 0;
  }
  void PollFor(int ms) {
    // One-millisecond steps give a timer a poll at each moment it can fall due. The flag is raised
    // around PollEvents alone, so a run from elsewhere, such as from the clock advance, adds to
    // gOutsideDispatch.
    for (int i = 0; i < ms; ++i) {
      clock.AdvanceMilliseconds(1);
      gInDispatchPoint = true;
      PollEvents(0xFFFF, nullptr);
      gInDispatchPoint = false;
    }
  }
};

TEST_F(TimerTasksTest, ThirtyMillisecondTaskRuns33TimesInASecondOfPolls) {
  TimerTask task{};
  EXPECT_EQ(StartTimerTask(&task, CountRun, 30, 7), 1);
  EXPECT_NE(task.timerId, 0u);
  EXPECT_EQ(GetTimerTaskInterval(&task), 30u);
  EXPECT_EQ(GetTimerTaskUserValue(&task), 7u);
  PollFor(1000);
  // Due at 30, 60 and so on up to 990 ms: 1000 / 30 rounds down to 33.
  EXPECT_EQ(gRuns.count, 33);
  EXPECT_EQ(gRuns.nested, 0);
  EXPECT_FALSE(gRuns.otherThread);
  EXPECT_EQ(gOutsideDispatch, 0);
  // Only the event calls run timers: a clock that moves alone runs nothing.
  clock.AdvanceMilliseconds(500);
  EXPECT_EQ(gRuns.count, 33);
  StopTimerTask(&task);
}

TEST_F(TimerTasksTest, ALateTimerRunsOnce) {
  TimerTask task{};
  StartTimerTask(&task, CountRun, 30, 0);
  // Three periods pass (30, 60, 90) before the first poll, and they are merged into one run, not
  // caught up one by one.
  clock.AdvanceMilliseconds(100);
  PollEvents(0xFFFF, nullptr);
  EXPECT_EQ(gRuns.count, 1);
  StopTimerTask(&task);
}

TEST_F(TimerTasksTest, ReinstallingReplacesTheTimer) {
  TimerTask task{};
  StartTimerTask(&task, CountRun, 30, 0);
  const UInt32 oldId = task.timerId;
  InstallTimerTask(&task, CountRun, 30, 0);
  EXPECT_NE(task.timerId, oldId);
  EXPECT_EQ(backend.TimerCount(), 1u);
  TimerTaskProc(oldId, nullptr);  // a stale message for the old id
  EXPECT_EQ(gRuns.count, 0);
  PollFor(1000);
  EXPECT_EQ(gRuns.count, 33);
  StopTimerTask(&task);
  EXPECT_EQ(task.timerId, 0u);
  EXPECT_EQ(GetTimerTaskCallback(&task), nullptr);
  EXPECT_EQ(backend.TimerCount(), 0u);
}

TEST_F(TimerTasksTest, StartingARunningTaskAgainLeavesOneTimer) {
  TimerTask task{};
  StartTimerTask(&task, CountRun, 30, 0);
  StartTimerTask(&task, CountRun, 30, 0);
  EXPECT_EQ(backend.TimerCount(), 1u);
  PollFor(1000);
  EXPECT_EQ(gRuns.count, 33);
  StopTimerTask(&task);
}

// Starting is what clears a record: the id an uncleared one holds may be
// another task's live timer, which must run on.
TEST_F(TimerTasksTest, StartingAnUnclearedRecordStopsNoOtherTasksTimer) {
  TimerTask running{};
  StartTimerTask(&running, CountRun, 30, 0);
  TimerTask uncleared;
  std::memset(&uncleared, 0xA5, sizeof uncleared);
  uncleared.timerId = running.timerId;
  StartTimerTask(&uncleared, CountRun, 30, 0);
  EXPECT_NE(uncleared.timerId, running.timerId);
  EXPECT_EQ(backend.TimerCount(), 2u);
  PollFor(1000);
  // Two live timers at 33 runs each; a total of 33 would mean the first had been stopped.
  EXPECT_EQ(gRuns.count, 66);
  StopTimerTask(&uncleared);
  StopTimerTask(&running);
  EXPECT_EQ(backend.TimerCount(), 0u);
}

TEST_F(TimerTasksTest, NullCallbackNeverRuns) {
  TimerTask task{};
  StartTimerTask(&task, nullptr, 30, 0);
  EXPECT_EQ(task.timerId, 0u);
  EXPECT_EQ(backend.TimerCount(), 0u);
  PollFor(100);
  EXPECT_EQ(gRuns.count, 0);
}

}  // namespace
