// The check at the end of a ctest run (tests/test-run), on runs of its own:
// it names what the run left (a process still running, anything in the run's
// own temporary folder, the socket of a display of the run that no server
// holds), clears it and fails; what others make in the temporary folder
// meanwhile, an X server among them, it leaves alone. The run's folder is made
// in the test's TMPDIR, which stands for the machine's here.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

const std::string kTests = DUVUVU_TESTS_DIR;

class TestRunCheck : public ::testing::Test {
 protected:
  testsupport::ToolResult Check(const std::string& action, const std::vector<std::string>& env = {}) {
    return testsupport::RunTool({kTests + "/test-run", action, records_.path()}, 60s, env, true);
  }
  // A command of the run, started as ctest starts a test: through display-wrap,
  // on the display named ("" for none, "private" for a server of its own).
  testsupport::ToolResult InRun(const std::string& command, const std::string& display) {
    return testsupport::RunTool({kTests + "/display-wrap", "/bin/sh", "-c", command}, 60s,
                                {"DUVUVU_TEST_RUN=" + records_.path(), "DUVUVU_TEST_DISPLAY=" + display}, true);
  }
  std::string Recorded(const std::string& name) {
    std::string text = testsupport::ReadFile(records_ / name);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The servers of the displays the run recorded that still run, and the
  // sockets of those displays that no server listens on.
  static std::vector<std::string> DisplaysLeft(const std::string& recorded) {
    std::vector<std::string> left;
    const std::string sockets = testsupport::ReadFile("/proc/net/unix");
    std::istringstream lines(recorded);
    for (std::string display, pid; lines >> display >> pid;) {
      const std::string stat = testsupport::ReadFile("/proc/" + pid + "/stat");
      if (!stat.empty() && stat.find(") Z ") == std::string::npos) left.push_back("process " + pid);
      const std::string socket = "/tmp/.X11-unix/X" + display;
      if (std::filesystem::exists(socket) && sockets.find(" " + socket + "\n") == std::string::npos)
        left.push_back(socket);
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
    EXPECT_FALSE(std::filesystem::exists(records_ / "tmpdir"));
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

// A path socket in /tmp/.X11-unix that no one listens on, as a server killed
// hard leaves it, at a display no server holds: its abstract name is bound
// and held, which keeps others off the number (the X server binds that first).
struct StaleDisplay {
  int number = -1;
  int held = -1;
  std::string path;
  explicit StaleDisplay(int from) {
    mkdir("/tmp/.X11-unix", 01777);
    for (number = from; number < from + 100; ++number) {
      path = "/tmp/.X11-unix/X" + std::to_string(number);
      if (access(path.c_str(), F_OK) == 0) continue;
      held = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
      if (bind(held, reinterpret_cast<sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0)
        break;
      close(held);
      held = -1;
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

// The stale socket of a display the run recorded is the run's; one of another
// display is not.
TEST_F(TestRunCheck, RemovesTheStaleSocketsOfItsOwnDisplays) {
  ASSERT_EQ(Check("start").status, 0);
  const StaleDisplay ours(64000 + getpid() % 900);
  ASSERT_GE(ours.held, 0);
  ASSERT_GE(ours.number, 0);
  const StaleDisplay theirs(ours.number + 1);
  ASSERT_GE(theirs.held, 0);
  ASSERT_GE(theirs.number, 0);
  ASSERT_TRUE(testsupport::WriteFile(records_ / "displays", std::to_string(ours.number) + "\n"));
  const testsupport::ToolResult checked = Check("stop");
  EXPECT_EQ(checked.status, 1) << checked.out;
  EXPECT_NE(checked.out.find(ours.path), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find(theirs.path), std::string::npos) << checked.out;
  EXPECT_FALSE(std::filesystem::exists(ours.path));
  EXPECT_TRUE(std::filesystem::exists(theirs.path));
}

// What others make meanwhile is theirs: a file in the temporary folder and an
// X server, running through the check.
TEST_F(TestRunCheck, LeavesWhatOthersMakeMeanwhile) {
  const testsupport::ToolResult started = Check("start");
  ASSERT_EQ(started.status, 0) << started.out;
  const testsupport::TempDir others;
  ASSERT_TRUE(testsupport::WriteFile(others / "theirs", "x"));
  const testsupport::ToolResult checked = testsupport::RunTool(
      {kTests + "/xvfb-wrap", "sh", "-c", "'" + kTests + "/test-run' stop '" + records_.path() +
                                             "' && test -S /tmp/.X11-unix/X${DISPLAY#:} && echo the server stands"},
      60s, {"DUVUVU_TEST_RUN="}, true);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("the server stands"), std::string::npos) << checked.out;
  EXPECT_EQ(testsupport::ReadFile(others / "theirs"), "x");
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

}  // namespace
