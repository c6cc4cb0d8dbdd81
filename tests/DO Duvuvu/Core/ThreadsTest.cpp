/*
 * Checks that a thread task runs its routine on another thread, and that a critical region is
 * recursive and keeps other threads out. A started task writes into a record owned by the test,
 * which waits for the record's flag before it reads the results or lets the record go out of
 * scope.
 */
#include "Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ResultCodes.h"

namespace {

// done publishes the plain argumentMark: the mark is written before done is set and read only
// after done has been seen.
struct TaskRecord {
  std::atomic<UInt32> seenThreadID{0};
  std::atomic<bool> done{false};
  int argumentMark = 0;
};

UInt32 RecordThread(void* argument) {
  auto* record = static_cast<TaskRecord*>(argument);
  record->argumentMark = 42;
  record->seenThreadID = GetCurrentThreadID();
  // Set after the other fields, since the waiting test may read them as soon as this is true.
  record->done = true;
  record->done.notify_one();
  return 0;
}

// Returns at once if the task has already finished, so a notification sent before the wait is not
// missed.
void WaitFor(TaskRecord& record) {
  while (!record.done) record.done.wait(false);
}

TEST(ThreadTaskTest, RunsTheRoutineOnAThreadOfItsOwn) {
  // Stack sizes of 0 and 1 must still give a thread that can run the routine.
  for (UInt32 stackSize : {0u, 1u, 1u << 20}) {
    SCOPED_TRACE(stackSize);
    TaskRecord record;
    UInt32 threadID = 0;
    EXPECT_EQ(CreateThreadTask(RecordThread, &record, stackSize, 1, 2, 3, 4, &threadID), 0);
    WaitFor(record);
    EXPECT_EQ(record.argumentMark, 42);
    EXPECT_EQ(record.seenThreadID.load(), threadID);
    EXPECT_NE(threadID, GetCurrentThreadID());
  }
}

// A start the system refuses was answered as done, with no thread to run it.
TEST(ThreadTaskTest, AStartTheSystemRefusesIsAnError) {
  SetThreadStartsFailForTesting(true);
  TaskRecord record;
  UInt32 threadID = 99;
  const OSErr result = CreateThreadTask(RecordThread, &record, 0, 1, 2, 3, 4, &threadID);
  // Starts are allowed again before the checks, because the second task below needs a real thread.
  SetThreadStartsFailForTesting(false);
  EXPECT_EQ(result, kErrMemFull);
  EXPECT_EQ(threadID, 0u);
  // A caller that does not want the thread ID may pass nullptr.
  EXPECT_EQ(CreateThreadTask(RecordThread, &record, 0, 1, 2, 3, 4, nullptr), 0);
  WaitFor(record);
  EXPECT_EQ(record.argumentMark, 42);
}

TEST(CriticalRegionTest, IsRecursiveAndCountsEntries) {
  CriticalRegion region = nullptr;
  ASSERT_EQ(CreateCriticalRegion(&region), 0);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(CriticalRegionEntriesForTesting(region), 0u);
  EXPECT_EQ(EnterCriticalRegion(region), 0);
  EXPECT_EQ(EnterCriticalRegion(region), 0);  // the same thread may enter again
  EXPECT_EQ(ExitCriticalRegion(region), 0);
  EXPECT_EQ(ExitCriticalRegion(region), 0);
  // The count is of entries made, not of the current depth: two exits leave it at 2.
  EXPECT_EQ(CriticalRegionEntriesForTesting(region), 2u);
  EXPECT_EQ(DeleteCriticalRegion(region), 0);
}

TEST(CriticalRegionTest, ExcludesOtherThreads) {
  CriticalRegion region = nullptr;
  CreateCriticalRegion(&region);
  long counter = 0;  // plain on purpose: only the region guards it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalRegion(region);
        // 4 threads * 20000 rounds make 80000. Without exclusion two threads could read the same
        // value and lose a step.
        counter = counter + 1;
        ExitCriticalRegion(region);
      }
    });
  }
  // The threads must have ended before counter is read and the region is deleted.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalRegion(region);
}

}  // namespace
