// The check at the end of a ctest run (tests/test-run), on runs of its own:
// it names what the run left (a process still running, anything in the run's
// own temporary folder, the socket its server made at a display of the run
// that no server holds), clears it and fails; what others make in the
// temporary folder meanwhile, an X server among them, and the dead socket of
// another server that took one of the run's display numbers since, it leaves
// alone. The run's folder is made in the test's TMPDIR, which stands for the
// machine's here. Runs on one tree at once keep apart, and so do their pools
// of shared servers (tests/shared-xvfb), each run told by its owner (ctest;
// here the test itself, or a stand-in).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessGroups.h"
#include "TestSupport.h"
#include "TestRuns.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

using testruns::kTests;
using testruns::Running;
using testruns::StandInOwner;
using testruns::VerdictLeft;

class TestRunCheck : public ::testing::Test {
 protected:
  // Under the Debian desktop's umask, which gives the user's group writing:
  // what the scripts make must not take it from the caller.
  void SetUp() override { umask_ = umask(002); }
  // What a failed case left of its run (its temporary folder, a server) is
  // cleared as a run cut short is, by a start, and that start's run by a stop.
  void TearDown() override {
    Check("start");
    Check("stop");
    umask(umask_);
  }
  testsupport::ToolResult Check(const std::string& action, const std::vector<std::string>& env = {}) {
    return testsupport::RunTool({kTests + "/test-run", action, records_.path()}, 60s, env, true);
  }
  // A command of the run, started as ctest starts a test: through display-wrap,
  // on the display named ("" for none, "private" for a server of its own).
  testsupport::ToolResult InRun(const std::string& command, const std::string& display,
                                const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"DUVUVU_TEST_RUN=" + records_.path(), "DUVUVU_TEST_DISPLAY=" + display,
                                    "T=" + kTests, "POOL=" + pool_.path()};
    all.insert(all.end(), env.begin(), env.end());
    return testsupport::RunTool({kTests + "/display-wrap", "/bin/sh", "-c", command}, 60s, all, true);
  }
  // The records of the run whose owner is that process, the test itself
  // (the scripts' parent) unless named.
  std::string RunRecords(pid_t owner = getpid()) const { return testruns::RunFolder(records_.path(), owner); }
  std::string Recorded(const std::string& name, const std::string& records = "") {
    std::string text = testsupport::ReadFile((records.empty() ? RunRecords() : records) + "/" + name);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The servers of the displays the run recorded that still run, and the
  // sockets they made (any, where none was told apart) that no server
  // listens on.
  static std::vector<std::string> DisplaysLeft(const std::string& recorded) {
    std::vector<std::string> left;
    const std::string sockets = testsupport::ReadFile("/proc/self/net/unix");
    std::istringstream lines(recorded);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string display, pid, identity;
      fields >> display >> pid >> identity;
      const std::string stat = testsupport::ReadFile("/proc/" + pid + "/stat");
      if (!stat.empty() && stat.find(") Z ") == std::string::npos) left.push_back("process " + pid);
      const std::string socket = "/tmp/.X11-unix/X" + display;
      const std::string now = testsupport::SocketFileIdentity(socket);
      const bool made = identity.empty() || identity == "-" || now == identity;
      if (!now.empty() && made && sockets.find(" " + socket + "\n") == std::string::npos) left.push_back(socket);
    }
    return left;
  }

  testsupport::TempDir records_;
  // A folder of pools of shared servers, for a pool a command of the run starts.
  testsupport::TempDir pool_;
  mode_t umask_ = 022;
};

struct Leftover {
  std::string command;  // run in the run
  std::string display;
  // What the check names, each; none when the run left nothing.
  std::vector<std::string> named;
};

class TestRunLeftovers : public TestRunCheck {
 public:
  void Body(const Leftover& row) {
    const testsupport::ToolResult started = Check("start");
    ASSERT_EQ(started.status, 0) << started.out;
    const std::string folder = Recorded("tmpdir");
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << started.out;
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::temp_directory_path());

    const testsupport::ToolResult ran = InRun(row.command, row.display);
    const std::string displays = Recorded("displays");
    const testsupport::ToolResult checked = Check("stop");
    EXPECT_EQ(checked.status, row.named.empty() ? 0 : 1) << checked.out << "\nthe run's command:\n" << ran.out;
    for (const std::string& named : row.named) EXPECT_NE(checked.out.find(named), std::string::npos) << checked.out;
    // Removed, whatever the verdict.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(testruns::ProcessesIn(folder), std::vector<pid_t>{}) << checked.out;
    EXPECT_EQ(DisplaysLeft(displays), std::vector<std::string>{});
    // The records keep the verdict alone, and a stop run again (ctest
    // --repeat) gives it again.
    const std::string verdict = VerdictLeft(RunRecords());
    EXPECT_FALSE(verdict.empty());
    EXPECT_EQ(verdict == "0\n", row.named.empty()) << verdict;
    const testsupport::ToolResult again = Check("stop");
    EXPECT_EQ(again.status, checked.status) << again.out;
    EXPECT_NE(again.out.find("judged by an earlier stop"), std::string::npos) << again.out;
    // Cleared by the next run's start once the owner has gone: here the
    // test's own next start.
    ASSERT_EQ(Check("start").status, 0);
    const std::string next = Recorded("tmpdir");
    EXPECT_NE(next, folder);
    EXPECT_EQ(Check("stop").status, 0);
    EXPECT_EQ(VerdictLeft(RunRecords()), "0\n");
  }
};

