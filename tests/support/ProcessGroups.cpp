/*
 * Starts background programs for tests, each as the leader of its own session and process group,
 * and later kills whole groups. The environment and the bus command built here are plain string
 * lists that a caller can pass on to SpawnInGroup. The pid it returns doubles as the group id that
 * KillGroups signals and waits on. WaitWhileRunning covers the time between, polling the caller's
 * own checks.
 */
#include "ProcessGroups.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "SessionBus.h"
#include "TestSupport.h"

namespace testsupport {

std::vector<std::string> DesktopEnvironment(const std::string& home) {
  // These entries only name the folders; nothing here creates them.
  std::vector<std::string> env = {"HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/config",
                                  "XDG_DATA_HOME=" + home + "/data",
                                  "XDG_CACHE_HOME=" + home + "/cache",
                                  "XDG_RUNTIME_DIR=" + home + "/run",
                                  "XDG_CONFIG_DIRS=/etc/xdg",
                                  "XDG_DATA_DIRS=/usr/share",
                                  "GSETTINGS_BACKEND=memory",
                                  "NO_AT_BRIDGE=1",
                                  "LANG=C.UTF-8",
                                  // dbus-run-session names its own bus to what it starts.
                                  "DBUS_SESSION_BUS_ADDRESS=" + NoSessionBusAddress()};
  // A variable the test itself lacks stays unset instead of being passed on empty.
  for (const char* name : {"DISPLAY", "PATH", "TMPDIR"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

std::vector<std::string> SessionBusInFolder(const std::string& home) {
  const std::string folder = home + "/bus";
  mkdir(folder.c_str(), 0700);
  // With unix:dir= the bus makes a socket with a name of its own choosing inside the folder.
  const bool written =
      WriteFile(home + "/bus.conf",
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <keep_umask/>\n"
                "  <listen>unix:dir=" +
                    folder +
                    "</listen>\n"
                    "  <auth>EXTERNAL</auth>\n"
                    "  <standard_session_servicedirs/>\n"
                    "  <policy context=\"default\">\n"
                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                    "    <allow eavesdrop=\"true\"/>\n"
                    "    <allow own=\"*\"/>\n"
                    "  </policy>\n"
                    "</busconfig>\n");
  if (!written) return {};
  // The closing "--" ends the options, so the program and its arguments can be appended directly.
  return {"/usr/bin/dbus-run-session", "--config-file=" + home + "/bus.conf", "--"};
}

pid_t SpawnInGroup(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
                   int parentDeathSignal) {
  // Both pointer arrays are built before the fork, since allocating in the child could hang on a
  // lock another thread held. They point into `entries` and `argv`, which must not change until
  // execve.
  std::vector<std::string> entries = env;
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Taken before the fork so that the child can tell whether its parent ended before prctl took
  // effect, when no signal would come.
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe after a fork from here on.
    if (parentDeathSignal != 0 && (prctl(PR_SET_PDEATHSIG, parentDeathSignal) != 0 || getppid() != parent)) _exit(125);
    // The new group's id equals the child's pid, which is what lets kill(-pid) reach its
    // descendants too.
    setsid();
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || null < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0 ||
        dup2(null, STDIN_FILENO) < 0)
      _exit(126);
    // No PATH search is made, so argv[0] must be a path. A failure shows only as exit status 127,
    // not in the returned pid.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return child;
}

void KillGroups(std::vector<pid_t>& groups) {
  using namespace std::chrono_literals;
  // Every group is signalled before any wait, so they die side by side and share one 30 s
  // deadline.
  for (const pid_t group : groups) kill(-group, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (const pid_t group : groups) {
    while (std::chrono::steady_clock::now() < deadline) {
      // An unreaped child still counts as a member of its group, so the probe below would keep
      // finding it.
      while (waitpid(-group, nullptr, WNOHANG) > 0) {
      }
      if (kill(-group, 0) != 0 && errno == ESRCH) break;
      kill(-group, SIGKILL);
      std::this_thread::sleep_for(10ms);
    }
  }
  groups.clear();
}

::testing::AssertionResult WaitWhileRunning(const char* program, const char* what,
                                            const std::function<bool()>& running, const std::function<bool()>& ready,
                                            const std::function<std::string()>& log) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Readiness is tested first, so a program that got ready and then ended still counts as success.
  while (!ready()) {
    if (!running()) return ::testing::AssertionFailure() << program << " ended before " << what << ":\n" << log();
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "waited 60 s for " << what << " under " << program << ":\n" << log();
    std::this_thread::sleep_for(100ms);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
