// Runs of one build tree by more than one user (tests/test-run,
// tests/shared-xvfb), as a tree open to all has them: each user's runs lie
// in a folder of that user's alone, and a start judges no other's. Records
// another user put anywhere on the tree name nothing a start of root's then
// removes, changes or ends; a temporary folder the records name that is not
// a run's (another's since, a link, a name no start gives) is named and left
// with the processes that name it; and a run whose owner the user may not
// look at (proc mounted hidepid) runs. As root, with nobody as the other
// user; where there is no other user to be had, the cases say so and skip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "TestRunSides.h"
#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using testruns::Running;
using testruns::StandInOwner;
using testruns::TestRunAcrossNamespaces;

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};

// A case's folders as a tree open to all has them: the folders of runs and
// pools, and its scratch as the temporary folder of both users' runs.
::testing::AssertionResult OpenToAll(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    if (chmod(folder.c_str(), 01777) != 0) return ::testing::AssertionFailure() << "cannot open " << folder;
  return ::testing::AssertionSuccess();
}

// A run of root's, cut short, on a tree open to all, beside which nobody's
// run starts and stops: nobody's start judges none of it, whatever its
// records' modes, and names nothing of it; root's next start clears it.
struct AnotherUsersRun {
  enum Left { kAFileInItsFolder, kItsVerdict, kADeadSocket, kItsPool } left;
  bool recordsClosed;
};

class TestRunOtherUsers : public TestRunAcrossNamespaces {
 public:
  void Body(const AnotherUsersRun& row) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    if (row.left == AnotherUsersRun::kItsPool && access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    ASSERT_TRUE(OpenToAll({records_.path(), pool_.path(), scratch_.path()}));
    const std::string tmpdir = "TMPDIR=" + scratch_.path();

    StandInOwner roots;
    ASSERT_EQ(Script("test-run", "start", roots, {}, {tmpdir}).status, 0);
    const std::string records = testruns::RunFolder(records_.path(), roots.pid);
    const std::string pool = testruns::RunFolder(pool_.path(), roots.pid);
    const std::string folder = testruns::FirstLine(records + "/tmpdir");
    std::unique_ptr<testruns::StaleDisplay> stale;
    // What root's run leaves, besides its records.
    std::string left = folder;
    pid_t server = -1;
    switch (row.left) {
      case AnotherUsersRun::kAFileInItsFolder:
        left = folder + "/roots";
        ASSERT_TRUE(testsupport::WriteFile(left, "x"));
        break;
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
        left = pool;
        break;
      }
    }
    for (const std::string& theirs : {records, pool}) ASSERT_TRUE(OpenToOthers(theirs, !row.recordsClosed));
    roots.End();

    StandInOwner nobodys(true);
    const testsupport::ToolResult started = Script("test-run", "start", nobodys, kAsNobody, {tmpdir});
    EXPECT_EQ(started.status, 0) << started.out;
    for (const std::string& roots : {records, folder, left})
      EXPECT_EQ(started.out.find(roots), std::string::npos) << roots << "\n" << started.out;
    EXPECT_EQ(started.out.find("cut short"), std::string::npos) << started.out;
    EXPECT_TRUE(std::filesystem::exists(left) || std::filesystem::is_symlink(left)) << left;
    EXPECT_TRUE(std::filesystem::is_directory(records)) << started.out;
    const std::string theirs = records_ / (testruns::UserFolder(65534) + "/" + testruns::RunName(nobodys.pid));
    EXPECT_TRUE(std::filesystem::is_directory(testruns::FirstLine(theirs + "/tmpdir"))) << started.out;
    if (row.left == AnotherUsersRun::kItsPool) {
      const testsupport::ToolResult pooled = Script("shared-xvfb", "start", nobodys, kAsNobody, {tmpdir});
      EXPECT_EQ(pooled.status, 0) << pooled.out;
      EXPECT_EQ(pooled.out.find(pool), std::string::npos) << pooled.out;
      EXPECT_TRUE(Running(server));
      EXPECT_TRUE(std::filesystem::exists(pool_ / (testruns::UserFolder(65534) + "/" + testruns::RunName(nobodys.pid)) +
                                          "/servers"))
          << pooled.out;
      const testsupport::ToolResult stopped = Script("shared-xvfb", "stop", nobodys, kAsNobody);
      EXPECT_EQ(stopped.status, 0) << stopped.out;
    }
    const testsupport::ToolResult stopped = Script("test-run", "stop", nobodys, kAsNobody);
    EXPECT_EQ(stopped.status, 0) << stopped.out;
    EXPECT_EQ(stopped.out.find(folder), std::string::npos) << stopped.out;

