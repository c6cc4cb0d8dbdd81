// The display guard (tests/display-guard) that keeps the servers of a
// network namespace of their own off the numbers live servers outside hold
// through a shared /tmp/.X11-unix: a server started with -displayfd there
// finds every abstract name free, takes an outside server's number and
// replaces its socket file. The servers here stand in namespaces of the
// case's own, over a /tmp/.X11-unix of the case's own, so the machine's is
// never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ProcessGroups.h"
#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

const std::string kGuard = testruns::kTests + "/display-guard";

// The test's child's next report within the limit, its end (reaped) or, where
// it is traced, a stop; its wait status.
bool ReportsWithin(pid_t pid, std::chrono::seconds limit, int* status) {
  for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// A socket file that no one listens on, as a server killed hard leaves it.
bool DeadSocketAt(const std::string& path) {
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return false;
  const int made = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool bound = made >= 0 && bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (made >= 0) close(made);
  return bound;
}

// Two servers in network namespaces of their own, A and then B, both with
// -displayfd, in one mount namespace whose /tmp is a tmpfs of its own, with
// the case's folder x11 bound over its /tmp/.X11-unix; the case's folder is
// reached through a descriptor there. Before B, X1 holds a dead socket, and
// where GUARD is 1 the guard runs beside B and B starts once it has looked
// (its stdout closed). Each step leaves what it saw in the folder. Once B
// runs, A is killed hard, its socket left dead, and where the guard held
// A's number the side of B waits until it lets go.
constexpr const char* kWorld =
    "set -eu\n"
    "exec 4<\"$S\"\n"
    "S=/proc/$$/fd/4\n"
    "export S\n"
    "mount -t tmpfs -o mode=1777 world /tmp\n"
    "mkdir -m 1777 /tmp/.X11-unix\n"
    "mount --bind \"$S/x11\" /tmp/.X11-unix\n"
    "runs() { [ -r \"/proc/$1/stat\" ] && ! sed 's/.*) //' \"/proc/$1/stat\" | grep -q '^Z'; }\n"
    "until_told() {\n"
    "  until grep -q . \"$S/$1\" 2>/dev/null; do\n"
    "    runs \"$2\" || { echo \"$1: its writer ended first\" >&2; exit 3; }\n"
    "    sleep 0.05\n"
    "  done\n"
    "}\n"
    "unshare --net Xvfb -displayfd 5 -screen 0 64x64x24 -nolisten tcp 5>\"$S/a.display\" >\"$S/a.log\" 2>&1 &\n"
    "a=$!\n"
    "until_told a.display \"$a\"\n"
    "stat -c %i /tmp/.X11-unix/X0 >\"$S/a.inode\"\n"
    "unshare --net sh -c '\n"
    "  set -eu\n"
    "  if [ \"$GUARD\" = 1 ]; then\n"
    "    { \"$S/display-guard\" \"$$\" \"$(cut -d\" \" -f22 /proc/$$/stat)\" 2>>\"$S/guard.log\" & } |\n"
    "      cat >>\"$S/guard.log\"\n"
    "  fi\n"
    "  grep -o \"@/tmp/.X11-unix/X[0-9]*$\" /proc/self/net/unix >\"$S/held\" || true\n"
    "  Xvfb -displayfd 5 -screen 0 96x96x24 -nolisten tcp 5>\"$S/b.display\" >\"$S/b.log\" 2>&1 &\n"
    "  b=$!\n"
    "  until grep -q . \"$S/b.display\" 2>/dev/null; do\n"
    "    kill -0 \"$b\" 2>/dev/null || { echo \"B ended before it told its display\" >&2; exit 3; }\n"
    "    sleep 0.05\n"
    "  done\n"
    "  stat -c %i /tmp/.X11-unix/X0 >\"$S/a.after\"\n"
    "  { DISPLAY=:0 xdpyinfo 2>&1 || true; } | grep -e dimensions: -e unable >\"$S/xdpyinfo\" || true\n"
    "  : >\"$S/b.ready\"\n"
    "  grep -qx \"@/tmp/.X11-unix/X0\" \"$S/held\" || exit 0\n"
    "  until [ -e \"$S/a.killed\" ]; do sleep 0.05; done\n"
    "  echo \"A killed: waiting for the guard to let go of :0\" >&2\n"
    "  while grep -q \" @/tmp/.X11-unix/X0$\" /proc/self/net/unix; do sleep 0.05; done\n"
    "  : >\"$S/let-go\"\n"
    "' &\n"
    "side=$!\n"
    "until [ -e \"$S/b.ready\" ]; do\n"
    "  runs \"$side\" || { echo 'the side of B ended before B was ready' >&2; exit 3; }\n"
    "  sleep 0.05\n"
    "done\n"
    "kill -9 \"$a\"\n"
    ": >\"$S/a.killed\"\n"
    "wait \"$side\"\n";

struct Guarded {
  bool guard;
};

class DisplayGuardWorld : public ::testing::Test {
 public:
  void Body(const Guarded& row) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    const std::string unshare = testsupport::FindOnPath("unshare");
    ASSERT_FALSE(unshare.empty()) << "no unshare on PATH";
    ASSERT_TRUE(std::filesystem::create_directory(scratch_ / "x11"));
    ASSERT_EQ(chmod((scratch_ / "x11").c_str(), 01777), 0);
    std::error_code error;
    std::filesystem::copy_file(kGuard, scratch_ / "display-guard", error);
    ASSERT_FALSE(error) << kGuard << ": " << error.message();
    ASSERT_EQ(chmod((scratch_ / "display-guard").c_str(), 0755), 0);

    std::vector<std::string> command = {unshare};
    if (geteuid() != 0) command.insert(command.end(), {"--user", "--map-root-user"});
    command.insert(command.end(), {"--mount", "--pid", "--fork", "--kill-child", "--mount-proc", "/bin/sh", "-c"});
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "S=" + scratch_.path(),
                                          std::string("GUARD=") + (row.guard ? "1" : "0"), "TMPDIR=/tmp"};
    // The namespaces and mounts alone: where the kernel refuses them, the
    // case cannot stand here.
    std::vector<std::string> probe = command;
    probe.push_back(
        "set -e; exec 4<\"$S\"; S=/proc/$$/fd/4; mount -t tmpfs -o mode=1777 probe /tmp; "
        "mkdir /tmp/.X11-unix; mount --bind \"$S/x11\" /tmp/.X11-unix; unshare --net true; echo made");
    const testsupport::ToolResult probed = testsupport::RunTool(probe, 60s, env, true);
    if (probed.out != "made\n") {
      ASSERT_TRUE(testruns::RefusedByTheKernel(probed)) << probed.out;
      GTEST_SKIP() << "the kernel refuses the namespaces or mounts here: " << probed.out;
    }

    ASSERT_TRUE(DeadSocketAt(scratch_ / "x11/X1"));
    command.push_back(kWorld);
    // Ended with the test however it ends: its PID namespace, and every
    // server and guard in it, with it.
    std::vector<pid_t> world = {testsupport::SpawnInGroup(command, env, scratch_ / "world.log", SIGKILL)};
    ASSERT_GT(world[0], 0);
    int status = -1;
    const bool ended = ReportsWithin(world[0], 120s, &status);
    if (!ended) testsupport::KillGroups(world);
    const std::string told = Told();
    SCOPED_TRACE(told);
    ASSERT_TRUE(ended) << "the servers' namespaces still stand after 120 s";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_EQ(testruns::FirstLine(scratch_ / "a.display"), "0");
    const std::string b = testruns::FirstLine(scratch_ / "b.display");
    const std::string aBefore = testsupport::ReadFile(scratch_ / "a.inode");
    const std::string aAfter = testsupport::ReadFile(scratch_ / "a.after");
    ASSERT_FALSE(aBefore.empty());
    if (row.guard) {
      // Held: the live number outside, not the dead one.
      EXPECT_EQ(testsupport::ReadFile(scratch_ / "held"), "@/tmp/.X11-unix/X0\n");
      EXPECT_EQ(b, "1");
      EXPECT_EQ(aAfter, aBefore);
      // A client there is refused at the abstract name and reaches A through
      // the path.
      EXPECT_NE(testsupport::ReadFile(scratch_ / "xdpyinfo").find("64x64 pixels"), std::string::npos);
      EXPECT_TRUE(std::filesystem::exists(scratch_ / "let-go"));
      EXPECT_EQ(testsupport::ReadFile(scratch_ / "guard.log"), "");
    } else {
      // The fault the guard is there for: B takes A's number and its socket.
      EXPECT_EQ(b, "0");
      EXPECT_NE(aAfter, aBefore);
    }
  }

 protected:
  std::string Told() const {
    std::string told;
    for (const char* name : {"world.log", "a.display", "b.display", "held", "a.inode", "a.after", "xdpyinfo",
                             "guard.log", "a.log", "b.log"})
      told += std::string("--- ") + name + ":\n" + testsupport::ReadFile(scratch_ / name);
    return told;
  }

  testsupport::TempDir scratch_;
};

