// Runs the X and Python tools the tests talk to (xdotool, xwininfo, xprop,
// python3) straight from the test, with no shell, timeout(1) or env(1) in
// between: on a busy machine each extra process costs more than the tool.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ToolResult {
  bool started = false;   // false when the program could not be run at all
  bool timedOut = false;  // killed at the time limit
  int status = -1;        // its exit status; -1 when a signal ended it
  std::string out;        // what it wrote on stdout (and stderr, when asked)
};

// Runs argv[0], looked up on PATH, with the rest as its arguments, each
// passed as it stands; env entries ("NAME=value") replace or add to the
// test's environment. stderr is dropped unless withStderr. The tool is killed
// once `limit` has passed; either way it has been reaped on return.
ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                   const std::vector<std::string>& env = {}, bool withStderr = false);

// The stdout of a command line of the plain forms SplitWords reads, run as
// RunTool runs it; empty when it could not run.
std::string ToolOutput(std::string_view commandLine, std::chrono::milliseconds limit, bool withStderr = false);
// Whether that command line ran and ended with status 0.
bool ToolSucceeds(std::string_view commandLine, std::chrono::milliseconds limit);

// The words of a command line as a POSIX shell splits them, for the plain
// forms the tests write: blanks between words, '...' quoting anything.
std::vector<std::string> SplitWords(std::string_view line);

// The path of an executable of that name in a folder of PATH; empty when
// there is none.
std::string FindOnPath(const std::string& name);

// The python3 the tests read files with: the system's, when it has one (a
// version manager's shim on PATH starts a dozen processes for every call),
// else the first on PATH; empty when there is none.
std::string Python3();

// gdb's settings for running the real program in a batch: quiet, no shell in
// between, and no library's symbols read (reading them costs more than the
// run), so breakpoints are on the program's own code and calls.
inline constexpr const char* kGdbBatchSettings =
    "set pagination off\n"
    "set confirm off\n"
    "set width 0\n"
    "set print thread-events off\n"
    "set startup-with-shell off\n"
    "set auto-solib-add off\n"
    "set disable-randomization off\n"
    "set breakpoint pending off\n";

}  // namespace testsupport
