// The tools the tests run without a shell: their words, output, status,
// environment and time limit.
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunTool;

// The rows cover lines without words, tabs and repeated blanks, bytes outside ASCII, and quotes
// that hold blanks, stand empty or sit inside a word.
TEST(SplitWordsTest, SplitsAsAShellDoesTheFormsTheTestsWrite) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } rows[] = {
      {"", {}},
      {"   ", {}},
      {"keydown space", {"keydown", "space"}},
      {"  mousemove  --sync 10\t20 ", {"mousemove", "--sync", "10", "20"}},
      {"type --delay 200 'Zo\xC3\xAB'", {"type", "--delay", "200", "Zo\xC3\xAB"}},
      {"type 'a b  c'", {"type", "a b  c"}},
      {"type ''", {"type", ""}},
      {"search --name '^Kestrova$'", {"search", "--name", "^Kestrova$"}},
      {"a'b c'd e", {"ab cd", "e"}},
  };
  for (const auto& row : rows) EXPECT_EQ(testsupport::SplitWords(row.line), row.words) << row.line;
}

TEST(RunToolTest, PassesEachWordAsItStandsAndReadsTheOutputAndStatus) {
  // The sh after the script becomes $0, so "$@" holds the last four words, and printf repeats its
  // format for each. A shell in between would have split or expanded some of them.
  const testsupport::ToolResult r =
      RunTool({"sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "it's", "$HOME", "*"}, 30s);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "a b|it's|$HOME|*|");
}

TEST(RunToolTest, StderrIsDroppedUnlessAskedFor) {
  const std::vector<std::string> both = {"sh", "-c", "echo out; echo err >&2"};
  EXPECT_EQ(RunTool(both, 30s).out, "out\n");
  // Both streams share one pipe and the shell writes to them in turn, so the order is fixed.
  EXPECT_EQ(RunTool(both, 30s, {}, true).out, "out\nerr\n");
}

// grep counts the entries of the replaced name: 1 shows that the old one was left out, not merely
// followed by the new one.
TEST(RunToolTest, EnvironmentEntriesReplaceOrAddToTheTests) {
  setenv("TOOLRUN_KEPT", "kept", 1);
  setenv("TOOLRUN_REPLACED", "old", 1);
  const testsupport::ToolResult r =
      RunTool({"sh", "-c", "echo \"$TOOLRUN_KEPT $TOOLRUN_REPLACED $TOOLRUN_ADDED\"; env | grep -c '^TOOLRUN_REPLACED='"},
              30s, {"TOOLRUN_REPLACED=new", "TOOLRUN_ADDED=added"});
  unsetenv("TOOLRUN_KEPT");
  unsetenv("TOOLRUN_REPLACED");
  EXPECT_EQ(r.out, "kept new added\n1\n");
}

TEST(RunToolTest, ACommandLineRunsAsItsWords) {
  EXPECT_EQ(testsupport::ToolOutput("printf '%s|' 'a b' c", 30s), "a b|c|");
  EXPECT_EQ(testsupport::ToolOutput("sh -c 'echo err >&2'", 30s, true), "err\n");
  EXPECT_TRUE(testsupport::ToolSucceeds("true", 30s));
  EXPECT_FALSE(testsupport::ToolSucceeds("false", 30s));
  // A program that cannot be started leaves the status at -1, which does not count as success.
  EXPECT_FALSE(testsupport::ToolSucceeds("duvuvu-no-such-tool-anywhere", 30s));
}

TEST(RunToolTest, AToolPastItsTimeIsKilledAndReaped) {
  // exec keeps the shell's process id, so the number printed is that of the sleep that gets
  // killed, and no second process is left running.
  const testsupport::ToolResult r = RunTool({"sh", "-c", "echo $$; exec sleep 600"}, 300ms);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.status, -1);
  const pid_t tool = static_cast<pid_t>(std::atol(r.out.c_str()));
  // Guards the kill below, where 0 would mean this test's own process group.
  ASSERT_GT(tool, 0) << r.out;
  // Gone, not a zombie: the tool was waited for.
  EXPECT_EQ(kill(tool, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(RunToolTest, AProgramThatIsNotThereIsNotStarted) {
  const testsupport::ToolResult r = RunTool({"duvuvu-no-such-tool-anywhere"}, 30s);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.status, -1);
  // An empty argv returns before a pipe or process is made.
  EXPECT_FALSE(RunTool({}, 30s).started);
}

TEST(FindOnPathTest, FindsTheFirstExecutableOfThatName) {
  const testsupport::TempDir plain, runnable;
  ASSERT_TRUE(testsupport::WriteFile(plain / "tool", "#!/bin/sh\n"));
  ASSERT_TRUE(testsupport::WriteFile(runnable / "tool", "#!/bin/sh\n"));
  ASSERT_EQ(chmod((runnable / "tool").c_str(), 0700), 0);
  const char* saved = std::getenv("PATH");
  // Copied, because setenv may overwrite what getenv's pointer refers to.
  const std::string before = saved ? saved : "";
  // The search has to pass a tool that was never made executable, then the empty entry for the
  // current folder, before it reaches the runnable one.
  setenv("PATH", (plain.path() + "::" + runnable.path()).c_str(), 1);
  const std::string found = testsupport::FindOnPath("tool");
  const std::string missing = testsupport::FindOnPath("duvuvu-no-such-tool-anywhere");
  setenv("PATH", before.c_str(), 1);
  EXPECT_EQ(found, runnable / "tool");
  EXPECT_EQ(missing, "");
}

TEST(Python3Test, IsTheSystemsWhenItHasOne) {
  const std::string python = testsupport::Python3();
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  if (access("/usr/bin/python3", X_OK) == 0) {
    EXPECT_EQ(python, "/usr/bin/python3");
  }
  // Running it shows that the path leads to a working interpreter, not just to an executable file.
  EXPECT_EQ(RunTool({python, "-c", "print(6 * 7)"}, 60s).out, "42\n");
}

}  // namespace