const bool kWorldRegistered = testsupport::RegisterRowCases<DisplayGuardWorld, Guarded>(
    "DisplayGuardNamespaces", "KeepsAServerInANetworkNamespaceOffALiveNumberOutside",
    {
        {"with the guard", {true}},
        {"without a guard", {false}},
    },
    &DisplayGuardWorld::Body, __FILE__, __LINE__);

// The guard (or the command that becomes it) started as the test's child,
// its stdout and stderr a pipe of the test's and, where `leaked` is one, a
// descriptor of the test's left open to it, as a careless caller leaves one;
// killed with the test however that ends.
struct StartedGuard {
  pid_t pid = -1;
  int output = -1;
  bool reaped = false;
  StartedGuard(std::vector<std::string> words, int leaked = -1) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      // Only calls that are safe after a fork from here on.
      const int null = open("/dev/null", O_RDONLY);
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || null < 0 || dup2(null, 0) < 0 ||
          dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0 || (leaked >= 0 && dup2(leaked, 9) < 0))
        _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pipeFds[1]);
    output = pipeFds[0];
  }
  ~StartedGuard() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
  StartedGuard(const StartedGuard&) = delete;
  StartedGuard& operator=(const StartedGuard&) = delete;

  // What it printed until it let go of its stdout and stderr; false where it
  // held them for a minute.
  bool ReadToEnd(std::string* printed) const {
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{output, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(output, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
      printed->append(buffer, static_cast<size_t>(n));
    }
  }
};

