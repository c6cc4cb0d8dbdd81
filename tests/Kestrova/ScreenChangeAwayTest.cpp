// The screen or the desktop's work area changes while the player has left
// the game's window: on another desktop, or minimized. On an Xorg of its own
// (tests/xorg-wrap) with openbox and two desktops, a row per start of the
// real program: the game steps on, the window takes its new size and place
// where the player left it, shows with them once the player comes back, and
// a shutdown signal ends the game in the usual time while the player is away.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rectangle&) const = default;
  bool Holds(const Rectangle& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
};

std::ostream& operator<<(std::ostream& out, const Rectangle& r) {
  return out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

// The game's window as xwininfo and xprop read it: its content, the frame
// round it, whether it is viewable, and where the window manager keeps it.
struct Seen {
  Rectangle content, frame;
  bool viewable = false;
  std::string desktop;  // _NET_WM_DESKTOP's value
  bool minimized = false;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.content << " in a frame of " << s.frame << (s.viewable ? ", viewable" : ", not viewable")
             << ", desktop " << s.desktop << (s.minimized ? ", minimized" : "");
}

// What is after the '=' of xprop's one-line answer; empty when unset.
std::string PropertyValue(const std::string& window, const std::string& property) {
  const std::string line = testsupport::ToolOutput("xprop -id " + window + " " + property, 5s);
  const size_t equals = line.find(" = ");
  return equals == std::string::npos ? "" : line.substr(equals + 3, line.find('\n') - equals - 3);
}

// Bounded, so a hung X client fails the test instead of hanging it.
Seen Look(const std::string& window) {
  Seen s;
  std::istringstream lines(testsupport::ToolOutput("xwininfo -id " + window, 5s));
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &s.content.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &s.content.y);
    std::sscanf(line.c_str(), " Width: %d", &s.content.width);
    std::sscanf(line.c_str(), " Height: %d", &s.content.height);
    if (line.find("Map State: IsViewable") != std::string::npos) s.viewable = true;
  }
  s.frame = s.content;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (std::sscanf(PropertyValue(window, "_NET_FRAME_EXTENTS").c_str(), "%d, %d, %d, %d", &left, &right, &top,
                  &bottom) == 4)
    s.frame = Rectangle{s.content.x - left, s.content.y - top, s.content.width + left + right,
                        s.content.height + top + bottom};
  s.desktop = PropertyValue(window, "_NET_WM_DESKTOP");
  s.minimized = PropertyValue(window, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
  return s;
}

// Which file is at the path: a save renames a new one over it.
std::pair<ino_t, long> FileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_ino, st.st_mtim.tv_nsec};
}

enum class Away { OnAnotherDesktop, Minimized };

struct AwayCase {
  int width, height;  // the window's size at the start, on the whole screen
  Away away;
  // xrandr's -s size for a smaller screen, else empty and the work area
  // set by hand (x, y, width, height).
  std::string screen;
  Rectangle workArea;
  // The window after the change, anywhere inside the new screen or work
  // area; full screen where it is the whole of the smaller screen.
  int widthAfter, heightAfter;
  bool fullScreenAfter;
};

class ScreenChangeAwayFramedTest : public ::testing::Test {
 public:
  void TheGameStepsOnAndTheWindowStaysAway(const AwayCase& c);

 protected:
  void SetUp() override {
    if (std::getenv("DUVUVU_XORG_SCREEN") == nullptr ||
        std::string(std::getenv("DUVUVU_XORG_SCREEN")) != "1280x1024x24")
      GTEST_SKIP() << "runs on its ctest entry's Xorg of 1280 x 1024";
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  }

  void TearDown() override {
    for (pid_t* pid : {&child_, &windowManager_}) {
      if (*pid <= 0) continue;
      kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
    }
  }

