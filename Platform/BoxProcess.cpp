#include "BoxProcess.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace {

// On a page shared with the box's process, which writes its id here itself:
// SDL's fork answers the id to SDL alone.
struct BoxRecord {
  std::atomic<pid_t> process{0};
  // A shutdown signal came: a box's process forked from now on ends at once.
  std::atomic<int> ending{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read and written in a signal handler");

// Mapped at the first box, kept for good.
std::atomic<BoxRecord*> gRecord{nullptr};
// Whether a box is up, and the thread that shows it: only that thread's fork
// is the box's process. A forked child inherits both.
bool gWatching = false;
pthread_t gBoxThread;

// In every forked child, before fork returns there.
void RecordBoxProcess() {
  if (!gWatching || !pthread_equal(pthread_self(), gBoxThread)) return;
  gWatching = false;
  BoxRecord* record = gRecord.load();
  record->process.store(getpid());
  // The signal may have come between the fork and the line above.
  if (record->ending.load() != 0) _exit(1);
}

}  // namespace

void BeginBoxProcessWatch() {
  if (!gRecord.load()) {
    void* page = mmap(nullptr, sizeof(BoxRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without it the box is shown unwatched, as before.
    if (page == MAP_FAILED || pthread_atfork(nullptr, nullptr, RecordBoxProcess) != 0) return;
    gRecord.store(new (page) BoxRecord);
  }
  gRecord.load()->process.store(0);
  gBoxThread = pthread_self();
  gWatching = true;
}

void EndBoxProcessWatch() {
  gWatching = false;
  if (BoxRecord* record = gRecord.load()) record->process.store(0);
}

void EndBoxProcess() {
  BoxRecord* record = gRecord.load();
  if (!record) return;
  record->ending.store(1);
  const pid_t process = record->process.load();
  if (process > 0) kill(process, SIGKILL);
}
