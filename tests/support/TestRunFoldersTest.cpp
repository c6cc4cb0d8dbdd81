// The folders of runs on a build tree (tests/test-run, tests/shared-xvfb,
// tests/display-wrap), kept as the machine keeps /tmp: open to all and
// sticky, each user's runs in a folder of his alone there. A start takes
// records only from a folder no one else could have written, whatever the
// caller's umask, the tree's setgid group or default ACL; it refuses a folder
// of runs that is a link or another user's, and a user's folder that is not
// his alone, naming it; it holds both folders as it judged them, so that a
// rename of either path meanwhile changes nothing; it waits a bounded time for
// another start's lock; and records of the layout before users' folders, in a
// folder others could write, it names once and leaves unjudged. The cases
// that need another user run as root, with nobody as that user; where there
// is none to be had they say so and skip.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestRunSides.h"
#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using testruns::Running;
using testruns::StandInOwner;

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};

// A folder as a start makes a run's temporary folder, below parent: a start
// that took records naming it for a run's would empty it.
std::string RunNamedFolder(const std::string& parent) {
  std::string path = parent + "/duvuvu-run.XXXXXX";
  return mkdtemp(path.data()) ? path : "";
}

// Every path below a folder, itself first; empty where it cannot be read.
std::vector<std::string> PathsIn(const std::string& folder) {
  std::vector<std::string> paths = {folder};
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    paths.push_back(entry->path());
  return paths;
}

// What in a user's folder of runs is open to others' writing, or the folder
// itself to anything of theirs, each with its mode.
std::vector<std::string> OpenToOthers(const std::string& users) {
  std::vector<std::string> open;
  for (const std::string& path : PathsIn(users)) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    const mode_t closed = path == users ? 077 : 022;
    if (info.st_mode & closed) open.push_back(path + " " + std::to_string(info.st_mode & 07777));
  }
  return open;
}

class TestRunFolders : public testruns::TestRunAcrossNamespaces {
 protected:
  // A script on any folder of runs, for a run of that owner.
  testsupport::ToolResult Run(const std::string& script, const std::string& action, const std::string& folder,
                              const StandInOwner& owner, const std::vector<std::string>& before = {},
                              const std::vector<std::string>& env = {}) {
    std::vector<std::string> command = before;
    command.insert(command.end(), {scripts_ + "/" + script, action, folder});
    std::vector<std::string> all = {owner.Env(), "DUVUVU_SHARED_DISPLAYS=1",
                                    "DUVUVU_TEST_RUN=", "TMPDIR=" + scratch_.path()};
    all.insert(all.end(), env.begin(), env.end());
    return testsupport::RunTool(command, 60s, all, true);
  }
  // A shell as nobody, with those "NAME=value" entries.
  static testsupport::ToolResult AsNobody(const std::string& script, const std::vector<std::string>& env) {
    std::vector<std::string> command = kAsNobody;
    command.insert(command.end(), {"sh", "-c", script});
    return testsupport::RunTool(command, 60s, env, true);
  }
  // Records of a run cut short, as a start would take them for this user's:
  // in `at`, naming a folder of the user's (made here, with a file in it)
  // that a process of his has for its TMPDIR; or, as a pool, an Xvfb no run
  // owns. What a start must leave alone.
  struct Victims {
    std::string folder;
    std::unique_ptr<StandInOwner> namingIt;
    std::unique_ptr<testruns::OutsideServer> server;
    ::testing::AssertionResult Untouched() const {
      if (testsupport::ReadFile(folder + "/roots") != "x") return ::testing::AssertionFailure() << folder << " emptied";
      if (!Running(namingIt->pid)) return ::testing::AssertionFailure() << "the process naming " << folder << " ended";
      if (server && !server->Runs()) return ::testing::AssertionFailure() << "the Xvfb " << server->pid << " ended";
      return ::testing::AssertionSuccess();
    }
  };
  ::testing::AssertionResult Plant(const std::string& at, bool pool, Victims* victims) {
    victims->folder = RunNamedFolder(scratch_.path());
    if (victims->folder.empty() || !testsupport::WriteFile(victims->folder + "/roots", "x"))
      return ::testing::AssertionFailure() << "no folder to name";
    victims->namingIt = std::make_unique<StandInOwner>(false, std::vector<std::string>{"TMPDIR=" + victims->folder});
    const std::string records = at + "/run.999999.1." + testruns::PidNamespace(getpid());
    std::error_code error;
    std::filesystem::create_directories(records, error);
    if (error) return ::testing::AssertionFailure() << records << ": " << error.message();
    if (pool) {
      victims->server = std::make_unique<testruns::OutsideServer>();
      if (!victims->server->started) return victims->server->started;
      const std::string pid = std::to_string(victims->server->pid);
      if (!testsupport::WriteFile(records + "/pid.0", pid + " " + testruns::StartTick(victims->server->pid) + "\n") ||
          !testsupport::WriteFile(records + "/servers", "1\n"))
        return ::testing::AssertionFailure() << "cannot plant in " << records;
    } else if (!testsupport::WriteFile(records + "/tmpdir", victims->folder + "\n") ||
               !testsupport::WriteFile(records + "/namespace", "pid:[" + testruns::PidNamespace(getpid()) + "]\n") ||
               !testsupport::WriteFile(records + "/displays", "")) {
      return ::testing::AssertionFailure() << "cannot plant in " << records;
    }
    return ::testing::AssertionSuccess();
  }
};

