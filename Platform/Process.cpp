#include "Sys.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Backend.h"

namespace {

int gBeeps = 0;
// What ExitProcess was given; -1 while the process is not ending through it.
int gExitStatus = -1;
// Leaked on purpose: no static destructors in engine code.
std::string* gExecutablePath = nullptr;

// The descriptors below `limit` that are closed, counted up to `needed`;
// descriptors a parent left open take their slots.
int ClosedDescriptors(rlim_t limit, int needed) {
  int closed = 0;
  for (rlim_t fd = 0; fd < limit && closed < needed; ++fd)
    if (fcntl(static_cast<int>(fd), F_GETFD) < 0) ++closed;
  return closed;
}

}  // namespace

void FlushStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
}

void ExitProcess(int status) {
  gExitStatus = status;
  FlushStandardStreams();
  std::exit(status);
}

void AbandonExit() {
  FlushStandardStreams();
  _exit(gExitStatus < 0 ? 1 : gExitStatus);
}

bool IsProcessEnding() { return gExitStatus >= 0; }

void Beep() {
  ++gBeeps;
  if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

int BeepCount() { return gBeeps; }

std::optional<std::string> GetEnvironment(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

const std::string& ExecutablePath() {
  if (!gExecutablePath) {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    gExecutablePath = new std::string(n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string());
  }
  return *gExecutablePath;
}

void SetExecutablePathForTesting(const std::string& path) {
  if (!gExecutablePath)
    gExecutablePath = new std::string(path);
  else
    *gExecutablePath = path;
}

int MakeRoomForOpenFiles(int needed) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return needed;
  int room = ClosedDescriptors(limit.rlim_cur, needed);
  // The slots above the old limit are free unless a parent left them open.
  while (room < needed && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, limit.rlim_cur + static_cast<rlim_t>(needed - room));
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) break;
    room = ClosedDescriptors(limit.rlim_cur, needed);
  }
  return room;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

bool IsLeftMouseButtonDown() { return GetBackend().LeftButton(); }
