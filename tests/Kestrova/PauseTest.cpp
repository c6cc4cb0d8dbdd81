#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"
#include "GLFrame.h"
#include "GameDriver.h"
#include "GameGlobals.h"
#include "MainLoop.h"
#include "PauseScreen.h"
#include "ScreenList.h"
#include "TestSupport.h"

namespace {

using gametest::GameDriver;
using gametest::StepInput;

constexpr UInt8 kReturnKey = 36;
constexpr UInt8 kEscapeKey = 53;
constexpr UInt8 kCapsLockKey = 138;

int CountSounds(const GameDriver& driver, const char* name) {
  int n = 0;
  for (const auto& sound : driver.sounds()) n += sound.name == name;
  return n;
}

class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<GameDriver>(21);
    driver_->startGame();
    driver_->steps(30);
    ASSERT_EQ(GetFadeBrightness(), 255);
    ASSERT_EQ(GameFlags.paused, 0);
  }
  GameDriver& driver() { return *driver_; }
  std::unique_ptr<GameDriver> driver_;
};

struct Trigger {
  const char* name;
  StepInput input;
};

Trigger KeyDown(const char* name, UInt8 key) {
  Trigger t{name, {}};
  t.input.keyDowns = {key};
  return t;
}

TEST_F(PauseTest, EachTriggerPausesWithABlip) {
  Trigger caps{"caps lock", {}};
  caps.input.held = {kCapsLockKey};
  Trigger click{"click", {}};
  click.input.clicks = {Point{240, 320}};
  const Trigger triggers[] = {KeyDown("escape", kEscapeKey), KeyDown("return", kReturnKey), caps, click};
  for (const Trigger& trigger : triggers) {
    SCOPED_TRACE(trigger.name);
    ASSERT_EQ(GameFlags.paused, 0);
    CursorWanted = 0;
    driver().step(trigger.input);
    EXPECT_EQ(GameFlags.paused, 1);
    EXPECT_EQ(CountSounds(driver(), "Blip"), 1);
    EXPECT_EQ(CursorWanted, 1);  // the pause screen wants the cursor
    // Nothing moves while paused.
    const float x = gPlayers[0].x;
    driver().step();
    EXPECT_EQ(GameFlags.paused, 1);
    EXPECT_EQ(gPlayers[0].x, x);
    // Resume behind the pause box's back: its own buttons are tested with it.
    gPauseScreen->Hide();
    GameFlags.paused = 0;
    driver().step();
  }
}

TEST_F(PauseTest, ATriggerHeldForFiveStepsTogglesOnce) {
  StepInput held;
  held.held = {kCapsLockKey};
  int blips = 0;
  for (int i = 0; i < 5; ++i) {
    driver().step(held);
    blips += CountSounds(driver(), "Blip");
  }
  EXPECT_EQ(GameFlags.paused, 1);
  EXPECT_EQ(blips, 1);
}

TEST_F(PauseTest, ATriggerHeldThroughAFadeDoesNotPauseWhenItEnds) {
  driver().startGame();  // dark again, the fade-in starts over
  StepInput held;
  held.held = {kCapsLockKey};
  for (int i = 0; i < 40; ++i) driver().step(held);
  EXPECT_EQ(GetFadeBrightness(), 255);
  EXPECT_EQ(GameFlags.paused, 0);
  // Let go and press again: now it pauses.
  driver().step();
  driver().step(held);
  EXPECT_EQ(GameFlags.paused, 1);
}

TEST_F(PauseTest, ThePauseKeysLastNoLongerThanTheirStep) {
  // Paused, the check does not run, yet the flags still go.
  driver().step(KeyDown("escape", kEscapeKey).input);
  ASSERT_EQ(GameFlags.paused, 1);
  for (UInt8 key : {kEscapeKey, kReturnKey}) {
    driver().step(KeyDown("key", key).input);
    EXPECT_EQ(EscapeKeyFlag, 0);
    EXPECT_EQ(ReturnKeyFlag, 0);
  }
  driver().step();
  EXPECT_EQ(EscapeKeyFlag, 0);
  EXPECT_EQ(ReturnKeyFlag, 0);
}

