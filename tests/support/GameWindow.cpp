#include "GameWindow.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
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
#include <utility>

#include "ToolRun.h"

namespace testsupport {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Place& p) { return out << p.content << " in a frame of " << p.frame; }

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.place << (s.viewable ? ", viewable" : ", not viewable") << ", WM_STATE "
             << (s.wmState.empty() ? "unset" : s.wmState) << ", desktop " << s.desktop
             << (s.minimized ? ", minimized" : "") << (s.fullScreen ? ", full screen" : "");
}

Geometry ReadGeometry(const std::string& window) {
  Geometry g;
  const std::string info = ToolOutput("xwininfo " + window, 5s);
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
    std::sscanf(line.c_str(), " Width: %d", &g.width);
    std::sscanf(line.c_str(), " Height: %d", &g.height);
  }
  return g;
}

std::string PropertyValue(const std::string& window, const std::string& property) {
  const std::string line = ToolOutput("xprop " + window + " " + property, 5s);
  const size_t equals = line.find(" = ");
  return equals == std::string::npos ? "" : line.substr(equals + 3, line.find('\n') - equals - 3);
}

namespace {

Geometry Framed(const Geometry& content, const std::string& extents) {
  int left = 0, right = 0, top = 0, bottom = 0;
  if (std::sscanf(extents.c_str(), "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4) return content;
  return Geometry{content.x - left, content.y - top, content.width + left + right, content.height + top + bottom};
}

// The parent xwininfo -tree names; empty for the root.
std::string ParentIn(const std::string& info) {
  const size_t at = info.find("Parent window id: ");
  if (at == std::string::npos) return "";
  const size_t end = info.find('\n', at);
  const std::string line = info.substr(at + 18, end == std::string::npos ? std::string::npos : end - at - 18);
  if (line.find("(the root window)") != std::string::npos) return "";
  return line.substr(0, line.find(' '));
}

// A window manager that names no frame on the window (i3) frames it all the
// same: the frame is the window's ancestor that is a child of the root.
Geometry FrameOfAncestors(const Geometry& content, const std::string& info) {
  Geometry frame = content;
  std::string parent = ParentIn(info);
  for (int level = 0; level < 4 && !parent.empty(); ++level) {
    const std::string parentInfo = ToolOutput("xwininfo -tree -stats -id " + parent, 5s);
    Geometry g;
    std::istringstream lines(parentInfo);
    for (std::string line; std::getline(lines, line);) {
      std::sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
      std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
      std::sscanf(line.c_str(), " Width: %d", &g.width);
      std::sscanf(line.c_str(), " Height: %d", &g.height);
    }
    if (g.width <= 0) break;
    frame = g;
    parent = ParentIn(parentInfo);
  }
  return frame;
}

}  // namespace

Place ReadPlace(const std::string& window) {
  return Look(window).place;
}

Seen Look(const std::string& window) {
  Seen s;
  const std::string info = ToolOutput("xwininfo -tree -stats " + window, 5s);
  std::istringstream lines(info);
  Geometry& g = s.place.content;
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
    std::sscanf(line.c_str(), " Width: %d", &g.width);
    std::sscanf(line.c_str(), " Height: %d", &g.height);
    if (line.find("Map State: IsViewable") != std::string::npos) s.viewable = true;
  }
  // One xprop for all the properties: a look is polled.
  std::istringstream properties(
      ToolOutput("xprop " + window + " _NET_FRAME_EXTENTS _NET_WM_DESKTOP _NET_WM_STATE WM_STATE", 5s));
  for (std::string line; std::getline(properties, line);) {
    const size_t equals = line.find(" = ");
    const std::string value = equals == std::string::npos ? "" : line.substr(equals + 3);
    if (line.rfind("_NET_FRAME_EXTENTS", 0) == 0 && !value.empty()) s.place.frame = Framed(g, value);
    if (line.rfind("_NET_WM_DESKTOP", 0) == 0) s.desktop = value;
    if (line.rfind("_NET_WM_STATE(", 0) == 0) {
      s.minimized = value.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
      s.fullScreen = value.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    }
    if (line.find("window state: ") != std::string::npos) s.wmState = line.substr(line.find("window state: ") + 14);
  }
  if (s.place.frame.width == 0) s.place.frame = FrameOfAncestors(g, info);
  return s;
}

std::string WindowIdNamed(const std::string& name) {
  const std::string info = ToolOutput("xwininfo -name '" + name + "'", 5s);
  const size_t id = info.find("Window id: ");
  return id == std::string::npos ? "" : info.substr(id + 11, info.find(' ', id + 11) - id - 11);
}

std::string Windows() { return ToolOutput("xwininfo -root -tree", 5s, true); }

std::string LastStep(const std::string& trace) {
  std::ifstream in(trace);
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("step=", 0) == 0) last = line;
  return last;
}

const char kFullScreenPreferences[] = "<dict><key>Full Screen</key><true/></dict>";