// A user's folder of runs that is not his alone: a link to a folder of his,
// open to all, or open to his group (his own making under umask 002). Records
// in it name what a start would end and remove; the start refuses, naming
// the folder, and judges none of them.
struct NotHisAlone {
  enum Stands { kALink, kOpenToAll, kOpenToHisGroup } stands;
  bool pool;
};

class TestRunUsersFolder : public TestRunFolders {
 public:
  void Body(const NotHisAlone& row) {
    if (row.pool && access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    const std::string folder = row.pool ? pool_.path() : records_.path();
    const std::string users = folder + "/" + testruns::UserFolder();
    const std::string planted = row.stands == NotHisAlone::kALink ? scratch_ / "elsewhere" : users;
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    if (row.stands == NotHisAlone::kALink) {
      ASSERT_EQ(symlink(planted.c_str(), users.c_str()), 0);
    } else {
      ASSERT_EQ(chmod(users.c_str(), row.stands == NotHisAlone::kOpenToAll ? 0777 : 0775), 0);
    }
    Victims victims;
    ASSERT_TRUE(Plant(planted, row.pool, &victims));
    const std::vector<std::string> before = PathsIn(planted);

    StandInOwner owner;
    const testsupport::ToolResult started = Run(row.pool ? "shared-xvfb" : "test-run", "start", folder, owner);
    EXPECT_EQ(started.status, 1) << started.out;
    const std::string refused = users + " is not this user's alone (";
    EXPECT_NE(started.out.find(refused), std::string::npos) << refused << "\n" << started.out;
    EXPECT_TRUE(victims.Untouched()) << started.out;
    EXPECT_EQ(PathsIn(planted), before) << started.out;
  }
};

const bool kUsersFolderRegistered = testsupport::RegisterRowCases<TestRunUsersFolder, NotHisAlone>(
    "TestRunUsersFolder", "NotHisAloneIsRefused",
    {
        {"a link to a folder of his", {NotHisAlone::kALink, false}},
        {"open to all", {NotHisAlone::kOpenToAll, false}},
        {"open to his group", {NotHisAlone::kOpenToHisGroup, false}},
        {"a link to a folder of his, for a pool", {NotHisAlone::kALink, true}},
        {"open to all, for a pool", {NotHisAlone::kOpenToAll, true}},
        {"open to his group, for a pool", {NotHisAlone::kOpenToHisGroup, true}},
    },
    &TestRunUsersFolder::Body, __FILE__, __LINE__);

// A link in place of the folder of runs: followed, a start would make and
// judge records wherever it points. It refuses, naming it, and makes nothing.
TEST_F(TestRunFolders, AFolderOfRunsThatIsALinkIsRefused) {
  const std::string elsewhere = scratch_ / "elsewhere";
  const std::string folder = scratch_ / "test-run";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  StandInOwner owner;
  for (const char* script : {"test-run", "shared-xvfb"}) {
    const testsupport::ToolResult started = Run(script, "start", folder, owner);
    EXPECT_EQ(started.status, 1) << script << ":\n" << started.out;
    const std::string refused = folder + ", a folder of runs, is not a folder (symbolic link of ";
    EXPECT_NE(started.out.find(refused), std::string::npos) << refused << "\n" << started.out;
    EXPECT_EQ(PathsIn(elsewhere), std::vector<std::string>{elsewhere}) << started.out;
  }
}

// Another start of the user's holds his folder's lock and does not let go (a
// start stuck, or any process of his): the start waits a bounded time, then
// ends, naming the lock and who holds it. A start takes the lock through
// flock(1), which exits at once: the holder is whoever has the locked
// folder open since, not that helper.
struct LockHolder {
  bool throughFlock;
};

class TestRunLockWait : public TestRunFolders {
 public:
  void Body(const LockHolder& row) {
    StandInOwner first;
    ASSERT_EQ(Script("test-run", "start", first).status, 0);
    const std::string users = records_ / testruns::UserFolder();
    int held = -1;
    std::vector<pid_t> holder;
    pid_t holding = getpid();
    if (row.throughFlock) {
      holder = {testsupport::SpawnInGroup({"/bin/sh", "-c", "exec 9<\"$0\" && flock 9 && exec sleep 600", users},
                                          {"PATH=/usr/bin:/bin"}, scratch_ / "flock.log", SIGKILL)};
      ASSERT_GT(holder[0], 0);
      holding = holder[0];
      for (const auto deadline = std::chrono::steady_clock::now() + 60s;
           testsupport::ReadFile("/proc/" + std::to_string(holding) + "/comm") != "sleep\n" &&
           waitpid(holding, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
      ASSERT_EQ(testsupport::ReadFile("/proc/" + std::to_string(holding) + "/comm"), "sleep\n")
          << testsupport::ReadFile(scratch_ / "flock.log");
    } else {
      held = open(users.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(held, 0) << users;
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }

    StandInOwner second;
    const auto began = std::chrono::steady_clock::now();
    const testsupport::ToolResult started = Script("test-run", "start", second);
    const auto waited = std::chrono::steady_clock::now() - began;
    if (held >= 0) close(held);
    testsupport::KillGroups(holder);
    EXPECT_EQ(started.status, 1) << started.out;
    EXPECT_FALSE(started.timedOut);
    const std::string named = "gave up after 20 s waiting for the lock on " + users + ", held by process " +
                              std::to_string(holding) + " (" + (row.throughFlock ? "sleep)" : "");
    EXPECT_NE(started.out.find(named), std::string::npos) << named << "\n" << started.out;
    EXPECT_EQ(started.out.find("(?)"), std::string::npos) << started.out;
    EXPECT_GE(waited, 19s);
    EXPECT_EQ(Script("test-run", "stop", first).status, 0);
  }
};

const bool kLockWaitRegistered = testsupport::RegisterRowCases<TestRunLockWait, LockHolder>(
    "TestRunLockWait", "NamesTheHolderWithinABound",
    {
        {"held by the process that took it", {false}},
        {"taken through flock by a process that holds it since", {true}},
    },
    &TestRunLockWait::Body, __FILE__, __LINE__);

// A tree whose folder of runs the earlier scripts made under umask 002 (the
// user's own, open to his group), with records of the layout before users'
// folders in it, those of a run cut short: what they name need not be his,
// so the next start leaves it, names the records once with what they name
// and what to do, and from then on keeps the folder as the layout does.
TEST_F(TestRunFolders, RecordsOfTheEarlierLayoutOthersCouldWriteAreNamedOnce) {
  ASSERT_EQ(chmod(records_.path().c_str(), 0775), 0);
  Victims victims;
  ASSERT_TRUE(Plant(records_.path(), false, &victims));
  const std::string planted = records_ / ("run.999999.1." + testruns::PidNamespace(getpid()));

  StandInOwner first;
  const testsupport::ToolResult started = Script("test-run", "start", first);
  EXPECT_EQ(started.status, 0) << started.out;
  for (const std::string& named :
       std::vector<std::string>{"records from before each user had a folder of his own lie in " + records_.path(),
                                "(mode 775)", "end by hand", planted, "its temporary folder: " + victims.folder})
    EXPECT_NE(started.out.find(named), std::string::npos) << named << "\n" << started.out;
  EXPECT_EQ(started.out.find("clearing"), std::string::npos) << started.out;
  EXPECT_TRUE(victims.Untouched()) << started.out;
  EXPECT_FALSE(std::filesystem::exists(planted));
  struct stat info {};
  ASSERT_EQ(stat(records_.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 01777u);
  EXPECT_EQ(Script("test-run", "stop", first).status, 0);

  StandInOwner next;
  const testsupport::ToolResult again = Script("test-run", "start", next);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("records from before"), std::string::npos) << again.out;
  EXPECT_EQ(Script("test-run", "stop", next).status, 0);
  EXPECT_TRUE(victims.Untouched());
}

// On such a tree one of the group renamed a user's folder of the layout
// since, with a live run's records in it, to a name the earlier layout gave
// records: it holds folders of runs, as no such records do. The start names
// it and leaves it whole.
TEST_F(TestRunFolders, AUsersFolderRenamedToAnEarlierRecordsNameIsLeft) {
  ASSERT_EQ(chmod(records_.path().c_str(), 0775), 0);
  const std::string renamed = records_ / "run.1.1.1";
  ASSERT_EQ(mkdir(renamed.c_str(), 0700), 0);
  Victims victims;
  ASSERT_TRUE(Plant(renamed, false, &victims));
  const std::vector<std::string> before = PathsIn(renamed);

  StandInOwner first;
  const testsupport::ToolResult started = Script("test-run", "start", first);
  EXPECT_EQ(started.status, 0) << started.out;
  const std::string named = renamed + " holds folders of runs, as a user's folder does";
  EXPECT_NE(started.out.find(named), std::string::npos) << named << "\n" << started.out;
  EXPECT_EQ(PathsIn(renamed), before) << started.out;
  EXPECT_TRUE(victims.Untouched()) << started.out;
  EXPECT_EQ(Script("test-run", "stop", first).status, 0);
}

// A minimal POSIX ACL in the kernel's form: owner, group and others.
std::string Acl(int owner, int group, int others) {
  std::string acl;
  const auto put = [&](uint32_t value, int bytes) {
    for (int byte = 0; byte < bytes; ++byte) acl.push_back(static_cast<char>((value >> (8 * byte)) & 0xff));
  };
  put(2, 4);  // version
  for (const auto& [tag, perm] : {std::pair{0x01, owner}, std::pair{0x04, group}, std::pair{0x20, others}}) {
    put(static_cast<uint32_t>(tag), 2);
    put(static_cast<uint32_t>(perm), 2);
    put(0xffffffffu, 4);
  }
  return acl;
}

// A tree whose default ACL gives its group writing (a team's shared folder),
// or which is setgid to a group of the user's, under umask 002: the start
// runs, and the user's folder, the run's records and the pool are closed to
// others' writing, the folder to anything of theirs. Where another user can
// be had (root, nobody in the tree's group), he can write none of it.
struct SharedTree {
  enum Kind { kDefaultAcl, kSetgidGroup } kind;
};

class TestRunSharedTree : public TestRunFolders {
 public:
  void Body(const SharedTree& row) {
    const bool pooled = access("/usr/bin/Xvfb", X_OK) == 0;
    const bool member = geteuid() == 0 && testsupport::WhyNoOtherUser().empty();
    for (const std::string& folder : {records_.path(), pool_.path()}) {
      if (row.kind == SharedTree::kDefaultAcl) {
        const std::string acl = Acl(7, 7, 5);
        if (setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
          GTEST_SKIP() << "no default ACL on this file system: " << std::strerror(errno);
      } else {
        ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), member ? 65534 : getgid()), 0);
        ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
      }
    }
    StandInOwner owner;
    const testsupport::ToolResult started = Script("test-run", "start", owner);
    ASSERT_EQ(started.status, 0) << started.out;
    if (pooled) {
      const testsupport::ToolResult pool = Script("shared-xvfb", "start", owner);
      EXPECT_EQ(pool.status, 0) << pool.out;
    }
    for (const std::string& folder : {records_.path(), pool_.path()}) {
      const std::string users = folder + "/" + testruns::UserFolder();
      EXPECT_TRUE(std::filesystem::is_directory(users)) << users;
      EXPECT_EQ(OpenToOthers(users), std::vector<std::string>{});
    }
    if (member) {
      const std::string records = testruns::RunFolder(records_.path(), owner.pid);
      const testsupport::ToolResult wrote = AsNobody(
          "for f in \"$R\"/*; do echo /tmp >\"$f\" && echo \"wrote $f\"; done; "
          "mkdir \"$R/../run.1.1.1\" && echo 'made a run'",
          {"R=" + records});
      EXPECT_EQ(wrote.out.find("wrote"), std::string::npos) << wrote.out;
      EXPECT_EQ(wrote.out.find("made a run"), std::string::npos) << wrote.out;
    }
    if (pooled) {
      EXPECT_EQ(Script("shared-xvfb", "stop", owner).status, 0);
    }
    const testsupport::ToolResult stopped = Script("test-run", "stop", owner);
    EXPECT_EQ(stopped.status, 0) << stopped.out;
  }
};

const bool kSharedTreeRegistered = testsupport::RegisterRowCases<TestRunSharedTree, SharedTree>(
    "TestRunSharedTree", "TheUsersFolderIsClosed",
    {
        {"a default ACL giving the group writing", {SharedTree::kDefaultAcl}},
        {"setgid to a group of the user's", {SharedTree::kSetgidGroup}},
    },
    &TestRunSharedTree::Body, __FILE__, __LINE__);

// A tree of nobody's on which root ran first: each user's start then makes
// his own folder in the folders of runs root's start made, and runs.
TEST_F(TestRunFolders, AUserRunsAfterRootsRunOnHisTree) {
  if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  // The temporary folder of both users' runs.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 01777), 0);
  const std::string tree = scratch_ / "tree";
  ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
  ASSERT_EQ(chown(tree.c_str(), 65534, 65534), 0);
  const bool pooled = access("/usr/bin/Xvfb", X_OK) == 0;
  std::vector<std::string> scripts = {"test-run"};
  if (pooled) scripts.push_back("shared-xvfb");
  {
    StandInOwner roots;
    for (const std::string& script : scripts) {
      const std::string folder = tree + (script == "test-run" ? "/test-run" : "/shared-display");
      EXPECT_EQ(Run(script, "start", folder, roots).status, 0) << script;
      EXPECT_EQ(Run(script, "stop", folder, roots).status, 0) << script;
    }
  }
  StandInOwner nobodys(true);
  for (const std::string& script : scripts) {
    const std::string folder = tree + (script == "test-run" ? "/test-run" : "/shared-display");
    const testsupport::ToolResult started = Run(script, "start", folder, nobodys, kAsNobody);
    EXPECT_EQ(started.status, 0) << script << ":\n" << started.out;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + testruns::UserFolder(65534))) << started.out;
    const testsupport::ToolResult stopped = Run(script, "stop", folder, nobodys, kAsNobody);
    EXPECT_EQ(stopped.status, 0) << script << ":\n" << stopped.out;
  }
}

