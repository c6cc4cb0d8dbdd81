// What the tests of a ctest run's check (tests/test-run) and of its pool of
// shared servers (tests/shared-xvfb) share: stand-ins for a run's ctest, the
// name a run's folders take after it, a dead X socket at a display of the
// test's own, and namespaces of the test's own. Needs DUVUVU_TESTS_DIR.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ProcessGroups.h"
#include "TestSupport.h"
#include "ToolRun.h"

extern "C" char** environ;

namespace testruns {

inline const std::string kTests = DUVUVU_TESTS_DIR;

// Whether the process runs: there, and not a zombie.
inline bool Running(pid_t pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

// A process's start time, in clock ticks since boot (its stat's field 22);
// empty where it does not run.
inline std::string StartTick(pid_t pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.rfind(')') == std::string::npos) return "";
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string start;
  for (int field = 3; field <= 22; ++field) fields >> start;
  return start;
}

// The number of a process's PID namespace ("N" of "pid:[N]"); empty where it
// cannot be read.
inline std::string PidNamespace(pid_t pid) {
  std::error_code error;
  const std::string link = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error).string();
  if (error || link.rfind("pid:[", 0) != 0 || link.back() != ']') return "";
  return link.substr(5, link.size() - 6);
}

// Whether a process's PID namespace bears that number now.
inline bool PidNamespaceBorne(const std::string& number) {
  std::error_code error;
  for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string name = process->path().filename();
    if (name.find_first_not_of("0123456789") == std::string::npos && PidNamespace(std::stoi(name)) == number)
      return true;
  }
  return false;
}

// The name of the folders of a run whose owner is that process: after its
// id, its start time and its PID namespace.
inline std::string RunName(pid_t owner) {
  return "run." + std::to_string(owner) + "." + StartTick(owner) + "." + PidNamespace(owner);
}

// The folder of a user's runs in a folder of runs, as the scripts name it:
// after the id outside a user namespace of the test's own.
inline std::string UserFolder(uid_t user = geteuid()) {
  std::ifstream map("/proc/self/uid_map");
  unsigned long long inside = 0, outside = 0, count = 0;
  while (map >> inside >> outside >> count)
    if (user >= inside && user < inside + count) return "user." + std::to_string(outside + (user - inside));
  return "user." + std::to_string(user);
}

// The records (or pool) of the run whose owner is that process, this user's.
inline std::string RunFolder(const std::string& folder, pid_t owner) {
  return folder + "/" + UserFolder() + "/" + RunName(owner);
}

