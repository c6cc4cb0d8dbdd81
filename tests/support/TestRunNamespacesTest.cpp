// Runs of one build tree that are not all of one PID namespace, user or
// /tmp (tests/test-run, tests/shared-xvfb, tests/display-wrap), as
// containers, `unshare` and a second user make them: a start judges only
// the runs of its own namespace, names them after their namespace too, and
// of a run cut short clears what it can reach and may remove, naming and
// keeping recorded the rest; root of a container is not taken for root of
// the machine; and a /proc that is not the namespace's own is refused before
// anything is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using testruns::kTests;
using testruns::Running;
using testruns::StandInOwner;
using testruns::VerdictLeft;

// A run's owner in a shell (the sides below): its test-run start, its pool
// and, where LEAVE is 1, a test that leaves a file and a process, then once
// the gate opens its stops; where LEAVE is 1 it lasts, and with it its
// namespace, until the end. Each step leaves its mark. Where ALIGN is 1 the
// side first tells its start tick (as the namespace's first process) and
// waits for the offset that makes its scripts see it at another's.
constexpr const char* kSide =
    "set -e\n"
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
          {"T=" + kTests, "R=" + records_.path(), "P=" + pool_.path(), "S=" + scratch_.path(), "NAME=" + name,
           std::string("LEAVE=") + (leave ? "1" : "0"), std::string("ALIGN=") + (align ? "1" : "0"),
           "TIME_SHIFTED=" DUVUVU_TIME_SHIFTED, "DUVUVU_SHARED_DISPLAYS=1",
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
    std::istringstream lines(testsupport::ReadFile("/proc/net/unix"));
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
  // Where Script() runs the scripts from.
  std::string scripts_ = kTests;
  std::map<std::string, std::future<testsupport::ToolResult>> sides_;
  std::string skipped_;
};

// A run, as ctest starts one, from a PID namespace of its own beside one in
// the test's, on one tree, in either order: a start cannot judge the other's
// owner, whose id counts in another namespace, and leaves its records, its
// folder and its pool alone; each run's own stop judges it.
struct NamespacedRuns {
  bool standingInside;  // the run that stands throughout, and the other outside
};

class TestRunNamespaces : public TestRunAcrossNamespaces {
 public:
  void Body(const NamespacedRuns& row) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    const std::vector<std::string> unshare = PidNamespace();
    if (unshare.empty()) GTEST_SKIP() << skipped_;

    StartSide("standing", row.standingInside ? unshare : std::vector<std::string>{}, true);
    ASSERT_TRUE(Marks("standing", "ready"));
    const std::string records = OnlyRun(records_.path());
    const std::string pool = OnlyRun(pool_.path());
    ASSERT_FALSE(records.empty());
    ASSERT_FALSE(pool.empty());
    const std::string folder = testruns::FirstLine(records + "/tmpdir");
    const std::string display =
        "/tmp/.X11-unix/X" + std::to_string(std::atoi(testsupport::ReadFile(pool + "/display.0").c_str()));
    // Its id here: the pool names it as its own namespace counts.
    const pid_t server = ServerAt(display);
    ASSERT_GT(server, 0) << display;

