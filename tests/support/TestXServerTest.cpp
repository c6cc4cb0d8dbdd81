// The X servers the display tests run on, started through their own scripts
// (tests/xvfb-wrap for a test of its own, tests/shared-xvfb for the run's
// pool). Such a server must not reset when its last client leaves: a test's
// short look at the screen is often that client, and whoever connects during
// the reset (the window manager, the program) is dropped. A reset also clears
// the root window, which is what these cases watch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace {

// A path as one word of a shell command.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

const std::string kScripts = Quoted(DUVUVU_TESTS_DIR);

// Output and exit status of a shell command, stderr included.
struct CommandResult {
  int status = -1;
  std::string out;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* p = popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
  if (!p) return result;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) result.out.append(buffer, n);
  result.status = pclose(p);
  return result;
}

// One client sets a property on the root window and leaves; then several,
// one after another and each alone on the server, read it back.
constexpr int kReads = 5;
const std::string kClients = "sh -c 'xprop -root -f _DUVUVU_KEPT 8s -set _DUVUVU_KEPT kept && for i in $(seq " +
                             std::to_string(kReads) + "); do xprop -root _DUVUVU_KEPT; done'";

// Every read saw the property: the server never reset.
void ExpectTheRootWindowKept(const CommandResult& clients) {
  EXPECT_EQ(clients.status, 0) << clients.out;
  int kept = 0;
  for (size_t at = 0; (at = clients.out.find("_DUVUVU_KEPT(STRING) = \"kept\"", at)) != std::string::npos; ++at) ++kept;
  EXPECT_EQ(kept, kReads) << clients.out;
}

// The pool's run is the test's own: the script's parent is timeout(1).
const std::string kPoolRun = "env DUVUVU_SHARED_DISPLAYS=1 DUVUVU_TEST_RUN_OWNER=" + std::to_string(getpid()) + " ";

// Stops a pool on every way out of the test.
struct PoolStopper {
  std::string folder;
  ~PoolStopper() { RunCommand(kPoolRun + kScripts + "/shared-xvfb stop " + Quoted(folder)); }
};

TEST(TestXServerTest, KeepsItsRootWindowWhenItsLastClientLeaves) {
  {
    SCOPED_TRACE("a test's own server (xvfb-wrap)");
    ExpectTheRootWindowKept(RunCommand(kScripts + "/xvfb-wrap " + kClients));
  }
  {
    SCOPED_TRACE("the run's pool (shared-xvfb)");
    testsupport::TempDir folder;
    PoolStopper stopper{folder.path()};
    const CommandResult started = RunCommand(kPoolRun + kScripts + "/shared-xvfb start " + Quoted(folder.path()));
    ASSERT_EQ(started.status, 0) << started.out;
    const size_t at = started.out.find("display :");
    ASSERT_NE(at, std::string::npos) << started.out;
    const std::string display = started.out.substr(at + 9, started.out.find(',', at) - at - 9);
    ASSERT_FALSE(display.empty());
    ExpectTheRootWindowKept(RunCommand("env DISPLAY=:" + display + " " + kClients));
  }
}

}  // namespace