// A folder of runs that is another user's, made by his start first, or his
// link to a folder of root's: he may rename what lies in it, or has it
// point where he chose. Root's start refuses it, naming it, its owner and its
// mode, and makes nothing.
struct OthersFolderOfRuns {
  bool link;
};

class TestRunOthersFolderOfRuns : public TestRunFolders {
 public:
  void Body(const OthersFolderOfRuns& row) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(scratch_.path().c_str(), 01777), 0);
    const std::string tree = scratch_ / "tree";
    const std::string folder = tree + "/test-run";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(chown(tree.c_str(), 65534, 65534), 0);
    const testsupport::TempDir roots;
    StandInOwner nobodys(true);
    if (row.link) {
      const testsupport::ToolResult linked =
          AsNobody("ln -s \"$ROOTS\" \"$F\"", {"ROOTS=" + roots.path(), "F=" + folder});
      ASSERT_EQ(linked.status, 0) << linked.out;
    } else {
      const testsupport::ToolResult first = Run("test-run", "start", folder, nobodys, kAsNobody);
      ASSERT_EQ(first.status, 0) << first.out;
    }
    StandInOwner owner;
    const testsupport::ToolResult started = Run("test-run", "start", folder, owner);
    EXPECT_EQ(started.status, 1) << started.out;
    const std::string refused = folder + ", a folder of runs, is " +
                                (row.link ? "not a folder (symbolic link of nobody, mode 777)"
                                          : "another user's (directory of nobody, mode 1777)");
    EXPECT_NE(started.out.find(refused), std::string::npos) << refused << "\n" << started.out;
    EXPECT_EQ(PathsIn(roots.path()), std::vector<std::string>{roots.path()}) << started.out;
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + testruns::UserFolder())) << started.out;
    if (!row.link) {
      EXPECT_EQ(Run("test-run", "stop", folder, nobodys, kAsNobody).status, 0);
    }
  }
};