std::string WindowedAt(int width, int height) {
  return "<dict><key>Full Screen</key><false/><key>Window Size</key><dict><key>H</key><integer>" +
         std::to_string(width) + "</integer><key>V</key><integer>" + std::to_string(height) +
         "</integer></dict></dict>";
}

std::string SavedPreferences(const std::string& path, const std::string& expression) {
  const PlistlibResult r = ReadWithPlistlib(path, expression);
  return r.available && r.status == 0 ? r.out : "(unread: " + r.out + ")";
}

std::vector<double> LetterboxCells(const Picture& picture, const Letterbox& box) {
  constexpr int kColumns = 32, kRows = 24;
  std::vector<double> cells(kColumns * kRows, 0.0);
  std::vector<int> counts(cells.size(), 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int column = static_cast<int>((x + 0.5 - box.left) / box.scale * kColumns / 640);
      const int row = static_cast<int>((y + 0.5 - box.top) / box.scale * kRows / 480);
      if (x + 0.5 < box.left || y + 0.5 < box.top || column >= kColumns || row >= kRows) continue;
      cells[row * kColumns + column] += picture.Brightness(x, y);
      ++counts[row * kColumns + column];
    }
  }
  for (size_t i = 0; i < cells.size(); ++i) cells[i] /= std::max(1, counts[i]);
  return cells;
}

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

void ExpectStepsGoOn(pid_t program, const std::string& trace, int steps) {
  const int from = CountTraceSteps(trace);
  const auto deadline = Clock::now() + 30s;
  while (CountTraceSteps(trace) < from + steps) {
    ASSERT_EQ(waitpid(program, nullptr, WNOHANG), 0) << "the program ended";
    if (Clock::now() > deadline)
      FAIL() << "the program stopped stepping: " << CountTraceSteps(trace) - from << " steps in 30 s";
    std::this_thread::sleep_for(20ms);
  }
}

namespace {

// Which file is at the path: a save renames a new one over it.
std::pair<ino_t, long> FileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_ino, st.st_mtim.tv_nsec};
}

}  // namespace

pid_t StartProgramToBeEnded(const std::string& program, const std::string& home, const std::string& trace,
                            const std::string& stderrPath, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu >= 0) CPU_SET(cpu, &set);
  const char* options = std::getenv("ASAN_OPTIONS");
  return StartBundleProgram(
      program, home,
      {"KESTROVA_TRACE=" + trace,
       std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0"},
      stderrPath, [set, cpu] {
        if (cpu >= 0 && sched_setaffinity(0, sizeof set, &set) != 0) _exit(125);
      });
}

void ExpectEndWithinTwoSecondsOfSigterm(pid_t& program, const std::string& preferences, const std::string& stderrPath) {
  const auto before = FileIdentity(preferences);
  const auto sent = Clock::now();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = 0;
  while (waitpid(program, &status, WNOHANG) == 0) {
    if (Clock::now() > sent + 20s) FAIL() << "the program did not end within 20 s of SIGTERM";
    std::this_thread::sleep_for(10ms);
  }
  const double took = std::chrono::duration<double>(Clock::now() - sent).count();
  program = -1;
  EXPECT_LE(took, 2.0) << "the program ended " << took << " s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadFile(stderrPath);
  EXPECT_NE(FileIdentity(preferences), before) << "the preferences were not saved";
}

void PlayerAtTheScreen::WaitForSteps(int steps) {
  const int from = CountTraceSteps(trace_);
  const auto deadline = Clock::now() + 30s;
  while (CountTraceSteps(trace_) < from + steps) {
    ASSERT_LT(Clock::now(), deadline) << "the program stopped stepping";
    ASSERT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
    std::this_thread::sleep_for(20ms);
  }
}

// The logo leaves by itself 5 s after it opens, and a key still held as the
// title opens ends that at once: on a loaded machine either can come and go
// between two looks at the trace. So a key goes whenever one of them is up,
// until the main screen stands at full brightness; the clicks wait for that,
// as a screen drops the input queued while it opens. The keys go to the
// window under the pointer, which may lie on any head.
void PlayerAtTheScreen::WaitForTheMainScreen() {
  // (A move with --sync to where the pointer already is never ends on some
  // servers; the key presses below go on until the screen is up in any case.)
  const Geometry window = ReadGeometry(window_);
  ASSERT_GT(window.width, 0) << Windows();
  ASSERT_TRUE(RunXdotool("mousemove " + std::to_string(window.x + window.width / 2) + " " +
                         std::to_string(window.y + window.height / 2)));
  const auto deadline = Clock::now() + 60s;
  for (;;) {
    const std::string step = LastStep(trace_);
    if (step.find(" screen=MainScreen ") != std::string::npos && step.find(" fade=255 ") != std::string::npos) return;
    ASSERT_LT(Clock::now(), deadline) << "no main screen at full brightness; last step: " << step;
    ASSERT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
    if (step.find(" screen=QVLogoScreen ") != std::string::npos ||
        step.find(" screen=TitleScreen ") != std::string::npos) {
      ASSERT_TRUE(RunXdotool("keydown space"));
      ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
      ASSERT_TRUE(RunXdotool("keyup space"));
    }
    std::this_thread::sleep_for(50ms);
  }
}

