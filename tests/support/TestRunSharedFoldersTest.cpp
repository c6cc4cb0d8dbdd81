// What the harness's scripts (tests/test-run, tests/shared-xvfb,
// tests/display-wrap) do in folders others may write: /tmp, the run's
// temporary folder open to all, and the folders of runs. There another user
// may put a named pipe where a script opens a name, or exchange a folder of
// his for a link the moment a script acts on it: no start, stop or test
// waits on such a pipe, and no stop follows such a link to change a file of
// the user's. The cases that need another user run as root, with nobody as
// that user (or as the user himself where that shows the same); where none
// can be had they say so and skip.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestRunSides.h"
#include "TestRuns.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using testruns::StandInOwner;

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};

// How long a script may take here: a start that waits on nothing ends in a
// second or two, and the longest wait it has (another start's lock) is 20 s.
constexpr auto kBound = 40s;

// A child of the test's, as nobody where asked, that runs `body` until the
// test kills it (or ends); it tells the test once it has done its set-up,
// and false where that failed.
class Neighbour {
 public:
  template <typename Body>
  Neighbour(bool asNobody, Body body) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (asNobody &&
          (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
        _exit(2);
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(2);
      body([&](bool ok) {
        const char said = ok ? 'y' : 'n';
        if (write(ready[1], &said, 1) != 1) _exit(2);
        close(ready[1]);
      });
      _exit(0);
    }
    close(ready[1]);
    char said = 'n';
    while (pid_ > 0 && read(ready[0], &said, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    ready_ = said == 'y';
  }
  ~Neighbour() { End(); }
  Neighbour(const Neighbour&) = delete;
  Neighbour& operator=(const Neighbour&) = delete;
  bool Ready() const { return ready_; }
  void End() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class TestRunSharedFolders : public testruns::TestRunAcrossNamespaces {
 protected:
  // A script on a folder of runs, for a run of that owner, its temporary
  // folders in TMPDIR, within the bound.
  testsupport::ToolResult Run(const std::string& script, const std::string& action, const std::string& folder,
                              const StandInOwner& owner, const std::string& tmpdir,
                              const std::vector<std::string>& before = {}) {
    std::vector<std::string> command = before;
    command.insert(command.end(), {scripts_ + "/" + script, action, folder});
    return testsupport::RunTool(
        command, kBound, {owner.Env(), "DUVUVU_SHARED_DISPLAYS=1", "DUVUVU_TEST_RUN=", "TMPDIR=" + tmpdir}, true);
  }
};

// Another user's folder in the run's temporary folder (open to all), full of
// pairs of a folder of his and his link to a file of the user's, each pair
// exchanged over and over while the user's run stops: whatever the stop
// does to clear his folder, it follows none of his links. Root's run beside
// nobody, and nobody's run beside root; each stops a few times, for the
// exchanges land at random.
struct NeighbourLinks {
  bool rootsRun;  // else nobody's, root the neighbour
};

class TestRunNeighbourLinks : public TestRunSharedFolders {
 public:
  void Body(const NeighbourLinks& row) {
    if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(scratch_.path().c_str(), 01777), 0);
    // The user's file, in a folder of his alone.
    const std::string his = scratch_ / "users-own";
    const std::string secret = his + "/secret";
    ASSERT_EQ(mkdir(his.c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(secret, "x"));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string folder = records_.path();
    std::vector<std::string> asUser;
    if (!row.rootsRun) {
      ASSERT_EQ(chown(his.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(secret.c_str(), 65534, 65534), 0);
      const std::string tree = scratch_ / "tree";
      ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
      ASSERT_EQ(chown(tree.c_str(), 65534, 65534), 0);
      folder = tree + "/test-run";
      asUser = kAsNobody;
    }

    for (int stop = 1; stop <= 8; ++stop) {
      StandInOwner owner(!row.rootsRun);
      const testsupport::ToolResult started = Run("test-run", "start", folder, owner, scratch_.path(), asUser);
      ASSERT_EQ(started.status, 0) << started.out;
      const std::string tmpdir =
          testruns::FirstLine(folder + "/" + testruns::UserFolder(row.rootsRun ? geteuid() : 65534) + "/" +
                              testruns::RunName(owner.pid) + "/tmpdir");
      ASSERT_FALSE(tmpdir.empty()) << started.out;
      // Not of the run: its TMPDIR is not the run's folder.
      Neighbour neighbour(row.rootsRun, [&](const std::function<void(bool)>& ready) {
        const std::string theirs = tmpdir + "/neighbours";
        if (mkdir(theirs.c_str(), 0777) != 0 || chmod(theirs.c_str(), 0777) != 0) return ready(false);
        const int at = open(theirs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        constexpr int kPairs = 64;
        for (int pair = 0; pair < kPairs; ++pair) {
          const std::string folder = "folder." + std::to_string(pair), link = "link." + std::to_string(pair);
          if (mkdirat(at, folder.c_str(), 0777) != 0 || symlinkat(secret.c_str(), at, link.c_str()) != 0)
            return ready(false);
        }
        ready(true);
        for (;;)
          for (int pair = 0; pair < kPairs; ++pair) {
            const std::string folder = "folder." + std::to_string(pair), link = "link." + std::to_string(pair);
            syscall(SYS_renameat2, at, folder.c_str(), at, link.c_str(), RENAME_EXCHANGE);
          }
      });
      ASSERT_TRUE(neighbour.Ready());
      const testsupport::ToolResult stopped = Run("test-run", "stop", folder, owner, scratch_.path(), asUser);
      neighbour.End();
      EXPECT_FALSE(stopped.timedOut) << stopped.out;
      ASSERT_EQ(ModeOf(secret), 0600u) << "the stop " << stop << " followed a link of the neighbour's:\n"
                                       << stopped.out;
      // What the user could not remove of his is root's, in a folder of
      // his: root removes it.
      std::error_code error;
      std::filesystem::remove_all(tmpdir, error);
    }
  }
};

const bool kNeighbourLinksRegistered = testsupport::RegisterRowCases<TestRunNeighbourLinks, NeighbourLinks>(
    "TestRunNeighbourLinks", "NoStopFollowsThem",
    {
        {"root's run beside nobody", {true}},
        {"nobody's run beside root", {false}},
    },
    &TestRunNeighbourLinks::Body, __FILE__, __LINE__);

// Named pipes where a script opens a name: at every lock name of /tmp's
// first ten displays, where a pool's server is recorded; at the user's own
// name in the folders of runs, his own pipe, or another user's pipe or
// folder made there before the user's first start; and at the run's mark,
// put the moment the start opens the run's folder to others. Each start
// ends within its bound: where the pipe is in its way it refuses, naming it,
// and what the pipe's owner is to do; else it runs.
struct NamedPipe {
  enum At { kTheLocks, kTheUsersName, kTheMark } at;
  enum By { kTheUser, kNobody } by;
  bool folder = false;  // a folder of his at the user's name, not a pipe
};

class TestRunNamedPipes : public TestRunSharedFolders {
 public:
  void Body(const NamedPipe& row) {
    if (row.by == NamedPipe::kNobody)
      if (const std::string why = testsupport::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
    switch (row.at) {
      case NamedPipe::kTheLocks: return AtTheLocks();
      case NamedPipe::kTheUsersName: return AtTheUsersName(row);
      case NamedPipe::kTheMark: return AtTheMark(row);
    }
  }

 private:
  // In a /tmp and network of the case's own, so that the pool's server takes
  // display 0 and the machine's locks are not touched.
  void AtTheLocks() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    // Everything in it ends with the case's shell, its first process.
    std::vector<std::string> command =
        testruns::Unshare({"--pid", "--fork", "--mount-proc", "--kill-child", "--net"}, false, &skipped_);
    if (command.empty()) GTEST_SKIP() << skipped_;
    for (const char* name : {"records", "pool"}) ASSERT_TRUE(std::filesystem::create_directory(scratch_ / name));
    command.insert(command.end(),
                   {"sh", "-c",
                    "set -e\n"
                    "exec 3<\"$S\"\n"
                    "S=/proc/$$/fd/3\n"
                    "mount -t tmpfs -o mode=1777 world /tmp\n"
                    "mkdir -m 1777 /tmp/.X11-unix\n"
                    "for n in 0 1 2 3 4 5 6 7 8 9; do mkfifo -m 666 /tmp/.X$n-lock; done\n"
                    "export TMPDIR=/tmp DUVUVU_TEST_RUN_OWNER=$$ DUVUVU_SHARED_DISPLAYS=1\n"
                    "\"$S/scripts/test-run\" start \"$S/records\"\n"
                    "DUVUVU_TEST_RUN=\"$S/records\" \"$S/scripts/display-wrap\" \"$S/scripts/shared-xvfb\" start "
                    "\"$S/pool\"\n"
                    "DUVUVU_TEST_RUN=\"$S/records\" \"$S/scripts/display-wrap\" \"$S/scripts/shared-xvfb\" stop "
                    "\"$S/pool\"\n"
                    "\"$S/scripts/test-run\" stop \"$S/records\"\n"
                    "echo the run ended\n"});
    const testsupport::ToolResult ran = testsupport::RunTool(
        command, 2 * kBound,
        {"S=" + scratch_.path(), "DUVUVU_TEST_RUN_OWNER=", "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN="}, true);
    EXPECT_FALSE(ran.timedOut) << ran.out;
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("shared-xvfb: display :0,"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("the run ended"), std::string::npos) << ran.out;
  }

  // Before the user's first start on the tree: the folders of runs open to
  // all, as an earlier start of another user's left them.
  void AtTheUsersName(const NamedPipe& row) {
    const bool pooled = access("/usr/bin/Xvfb", X_OK) == 0;
    for (const std::string& folder : {records_.path(), pool_.path()}) {
      ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
      const std::string name = folder + "/" + testruns::UserFolder();
      if (row.by == NamedPipe::kTheUser) {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0) << name;
        continue;
      }
      std::vector<std::string> making = kAsNobody;
      making.insert(making.end(), {row.folder ? "mkdir" : "mkfifo", "-m", row.folder ? "755" : "644", name});
      const testsupport::ToolResult made = testsupport::RunTool(making, 60s, {}, true);
      ASSERT_EQ(made.status, 0) << made.out;
    }
    StandInOwner owner;
    std::map<std::string, testsupport::ToolResult> ran = {
        {"test-run", Run("test-run", "start", records_.path(), owner, scratch_.path())},
        {"display-wrap", testsupport::RunTool({scripts_ + "/display-wrap", "true"}, kBound,
                                              {owner.Env(), "DUVUVU_TEST_RUN=" + records_.path()}, true)}};
    if (pooled) ran["shared-xvfb"] = Run("shared-xvfb", "start", pool_.path(), owner, scratch_.path());
    const std::string what = row.folder                     ? "directory of nobody"
                             : row.by == NamedPipe::kNobody ? "fifo of nobody"
                                                            : "fifo";
    for (const auto& [script, result] : ran) {
      EXPECT_FALSE(result.timedOut) << script << ":\n" << result.out;
      EXPECT_EQ(result.status, 1) << script << ":\n" << result.out;
      const std::string name =
          (script == "shared-xvfb" ? pool_.path() : records_.path()) + "/" + testruns::UserFolder();
      const std::string refused = row.by == NamedPipe::kNobody
                                      ? name + ", this user's folder of runs, was taken by another user (" + what +
                                            ", mode 644): only nobody or root may remove it"
                                      : name + " is not this user's alone (" + what;
      if (row.folder) {
        EXPECT_NE(result.out.find(name + ", this user's folder of runs, was taken by another user (" + what +
                                  ", mode 755): only nobody or root may remove it"),
                  std::string::npos)
            << script << ":\n"
            << result.out;
      } else {
        EXPECT_NE(result.out.find(refused), std::string::npos) << script << ": " << refused << "\n" << result.out;
      }
    }
  }

  // Another user watches the temporary folder for a run's, and puts a pipe
  // at its mark the moment the start opens it to all; the user himself
  // stands in for him where there is none.
  void AtTheMark(const NamedPipe& row) {
    ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
    const std::string folder = scratch_.path();
    // A change of mode of an entry shows in its folder's watch: the run's
    // folder is seen as it opens, though it was closed to him before.
    Neighbour watcher(row.by == NamedPipe::kNobody, [&](const std::function<void(bool)>& ready) {
      const int watch = inotify_init1(IN_CLOEXEC);
      if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB | IN_ONLYDIR) < 0)
        return ready(false);
      ready(true);
      alignas(inotify_event) char buffer[4096];
      for (;;) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; got > 0 && at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          const std::string name = event->len ? event->name : "";
          struct stat info {};
          const std::string run = folder + "/" + name;
          if (name.rfind("duvuvu-run.", 0) == 0 && stat(run.c_str(), &info) == 0 && (info.st_mode & 0002))
            mkfifo((run + "/.duvuvu-run").c_str(), 0666);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    });
    ASSERT_TRUE(watcher.Ready());
    for (int start = 1; start <= 6; ++start) {
      StandInOwner owner;
      const testsupport::ToolResult started = Run("test-run", "start", records_.path(), owner, scratch_.path());
      EXPECT_FALSE(started.timedOut) << "the start " << start << " waited on the pipe at its mark:\n" << started.out;
      EXPECT_EQ(started.status, 0) << started.out;
      const testsupport::ToolResult stopped = Run("test-run", "stop", records_.path(), owner, scratch_.path());
      EXPECT_FALSE(stopped.timedOut) << stopped.out;
      EXPECT_EQ(stopped.status, 0) << stopped.out;
      if (started.timedOut || stopped.timedOut) break;
    }
  }
};

const bool kNamedPipesRegistered = testsupport::RegisterRowCases<TestRunNamedPipes, NamedPipe>(
    "TestRunNamedPipes", "NoScriptWaitsOnThem",
    {
        {"at every lock name of the first displays", {NamedPipe::kTheLocks, NamedPipe::kTheUser}},
        {"his own at the user's name", {NamedPipe::kTheUsersName, NamedPipe::kTheUser}},
        {"another's at the user's name", {NamedPipe::kTheUsersName, NamedPipe::kNobody}},
        {"another's folder at the user's name", {NamedPipe::kTheUsersName, NamedPipe::kNobody, true}},
        {"another's at the run's mark", {NamedPipe::kTheMark, NamedPipe::kNobody}},
        {"at the run's mark as it opens", {NamedPipe::kTheMark, NamedPipe::kTheUser}},
    },
    &TestRunNamedPipes::Body, __FILE__, __LINE__);

}  // namespace
