// Runs of one build tree that are not all of one PID namespace or /tmp
// (tests/test-run, tests/shared-xvfb, tests/display-wrap), as containers and
// `unshare` make them: a start judges only the runs of its own namespace,
// names them after their namespace too, and of a run cut short clears what
// it can reach and may remove, naming and keeping recorded the rest; root of
// a container is not taken for root of the machine; and a /proc that is not
// the namespace's own is refused before anything is made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ProcessGroups.h"
#include "TestRunSides.h"
#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using testruns::Running;
using testruns::StandInOwner;
using testruns::TestRunAcrossNamespaces;
using testruns::VerdictLeft;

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
    std::string inside = records;
    for (const std::string& run : testruns::RunsIn(records_.path()))
      if (!row.standingInside && run != records) inside = run;
    ASSERT_NE(row.standingInside, inside != records) << other.out;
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
    // owner, the one inside by its namespace, gone (no process of the user's
    // bears it; root of the machine sees every process). The kernel hands an
    // ended namespace's number to the next one made anywhere on the machine:
    // while a process's namespace bears it, the verdict rightly stays. From a
    // PID namespace other than the machine's (the whole suite run in one of
    // its own) a start cannot see every process, and keeps it.
    const std::string ours = testruns::PidNamespace(getpid());
    const bool machines = ours == "4026531836";
    const auto runsOf = [&](bool here) {
      std::vector<std::string> runs;
      for (const std::string& run : testruns::RunsIn(records_.path()))
        if ((run.substr(run.rfind('.') + 1) == ours) == here) runs.push_back(run);
      return runs;
    };
    const std::string number = inside.substr(inside.rfind('.') + 1);
    for (int start = 1;; ++start) {
      const bool borneBefore = testruns::PidNamespaceBorne(number);
      const testsupport::ToolResult after = StartAndStop();
      EXPECT_EQ(after.status, 0) << after.out;
      EXPECT_EQ(after.out.find("cut short"), std::string::npos) << after.out;
      // Each stand-in's own verdict stays while it runs, and it ran no longer
      // than its start and stop: the next one's clears it.
      EXPECT_EQ(runsOf(true).size(), 1u) << "the verdict of the run outside stays";
      if (!machines) {
        EXPECT_TRUE(std::filesystem::exists(inside))
            << "the verdict of the run inside went, from a namespace " << ours << " that cannot see every process:\n"
            << after.out;
        break;
      }
      if (!std::filesystem::exists(inside) || borneBefore || testruns::PidNamespaceBorne(number)) break;
      ASSERT_LT(start, 3) << "the verdict of the run inside stays, though no namespace bears its number " << number
                          << ":\n"
                          << after.out;
    }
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
  // The start tick of one process, read beside it and from a time namespace
  // a second behind.
  std::vector<std::string> probe = unshare;
  probe.insert(probe.end(),
               {"sh", "-c", "cut -d' ' -f22 /proc/$$/stat && \"$TS\" -1000000000 cut -d' ' -f22 /proc/$$/stat"});
  const testsupport::ToolResult shifted = testsupport::RunTool(probe, 60s, {"TS=" + timeShifted_}, true);
  // Only the kernel's refusal means there is none; anything else is the
  // helper's fault, and fails.
  for (const char* refused : {"time_shifted: no time namespace", "time_shifted: the offset is refused"})
    if (shifted.status == 1 && shifted.out.find(refused) != std::string::npos)
      GTEST_SKIP() << "no time namespace here: " << shifted.out;
  ASSERT_EQ(shifted.status, 0) << shifted.out;
  std::istringstream read(shifted.out);
  long long beside = -1, behind = -1;
  ASSERT_TRUE(read >> beside >> behind) << shifted.out;
  if (beside == behind) GTEST_SKIP() << "this kernel does not move the start times a time namespace reads";
  ASSERT_NEAR(static_cast<double>(beside - behind), static_cast<double>(sysconf(_SC_CLK_TCK)), 1.0) << shifted.out;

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
  const std::string records = testruns::RunFolder(records_.path(), outside.pid);
  const std::string folder = testruns::FirstLine(records + "/tmpdir");
  ASSERT_TRUE(testsupport::WriteFile(folder + "/left-by-the-run-outside", "x"));

  std::vector<std::string> inside = unshare;
  inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
  const testsupport::ToolResult ran =
      testsupport::RunTool(inside, 60s, {"T=" + scripts_, "R=" + records_.path(), "DUVUVU_TEST_RUN_OWNER="}, true);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(ran.out.find("cut short"), std::string::npos) << ran.out;
  EXPECT_EQ(testruns::FirstLine(records + "/tmpdir"), folder);
  EXPECT_EQ(testsupport::ReadFile(folder + "/left-by-the-run-outside"), "x");

  const testsupport::ToolResult stopped = Script("test-run", "stop", outside);
  EXPECT_EQ(stopped.status, 1) << stopped.out;
  EXPECT_NE(stopped.out.find("left-by-the-run-outside"), std::string::npos) << stopped.out;
}

