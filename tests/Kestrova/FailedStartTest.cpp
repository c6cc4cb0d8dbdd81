// The real program where its start fails or stops on a message box: it ends
// with the status of that path, cleanly, and a shutdown signal ends it while
// a box is up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BundleCopy.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";

// True when the child ended within `seconds`, its status in *status.
bool EndedWithin(pid_t child, double seconds, int* status) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (waitpid(child, status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

// A process whose parent is `parent`, 0 for none.
pid_t ChildOf(pid_t parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
      return static_cast<pid_t>(std::stoi(name));
  }
  return 0;
}

// True while the process runs (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Kills a box's process the test found on every way out.
struct BoxReaper {
  pid_t pid = 0;
  ~BoxReaper() {
    if (pid > 0 && Running(pid)) kill(pid, SIGKILL);
  }
};

// Under a limit of open files too small for the program (prlimit
// --nofile=5..8) the start failed at whichever open came first, and ended
// through the sanitizers' reports on objects they could no longer check.
// Now it ends at once with the reason and status 1; a soft limit the hard
// one lets it raise starts the game.
struct FileLimit {
  rlim_t soft;
  rlim_t hard;
  bool starts;
};

void TooFewOpenFilesEndTheStartWithTheReason(const FileLimit& c) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram;
  testsupport::TempDir home;
  const std::string errorsPath = home / "stderr.txt";
  const std::string trace = home / "trace.txt";
  const pid_t child =
      testsupport::StartBundleProgram(kProgram, home.path(), {"KESTROVA_TRACE=" + trace}, errorsPath, [&] {
        const rlimit limit = {c.soft, c.hard};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
      });
  ASSERT_GE(child, 0);
  testsupport::ProgramReaper reaper{child};
  if (c.starts) {
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, errorsPath));
    EXPECT_TRUE(testsupport::EndsCleanlyOnSigterm(reaper, errorsPath));
    return;
  }
  int status = 0;
  // Generous for a sanitized start on a loaded machine: the old program
  // often ran on.
  const bool ended = EndedWithin(child, 60, &status);
  reaper.reaped = ended;
  const std::string errors = testsupport::ReadFile(errorsPath);
  ASSERT_TRUE(ended) << "the program ran on\n" << errors;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_NE(errors.find("open files (ulimit -n)"), std::string::npos) << errors;
}

// Each row starts the program: a case of its own.
[[maybe_unused]] const bool kFileLimitRows = testsupport::RegisterRowCases<FileLimit>(
    "FailedStartProgramTest", "TooFewOpenFilesEndTheStartWithTheReason",
    {{"soft 5 hard 5", {5, 5, false}},
     {"soft 6 hard 6", {6, 6, false}},
     {"soft 7 hard 7", {7, 7, false}},
     {"soft 8 hard 8", {8, 8, false}},
     {"soft 5 hard 1024", {5, 1024, true}}},
    TooFewOpenFilesEndTheStartWithTheReason, __FILE__, __LINE__);

// A box is shown by a process SDL forks and waits for, whatever signal
// comes: SIGTERM did nothing until the player clicked OK. Now the signal ends
// the box's process at once, and the program goes on as that box's path
// does: a fatal error's ends with status 1 at once; the question whether to
// go on without sound answers OK, and the program ends at its loop with 0.
struct BoxCase {
  std::string caption;
  bool withoutInfo;  // a bundle without Contents/Info.plist
  std::vector<std::string> environment;
  bool noDevice;  // OpenAL Soft's wave driver with no file to write opens no device
  int status;
};

void AShutdownSignalEndsTheProgramWhileAMessageBoxIsUp(const BoxCase& c) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ASSERT_EQ(access(kProgram.c_str(), X_OK), 0) << kProgram;
  testsupport::TempDir home;
  std::string program = kProgram;
  // A real box, not only the copy on stderr.
  std::vector<std::string> environment = {"DUVUVU_MESSAGE_BOX="};
  if (c.withoutInfo) {
    const testsupport::BundleCopy copy = testsupport::CopyBundleFor(DUVUVU_BUNDLE_DIR, home / "bundle");
    ASSERT_FALSE(copy.program.empty());
    ASSERT_EQ(std::remove((home / "bundle/Kestrova/Contents/Info.plist").c_str()), 0);
    program = copy.program;
  }
  if (c.noDevice) {
    const std::string openalConf = home / "no-device.conf";
    ASSERT_TRUE(testsupport::WriteFile(openalConf, "[general]\nchannels = stereo\n"));
    environment.insert(environment.end(), {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + openalConf});
  }
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  const std::string errorsPath = home / "stderr.txt";
  const pid_t child = testsupport::StartBundleProgram(program, home.path(), environment, errorsPath);
  ASSERT_GE(child, 0);
  testsupport::ProgramReaper reaper{child};
  BoxReaper box;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    if (testsupport::ReadFile(errorsPath).find(c.caption + ": ") != std::string::npos &&
        (box.pid = ChildOf(child)) != 0)
      break;
    ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0)
        << "the program ended without a box (can SDL show one here?)\n" << testsupport::ReadFile(errorsPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(box.pid, 0) << "no box's process\n" << testsupport::ReadFile(errorsPath);

  ASSERT_EQ(kill(child, SIGTERM), 0);
  const auto signalled = Clock::now();
  // The box's process is the program's to end: generous for a busy machine.
  while (Running(box.pid) && Clock::now() - signalled < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Running(box.pid)) << "the box is still up 30 s after the signal";
  // Then the program goes on to its end: the OK path through the rest of the
  // start (the resources, the window) and its loop's shut-down, the fatal
  // path at once; a sanitized start on a busy machine takes most of a minute.
  int status = 0;
  const bool ended = EndedWithin(child, 120, &status);
  reaper.reaped = ended;
  const std::string errors = testsupport::ReadFile(errorsPath);
  ASSERT_TRUE(ended) << "the program is still there 120 s after the signal\n" << errors;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n" << errors;
}

[[maybe_unused]] const bool kBoxRows = testsupport::RegisterRowCases<BoxCase>(
    "FailedStartProgramTest", "AShutdownSignalEndsTheProgramWhileAMessageBoxIsUp",
    {// A fatal error's exit leaves its blocks by design; the leak scan of a
     // graphics process would take a second of its own on a busy machine.
     {"a fatal error", {"FSRefIsValid()", true, {"LSAN_OPTIONS=detect_leaks=0"}, false, 1}},
     // The start goes on after the box: the resources load first.
     {"the question whether to go on without sound", {"OpenAL Required", false, {}, true, 0}}},
    AShutdownSignalEndsTheProgramWhileAMessageBoxIsUp, __FILE__, __LINE__);

}  // namespace