TEST_F(PauseTest, TheSystemCursorShowsOnlyOutsideTheScreen) {
  StepInput inside;
  inside.moveMouse = true;
  inside.mouse = Point{200, 300};
  StepInput outside = inside;
  outside.mouse = Point{-20, -20};
  driver().step(inside);
  EXPECT_EQ(SystemCursorShown, 0);
  driver().step(outside);
  EXPECT_EQ(SystemCursorShown, 1);
  EXPECT_EQ(CursorOutside, 1);
  driver().step(inside);
  EXPECT_EQ(SystemCursorShown, 0);
  EXPECT_EQ(CursorOutside, 0);
}

// A pause key held down, its repeats coming as the system sends them, acts as
// one press of it: in a game, and on the pause box, which resumes on Escape.
struct HeldKeyRow {
  UInt8 key;
  bool paused;  // held over the pause box rather than the running game
};

// What a player sees and hears of the pause over the run.
struct PauseOutcome {
  int toggles = 0;  // steps whose pause state differs from the step before
  int blips = 0;
  int clicks = 0;   // the pause box's buttons
  bool paused = false;
  bool boxShown = false;

  bool operator==(const PauseOutcome&) const = default;
};

void PrintTo(const PauseOutcome& o, std::ostream* out) {
  *out << "{toggles " << o.toggles << ", blips " << o.blips << ", clicks " << o.clicks << ", paused " << o.paused
       << ", box shown " << o.boxShown << "}";
}

class PauseKeyHeldTest : public ::testing::Test {
 public:
  // 60 steps a second: the first repeat after 660 ms, then 25 a second.
  static constexpr int kHeldSteps = 60;
  static bool RepeatsAt(int step) {
    for (int k = 0;; ++k) {
      const int at = static_cast<int>(39.6 + 2.4 * k + 0.5);
      if (at >= step) return at == step;
    }
  }

  PauseOutcome Play(const HeldKeyRow& row, bool held) {
    GameDriver driver(21);
    driver.startGame();
    driver.steps(30);
    EXPECT_EQ(GetFadeBrightness(), 255);
    if (row.paused) {
      driver.step(KeyDown("escape", kEscapeKey).input);
      driver.step();
      EXPECT_EQ(currentScreen, gPauseScreen.Pointer());
    }
    PauseOutcome outcome;
    SetControlSoundRecorder([](const ControlSoundRecord&, void* o) { ++static_cast<PauseOutcome*>(o)->clicks; },
                            &outcome);
    // A press lasts a step: Caps Lock counts only while it reads as down.
    const int downSteps = held ? kHeldSteps : 1;
    UInt8 before = GameFlags.paused;
    for (int step = 0; step < kHeldSteps + 10; ++step) {
      StepInput input;
      if (step == 0) input.keyDowns = {row.key};
      if (step < downSteps) input.held = {row.key};
      if (held && step > 0 && step < kHeldSteps && RepeatsAt(step)) input.repeats = {row.key};
      if (step == downSteps) driver.backend().ReleaseKey(gametest::ScancodeForKeyCode(row.key));
      driver.step(input);
      outcome.blips += CountSounds(driver, "Blip");
      outcome.toggles += GameFlags.paused != before;
      before = GameFlags.paused;
    }
    SetControlSoundRecorder(nullptr, nullptr);
    outcome.paused = GameFlags.paused;
    outcome.boxShown = gPauseScreen->active;
    return outcome;
  }

  void ActsAsOnePress(const HeldKeyRow& row) {
    const PauseOutcome pressed = Play(row, false);
    const PauseOutcome held = Play(row, true);
    // The press itself does what it always did.
    EXPECT_EQ(pressed.toggles, row.key == kEscapeKey || !row.paused ? 1 : 0);
    EXPECT_EQ(held, pressed);
  }
};

const bool gPauseKeyHeldRows = testsupport::RegisterRowCases<PauseKeyHeldTest, HeldKeyRow>(
    "PauseKeyHeldTest", "ActsAsOnePress",
    {{"escape in a game", {kEscapeKey, false}},
     {"escape on the pause box", {kEscapeKey, true}},
     {"return in a game", {kReturnKey, false}},
     {"return on the pause box", {kReturnKey, true}},
     {"caps lock in a game", {kCapsLockKey, false}},
     {"caps lock on the pause box", {kCapsLockKey, true}}},
    &PauseKeyHeldTest::ActsAsOnePress, __FILE__, __LINE__);

}  // namespace