// How a guard's followed process ends, or the guard is told to end.
struct Ending {
  enum Way { kFollowedReaped, kFollowedUnreaped, kSignal, kIdOfAnother } way;
  int signal = 0;
};

// Each way the guard ends: by itself with its followed process (reaped or a
// zombie still), or with an id that is already another process's, and on
// the signals a caller or a terminal sends. Before, having looked once, it
// holds no file of its caller's: its output, a descriptor left open to it,
// nor its working folder.
void GuardEnds(const Ending& row) {
  testruns::StandInOwner followed;
  ASSERT_GT(followed.pid, 0);
  std::string tick = testruns::StartTick(followed.pid);
  ASSERT_FALSE(tick.empty());
  if (row.way == Ending::kIdOfAnother) tick = std::to_string(std::stoll(tick) + 1);
  testsupport::TempDir scratch;
  const int leaked = open((scratch / "left-open").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(leaked, 0);
  StartedGuard guard({kGuard, std::to_string(followed.pid), tick}, leaked);
  close(leaked);
  ASSERT_GT(guard.pid, 0);
  std::string printed;
  ASSERT_TRUE(guard.ReadToEnd(&printed)) << "the guard holds its caller's output";
  EXPECT_EQ(printed, "");

  if (row.way != Ending::kIdOfAnother) {
    const std::string proc = "/proc/" + std::to_string(guard.pid);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd", error), "/") << error.message();
    int count = 0;
    for (std::filesystem::directory_iterator fd(proc + "/fd", error), end; !error && fd != end; fd.increment(error)) {
      // A socket it looks through may close meanwhile.
      std::error_code gone;
      const std::string link = std::filesystem::read_symlink(fd->path(), gone).string();
      if (gone) continue;
      EXPECT_TRUE(link.rfind("socket:[", 0) == 0 || link == "/dev/null" || link == "anon_inode:[pidfd]" ||
                  link == "anon_inode:inotify")
          << fd->path().filename() << " -> " << link;
      ++count;
    }
    EXPECT_FALSE(error) << error.message();
    EXPECT_GE(count, 3);
  }
  switch (row.way) {
    case Ending::kFollowedReaped: followed.End(); break;
    case Ending::kFollowedUnreaped: {
      ASSERT_EQ(kill(followed.pid, SIGKILL), 0);
      siginfo_t info{};
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(followed.pid), &info, WEXITED | WNOWAIT), 0);
      break;
    }
    case Ending::kSignal: ASSERT_EQ(kill(guard.pid, row.signal), 0); break;
    case Ending::kIdOfAnother: break;
  }
  int status = -1;
  guard.reaped = ReportsWithin(guard.pid, 60s, &status);
  ASSERT_TRUE(guard.reaped) << "the guard runs on";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

