// The judge of heard sequences, on recordings made here: what it must let
// pass (resampler ramps, gain fades, a source that ran dry) and what it must
// catch (a sound heard twice, out of order, cut short, or after its quiet).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HeardSequence.h"

namespace {

using audiotest::HeardRules;
using audiotest::HeardSound;

// A recording built frame by frame, both sides alike.
class Recording {
 public:
  // Each building call returns the recording itself, so a case reads as one chain in the order in
  // which it is heard.
  Recording& Silence(size_t frames) { return Level(0, frames); }
  Recording& Level(int level, size_t frames) {
    for (size_t f = 0; f < frames; ++f) Push(level);
    return *this;
  }
  // Frames [from, from + frames) of a sound at level that changes sign every
  // flipEvery frames.
  Recording& Flipping(int level, size_t flipEvery, size_t from, size_t frames) {
    // The sign follows f, the frame's place in the sound and not in the recording. With flipEvery
    // 700, frames 0 to 699 are positive and 700 to 1399 negative, and a piece with a later from
    // carries on the same pattern.
    for (size_t f = from; f < from + frames; ++f) Push((f / flipEvery) % 2 ? -level : level);
    return *this;
  }
  // A sound of source frames at rate, after silence and followed by it, as a
  // linear resampler plays it at 44100 Hz.
  Recording& Resampled(const std::function<int(size_t)>& source, size_t frames, double rate) {
    // Outside the sound the source reads as zero, which makes the ramps at both ends. The index is
    // signed because it starts at -1.
    auto at = [&](long i) { return i < 0 || i >= static_cast<long>(frames) ? 0.0 : double(source(i)); };
    // One source frame more than the sound leaves room for the ramps: 2000 frames at 22050 Hz give
    // 2001 * 2 = 4002.
    const size_t out = static_cast<size_t>(std::ceil((frames + 1) * 44100.0 / rate));
    for (size_t f = 0; f < out; ++f) {
      // Time starts one source frame early. At 22050 Hz, f = 0 is silent, f = 1 lies at -0.5 and
      // gives half the first value, and f = 2 gives all of it.
      const double t = f * rate / 44100.0 - 1.0;
      // floor is needed for the negative start: a plain cast would turn -0.5 into 0 and make mu
      // negative.
      const long i = static_cast<long>(std::floor(t));
      const double mu = t - i;
      Push(static_cast<int>(std::lround(at(i) + (at(i + 1) - at(i)) * mu)));
    }
    return *this;
  }
  // A gain fade from one level to another over frames.
  Recording& Fade(int from, int to, size_t frames) {
    // The product is taken before the integer division, or the step would be lost. The first frame
    // is still at from and the last stops just short of to: 2304 to 1152 over 1024 frames ends at
    // 1154, so 1023 frames lie between the levels.
    for (size_t f = 0; f < frames; ++f) Push(from + (to - from) * static_cast<int>(f) / static_cast<int>(frames));
    return *this;
  }
  const std::vector<int16_t>& samples() const { return samples_; }
  size_t frames() const { return samples_.size() / 2; }