// A stand-in for a run's ctest, named to the scripts in DUVUVU_TEST_RUN_OWNER,
// or for any process of a user's: as nobody where asked (only root can), with
// the environment's "NAME=value" entries in place of the test's. It ends with
// the test however the test ends, and holds none of its output: a test
// killed midway leaves no run standing, nor ctest waiting on its pipe. The
// constructor returns once its exec is done: before it, a child that became
// nobody is not his to look at (its namespaces cannot be read).
struct StandInOwner {
  pid_t pid = -1;
  explicit StandInOwner(bool asNobody = false, const std::vector<std::string>& env = {}) {
    char program[] = "/bin/sleep";
    char seconds[] = "600";
    char* argv[] = {program, seconds, nullptr};
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
        entries.push_back(text);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    // Closed by the exec: its end is the exec's, or the child's failure.
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Only calls that are safe after a fork from here on.
      const int null = open("/dev/null", O_RDWR);
      if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
        _exit(126);
      if (asNobody &&
          (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
        _exit(125);
      // After the change of user, which clears it.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(124);
      execve(program, argv, envp.data());
      _exit(127);
    }
    close(execed[1]);
    char byte;
    while (pid > 0 && read(execed[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(execed[0]);
  }
  ~StandInOwner() { End(); }
  StandInOwner(const StandInOwner&) = delete;
  StandInOwner& operator=(const StandInOwner&) = delete;
  // Its run cut short: ctest killed.
  void End() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ended = true;
  }
  std::string Env() const { return "DUVUVU_TEST_RUN_OWNER=" + std::to_string(pid); }
  bool ended = false;
};

// An Xvfb no run owns, as another program's: it carries no TMPDIR of a run.
// Ended as a server ends, its socket with it, on every way out of the test,
// and with the test where that is killed midway. pid is -1 where it did not
// start, and `started` says why.
struct OutsideServer {
  testsupport::TempDir scratch;
  std::vector<pid_t> groups;
  pid_t pid = -1;
  ::testing::AssertionResult started = ::testing::AssertionFailure() << "not started";
  OutsideServer() {
    groups = {
        testsupport::SpawnInGroup({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "64x64x24", "-nolisten", "tcp"},
                                  {"PATH=/usr/bin:/bin"}, scratch / "xvfb.log", SIGTERM)};
    if (groups[0] <= 0) return;
    started = testsupport::WaitWhileRunning(
        "Xvfb", "its display", [&] { return waitpid(groups[0], nullptr, WNOHANG) == 0; },
        [&] { return testsupport::ReadFile(scratch / "xvfb.log").find('\n') != std::string::npos; },
        [&] { return testsupport::ReadFile(scratch / "xvfb.log"); });
    if (started) pid = groups[0];
  }
  ~OutsideServer() {
    if (groups[0] > 0 && kill(groups[0], SIGTERM) == 0) {
      for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
           waitpid(groups[0], nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline;)
        usleep(20000);
    }
    testsupport::KillGroups(groups);
  }
  OutsideServer(const OutsideServer&) = delete;
  OutsideServer& operator=(const OutsideServer&) = delete;
  bool Runs() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
};

// What a stopped run's records hold: its namespace and the stop's verdict,
// for a repeated stop; empty where they hold anything else.
inline std::string VerdictLeft(const std::string& records) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(records, error), end; !error && entry != end; entry.increment(error))
    names.push_back(entry->path().filename());
  std::sort(names.begin(), names.end());
  if (error || names != std::vector<std::string>{"namespace", "stopped"}) return "";
  return testsupport::ReadFile(records + "/stopped");
}

// The folders of a user's runs (run.*) in a folder of runs.
inline std::vector<std::string> RunsIn(const std::string& folder, const std::string& user = UserFolder()) {
  std::vector<std::string> runs;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder + "/" + user, error), end; !error && entry != end;
       entry.increment(error))
    if (entry->path().filename().string().rfind("run.", 0) == 0) runs.push_back(entry->path());
  std::sort(runs.begin(), runs.end());
  return runs;
}

// A file's first line.
inline std::string FirstLine(const std::string& path) {
  const std::string text = testsupport::ReadFile(path);
  return text.substr(0, text.find('\n'));
}

// Holds a display number as an X server does first, by binding the abstract
// name of its socket; the bound socket, or -1 where the number is taken.
inline int HoldDisplay(const std::string& path) {
  const int held = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
  if (held >= 0 && bind(held, reinterpret_cast<sockaddr*>(&address),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0)
    return held;
  if (held >= 0) close(held);
  return -1;
}

inline std::string DisplaySocket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// Whether the X server at that display answers a client, within the time:
// it does once its start is done. One killed before then leaves the keymap it
// was compiling in a folder of the machine's (/tmp or /var/lib/xkb).
inline bool ServerAnswers(int number, std::chrono::seconds limit) {
  const std::string path = DisplaySocket(number);
  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // The connection's setup, little-endian, protocol 11.0, no authorization.
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool answered = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  write(client, setup, sizeof setup) == static_cast<ssize_t>(sizeof setup);
  if (answered) {
    pollfd reply{client, POLLIN, 0};
    unsigned char status = 0;
    answered = poll(&reply, 1, static_cast<int>(limit.count() * 1000)) == 1 && read(client, &status, 1) == 1;
  }
  close(client);
  return answered;
}

// Records what a case makes at a display number in /tmp with the ctest run it
// runs in (DUVUVU_TEST_RUN, from tests/display-wrap), as the run's servers
// record themselves: where the case is killed before it removes them, the
// run's check clears them. Made at the number by that process, or under its
// lock. True where there is no such run.
inline bool RecordWithTheRun(int number, pid_t pid) {
  const char* run = std::getenv("DUVUVU_TEST_RUN");
  if (run == nullptr || *run == '\0') return true;
  return testsupport::RunTool({kTests + "/test-run", "record", run, std::to_string(number), std::to_string(pid)},
                              std::chrono::seconds(60), {}, true)
             .status == 0;
}

// A path socket in /tmp/.X11-unix that no one listens on, as a server killed
// hard leaves it, at a display no server holds: its abstract name is held,
// which keeps others off the number.
struct StaleDisplay {
  int number = -1;
  int held = -1;
  std::string path;
  explicit StaleDisplay(int from) {
    mkdir("/tmp/.X11-unix", 01777);
    for (number = from; number < from + 100; ++number) {
      path = DisplaySocket(number);
      if (access(path.c_str(), F_OK) == 0) continue;
      if ((held = HoldDisplay(path)) >= 0) break;
    }
    if (held < 0) {
      number = -1;
      return;
    }
    const int stale = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) number = -1;
    close(stale);
    if (number >= 0 && !RecordWithTheRun(number, getpid())) {
      unlink(path.c_str());
      number = -1;
    }
  }
  // A lock at the number naming that process, as its server makes one.
  bool Lock(pid_t owner) const {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", owner);
    lockedBy = text;
    return number >= 0 && testsupport::WriteFile(LockPath(), text) && RecordWithTheRun(number, owner);
  }
  std::string LockPath() const { return "/tmp/.X" + std::to_string(number) + "-lock"; }
  ~StaleDisplay() {
    if (held >= 0) close(held);
    if (number >= 0) unlink(path.c_str());
    if (!lockedBy.empty() && testsupport::ReadFile(LockPath()) == lockedBy) unlink(LockPath().c_str());
  }
  mutable std::string lockedBy;
  StaleDisplay(const StaleDisplay&) = delete;
  StaleDisplay& operator=(const StaleDisplay&) = delete;
};