    // The other run, from start to stop: it passes, and clears nothing.
    StartSide("other", row.standingInside ? std::vector<std::string>{} : unshare, false);
    const testsupport::ToolResult other = Ended("other");
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_EQ(other.out.find("cut short"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find("check failed"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find(".left-by-standing"), std::string::npos) << other.out;

    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(testruns::FirstLine(records + "/tmpdir"), folder);
    EXPECT_TRUE(std::filesystem::is_directory(pool));
    EXPECT_TRUE(Running(server)) << display;

    // The standing run's own stops judge it: its leftovers named and cleared,
    // its verdict kept while its owner, and its namespace, run on.
    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "gate", ""));
    ASSERT_TRUE(Marks("standing", "stopped"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(pool));
    const std::string verdict = VerdictLeft(records);
    EXPECT_TRUE(!verdict.empty() && verdict != "0\n") << verdict;
    const testsupport::ToolResult during = StartAndStop();
    EXPECT_EQ(during.status, 0) << during.out;
    EXPECT_EQ(VerdictLeft(records), verdict) << during.out;

    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "end", ""));
    const testsupport::ToolResult standing = Ended("standing");
    EXPECT_EQ(standing.status, 0) << standing.out;
    for (const char* named : {"check failed: 1", ".left-by-standing", "(sleep) still running"})
      EXPECT_NE(standing.out.find(named), std::string::npos) << standing.out;
    // Its number may go to another server at once.
    EXPECT_TRUE(Ends(server)) << display;

    // Both ended, a start here clears their verdicts: the one outside by its
    // owner, the one inside by its namespace, gone, where that can be proven
    // (by root of the machine, who sees every process).
    const testsupport::ToolResult after = StartAndStop();
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out.find("cut short"), std::string::npos) << after.out;
    // Each stand-in's own verdict stays while it runs, and it ran no longer
    // than its start and stop: the second's clears the first's.
    EXPECT_EQ(testruns::RunsIn(records_.path()).size(), testruns::RootOfTheMachine() ? 1u : 2u)
        << "the verdicts of the runs ended stay";
  }
};

const bool kNamespacesRegistered = testsupport::RegisterRowCases<TestRunNamespaces, NamespacedRuns>(
    "TestRunNamespaces", "RunsInTwoPidNamespacesKeepApart",
    {
        {"a run inside, another started outside", {true}},
        {"a run outside, another started inside", {false}},
    },
    &TestRunNamespaces::Body, __FILE__, __LINE__);

// Two runs from fresh PID namespaces, whose owners are each namespace's first
// process: their ids are alike, and here their start ticks too, as the
// scripts of the second see them (a time namespace moves its clock onto the
// first's). Both start, each with its records and pool, and each stop judges
// its own run alone.
TEST_F(TestRunAcrossNamespaces, OwnersAlikeInIdAndStartInTwoNamespacesBothRun) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  const std::vector<std::string> unshare = PidNamespace();
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  std::vector<std::string> probe = unshare;
  probe.insert(probe.end(), {DUVUVU_TIME_SHIFTED, "-10000000", "sh", "-c", "echo made"});
  const testsupport::ToolResult shifted = testsupport::RunTool(probe, 60s, {}, true);
  // Only the kernel's refusal means there is none; anything else is the
  // helper's fault, and fails.
  for (const char* refused : {"time_shifted: no time namespace", "time_shifted: the offset is refused"})
    if (shifted.status == 1 && shifted.out.find(refused) != std::string::npos)
      GTEST_SKIP() << "no time namespace here: " << shifted.out;
  ASSERT_EQ(shifted.status, 0) << shifted.out;
  ASSERT_EQ(shifted.out, "made\n");

  StartSide("first", unshare, true);
  ASSERT_TRUE(Marks("first", "ready"));
  StartSide("second", unshare, true, true);
  ASSERT_TRUE(Marks("second", "tick"));
  const std::string first = testruns::FirstLine(scratch_ / "first.tick");
  const std::string second = testruns::FirstLine(scratch_ / "second.tick");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const long long ticks = std::stoll(first) - std::stoll(second);
  ASSERT_TRUE(testsupport::WriteFile(scratch_ / "second.offset",
                                     std::to_string(ticks * (1000000000LL / sysconf(_SC_CLK_TCK))) + "\n"));
  ASSERT_TRUE(Marks("second", "ready"));

  // Two runs, named alike but for their namespaces.
  const std::vector<std::string> runs = testruns::RunsIn(records_.path());
  ASSERT_EQ(runs.size(), 2u);
  for (const std::string& records : runs) {
    EXPECT_EQ(std::filesystem::path(records).filename().string().rfind("run.1." + first + ".", 0), 0u) << records;
    EXPECT_TRUE(std::filesystem::is_directory(testruns::FirstLine(records + "/tmpdir"))) << records;
  }
  const std::vector<std::string> pools = testruns::RunsIn(pool_.path());
  ASSERT_EQ(pools.size(), 2u);
  for (const std::string& pool : pools) EXPECT_TRUE(std::filesystem::exists(pool + "/servers")) << pool;

  ASSERT_TRUE(testsupport::WriteFile(scratch_ / "gate", ""));
  for (const char* name : {"first", "second"}) ASSERT_TRUE(Marks(name, "stopped"));
  ASSERT_TRUE(testsupport::WriteFile(scratch_ / "end", ""));
  for (const auto& [name, other] : {std::pair{"first", "second"}, std::pair{"second", "first"}}) {
    const testsupport::ToolResult side = Ended(name);
    EXPECT_EQ(side.status, 0) << name << ":\n" << side.out;
    for (const std::string& named :
         std::vector<std::string>{"check failed: 1", "(sleep) still running", ".left-by-" + std::string(name)})
      EXPECT_NE(side.out.find(named), std::string::npos) << name << ":\n" << side.out;
    EXPECT_EQ(side.out.find(".left-by-" + std::string(other)), std::string::npos) << name << ":\n" << side.out;
    EXPECT_EQ(side.out.find("cut short"), std::string::npos) << name << ":\n" << side.out;
  }
  for (const std::string& records : runs) EXPECT_NE(VerdictLeft(records), "") << records;
  EXPECT_EQ(testruns::RunsIn(pool_.path()), std::vector<std::string>{});
}

