/*
 * Runs the built game as a child process on an X display and judges it from outside, by the trace
 * lines it writes, by what X tools report and by captured pixels. Start() launches it and waits
 * for the main screen; after that, clicks given as logical points pass through Letterbox to screen
 * pixels, with steps in the trace awaited between the pointer's events. The polling loops give up
 * at a deadline. A failed ASSERT leaves just the helper it stands in, so callers must check for
 * it. child_ and windowManager_ hold a process for TearDown() to kill, or -1.
 */
#include "ProgramWindow.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ProgramRun.h"
#include "ToolRun.h"

namespace gametest {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

// Each line is tried against four patterns, and one whose fixed text does not match stores
// nothing. With no window found or no answer in time, the defaults of Geometry come back, and a
// width of 0 tells a caller so.
Geometry ReadGeometry(const char* window) {
  Geometry g;
  std::istringstream lines(testsupport::ToolOutput(std::string("xwininfo ") + window, 5s));
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
    std::sscanf(line.c_str(), " Width: %d", &g.width);
    std::sscanf(line.c_str(), " Height: %d", &g.height);
  }
  return g;
}

std::string Windows() { return testsupport::ToolOutput("xwininfo -root -tree", 5s, true); }

std::string LastStep(const std::string& path) {
  std::ifstream in(path);
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("step=", 0) == 0) last = line;
  return last;
}

// A window of 1000 x 600 gives scale min(1.5625, 1.25) = 1.25, a picture of 800 x 600, left 100
// and top 0. Both left and top use scale, so it must stay the first member declared.
Letterbox::Letterbox(const Geometry& g)
    : scale(std::min(g.width / 640.0, g.height / 480.0)),
      left((g.width - 640 * scale) / 2),
      top((g.height - 480 * scale) / 2) {}

const char kFullScreenPreferences[] = "<dict><key>Full Screen</key><true/></dict>";

std::string WindowedAt(int width, int height) {
  return "<dict><key>Full Screen</key><false/><key>Window Size</key><dict><key>H</key><integer>" +
         std::to_string(width) + "</integer><key>V</key><integer>" + std::to_string(height) +
         "</integer></dict></dict>";
}

namespace {

// The mean brightness of each cell of a 32 x 24 grid over the logical
// picture, as it shows in the letterbox: the same screen gives nearly the
// same cells at any scale.
std::vector<double> LetterboxCells(const testsupport::Picture& picture, const Letterbox& box) {
  constexpr int kColumns = 32, kRows = 24;
  std::vector<double> cells(kColumns * kRows, 0.0);
  std::vector<int> counts(cells.size(), 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The pixel's centre goes back to logical units, then to a cell 20 units wide: with left 100
      // and scale 1.25, x = 350 gives 200.4 and so column 10.
      const int column = static_cast<int>((x + 0.5 - box.left) / box.scale * kColumns / 640);
      const int row = static_cast<int>((y + 0.5 - box.top) / box.scale * kRows / 480);
      // The cast rounds towards zero, so a pixel just outside the left or top edge would land in
      // column or row 0; the first two tests keep the bars out.
      if (x + 0.5 < box.left || y + 0.5 < box.top || column >= kColumns || row >= kRows) continue;
      cells[row * kColumns + column] += picture.Brightness(x, y);
      ++counts[row * kColumns + column];
    }
  }
  for (size_t i = 0; i < cells.size(); ++i) cells[i] /= std::max(1, counts[i]);
  return cells;
}

// Pearson's coefficient, from -1 to 1: a picture evenly brighter or darker still agrees fully.
// Lists of unequal length, empty ones and a flat picture, whose variance is 0, give 0, which falls
// short of the agreement asked for below.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  const double n = static_cast<double>(a.size());
  double meanA = 0, meanB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    meanA += a[i] / n;
    meanB += b[i] / n;
  }
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

void ProgramWindowTest::SetUp() {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
}

void ProgramWindowTest::TearDown() {
  for (pid_t* pid : {&child_, &windowManager_}) {
    // kill() with -1 would signal every process this user may signal, so an unset pid must be
    // passed over.
    if (*pid <= 0) continue;
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
  }
}