const bool kRegistered = testsupport::RegisterRowCases<TestRunLeftovers, Leftover>(
    "TestRunLeftovers", "TheCheckNamesAndRemovesThem",
    {
        {"a test that removed what it made", {"f=$(mktemp) && rm \"$f\"", "", {}}},
        {"a file in the run's folder", {"mktemp --suffix=.left-behind", "", {".left-behind"}}},
        {"a folder with files in it", {"d=$(mktemp -d) && touch \"$d/a-file-inside\"", "", {"a-file-inside"}}},
        {"a process left running", {"setsid sleep 600 </dev/null >/dev/null 2>&1 &", "", {"(sleep) still running"}}},
        // Ended, it starts another: the check looks again.
        {"a process that starts another as it is ended",
         {"setsid sh -c 'trap \"setsid sleep 600 </dev/null >/dev/null 2>&1 & exit 0\" TERM; "
          "while :; do sleep 0.1; done' </dev/null >/dev/null 2>&1 &",
          "",
          {"(sh) still running"}}},
        // A run started inside the run has its folder there.
        {"a process whose TMPDIR lies in the run's folder",
         {"d=$(mktemp -d) && TMPDIR=$d setsid sleep 600 </dev/null >/dev/null 2>&1 &", "", {"(sleep) still running"}}},
        // The check begins while the start is still making the pool: its
        // server, forked meanwhile, goes with it.
        {"a pool's start cut short by the check",
         {"DUVUVU_TEST_RUN_OWNER=$PPID DUVUVU_SHARED_DISPLAYS=1 setsid \"$T/shared-xvfb\" start \"$POOL\" "
          "</dev/null >/dev/null 2>&1 &",
          "",
          {"still running"}}},
        {"a server of its own that ended cleanly", {"xprop -root >/dev/null", "private", {}}},
        // Its wrapper killed: the server runs on.
        {"a server left running", {"kill -9 $PPID", "private", {"(Xvfb) still running"}}},
        // Told of no bus, libdbus starts one through dbus-launch on the display.
        {"a program that asks for the session bus on its display",
         {"dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.GetId",
          "private",
          {}}},
    },
    &TestRunLeftovers::Body, __FILE__, __LINE__);

using testruns::DisplaySocket;
using testruns::HoldDisplay;
using testruns::StaleDisplay;

// Whose a dead socket at a display the run recorded is, by the record: the
// run's where it is the socket its server made, or where none was told apart
// (a server that ended before it was recorded) and no other's lock lies
// there; another's where the run's server made another one. A server's lock
// goes with it where it names the run's server. A dead socket of a display
// the run never had is not judged.
struct RecordedSocket {
  enum Record { kMade, kNoneToldApart, kNumberAlone, kAnotherSince } record;
  enum Lock { kNoLock, kTheServers, kAnothers } lock;
  bool theRuns;
};

class TestRunStaleSockets : public TestRunCheck {
 public:
  void Body(const RecordedSocket& row) {
    ASSERT_EQ(Check("start").status, 0);
    const StaleDisplay stale(64000 + getpid() % 900);
    ASSERT_GE(stale.held, 0);
    ASSERT_GE(stale.number, 0);
    const StaleDisplay unrecorded(stale.number + 1);
    ASSERT_GE(unrecorded.held, 0);
    ASSERT_GE(unrecorded.number, 0);
    const std::string identity = testsupport::SocketFileIdentity(stale.path);
    ASSERT_FALSE(identity.empty());
    // The run's server, ended.
    const pid_t server = fork();
    if (server == 0) _exit(0);
    ASSERT_GT(server, 0);
    waitpid(server, nullptr, 0);
    const std::string display = std::to_string(stale.number);
    std::string line = display + " " + std::to_string(server) + " ";
    switch (row.record) {
      case RecordedSocket::kMade: line += identity; break;
      case RecordedSocket::kNoneToldApart: line += "-"; break;
      case RecordedSocket::kNumberAlone: line = display; break;
      case RecordedSocket::kAnotherSince: line += identity.substr(0, identity.find(':')) + ":1.000000000"; break;
    }
    ASSERT_TRUE(testsupport::WriteFile(RunRecords() + "/displays", line + "\n"));
    const std::string lock = stale.LockPath();
    const pid_t owner = row.lock == RecordedSocket::kTheServers ? server : getpid();
    if (row.lock != RecordedSocket::kNoLock) {
      ASSERT_TRUE(stale.Lock(owner));
    }

    const testsupport::ToolResult checked = Check("stop");
    EXPECT_EQ(checked.status, row.theRuns ? 1 : 0) << checked.out;
    EXPECT_EQ(checked.out.find("left by the run: " + stale.path) != std::string::npos, row.theRuns) << checked.out;
    EXPECT_EQ(checked.out.find("another server's, left alone: " + stale.path) != std::string::npos, !row.theRuns)
        << checked.out;
    EXPECT_EQ(std::filesystem::exists(stale.path), !row.theRuns);
    EXPECT_EQ(checked.out.find("left by the run: " + lock) != std::string::npos,
              row.lock == RecordedSocket::kTheServers)
        << checked.out;
    EXPECT_EQ(std::filesystem::exists(lock), row.lock == RecordedSocket::kAnothers);
    EXPECT_EQ(checked.out.find(unrecorded.path), std::string::npos) << checked.out;
    EXPECT_TRUE(std::filesystem::exists(unrecorded.path));
  }
};

