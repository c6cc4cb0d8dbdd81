#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Clocks.h"
#include "GLContext.h"
#include "GLFrame.h"
#include "GameDriver.h"
#include "GameGlobals.h"
#include "MainLoop.h"
#include "Random.h"
#include "Sys.h"
#include "TestSupport.h"

namespace {

using gametest::GameDriver;
using gametest::StepInput;

// The steps and frames one pass makes after the clock moved by `advance`
// from a freshly reset timer.
struct PassCase {
  uint64_t advance;
  int steps;
};

TEST(MainLoopTest, APassRunsTheStepsDueThenOneFrame) {
  // Up to 250 ms behind is caught up; past it the backlog is dropped.
  const PassCase cases[] = {{0, 1}, {16666, 1}, {16667, 2}, {100000, 6}, {249999, 15}, {250001, 1}, {10000000, 1}};
  GameDriver driver(1);
  driver.startGame();
  for (const PassCase& c : cases) {
    ResetFrameTimer();
    const int frames = driver.framesDrawn();
    EXPECT_EQ(driver.pass(c.advance), c.steps) << c.advance << " us";
    EXPECT_EQ(driver.framesDrawn() - frames, 1) << c.advance << " us";
  }
}

TEST(MainLoopTest, StepsKeepTheirPaceAcrossPasses) {
  GameDriver driver(1);
  driver.startGame();
  EXPECT_EQ(driver.pass(100000), 6);
  const int frames = driver.framesDrawn();
  // The seventh step is due at 100,002 us.
  EXPECT_EQ(driver.pass(0), 0);
  EXPECT_EQ(driver.pass(1), 0);
  EXPECT_EQ(driver.framesDrawn(), frames) << "a pass that stepped nothing draws nothing";
  EXPECT_EQ(driver.pass(1), 1);
  EXPECT_EQ(driver.pass(16667), 1);
  EXPECT_EQ(driver.framesDrawn(), frames + 2);
}

TEST(MainLoopTest, ResetFrameTimerForgetsTheTimeThatPassed) {
  GameDriver driver(1);
  driver.startGame();
  driver.clock().AdvanceMilliseconds(100);
  ResetFrameTimer();
  EXPECT_EQ(driver.pass(0), 1);
  EXPECT_EQ(driver.pass(16666), 0);
  EXPECT_EQ(driver.pass(1), 1);
}

TEST(MainLoopTest, AStallRunsOneStepAndOneFrame) {
  GameDriver driver(1);
  driver.startGame();
  driver.pass(0);
  const int frames = driver.framesDrawn();
  EXPECT_EQ(driver.pass(10000000), 1);
  EXPECT_EQ(driver.framesDrawn(), frames + 1);
  // The pace starts again from the end of the stall.
  EXPECT_EQ(driver.pass(16666), 0);
  EXPECT_EQ(driver.pass(1), 1);
}

TEST(MainLoopTest, StepsSlowerThanTheirTimeStillEndEachPassWithAFrame) {
  // A starved machine: every clock read moves 20 ms, so each step takes
  // longer than a step's time and the steps never catch up. Each pass must
  // still end and draw, or nothing is ever shown and no signal is read.
  GameDriver driver(1);
  driver.startGame();
  driver.pass(0);
  driver.clock().stepPerRead = 20000000;
  // Past these the clock stands still, so a loop that never ends on its own
  // ends here with thousands of steps instead of hanging the test.
  driver.clock().movingReadsLeft = 4000;
  // Each step reads the clock at least once: a pass bounded by the catch-up
  // time runs at most 250 ms / 20 ms + 1 of them.
  const int mostSteps = static_cast<int>(kMaxCatchUpMicroseconds / 20000) + 1;
  for (int pass = 0; pass < 4; ++pass) {
    const int frames = driver.framesDrawn();
    const int steps = driver.pass(20000);
    EXPECT_GE(steps, 1) << "pass " << pass;
    EXPECT_LE(steps, mostSteps) << "pass " << pass;
    EXPECT_EQ(driver.framesDrawn(), frames + 1) << "pass " << pass;
  }
  driver.clock().stepPerRead = 0;
  driver.clock().movingReadsLeft = UINT64_MAX;
}

TEST(MainLoopTest, AQuitDuringTheFirstStepDrawsNothing) {
  GameDriver driver(1);
  driver.startGame();
  const int frames = driver.framesDrawn();
  const UInt8 level = GameFlags.level;
  const float phase = AnimationPhase;
  QuitRequested = 1;
  EXPECT_EQ(driver.pass(100000), 0);
  EXPECT_EQ(driver.framesDrawn(), frames);
  // The step stopped at the quit test: the phase did not advance.
  EXPECT_EQ(AnimationPhase, phase);
  EXPECT_EQ(GameFlags.level, level);
  QuitRequested = 0;
}

TEST(MainLoopTest, AShutdownSignalEndsThePassAtTheEndOfItsStep) {
  // A starved game is up to 250 ms of steps behind, and its frame is slow to
  // draw: an ending game does neither, as the loop reads the signal only
  // between passes. Rows: how far behind the pass starts.
  GameDriver driver(1);
  driver.startGame();
  driver.pass(0);
  const testsupport::ChildResult r = testsupport::RunInChild([&] {
    CatchShutdownSignals();
    raise(SIGTERM);
    for (const uint64_t behind : {16667, 100000, 249999}) {
      const int frames = driver.framesDrawn();
      const int steps = driver.pass(behind);
      std::printf("%llu us behind: %d steps, %d frames\n", static_cast<unsigned long long>(behind), steps,
                  driver.framesDrawn() - frames);
    }
    std::fflush(stdout);
    // The audio threads were not forked: the parent's exit handlers would
    // wait on them.
    std::_Exit(0);
  });
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.stdoutText,
            "16667 us behind: 1 steps, 0 frames\n"
            "100000 us behind: 1 steps, 0 frames\n"
            "249999 us behind: 1 steps, 0 frames\n");
}