const bool kOthersFolderRegistered = testsupport::RegisterRowCases<TestRunOthersFolderOfRuns, OthersFolderOfRuns>(
    "TestRunOthersFolderOfRuns", "IsRefused",
    {
        {"made by his start", {false}},
        {"his link to a folder of root's", {true}},
    },
    &TestRunOthersFolderOfRuns::Body, __FILE__, __LINE__);

// Another user tries root's lock, as he could open a folder of root's open to
// reading: he cannot take it, and root's start does not wait on him.
TEST_F(TestRunFolders, AnotherUserCannotHoldRootsStart) {
  if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(chmod(records_.path().c_str(), 0755), 0);
  StandInOwner first;
  ASSERT_EQ(Script("test-run", "start", first).status, 0);
  ASSERT_EQ(Script("test-run", "stop", first).status, 0);
  const std::string users = records_ / testruns::UserFolder();
  // He holds it with a process of his that sleeps, as a stuck start would.
  const std::vector<std::string> holding = {"/usr/bin/setpriv",
                                            "--reuid=65534",
                                            "--regid=65534",
                                            "--clear-groups",
                                            "--",
                                            "/bin/sh",
                                            "-c",
                                            "exec 9<\"$0\" && flock 9 && exec sleep 600",
                                            users};
  std::vector<pid_t> holder = {
      testsupport::SpawnInGroup(holding, {"PATH=/usr/bin:/bin"}, scratch_ / "flock.log", SIGKILL)};
  ASSERT_GT(holder[0], 0);
  // Until it has either given up or holds the lock, asleep.
  bool held = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 60s;
       !held && waitpid(holder[0], nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(20ms))
    held = testsupport::ReadFile("/proc/" + std::to_string(holder[0]) + "/comm") == "sleep\n";
  StandInOwner next;
  const testsupport::ToolResult started = Script("test-run", "start", next);
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_FALSE(started.timedOut) << (held ? "nobody held the lock" : "");
  EXPECT_EQ(Script("test-run", "stop", next).status, 0);
  testsupport::KillGroups(holder);
}