const bool kStaleRegistered = testsupport::RegisterRowCases<TestRunStaleSockets, RecordedSocket>(
    "TestRunStaleSockets", "TheRunsAreRemovedAndFailTheRun",
    {
        {"the socket its server made", {RecordedSocket::kMade, RecordedSocket::kNoLock, true}},
        {"the socket and lock its server made", {RecordedSocket::kMade, RecordedSocket::kTheServers, true}},
        {"none told apart", {RecordedSocket::kNoneToldApart, RecordedSocket::kNoLock, true}},
        {"none told apart, under its server's lock",
         {RecordedSocket::kNoneToldApart, RecordedSocket::kTheServers, true}},
        {"none told apart, under another's lock", {RecordedSocket::kNoneToldApart, RecordedSocket::kAnothers, false}},
        {"a number alone", {RecordedSocket::kNumberAlone, RecordedSocket::kNoLock, true}},
        {"another socket since", {RecordedSocket::kAnotherSince, RecordedSocket::kNoLock, false}},
        {"another socket since, under another's lock",
         {RecordedSocket::kAnotherSince, RecordedSocket::kAnothers, false}},
    },
    &TestRunStaleSockets::Body, __FILE__, __LINE__);

// As the run's servers record themselves once they listen: with the identity
// of the socket at their number, and the folders its socket and lock lie in
// as the run sees them; "none" for the lock's where the server made none
// (-displayfd makes none), else a lock of another's at its number would be
// named.
class TestRunRecordsAServer : public TestRunCheck {
 public:
  void Body(const bool& locked) {
    ASSERT_EQ(Check("start").status, 0);
    const StaleDisplay made(64000 + getpid() % 900);
    ASSERT_GE(made.number, 0);
    const std::string number = std::to_string(made.number);
    if (locked) {
      ASSERT_TRUE(made.Lock(getpid()));
    }
    const testsupport::ToolResult recorded = testsupport::RunTool(
        {kTests + "/test-run", "record", RunRecords(), number, std::to_string(getpid())}, 60s, {}, true);
    if (locked) unlink(made.LockPath().c_str());
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    std::string folders;
    for (const char* folder : {"/tmp/.X11-unix", "/tmp"}) {
      struct stat info {};
      ASSERT_EQ(stat(folder, &info), 0) << folder;
      folders += " " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    if (!locked) folders = folders.substr(0, folders.rfind(' ')) + " none";
    EXPECT_EQ(Recorded("displays"),
              number + " " + std::to_string(getpid()) + " " + testsupport::SocketFileIdentity(made.path) + folders);
  }
};

const bool kRecordsRegistered =
    testsupport::RegisterRowCases<TestRunRecordsAServer, bool>("TestRunRecordsAServer", "WithTheSocketItMade",
                                                               {
                                                                   {"that made a lock", true},
                                                                   {"that made none", false},
                                                               },
                                                               &TestRunRecordsAServer::Body, __FILE__, __LINE__);

// A case of the run killed midway (ctest's timeout, a player's ^C) after it
// made a dead socket of its own, under a lock or not: the run's check clears
// them as it clears what the run's servers leave, for nothing else will. So
// it does where the case recorded them with a run of its own, started inside
// the run as the harness's own cases start theirs, in the run's folder.
struct KilledCase {
  enum Lock { kNoLock, kItsOwn, kOfAServerItEnded } lock;
  bool inARunOfItsOwn = false;
};

class TestRunKilledCase : public TestRunCheck {
 public:
  void Body(const KilledCase& row) {
    ASSERT_EQ(Check("start").status, 0);
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    std::string records = RunRecords();
    const std::string folder = Recorded("tmpdir");
    const pid_t killed = fork();
    if (killed == 0) {
      close(told[0]);
      if (row.inARunOfItsOwn) {
        // Its folder of runs in the run's folder, as display-wrap gives the
        // case the run's folder for its TMPDIR.
        const std::string runs = folder + "/case-runs";
        if (mkdir(runs.c_str(), 0700) != 0 ||
            testsupport::RunTool({kTests + "/test-run", "start", runs}, 60s,
                                 {"TMPDIR=" + folder, "DUVUVU_TEST_RUN_OWNER=" + std::to_string(getpid())}, true)
                    .status != 0)
          _exit(1);
        records = testruns::RunFolder(runs, getpid());
      }
      setenv("DUVUVU_TEST_RUN", records.c_str(), 1);
      const testruns::StaleDisplay stale(64000 + getpid() % 900);
      if (stale.number < 0) _exit(1);
      pid_t owner = getpid();
      if (row.lock == KilledCase::kOfAServerItEnded) {
        if ((owner = fork()) == 0) _exit(0);
        waitpid(owner, nullptr, 0);
      }
      if (row.lock != KilledCase::kNoLock && !stale.Lock(owner)) _exit(1);
      const std::string number = std::to_string(stale.number) + "\n";
      if (write(told[1], number.data(), number.size()) != static_cast<ssize_t>(number.size())) _exit(1);
      raise(SIGKILL);
    }
    close(told[1]);
    ASSERT_GT(killed, 0);
    char text[16] = {};
    const ssize_t got = read(told[0], text, sizeof text - 1);
    close(told[0]);
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_GT(got, 0) << "the case made no dead socket: status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string path = testruns::DisplaySocket(std::atoi(text));
    const std::string lock = "/tmp/.X" + std::to_string(std::atoi(text)) + "-lock";
    const std::string identity = testsupport::SocketFileIdentity(path);
    const std::string locked = testsupport::ReadFile(lock);

    const testsupport::ToolResult checked = Check("stop");
    EXPECT_EQ(checked.status, 1) << checked.out;
    EXPECT_NE(checked.out.find("left by the run: " + path), std::string::npos) << checked.out;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(checked.out.find("left by the run: " + lock) != std::string::npos, row.lock != KilledCase::kNoLock)
        << checked.out;
    EXPECT_FALSE(std::filesystem::exists(lock));
    if (!identity.empty() && testsupport::SocketFileIdentity(path) == identity) unlink(path.c_str());
    if (!locked.empty() && testsupport::ReadFile(lock) == locked) unlink(lock.c_str());
  }
};

const bool kKilledRegistered = testsupport::RegisterRowCases<TestRunKilledCase, KilledCase>(
    "TestRunKilledCase", "ItsDeadSocketIsClearedByTheRunsCheck",
    {
        {"alone", {KilledCase::kNoLock}},
        {"under its own lock", {KilledCase::kItsOwn}},
        {"under the lock of a server it ended", {KilledCase::kOfAServerItEnded}},
        {"recorded with a run of its own", {KilledCase::kNoLock, true}},
        {"under its own lock, recorded with a run of its own", {KilledCase::kItsOwn, true}},
    },
    &TestRunKilledCase::Body, __FILE__, __LINE__);

// A server of the run that no wrapper recorded (its wrapper cut short as it
// started), stopped so that it cannot end when asked: the check kills it,
// and the socket it leaves is cleared as the run's, for the check recorded
// it before it ended it.
TEST_F(TestRunCheck, AServerItMustKillIsRecordedFirst) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  ASSERT_EQ(Check("start").status, 0);
  const testsupport::ToolResult ran = InRun(
      "f=$(mktemp) && { setsid Xvfb -displayfd 3 -screen 0 64x64x24 -nolisten tcp 3>\"$f\" </dev/null "
      ">/dev/null 2>&1 & } && while ! grep -q . \"$f\"; do sleep 0.05; done && kill -STOP $! && "
      "echo \"$! $(cat \"$f\")\" && rm \"$f\"",
      "");
  std::istringstream said(ran.out);
  pid_t server = -1;
  int number = -1;
  said >> server >> number;
  ASSERT_TRUE(server > 0 && number >= 0) << ran.out;
  const std::string path = DisplaySocket(number);
  const std::string identity = testsupport::SocketFileIdentity(path);
  ASSERT_EQ(testsupport::ReadFile("/proc/" + std::to_string(server) + "/comm"), "Xvfb\n") << ran.out;
  ASSERT_EQ(Recorded("displays"), "");

  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 1) << checked.out;
  EXPECT_NE(checked.out.find("(Xvfb) still running"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("left by the run: " + path), std::string::npos) << checked.out;
  EXPECT_FALSE(Running(server));
  EXPECT_NE(testsupport::SocketFileIdentity(path), identity) << path << " left";
  if (Running(server)) kill(server, SIGKILL);
  if (!identity.empty() && testsupport::SocketFileIdentity(path) == identity) unlink(path.c_str());
}