const bool kEndsRegistered = testsupport::RegisterRowCases<Ending>(
    "DisplayGuard", "Ends",
    {
        {"once the followed process ends", {Ending::kFollowedReaped}},
        {"once the followed process ends, not yet reaped", {Ending::kFollowedUnreaped}},
        {"at once where the id is another process's", {Ending::kIdOfAnother}},
        {"on SIGTERM", {Ending::kSignal, SIGTERM}},
        {"on SIGINT", {Ending::kSignal, SIGINT}},
        {"on SIGHUP", {Ending::kSignal, SIGHUP}},
    },
    &GuardEnds, __FILE__, __LINE__);

// The guard as its tracer, the test, sees it from one entry into its wait
// (poll) to the next: in between lies one look of its, and none while it
// stands at an entry. A wait that ends with a descriptor ready was ended by
// a change it watches, one that ends with none by its clock.
class TracedGuard {
 public:
  explicit TracedGuard(pid_t pid) : pid_(pid) {}

  // Seized and stopped; false, with errno set, where the kernel refuses.
  bool Seize() {
    if (ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
        ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0)
      return false;
    int status = 0;
    if (!ReportsWithin(pid_, 60s, &status) || !WIFSTOPPED(status)) {
      errno = ECHILD;
      return false;
    }
    if (status >> 16 != PTRACE_EVENT_STOP) pending_ = WSTOPSIG(status);
    return true;
  }

  // Run to the entry of a wait that follows one its clock ended, so that
  // nothing the case changed before is left for it to see.
  ::testing::AssertionResult ToQuietWait() {
    for (int64_t ready = 1; ready != 0;) {
      if (auto run = ToWait(); !run) return run;
      if (auto run = OutOfWait(&ready); !run) return run;
      if (ready < 0) return ::testing::AssertionFailure() << "its wait failed: " << std::strerror(int(-ready));
    }
    return ToWait();
  }

