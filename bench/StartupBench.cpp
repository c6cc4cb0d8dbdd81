// Start-up to the first presented frame: the real program and a bare SDL2 GL
// program, started alternately under one private Xvfb, full screen and
// windowed. Prints the program's phases (medians, ms from the spawn), the
// bare program's first frame and the ratio of the two.
//
// usage: startup_bench [runs [program]]   (default 5 runs of the built program)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SessionBus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds on the steady clock. The runs subtract this from stamps written by the child
// processes, so the children have to report the same clock in the same unit.
long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 3, 5, 9
// gives 4; an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The result points into the given strings, which have to stay alive and unchanged until execve
// has used them. The null at the end is the terminator execve expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs Xvfb with -displayfd; the display number, or -1.
int StartXvfb(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // No reset between runs: a program that connects during one is dropped.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Leaves without running the exit handlers or flushing the buffers copied from the parent.
    _exit(127);
  }
  // With the parent's write end closed, the read below sees end of file if Xvfb exits before it
  // reports a number.
  close(fds[1]);
  char text[32] = {};
  size_t got = 0;
  // The number may arrive in pieces, so reading goes on to the newline. One byte of the zeroed
  // buffer is left unused, which keeps the text terminated for atoi.
  while (got < sizeof text - 1) {
    const ssize_t n = read(fds[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (std::memchr(text, '\n', got)) break;
  }
  close(fds[0]);
  const int number = got > 0 ? std::atoi(text) : -1;
  // For a ctest run's check (tests/test-run): the server's socket lies in /tmp.
  if (const char* run = std::getenv("DUVUVU_TEST_RUN"); run && number >= 0)
    std::ofstream(std::string(run) + "/displays", std::ios::app) << number << " " << *pid << "\n";
  return number;
}

struct Phase {
  std::string name;
  double ms;  // from the spawn
};

// A new home directory for each start, so no run sees files left by another. mkdtemp fills in the
// pattern in place; if it fails, path stays empty and the destructor removes nothing.
struct Home {
  std::string path;
  Home() {
    std::string pattern = std::filesystem::temp_directory_path() / "startup_bench.XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Home() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

std::vector<std::string> BaseEnvironment(const std::string& display, const std::string& home) {
  // No session bus: an autolaunched one would outlive the run and time its own start.
  std::vector<std::string> env = {"DISPLAY=:" + display, "HOME=" + home,     "AppData=" + home,
                                  "XDG_DATA_HOME=" + home, "ALSOFT_DRIVERS=null", "ALSOFT_LOGLEVEL=0",
                                  "DUVUVU_MESSAGE_BOX=stderr",
                                  "DBUS_SESSION_BUS_ADDRESS=" + testsupport::NoSessionBusAddress()};
  // The child gets only the variables listed here and above, each copied if it is set, so other
  // settings of the caller do not affect the timing.
  for (const char* name : {"PATH", "TMPDIR", "XDG_RUNTIME_DIR", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

// The program from spawn to its "first frame" phase; empty on failure.
std::vector<Phase> RunProgram(const std::string& program, const std::string& display, bool full) {
  Home home;
  if (home.path.empty()) return {};
  // Only the windowed run gets a preferences file; the full-screen run starts with an empty home.
  if (!full) {
    std::ofstream(home.path + "/Kestrova Preferences.plist") << "<dict><key>Full Screen</key><false/></dict>";
  }
  const std::string trace = home.path + "/trace.txt";
  std::vector<std::string> env = BaseEnvironment(display, home.path);
  env.push_back("KESTROVA_TRACE=" + trace);
  std::vector<char*> envp = Pointers(env);
  // Taken just before the fork, so process creation and loading count as part of the start-up.
  const long long start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  std::vector<Phase> phases;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    // The trace is read again from the top on each pass. A half-written last line does no harm,
    // because its cut-off name does not match and the next pass reads it whole.
    std::ifstream in(trace);
    std::vector<Phase> read;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("phase=", 0) != 0) continue;
      const size_t clock = line.find(" clock=");
      const size_t name = line.find(" name=");
      if (clock == std::string::npos || name == std::string::npos) continue;
      // The 7 skips " clock=" and the 6 below skips " name=". A stamp 250,000,000 ns after the
      // start becomes 250.0 ms.
      const double ms = (std::atoll(line.c_str() + clock + 7) - start) / 1e6;
      read.push_back(Phase{line.substr(name + 6), ms});
      if (read.back().name == "first frame") done = true;
    }
    if (done) {
      phases = read;
      break;
    }
    // A child that has already ended without a finished trace counts as a failed run. This call
    // also reaps it, so no kill is needed.
    if (waitpid(child, nullptr, WNOHANG) == child) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Reached after the first frame or after 60 seconds, in which case phases is still empty. The
  // child is killed and reaped before Home's destructor deletes its directory.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return phases;
}

// The bare program's first frame from spawn, in ms; negative on failure.
double RunBare(const std::string& bare, const std::string& display, bool full) {
  Home home;
  std::vector<std::string> env = BaseEnvironment(display, home.path);
  std::vector<char*> envp = Pointers(env);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const long long start = Now();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    char mode[] = "window";
    char fullMode[] = "full";
    char* argv[] = {const_cast<char*>(bare.c_str()), full ? fullMode : mode, nullptr};
    execve(bare.c_str(), argv, envp.data());
    _exit(127);
  }
  // The read loop ends only when no write end is left open, so the parent has to close its own;
  // the loop then runs until the bare program exits.
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const size_t at = text.find("clock=");
  if (at == std::string::npos) return -1;
  return (std::atoll(text.c_str() + at + 6) - start) / 1e6;
}

// main adds to both lists together, so entry i of each comes from the same round.
struct ModeResult {
  std::vector<std::vector<Phase>> runs;
  std::vector<double> bare;
};

void Report(const char* mode, const ModeResult& result) {
  std::printf("\n== %s: %zu runs ==\n", mode, result.runs.size());
  if (result.runs.empty() || result.bare.empty()) {
    std::printf("no complete run\n");
    return;
  }
  // The phases of the first run name the rows; a run without the same list
  // is left out of that row.
  std::printf("%-40s %10s %10s\n", "phase", "at ms", "step ms");
  const std::vector<Phase>& names = result.runs.front();
  for (size_t i = 0; i < names.size(); ++i) {
    std::vector<double> at;
    std::vector<double> step;
    for (const std::vector<Phase>& run : result.runs) {
      if (run.size() != names.size() || run[i].name != names[i].name) continue;
      at.push_back(run[i].ms);
      // The first phase is measured from the spawn, later ones from the phase before. Each column
      // has its own median, so the steps need not add up to the times beside them.
      step.push_back(i == 0 ? run[i].ms : run[i].ms - run[i - 1].ms);
    }
    std::printf("%-40s %10.1f %10.1f\n", names[i].name.c_str(), Median(at), Median(step));
  }
  std::vector<double> first;
  for (const std::vector<Phase>& run : result.runs) first.push_back(run.back().ms);
  const double program = Median(first);
  const double bare = Median(result.bare);
  std::printf("program first frame %.1f ms, bare first frame %.1f ms, ratio %.2f (target <= 1.5)\n", program, bare,
              program / bare);
}

}  // namespace

int main(int argc, char** argv) {
  // At least one run is made: 0, a negative number or text that is no number gives 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string program = argc > 2 ? argv[2] : STARTUP_BENCH_PROGRAM;
  const std::string bare = STARTUP_BENCH_BARE;
  pid_t xvfb = -1;
  const int number = StartXvfb(&xvfb);
  if (number < 0) {
    std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
    // The pid stays -1 if no child was started, and kill with -1 would signal all processes this
    // user may signal.
    if (xvfb > 0) kill(xvfb, SIGTERM);
    return 1;
  }
  const std::string display = std::to_string(number);
  // One unmeasured start of each warms the file cache.
  RunBare(bare, display, false);
  RunProgram(program, display, false);

  ModeResult full;
  ModeResult windowed;
  bool failed = false;
  for (int i = 0; i < runs; ++i) {
    // Both modes and both programs run in each round, so a slow change in the machine's load is
    // spread over all four series.
    for (bool fullScreen : {true, false}) {
      ModeResult& result = fullScreen ? full : windowed;
      const double b = RunBare(bare, display, fullScreen);
      std::vector<Phase> p = RunProgram(program, display, fullScreen);
      // If either half fails, the whole pair is left out, so both medians rest on the same rounds.
      // The remaining rounds still run, and the exit status is 1.
      if (b < 0 || p.empty()) {
        failed = true;
        std::fprintf(stderr, "startup_bench: a %s run failed\n", fullScreen ? "full-screen" : "windowed");
        continue;
      }
      result.bare.push_back(b);
      result.runs.push_back(std::move(p));
    }
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  Report("full screen", full);
  Report("windowed", windowed);
  return failed ? 1 : 0;
}