// The run's guard of display numbers gone midway (killed, say): from then on
// the run's X servers could take the numbers of live servers outside its
// network namespace. display-wrap starts no test of the run, and the run's
// stop says so and fails.
TEST_F(TestRunCheck, AGuardGoneMidRunIsSaid) {
  ASSERT_EQ(Check("start").status, 0);
  std::istringstream line(Recorded("guard"));
  pid_t guard = -1;
  line >> guard;
  ASSERT_GT(guard, 0) << Recorded("guard");
  ASSERT_EQ(kill(guard, SIGKILL), 0);
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       Running(guard) && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(Running(guard));
  const std::string gone = "guard of display numbers (process " + std::to_string(guard) + ")";

  const testsupport::ToolResult ran = InRun("echo the test ran", "");
  EXPECT_EQ(ran.status, 1) << ran.out;
  EXPECT_EQ(ran.out.find("the test ran"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find(gone + " has gone"), std::string::npos) << ran.out;
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 1) << checked.out;
  EXPECT_NE(checked.out.find(gone + " had ended before the run's stop"), std::string::npos) << checked.out;
}

// A display number of the run, taken once its server had ended by another
// one outside the run, killed hard: the dead socket there is the other's. The
// check passes and leaves it (removed here). The number is one far above
// those servers started with -displayfd scan for, which would take it the
// moment it is free.
TEST_F(TestRunCheck, LeavesTheDeadSocketOfAnotherServerAtOneOfItsNumbers) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  ASSERT_EQ(Check("start").status, 0);
  const testsupport::TempDir scratch;
  std::string path, left;
  pid_t other = -1;
  int held = -1;
  // An Xvfb at the number, listening; -1 where it ended first (the number
  // taken meanwhile).
  const auto serve = [&](int number, const char* log) {
    const pid_t server = testsupport::SpawnInGroup(
        {"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
        {"PATH=/usr/bin:/bin"}, scratch / log, SIGTERM);
    if (server <= 0) return pid_t{-1};
    for (const auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
      if (waitpid(server, nullptr, WNOHANG) != 0) return pid_t{-1};
      if (testsupport::ReadFile("/proc/self/net/unix").find(" " + DisplaySocket(number) + "\n") != std::string::npos)
        return server;
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    return pid_t{-1};
  };
  // Tests that make stale sockets of their own take high numbers too.
  for (int number = 63000 + getpid() % 900, tries = 0; tries < 20 && held < 0; ++number, ++tries) {
    path = DisplaySocket(number);
    if (access(path.c_str(), F_OK) == 0) continue;
    // The run's server, recorded as it listens, then ended as servers end.
    const pid_t ours = serve(number, "ours.log");
    if (ours < 0) continue;
    const testsupport::ToolResult recorded = testsupport::RunTool(
        {kTests + "/test-run", "record", RunRecords(), std::to_string(number), std::to_string(ours)}, 60s, {}, true);
    kill(ours, SIGTERM);
    waitpid(ours, nullptr, 0);
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    // The keymap an X server compiles as it starts, in a folder of the
    // machine's, removed once it has read it: a server killed before then
    // leaves it there for good.
    std::vector<std::string> keymaps;
    for (const char* folder : {"/var/lib/xkb/", "/tmp/"}) {
      const std::string keymap = folder + std::string("server-") + std::to_string(number) + ".xkm";
      if (access(keymap.c_str(), F_OK) != 0) keymaps.push_back(keymap);
    }
    other = serve(number, "xvfb.log");
    if (other < 0) continue;
    // Where this case is killed from here on, the run's check clears what
    // the other leaves.
    ASSERT_TRUE(testruns::RecordWithTheRun(number, other));
    left = testsupport::SocketFileIdentity(path);
    EXPECT_TRUE(testruns::ServerAnswers(number, 60s)) << testsupport::ReadFile(scratch / "xvfb.log");
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    for (const std::string& keymap : keymaps) {
      EXPECT_NE(access(keymap.c_str(), F_OK), 0) << "the killed server left " << keymap;
      unlink(keymap.c_str());
    }
    if (!left.empty()) held = HoldDisplay(path);
    if (held >= 0 && testsupport::SocketFileIdentity(path) != left) {
      close(held);
      held = -1;
    }
    // That try's killed server's socket, where the number is not kept.
    if (held < 0 && !left.empty() && testsupport::SocketFileIdentity(path) == left) unlink(path.c_str());
    // Its lock, where the number went to another that makes none.
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (held < 0 && std::atoi(testsupport::ReadFile(lock).c_str()) == other) unlink(lock.c_str());
  }
  ASSERT_GE(held, 0) << "no number of the run stayed free for another server\n"
                     << testsupport::ReadFile(scratch / "xvfb.log");
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("another server's, left alone: " + path), std::string::npos) << checked.out;
  EXPECT_EQ(testsupport::SocketFileIdentity(path), left);
  const std::string lock = "/tmp/.X" + path.substr(path.rfind('X') + 1) + "-lock";
  EXPECT_EQ(std::atoi(testsupport::ReadFile(lock).c_str()), other);
  if (testsupport::SocketFileIdentity(path) == left) unlink(path.c_str());
  if (std::atoi(testsupport::ReadFile(lock).c_str()) == other) unlink(lock.c_str());
  close(held);
}

