// The poll and the mouse state on the SDL backend, against an Xvfb of its
// own, driven by xdotool.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Backend.h"
#include "Bundle.h"
#include "EventPoll.h"
#include "InputDevices.h"
#include "ResultCodes.h"
#include "SdlBackend.h"
#include "Strings.h"
#include "SystemUI.h"
#include "TestSupport.h"
#include "TimerTasks.h"
#include "Windows.h"

namespace {


using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One wall-clock second of polls with a 30 ms timer task, as the loop saw it.
struct TimerSecond {
  std::thread::id thread = std::this_thread::get_id();
  bool polling = false;
  Clock::time_point installed;
  std::vector<Clock::time_point> runs;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> polls;  // start, end
  int outsidePoll = 0;
  int offThread = 0;
};

SInt32 RecordTimerRun(TimerTask* task) {
  auto* second = reinterpret_cast<TimerSecond*>(GetTimerTaskUserValue(task));
  second->runs.push_back(Clock::now());
  if (!second->polling) ++second->outsidePoll;
  if (std::this_thread::get_id() != second->thread) ++second->offThread;
  return 0;
}

void PollOneSecondWithATimer(TimerSecond& second) {
  second.polls.reserve(1 << 18);
  TimerTask task{};
  StartTimerTask(&task, RecordTimerRun, 30, reinterpret_cast<uintptr_t>(&second));
  second.installed = Clock::now();
  for (Clock::time_point start = second.installed; start - second.installed < std::chrono::seconds(1);) {
    second.polling = true;
    PollEvents(0xFFFF, nullptr);
    second.polling = false;
    const Clock::time_point end = Clock::now();
    second.polls.emplace_back(start, end);
    start = end;
  }
  StopTimerTask(&task);
}

// The runs a timer due 30 ms after its last run can make at these polls (a
// millisecond more for the clock's rounding): fewer than 33 when the loop was
// held off the CPU.
int RunsThePollsAllow(const TimerSecond& second) {
  int runs = 0;
  Clock::time_point due = second.installed + milliseconds(31);
  for (const auto& poll : second.polls) {
    if (poll.first < due) continue;
    ++runs;
    due = poll.first + milliseconds(31);
  }
  return runs;
}

// The start of the poll that was under way at `t`.
Clock::time_point PollStartBefore(const TimerSecond& second, Clock::time_point t) {
  auto after = std::upper_bound(second.polls.begin(), second.polls.end(), t,
                                [](Clock::time_point at, const auto& poll) { return at < poll.first; });
  return after == second.polls.begin() ? second.installed : std::prev(after)->first;
}

// Polls that began well after the timer was due and ended before it ran:
// the timer should have run in them.
int PollsThatMissedADueTimer(const TimerSecond& second) {
  int missed = 0;
  Clock::time_point last = second.installed;
  size_t next = 0;
  for (const auto& [start, end] : second.polls) {
    while (next < second.runs.size() && second.runs[next] <= end) last = second.runs[next++];
    const bool ranHere = next > 0 && second.runs[next - 1] >= start;
    if (!ranHere && start >= last + milliseconds(31)) ++missed;
  }
  return missed;
}

class SdlEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    // Without this SDL falls back to its offscreen driver when the display
    // does not answer, and the suite would pass without any X server.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    testsupport::PinGraphicsLibraries();
    backend_ = NewSdlBackend();
    previous_ = SetBackend(backend_);
    ResetShellForTesting();
    InitDirectInputMouse();
    InitDirectInputKeyboard();
    const Rect content{100, 100, 868, 1124};  // 1024 x 768
    if (CreateWindowRef(0, 0, &content, &window_) != 0) return;
    title_ = "shell-" + std::to_string(getpid());
    Str255 title;
    CToPStr(title_.c_str(), title);
    SetWindowTitle(window_, title);
    ShowWindowRef(window_);
    backend_->Pump();
    xwindow_ = testsupport::FindAndFocusXWindow(title_);
  }

  static void TearDownTestSuite() {
    if (window_) DisposeWindowRef(window_);
    window_ = nullptr;
    ResetShellForTesting();
    UnregisterWindowClass();
    SetBackend(previous_);
    delete backend_;
    backend_ = nullptr;
  }

  // Only a missing display skips: a display that does not answer, or a
  // window that cannot be made on it, is a failure.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display) GTEST_SKIP() << "no X display";
    ASSERT_NE(window_, nullptr) << "no window (or no video) on DISPLAY=" << display;
    ASSERT_FALSE(xwindow_.empty()) << "xdotool found no window titled " << title_;
    gMainWindow = window_;
    gWindowSizes[0] = WindowSizePair{640, 480};
    InitEventRecStack();
    // Start from a quiet queue and clean key tables.
    for (int i = 0; i < 5; ++i) PollEvents(0xFFFF, nullptr);
    ClearKeyTables();
  }

  void TearDown() override {
    if (!backend_ || !window_ || xwindow_.empty()) return;
    ExitEventRecStack();
  }

  // Polls until the current event has that what, for up to two seconds.
  static bool PollUntilWhat(UInt16 what) {
    for (int i = 0; i < 200; ++i) {
      PollEvents(0xFFFF, nullptr);
      if (gCurrentEventRecord.what == what) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static Backend* backend_;
  static Backend* previous_;
  static WindowRef window_;
  static std::string title_;
  static std::string xwindow_;
};

Backend* SdlEndToEndTest::backend_ = nullptr;
Backend* SdlEndToEndTest::previous_ = nullptr;
WindowRef SdlEndToEndTest::window_ = nullptr;
std::string SdlEndToEndTest::title_;
std::string SdlEndToEndTest::xwindow_;

TEST_F(SdlEndToEndTest, EscapeLeavesAKeyDownWithKeyCode53) {
  ASSERT_TRUE(testsupport::RunXdotool("keydown --window " + xwindow_ + " Escape"));
  const bool seen = PollUntilWhat(kKeyDownEvent);
  testsupport::RunXdotool("keyup --window " + xwindow_ + " Escape");
  ASSERT_TRUE(seen);
  EXPECT_EQ(GetEventKeyCode(nullptr, nullptr), 53);
  EXPECT_EQ(gCurrentEventRecord.message & 0xFF, 27u);
  EXPECT_TRUE(IsKeyDownEvent(53, -1, nullptr));
}

TEST_F(SdlEndToEndTest, ClickGivesTheMouseStateInPortCoordinates) {
  ASSERT_TRUE(testsupport::RunXdotool("mousemove --window " + xwindow_ + " --sync 512 384"));
  ASSERT_TRUE(testsupport::RunXdotool("click --window " + xwindow_ + " 1"));
  ASSERT_TRUE(PollUntilWhat(kMouseDownEvent));
  MouseState state{};
  EXPECT_EQ(GetMouseState(&state), 1);
  EXPECT_EQ(state.mouseDown, 1);
  EXPECT_EQ(state.where.v, 240);
  EXPECT_EQ(state.where.h, 320);
  EXPECT_TRUE(KeyWasPressed(161));
}

TEST_F(SdlEndToEndTest, WindowsAreCreatedHiddenAndSwitchToFullScreenAtTheScreenSize) {
  const Rect content{100, 100, 580, 740};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateWindowRef(0, 0, &content, &window), 0);
  EXPECT_FALSE(IsWindowRefVisible(window));
  ShowWindowRef(window);
  EXPECT_TRUE(IsWindowRefVisible(window));
  Rect r;
  ASSERT_EQ(GetWindowRegionRect(window, kWindowContentRgn, &r), 0);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 580);
  EXPECT_EQ(r.right, 740);
  const Rect screen{0, 0, 1024, 1280};
  SetWindowRegionRect(window, kWindowContentRgn, &screen);
  EXPECT_TRUE(IsWindowFullScreenStyle(window));
  SetWindowRegionRect(window, kWindowContentRgn, &content);
  EXPECT_FALSE(IsWindowFullScreenStyle(window));
  ASSERT_EQ(GetWindowRegionRect(window, kWindowContentRgn, &r), 0);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  EXPECT_EQ(GetWindowRegionRect(window, 34, &r), kWindowRegionCodeInvalidErr);
  DisposeWindowRef(window);
}