// The click has acted once this returns: where the window looks the same
// either way (a 640 x 480 screen with no window manager), nothing else tells.
void PlayerAtTheScreen::ClickAt(int x, int y) {
  ASSERT_TRUE(RunXdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
  ASSERT_TRUE(RunXdotool("mousedown 1"));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
  ASSERT_TRUE(RunXdotool("mouseup 1"));
  ASSERT_NO_FATAL_FAILURE(WaitForSteps(kStepsThatPoll));
}

void PlayerAtTheScreen::ClickPoint(const Geometry& g, int h, int v) {
  const Letterbox box(g);
  ClickAt(g.x + static_cast<int>(box.left + h * box.scale), g.y + static_cast<int>(box.top + v * box.scale));
}

void PlayerAtTheScreen::ExpectPlayToStartAGame() {
  const Geometry g = ReadGeometry(window_);
  ASSERT_NO_FATAL_FAILURE(ClickPoint(g, 112, 125));
  const auto deadline = Clock::now() + 30s;
  for (;;) {
    const std::string step = LastStep(trace_);
    if (step.find(" game=1 ") != std::string::npos) return;
    ASSERT_LT(Clock::now(), deadline) << "no game after a click on Play in " << g << "; last step: " << step;
    ASSERT_EQ(waitpid(program_, nullptr, WNOHANG), 0) << "the program ended";
    std::this_thread::sleep_for(50ms);
  }
}

// The main screen's bright parts (its title, and the panels' edges that
// reach nearly to its sides and foot) lie in the window's letterbox and span
// most of it, and the bars beside it stay dark: a picture drawn for another
// size than the window's falls elsewhere. Where a picture of the same screen
// seen before is given, the two agree, cell by cell. Read until the window
// shows it, as the first frames after a change may have the old size, and
// the window manager may still move the window.
std::vector<double> PlayerAtTheScreen::ExpectThePictureInTheLetterbox(const std::vector<double>& before) {
  // The pointer, drawn into the screen, over the picture's middle, off the
  // bars. (A move with --sync to where the pointer already is never ends on
  // some servers; the reads below wait for the picture in any case.)
  const Geometry first = ReadGeometry(window_);
  if (!RunXdotool("mousemove " + std::to_string(first.x + first.width / 2) + " " +
                  std::to_string(first.y + first.height / 2))) {
    ADD_FAILURE() << "xdotool failed";
    return {};
  }
  const std::string ppm = folder_ + "/window.ppm";
  std::string seen;
  const auto deadline = Clock::now() + 20s;
  do {
    const Geometry g = ReadGeometry(window_);
    const Letterbox box(g);
    const Picture picture = CaptureScreenRect(g.x, g.y, g.width, g.height, ppm) ? ReadPpm(ppm) : Picture{};
    if (picture.width != g.width || picture.height != g.height) {
      ADD_FAILURE() << "the window's " << g << " could not be read";
      return {};
    }
    // A window moved while it was read gives a picture of what lay there:
    // taken as the one before, nothing after would agree with it.
    if (const Geometry now = ReadGeometry(window_); !(now == g)) {
      std::ostringstream text;
      text << "the window moved from " << g << " to " << now << " while it was read";
      seen = text.str();
      std::this_thread::sleep_for(200ms);
      continue;
    }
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
    const bool inside =
        left >= box.left - 1 && top >= box.top - 1 && right <= box.left + width + 1 && bottom <= box.top + height + 1;
    const std::vector<double> cells = LetterboxCells(picture, box);
    const double agreement = before.empty() ? 1 : Correlation(before, cells);
    if (inside && right - left >= 0.85 * width && bottom - top >= 0.85 * height && agreement >= 0.9) return cells;
    std::ostringstream text;
    text << "in " << g << " the picture's letterbox is " << width << " x " << height << " at (" << box.left << ", "
         << box.top << "), but what is bright lies from (" << left << ", " << top << ") to (" << right << ", " << bottom
         << ")";
    if (!before.empty()) text << ", agreeing with the picture before by " << agreement;
    seen = text.str();
    std::this_thread::sleep_for(200ms);
  } while (Clock::now() < deadline);
  ADD_FAILURE() << seen << "; last step: " << LastStep(trace_) << "\n" << Windows();
  return {};
}

// A click waits for this: the program takes a new size or place in at its
// steps, and a window manager may still move a window it has just resized.
Geometry PlayerAtTheScreen::Settled(Geometry seen) {
  const auto deadline = Clock::now() + 30s;
  for (;;) {
    WaitForSteps(6);
    if (::testing::Test::HasFailure()) return seen;
    const Geometry now = ReadGeometry(window_);
    if (now == seen || Clock::now() > deadline) return now;
    seen = now;
  }
}

}  // namespace testsupport