// What others make meanwhile is theirs: a file in the temporary folder and an
// X server, running through the check.
TEST_F(TestRunCheck, LeavesWhatOthersMakeMeanwhile) {
  const testsupport::ToolResult started = Check("start");
  ASSERT_EQ(started.status, 0) << started.out;
  const testsupport::TempDir others;
  ASSERT_TRUE(testsupport::WriteFile(others / "theirs", "x"));
  // The run's owner named: the check's parent here is the shell.
  const testsupport::ToolResult checked =
      testsupport::RunTool({kTests + "/xvfb-wrap", "sh", "-c",
                            "'" + kTests + "/test-run' stop '" + records_.path() +
                                "' && test -S /tmp/.X11-unix/X${DISPLAY#:} && echo the server stands"},
                           60s, {"DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER=" + std::to_string(getpid())}, true);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("the server stands"), std::string::npos) << checked.out;
  EXPECT_EQ(testsupport::ReadFile(others / "theirs"), "x");
  EXPECT_EQ(VerdictLeft(RunRecords()), "0\n");
}

// A run cut short, its check never run (its ctest gone), is cleared when the
// next one starts.
TEST_F(TestRunCheck, ANewRunClearsOneCutShort) {
  StandInOwner cutOwner;
  ASSERT_EQ(Check("start", {cutOwner.Env()}).status, 0);
  const std::string cut = Recorded("tmpdir", RunRecords(cutOwner.pid));
  ASSERT_TRUE(testsupport::WriteFile(cut + "/left", "x"));
  const std::string cutRecords = RunRecords(cutOwner.pid);
  cutOwner.End();
  const testsupport::ToolResult started = Check("start");
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_NE(started.out.find("clearing what an earlier run, cut short, left"), std::string::npos) << started.out;
  EXPECT_NE(started.out.find("left by the run: " + cut + "/left"), std::string::npos) << started.out;
  EXPECT_FALSE(std::filesystem::exists(cut)) << started.out;
  EXPECT_FALSE(std::filesystem::exists(cutRecords)) << started.out;
  const std::string folder = Recorded("tmpdir");
  EXPECT_NE(folder, cut);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// Records a run cut short left where runs kept them before each user had a
// folder, in the tree's folder of runs itself: that folder is the user's
// alone here, so the next start clears them as its own user's.
TEST_F(TestRunCheck, ARunCutShortInTheLayoutBeforeUsersIsCleared) {
  StandInOwner cutOwner;
  ASSERT_EQ(Check("start", {cutOwner.Env()}).status, 0);
  const std::filesystem::path records = RunRecords(cutOwner.pid);
  const std::string cut = Recorded("tmpdir", records);
  ASSERT_TRUE(testsupport::WriteFile(cut + "/left", "x"));
  const std::string before = records_ / records.filename().string();
  std::filesystem::rename(records, before);
  // As the scripts of that layout left the tree's folder: the user's alone.
  ASSERT_EQ(chmod(records_.path().c_str(), 0755), 0);
  cutOwner.End();
  const testsupport::ToolResult started = Check("start");
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_NE(started.out.find("left by the run: " + cut + "/left"), std::string::npos) << started.out;
  EXPECT_FALSE(std::filesystem::exists(cut)) << started.out;
  EXPECT_FALSE(std::filesystem::exists(before)) << started.out;
  EXPECT_EQ(Check("stop").status, 0);
}

// A run with no records at its stop cannot be judged: its records went
// while it ran (another start took it for one cut short, say), or its start
// never ran (ctest -FS leaves it out). The stop fails, and says what may
// have happened, rather than passing on nothing.
struct NoRecords {
  bool started;
};

class TestRunStopWithoutRecords : public TestRunCheck {
 public:
  void Body(const NoRecords& row) {
    if (row.started) {
      ASSERT_EQ(Check("start").status, 0);
      std::filesystem::remove_all(Recorded("tmpdir"));
      std::filesystem::remove_all(RunRecords());
    }
    const testsupport::ToolResult checked = Check("stop");
    EXPECT_EQ(checked.status, 1) << checked.out;
    for (const char* named :
         {"no records of the run", "its start did not run", "failed", "another start took the run for one cut short"})
      EXPECT_NE(checked.out.find(named), std::string::npos) << named << "\n" << checked.out;
    EXPECT_FALSE(std::filesystem::exists(RunRecords()));
  }
};

const bool kNoRecordsRegistered = testsupport::RegisterRowCases<TestRunStopWithoutRecords, NoRecords>(
    "TestRunStopWithoutRecords", "FailsSayingWhy",
    {
        {"its records gone while it ran", {true}},
        {"its start never ran", {false}},
    },
    &TestRunStopWithoutRecords::Body, __FILE__, __LINE__);

// ctest --repeat runs the start again before any test of the run: the
// second start clears what the first made, as its own, and says so.
TEST_F(TestRunCheck, AStartRunAgainClearsWhatItsFirstMade) {
  const testsupport::ToolResult first = Check("start");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string folder = Recorded("tmpdir");
  const testsupport::ToolResult again = Check("start");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("the run's start runs again"), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("cut short"), std::string::npos) << again.out;
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_NE(Recorded("tmpdir"), folder);
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 0) << checked.out;
}

