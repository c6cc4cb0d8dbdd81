/*
 * Starts detached pthreads and wraps recursive mutexes as critical regions. A starter passes
 * routine, argument and a promise to the new thread in one heap record; the thread reports its ID
 * through the promise, frees the record and runs the routine, while the starter waits for that ID.
 */
#include "Threads.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <future>
#include <mutex>

#include "ResultCodes.h"
#include "Sys.h"

struct CriticalRegionRecord {
  std::recursive_mutex mutex;
  std::atomic<UInt64> entries{0};
};

namespace {

bool gThreadStartsFail = false;

struct ThreadStart {
  ThreadTaskRoutine routine;
  void* argument;
  std::promise<UInt32> threadID;
};

void* RunThreadTask(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  // Routine and argument are copied out because the record is freed before the routine runs.
  ThreadTaskRoutine routine = start->routine;
  void* argument = start->argument;
  start->threadID.set_value(CurrentThreadId());
  delete start;
  routine(argument);
  return nullptr;
}

}  // namespace

OSErr CreateThreadTask(ThreadTaskRoutine routine, void* argument, UInt32 stackSize, UInt32, UInt32, UInt32,
                       UInt32, UInt32* outThreadID) {
  auto* start = new ThreadStart{routine, argument, {}};
  // Taken before the thread exists: once it runs, it may delete the record at any moment. The
  // future keeps the shared result alive by itself.
  std::future<UInt32> threadID = start->threadID.get_future();

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    // pthreads refuses stacks below its minimum; round up rather than fail.
    size_t size = stackSize < PTHREAD_STACK_MIN ? static_cast<size_t>(PTHREAD_STACK_MIN) : stackSize;
    pthread_attr_setstacksize(&attributes, size);
  }
  pthread_t thread;
  int failed = gThreadStartsFail ? EAGAIN : pthread_create(&thread, &attributes, RunThreadTask, start);
  pthread_attr_destroy(&attributes);
  if (failed) {
    // No thread took over the record, so it is still owned here.
    delete start;
    if (outThreadID) *outThreadID = 0;
    return kErrMemFull;
  }
  UInt32 id = threadID.get();
  if (outThreadID) *outThreadID = id;
  return 0;
}

UInt32 GetCurrentThreadID() { return CurrentThreadId(); }

void SetThreadStartsFailForTesting(bool fail) { gThreadStartsFail = fail; }

OSErr CreateCriticalRegion(CriticalRegion* outRegion) {
  *outRegion = new CriticalRegionRecord;
  return 0;
}

OSErr DeleteCriticalRegion(CriticalRegion region) {
  delete region;
  return 0;
}

OSErr EnterCriticalRegion(CriticalRegion region) {
  // The owning thread may enter again without blocking, and must then exit as many times as it
  // entered.
  region->mutex.lock();
  region->entries.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

OSErr ExitCriticalRegion(CriticalRegion region) {
  region->mutex.unlock();
  return 0;
}

UInt64 CriticalRegionEntriesForTesting(CriticalRegion region) {
  return region->entries.load(std::memory_order_relaxed);
}
