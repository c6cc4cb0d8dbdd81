// time_shifted <nanoseconds> command [args...]
// Runs the command in a time namespace of its own whose boot-time clock
// stands that far from the caller's: the start times it reads in
// /proc/<pid>/stat move with it. For the tests of runs whose owners must
// seem to have started at one tick. The command is a child: some kernels
// place only children in a new time namespace, not the process that made
// it at its exec. Its status is this program's.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef CLONE_NEWTIME
#define CLONE_NEWTIME 0x00000080
#endif

int main(int argc, char** argv) {
  char* end = nullptr;
  errno = 0;
  const long long offset = argc >= 3 ? std::strtoll(argv[1], &end, 10) : 0;
  if (argc < 3 || errno != 0 || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: time_shifted nanoseconds command [args...]\n");
    return 2;
  }
  constexpr long long kSecond = 1000000000LL;
  long long seconds = offset / kSecond, nanoseconds = offset % kSecond;
  if (nanoseconds < 0) {
    nanoseconds += kSecond;
    --seconds;
  }
  if (unshare(CLONE_NEWTIME) != 0) {
    std::fprintf(stderr, "time_shifted: no time namespace: %s\n", std::strerror(errno));
    return 1;
  }
  // The offsets are set before any process enters it; the command does, at
  // its exec. 7 is CLOCK_BOOTTIME.
  char line[64];
  const int length = std::snprintf(line, sizeof line, "7 %lld %lld\n", seconds, nanoseconds);
  const int offsets = open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
  if (offsets < 0 || write(offsets, line, static_cast<size_t>(length)) != length) {
    std::fprintf(stderr, "time_shifted: the offset is refused: %s\n", std::strerror(errno));
    return 1;
  }
  close(offsets);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "time_shifted: cannot fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    // Ends with this program, as the command it stands for would.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "time_shifted: %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