// The run's guard of display numbers (tests/display-guard) lasts from its
// start to its stop, recorded by its id and start time; a start run again
// ends the first's. It is the run's own helper: no stop names it.
TEST_F(TestRunCheck, TheRunsGuardLastsFromItsStartToItsStop) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const auto guard = [&] {
    std::istringstream line(Recorded("guard"));
    pid_t pid = -1;
    std::string start;
    line >> pid >> start;
    return pid > 0 && testruns::StartTick(pid) == start &&
                   testsupport::ReadFile("/proc/" + std::to_string(pid) + "/comm") == "display-guard\n"
               ? pid
               : -1;
  };
  ASSERT_EQ(Check("start").status, 0);
  const pid_t first = guard();
  ASSERT_GT(first, 0) << Recorded("guard");
  EXPECT_TRUE(Running(first));
  ASSERT_EQ(Check("start").status, 0);
  const pid_t second = guard();
  ASSERT_GT(second, 0) << Recorded("guard");
  EXPECT_FALSE(Running(first));
  const testsupport::ToolResult stopped = Check("stop");
  EXPECT_EQ(stopped.status, 0) << stopped.out;
  EXPECT_EQ(stopped.out.find("display-guard"), std::string::npos) << stopped.out;
  EXPECT_FALSE(Running(second));
  EXPECT_EQ(VerdictLeft(RunRecords()), "0\n");
}

