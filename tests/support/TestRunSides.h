// The fixture of the tests of runs that are not all of one PID namespace,
// user or /tmp (TestRunNamespacesTest.cpp, TestRunUsersTest.cpp): a case's
// own folders of runs, pools and scratch, runs' owners in shells of their
// own beside the test ("sides"), and the scripts copied into a folder open
// to all, which root mapped in a user namespace and another user can pass
// wherever the checkout lies (behind a home folder of mode 0700, say).
// Needs DUVUVU_TESTS_DIR and DUVUVU_TIME_SHIFTED.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace testruns {

using namespace std::chrono_literals;

// A run's owner in a shell (the sides below): its test-run start, its pool
// and, where LEAVE is 1, a test that leaves a file and a process, then once
// the gate opens its stops; where LEAVE is 1 it lasts, and with it its
// namespace, until the end. Each step leaves its mark. Where ALIGN is 1 the
// side first tells its start tick (as the namespace's first process) and
// waits for the offset that makes its scripts see it at another's. The side
// is its run's owner, whatever runs the scripts (time_shifted does).
constexpr const char* kSide =
    "set -e\n"
    "export DUVUVU_TEST_RUN_OWNER=$$\n"
    "cut -d' ' -f22 /proc/$$/stat >\"$S/$NAME.tick.new\"\n"
    "mv \"$S/$NAME.tick.new\" \"$S/$NAME.tick\"\n"
    "OFFSET=\n"
    "if [ \"$ALIGN\" = 1 ]; then\n"
    "  while [ ! -e \"$S/$NAME.offset\" ]; do sleep 0.05; done\n"
    "  OFFSET=$(cat \"$S/$NAME.offset\")\n"
    "fi\n"
    "shifted() { if [ -n \"$OFFSET\" ]; then \"$TIME_SHIFTED\" \"$OFFSET\" \"$@\"; else \"$@\"; fi; }\n"
    "shifted \"$T/test-run\" start \"$R\"\n"
    "DUVUVU_TEST_RUN=\"$R\" shifted \"$T/display-wrap\" \"$T/shared-xvfb\" start \"$P\"\n"
    "if [ \"$LEAVE\" = 1 ]; then\n"
    "  DUVUVU_TEST_RUN=\"$R\" shifted \"$T/display-wrap\" sh -c "
    "'mktemp --suffix=.left-by-'\"$NAME\"' >/dev/null; setsid sleep 600 </dev/null >/dev/null 2>&1 &'\n"
    "fi\n"
    ": >\"$S/$NAME.ready\"\n"
    "while [ \"$LEAVE\" = 1 ] && [ ! -e \"$S/gate\" ]; do sleep 0.05; done\n"
    "DUVUVU_TEST_RUN=\"$R\" shifted \"$T/display-wrap\" \"$T/shared-xvfb\" stop \"$P\"\n"
    "shifted \"$T/test-run\" stop \"$R\" || echo \"the run's check failed: $?\"\n"
    ": >\"$S/$NAME.stopped\"\n"
    "while [ \"$LEAVE\" = 1 ] && [ ! -e \"$S/end\" ]; do sleep 0.05; done\n";