// Whether what unshare said, failing, is the kernel's refusal of what was
// asked (namespaces it has not, or does not allow here), rather than a fault
// of the command or of the machine's tools.
inline bool RefusedByTheKernel(const testsupport::ToolResult& tried) {
  if (!tried.started || tried.timedOut || tried.status == 0) return false;
  std::istringstream lines(tried.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("unshare: ", 0) != 0 && line.rfind("mount: ", 0) != 0) continue;
    // mount ends its sentences with a full stop.
    if (line.rfind("mount: ", 0) == 0 && !line.empty() && line.back() == '.') line.pop_back();
    // The last is mount's word for EINVAL: an option this kernel has not.
    for (const char* refusal : {"Operation not permitted", "Permission denied", "permission denied", "Invalid argument",
                                "No space left on device", "Function not implemented", "Too many users",
                                "missing codepage or helper program, or other error"})
      if (line.size() >= std::strlen(refusal) &&
          line.compare(line.size() - std::strlen(refusal), std::string::npos, refusal) == 0)
        return true;
  }
  return false;
}

// The command that runs what follows it in namespaces of the test's own,
// made by unshare with those flags, in a user namespace where the test is
// root where it is not root itself or asks for one; empty where this machine
// cannot make them, the reason in *why. Only the kernel's refusal is a reason:
// any other failure of the probe fails the test too.
inline std::vector<std::string> Unshare(const std::vector<std::string>& flags, bool userNamespace, std::string* why) {
  std::vector<std::string> command = {"unshare"};
  if (userNamespace || geteuid() != 0) command.insert(command.end(), {"--user", "--map-root-user"});
  command.insert(command.end(), flags.begin(), flags.end());
  std::vector<std::string> probe = command;
  probe.insert(probe.end(), {"sh", "-c", "echo made"});
  const testsupport::ToolResult tried = testsupport::RunTool(probe, std::chrono::seconds(60), {}, true);
  if (tried.started && tried.status == 0 && tried.out == "made\n") return command;
  if (RefusedByTheKernel(tried)) {
    *why = "no namespaces of the test's own here: " + tried.out;
  } else {
    *why = "the probe of namespaces of the test's own broke";
    ADD_FAILURE() << *why << (tried.timedOut ? " (timed out)" : "") << ", status " << tried.status << ":\n"
                  << tried.out;
  }
  return {};
}

// The processes whose TMPDIR is that folder or lies in it, by id.
inline std::vector<pid_t> ProcessesIn(const std::string& folder) {
  std::vector<pid_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string name = process->path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ = testsupport::ReadFile(process->path() / "environ");
    for (size_t at = 0; at < environ.size();) {
      const size_t next = environ.find('\0', at);
      const std::string entry = environ.substr(at, next == std::string::npos ? std::string::npos : next - at);
      if ((entry == "TMPDIR=" + folder || entry.rfind("TMPDIR=" + folder + "/", 0) == 0) && Running(std::stoi(name)))
        found.push_back(std::stoi(name));
      if (next == std::string::npos) break;
      at = next + 1;
    }
  }
  return found;
}

}  // namespace testruns