// Records a run of another PID namespace made under the names runs took
// before they held the namespace (run.PID.START), its owner's id and start
// time this run's: they are that run's, and this run starts and stops beside
// them without touching them.
TEST_F(TestRunCheck, RecordsOfAnotherNamespaceNamedAsBeforeStay) {
  const testsupport::TempDir theirs;
  ASSERT_TRUE(testsupport::WriteFile(theirs / "in-use", "x"));
  const std::string users = records_ / testruns::UserFolder();
  const std::string records = users + "/run." + std::to_string(getpid()) + "." + testruns::StartTick(getpid());
  ASSERT_EQ(mkdir(users.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::WriteFile(records + "/namespace", "pid:[1]\n"));
  ASSERT_TRUE(testsupport::WriteFile(records + "/tmpdir", theirs.path() + "\n"));
  for (const char* action : {"start", "stop"}) {
    const testsupport::ToolResult result = Check(action);
    EXPECT_EQ(result.status, 0) << action << ": " << result.out;
    EXPECT_EQ(testsupport::ReadFile(theirs / "in-use"), "x") << action;
    EXPECT_EQ(Recorded("tmpdir", records), theirs.path()) << action;
  }
  EXPECT_EQ(VerdictLeft(RunRecords()), "0\n");
}

// The temporary folder a start made, as it says.
std::string FolderOf(const testsupport::ToolResult& started) {
  const std::string said = "the run's temporary folder is ";
  const size_t at = started.out.find(said);
  if (at == std::string::npos) return "";
  const size_t from = at + said.size();
  return started.out.substr(from, started.out.find('\n', from) - from);
}

// Another run on the tree, with a file in its folder and a process running,
// as a second starts, leaves and ends: it is the second's to clear where its
// owner has gone, ended or its id taken by a later process, and otherwise
// its own check's alone.
struct OtherRun {
  enum Owner { kRunning, kEnded, kIdTakenSince } owner;
  bool cutShort;
};

class TestRunNeighbours : public TestRunCheck {
 public:
  void TearDown() override {
    // Whatever a failed case left: the stand-ins' runs, now cut short.
    first_.End();
    second_.End();
    TestRunCheck::TearDown();
  }

  void Body(const OtherRun& row) {
    ASSERT_GT(first_.pid, 0);
    ASSERT_GT(second_.pid, 0);
    const testsupport::ToolResult firstStarted = Check("start", {first_.Env()});
    ASSERT_EQ(firstStarted.status, 0) << firstStarted.out;
    const std::string firstFolder = FolderOf(firstStarted);
    ASSERT_TRUE(std::filesystem::is_directory(firstFolder)) << firstStarted.out;
    const testsupport::ToolResult firstRan =
        InRun("mktemp --suffix=.left-by-the-first >/dev/null; setsid sleep 600 </dev/null >/dev/null 2>&1 &", "",
              {first_.Env()});
    ASSERT_EQ(firstRan.status, 0) << firstRan.out;
    if (row.owner == OtherRun::kEnded) first_.End();
    if (row.owner == OtherRun::kIdTakenSince) {
      // Its name's start time another than the process's with that id now.
      const std::filesystem::path records = RunRecords(first_.pid);
      const std::string name = records.filename();
      const size_t namespaceAt = name.rfind('.');
      std::error_code error;
      std::filesystem::rename(
          records, records.parent_path() / (name.substr(0, namespaceAt) + "1" + name.substr(namespaceAt)), error);
      ASSERT_FALSE(error) << records << ": " << error.message();
    }

    const testsupport::ToolResult secondStarted = Check("start", {second_.Env()});
    ASSERT_EQ(secondStarted.status, 0) << secondStarted.out;
    const std::string secondFolder = FolderOf(secondStarted);
    ASSERT_TRUE(std::filesystem::is_directory(secondFolder)) << secondStarted.out;
    EXPECT_NE(secondFolder, firstFolder);
    EXPECT_EQ(secondStarted.out.find("cut short") != std::string::npos, row.cutShort) << secondStarted.out;
    for (const char* named : {".left-by-the-first", "(sleep) still running"})
      EXPECT_EQ(secondStarted.out.find(named) != std::string::npos, row.cutShort) << secondStarted.out;
    EXPECT_EQ(std::filesystem::exists(firstFolder), !row.cutShort) << secondStarted.out;

    const testsupport::ToolResult secondRan = InRun("mktemp --suffix=.left-by-the-second", "", {second_.Env()});
    EXPECT_EQ(secondRan.out.rfind(secondFolder + "/", 0), 0u) << secondRan.out;
    const testsupport::ToolResult secondChecked = Check("stop", {second_.Env()});
    EXPECT_EQ(secondChecked.status, 1) << secondChecked.out;
    EXPECT_NE(secondChecked.out.find(".left-by-the-second"), std::string::npos) << secondChecked.out;
    for (const char* other : {".left-by-the-first", "sleep"})
      EXPECT_EQ(secondChecked.out.find(other), std::string::npos) << secondChecked.out;
    EXPECT_FALSE(std::filesystem::exists(secondFolder));
    EXPECT_EQ(std::filesystem::exists(firstFolder), !row.cutShort);
    if (row.cutShort) return;

    const testsupport::ToolResult firstChecked = Check("stop", {first_.Env()});
    EXPECT_EQ(firstChecked.status, 1) << firstChecked.out;
    for (const char* named : {".left-by-the-first", "(sleep) still running"})
      EXPECT_NE(firstChecked.out.find(named), std::string::npos) << firstChecked.out;
    EXPECT_EQ(firstChecked.out.find(".left-by-the-second"), std::string::npos) << firstChecked.out;
    EXPECT_FALSE(std::filesystem::exists(firstFolder));
  }

 private:
  StandInOwner first_, second_;
};

const bool kNeighboursRegistered = testsupport::RegisterRowCases<TestRunNeighbours, OtherRun>(
    "TestRunNeighbours", "ARunStartedBesideAnother",
    {
        {"whose owner runs", {OtherRun::kRunning, false}},
        {"whose owner has ended", {OtherRun::kEnded, true}},
        {"whose owner id went to a later process", {OtherRun::kIdTakenSince, true}},
    },
    &TestRunNeighbours::Body, __FILE__, __LINE__);

// The shared Xvfb pools of runs on one tree: a start stops those of runs cut
// short, and a stop its own run's alone.
class TestRunPools : public ::testing::Test {
 protected:
  // As TestRunCheck: the Debian desktop's umask.
  void SetUp() override { umask_ = umask(002); }
  void TearDown() override {
    umask(umask_);
    for (const pid_t server : servers_) {
      if (testsupport::ReadFile("/proc/" + std::to_string(server) + "/comm") != "Xvfb\n") continue;
      kill(server, SIGTERM);
      EXPECT_TRUE(Ends(server)) << "Xvfb " << server;
    }
  }
  // The pool's one server, as the start says.
  pid_t Start(const StandInOwner& owner) {
    const testsupport::ToolResult started = Pool("start", owner);
    EXPECT_EQ(started.status, 0) << started.out;
    const size_t at = started.out.find(", process ");
    if (started.status != 0 || at == std::string::npos) return -1;
    servers_.push_back(std::atoi(started.out.c_str() + at + 10));
    return servers_.back();
  }
  testsupport::ToolResult Pool(const std::string& action, const StandInOwner& owner) {
    return testsupport::RunTool({kTests + "/shared-xvfb", action, folder_.path()}, 60s,
                                {"DUVUVU_SHARED_DISPLAYS=1", owner.Env()}, true);
  }
  // Not the test's child: ended once a zombie.
  static bool Ends(pid_t pid) {
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         Running(pid) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(20ms);
    return !Running(pid);
  }

  testsupport::TempDir folder_;
  std::vector<pid_t> servers_;
  mode_t umask_ = 022;
};

TEST_F(TestRunPools, AStartStopsOnlyThoseOfRunsCutShort) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  StandInOwner going, cut, next;
  const pid_t goingServer = Start(going);
  const pid_t cutServer = Start(cut);
  ASSERT_GT(goingServer, 0);
  ASSERT_GT(cutServer, 0);
  cut.End();
  const pid_t nextServer = Start(next);
  ASSERT_GT(nextServer, 0);
  EXPECT_TRUE(Ends(cutServer));
  EXPECT_TRUE(Running(goingServer));

  const testsupport::ToolResult nextStopped = Pool("stop", next);
  EXPECT_EQ(nextStopped.status, 0) << nextStopped.out;
  EXPECT_TRUE(Ends(nextServer));
  EXPECT_TRUE(Running(goingServer));
  const testsupport::ToolResult goingStopped = Pool("stop", going);
  EXPECT_EQ(goingStopped.status, 0) << goingStopped.out;
  EXPECT_TRUE(Ends(goingServer));
  EXPECT_EQ(testruns::RunsIn(folder_.path()), std::vector<std::string>{});
}