TEST(MainLoopTest, TheQuoteKeyWaitsThreeTicksBeforeEachPass) {
  GameDriver driver(1);
  driver.startGame();
  // DelayTicks busy-polls the tick count: let every read move the clock.
  driver.clock().stepPerRead = 100000;  // 0.1 ms
  auto ticksOfAPass = [&driver] {
    const SInt32 start = GetTicks();
    driver.pass(0);
    return GetTicks() - start;
  };
  EXPECT_LT(ticksOfAPass(), 3);
  driver.backend().SetKeyHeld(SDL_SCANCODE_APOSTROPHE, true);
  for (int i = 0; i < 3; ++i) {
    const SInt32 ticks = ticksOfAPass();
    EXPECT_GE(ticks, 3);
    EXPECT_LT(ticks, 5);
  }
  driver.backend().SetKeyHeld(SDL_SCANCODE_APOSTROPHE, false);
  EXPECT_LT(ticksOfAPass(), 3);
  driver.clock().stepPerRead = 0;
}

TEST(MainLoopTest, FrameReadsThePictureBackBeforeTheSwap) {
  GameDriver driver(1);
  driver.startGame();
  auto litPixels = [](const gametest::FramePicture& picture) {
    int lit = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
      lit += (picture.rgba[i] | picture.rgba[i + 1] | picture.rgba[i + 2]) != 0 ? 1 : 0;
    return lit;
  };
  SetFadeDark();
  const gametest::FramePicture& dark = driver.frame();
  ASSERT_GE(dark.width, 640);
  ASSERT_GE(dark.height, 480);
  EXPECT_EQ(dark.rgba.size(), static_cast<size_t>(dark.width) * dark.height * 4);
  EXPECT_EQ(litPixels(dark), 0);
  SetFadeClear();
  const int frames = driver.framesDrawn();
  EXPECT_GT(litPixels(driver.frame()), 0) << "the stars show";
  EXPECT_EQ(driver.framesDrawn(), frames + 1);
}

// The trace tells each presented frame and the last step it shows, once the
// frame is presented: a test that wants a state on the screen waits for it.
TEST(MainLoopTest, TheTraceTellsEachPresentedFrameAfterItIsPresented) {
  testsupport::TempDir dir;
  const std::string trace = dir / "trace.txt";
  GameDriver driver(1);
  driver.startGame();
  setenv("KESTROVA_TRACE", trace.c_str(), 1);
  OpenGameTrace();
  unsetenv("KESTROVA_TRACE");
  // What the trace holds as each frame is presented.
  struct Swaps {
    std::string trace;
    std::vector<std::string> seen;
  } swaps{trace, {}};
  SetBeforeSwapHook([](void* context) {
    auto* s = static_cast<Swaps*>(context);
    s->seen.push_back(testsupport::ReadFile(s->trace));
  }, &swaps);
  ResetFrameTimer();
  EXPECT_EQ(driver.pass(100000), 6);
  EXPECT_EQ(driver.pass(0), 0);
  EXPECT_EQ(driver.pass(16667), 1);
  SetBeforeSwapHook(nullptr, nullptr);
  CloseGameTrace();

  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(trace));
  // The start-up's phases come once per process, after its first frame.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("phase=", 0) != 0) lines.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  EXPECT_EQ(lines, (std::vector<std::string>{"step=1 screen=-", "step=2 screen=-", "step=3 screen=-",
                                             "step=4 screen=-", "step=5 screen=-", "step=6 screen=-",
                                             "frame=1 step=6", "step=7 screen=-", "frame=2 step=7"}));
  ASSERT_EQ(swaps.seen.size(), 2u);
  EXPECT_EQ(swaps.seen[0].find("frame="), std::string::npos) << "told before it was presented";
  EXPECT_EQ(swaps.seen[1].find("frame=2"), std::string::npos) << "told before it was presented";
}