// Exchanges two entries of a folder as nobody the moment anyone opens the
// watched folder: that open goes on with what it found, and every later look
// up by path finds the other. fanotify's permission events hold the open
// until the exchange is done (root of the machine only).
class ExchangeAtOpen {
 public:
  ExchangeAtOpen(const std::string& watched, std::string one, std::string other)
      : one_(std::move(one)), other_(std::move(other)) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      why = std::string("no fanotify permission events here: ") + std::strerror(errno);
      return;
    }
    if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, watched.c_str()) != 0) {
      why = std::string("no fanotify permission events here: ") + std::strerror(errno);
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~ExchangeAtOpen() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  ExchangeAtOpen(const ExchangeAtOpen&) = delete;
  ExchangeAtOpen& operator=(const ExchangeAtOpen&) = delete;
  bool Exchanged() const { return exchanged_; }
  std::string why;

 private:
  void Serve() {
    alignas(fanotify_event_metadata) char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      ssize_t length = read(fd_, buffer, sizeof buffer);
      for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, length);
           event = FAN_EVENT_NEXT(event, length)) {
        if (event->mask & FAN_OPEN_PERM) {
          if (!exchanged_) exchanged_ = Exchange();
          const fanotify_response allow{event->fd, FAN_ALLOW};
          if (write(fd_, &allow, sizeof allow) != sizeof allow) ADD_FAILURE() << "the open was not let go";
        }
        if (event->fd >= 0) close(event->fd);
      }
    }
  }
  bool Exchange() const {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
        _exit(2);
      _exit(syscall(SYS_renameat2, AT_FDCWD, one_.c_str(), AT_FDCWD, other_.c_str(), RENAME_EXCHANGE) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  int fd_ = -1;
  std::string one_, other_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> exchanged_{false};
};

// Root's run on a tree of nobody's, who may rename what lies in it: the
// moment root's script opens his folder of runs (or, for display-wrap, before
// it looks), nobody exchanges the tree's folder of runs for one of his own
// whose user folder is his link to records he wrote. They name what root's
// start would end and remove, or, to display-wrap, a folder of his for the
// case's TMPDIR. Root's script refuses or goes on with what it judged;
// nothing of root's is touched, and no case of root's gets nobody's folder.
struct Exchanged {
  enum Script { kTestRunStart, kPoolStart, kDisplayWrap } script;
};

class TestRunExchangedFolder : public TestRunFolders {
 public:
  void Body(const Exchanged& row) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    if (row.script == Exchanged::kPoolStart && access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    const std::string tree = scratch_ / "tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(chown(tree.c_str(), 65534, 65534), 0);
    const std::string folder = tree + (row.script == Exchanged::kPoolStart ? "/shared-display" : "/test-run");
    const std::string script = row.script == Exchanged::kPoolStart ? "shared-xvfb" : "test-run";
    StandInOwner roots;
    const std::string his = tree + "/his", records = tree + "/records", hisTmp = tree + "/his-tmp";
    // Root's run stopped wherever its folder of runs lies by then.
    const std::unique_ptr<void, std::function<void(void*)>> stopRoots(this, [&](void*) {
      const std::string now = std::filesystem::exists(his + "/" + testruns::UserFolder()) ? his : folder;
      Run(script, "stop", now, roots);
    });
    ASSERT_EQ(Run(script, "start", folder, roots).status, 0);
    const std::string users = folder + "/" + testruns::UserFolder();

    // His: a folder of runs whose user folder is a link to his records.
    const testsupport::ToolResult made =
        AsNobody("mkdir -m 755 \"$H\" \"$REC\" \"$HT\" && ln -s \"$REC\" \"$H/$U\"",
                 {"H=" + his, "REC=" + records, "HT=" + hisTmp, "U=" + testruns::UserFolder()});
    ASSERT_EQ(made.status, 0) << made.out;
    Victims victims;
    if (row.script == Exchanged::kDisplayWrap) {
      const std::string run = records + "/" + testruns::RunName(roots.pid);
      ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
      ASSERT_TRUE(testsupport::WriteFile(run + "/tmpdir", hisTmp + "\n"));
    } else {
      ASSERT_TRUE(Plant(records, row.script == Exchanged::kPoolStart, &victims));
    }

    testsupport::ToolResult ran;
    bool exchanged = false;
    if (row.script == Exchanged::kDisplayWrap) {
      const testsupport::ToolResult swapped =
          AsNobody("mv \"$F\" \"$F.was\" && mv \"$H\" \"$F\"", {"F=" + folder, "H=" + his});
      ASSERT_EQ(swapped.status, 0) << swapped.out;
      exchanged = true;
      ran = testsupport::RunTool({scripts_ + "/display-wrap", "sh", "-c", "echo \"TMPDIR=$TMPDIR\""}, 60s,
                                 {roots.Env(), "DUVUVU_TEST_RUN=" + folder, "DUVUVU_TEST_DISPLAY="}, true);
      EXPECT_EQ(ran.out.find("TMPDIR=" + hisTmp), std::string::npos) << ran.out;
      if (ran.status == 0) {
        EXPECT_NE(ran.out.find("TMPDIR=" + scratch_.path() + "/duvuvu-run."), std::string::npos) << ran.out;
      }
    } else {
      ExchangeAtOpen exchange(users, folder, his);
      if (!exchange.why.empty()) GTEST_SKIP() << exchange.why;
      StandInOwner next;
      ran = Run(script, "start", folder, next);
      exchanged = exchange.Exchanged();
      if (ran.status == 0) {
        // What it made went where it judged: into root's folder, now at nobody's path.
        EXPECT_TRUE(std::filesystem::exists(his + "/" + testruns::UserFolder() + "/" + testruns::RunName(next.pid)))
            << ran.out;
        EXPECT_EQ(Run(script, "stop", his, next).status, 0);
      }
      EXPECT_TRUE(victims.Untouched()) << ran.out;
    }
    EXPECT_TRUE(exchanged) << "nobody's exchange never came:\n" << ran.out;
    EXPECT_NE(ran.status, -1) << ran.out;
    if (ran.status != 0) {
      EXPECT_NE(ran.out.find(folder + ", a folder of runs, is "), std::string::npos) << ran.out;
    }
  }
};

const bool kExchangedRegistered = testsupport::RegisterRowCases<TestRunExchangedFolder, Exchanged>(
    "TestRunExchangedFolder", "ChangesNothingOfRoots",
    {
        {"as test-run's start opens it", {Exchanged::kTestRunStart}},
        {"as a pool's start opens it", {Exchanged::kPoolStart}},
        {"before display-wrap looks", {Exchanged::kDisplayWrap}},
    },
    &TestRunExchangedFolder::Body, __FILE__, __LINE__);

}  // namespace
