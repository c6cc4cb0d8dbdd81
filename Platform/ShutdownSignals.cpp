#include "Sys.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "BoxProcess.h"
#include "DisplayLoss.h"

namespace {

// A log-out sends SIGTERM and SIGHUP straight after it, a closed terminal two
// SIGHUPs (its hang-up and the shell's): signals that come this close to the
// first are that one request. Nothing a player does by hand is quicker, so a
// later one is a player asking again, to end at once.
constexpr int64_t kTogetherNanoseconds = 1000000000;

// The loop takes the request within a pass. A program still running half a
// second after the first signal waits on a display that does not answer (a
// stopped server or compositor), which no signal wakes: its connections are
// cut, the wait fails, and the program ends as for a lost display, saved, on
// the main thread. Short, as a starved machine can take over a second to
// save and end after it, and the end is to come within 2 s; a teardown that
// meets the cut still ends saved with status 0.
constexpr long kGraceNanoseconds = 500000000;
// And again as long as it runs: a connection opened after a cut, as the start
// goes on to its next, is cut too.
constexpr long kCutAgainNanoseconds = 250000000;
constexpr int kGraceSignal = SIGALRM;

// The handler runs on whichever thread the signal finds (the sound mixer's,
// the GL driver's, SDL's), beside the main one and maybe beside itself.
std::atomic<int> gShutdownSignal{0};     // the first; 0 while none came
std::atomic<int64_t> gFirstSignalAt{0};  // its monotonic time, set before it
// A later signal that came while a file was being written, to take once the
// last write ends.
std::atomic<int> gPendingSignal{0};
std::atomic<int> gFileWrites{0};
// Made before any handler is in; false when the system gave no timer.
timer_t gGraceTimer;
std::atomic<bool> gGraceTimerMade{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

int64_t MonotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// As the signal would have ended the process without our handler. From a
// handler, the signal is blocked until it returns, and is taken then.
void EndBySignal(int number) {
  signal(number, SIG_DFL);
  raise(number);
}

void ArmGrace() {
  if (!gGraceTimerMade.load()) return;
  itimerspec grace = {};
  grace.it_value.tv_sec = kGraceNanoseconds / 1000000000;
  grace.it_value.tv_nsec = kGraceNanoseconds % 1000000000;
  grace.it_interval.tv_nsec = kCutAgainNanoseconds;
  timer_settime(gGraceTimer, 0, &grace, nullptr);
}

// SDL's video start with nothing yet to save, and an end whose save is
// made, end here, status 0 (DisplayLoss.h); SDL's Wayland show held on a
// connection cut a round ago ends here as a lost display, saved; unless a
// file is being written: that ends first, and the cut wakes whatever waits
// on the display meanwhile.
void OnGraceEnd(int) {
  if (gFileWrites.load() == 0) {
    if (GraceEndsAtOnce()) _exit(0);
    if (HeldInACutShow()) EndForLostDisplay();
  }
  CutDisplaySockets();
}

// Only what is safe in a handler. A message box up goes first, so that its
// caller goes on, or the box goes with the program.
void OnShutdownSignal(int number) {
  EndBoxProcess();
  const int64_t now = MonotonicNow();
  if (gShutdownSignal.load() == 0) {
    // Two first ones at once on two threads both store a time: either will do.
    gFirstSignalAt.store(now);
    int none = 0;
    if (gShutdownSignal.compare_exchange_strong(none, number)) {
      ArmGrace();
      return;
    }
  }
  if (now - gFirstSignalAt.load() < kTogetherNanoseconds) return;
  // Stored before the count is read, as EndFileWrite counts down before it
  // reads this: one of the two sees the other.
  gPendingSignal.store(number);
  if (gFileWrites.load() == 0) EndBySignal(number);
}

}  // namespace

void CatchShutdownSignals() {
  if (!gGraceTimerMade.load()) {
    struct sigaction grace = {};
    grace.sa_handler = OnGraceEnd;
    sigemptyset(&grace.sa_mask);
    grace.sa_flags = SA_RESTART;
    // To the main thread, which is called here: an end the grace makes
    // itself runs where the program's saves and ends run.
    sigevent expiry = {};
    expiry.sigev_notify = SIGEV_THREAD_ID;
    expiry.sigev_signo = kGraceSignal;
    expiry._sigev_un._tid = gettid();
    if (sigaction(kGraceSignal, &grace, nullptr) == 0 && timer_create(CLOCK_MONOTONIC, &expiry, &gGraceTimer) == 0)
      gGraceTimerMade.store(true);
  }
  struct sigaction action = {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time on a thread, whichever of the three comes.
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

int ShutdownSignal() { return gShutdownSignal.load(); }

void BeginFileWrite() { gFileWrites.fetch_add(1); }

void EndFileWrite() {
  if (gFileWrites.fetch_sub(1) != 1) return;
  if (const int number = gPendingSignal.load()) EndBySignal(number);
}