// One player joins and flies about, the other joins later; both fire.
std::vector<std::string> PlayScript(UInt32 seed, int steps) {
  GameDriver driver(seed);
  driver.startGame();
  for (int i = 0; i < steps; ++i) {
    StepInput input;
    const int cycle = i % 240;
    if (i >= 30 && cycle < 20) input.held.push_back(49);
    if (cycle >= 40 && cycle < 100) input.held.push_back(124);
    if (cycle >= 120 && cycle < 200) input.held.push_back(123);
    if (i % 97 < 3) input.held.push_back(126);
    if (i >= 2000 && i % 500 < 10) input.held.push_back(82);
    if (i % 400 == 399) input.held.push_back(88);
    driver.step(input);
  }
  return driver.trace();
}

TEST(DeterminismTest, SameSeedAndScriptGiveTheSameTrace) {
  constexpr int kSteps = 10000;
  const std::vector<std::string> a = PlayScript(7, kSteps);
  const std::vector<std::string> b = PlayScript(7, kSteps);
  const std::vector<std::string> c = PlayScript(8, kSteps);
  ASSERT_EQ(a.size(), static_cast<size_t>(kSteps));
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at step " << i + 1;
  EXPECT_NE(a, c);
  // Not a trivially idle game: a ship flew.
  bool flew = false;
  for (const std::string& line : a) flew = flew || line.find("ships=0") == std::string::npos;
  EXPECT_TRUE(flew);
}

TEST(DeterminismTest, TraceLinesNameEveryField) {
  GameDriver driver(99);
  driver.startGame();
  driver.step();
  ASSERT_EQ(driver.trace().size(), 1u);
  EXPECT_EQ(driver.trace()[0],
            "step=1 screen=- phase=1 game=1 paused=0 over=0 level=1 kind=-1 budget=12 score0=0 score1=0 shield0=0 "
            "shield1=0 ships=0 enemies=0 meteors=0 fade=10 seed=" +
                std::to_string(RandomSeed));
}

// seed' = (seed x 331691 mod 2^32) mod 199604759 + 65089
class GeneratorModel {
 public:
  explicit GeneratorModel(UInt32 seed) : seed_(seed) {}
  UInt32 Next() {
    seed_ = static_cast<UInt32>(static_cast<UInt32>(seed_ * 331691u) % 199604759u + 65089u);
    return seed_;
  }

 private:
  UInt32 seed_;
};

TEST(StarsTest, PlacedByTheGeneratorFromTheLastStarDown) {
  for (UInt32 seed : {1u, 12345u, 4000000000u}) {
    GameDriver driver(seed);
    driver.startGame();
    GeneratorModel model(seed);
    for (int i = kStarCount - 1; i >= 0; --i) {
      const Star& star = gStars[i];
      const UInt32 x = model.Next() % 640;
      const UInt32 y = model.Next() % 448;
      const UInt32 twinkle = model.Next() & 7;
      const UInt32 direction = model.Next() & 1;
      const UInt32 layer = model.Next() & 0xFF;
      model.Next();  // the angle, drawn and unused
      EXPECT_EQ(star.x, static_cast<float>(x)) << "seed " << seed << " star " << i;
      EXPECT_EQ(star.y, static_cast<float>(y)) << "seed " << seed << " star " << i;
      EXPECT_EQ(star.twinkle, twinkle) << "seed " << seed << " star " << i;
      EXPECT_EQ(star.direction, direction) << "seed " << seed << " star " << i;
      EXPECT_EQ(star.speed, static_cast<float>((layer >> 6) + 1) * 0.33334f) << "seed " << seed << " star " << i;
    }
  }
}

}  // namespace
