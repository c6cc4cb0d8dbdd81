// Random command sequences on a sound channel, from fixed seeds, heard
// through OpenAL Soft's wave backend: sounds of every form the channel takes,
// given at once or queued, with quiet, flush, volume, pause and resume among
// them and pumps early, on time and late. Every sound must be heard once, in
// order, whole, at a volume it was given at; a sound quieted, flushed or
// replaced on purpose at most as a prefix, and nothing of it after the quiet.
// Each seed plays in a forked child, which writes down what is due.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ChannelSounds.h"
#include "HeardSequence.h"
#include "Memory.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;
using audiotest::BufferCommand;
using audiotest::HeardRules;
using audiotest::HeardSound;
using audiotest::LevelSound;
using audiotest::RenderedFrames;

// Channel levels (256 = gain 1): powers of two, so that k x 256 x gain stays
// one sound's own level.
constexpr int kChannelLevels[] = {256, 128, 64};
// OpenAL Soft fades a new gain in over one mixing update (1024 frames here).
constexpr size_t kGainFade = 1200;
// Frames between a sound's changes of sign: none divides a stream buffer's
// 16384 frames, so a buffer heard twice or lost moves the changes.
constexpr UInt32 kFlipFrames[] = {398, 602, 998, 1202};

// What becomes of one sound, as the sequence learns it.
struct Fate {
  std::set<int> levels;  // the channel levels it may be heard at
  bool given = false;
  bool atOnce = false;
  bool done = false;  // played out, quieted or dropped: later volumes miss it
  bool cut = false;
  bool dropped = false;
  size_t silentAfter = SIZE_MAX;
};

// Marker callbacks put beside queued commands, to learn when they ran.
enum : SInt16 { kMarkQuiet = 1, kMarkFlush = 2, kMarkVolume = 3 };

class Sequence;
Sequence* gSequence;

class Sequence {
 public:
  Sequence(UInt32 seed, bool longSound) : rng_(seed) {
    std::vector<int> ks;
    for (int k = 9; k <= 127; k += 2) ks.push_back(k);
    std::shuffle(ks.begin(), ks.end(), rng_);
    const size_t count = 14;
    for (size_t i = 0; i < count; ++i) sounds_.push_back(RandomSound(ks[i], longSound && i == count / 2));
  }

  const std::vector<LevelSound>& sounds() const { return sounds_; }

  HeardRules Rules() const { return audiotest::RulesFor(sounds_, kGainFade); }

  // In the child: plays the sequence and writes what is due to path.
  void Play(const std::string& path) {
    ASSERT_EQ(NewSoundChannel(&chan_, 5, 0, Marker), 0);
    rendered_.emplace();
    ASSERT_TRUE(rendered_->available());
    gSequence = this;
    for (const LevelSound& sound : sounds_) blocks_.push_back(sound.Make());
    fates_.resize(sounds_.size());
    size_t next = 0;
    while (next < sounds_.size()) {
      const int roll = Roll(100);
      if (sounds_[next].frames > kChannelStreamBuffers * 16384) {
        GiveLong(next++);
      } else if (roll < 42) {
        Give(next++, Roll(10) < 7);
      } else if (roll < 50) {
        Quiet(Roll(2) == 0);
      } else if (roll < 56) {
        Flush(Roll(2) == 0);
      } else if (roll < 66) {
        Volume(kChannelLevels[Roll(3)], Roll(2) == 0);
      } else if (roll < 74) {
        const SoundCommand command{chan_->paused ? kResumeCmd : kPauseCmd, 0, 0};
        DoSoundCommand(chan_, &command);
      } else {
        Wait();
      }
      if (Roll(3) == 0) Wait();
    }
    const SoundCommand resume{kResumeCmd, 0, 0};
    DoSoundCommand(chan_, &resume);
    EXPECT_TRUE(audiotest::PumpUntilIdle(chan_, 10.0)) << "the sequence still plays after 10 s";
    EXPECT_EQ(DisposeSoundChannel(chan_), 0);
    for (Ptr block : blocks_) DisposePtrBlock_Audio(block);
    gSequence = nullptr;
    WriteDue(path);
  }