  // Run to its next entry into its wait.
  ::testing::AssertionResult ToWait() {
    for (__ptrace_syscall_info info{};;) {
      if (auto run = Step(&info); !run) return run;
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && IsWait(info.entry.nr)) return ::testing::AssertionSuccess();
    }
  }

  // From a wait's entry, out of it: how many descriptors were ready.
  ::testing::AssertionResult OutOfWait(int64_t* ready) {
    for (__ptrace_syscall_info info{};;) {
      if (auto run = Step(&info); !run) return run;
      if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
        *ready = info.exit.rval;
        return ::testing::AssertionSuccess();
      }
    }
  }

 private:
  static bool IsWait(uint64_t number) {
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
  }

  // Run to its next system call stop, entry or exit.
  ::testing::AssertionResult Step(__ptrace_syscall_info* info) {
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, pid_, nullptr, pending_) != 0)
        return ::testing::AssertionFailure() << "PTRACE_SYSCALL: " << std::strerror(errno);
      pending_ = 0;
      int status = 0;
      if (!ReportsWithin(pid_, 60s, &status)) return ::testing::AssertionFailure() << "the guard stands for 60 s";
      if (!WIFSTOPPED(status)) return ::testing::AssertionFailure() << "the guard ended, status " << status;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof *info, info) > 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "PTRACE_GET_SYSCALL_INFO: " << std::strerror(errno);
      }
      // A stop of its own is let go; a signal on its way to it goes on.
      if (status >> 16 != PTRACE_EVENT_STOP) pending_ = WSTOPSIG(status);
    }
  }

  pid_t pid_;
  int pending_ = 0;
};

// A server that listens on its socket's path alone (no abstract name); it
// ends with the case, or where the case ends it, as one killed hard does:
// its socket file is left.
struct PathServer {
  int fd = -1;
  explicit PathServer(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd >= 0 && (path.size() >= sizeof address.sun_path ||
                    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0))
      End();
  }
  ~PathServer() { End(); }
  PathServer(const PathServer&) = delete;
  PathServer& operator=(const PathServer&) = delete;
  void End() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A lock at the number as an X server makes it: written under another name,
// then linked to its own.
bool MakeLock(const std::string& tmp, int number) {
  const std::string made = tmp + "/.tX" + std::to_string(number) + "-lock";
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  return testsupport::WriteFile(made, text) &&
         link(made.c_str(), (tmp + "/.X" + std::to_string(number) + "-lock").c_str()) == 0 && unlink(made.c_str()) == 0;
}

// The abstract names of displays bound in the network namespace of that
// process, a line each.
std::string DisplayNamesBound(pid_t pid) {
  std::istringstream lines(testsupport::ReadFile("/proc/" + std::to_string(pid) + "/net/unix"));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);)
    if (const size_t at = line.rfind(" @/tmp/.X11-unix/X"); at != std::string::npos)
      names.push_back(line.substr(at + 1));
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + "\n";
  return joined;
}