  // Openbox, with a home of its own so that no one's settings reach it, and
  // two desktops.
  void StartWindowManager() {
    const std::string openbox = "/usr/bin/openbox";
    if (access(openbox.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << openbox << " (scripts/install-deps installs it)";
    windowManager_ = testsupport::StartBundleProgram(openbox, wmHome_.path(), {}, wmHome_ / "openbox.log");
    ASSERT_GT(windowManager_, 0);
    ASSERT_TRUE(WaitUntil("openbox named itself", [] {
      const std::string line = testsupport::ToolOutput("xprop -root _NET_SUPPORTING_WM_CHECK", 5s);
      return line.substr(0, line.find('\n')).find("window id") != std::string::npos;
    }));
    // Asked again until it holds: openbox names itself before it has set
    // the desktops of its settings, which would undo an earlier request.
    ASSERT_TRUE(WaitUntil("two desktops", [] {
      if (testsupport::ToolOutput("xprop -root _NET_NUMBER_OF_DESKTOPS", 5s).find(" = 2") != std::string::npos)
        return true;
      testsupport::RunXdotool("set_num_desktops 2");
      std::this_thread::sleep_for(200ms);
      return false;
    }));
  }

  // Windowed at that size; the leak check is left out, so that the end is
  // the program's own time.
  void Start(int width, int height) {
    const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    ASSERT_TRUE(testsupport::WriteFile(
        prefs_, "<dict><key>Full Screen</key><false/><key>Window Size</key><dict><key>H</key><integer>" +
                    std::to_string(width) + "</integer><key>V</key><integer>" + std::to_string(height) +
                    "</integer></dict></dict>"));
    const char* options = std::getenv("ASAN_OPTIONS");
    child_ = testsupport::StartBundleProgram(
        program, home_.path(),
        {"KESTROVA_TRACE=" + trace_,
         std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0"},
        home_ / "stderr.txt");
    ASSERT_GT(child_, 0);
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, home_ / "stderr.txt"));
    const std::string info = testsupport::ToolOutput("xwininfo -name Kestrova", 5s);
    const size_t id = info.find("Window id: ");
    ASSERT_NE(id, std::string::npos) << info;
    window_ = info.substr(id + 11, info.find(' ', id + 11) - id - 11);
  }

  // Polls what is wanted for at most 30 s; false when it never came.
  template <typename Check>
  bool WaitUntil(const char* what, Check check) {
    const auto deadline = Clock::now() + 30s;
    while (!check()) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "waited 30 s for " << what;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // The window as it stands once it matches, or after 30 s.
  template <typename Check>
  Seen WaitForWindow(const char* what, Check check) {
    Seen s = Look(window_);
    const auto deadline = Clock::now() + 30s;
    while (!check(s) && Clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      s = Look(window_);
    }
    EXPECT_TRUE(check(s)) << what << ": " << s << "\n" << testsupport::ToolOutput("xwininfo -root -tree", 5s, true);
    return s;
  }

  void GoAway(Away away) {
    ASSERT_TRUE(testsupport::RunXdotool(away == Away::Minimized ? "windowminimize " + window_ : "set_desktop 1"));
    WaitForWindow("the window put away", [](const Seen& s) { return !s.viewable; });
  }

  void ComeBack(Away away) {
    ASSERT_TRUE(testsupport::RunXdotool(away == Away::Minimized ? "windowactivate " + window_ : "set_desktop 0"));
  }

  // Half a second's steps more in the trace; the program has not stopped
  // stepping nor ended. (A show that waits on the window manager stops it
  // within a few steps of the change.)
  void ExpectSteps() {
    const int from = testsupport::CountTraceSteps(trace_);
    const auto deadline = Clock::now() + 30s;
    while (testsupport::CountTraceSteps(trace_) < from + 30) {
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the program ended";
      if (Clock::now() > deadline)
        FAIL() << "the program stopped stepping: " << testsupport::CountTraceSteps(trace_) - from
               << " steps in 30 s";
      std::this_thread::sleep_for(20ms);
    }
  }

  // SIGTERM ends the program within 2 s, with status 0 and the preferences
  // saved. A slow end is still waited for, so a failure tells slow from stuck.
  void ExpectEndWithinTwoSecondsOfSigterm() {
    const auto before = FileIdentity(prefs_);
    const auto sent = Clock::now();
    ASSERT_EQ(kill(child_, SIGTERM), 0);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (Clock::now() > sent + 20s) FAIL() << "the program did not end within 20 s of SIGTERM";
      std::this_thread::sleep_for(10ms);
    }
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    child_ = -1;
    EXPECT_LE(took, 2.0) << "the program ended " << took << " s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n"
        << testsupport::ReadFile(home_ / "stderr.txt");
    EXPECT_NE(FileIdentity(prefs_), before) << "the preferences were not saved";
  }

  testsupport::TempDir home_;
  testsupport::TempDir wmHome_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  pid_t child_ = -1;
  pid_t windowManager_ = -1;
  std::string window_;
};

// Started on desktop 0 and put away by the player; then the change, which
// the game meets at its next steps.
void ScreenChangeAwayFramedTest::TheGameStepsOnAndTheWindowStaysAway(const AwayCase& c) {
  ASSERT_NO_FATAL_FAILURE(Start(c.width, c.height));
  const Seen start = WaitForWindow("at the start", [&](const Seen& s) {
    return s.viewable && s.content.width == c.width && s.content.height == c.height && s.desktop == "0";
  });
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(GoAway(c.away));
  if (HasFailure()) return;

  Rectangle area{0, 0, kScreenWidth, kScreenHeight};
  if (!c.screen.empty()) {
    ASSERT_TRUE(testsupport::ToolSucceeds("xrandr -s " + c.screen, 20s));
    ASSERT_EQ(std::sscanf(c.screen.c_str(), "%dx%d", &area.width, &area.height), 2);
  } else {
    // A value for each of the two desktops.
    std::string value;
    for (int desktop = 0; desktop < 2; ++desktop)
      for (int v : {c.workArea.x, c.workArea.y, c.workArea.width, c.workArea.height})
        value += (value.empty() ? "" : ", ") + std::to_string(v);
    ASSERT_TRUE(testsupport::ToolSucceeds("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '" + value + "'", 10s));
    area = c.workArea;
  }
  const Rectangle full = c.screen.empty() ? Rectangle{0, 0, kScreenWidth, kScreenHeight} : Rectangle{0, 0, area.width,
                                                                                                       area.height};
  const auto atTheNewSize = [&](const Seen& s) {
    return c.fullScreenAfter ? s.content == full
                             : s.content.width == c.widthAfter && s.content.height == c.heightAfter &&
                                   area.Holds(s.frame);
  };
  // The window takes its new size and place where the player left it.
  WaitForWindow("after the change", [&](const Seen& s) { return !(s.content == start.content); });
  ASSERT_NO_FATAL_FAILURE(ExpectSteps());
  const Seen away = WaitForWindow("after the change", atTheNewSize);
  EXPECT_FALSE(away.viewable) << "the window showed by itself: " << away;
  EXPECT_EQ(away.desktop, "0") << away;
  EXPECT_EQ(away.minimized, c.away == Away::Minimized) << away;
  if (HasFailure()) return;

  ASSERT_NO_FATAL_FAILURE(ComeBack(c.away));
  WaitForWindow("once the player came back", [&](const Seen& s) { return s.viewable && atTheNewSize(s); });
  ASSERT_NO_FATAL_FAILURE(ExpectSteps());

  ASSERT_NO_FATAL_FAILURE(GoAway(c.away));
  ExpectEndWithinTwoSecondsOfSigterm();
}

[[maybe_unused]] const bool kAwayRows = testsupport::RegisterRowCases<ScreenChangeAwayFramedTest, AwayCase>(
    "ScreenChangeAwayFramedTest", "TheGameStepsOnAndTheWindowStaysAway",
    {{"a 640 x 480 window on another desktop, the screen made smaller",
      {640, 480, Away::OnAnotherDesktop, "800x600", {}, 640, 480, false}},
     {"a 1024 x 768 window on another desktop, the screen made smaller",
      {1024, 768, Away::OnAnotherDesktop, "800x600", {}, 640, 480, false}},
     {"a 640 x 480 window on another desktop, the work area made smaller",
      {640, 480, Away::OnAnotherDesktop, "", {0, 0, 1280, 700}, 640, 480, false}},
     {"a 1024 x 768 window on another desktop, the work area made smaller",
      {1024, 768, Away::OnAnotherDesktop, "", {0, 0, 1280, 700}, 640, 480, false}},
     {"a 640 x 480 window on another desktop, a work area no window fits",
      {640, 480, Away::OnAnotherDesktop, "", {0, 0, 1280, 400}, 0, 0, true}},
     {"a 1024 x 768 window on another desktop, a work area no window fits",
      {1024, 768, Away::OnAnotherDesktop, "", {0, 0, 1280, 400}, 0, 0, true}},
     {"a minimized 640 x 480 window, the screen made smaller",
      {640, 480, Away::Minimized, "800x600", {}, 640, 480, false}},
     {"a minimized 1024 x 768 window, the screen made smaller",
      {1024, 768, Away::Minimized, "800x600", {}, 640, 480, false}}},
    &ScreenChangeAwayFramedTest::TheGameStepsOnAndTheWindowStaysAway, __FILE__, __LINE__);

}  // namespace