// A run from a user namespace of its own (mapped root, as rootless
// containers start) shares the machine's PID namespace but may not read the
// namespaces of processes outside: a live run outside stays its own stop's,
// though its owner's namespace cannot be read there.
TEST_F(TestRunAcrossNamespaces, ARunInAUserNamespaceLeavesALiveRunOutside) {
  const std::vector<std::string> unshare = testruns::Unshare({}, true, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  StandInOwner outside;
  const testsupport::ToolResult started = Script("test-run", "start", outside);
  ASSERT_EQ(started.status, 0) << started.out;
  const std::string records = records_ / testruns::RunName(outside.pid);
  const std::string folder = testruns::FirstLine(records + "/tmpdir");
  ASSERT_TRUE(testsupport::WriteFile(folder + "/left-by-the-run-outside", "x"));

  std::vector<std::string> inside = unshare;
  inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
  const testsupport::ToolResult ran =
      testsupport::RunTool(inside, 60s, {"T=" + kTests, "R=" + records_.path(), "DUVUVU_TEST_RUN_OWNER="}, true);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(ran.out.find("cut short"), std::string::npos) << ran.out;
  EXPECT_EQ(testruns::FirstLine(records + "/tmpdir"), folder);
  EXPECT_EQ(testsupport::ReadFile(folder + "/left-by-the-run-outside"), "x");

  const testsupport::ToolResult stopped = Script("test-run", "stop", outside);
  EXPECT_EQ(stopped.status, 1) << stopped.out;
  EXPECT_NE(stopped.out.find("left-by-the-run-outside"), std::string::npos) << stopped.out;
}

// Root of a container, its proc its own, is not root of the machine: a start
// there leaves the verdict of a run outside whose owner still runs, and that
// run's stop, run again (ctest --repeat), gives it again.
struct ContainerRoot {
  bool userNamespace;  // root mapped in a user namespace of its own, or root itself
};

class TestRunContainerRoot : public TestRunAcrossNamespaces {
 public:
  void Body(const ContainerRoot& row) {
    if (!row.userNamespace && geteuid() != 0)
      GTEST_SKIP() << "only root makes a PID namespace without a user namespace of its own";
    const std::vector<std::string> unshare = PidNamespace(row.userNamespace);
    if (unshare.empty()) GTEST_SKIP() << skipped_;
    StandInOwner outside;
    ASSERT_EQ(Script("test-run", "start", outside).status, 0);
    ASSERT_EQ(Script("test-run", "stop", outside).status, 0);
    const std::string records = records_ / testruns::RunName(outside.pid);
    ASSERT_EQ(VerdictLeft(records), "0\n");

    std::vector<std::string> inside = unshare;
    inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
    const testsupport::ToolResult ran =
        testsupport::RunTool(inside, 60s, {"T=" + kTests, "R=" + records_.path(), "DUVUVU_TEST_RUN_OWNER="}, true);
    EXPECT_EQ(ran.status, 0) << ran.out;

    EXPECT_EQ(VerdictLeft(records), "0\n") << ran.out;
    const testsupport::ToolResult again = Script("test-run", "stop", outside);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("judged by an earlier stop"), std::string::npos) << again.out;
  }
};

