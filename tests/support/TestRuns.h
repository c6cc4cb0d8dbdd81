// What the tests of a ctest run's check (tests/test-run) and of its pool of
// shared servers (tests/shared-xvfb) share: stand-ins for a run's ctest, the
// name a run's folders take after it, a dead X socket at a display of the
// test's own, and namespaces of the test's own. Needs DUVUVU_TESTS_DIR.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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

// The name of the folders of a run whose owner is that process: after its
// id, its start time and its PID namespace.
inline std::string RunName(pid_t owner) {
  return "run." + std::to_string(owner) + "." + StartTick(owner) + "." + PidNamespace(owner);
}

// Whether this process is root of the machine's own user and PID
// namespaces, whose numbers are the same on every machine: root in a
// container is not.
inline bool RootOfTheMachine() {
  std::error_code pid, user;
  return geteuid() == 0 && std::filesystem::read_symlink("/proc/self/ns/pid", pid) == "pid:[4026531836]" &&
         std::filesystem::read_symlink("/proc/self/ns/user", user) == "user:[4026531837]";
}

// A stand-in for a run's ctest, named to the scripts in DUVUVU_TEST_RUN_OWNER;
// as nobody where asked (only root can).
struct StandInOwner {
  pid_t pid = -1;
  explicit StandInOwner(bool asNobody = false) {
    std::vector<std::string> words = {"sleep", "600"};
    if (asNobody) words.insert(words.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    // Until setpriv has become sleep, as the scripts will see it.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         asNobody && pid > 0 && std::chrono::steady_clock::now() < deadline &&
         testsupport::ReadFile("/proc/" + std::to_string(pid) + "/comm") != "sleep\n";)
      usleep(10000);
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

// The folders of runs (run.*) in a folder of runs.
inline std::vector<std::string> RunsIn(const std::string& folder) {
  std::vector<std::string> runs;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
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
    if (held < 0) return;
    const int stale = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) number = -1;
    close(stale);
  }
  ~StaleDisplay() {
    if (held >= 0) close(held);
    if (number >= 0) unlink(path.c_str());
  }
  StaleDisplay(const StaleDisplay&) = delete;
  StaleDisplay& operator=(const StaleDisplay&) = delete;
};

// The command that runs what follows it in namespaces of the test's own,
// made by unshare with those flags, in a user namespace where the test is
// root where it is not root itself or asks for one; empty where this machine
// cannot make them, the reason in *why.
inline std::vector<std::string> Unshare(const std::vector<std::string>& flags, bool userNamespace, std::string* why) {
  std::vector<std::string> command = {"unshare"};
  if (userNamespace || geteuid() != 0) command.insert(command.end(), {"--user", "--map-root-user"});
  command.insert(command.end(), flags.begin(), flags.end());
  std::vector<std::string> probe = command;
  probe.insert(probe.end(), {"sh", "-c", "echo made"});
  const testsupport::ToolResult tried = testsupport::RunTool(probe, std::chrono::seconds(60), {}, true);
  if (tried.started && tried.status == 0 && tried.out == "made\n") return command;
  *why = "no namespaces of the test's own here: " + tried.out;
  return {};
}

}  // namespace testruns