void ProgramWindowTest::Start(const std::string& preferences) {
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  if (!preferences.empty()) {
    ASSERT_TRUE(testsupport::WriteFile(home_ / "Kestrova Preferences.plist", preferences));
  }
  trace_ = home_ / "trace.txt";
  // Steps left from an earlier run in the same home would be taken for the new program's.
  std::remove(trace_.c_str());
  child_ = testsupport::StartBundleProgram(program, home_.path(), {"KESTROVA_TRACE=" + trace_});
  ASSERT_GE(child_, 0);
  // The button only answers once the loop steps with the window shown.
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, ""));
  ASSERT_NO_FATAL_FAILURE(WaitForTheMainScreen());
}

void ProgramWindowTest::WaitForTheMainScreen() {
  // (A move with --sync to where the pointer already is never ends on some
  // servers; the key presses below go on until the screen is up in any case.)
  const Geometry window = ReadGeometry();
  ASSERT_GT(window.width, 0) << Windows();
  ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(window.x + window.width / 2) + " " +
                                      std::to_string(window.y + window.height / 2)));
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    const std::string step = LastStep(trace_);
    // The spaces around each field keep a longer name or value from matching.
    if (step.find(" screen=MainScreen ") != std::string::npos && step.find(" fade=255 ") != std::string::npos)
      return;
    ASSERT_LT(Clock::now(), deadline) << "no main screen at full brightness; last step: " << step;
    ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
    if (step.find(" screen=QVLogoScreen ") != std::string::npos ||
        step.find(" screen=TitleScreen ") != std::string::npos) {
      ASSERT_TRUE(testsupport::RunXdotool("keydown space"));
      ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
      ASSERT_TRUE(testsupport::RunXdotool("keyup space"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ProgramWindowTest::WaitForSteps(int steps) {
  const int from = testsupport::CountTraceSteps(trace_);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (testsupport::CountTraceSteps(trace_) < from + steps) {
    ASSERT_LT(Clock::now(), deadline) << "the program stopped stepping";
    ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ProgramWindowTest::ClickAt(int x, int y) {
  ASSERT_TRUE(testsupport::RunXdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
  ASSERT_TRUE(testsupport::RunXdotool("mousedown 1"));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
  ASSERT_TRUE(testsupport::RunXdotool("mouseup 1"));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
}

void ProgramWindowTest::Stop() {
  ASSERT_EQ(kill(child_, SIGTERM), 0);
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Polled rather than waited for, so a program that ignores the signal fails the test at the
  // deadline; child_ is then still set and TearDown() kills it.
  while (waitpid(child_, &status, WNOHANG) == 0) {
    ASSERT_LT(Clock::now(), deadline) << "the program did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The process has been reaped and its number may go to another one, so TearDown() must not
  // signal it.
  child_ = -1;
  // Being killed by the signal does not pass: the program has to catch SIGTERM and exit with 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

Geometry ProgramWindowTest::WaitForGeometry(const Geometry& wanted) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  Geometry now = ReadGeometry();
  // A timeout is no failure here: the caller gets the last geometry seen and compares it itself.
  while (!(now == wanted) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = ReadGeometry();
  }
  return now;
}

Geometry ProgramWindowTest::Settled(Geometry seen) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    WaitForSteps(6);
    // WaitForSteps() fails by returning, and this function has a value to return, so
    // ASSERT_NO_FATAL_FAILURE cannot be used. The test is asked instead, which also stops on a
    // failure recorded earlier.
    if (HasFailure()) return seen;
    const Geometry now = ReadGeometry();
    if (now == seen || Clock::now() > deadline) return now;
    seen = now;
  }
}

void ProgramWindowTest::ClickPoint(const Geometry& g, int h, int v) {
  const Letterbox box(g);
  // For a window of 1280 x 960 at (10, 20) the scale is 2 and there are no bars, so (625, 29) is
  // clicked at (1260, 78).
  ClickAt(g.x + static_cast<int>(box.left + h * box.scale), g.y + static_cast<int>(box.top + v * box.scale));
}

void ProgramWindowTest::ExpectPlayToStartAGame() {
  const Geometry g = ReadGeometry();
  ASSERT_NO_FATAL_FAILURE(ClickPoint(g, 112, 125));
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string step = LastStep(trace_);
    if (step.find(" game=1 ") != std::string::npos) return;
    ASSERT_LT(Clock::now(), deadline) << "no game after a click on Play in " << g << "; last step: " << step;
    ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<double> ProgramWindowTest::ExpectThePictureInTheLetterbox(const std::vector<double>& before) {
  // The pointer, drawn into the screen, over the picture's middle, off the
  // bars. (A move with --sync to where the pointer already is never ends
  // on some servers; the reads below wait for the picture in any case.)
  const Geometry first = ReadGeometry();
  if (!testsupport::RunXdotool("mousemove " + std::to_string(first.x + first.width / 2) + " " +
                               std::to_string(first.y + first.height / 2))) {
    ADD_FAILURE() << "xdotool failed";
    return {};
  }
  const std::string ppm = home_ / "window.ppm";
  std::string seen;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  do {
    const Geometry g = ReadGeometry();
    const Letterbox box(g);
    const testsupport::Picture picture = testsupport::CaptureScreenRect(g.x, g.y, g.width, g.height, ppm)
                                             ? testsupport::ReadPpm(ppm)
                                             : testsupport::Picture{};
    if (picture.width != g.width || picture.height != g.height) {
      ADD_FAILURE() << "the window's " << g << " could not be read";
      return {};
    }
    // The bounds start inside out, so a picture with nothing bright has a negative span and is
    // looked at again. right and bottom lie one past the last bright pixel, so that right - left
    // is a width.
    int left = g.width, top = g.height, right = 0, bottom = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (picture.Brightness(x, y) < 160) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    const double width = 640 * box.scale, height = 480 * box.scale;
    const bool inside = left >= box.left - 1 && top >= box.top - 1 && right <= box.left + width + 1 &&
                        bottom <= box.top + height + 1;
    const std::vector<double> cells = LetterboxCells(picture, box);
    const double agreement = before.empty() ? 1 : Correlation(before, cells);
    // Each test catches what the others miss: a picture too small lies inside, one too large spans
    // enough, and another screen may do both. In a 1000 x 600 window the bright part must span at
    // least 680 x 510 of the 800 x 600 picture.
    if (inside && right - left >= 0.85 * width && bottom - top >= 0.85 * height && agreement >= 0.9) return cells;
    std::ostringstream text;
    text << "in " << g << " the picture's letterbox is " << width << " x " << height << " at (" << box.left << ", "
         << box.top << "), but what is bright lies from (" << left << ", " << top << ") to (" << right << ", "
         << bottom << ")";
    if (!before.empty()) text << ", agreeing with the picture before by " << agreement;
    seen = text.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (Clock::now() < deadline);
  ADD_FAILURE() << seen << "; last step: " << LastStep(trace_) << "\n" << Windows();
  return {};
}

std::string ProgramWindowTest::Saved(const std::string& expression) {
  const testsupport::PlistlibResult r =
      testsupport::ReadWithPlistlib(home_ / "Kestrova Preferences.plist", expression);
  // An unreadable file gives text that says why, which then shows up in the caller's failed
  // comparison.
  return r.available && r.status == 0 ? r.out : "(unread: " + r.out + ")";
}

void ProgramWindowTest::StartWindowManager(const std::string& program, const std::vector<std::string>& args) {
  // The skip leaves only this helper: the caller has to check IsSkipped() before it goes on.
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program << " (scripts/install-deps installs it)";
  // One that ended before leaves its name on the root.
  ASSERT_TRUE(testsupport::ToolSucceeds("xprop -root -remove _NET_SUPPORTING_WM_CHECK", 5s));
  windowManager_ = testsupport::StartBundleProgram(program, wmHome_.path(), {}, wmLog_, {}, args);
  ASSERT_GT(windowManager_, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string line = testsupport::ToolOutput("xprop -root _NET_SUPPORTING_WM_CHECK", 5s);
    if (line.substr(0, line.find('\n')).find("window id") != std::string::npos) return;
    if (waitpid(windowManager_, nullptr, WNOHANG) != 0) {
      // waitpid() has reaped it, so the number is cleared before FAIL() returns and TearDown()
      // passes it over.
      windowManager_ = -1;
      FAIL() << program << " ended: " << testsupport::ReadFile(wmLog_);
    }
    ASSERT_LT(Clock::now(), deadline) << program << " did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace gametest
