// The waits the program tests synchronise on, against a trace written by a
// thread standing in for the program: a step's line comes first, and the
// line of the frame that shows it only once that frame is presented, which
// a busy machine may hold back for any time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Appends text to the trace and flushes it, as the program does line by line.
void Append(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "a");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

std::string StepLine(int step, const char* screen) {
  return "step=" + std::to_string(step) + " screen=" + screen + " phase=0 game=0 paused=0 over=0 level=1 kind=-1 "
         "budget=12 score0=0 score1=0 shield0=0 shield1=0 ships=0 enemies=0 meteors=0 fade=255 seed=12345\n";
}

struct HeldFrame {
  const char* what;
  // The frame line in the pieces it is written in, the hold before each.
  std::vector<std::string> pieces;
  int holdMs;
};

// A picture waits for the frame of the step it wants, however long its
// presenting is held back: never for a fixed time after the step's line.
TEST(WaitForFrameShowingTest, WaitsForTheFrameOfTheStepHoweverLongItIsHeldBack) {
  for (const HeldFrame& c : {HeldFrame{"the frame held back 0.6 s", {"frame=2 step=3\n"}, 600},
                             HeldFrame{"the frame held back 2 s", {"frame=2 step=3\n"}, 2000},
                             HeldFrame{"its line cut by the hold", {"frame=2 step=", "3\n"}, 600}}) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string trace = dir / "trace.txt";
    std::atomic<bool> stepWritten{false};
    std::atomic<bool> frameWritten{false};
    std::thread program([&] {
      Append(trace, StepLine(1, "TitleScreen") + "frame=1 step=1\n" + StepLine(2, "TitleScreen") +
                        StepLine(3, "MainScreen"));
      stepWritten = true;
      for (const std::string& piece : c.pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        if (&piece == &c.pieces.back()) frameWritten = true;
        Append(trace, piece);
      }
    });
    while (!stepWritten) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(testsupport::LastStepShown(trace), 1u);
    const testing::AssertionResult waited = testsupport::WaitForFrameShowing(0, trace, 3);
    const bool presented = frameWritten;
    program.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(presented) << "the wait ended before the frame of step 3 was presented";
    EXPECT_EQ(testsupport::LastStepShown(trace), 3u);
  }
}

// A frame that never comes fails the wait at its deadline, saying which
// step's frame it waited for and what was shown last; so does a program
// that ends first.
TEST(WaitForFrameShowingTest, AFrameThatNeverComesFailsWithWhatWasShown) {
  testsupport::TempDir dir;
  const std::string trace = dir / "trace.txt";
  Append(trace, StepLine(1, "TitleScreen") + "frame=1 step=1\n" + StepLine(2, "MainScreen"));
  const testing::AssertionResult waited = testsupport::WaitForFrameShowing(0, trace, 2, 1);
  ASSERT_FALSE(waited);
  EXPECT_STREQ(waited.message(), "no frame showing step 2 was presented in 1 s; the last frame showed step 1");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  const testing::AssertionResult ended = testsupport::WaitForFrameShowing(child, trace, 2);
  ASSERT_FALSE(ended);
  EXPECT_STREQ(ended.message(), "the program ended before presenting a frame of step 2");
}

}  // namespace