class TestRunAcrossNamespaces : public ::testing::Test {
 public:
  // Under the Debian desktop's umask, which gives the user's group writing:
  // what the scripts make must not take it from the caller.
  void SetUp() override {
    umask_ = umask(002);
    ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scripts_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(scripts_.c_str(), 0755), 0);
    for (const char* script : {"test-run", "shared-xvfb", "run-owners", "run-files", "display-wrap", "xvfb-wrap",
                               "lsan.supp", "display-guard"}) {
      std::error_code error;
      std::filesystem::copy_file(kTests + "/" + script, scripts_ + "/" + script, error);
      ASSERT_FALSE(error) << script << ": " << error.message();
      ASSERT_EQ(chmod((scripts_ + "/" + script).c_str(), 0755), 0);
    }
    std::error_code error;
    std::filesystem::copy_file(DUVUVU_TIME_SHIFTED, timeShifted_, error);
    ASSERT_FALSE(error) << DUVUVU_TIME_SHIFTED << ": " << error.message();
    ASSERT_EQ(chmod(timeShifted_.c_str(), 0755), 0);
  }

  void TearDown() override {
    testsupport::WriteFile(scratch_ / "gate", "");
    testsupport::WriteFile(scratch_ / "end", "");
    for (auto& [name, side] : sides_) {
      // A side that waits for its offset still, where the case failed first.
      if (!std::filesystem::exists(scratch_ / (name + ".offset")))
        testsupport::WriteFile(scratch_ / (name + ".offset"), "0\n");
      if (side.valid()) side.wait();
    }
    // What a failed case left: the runs here, now cut short, are cleared by
    // the next start here; those inside ended with their namespace but for
    // their folders.
    StartAndStop();
    for (const std::string& records : testruns::RunsIn(records_.path())) {
      const std::string folder = testruns::FirstLine(records + "/tmpdir");
      std::error_code error;
      if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
    umask(umask_);
  }

 protected:
  // A run here from start to stop, with nothing in it: the start's output and
  // the stop's, and the first status that is not 0. Its owner, a stand-in,
  // ends after.
  testsupport::ToolResult StartAndStop() {
    StandInOwner owner;
    const testsupport::ToolResult started = Script("test-run", "start", owner);
    testsupport::ToolResult stopped = Script("test-run", "stop", owner);
    stopped.out = started.out + stopped.out;
    if (started.status != 0) stopped.status = started.status;
    return stopped;
  }

  // tests/test-run or tests/shared-xvfb, on this case's folders, for a run
  // of that owner.
  testsupport::ToolResult Script(const std::string& script, const std::string& action, const StandInOwner& owner,
                                 const std::vector<std::string>& before = {},
                                 const std::vector<std::string>& env = {}) {
    std::vector<std::string> command = before;
    command.insert(command.end(),
                   {scripts_ + "/" + script, action, script == "test-run" ? records_.path() : pool_.path()});
    std::vector<std::string> all = {owner.Env(), "DUVUVU_SHARED_DISPLAYS=1", "DUVUVU_TEST_RUN="};
    all.insert(all.end(), env.begin(), env.end());
    return testsupport::RunTool(command, 60s, all, true);
  }

  // A side (kSide) started in the background under that command.
  void StartSide(const std::string& name, std::vector<std::string> command, bool leave, bool align = false) {
    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "side", kSide));
    command.insert(command.end(), {"sh", scratch_ / "side"});
    sides_[name] = std::async(std::launch::async, [this, command, name, leave, align] {
      return testsupport::RunTool(
          command, 120s,
          {"T=" + scripts_, "R=" + records_.path(), "P=" + pool_.path(), "S=" + scratch_.path(), "NAME=" + name,
           std::string("LEAVE=") + (leave ? "1" : "0"), std::string("ALIGN=") + (align ? "1" : "0"),
           "TIME_SHIFTED=" + timeShifted_, "DUVUVU_SHARED_DISPLAYS=1",
           "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER="},
          true);
    });
  }

  // The side's status and output, once it has ended.
  testsupport::ToolResult Ended(const std::string& name) { return sides_[name].get(); }

  // Until the side leaves its mark, while it runs.
  ::testing::AssertionResult Marks(const std::string& name, const std::string& mark) {
    std::future<testsupport::ToolResult>& side = sides_[name];
    for (const auto deadline = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
      if (std::filesystem::exists(scratch_ / (name + "." + mark))) return ::testing::AssertionSuccess();
      if (side.wait_for(0s) == std::future_status::ready)
        return ::testing::AssertionFailure() << "the side " << name << " ended before its mark " << mark << ":\n"
                                             << side.get().out;
    }
    return ::testing::AssertionFailure() << "the side " << name << " left no mark " << mark << " within 120 s";
  }

  // The one run's folder in a folder of runs; empty where there is not one.
  static std::string OnlyRun(const std::string& folder) {
    const std::vector<std::string> runs = testruns::RunsIn(folder);
    EXPECT_EQ(runs.size(), 1u) << folder;
    return runs.size() == 1 ? runs[0] : "";
  }

  // The process listening at a socket's path, by the socket's inode among
  // its open files; -1 where none is found.
  static pid_t ServerAt(const std::string& socket) {
    std::istringstream lines(testsupport::ReadFile("/proc/self/net/unix"));
    std::string inode;
    for (std::string line; inode.empty() && std::getline(lines, line);) {
      std::istringstream fields(line);
      std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
      if (field.size() == 8 && field[3] == "00010000" && field[7] == socket) inode = field[6];
    }
    if (inode.empty()) return -1;
    // Processes come and go as the folders are read: every error passes over.
    std::error_code error;
    for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
      const std::string name = process->path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code gone;
      for (std::filesystem::directory_iterator fd(process->path() / "fd", gone); !gone && fd != end;
           fd.increment(gone)) {
        std::error_code unread;
        if (std::filesystem::read_symlink(fd->path(), unread).string() == "socket:[" + inode + "]")
          return std::stoi(name);
      }
    }
    return -1;
  }

  // The display and process of the first server a run's records name, which
  // ends: killed with the container it stood in.
  static ::testing::AssertionResult EndedServer(const std::string& records, int* number, pid_t* server) {
    std::istringstream line(FirstLine(records + "/displays"));
    if (!(line >> *number >> *server) || *number < 0)
      return ::testing::AssertionFailure() << "no server in the records:\n"
                                           << testsupport::ReadFile(records + "/displays");
    if (!Ends(*server)) return ::testing::AssertionFailure() << "the server " << *server << " runs on";
    return ::testing::AssertionSuccess();
  }

  // Not the test's child: ended once a zombie.
  static bool Ends(pid_t pid) {
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         Running(pid) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(20ms);
    return !Running(pid);
  }

  // unshare's command for a PID namespace of the case's own, with a proc of
  // its own; empty where none can be made, the reason in skipped_.
  std::vector<std::string> PidNamespace(bool userNamespace = false) {
    return testruns::Unshare({"--pid", "--fork", "--mount-proc", "--kill-child"}, userNamespace, &skipped_);
  }

  testsupport::TempDir records_, pool_, scratch_;
  // The scripts, and time_shifted, as a tree open to all has them.
  std::string scripts_ = scratch_ / "scripts";
  std::string timeShifted_ = scratch_ / "scripts/time_shifted";
  std::map<std::string, std::future<testsupport::ToolResult>> sides_;
  std::string skipped_;
  mode_t umask_ = 022;
};

}  // namespace testruns