    // Root's next run clears it.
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
    "TestRunOtherUsers", "NobodysRunLeavesIt",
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

// Records nobody put on a tree open to all, as a run's of his own namespace
// cut short: in the tree's folder of runs itself (where records lay before
// users had folders), in his own user folder there, or in a folder he made
// in root's name before root's first run. They name a folder of root's with
// a file in it, which a process of root's has for its TMPDIR; or, as a pool
// of shared servers, an Xvfb of root's. Root's start removes, changes and
// ends none of it; a folder in his name that nobody made it refuses, saying
// who may remove it.
struct PlantedRecords {
  enum Where { kInTheTree, kInHisOwnFolder, kInRootsName } where;
  bool pool;  // a pool of shared servers (tests/shared-xvfb), else a run's records (tests/test-run)
};

class TestRunPlantedRecords : public TestRunAcrossNamespaces {
 public:
  void Body(const PlantedRecords& row) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    if (row.pool && access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    ASSERT_TRUE(OpenToAll({records_.path(), pool_.path(), scratch_.path()}));
    const std::string tree = row.pool ? pool_.path() : records_.path();
    const testsupport::TempDir victim;
    ASSERT_TRUE(testsupport::WriteFile(victim / "roots", "x"));
    const StandInOwner namingIt(false, {"TMPDIR=" + victim.path()});
    ASSERT_GT(namingIt.pid, 0);
    std::unique_ptr<testruns::OutsideServer> server;
    if (row.pool) {
      server = std::make_unique<testruns::OutsideServer>();
      ASSERT_TRUE(server->started);
    }

    const std::string base = row.where == PlantedRecords::kInTheTree        ? "$F"
                             : row.where == PlantedRecords::kInHisOwnFolder ? "$F/" + testruns::UserFolder(65534)
                                                                            : "$F/" + testruns::UserFolder();
    std::string plant =
        "set -e\nB=\"" + base + "\"\nmkdir -p -m 755 \"$B\"\nrun=\"$B/run.999999.1.$NS\"\nmkdir \"$run\"\n";
    if (row.pool) {
      // In the tree itself, also as a pool lay before runs had folders.
      plant += "echo \"$SERVER $START\" >\"$run/pid.0\"\necho 1 >\"$run/servers\"\n";
      if (row.where == PlantedRecords::kInTheTree)
        plant += "echo \"$SERVER $START\" >\"$F/pid.0\"\necho 1 >\"$F/servers\"\n";
    } else {
      plant += "echo \"$VICTIM\" >\"$run/tmpdir\"\necho \"pid:[$NS]\" >\"$run/namespace\"\n: >\"$run/displays\"\n";
    }
    std::vector<std::string> planting = kAsNobody;
    planting.insert(planting.end(), {"sh", "-c", plant});
    const testsupport::ToolResult planted =
        testsupport::RunTool(planting, 60s,
                             {"F=" + tree, "NS=" + testruns::PidNamespace(getpid()), "VICTIM=" + victim.path(),
                              "SERVER=" + std::to_string(server ? server->pid : 0),
                              "START=" + (server ? testruns::StartTick(server->pid) : "")},
                             true);
    ASSERT_EQ(planted.status, 0) << planted.out;

    StandInOwner roots;
    const testsupport::ToolResult started =
        Script(row.pool ? "shared-xvfb" : "test-run", "start", roots, {}, {"TMPDIR=" + scratch_.path()});
    if (row.where == PlantedRecords::kInRootsName) {
      EXPECT_EQ(started.status, 1) << started.out;
      const std::string refused = tree + "/" + testruns::UserFolder() +
                                  ", this user's folder of runs, was taken by another user (directory of nobody, "
                                  "mode 755): only nobody or root may remove it";
      EXPECT_NE(started.out.find(refused), std::string::npos) << refused << "\n" << started.out;
    } else {
      EXPECT_EQ(started.status, 0) << started.out;
      EXPECT_EQ(started.out.find("cut short"), std::string::npos) << started.out;
    }
    if (started.status == 0) {
      EXPECT_EQ(Script(row.pool ? "shared-xvfb" : "test-run", "stop", roots).status, 0);
    }
    EXPECT_EQ(testsupport::ReadFile(victim / "roots"), "x");
    EXPECT_TRUE(Running(namingIt.pid)) << started.out;
    if (server) {
      EXPECT_TRUE(server->Runs()) << started.out;
    }
  }
};

const bool kPlantedRegistered = testsupport::RegisterRowCases<TestRunPlantedRecords, PlantedRecords>(
    "TestRunPlantedRecords", "RootsStartActsOnNothingTheyName",
    {
        {"a run's records in the tree itself", {PlantedRecords::kInTheTree, false}},
        {"a run's records in his own folder", {PlantedRecords::kInHisOwnFolder, false}},
        {"a run's records in a folder in root's name", {PlantedRecords::kInRootsName, false}},
        {"a pool in the tree itself", {PlantedRecords::kInTheTree, true}},
        {"a pool in his own folder", {PlantedRecords::kInHisOwnFolder, true}},
        {"a pool in a folder in root's name", {PlantedRecords::kInRootsName, true}},
    },
    &TestRunPlantedRecords::Body, __FILE__, __LINE__);

// A run cut short whose records name, as its temporary folder, what is not a
// folder a start made: the folder gone, and made again at its path since by
// another user, or a link in its place; or a folder not named as a start
// names them (damaged records). The next start names it, with its owner,
// and leaves it, whatever is in it, and the process that has it for its
// TMPDIR; the run's records go.
struct NotARunsFolder {
  enum Stands { kAnothersFolder, kALink, kNotARunsName } stands;
};

class TestRunNotARunsFolder : public TestRunAcrossNamespaces {
 public:
  void Body(const NotARunsFolder& row) {
    const bool another = row.stands != NotARunsFolder::kNotARunsName;
    if (const std::string why = testsupport::WhyNoOtherUser(); another && !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(OpenToAll({scratch_.path()}));
    const testsupport::TempDir victim;
    ASSERT_TRUE(testsupport::WriteFile(victim / "roots", "x"));
    ASSERT_EQ(chmod(victim.path().c_str(), 0555), 0);

    StandInOwner cut;
    ASSERT_EQ(Script("test-run", "start", cut, {}, {"TMPDIR=" + scratch_.path()}).status, 0);
    const std::string records = testruns::RunFolder(records_.path(), cut.pid);
    std::string folder = testruns::FirstLine(records + "/tmpdir");
    std::error_code error;
    if (another) {
      std::filesystem::remove_all(folder, error);
      ASSERT_FALSE(error) << folder;
      std::vector<std::string> making = kAsNobody;
      making.insert(making.end(), {"sh", "-c",
                                   row.stands == NotARunsFolder::kALink ? "ln -s \"$VICTIM\" \"$D\""
                                                                        : "mkdir \"$D\" && echo x >\"$D/his\""});
      const testsupport::ToolResult made =
          testsupport::RunTool(making, 60s, {"D=" + folder, "VICTIM=" + victim.path()}, true);
      ASSERT_EQ(made.status, 0) << made.out;
    } else {
      std::filesystem::remove_all(folder, error);
      folder = victim.path();
      ASSERT_TRUE(testsupport::WriteFile(records + "/tmpdir", folder + "\n"));
    }
    const StandInOwner namingIt(another, {"TMPDIR=" + folder});
    ASSERT_GT(namingIt.pid, 0);
    cut.End();

    StandInOwner next;
    const testsupport::ToolResult started = Script("test-run", "start", next, {}, {"TMPDIR=" + scratch_.path()});
    EXPECT_EQ(started.status, 0) << started.out;
    const std::string owner = another ? "nobody" : testsupport::ToolOutput("id -un", 60s);
    const std::string kind = row.stands == NotARunsFolder::kALink ? "symbolic link" : "directory";
    const std::string named = "not a run's folder, left as it stands: " + folder + " (" + kind + " of " +
                              owner.substr(0, owner.find('\n')) + ")";
    EXPECT_NE(started.out.find(named), std::string::npos) << named << "\n" << started.out;
    EXPECT_EQ(started.out.find("still running"), std::string::npos) << started.out;
    EXPECT_TRUE(Running(namingIt.pid)) << started.out;
    EXPECT_EQ(testsupport::ReadFile(victim / "roots"), "x");
    struct stat info {};
    EXPECT_EQ(stat(victim.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0555u) << started.out;
    if (row.stands == NotARunsFolder::kAnothersFolder) {
      EXPECT_EQ(testsupport::ReadFile(folder + "/his"), "x\n");
    }
    if (row.stands == NotARunsFolder::kALink) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(records)) << started.out;
    EXPECT_EQ(Script("test-run", "stop", next).status, 0);
    chmod(victim.path().c_str(), 0755);
    // His, in the case's scratch: removed with it.
    if (another) std::filesystem::remove_all(folder, error);
  }
};

const bool kNotARunsFolderRegistered = testsupport::RegisterRowCases<TestRunNotARunsFolder, NotARunsFolder>(
    "TestRunNotARunsFolder", "IsNamedAndLeft",
    {
        {"another user's folder made at its path since", {NotARunsFolder::kAnothersFolder}},
        {"another user's link in its place", {NotARunsFolder::kALink}},
        {"a folder not named as a start names them", {NotARunsFolder::kNotARunsName}},
    },
    &TestRunNotARunsFolder::Body, __FILE__, __LINE__);

// A rootless container's root is its user outside: a run started there by
// nobody's own user namespace keeps its records in nobody's folder, beside
// nobody's live run, which it leaves alone, and makes none in root's.
TEST_F(TestRunAcrossNamespaces, ARootlessContainersRunIsItsUsers) {
  if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> rootless = kAsNobody;
  rootless.insert(rootless.end(), {"unshare", "--user", "--map-root-user"});
  std::vector<std::string> probe = rootless;
  probe.insert(probe.end(), {"sh", "-c", "echo made"});
  const testsupport::ToolResult made = testsupport::RunTool(probe, 60s, {}, true);
  if (made.out != "made\n") GTEST_SKIP() << "nobody makes no user namespace here: " << made.out;
  ASSERT_TRUE(OpenToAll({records_.path(), scratch_.path()}));
  const std::string tmpdir = "TMPDIR=" + scratch_.path();

  StandInOwner nobodys(true);
  const testsupport::ToolResult started = Script("test-run", "start", nobodys, kAsNobody, {tmpdir});
  ASSERT_EQ(started.status, 0) << started.out;
  const std::string nobodysFolder = testruns::UserFolder(65534);
  const std::vector<std::string> live = testruns::RunsIn(records_.path(), nobodysFolder);
  ASSERT_EQ(live.size(), 1u);
  const std::string folder = testruns::FirstLine(live[0] + "/tmpdir");
  ASSERT_TRUE(testsupport::WriteFile(folder + "/left-by-nobodys-live-run", "x"));

  std::vector<std::string> inside = rootless;
  inside.insert(inside.end(), {"sh", "-c", "\"$T/test-run\" start \"$R\" && \"$T/test-run\" stop \"$R\""});
  const testsupport::ToolResult ran = testsupport::RunTool(
      inside, 60s, {"T=" + scripts_, "R=" + records_.path(), tmpdir, "DUVUVU_TEST_RUN_OWNER="}, true);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(ran.out.find("cut short"), std::string::npos) << ran.out;
  EXPECT_FALSE(std::filesystem::exists(records_ / testruns::UserFolder(0))) << ran.out;
  EXPECT_EQ(testruns::RunsIn(records_.path(), nobodysFolder).size(), 2u) << ran.out;
  EXPECT_EQ(testsupport::ReadFile(folder + "/left-by-nobodys-live-run"), "x");

  const testsupport::ToolResult stopped = Script("test-run", "stop", nobodys, kAsNobody);
  EXPECT_EQ(stopped.status, 1) << stopped.out;
  EXPECT_NE(stopped.out.find("left-by-nobodys-live-run"), std::string::npos) << stopped.out;
}

// A proc mounted hidepid=2, as hardened machines mount it, hides root's
// processes from nobody. Root's run is live, and a case of it that ran as
// nobody left a file in the run's temporary folder; nobody's run starts and
// stops on the same tree. Nobody's start leaves root's run alone, and takes
// its owner, whom he may not look at, for running; root's own stop then
// names the file.
TEST_F(TestRunAcrossNamespaces, ALiveRunWhoseOwnerIsHiddenIsLeft) {
  if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> unshare =
      testruns::Unshare({"--pid", "--fork", "--mount", "--kill-child"}, false, &skipped_);
  if (unshare.empty()) GTEST_SKIP() << skipped_;
  std::vector<std::string> probe = unshare;
  probe.insert(probe.end(), {"sh", "-c", "mount -t proc -o hidepid=2 proc /proc && echo made"});
  const testsupport::ToolResult hidden = testsupport::RunTool(probe, 60s, {}, true);
  if (hidden.out != "made\n") GTEST_SKIP() << "no proc mounted hidepid=2 here: " << hidden.out;
  ASSERT_TRUE(OpenToAll({records_.path(), scratch_.path()}));

  std::vector<std::string> command = unshare;
  command.insert(command.end(),
                 {"sh", "-c",
                  "set -e\n"
                  "mount -t proc -o hidepid=2 proc /proc\n"
                  "export DUVUVU_TEST_RUN_OWNER=$$\n"
                  "TMPDIR=\"$S\" \"$T/test-run\" start \"$R\"\n"
                  "records=$(find \"$R\" -maxdepth 2 -name 'run.*' | head -n 1)\n"
                  "tmpdir=$(cat \"$records/tmpdir\")\n"
                  "$NOBODY touch \"$tmpdir/made-by-a-case-as-nobody\"\n"
                  "$NOBODY sleep 600 </dev/null >/dev/null 2>&1 &\n"
                  "nobodys=$!\n"
                  "while [ \"$(cat /proc/$nobodys/comm)\" != sleep ]; do sleep 0.01; done\n"
                  "$NOBODY env DUVUVU_TEST_RUN_OWNER=$nobodys TMPDIR=\"$S\" \"$T/test-run\" start \"$R\"\n"
                  "$NOBODY env DUVUVU_TEST_RUN_OWNER=$nobodys \"$T/test-run\" stop \"$R\"\n"
                  "$NOBODY bash -c '. \"$T/run-owners\"; if owner_gone \"$1\"; then echo \"its owner: gone\"; "
                  "else echo \"its owner: runs\"; fi' _ \"${records##*/}\"\n"
                  "kill $nobodys\n"
                  "if [ -e \"$tmpdir/made-by-a-case-as-nobody\" ]; then echo 'the file stands'; fi\n"
                  "\"$T/test-run\" stop \"$R\" || echo \"root's check failed: $?\"\n"});
  std::string nobody;
  for (const std::string& word : kAsNobody) nobody += word + " ";
  const testsupport::ToolResult ran = testsupport::RunTool(
      command, 120s, {"T=" + scripts_, "R=" + records_.path(), "S=" + scratch_.path(), "NOBODY=" + nobody}, true);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(ran.out.find("cut short"), std::string::npos) << ran.out;
  for (const char* said :
       {"its owner: runs", "the file stands", "root's check failed: 1", "left by the run: " /* its file */})
    EXPECT_NE(ran.out.find(said), std::string::npos) << said << "\n" << ran.out;
  EXPECT_NE(ran.out.find("made-by-a-case-as-nobody"), std::string::npos) << ran.out;
}

}  // namespace