// A machine without /usr/bin/python3 (covered here, in a mount namespace of
// the case's own): the run's helpers and its guard of display numbers cannot
// run, and a run unguarded could take the numbers of live servers outside
// its network namespace. Each script says so and fails, making nothing.
TEST_F(TestRunAcrossNamespaces, WithoutPythonTheScriptsFailSayingSo) {
  // Whatever a script there starts ends with the case's shell.
  const std::vector<std::string> unshare =
      testruns::Unshare({"--pid", "--fork", "--mount-proc", "--kill-child"}, false, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  std::vector<std::string> inside = unshare;
  inside.insert(inside.end(), {"sh", "-c",
                               "mount --bind /dev/null /usr/bin/python3 || exit 3\n"
                               "export DUVUVU_TEST_RUN_OWNER=$$\n"
                               "\"$T/test-run\" start \"$R\"; echo \"test-run start: $?\"\n"
                               "\"$T/shared-xvfb\" start \"$P\"; echo \"shared-xvfb start: $?\"\n"});
  const testsupport::ToolResult ran = testsupport::RunTool(
      inside, 60s, {"T=" + scripts_, "R=" + records_.path(), "P=" + pool_.path(), "DUVUVU_SHARED_DISPLAYS=1"}, true);
  ASSERT_NE(ran.status, 3) << "no mount over /usr/bin/python3 here:\n" << ran.out;
  for (const char* script : {"test-run", "shared-xvfb"}) {
    EXPECT_NE(ran.out.find(std::string(script) + " start: 2"), std::string::npos) << script << "\n" << ran.out;
    EXPECT_NE(ran.out.find(std::string(script) + ": no /usr/bin/python3, which the run's helpers need"),
              std::string::npos)
        << script << "\n"
        << ran.out;
  }
  EXPECT_EQ(testruns::RunsIn(records_.path()), std::vector<std::string>{});
  EXPECT_EQ(testruns::RunsIn(pool_.path()), std::vector<std::string>{});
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
    const std::string records = testruns::RunFolder(records_.path(), outside.pid);
    ASSERT_EQ(VerdictLeft(records), "0\n");

    std::vector<std::string> inside = unshare;
    inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
    const testsupport::ToolResult ran =
        testsupport::RunTool(inside, 60s, {"T=" + scripts_, "R=" + records_.path(), "DUVUVU_TEST_RUN_OWNER="}, true);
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
        {"T=" + scripts_, "R=" + records_ / "test-run", "P=" + pool_ / "shared-display", "S=" + scratch_.path(),
         "DUVUVU_SHARED_DISPLAYS=1", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER="},
        true);
    EXPECT_EQ(ran.status, 2) << ran.out;
    for (const char* named : {"/proc is not this PID namespace's own", "--mount-proc", "a mount namespace of its own"})
      EXPECT_NE(ran.out.find(named), std::string::npos) << named << "\n" << ran.out;
    // Here the mount namespace is the machine's: a proc mounted at /proc
    // would cover every process's.
    EXPECT_EQ(ran.out.find("mount -t proc"), std::string::npos) << ran.out;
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
  command.insert(
      command.end(),
      {"sh", "-c",
       "set -e\n"
       "mount --bind \"$S/elsewhere\" \"$S/private\"\n"
       "mount --bind \"$S/x11\" /tmp/.X11-unix\n"
       "TMPDIR=\"$S/private\" \"$T/test-run\" start \"$R\"\n"
       "DUVUVU_TEST_RUN=\"$R\" DUVUVU_TEST_DISPLAY=private \"$T/display-wrap\" sh -c "
       "'xdpyinfo >/dev/null 2>&1; mktemp --suffix=.left-out-of-reach >/dev/null; kill -9 $PPID' || true\n"
       // The container ends: its server killed once it has started (its
       // keymap read, not left in /tmp), its socket left.
       "for server in $(find \"$R\" -name displays -exec cut -d' ' -f2 {} +); do kill -9 \"$server\"; done\n"});
  const testsupport::ToolResult ran =
      testsupport::RunTool(command, 120s,
                           {"T=" + scripts_, "R=" + records_.path(), "S=" + scratch_.path(),
                            "DUVUVU_TEST_RUN_OWNER=", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN="},
                           true);
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::string records = OnlyRun(records_.path());
  ASSERT_FALSE(records.empty());
  const std::string folder = testruns::FirstLine(records + "/tmpdir");
  int number = -1;
  pid_t server = -1;
  ASSERT_TRUE(EndedServer(records, &number, &server));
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

// A container keeps what is in its /tmp across its restarts (an overlay, the
// usual root), which comes back on another device: a run cut short in it is
// within reach of the next start there. That start clears its folder, by the
// mark the run's start left in it, and its server's dead socket, by the
// socket's own inode and change time, and names no lock, which a server
// started with -displayfd never made.
TEST_F(TestRunAcrossNamespaces, ARunCutShortInAContainerRestartedIsCleared) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  const std::vector<std::string> unshare = testruns::Unshare({"--mount"}, false, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  for (const char* name : {"lower", "upper", "work", "spare", "probe", "records"})
    ASSERT_TRUE(std::filesystem::create_directory(scratch_ / name)) << name;
  // The container's root, mounted over /tmp; the case's folders reached
  // through a descriptor, as /tmp then covers them.
  // Where HAD names the device and inode the root had, it is mounted again
  // until it comes back as another: each time a mount of the case's own
  // holds a number it might take, as others on the machine may while a
  // container stands stopped.
  const std::string mountRoot =
      "set -e\n"
      "exec 3<\"$S\"\n"
      "S=/proc/$$/fd/3\n"
      "spare=0\n"
      "while :; do\n"
      "  mount -t overlay overlay -o \"lowerdir=$S/lower,upperdir=$S/upper,workdir=$S/work\" \"$ROOT\"\n"
      "  [ \"$(stat -c %d:%i \"$ROOT\")\" = \"$HAD\" ] || break\n"
      "  umount \"$ROOT\"\n"
      "  spare=$((spare + 1))\n"
      "  [ \"$spare\" -le 100 ]\n"
      "  mkdir \"$S/spare/$spare\"\n"
      "  mount -t tmpfs spare \"$S/spare/$spare\"\n"
      "done\n"
      "export TMPDIR=/tmp\n";
  std::string had = "0:0";
  const auto container = [&](const std::string& root, const std::string& body) {
    std::vector<std::string> command = unshare;
    command.insert(command.end(), {"sh", "-c", mountRoot + body});
    return testsupport::RunTool(command, 120s,
                                {"S=" + scratch_.path(), "ROOT=" + root, "HAD=" + had,
                                 "DUVUVU_TEST_RUN_OWNER=", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN="},
                                true);
  };
  const testsupport::ToolResult probe = container(scratch_ / "probe", "echo made\n");
  // Only the kernel's refusal, or a kernel without overlays, is a reason to skip.
  if (probe.out != "made\n") {
    ASSERT_TRUE(testruns::RefusedByTheKernel(probe) || probe.out.find("unknown filesystem type") != std::string::npos)
        << "the probe of an overlay mount broke, status " << probe.status << ":\n"
        << probe.out;
    GTEST_SKIP() << "no overlay mounts here: " << probe.out;
  }

  // Its run's owner is the shell there, which ends once its server is
  // killed: the container stops, the run cut short.
  const testsupport::ToolResult first = container(
      "/tmp",
      "\"$S/scripts/test-run\" start \"$S/records\"\n"
      "DUVUVU_TEST_RUN=\"$S/records\" DUVUVU_TEST_DISPLAY=private \"$S/scripts/display-wrap\" sh -c "
      "'xdpyinfo >/dev/null 2>&1; mktemp --suffix=.left-in-the-container >/dev/null; kill -9 $PPID' || true\n"
      "for server in $(find \"$S/records\" -name displays -exec cut -d' ' -f2 {} +); do kill -9 \"$server\"; done\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string records = OnlyRun(scratch_ / "records");
  ASSERT_FALSE(records.empty());
  const std::string folder = testruns::FirstLine(records + "/tmpdir");
  const std::string recordedRoot = testruns::FirstLine(records + "/tmproot");
  had = recordedRoot;
  int number = -1;
  pid_t server = -1;
  ASSERT_TRUE(EndedServer(records, &number, &server));
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  ASSERT_TRUE(std::filesystem::is_socket(scratch_ / ("upper" + socket.substr(4))));
  ASSERT_TRUE(std::filesystem::is_directory(scratch_ / ("upper" + folder.substr(4))));
  // Meanwhile a server of the machine takes the number: this network
  // namespace lists a live socket at the path, which is not the container's.
  std::vector<pid_t> machines = {testsupport::SpawnInGroup(
      {"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", "64x64x24", "-nolisten", "tcp"},
      {"PATH=/usr/bin:/bin"}, scratch_ / "machines.log", SIGTERM)};
  const auto listed = [&] {
    return testsupport::ReadFile("/proc/self/net/unix").find(" " + socket + "\n") != std::string::npos;
  };
  EXPECT_TRUE(testsupport::WaitWhileRunning(
                  "Xvfb", "its socket", [&] { return waitpid(machines[0], nullptr, WNOHANG) == 0; }, listed,
                  [&] { return testsupport::ReadFile(scratch_ / "machines.log"); }) ||
              listed());
  const std::unique_ptr<void, std::function<void(void*)>> endMachines(this, [&](void*) {
    if (kill(machines[0], SIGTERM) == 0) waitpid(machines[0], nullptr, 0);
    testsupport::KillGroups(machines);
  });

  const testsupport::ToolResult next = container("/tmp",
                                                 "stat -c 'the root comes back as %d:%i' /tmp\n"
                                                 "\"$S/scripts/test-run\" start \"$S/records\"\n"
                                                 "\"$S/scripts/test-run\" stop \"$S/records\"\n");
  EXPECT_EQ(next.status, 0) << next.out;
  ASSERT_EQ(next.out.find("the root comes back as " + recordedRoot), std::string::npos) << recordedRoot << "\n"
                                                                                        << next.out;
  for (const std::string& named :
       {std::string("clearing what an earlier run, cut short, left"), std::string(".left-in-the-container"),
        "left by the run: " + socket + " (made by the run's process " + std::to_string(server) + ")"})
    EXPECT_NE(next.out.find(named), std::string::npos) << named << "\n" << next.out;
  for (const char* unnamed : {"out of reach", "-lock", "kept"})
    EXPECT_EQ(next.out.find(unnamed), std::string::npos) << unnamed << "\n" << next.out;
  EXPECT_FALSE(std::filesystem::exists(scratch_ / ("upper" + folder.substr(4))));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / ("upper" + socket.substr(4))));
  EXPECT_FALSE(std::filesystem::exists(records));
}

// A proc mounted subset=pid (a service's proc narrowed to processes) has no
// /proc/net: the check reads sockets from the process's own view of the
// network, and a server of the run's records that still serves its display
// keeps its socket.
TEST_F(TestRunAcrossNamespaces, ALiveSocketStaysWhereProcIsNarrowedToProcesses) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  const std::vector<std::string> unshare =
      testruns::Unshare({"--pid", "--fork", "--mount", "--kill-child"}, false, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  std::vector<std::string> probe = unshare;
  probe.insert(probe.end(),
               {"sh", "-c", "mount -t proc -o subset=pid proc /proc && test ! -e /proc/net/unix && echo made"});
  const testsupport::ToolResult narrowed = testsupport::RunTool(probe, 60s, {}, true);
  if (narrowed.out != "made\n") {
    ASSERT_TRUE(testruns::RefusedByTheKernel(narrowed)) << narrowed.out;
    GTEST_SKIP() << "no proc mounted subset=pid here: " << narrowed.out;
  }
  std::vector<std::string> command = unshare;
  command.insert(
      command.end(),
      {"sh", "-c",
       "set -e\n"
       "mount -t proc -o subset=pid proc /proc\n"
       "export DUVUVU_TEST_RUN_OWNER=$$\n"
       "\"$T/test-run\" start \"$R\"\n"
       "mkfifo \"$S/displayfd\"\n"
       "exec 3<>\"$S/displayfd\"\n"
       "Xvfb -displayfd 3 -screen 0 64x64x24 -nolisten tcp </dev/null >/dev/null 2>&1 &\n"
       "server=$!\n"
       "read -r display <&3\n"
       "DUVUVU_TEST_RUN=\"$R\" \"$T/display-wrap\" sh -c '\"$T/test-run\" record \"$DUVUVU_TEST_RUN\" \"$1\" \"$2\"' "
       "_ \"$display\" \"$server\"\n"
       "\"$T/test-run\" stop \"$R\" || echo \"the check failed: $?\"\n"
       "if [ -S \"/tmp/.X11-unix/X$display\" ]; then echo 'the socket stands'; fi\n"
       "kill \"$server\"\n"
       "wait \"$server\" || true\n"});
  const testsupport::ToolResult ran = testsupport::RunTool(
      command, 120s,
      {"T=" + scripts_, "R=" + records_.path(), "S=" + scratch_.path(), "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN="},
      true);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_NE(ran.out.find("the socket stands"), std::string::npos) << ran.out;
  for (const char* unsaid : {"the check failed", "left by the run", "No such file"})
    EXPECT_EQ(ran.out.find(unsaid), std::string::npos) << unsaid << "\n" << ran.out;
}

// A user's run in namespaces of his own (unshare --user --map-root-user
// --pid, as a rootless container starts) leaves its verdict in his folder;
// once no process of his bears that PID namespace, his own next start clears
// it. As root, nobody is that user; anyone else is himself.
TEST_F(TestRunAcrossNamespaces, AUsersNextStartClearsHisVerdictOfANamespaceGone) {
  std::vector<std::string> as;
  if (geteuid() == 0) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  if (testruns::PidNamespace(getpid()) != "4026531836")
    GTEST_SKIP() << "this test's PID namespace is not the machine's: a start here sees no namespace's end";
  ASSERT_EQ(chmod(records_.path().c_str(), 01777), 0);
  ASSERT_EQ(chmod(scratch_.path().c_str(), 01777), 0);
  std::vector<std::string> inside = as;
  inside.insert(inside.end(), {"unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"});
  std::vector<std::string> probe = inside;
  probe.insert(probe.end(), {"sh", "-c", "echo made"});
  const testsupport::ToolResult made = testsupport::RunTool(probe, 60s, {}, true);
  if (made.out != "made\n") {
    ASSERT_TRUE(testruns::RefusedByTheKernel(made)) << made.out;
    GTEST_SKIP() << "no namespaces of the user's own here: " << made.out;
  }
  const std::string tmpdir = "TMPDIR=" + scratch_.path();
  inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
  const testsupport::ToolResult ran = testsupport::RunTool(
      inside, 60s, {"T=" + scripts_, "R=" + records_.path(), tmpdir, "DUVUVU_TEST_RUN_OWNER="}, true);
  ASSERT_EQ(ran.status, 0) << ran.out;
  const std::string user = testruns::UserFolder(geteuid() == 0 ? 65534 : geteuid());
  const std::vector<std::string> verdicts = testruns::RunsIn(records_.path(), user);
  ASSERT_EQ(verdicts.size(), 1u) << ran.out;
  ASSERT_EQ(VerdictLeft(verdicts[0]), "0\n");

  StandInOwner owner(geteuid() == 0);
  const testsupport::ToolResult started = Script("test-run", "start", owner, as, {tmpdir});
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_FALSE(std::filesystem::exists(verdicts[0])) << started.out;
  EXPECT_EQ(Script("test-run", "stop", owner, as).status, 0);
}

}  // namespace