// What a server started now in that process's network namespace finds of the
// abstract name of the socket: "binds" or "taken".
std::string AbstractNameBeside(pid_t pid, const std::string& path) {
  const std::string ns = "/proc/" + std::to_string(pid) + "/ns/";
  struct stat own = {};
  struct stat its = {};
  if (stat("/proc/self/ns/user", &own) != 0 || stat((ns + "user").c_str(), &its) != 0) return "no user namespace";
  // Its network namespace is its user namespace's, which is the test's or
  // one the test's user made.
  const int users = own.st_ino != its.st_ino ? open((ns + "user").c_str(), O_RDONLY | O_CLOEXEC) : -1;
  const int net = open((ns + "net").c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t child = net < 0 || (own.st_ino != its.st_ino && users < 0) ? -1 : fork();
  if (child == 0) {
    // Only calls that are safe after a fork from here on.
    if ((users >= 0 && setns(users, CLONE_NEWUSER) != 0) || setns(net, CLONE_NEWNET) != 0) _exit(2);
    _exit(testruns::HoldDisplay(path) >= 0 ? 0 : 1);
  }
  if (users >= 0) close(users);
  if (net >= 0) close(net);
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return "no child";
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return "its namespaces cannot be entered";
  return WEXITSTATUS(status) == 0 ? "binds" : "taken";
}

// What changes, at display 5 of the case's own /tmp, while the guard holds
// that number for a server there that listens on its path alone.
struct Change {
  enum Way {
    kServerEnds,
    kKilledThenLockMade,
    kKilledThenLockRemoved,
    kReplacedByDeadSocket,
    kLockMadeWhileListening,
    kAnotherServerStarts
  } way;
  // The names the guard holds after it: where the number is let go, a server
  // starting at it then binds its name.
  std::string held;
};

// The guard looks again as soon as a display's socket or lock changes, not
// up to a second later: a server started at a number it let go of at once
// binds its name. It stands at a wait while the case changes things, and the
// wait after must end with the change ready, not by the clock, and the look
// that follows do what it must.
void GuardLooksAtOnce(const Change& row) {
  const std::string unshare = testsupport::FindOnPath("unshare");
  ASSERT_FALSE(unshare.empty()) << "no unshare on PATH";
  std::vector<std::string> command = {unshare};
  if (geteuid() != 0) command.insert(command.end(), {"--user", "--map-root-user"});
  command.insert(command.end(), {"--mount", "--net", "/bin/sh", "-c"});
  std::vector<std::string> probe = command;
  probe.push_back("mount -t tmpfs -o mode=1777 probe /tmp && mkdir /tmp/.X11-unix && echo made");
  const testsupport::ToolResult probed = testsupport::RunTool(probe, 60s, {"PATH=/usr/bin:/bin"}, true);
  if (probed.out != "made\n") {
    ASSERT_TRUE(testruns::RefusedByTheKernel(probed)) << probed.out;
    GTEST_SKIP() << "the kernel refuses the namespaces or mounts here: " << probed.out;
  }
  // Its /tmp a tmpfs of its own: where the tests lie under /tmp, the guard is
  // reached through a descriptor opened before.
  command.insert(command.end(), {"set -e\n"
                                 "exec 4<\"$1\"\n"
                                 "shift\n"
                                 "mount -t tmpfs -o mode=1777 guarded /tmp\n"
                                 "mkdir -m 1777 /tmp/.X11-unix\n"
                                 "exec /proc/self/fd/4 \"$@\"\n",
                                 "sh", kGuard, std::to_string(getpid()), testruns::StartTick(getpid())});
  StartedGuard guard(command);
  ASSERT_GT(guard.pid, 0);
  std::string printed;
  ASSERT_TRUE(guard.ReadToEnd(&printed)) << "the guard holds its caller's output";
  ASSERT_EQ(printed, "");

  const std::string tmp = "/proc/" + std::to_string(guard.pid) + "/root/tmp";
  PathServer server(tmp + "/.X11-unix/X5");
  ASSERT_GE(server.fd, 0) << std::strerror(errno);
  if (row.way == Change::kKilledThenLockRemoved) {
    ASSERT_TRUE(MakeLock(tmp, 5)) << std::strerror(errno);
  } else if (row.way == Change::kReplacedByDeadSocket) {
    ASSERT_TRUE(DeadSocketAt(tmp + "/dead"));
  }
  for (const auto deadline = std::chrono::steady_clock::now() + 60s;
       DisplayNamesBound(guard.pid) != "@/tmp/.X11-unix/X5\n";) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "the guard never held :5: " << DisplayNamesBound(guard.pid);
    std::this_thread::sleep_for(20ms);
  }

  TracedGuard traced(guard.pid);
  if (!traced.Seize()) {
    ASSERT_TRUE(errno == EPERM || errno == ENOSYS) << std::strerror(errno);
    GTEST_SKIP() << "the kernel refuses to trace the guard here: " << std::strerror(errno);
  }
  ASSERT_TRUE(traced.ToQuietWait());
  std::optional<PathServer> another;
  switch (row.way) {
    case Change::kServerEnds:
      server.End();
      ASSERT_EQ(unlink((tmp + "/.X11-unix/X5").c_str()), 0);
      break;
    case Change::kKilledThenLockMade:
      // Killed hard, its socket is left; a server started at its number
      // makes its lock before it binds.
      server.End();
      ASSERT_TRUE(MakeLock(tmp, 5)) << std::strerror(errno);
      break;
    case Change::kKilledThenLockRemoved:
      server.End();
      ASSERT_EQ(unlink((tmp + "/.X5-lock").c_str()), 0);
      break;
    case Change::kReplacedByDeadSocket:
      ASSERT_EQ(rename((tmp + "/dead").c_str(), (tmp + "/.X11-unix/X5").c_str()), 0);
      break;
    case Change::kLockMadeWhileListening: ASSERT_TRUE(MakeLock(tmp, 5)) << std::strerror(errno); break;
    case Change::kAnotherServerStarts:
      another.emplace(tmp + "/.X11-unix/X6");
      ASSERT_GE(another->fd, 0) << std::strerror(errno);
      break;
  }
  int64_t ready = -1;
  ASSERT_TRUE(traced.OutOfWait(&ready));
  EXPECT_GT(ready, 0) << "the change did not end the guard's wait: its clock did";
  ASSERT_TRUE(traced.ToWait());
  EXPECT_EQ(DisplayNamesBound(guard.pid), row.held);
  EXPECT_EQ(AbstractNameBeside(guard.pid, "/tmp/.X11-unix/X5"),
            row.held.find("X5\n") == std::string::npos ? "binds" : "taken");
}