TEST_F(SdlEndToEndTest, ADesktopCloseIsOneCloseEventCarryingTheWindow) {
  auto* sdl = static_cast<SDL_Window*>(backend_->NativeWindow(WindowId(window_)));
  ASSERT_NE(sdl, nullptr);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(sdl);
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  int closes = 0;
  for (int i = 0; i < 20; ++i) {
    EventRef event = nullptr;
    if (ReceiveNextEvent(0, nullptr, 0.0, 1, &event) != 0) {
      backend_->Pump();
      continue;
    }
    if (GetEventRecordClass(event) == kEventClassWindow && GetEventRecordKind(event) == kEventWindowClose) {
      UInt32 target = 0;
      GetEventParameter(event, FOUR_CHAR_CODE("----"), FOUR_CHAR_CODE("wind"), nullptr, 4, nullptr, &target);
      EXPECT_EQ(target, WindowId(window_));
      ++closes;
    }
    ReleaseEvent(event);
  }
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindowRefVisible(window_));
}

TEST_F(SdlEndToEndTest, ThirtyMillisecondTimerTaskRunsInsideASecondOfPolls) {
  // Real time: a timer can only run when a poll comes, and on a loaded
  // machine the loop itself is held off the CPU. A second out of bounds is
  // measured again, and the lower bound gives way only as far as the polls
  // that did come could not have run the timer more often.
  TimerSecond second;
  for (int attempt = 0; attempt < 4; ++attempt) {
    second = TimerSecond{};
    PollOneSecondWithATimer(second);
    if (second.runs.size() >= 28 && second.runs.size() <= 34) break;
  }
  const int count = static_cast<int>(second.runs.size());
  const int allowed = RunsThePollsAllow(second);
  if (allowed < 29) std::printf("the loop was held off the CPU: %d runs, %d possible\n", count, allowed);
  EXPECT_GE(count, std::min(28, allowed - 1));
  EXPECT_LE(count, 34);
  EXPECT_EQ(second.outsidePoll, 0);
  EXPECT_EQ(second.offThread, 0);
  EXPECT_EQ(PollsThatMissedADueTimer(second), 0);
  // The timer counts its period from its check in the poll that ran it last,
  // so each run comes 30 ms (less a millisecond of the clock's rounding) after
  // that poll began. The gap between two runs timed inside the task says
  // less: a run can be timed late by as long as the machine holds the loop
  // off the CPU. A task run twice for one period shows either way.
  for (size_t i = 1; i < second.runs.size(); ++i) {
    EXPECT_GE(second.runs[i] - PollStartBefore(second, second.runs[i - 1]), milliseconds(29)) << "run " << i;
  }
}

}  // namespace