const bool kContainerRootRegistered = testsupport::RegisterRowCases<TestRunContainerRoot, ContainerRoot>(
    "TestRunContainerRoot", "KeepsTheVerdictOfARunOutside",
    {
        {"root in a PID namespace", {false}},
        {"root mapped in user and PID namespaces", {true}},
    },
    &TestRunContainerRoot::Body, __FILE__, __LINE__);

// Each script where /proc is not the PID namespace's own (`unshare --pid`
// without --mount-proc: the machine's, whose ids are others'): it refuses at
// once, says why and how to mend it, and neither makes nor starts anything.
struct ForeignProcCall {
  std::string command;  // sh, with T (the scripts), R and P (folders not yet made) and S (the case's own)
};

class TestRunForeignProc : public TestRunAcrossNamespaces {
 public:
  void Body(const ForeignProcCall& row) {
    const std::vector<std::string> unshare = testruns::Unshare({"--pid", "--fork", "--kill-child"}, false, &skipped_);
    if (unshare.empty()) GTEST_SKIP() << skipped_;
    ASSERT_TRUE(std::filesystem::create_directory(scratch_ / "records"));
    std::vector<std::string> command = unshare;
    command.insert(command.end(), {"sh", "-c", row.command});
    const testsupport::ToolResult ran = testsupport::RunTool(
        command, 60s,
        {"T=" + kTests, "R=" + records_ / "test-run", "P=" + pool_ / "shared-display", "S=" + scratch_.path(),
         "DUVUVU_SHARED_DISPLAYS=1", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER="},
        true);
    EXPECT_EQ(ran.status, 2) << ran.out;
    for (const char* named : {"/proc is not this PID namespace's own", "--mount-proc"})
      EXPECT_NE(ran.out.find(named), std::string::npos) << named << "\n" << ran.out;
    EXPECT_FALSE(std::filesystem::exists(records_ / "test-run"));
    EXPECT_FALSE(std::filesystem::exists(pool_ / "shared-display"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch_ / "records"));
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "ran"));
  }
};

const bool kForeignProcRegistered = testsupport::RegisterRowCases<TestRunForeignProc, ForeignProcCall>(
    "TestRunForeignProc", "IsRefusedBeforeAnythingIsMade",
    {
        {"test-run start", {"\"$T/test-run\" start \"$R\""}},
        {"test-run stop", {"\"$T/test-run\" stop \"$R\""}},
        {"test-run record", {"\"$T/test-run\" record \"$S/records\" 5 1"}},
        {"shared-xvfb start", {"\"$T/shared-xvfb\" start \"$P\""}},
        {"shared-xvfb stop", {"\"$T/shared-xvfb\" stop \"$P\""}},
        {"display-wrap in a run", {"DUVUVU_TEST_RUN=\"$R\" \"$T/display-wrap\" touch \"$S/ran\""}},
        {"display-wrap on a shared display", {"DUVUVU_TEST_DISPLAY=\"$P\" \"$T/display-wrap\" touch \"$S/ran\""}},
    },
    &TestRunForeignProc::Body, __FILE__, __LINE__);

