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
#include <gtest/gtest.h>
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
#include <future>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessGroups.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

const std::string kTests = DUVUVU_TESTS_DIR;

extern "C" char** environ;

// Whether the process runs: there, and not a zombie.
bool Running(pid_t pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

// A stand-in for a run's ctest, named to the scripts in DUVUVU_TEST_RUN_OWNER.
struct StandInOwner {
  pid_t pid = -1;
  StandInOwner() {
    char sleep[] = "sleep", forever[] = "600";
    char* argv[] = {sleep, forever, nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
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
std::string VerdictLeft(const std::string& records) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(records, error), end; !error && entry != end; entry.increment(error))
    names.push_back(entry->path().filename());
  std::sort(names.begin(), names.end());
  if (error || names != std::vector<std::string>{"namespace", "stopped"}) return "";
  return testsupport::ReadFile(records + "/stopped");
}

class TestRunCheck : public ::testing::Test {
 protected:
  testsupport::ToolResult Check(const std::string& action, const std::vector<std::string>& env = {}) {
    return testsupport::RunTool({kTests + "/test-run", action, records_.path()}, 60s, env, true);
  }
  // A command of the run, started as ctest starts a test: through display-wrap,
  // on the display named ("" for none, "private" for a server of its own).
  testsupport::ToolResult InRun(const std::string& command, const std::string& display,
                                const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"DUVUVU_TEST_RUN=" + records_.path(), "DUVUVU_TEST_DISPLAY=" + display};
    all.insert(all.end(), env.begin(), env.end());
    return testsupport::RunTool({kTests + "/display-wrap", "/bin/sh", "-c", command}, 60s, all, true);
  }
  // The records of the run whose owner is that process, the test itself
  // (the scripts' parent) unless named: after its id and start time.
  std::string RunRecords(pid_t owner = getpid()) const {
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(owner) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string start;
    for (int field = 3; field <= 22; ++field) fields >> start;
    return records_ / ("run." + std::to_string(owner) + "." + start);
  }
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
    const std::string sockets = testsupport::ReadFile("/proc/net/unix");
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

// Holds a display number as an X server does first, by binding the abstract
// name of its socket; the bound socket, or -1 where the number is taken.
int HoldDisplay(const std::string& path) {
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

std::string DisplaySocket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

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
    const std::string lock = "/tmp/.X" + display + "-lock";
    const pid_t owner = row.lock == RecordedSocket::kTheServers ? server : getpid();
    if (row.lock != RecordedSocket::kNoLock) {
      char text[16];
      std::snprintf(text, sizeof text, "%10d\n", owner);
      ASSERT_TRUE(testsupport::WriteFile(lock, text));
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
    if (std::atoi(testsupport::ReadFile(lock).c_str()) == owner) unlink(lock.c_str());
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
// of the socket at their number.
TEST_F(TestRunCheck, RecordsTheSocketItsServerMade) {
  const StaleDisplay made(64000 + getpid() % 900);
  ASSERT_GE(made.number, 0);
  const std::string number = std::to_string(made.number);
  const testsupport::ToolResult recorded = testsupport::RunTool(
      {kTests + "/test-run", "record", records_.path(), number, std::to_string(getpid())}, 60s, {}, true);
  ASSERT_EQ(recorded.status, 0) << recorded.out;
  EXPECT_EQ(Recorded("displays", records_.path()),
            number + " " + std::to_string(getpid()) + " " + testsupport::SocketFileIdentity(made.path));
}

// A display number of the run, taken once its server had ended by another
// one outside the run, killed hard: the dead socket there is the other's. The
// check passes and leaves it (removed here).
TEST_F(TestRunCheck, LeavesTheDeadSocketOfAnotherServerAtOneOfItsNumbers) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
  ASSERT_EQ(Check("start").status, 0);
  const testsupport::TempDir scratch;
  std::string path, left;
  pid_t other = -1;
  int held = -1;
  // Other servers on the machine take free numbers too: one may take the
  // number before the other server here, or once it is killed.
  for (int attempt = 0; attempt < 5 && held < 0; ++attempt) {
    const testsupport::ToolResult ran = InRun("echo ${DISPLAY#:} >'" + scratch / "number" + "'", "private");
    ASSERT_EQ(ran.status, 0) << ran.out;
    const int number = std::atoi(testsupport::ReadFile(scratch / "number").c_str());
    path = DisplaySocket(number);
    other = testsupport::SpawnInGroup(
        {"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
        {"PATH=/usr/bin:/bin"}, scratch / "xvfb.log");
    ASSERT_GT(other, 0);
    bool listening = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         !listening && std::chrono::steady_clock::now() < deadline && waitpid(other, nullptr, WNOHANG) == 0;
         std::this_thread::sleep_for(50ms))
      listening = testsupport::ReadFile("/proc/net/unix").find(" " + path + "\n") != std::string::npos;
    left = listening ? testsupport::SocketFileIdentity(path) : "";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    if (!left.empty()) held = HoldDisplay(path);
    if (held >= 0 && testsupport::SocketFileIdentity(path) != left) {
      close(held);
      held = -1;
    }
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
  const testsupport::ToolResult checked = testsupport::RunTool(
      {kTests + "/xvfb-wrap", "sh", "-c", "'" + kTests + "/test-run' stop '" + records_.path() +
                                             "' && test -S /tmp/.X11-unix/X${DISPLAY#:} && echo the server stands"},
      60s, {"DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER=" + std::to_string(getpid())}, true);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("the server stands"), std::string::npos) << checked.out;
  EXPECT_EQ(testsupport::ReadFile(others / "theirs"), "x");
  EXPECT_EQ(VerdictLeft(RunRecords()), "0\n");
}

// A run cut short, its check never run, is cleared when the next one starts.
TEST_F(TestRunCheck, ANewRunClearsOneCutShort) {
  ASSERT_EQ(Check("start").status, 0);
  const std::string cut = Recorded("tmpdir");
  ASSERT_TRUE(testsupport::WriteFile(cut + "/left", "x"));
  const testsupport::ToolResult started = Check("start");
  EXPECT_EQ(started.status, 0) << started.out;
  EXPECT_FALSE(std::filesystem::exists(cut)) << started.out;
  const std::string folder = Recorded("tmpdir");
  EXPECT_NE(folder, cut);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A run whose records went while it ran (another start took it for one cut
// short, say) cannot be judged: its stop fails and says so, rather than
// passing on nothing.
TEST_F(TestRunCheck, AStopWhoseRecordsAreGoneFails) {
  ASSERT_EQ(Check("start").status, 0);
  const std::string folder = Recorded("tmpdir");
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(RunRecords());
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 1) << checked.out;
  EXPECT_NE(checked.out.find("records"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("gone"), std::string::npos) << checked.out;
}

// Records under this run's name that another PID namespace's run made, its
// owner's id and start time alike: neither the start nor the stop touches
// them, and both fail saying so.
TEST_F(TestRunCheck, RecordsOfAnotherNamespaceUnderTheRunsNameStay) {
  const testsupport::TempDir theirs;
  ASSERT_TRUE(testsupport::WriteFile(theirs / "in-use", "x"));
  const std::string records = RunRecords();
  std::filesystem::create_directories(records);
  ASSERT_TRUE(testsupport::WriteFile(records + "/namespace", "pid:[1]\n"));
  ASSERT_TRUE(testsupport::WriteFile(records + "/tmpdir", theirs.path() + "\n"));
  for (const char* action : {"start", "stop"}) {
    const testsupport::ToolResult result = Check(action);
    EXPECT_EQ(result.status, 1) << action << ": " << result.out;
    EXPECT_NE(result.out.find("another PID namespace"), std::string::npos) << action << ": " << result.out;
    EXPECT_EQ(testsupport::ReadFile(theirs / "in-use"), "x") << action;
    EXPECT_EQ(Recorded("tmpdir"), theirs.path()) << action;
  }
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
    Check("start");
    Check("stop");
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
      const std::string records = RunRecords(first_.pid);
      std::error_code error;
      std::filesystem::rename(records, records + "1", error);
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

// A run, as ctest starts one, from a PID namespace of its own beside one in
// the test's, on one tree, in either order: a start cannot judge the other's
// owner, whose id counts in another namespace, and leaves its records, its
// folder and its pool alone; each run's own stop judges it. The side below
// is a run's owner: its test-run start, its pool and a test that leaves a
// file and a process, then, once the gate opens, its stops.
struct NamespacedRuns {
  bool standingInside;  // the run that stands throughout, and the other outside
};

class TestRunNamespaces : public ::testing::Test {
 public:
  void TearDown() override {
    testsupport::WriteFile(scratch_ / "gate", "");
    testsupport::WriteFile(scratch_ / "end", "");
    if (standing_.valid()) standing_.wait();
    // What a failed case left: the runs outside, now cut short, are cleared by
    // the next start here; those inside ended with their namespace but for
    // their folders.
    StartAndStop();
    for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
      std::string folder = testsupport::ReadFile(entry.path() / "tmpdir");
      while (!folder.empty() && folder.back() == '\n') folder.pop_back();
      std::error_code error;
      if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
  }

  void Body(const NamespacedRuns& row) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    const std::vector<std::string> unshare = Unshare();
    if (unshare.empty()) GTEST_SKIP() << skipped_;
    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "side", kSide));

    standing_ = std::async(std::launch::async, [this, row, unshare] {
      return Side(row.standingInside ? unshare : std::vector<std::string>{}, "standing", true);
    });
    ASSERT_TRUE(StandingMarks("ready"));
    const std::string records = OnlyRun(records_.path());
    const std::string pool = OnlyRun(pool_.path());
    ASSERT_FALSE(records.empty());
    ASSERT_FALSE(pool.empty());
    std::string folder = testsupport::ReadFile(records + "/tmpdir");
    while (!folder.empty() && folder.back() == '\n') folder.pop_back();
    const std::string display =
        "/tmp/.X11-unix/X" + std::to_string(std::atoi(testsupport::ReadFile(pool + "/display.0").c_str()));
    // Its id here: the pool names it as its own namespace counts.
    const pid_t server = ServerAt(display);
    ASSERT_GT(server, 0) << display;

    // The other run, from start to stop: it passes, and clears nothing.
    const testsupport::ToolResult other =
        Side(row.standingInside ? std::vector<std::string>{} : unshare, "other", false);
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_EQ(other.out.find("cut short"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find("check failed"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find(".left-by-the-run"), std::string::npos) << other.out;

    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(testsupport::ReadFile(records + "/tmpdir"), folder + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(pool));
    EXPECT_TRUE(Running(server)) << display;

    // The standing run's own stops judge it: its leftovers named and cleared,
    // its verdict kept while its owner, and its namespace, run on.
    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "gate", ""));
    ASSERT_TRUE(StandingMarks("stopped"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(pool));
    const std::string verdict = VerdictLeft(records);
    EXPECT_TRUE(!verdict.empty() && verdict != "0\n") << verdict;
    const testsupport::ToolResult during = StartAndStop();
    EXPECT_EQ(during.status, 0) << during.out;
    EXPECT_EQ(VerdictLeft(records), verdict) << during.out;

    ASSERT_TRUE(testsupport::WriteFile(scratch_ / "end", ""));
    const testsupport::ToolResult standing = standing_.get();
    EXPECT_EQ(standing.status, 0) << standing.out;
    for (const char* named : {"check failed: 1", ".left-by-the-run", "(sleep) still running"})
      EXPECT_NE(standing.out.find(named), std::string::npos) << standing.out;
    // Not the test's child: ended once a zombie. Its number may go to
    // another server at once.
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         Running(server) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Running(server)) << display;

    // Both ended, a start here clears their verdicts: the one outside by its
    // owner, the one inside by its namespace, gone, where that can be proven
    // (by root, in the machine's first namespace, which sees every process).
    const bool provable =
        geteuid() == 0 &&
        testsupport::ReadFile("/proc/self/status").find("\nNSpid:\t" + std::to_string(getpid()) + "\n") !=
            std::string::npos;
    const testsupport::ToolResult after = StartAndStop();
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out.find("cut short"), std::string::npos) << after.out;
    size_t runs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(records_.path()))
      runs += entry.path().filename().string().rfind("run.", 0) == 0;
    // Each stand-in's own verdict stays while it runs, and it ran no longer
    // than its start and stop: the second's clears the first's.
    EXPECT_EQ(runs, provable ? 1u : 2u) << "the verdicts of the runs ended stay";
  }

 private:
  static constexpr const char* kSide =
      "set -e\n"
      "\"$T/test-run\" start \"$R\"\n"
      "DUVUVU_TEST_RUN=\"$R\" \"$T/display-wrap\" \"$T/shared-xvfb\" start \"$P\"\n"
      "if [ \"$LEAVE\" = 1 ]; then\n"
      "  DUVUVU_TEST_RUN=\"$R\" \"$T/display-wrap\" sh -c "
      "'mktemp --suffix=.left-by-the-run >/dev/null; setsid sleep 600 </dev/null >/dev/null 2>&1 &'\n"
      "fi\n"
      ": >\"$S/$NAME.ready\"\n"
      "while [ \"$LEAVE\" = 1 ] && [ ! -e \"$S/gate\" ]; do sleep 0.05; done\n"
      "DUVUVU_TEST_RUN=\"$R\" \"$T/display-wrap\" \"$T/shared-xvfb\" stop \"$P\"\n"
      "\"$T/test-run\" stop \"$R\" || echo \"the run's check failed: $?\"\n"
      // Its owner, and its namespace, last until the test ends them.
      ": >\"$S/$NAME.stopped\"\n"
      "while [ \"$LEAVE\" = 1 ] && [ ! -e \"$S/end\" ]; do sleep 0.05; done\n";

  // The command that runs a side in a PID namespace of its own (with /proc
  // mounted for it, ended with its first process); empty where this machine
  // cannot make one, the reason in skipped_.
  std::vector<std::string> Unshare() {
    std::vector<std::string> command = {"unshare"};
    if (geteuid() != 0) command.insert(command.end(), {"--user", "--map-root-user"});
    command.insert(command.end(), {"--pid", "--fork", "--mount-proc", "--kill-child"});
    std::vector<std::string> probe = command;
    probe.insert(probe.end(), {"sh", "-c", "echo $$"});
    const testsupport::ToolResult tried = testsupport::RunTool(probe, 60s, {}, true);
    if (tried.started && tried.status == 0 && tried.out == "1\n") return command;
    skipped_ = "no PID namespace of the test's own here: " + tried.out;
    return {};
  }

  // Until the standing side leaves its mark, while it runs.
  ::testing::AssertionResult StandingMarks(const std::string& mark) {
    for (const auto deadline = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
      if (std::filesystem::exists(scratch_ / ("standing." + mark))) return ::testing::AssertionSuccess();
      if (standing_.wait_for(0s) == std::future_status::ready)
        return ::testing::AssertionFailure() << "the standing run ended before it was " << mark << ":\n"
                                             << standing_.get().out;
    }
    return ::testing::AssertionFailure() << "the standing run was not " << mark << " within 120 s";
  }

  // A run here from start to stop, with nothing in it: the start's output and
  // the stop's, and the first status that is not 0. Its owner, a stand-in,
  // ends after.
  testsupport::ToolResult StartAndStop() {
    StandInOwner owner;
    const testsupport::ToolResult started =
        testsupport::RunTool({kTests + "/test-run", "start", records_.path()}, 60s, {owner.Env()}, true);
    testsupport::ToolResult stopped =
        testsupport::RunTool({kTests + "/test-run", "stop", records_.path()}, 60s, {owner.Env()}, true);
    stopped.out = started.out + stopped.out;
    if (started.status != 0) stopped.status = started.status;
    return stopped;
  }

  testsupport::ToolResult Side(std::vector<std::string> command, const std::string& name, bool leave) {
    command.insert(command.end(), {"sh", scratch_ / "side"});
    return testsupport::RunTool(
        command, 120s,
        {"T=" + kTests, "R=" + records_.path(), "P=" + pool_.path(), "S=" + scratch_.path(), "NAME=" + name,
         std::string("LEAVE=") + (leave ? "1" : "0"), "DUVUVU_SHARED_DISPLAYS=1",
         "DUVUVU_TEST_DISPLAY=", "DUVUVU_TEST_RUN=", "DUVUVU_TEST_RUN_OWNER="},
        true);
  }

  // The one run's folder in a folder of runs; empty where there is not one.
  static std::string OnlyRun(const std::string& folder) {
    std::vector<std::string> runs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("run.", 0) == 0) runs.push_back(entry.path());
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

  testsupport::TempDir records_, pool_, scratch_;
  std::future<testsupport::ToolResult> standing_;
  std::string skipped_;
};

const bool kNamespacesRegistered = testsupport::RegisterRowCases<TestRunNamespaces, NamespacedRuns>(
    "TestRunNamespaces", "RunsInTwoPidNamespacesKeepApart",
    {
        {"a run inside, another started outside", {true}},
        {"a run outside, another started inside", {false}},
    },
    &TestRunNamespaces::Body, __FILE__, __LINE__);

// The shared Xvfb pools of runs on one tree: a start stops those of runs cut
// short, and a stop its own run's alone.
class TestRunPools : public ::testing::Test {
 protected:
  void TearDown() override {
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
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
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
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(cut.pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string start;
    for (int field = 3; field <= 22; ++field) fields >> start;
    const std::string pool = folder_ / ("run." + std::to_string(cut.pid) + "." + start);
    cut.End();
    // Another run's server, under an id the cut run's pool names.
    const testsupport::TempDir scratch;
    std::vector<pid_t> groups = {
        testsupport::SpawnInGroup({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "64x64x24", "-nolisten", "tcp"},
                                  {"PATH=/usr/bin:/bin"}, scratch / "xvfb.log")};
    ASSERT_GT(groups[0], 0);
    ASSERT_TRUE(testsupport::WaitWhileRunning(
        "Xvfb", "its display", [&] { return waitpid(groups[0], nullptr, WNOHANG) == 0; },
        [&] { return testsupport::ReadFile(scratch / "xvfb.log").find('\n') != std::string::npos; },
        [&] { return testsupport::ReadFile(scratch / "xvfb.log"); }));
    std::filesystem::create_directories(pool);
    const std::string id = std::to_string(groups[0]);
    ASSERT_TRUE(testsupport::WriteFile(pool + "/pid.0", row.kind == LeftPoolId::kIdAlone ? id + "\n" : id + " 1\n"));
    ASSERT_TRUE(testsupport::WriteFile(pool + "/servers", "1\n"));

    const pid_t nextServer = Start(next);
    EXPECT_GT(nextServer, 0);
    EXPECT_FALSE(std::filesystem::exists(pool));
    EXPECT_EQ(waitpid(groups[0], nullptr, WNOHANG), 0) << "another run's server was ended";
    EXPECT_EQ(Pool("stop", next).status, 0);
    testsupport::KillGroups(groups);
  }
};

const bool kLeftPoolsRegistered = testsupport::RegisterRowCases<TestRunLeftPools, LeftPoolId>(
    "TestRunLeftPools", "AStartEndsNoServerThatTookAnIdOfTheirs",
    {
        {"an id alone, as pools kept them before", {LeftPoolId::kIdAlone}},
        {"an id under another start time", {LeftPoolId::kAnotherStart}},
    },
    &TestRunLeftPools::Body, __FILE__, __LINE__);

}  // namespace