  // In the parent: what the child wrote down, and for failure messages what
  // each sound due was and how it was given, in the order due.
  static std::vector<HeardSound> ReadDue(const std::string& path, std::string* told) {
    std::vector<HeardSound> due;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      HeardSound sound;
      size_t levels = 0;
      fields >> levels;
      sound.levels.resize(levels);
      for (int& level : sound.levels) fields >> level;
      fields >> sound.frames >> sound.flipEvery >> sound.slack >> sound.mayBeCut >> sound.silentAfter;
      std::string what;
      std::getline(fields, what);
      *told += "\n  sound " + std::to_string(due.size()) + ":" + what;
      due.push_back(sound);
    }
    return due;
  }

 private:
  int Roll(int n) { return static_cast<int>(rng_() % static_cast<UInt32>(n)); }

  // Mostly short sounds at any rate, form and size; one of more than the
  // channel's 8 buffers when asked.
  LevelSound RandomSound(int k, bool longSound) {
    static const UInt32 kRates[] = {8000, 11025, 22050, 32000, 44100, 44100, 48000};
    LevelSound sound;
    sound.k = k;
    sound.flipFrames = kFlipFrames[Roll(4)];
    if (longSound) {
      sound.rate = 65535u << 16;
      sound.frames = 9 * 16384 + 1000;
      return sound;
    }
    const UInt32 hz = kRates[Roll(7)];
    // A 16.16 fraction plays at the integer part.
    sound.rate = hz << 16 | (Roll(2) ? static_cast<UInt32>(Roll(0xFFFF)) + 1 : 0u);
    sound.sampleSize = Roll(2) ? 16 : 8;
    sound.channels = static_cast<UInt32>(Roll(3)) + 1;
    if (sound.sampleSize == 8 && sound.channels == 1 && Roll(2)) sound.encode = kStdSoundHeader;
    const int size = Roll(20);
    if (size == 0) {
      sound.frames = 0;
    } else if (size < 8) {
      sound.frames = 8 + static_cast<UInt32>(Roll(300));
    } else if (size < 17) {
      sound.frames = static_cast<UInt32>(hz * (0.02 + 0.2 * Roll(1000) / 1000.0));
    } else {
      // One to three stream buffers.
      sound.frames = static_cast<UInt32>(16384 / (sound.channels == 3 ? 1.5 : 1.0) * (1.0 + 2.0 * Roll(1000) / 1000.0));
      sound.rate = 48000u << 16;
    }
    return sound;
  }

  // The sounds waiting in the ring, from its head.
  std::vector<size_t> SoundsInRing() const {
    std::vector<size_t> waiting;
    if (chan_->head == -1) return waiting;
    SInt16 at = chan_->head;
    do {
      const SoundCommand& command = chan_->queue[at];
      if (command.code == kBufferCmd) waiting.push_back(SoundOf(command.param2));
      at = static_cast<SInt16>((at + 1) % chan_->queueLength);
    } while (at != chan_->tail);
    return waiting;
  }

  size_t SoundOf(uintptr_t param2) const {
    return static_cast<size_t>(std::find(blocks_.begin(), blocks_.end(), reinterpret_cast<Ptr>(param2)) -
                               blocks_.begin());
  }

  // Every level the channel has, or has coming in the ring.
  std::set<int> LevelsNow() const {
    std::set<int> levels(pendingLevels_.begin(), pendingLevels_.end());
    levels.insert(appliedLevel_);
    return levels;
  }

  void Give(size_t i, bool queued) {
    Fate& fate = fates_[i];
    fate.given = true;
    fate.atOnce = !queued;
    fate.levels = LevelsNow();
    const SoundCommand play = BufferCommand(blocks_[i]);
    if (queued) {
      order_.push_back(i);
      EXPECT_EQ(QueueSoundCommand(chan_, &play, 1), 0) << "sound " << i;
      return;
    }
    // At once: it replaces the buffer command in progress, and goes ahead of
    // the sounds still in the ring.
    if (chan_->current.code == kBufferCmd) fates_[SoundOf(chan_->current.param2)].cut = true;
    const std::vector<size_t> waiting = SoundsInRing();
    auto at = order_.end();
    if (!waiting.empty()) at = std::find(order_.begin(), order_.end(), waiting.front());
    order_.insert(at, i);
    DoSoundCommand(chan_, &play);
  }

  // A sound longer than the channel's buffers hold, with its pumps held back
  // past what they hold: the source runs dry in the middle of it.
  void GiveLong(size_t i) {
    const SoundCommand resume{kResumeCmd, 0, 0};
    DoSoundCommand(chan_, &resume);
    Give(i, true);
    for (int pump = 0; pump < 5; ++pump) {
      usleep(17000);
      ServiceSoundChannels();
    }
    usleep(2100000);
    ServiceSoundChannels();
  }

  // Queued commands get a marker, so the sequence learns when they run: after
  // a quiet or volume, before a flush.
  void Queue(const SoundCommand& command, SInt16 mark, bool markFirst) {
    const SoundCommand marker{kCallBackCmd, mark, command.param2};
    const SoundCommand pair[2] = {markFirst ? marker : command, markFirst ? command : marker};
    for (const SoundCommand& each : pair) EXPECT_EQ(QueueSoundCommand(chan_, &each, 1), 0);
  }

  void Quiet(bool queued) {
    const SoundCommand quiet{kQuietCmd, 0, 0};
    if (queued) return Queue(quiet, kMarkQuiet, false);
    DoSoundCommand(chan_, &quiet);
    QuietRan();
  }

  void Flush(bool queued) {
    const SoundCommand flush{kFlushCmd, 0, 0};
    if (queued) return Queue(flush, kMarkFlush, true);
    FlushRuns();
    DoSoundCommand(chan_, &flush);
  }

  void Volume(int level, bool queued) {
    const SoundCommand volume{kVolumeCmd, 0, static_cast<UInt32>(level) << 16 | static_cast<UInt32>(level)};
    // Whatever still plays may be heard at it from now on.
    for (Fate& fate : fates_)
      if (fate.given && !fate.done) fate.levels.insert(level);
    if (queued) {
      pendingLevels_.push_back(level);
      return Queue(volume, kMarkVolume, false);
    }
    DoSoundCommand(chan_, &volume);
    appliedLevel_ = level;
  }

  // Everything given that has left the ring is cut: nothing of it after now.
  void QuietRan() {
    const std::vector<size_t> waiting = SoundsInRing();
    const size_t after = static_cast<size_t>((*rendered_)()) + Rules().ramp + 64;
    for (size_t i = 0; i < fates_.size(); ++i) {
      Fate& fate = fates_[i];
      if (!fate.given || fate.done || std::count(waiting.begin(), waiting.end(), i)) continue;
      fate.cut = true;
      fate.done = true;
      fate.silentAfter = std::min(fate.silentAfter, after);
    }
  }

  // The flush about to run drops every sound behind it in the ring.
  void FlushRuns() {
    for (size_t i : SoundsInRing()) {
      fates_[i].dropped = true;
      fates_[i].done = true;
    }
  }

  static void Marker(SoundChannel*, SoundCommand* command) {
    Sequence* s = gSequence;
    if (!s) return;
    if (command->param1 == kMarkQuiet) s->QuietRan();
    if (command->param1 == kMarkFlush) s->FlushRuns();
    if (command->param1 == kMarkVolume) {
      const int level = static_cast<int>(command->param2 & 0xFFFF);
      s->pendingLevels_.erase(std::find(s->pendingLevels_.begin(), s->pendingLevels_.end(), level));
      s->appliedLevel_ = level;
    }
  }

  // Pumps early, on time, or late: past what a short sound keeps queued.
  void Wait() {
    const int kind = Roll(10);
    if (kind < 3) {
      for (int i = Roll(3) + 2; i > 0; --i) {
        usleep(1000);
        ServiceSoundChannels();
      }
    } else if (kind < 8) {
      for (int i = Roll(8) + 2; i > 0; --i) {
        usleep(17000);
        ServiceSoundChannels();
      }
    } else {
      usleep(static_cast<useconds_t>(250000 + 1000 * Roll(450)));
      ServiceSoundChannels();
    }
    if (!audiotest::ChannelIdle(chan_)) return;
    for (Fate& fate : fates_)
      if (fate.given) fate.done = true;
  }

  void WriteDue(const std::string& path) const {
    std::ofstream out(path);
    for (size_t i : order_) {
      std::vector<double> gains;
      for (int level : fates_[i].levels) gains.push_back(level / 256.0);
      HeardSound sound = sounds_[i].Heard(gains);
      if (fates_[i].dropped) sound.frames = 0;
      sound.mayBeCut = fates_[i].cut && !fates_[i].dropped;
      sound.silentAfter = fates_[i].silentAfter;
      out << sound.levels.size();
      for (int level : sound.levels) out << " " << level;
      out << " " << sound.frames << " " << sound.flipEvery << " " << sound.slack << " " << sound.mayBeCut << " "
          << sound.silentAfter << " " << Told(i) << "\n";
    }
  }

  // What sound i was and what became of it, in words.
  std::string Told(size_t i) const {
    const LevelSound& s = sounds_[i];
    const Fate& fate = fates_[i];
    std::string text = "the sequence's sound " + std::to_string(i) + ", " + std::to_string(s.frames) + " frames of " +
                       std::to_string(s.channels) + " channels, " + std::to_string(s.sampleSize) + " bits at " +
                       std::to_string(s.rate >> 16) + " Hz, given " + (fate.atOnce ? "at once" : "queued");
    if (fate.dropped) text += ", flushed";
    if (fate.cut && !fate.dropped) text += ", cut";
    return text;
  }

  std::mt19937 rng_;
  std::vector<LevelSound> sounds_;
  std::vector<Ptr> blocks_;
  std::vector<Fate> fates_;
  std::vector<size_t> order_;  // the order the sounds play in
  SoundChannel* chan_ = nullptr;
  std::optional<RenderedFrames> rendered_;
  int appliedLevel_ = 256;
  std::vector<int> pendingLevels_;  // queued volumes not yet run
};

struct SeedCase {
  UInt32 seed;
  bool longSound;
};

class ChannelSequencesHeard : public AudioTest, public ::testing::WithParamInterface<SeedCase> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(ChannelSequencesHeard, EverySoundOnceInOrderWhole) {
  const SeedCase& row = GetParam();
  const std::string duePath = dir / "due";
  Sequence sequence(row.seed, row.longSound);
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] { sequence.Play(duePath); });
  std::string told;
  const std::vector<HeardSound> due = Sequence::ReadDue(duePath, &told);
  ASSERT_EQ(due.size(), sequence.sounds().size());
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, due, sequence.Rules()), "")
      << "seed " << row.seed << "; the sounds due, in order:" << told;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChannelSequencesHeard,
                         ::testing::Values(SeedCase{1, true}, SeedCase{2, false}, SeedCase{4, false}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) {
                           return "Seed" + std::to_string(info.param.seed);
                         });

}  // namespace