const bool kLooksRegistered = testsupport::RegisterRowCases<Change>(
    "DisplayGuard", "LooksAgainAtOnce",
    {
        {"where its server ends", {Change::kServerEnds, ""}},
        {"where its server was killed and a lock is made at its number", {Change::kKilledThenLockMade, ""}},
        {"where its server was killed and its lock is removed", {Change::kKilledThenLockRemoved, ""}},
        {"where its socket is replaced by a dead one", {Change::kReplacedByDeadSocket, ""}},
        {"and holds on where a lock is made at a live number",
         {Change::kLockMadeWhileListening, "@/tmp/.X11-unix/X5\n"}},
        {"and holds the number of a server that starts",
         {Change::kAnotherServerStarts, "@/tmp/.X11-unix/X5\n@/tmp/.X11-unix/X6\n"}},
    },
    &GuardLooksAtOnce, __FILE__, __LINE__);

// A call it cannot follow anything by is named, with status 2.
// Started with its output closed (no one to tell that it looked), it runs
// as it does otherwise, until its followed process ends. It has looked once
// it lets go of its input, a pipe of the test's.
TEST(DisplayGuard, RunsWithItsOutputClosed) {
  testruns::StandInOwner followed;
  ASSERT_GT(followed.pid, 0);
  std::vector<std::string> words = {kGuard, std::to_string(followed.pid), testruns::StartTick(followed.pid)};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  const pid_t parent = getpid();
  const pid_t guard = fork();
  if (guard == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || null < 0 || dup2(input[0], 0) < 0 ||
        close(1) != 0 || dup2(null, 2) < 0)
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  ASSERT_GT(guard, 0);
  pollfd letGo{input[1], 0, 0};
  const bool looked = poll(&letGo, 1, 60000) == 1;
  close(input[1]);
  followed.End();
  int status = -1;
  const bool ended = ReportsWithin(guard, 60s, &status);
  if (!ended) {
    kill(guard, SIGKILL);
    waitpid(guard, nullptr, 0);
  }
  EXPECT_TRUE(looked);
  ASSERT_TRUE(ended) << "the guard runs on";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(DisplayGuard, RefusesAWrongCall) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"12"}, {"12", "x"}, {"-12", "5"}, {"0", "5"}, {"12", "5", "7"}}) {
    std::vector<std::string> command = {kGuard};
    command.insert(command.end(), args.begin(), args.end());
    const testsupport::ToolResult ran = testsupport::RunTool(command, 60s, {}, true);
    EXPECT_EQ(ran.status, 2) << args.size() << " arguments: " << ran.out;
    EXPECT_EQ(ran.out.rfind("display-guard: ", 0), 0u) << ran.out;
  }
}

}  // namespace
