#include "DisplayLoss.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "Sys.h"

namespace {

void (*gDisplayLostSave)() = nullptr;
// Main thread only: every save and every end runs there.
bool gEndingSaveMade = false;

constexpr int kSockets = static_cast<int>(DisplaySocket::Count);
std::atomic<int> gSockets[kSockets] = {-1, -1, -1};
std::atomic<bool> gCut{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

}  // namespace

void SetDisplayLostSave(void (*save)()) { gDisplayLostSave = save; }

void RunEndingSave() {
  if (gEndingSaveMade || !gDisplayLostSave) return;
  gEndingSaveMade = true;
  gDisplayLostSave();
}

// The save is a file operation, and _exit rather than exit, since atexit
// handlers and static destructors (SDL's, Mesa's) would talk to the display.
void EndForLostDisplay() {
  RunEndingSave();
  FlushStandardStreams();
  _exit(0);
}

void NoteDisplaySocket(DisplaySocket which, int fd) { gSockets[static_cast<int>(which)].store(fd); }

// A socket shut down wakes a poll on it and fails a write blocked on it (the
// process ignores SIGPIPE once video is up); the display library then sees
// its connection gone.
void CutDisplaySockets() {
  const int saved = errno;
  for (std::atomic<int>& socket : gSockets) {
    if (const int fd = socket.load(); fd >= 0) {
      shutdown(fd, SHUT_RDWR);
      gCut.store(true);
    }
  }
  errno = saved;
}

// SDL's Wayland teardown on a cut connection goes on, each call failing, and
// the rest of the shut-down after it: seconds on a busy machine.
void EndIfDisplaysCut() {
  if (gCut.load()) EndForLostDisplay();
}