 private:
  void Push(int value) {
    samples_.push_back(static_cast<int16_t>(value));
    samples_.push_back(static_cast<int16_t>(value));
  }
  std::vector<int16_t> samples_;
};

HeardSound Whole(int level, double frames) {
  HeardSound sound;
  sound.levels = {level};
  sound.frames = frames;
  return sound;
}

HeardSound Flips(int level, double frames, double flipEvery) {
  HeardSound sound = Whole(level, frames);
  sound.flipEvery = flipEvery;
  return sound;
}

// The sound is taken by value, so the caller's stays whole. The default SIZE_MAX sets no frame
// after which it must be silent.
HeardSound Cut(HeardSound sound, size_t silentAfter = SIZE_MAX) {
  sound.mayBeCut = true;
  sound.silentAfter = silentAfter;
  return sound;
}

struct Case {
  const char* name;
  // The chain yields a reference to a temporary or a local, but the lambda's deduced return type
  // is a plain Recording, so a copy is made before the original dies.
  std::function<Recording()> record;
  std::vector<HeardSound> sounds;
  HeardRules rules;
  const char* verdict;  // a part of the verdict; "" when all is well
};

TEST(HeardSequenceJudge, PassesWhatIsDueAndCatchesWhatIsNot) {
  // The levels are 2304, 2816 and 3328, and their halves 1152, 1408 and 1664, so a faded sound
  // never lands on another's full level. The sign does not set sounds apart: kA and -kA are a case
  // of their own below.
  constexpr int kA = 9 * 256, kB = 11 * 256, kC = 13 * 256;
  // Sign changes are what reveal a restart at an unchanged level. In "a prefix then the whole",
  // 3000 frames are followed by the sound from its start. Played on, it would turn negative at
  // frame 3500, but the restarted one stays positive until 3700, so the verdict points just past
  // 3500. Silence does not advance the sound: with 500 silent frames in between, the mismatch
  // moves to just past 4000.
  const std::vector<Case> cases = {
      {"two sounds with silence around them",
       [] { return Recording().Silence(500).Level(kA, 1000).Silence(300).Level(kB, 20).Silence(9); },
       {Whole(kA, 1000), Whole(kB, 20)},
       {},
       ""},
      {"one right after the other",
       [] { return Recording().Level(kA, 3).Level(kB, 1).Level(kC, 2); },
       {Whole(kA, 3), Whole(kB, 1), Whole(kC, 2)},
       {},
       ""},
      {"a sound never played", [] { return Recording().Level(kA, 30); }, {Whole(kA, 30), Whole(kB, 0)}, {}, ""},
      {"a source that ran dry",
       [] { return Recording().Level(kA, 700).Silence(2000).Level(kA, 300).Level(kB, 5); },
       {Whole(kA, 1000), Whole(kB, 5)},
       {},
       ""},
      {"the first heard again after the second",
       [] { return Recording().Level(kA, 100).Level(kB, 100).Level(kA, 100); },
       {Whole(kA, 100), Whole(kB, 100)},
       {},
       "is heard again at frame 200"},
      {"a sound heard twice over",
       [] { return Recording().Level(kA, 3000).Level(kB, 1000); },
       {Whole(kA, 1000), Whole(kB, 1000)},
       {},
       "is heard 3000 frames"},
      {"a sound cut short",
       [] { return Recording().Level(kA, 999).Silence(10); },
       {Whole(kA, 1000)},
       {},
       "is heard 999 frames"},
      {"the second never heard",
       [] { return Recording().Level(kA, 10); },
       {Whole(kA, 10), Whole(kB, 10)},
       {},
       "is never heard"},
      {"another level",
       [] { return Recording().Level(kA, 10).Level(kC, 10); },
       {Whole(kA, 10)},
       {},
       "10 frames at no sound's level from frame 10"},
      {"levels that cannot be told apart",
       [] { return Recording(); },
       {Whole(kA, 1), Flips(-kA, 1, 10)},
       {},
       "cannot be told apart"},
      {"a prefix then the whole",
       [] { return Recording().Flipping(kA, 700, 0, 3000).Flipping(kA, 700, 0, 5000); },
       {Flips(kA, 8000, 700)},
       {},
       "has the wrong sign at frame 3501"},
      {"a cut sound heard from its start again",
       [] { return Recording().Flipping(kA, 700, 0, 3000).Silence(500).Flipping(kA, 700, 0, 1000).Level(kB, 10); },
       {Cut(Flips(kA, 9000, 700)), Whole(kB, 10)},
       {},
       "has the wrong sign at frame 4001"},
      {"a cut prefix",
       [] { return Recording().Flipping(kA, 700, 0, 3000).Silence(500).Level(kB, 10); },
       {Cut(Flips(kA, 9000, 700), 3100), Whole(kB, 10)},
       {},
       ""},
      {"a cut sound after its quiet",
       [] { return Recording().Level(kA, 3000).Silence(500).Level(kB, 10); },
       {Cut(Whole(kA, 9000), 2000), Whole(kB, 10)},
       {},
       "should be silent after frame 2000"},
      {"a flushed sound heard",
       [] { return Recording().Level(kA, 30).Level(kB, 30); },
       {Whole(kA, 30), Cut(Whole(kB, 0))},
       {},
       "more than all of it"},
      {"a gain fade inside a sound",
       [] { return Recording().Level(kA, 2000).Fade(kA, kA / 2, 1024).Level(kA / 2, 976); },
       {HeardSound{{kA, kA / 2}, 4000}},
       {3, 0, 1100},
       ""},
      {"a gain fade from one sound into the next",
       [] {
         // One gain fade runs on across the change of sound: kA falls to 4/5 of its level, then kB
         // goes on from 4/5 to a half. That puts 399 + 600 = 999 frames in a row off the full and
         // half levels, and the sounds last 1000 + 400 and 600 + 1000 frames.
         return Recording().Level(kA, 1000).Fade(kA, kA * 4 / 5, 400).Fade(kB * 4 / 5, kB / 2, 600).Level(kB / 2, 1000);
       },
       {HeardSound{{kA, kA / 2}, 1400}, HeardSound{{kB, kB / 2}, 1600}},
       {3, 0, 1100},
       ""},
      {"a fade too long",
       [] { return Recording().Level(kA, 2000).Fade(kA, kA / 2, 1024).Level(kA / 2, 976); },
       {HeardSound{{kA, kA / 2}, 4000}},
       {3, 0, 1000},
       "1023 frames at no sound's level from frame 2001"},
      {"two sounds resampled from 22050 Hz, sign changes and all",
       [] {
         // Played at 44100 Hz, source counts double: 2000 frames with a change every 500 are heard
         // as 4000 with one every 1000, and 1400 with a single change at 700 as 2800 with one at
         // 1400.
         return Recording()
             .Silence(100)
             .Resampled([](size_t i) { return (i / 500) % 2 ? -kA : kA; }, 2000, 22050)
             .Resampled([](size_t i) { return i < 700 ? kB : -kB; }, 1400, 22050);
       },
       {Flips(kA, 4000, 1000), Flips(kB, 2800, 1400)},
       {3, 3, 3},
       ""},
      {"resampled from 8000 Hz, the first heard twice",
       [] {
         // At 8000 Hz the ramp between two source frames spreads over 44100 / 8000, about 5.5
         // recorded frames, and 300 source frames last 1653.75. The counts expected below are
         // therefore fractions.
         Recording r;
         auto first = [](size_t) { return kA; };
         return r.Resampled(first, 300, 8000)
             .Resampled([](size_t) { return kB; }, 100, 8000)
             .Resampled(first, 300, 8000);
       },
       {Whole(kA, 300 * 44100 / 8000.0), Whole(kB, 100 * 44100 / 8000.0)},
       {3, 6, 6},
       "is heard again"},
  };
  for (const Case& c : cases) {
    const Recording recording = c.record();
    // The cases are const, so the slack is set on a copy. It is two ramps, as a sound has one at
    // each end.
    std::vector<HeardSound> sounds = c.sounds;
    // Resampled sounds are a few ramp frames off.
    for (HeardSound& sound : sounds) sound.slack = c.rules.ramp * 2.0;
    const std::string verdict = audiotest::JudgeHeardSequence(recording.samples(), sounds, c.rules);
    // An empty verdict needs a test of its own: find("") succeeds in any string, so a complaint
    // about a good recording would pass.
    if (std::string(c.verdict).empty())
      EXPECT_EQ(verdict, "") << c.name;
    else
      EXPECT_NE(verdict.find(c.verdict), std::string::npos) << c.name << ": " << verdict;
  }
}

}  // namespace