// A pool left by a run cut short whose next runs started no pool, its
// servers ended by test-run's start: the ids in it may since have gone to
// another run's server. A later start ends only the pool's own, each told by
// its id and start time.
struct LeftPoolId {
  enum Kind { kIdAlone, kAnotherStart } kind;
};

class TestRunLeftPools : public TestRunPools {
 public:
  void Body(const LeftPoolId& row) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    StandInOwner cut, next;
    const std::string pool = testruns::RunFolder(folder_.path(), cut.pid);
    cut.End();
    // Another run's server, under an id the cut run's pool names.
    const testruns::OutsideServer server;
    ASSERT_TRUE(server.started);
    // The user's folder as the scripts make it: his alone.
    const std::string users = folder_ / testruns::UserFolder();
    ASSERT_EQ(mkdir(users.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(pool.c_str(), 0700), 0);
    const std::string id = std::to_string(server.pid);
    ASSERT_TRUE(testsupport::WriteFile(pool + "/pid.0", row.kind == LeftPoolId::kIdAlone ? id + "\n" : id + " 1\n"));
    ASSERT_TRUE(testsupport::WriteFile(pool + "/servers", "1\n"));

    const pid_t nextServer = Start(next);
    EXPECT_GT(nextServer, 0);
    EXPECT_FALSE(std::filesystem::exists(pool));
    EXPECT_TRUE(server.Runs()) << "another run's server was ended";
    EXPECT_EQ(Pool("stop", next).status, 0);
  }
};

const bool kLeftPoolsRegistered = testsupport::RegisterRowCases<TestRunLeftPools, LeftPoolId>(
    "TestRunLeftPools", "AStartEndsNoServerThatTookAnIdOfTheirs",
    {
        {"an id alone, as pools kept them before", {LeftPoolId::kIdAlone}},
        {"an id under another start time", {LeftPoolId::kAnotherStart}},
    },
    &TestRunLeftPools::Body, __FILE__, __LINE__);

// The stand-in for a run's ctest is the program it runs once the
// constructor returns: a start asked about it then reads its namespace, which
// a child that became nobody hides until its exec.
TEST(TestRunStandIn, ReturnsOnceItsExecIsDone) {
  std::vector<bool> users = {false};
  if (testsupport::WhyNoOtherUser().empty()) users.push_back(true);
  for (const bool asNobody : users) {
    for (int made = 0; made < 20; ++made) {
      StandInOwner owner(asNobody);
      ASSERT_GT(owner.pid, 0);
      EXPECT_EQ(testsupport::ReadFile("/proc/" + std::to_string(owner.pid) + "/comm"), "sleep\n")
          << (asNobody ? "as nobody, " : "") << "the stand-in " << made;
    }
  }
}

// What unshare says where the kernel refuses the namespaces asked is a reason
// to skip; anything else is a fault, and fails.
struct UnshareSaid {
  testsupport::ToolResult tried;
  bool refused;
};

void JudgesWhatUnshareSaid(const UnshareSaid& row) { EXPECT_EQ(testruns::RefusedByTheKernel(row.tried), row.refused); }

const bool kUnshareSaidRegistered = testsupport::RegisterRowCases<UnshareSaid>(
    "TestRunNamespaceProbe", "TellsTheKernelsRefusal",
    {
        {"user namespaces refused", {{true, false, 1, "unshare: unshare failed: Operation not permitted\n"}, true}},
        {"a kind the kernel has not", {{true, false, 1, "unshare: unshare failed: Invalid argument\n"}, true}},
        {"the user namespaces' limit", {{true, false, 1, "unshare: unshare failed: No space left on device\n"}, true}},
        {"the map refused",
         {{true, false, 1, "unshare: write failed /proc/self/uid_map: Operation not permitted\n"}, true}},
        {"a proc not to be mounted", {{true, false, 1, "unshare: mount /proc failed: Permission denied\n"}, true}},
        {"a mount refused, as mount says it",
         {{true, false, 32,
           "mount: /tmp: permission denied.\n       dmesg(1) may have more information after failed mount system "
           "call.\n"},
          true}},
        {"a mount option this kernel has not",
         {{true, false, 32,
           "mount: /proc: wrong fs type, bad option, bad superblock on proc, missing codepage or helper program, or "
           "other error.\n"},
          true}},
        {"a mount that failed on a path", {{true, false, 32, "mount: /nowhere: mount point does not exist.\n"}, false}},
        {"a probe timed out", {{true, true, -1, ""}, false}},
        {"unshare missing", {{false, false, -1, ""}, false}},
        {"an option it does not know", {{true, false, 1, "unshare: unrecognized option '--no-such'\n"}, false}},
        {"the command inside broken", {{true, false, 127, "sh: 1: echo: not found\n"}, false}},
        {"a refusal said by another program", {{true, false, 1, "sh: cannot open x: Permission denied\n"}, false}},
    },
    &JudgesWhatUnshareSaid, __FILE__, __LINE__);

TEST(TestRunNamespaceProbe, FailsWhereTheProbeBreaks) {
  std::string why;
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(testruns::Unshare({"--no-such-option"}, false, &why).empty()), "broke");
}

}  // namespace