// A run of root's, cut short, on a tree open to all, that nobody's start
// cannot clear all of: what it cannot remove or end it names with its owner
// and leaves, recorded, and its own run starts and stops; root's next start
// clears the rest. Where root's records are closed to others (root's umask
// 077), nobody cannot tell what they name, and names them.
struct AnotherUsersRun {
  enum Left { kAFileInItsFolder, kItsVerdict, kADeadSocket, kItsPool } left;
  bool recordsClosed;
};

class TestRunOtherUsers : public TestRunAcrossNamespaces {
 public:
  void Body(const AnotherUsersRun& row) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave a run of another user's";
    if (row.left == AnotherUsersRun::kItsPool && access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    for (const auto& [folder, mode] :
         {std::pair{records_.path(), 0777}, std::pair{pool_.path(), 0777}, std::pair{scratch_.path(), 01777}})
      ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    const std::string tmpdir = "TMPDIR=" + scratch_.path();
    // The scripts as a tree open to all has them, wherever this checkout lies.
    scripts_ = scratch_ / "scripts";
    ASSERT_EQ(mkdir(scripts_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(scripts_.c_str(), 0755), 0);
    for (const char* script : {"test-run", "shared-xvfb", "run-owners"}) {
      std::error_code error;
      std::filesystem::copy_file(kTests + "/" + script, scripts_ + "/" + script, error);
      ASSERT_FALSE(error) << script << ": " << error.message();
      ASSERT_EQ(chmod((scripts_ + "/" + script).c_str(), 0755), 0);
    }

    StandInOwner roots;
    ASSERT_EQ(Script("test-run", "start", roots, {}, {tmpdir}).status, 0);
    const std::string records = records_ / testruns::RunName(roots.pid);
    const std::string pool = pool_ / testruns::RunName(roots.pid);
    const std::string folder = testruns::FirstLine(records + "/tmpdir");
    std::unique_ptr<testruns::StaleDisplay> stale;
    // What nobody's start names, root's.
    std::string left = folder;
    pid_t server = -1;
    switch (row.left) {
      case AnotherUsersRun::kAFileInItsFolder: ASSERT_TRUE(testsupport::WriteFile(folder + "/roots", "x")); break;
      case AnotherUsersRun::kItsVerdict:
        ASSERT_EQ(Script("test-run", "stop", roots).status, 0);
        left = records;
        break;
      case AnotherUsersRun::kADeadSocket: {
        stale = std::make_unique<testruns::StaleDisplay>(64000 + getpid() % 900);
        ASSERT_GE(stale->number, 0);
        const testsupport::ToolResult recorded = testsupport::RunTool(
            {scripts_ + "/test-run", "record", records, std::to_string(stale->number), std::to_string(roots.pid)}, 60s,
            {}, true);
        ASSERT_EQ(recorded.status, 0) << recorded.out;
        left = stale->path;
        break;
      }
      case AnotherUsersRun::kItsPool: {
        const testsupport::ToolResult started = Script("shared-xvfb", "start", roots, {}, {tmpdir});
        ASSERT_EQ(started.status, 0) << started.out;
        const size_t at = started.out.find(", process ");
        ASSERT_NE(at, std::string::npos) << started.out;
        server = std::atoi(started.out.c_str() + at + 10);
        ASSERT_GT(server, 0) << started.out;
        break;
      }
    }
    for (const std::string& theirs : {records, pool}) ASSERT_TRUE(OpenToOthers(theirs, !row.recordsClosed));
    if (row.recordsClosed) left = records;
    roots.End();

    StandInOwner nobodys(true);
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    const testsupport::ToolResult started = Script("test-run", "start", nobodys, asNobody, {tmpdir});
    EXPECT_EQ(started.status, 0) << started.out;
    EXPECT_NE(started.out.find("cannot remove " + left + " (owned by root)"), std::string::npos) << started.out;
    EXPECT_TRUE(std::filesystem::exists(left) || std::filesystem::is_symlink(left)) << left;
    const std::string theirs = records_ / testruns::RunName(nobodys.pid);
    EXPECT_TRUE(std::filesystem::is_directory(testruns::FirstLine(theirs + "/tmpdir"))) << started.out;
    if (row.left == AnotherUsersRun::kItsPool) {
      const testsupport::ToolResult pooled = Script("shared-xvfb", "start", nobodys, asNobody, {tmpdir});
      EXPECT_EQ(pooled.status, 0) << pooled.out;
      EXPECT_NE(pooled.out.find(pool), std::string::npos) << pooled.out;
      if (!row.recordsClosed) {
        EXPECT_NE(pooled.out.find("cannot end Xvfb " + std::to_string(server) + " (run by root)"), std::string::npos)
            << pooled.out;
      }
      EXPECT_TRUE(Running(server));
      EXPECT_TRUE(std::filesystem::exists(pool_ / testruns::RunName(nobodys.pid) + "/servers")) << pooled.out;
      const testsupport::ToolResult stopped = Script("shared-xvfb", "stop", nobodys, asNobody);
      EXPECT_EQ(stopped.status, 0) << stopped.out;
    }
    const testsupport::ToolResult stopped = Script("test-run", "stop", nobodys, asNobody);
    EXPECT_EQ(stopped.status, 0) << stopped.out;

    // Root's next run clears what stayed.
    StandInOwner next;
    if (row.left == AnotherUsersRun::kItsPool) {
      EXPECT_EQ(Script("shared-xvfb", "start", next, {}, {tmpdir}).status, 0);
      EXPECT_TRUE(Ends(server));
      EXPECT_EQ(Script("shared-xvfb", "stop", next).status, 0);
      EXPECT_EQ(testruns::RunsIn(pool_.path()), std::vector<std::string>{});
    }
    const testsupport::ToolResult cleared = Script("test-run", "start", next, {}, {tmpdir});
    EXPECT_EQ(cleared.status, 0) << cleared.out;
    EXPECT_EQ(cleared.out.find("cannot remove"), std::string::npos) << cleared.out;
    for (const std::string& gone : {left, folder, records}) EXPECT_FALSE(std::filesystem::exists(gone)) << cleared.out;
    EXPECT_EQ(Script("test-run", "stop", next).status, 0);
  }

 private:
  // A run's folder and the files in it open to others to read, or closed.
  static bool OpenToOthers(const std::string& folder, bool open) {
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return true;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
      if (entry->is_regular_file() && chmod(entry->path().c_str(), open ? 0644 : 0600) != 0) return false;
    return !error && chmod(folder.c_str(), open ? 0755 : 0700) == 0;
  }
};

const bool kOtherUsersRegistered = testsupport::RegisterRowCases<TestRunOtherUsers, AnotherUsersRun>(
    "TestRunOtherUsers", "WhatNobodysStartCannotRemoveIsNamedAndLeft",
    {
        {"a file in its temporary folder", {AnotherUsersRun::kAFileInItsFolder, false}},
        {"its records alone, a stop's verdict", {AnotherUsersRun::kItsVerdict, false}},
        {"a dead socket its server made", {AnotherUsersRun::kADeadSocket, false}},
        {"its pool of shared servers", {AnotherUsersRun::kItsPool, false}},
        {"a file in its temporary folder, its records closed", {AnotherUsersRun::kAFileInItsFolder, true}},
        {"a dead socket its server made, its records closed", {AnotherUsersRun::kADeadSocket, true}},
        {"its pool of shared servers, closed", {AnotherUsersRun::kItsPool, true}},
    },
    &TestRunOtherUsers::Body, __FILE__, __LINE__);

// A run cut short whose start stood in a mount namespace of its own, with a
// temporary folder and an /tmp/.X11-unix of its own mounted over the
// machine's (a container's, which outlive its runs): a start here cannot
// reach its folder or its server's socket. It names them and keeps them
// recorded, and names them again at each later start; they stay.
TEST_F(TestRunAcrossNamespaces, ARunCutShortOutOfReachStaysRecorded) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  const std::vector<std::string> unshare = testruns::Unshare({"--mount"}, false, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  mkdir("/tmp/.X11-unix", 01777);
  for (const char* name : {"private", "elsewhere", "x11"}) {
    ASSERT_TRUE(std::filesystem::create_directory(scratch_ / name));
    ASSERT_EQ(chmod((scratch_ / name).c_str(), 01777), 0);
  }
  // The run's owner is the shell there, which ends once its server is
  // killed: the run is cut short.
  std::vector<std::string> command = unshare;
  command.insert(command.end(),
                 {"sh", "-c",
                  "set -e\n"
                  "mount --bind \"$S/elsewhere\" \"$S/private\"\n"
                  "mount --bind \"$S/x11\" /tmp/.X11-unix\n"
                  "TMPDIR=\"$S/private\" \"$T/test-run\" start \"$R\"\n"
                  "DUVUVU_TEST_RUN=\"$R\" DUVUVU_TEST_DISPLAY=private \"$T/display-wrap\" sh -c "
                  "'mktemp --suffix=.left-out-of-reach >/dev/null; kill -9 $PPID' || true\n"
                  // The container ends: its server killed, its socket left.
                  "for server in $(cut -d' ' -f2 \"$R\"/run.*/displays); do kill -9 \"$server\"; done\n"});
  const testsupport::ToolResult ran =
      testsupport::RunTool(command, 120s,
                           {"T=" + kTests, "R=" + records_.path(), "S=" + scratch_.path(),
                            "DUVUVU_TEST_RUN_OWNER=", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN="},
                           true);
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::string records = OnlyRun(records_.path());
  ASSERT_FALSE(records.empty());
  const std::string folder = testruns::FirstLine(records + "/tmpdir");
  std::istringstream line(testruns::FirstLine(records + "/displays"));
  int number = -1;
  pid_t server = -1;
  line >> number >> server;
  ASSERT_GE(number, 0) << testsupport::ReadFile(records + "/displays");
  ASSERT_TRUE(Ends(server));
  const std::string socket = "X" + std::to_string(number);
  ASSERT_TRUE(std::filesystem::is_socket(scratch_ / ("x11/" + socket)));

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the first start after" : "a later start");
    StandInOwner next;
    const testsupport::ToolResult started = Script("test-run", "start", next);
    EXPECT_EQ(started.status, 0) << started.out;
    for (const std::string& named : {"out of reach here, kept in the records: " + folder,
                                     "out of reach here, kept in the records: /tmp/.X11-unix/" + socket})
      EXPECT_NE(started.out.find(named), std::string::npos) << named << "\n" << started.out;
    EXPECT_EQ(testruns::FirstLine(records + "/tmpdir"), folder);
    EXPECT_EQ(testruns::FirstLine(records + "/displays").rfind(std::to_string(number) + " ", 0), 0u);
    EXPECT_EQ(Script("test-run", "stop", next).status, 0);
  }
  const std::string kept = scratch_ / ("elsewhere/" + std::filesystem::path(folder).filename().string());
  bool leftFile = false;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(kept, error), end; !error && entry != end; entry.increment(error))
    leftFile |= entry->path().extension() == ".left-out-of-reach";
  EXPECT_TRUE(leftFile) << kept;
  EXPECT_TRUE(std::filesystem::is_socket(scratch_ / ("x11/" + socket)));
}

}  // namespace
