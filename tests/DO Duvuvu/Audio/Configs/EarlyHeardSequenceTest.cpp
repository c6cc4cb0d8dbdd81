// Random command sequences from fixed seeds on an early sound channel, heard
// through OpenAL Soft's wave backend and judged by what the recording holds:
// every sound once, in order, whole, nothing stale between; a sound quieted,
// flushed or replaced on purpose at most a prefix, and nothing of a quieted
// one after its quiet. Each seed plays in a forked child of its own.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "HeardSequence.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using audiotest::HeardSound;

constexpr UInt32 kPieceFrames = 512;  // one stream buffer, mono or stereo
constexpr UInt32 kLateMs = 130;       // past the 8 buffers a source holds: it runs dry

std::vector<SInt32> gCallbacks;  // the callback commands' numbers, as they run

// A callback may be slow (param2 milliseconds): the source can run dry
// inside the pump that calls it.
void RecordCallback(EarlySoundChannel*, SoundCommand* cmd) {
  gCallbacks.push_back(cmd->param1);
  usleep(static_cast<useconds_t>(cmd->param2) * 1000);
}

struct Sound {
  HeardSound heard;
  SInt16 channels;
  Handle handle;
  bool started = false;  // made current: it plays, or played, in start order
};

// A command waiting in the channel's ring, as the test queued it.
struct Waiting {
  UInt16 code;
  SInt32 what;  // the sound of a buffer command, the number of a callback
};

// Plays one seed's commands and keeps what the recording must then hold. The
// channel's ring is watched after each call that may pump: the commands gone
// from its front were taken, in order, or flushed with the rest.
class Sequence {
 public:
  explicit Sequence(UInt32 seed) : random_(seed) { gCallbacks.clear(); }
  ~Sequence() {
    EXPECT_EQ(EarlyDisposeSoundChannel(chan_), 0);
    for (const Sound& sound : sounds_) DisposeHandleBlock_Audio(sound.handle);
  }

  void Play(int steps) {
    ASSERT_TRUE(rendered_.available()) << "OpenAL Soft has kept its device clock since 1.18";
    for (int step = 0; step < steps; ++step) {
      Step();
      for (int pumps = Pick(0, 3); pumps > 0; --pumps) Pump();
    }
    if (chan_->paused) Do({kResumeCmd, 0, 0});
    PlayOut();
    EXPECT_EQ(gCallbacks, callbacks_) << "the callbacks that ran, against those due";
  }

  // Started sounds in start order, then those never started.
  std::vector<HeardSound> Expected() const {
    std::vector<HeardSound> expected;
    for (int s : startOrder_) expected.push_back(sounds_[s].heard);
    for (const Sound& sound : sounds_)
      if (!sound.started) expected.push_back(sound.heard);
    return expected;
  }

 private:
  static EarlySoundChannel* NewChannel() {
    EarlySoundChannel* chan = nullptr;
    EXPECT_EQ(EarlyNewSoundChannel(&chan, 5, 0, RecordCallback), 0);
    return chan;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // A sound of 0 to more than 8 buffers, mono or stereo (both sides alike),
  // at a level of its own that changes sign every few hundred frames.
  int NewSound() {
    const int s = static_cast<int>(sounds_.size());
    static const UInt32 kLengths[][2] = {{0, 0}, {1, 511}, {512, 512}, {1024, 1024}, {513, 4095}, {4097, 6000}};
    const auto& range = kLengths[Pick(0, 5)];
    const UInt32 frames = static_cast<UInt32>(Pick(static_cast<int>(range[0]), static_cast<int>(range[1])));
    const int level = 1500 + 233 * s;
    const UInt32 flipEvery = 90 + static_cast<UInt32>(Pick(0, 400));
    const SInt16 channels = static_cast<SInt16>(Pick(1, 2));
    sounds_.push_back({audiotest::WholeSound(frames, level, flipEvery), channels,
                       audiotest::EarlyJudgedSound(frames, channels, level, flipEvery)});
    return s;
  }

  SoundCommand PlayCommand(int s) const { return audiotest::EarlyPlayCommand(sounds_[s].handle); }

  void Step() {
    const int roll = Pick(0, 99);
    if (roll < 40) {
      const int s = NewSound();
      Queue(PlayCommand(s), {kBufferCmd, s});
    } else if (roll < 48) {
      const int s = NewSound();
      const SoundCommand cmd = PlayCommand(s);
      Do(cmd);
      Start(s);
    } else if (roll < 57) {
      const SoundCommand cmd = Callback();
      Queue(cmd, {kCallBackCmd, cmd.param1});
    } else if (roll < 60) {
      const SoundCommand cmd = Callback();
      Do(cmd);
      pendingCallback_ = cmd.param1;
    } else if (roll < 65) {
      Do({kQuietCmd, 0, 0});
    } else if (roll < 69) {
      Queue({kQuietCmd, 0, 0}, {kQuietCmd, -1});
    } else if (roll < 72) {
      Do({kFlushCmd, 0, 0});
    } else if (roll < 75) {
      Queue({kFlushCmd, 0, 0}, {kFlushCmd, -1});
    } else if (roll < 85) {
      Do({static_cast<UInt16>(chan_->paused ? kResumeCmd : kPauseCmd), 0, 0});
    } else if (roll < 90) {
      // Commands this layer passes over: queued pause, resume, volume, clock.
      static const UInt16 kIgnored[] = {kPauseCmd, kResumeCmd, kVolumeCmd, kClockCmd};
      const UInt16 code = kIgnored[Pick(0, 3)];
      Queue({code, 0, 0x01000100}, {code, -1});
    } else if (roll < 93) {
      Do({kVolumeCmd, 0, 0x00400040});  // ignored here
    } else {
      Gap();
    }
  }

  // Numbered; one in two is slow.
  SoundCommand Callback() {
    return {kCallBackCmd, static_cast<SInt16>(nextCallback_++), Pick(0, 1) ? 0u : kLateMs};
  }

  // A pump in the same tick must not run; otherwise on time or late.
  void Pump() {
    const int roll = Pick(0, 99);
    if (roll < 20) {
      const SInt16 head = chan_->head;
      const SoundCommand current = chan_->current;
      const UInt32 read = chan_->source->readPosition;
      EarlyServiceSoundChannels();
      EXPECT_TRUE(chan_->head == head && chan_->current.code == current.code &&
                  chan_->current.param2 == current.param2 && chan_->source->readPosition == read)
          << "a pump ran twice in one tick";
      return;
    }
    usleep(roll < 85 ? static_cast<useconds_t>(Pick(0, 8000)) : kLateMs * 1000);
    ticks_.AdvanceMilliseconds(17);
    EarlyServiceSoundChannels();
    Watch();
  }

  // Silence between sounds: the channel runs out (a paused one only plays
  // out its source), then waits.
  void Gap() {
    if (!chan_->paused) PlayOut();
    usleep(static_cast<useconds_t>(Pick(20, 60)) * 1000);
  }

  void PlayOut() {
    ALint state = AL_PLAYING;
    for (int i = 0; i < 3000 && (chan_->current.code || chan_->head != -1 || state == AL_PLAYING); ++i) {
      usleep(2000);
      ticks_.AdvanceMilliseconds(17);
      EarlyServiceSoundChannels();
      Watch();
      alGetSourcei(chan_->source->source, AL_SOURCE_STATE, &state);
    }
    EXPECT_NE(state, AL_PLAYING) << "the sounds never ended";
  }

  void Queue(const SoundCommand& cmd, Waiting waiting) {
    ring_.push_back(waiting);
    EXPECT_EQ(EarlyQueueSoundCommand(chan_, &cmd, 1), 0);
    Watch();
  }

  int CurrentSound() const {
    if (chan_->current.code != kBufferCmd) return -1;
    for (size_t s = 0; s < sounds_.size(); ++s)
      if (audiotest::EarlyPlayCommand(sounds_[s].handle).param2 == chan_->current.param2) return static_cast<int>(s);
    return -1;
  }

  // A command done at once. Any but pause, resume and volume ends the current
  // one: a sound it cuts may have been heard in part.
  void Do(const SoundCommand& cmd) {
    const bool ends = cmd.code != kPauseCmd && cmd.code != kResumeCmd && cmd.code != kVolumeCmd;
    const int current = CurrentSound();
    const bool playing = SourcePlaying();
    if (ends && current >= 0) sounds_[current].heard.mayBeCut = true;
    if (ends && chan_->current.code == kCallBackCmd) pendingCallback_ = -1;  // replaced before it ran
    const int queuedOfCurrent = current >= 0 ? static_cast<int>(chan_->source->readPosition / PieceBytes(current)) : -1;
    EarlyDoSoundCommand(chan_, &cmd);
    if (cmd.code == kQuietCmd) Quieted(playing, queuedOfCurrent);
    if (cmd.code == kFlushCmd) Flushed(ring_.begin());
  }

  bool SourcePlaying() const {
    ALint state = 0;
    alGetSourcei(chan_->source->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  UInt32 PieceBytes(int s) const { return kPieceFrames * 2 * static_cast<UInt32>(sounds_[s].channels); }
  static UInt32 Pieces(const Sound& sound) {
    return static_cast<UInt32>(sound.heard.frames + kPieceFrames - 1) / kPieceFrames;
  }

  void Start(int s) {
    sounds_[s].started = true;
    startOrder_.push_back(s);
  }

  // A quiet cuts the current sound (its rest is never queued) and, while
  // the source plays, every sound that may have buffers in it: back from the
  // latest started through the source's 8 buffers, the current one counting
  // the pieces it had queued (-1: no sound current).
  void Quieted(bool sourcePlaying, int piecesOfCurrent) {
    const size_t silentAfter = static_cast<size_t>(rendered_());
    int buffers = 0;
    for (auto s = startOrder_.rbegin(); s != startOrder_.rend() && buffers < kChannelStreamBuffers; ++s) {
      const bool current = s == startOrder_.rbegin() && piecesOfCurrent >= 0;
      if (!current && !sourcePlaying) break;
      Sound& sound = sounds_[*s];
      sound.heard.mayBeCut = true;
      sound.heard.silentAfter = std::min(sound.heard.silentAfter, silentAfter);
      buffers += current ? piecesOfCurrent : static_cast<int>(Pieces(sound));
    }
  }

  // What waits from here on never plays.
  void Flushed(std::deque<Waiting>::iterator from) {
    for (auto w = from; w != ring_.end(); ++w)
      if (w->code == kBufferCmd) sounds_[w->what].heard.frames = 0;
    ring_.erase(from, ring_.end());
  }

  SInt32 RingCount() const {
    if (chan_->head == -1) return 0;
    const SInt32 length = chan_->queueLength;
    return chan_->head == chan_->tail ? length : (chan_->tail - chan_->head + length) % length;
  }

  // Takes from the front of the watched ring what the channel took.
  void Watch() {
    if (pendingCallback_ >= 0 && chan_->current.code != kCallBackCmd) {
      callbacks_.push_back(pendingCallback_);
      pendingCallback_ = -1;
    }
    const size_t left = static_cast<size_t>(RingCount());
    while (ring_.size() > left) {
      const Waiting taken = ring_.front();
      ring_.pop_front();
      if (taken.code == kBufferCmd) Start(taken.what);
      if (taken.code == kCallBackCmd) callbacks_.push_back(taken.what);
      // A queued quiet is taken only once the sound before it is all queued.
      if (taken.code == kQuietCmd) Quieted(true, -1);
      if (taken.code == kFlushCmd) Flushed(ring_.begin());
    }
  }

  std::mt19937 random_;
  testsupport::FakeClock ticks_;  // the early pump runs once a tick
  EarlySoundChannel* chan_ = NewChannel();  // starts OpenAL, before the device clock is asked for
  audiotest::RenderedFrames rendered_;
  std::vector<Sound> sounds_;
  std::vector<int> startOrder_;
  std::deque<Waiting> ring_;
  std::vector<SInt32> callbacks_;
  SInt32 nextCallback_ = 1;
  SInt32 pendingCallback_ = -1;
};

class EarlyHeardSequence : public audiotest::AudioTest, public ::testing::WithParamInterface<UInt32> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(EarlyHeardSequence, EverySoundOnceInOrder) {
  const std::string expectedFile = dir / "expected";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    Sequence sequence(GetParam());
    sequence.Play(50);
    std::ofstream out(expectedFile);
    for (const HeardSound& sound : sequence.Expected())
      out << sound.levels.front() << " " << sound.frames << " " << sound.flipEvery << " " << sound.mayBeCut << " "
          << sound.silentAfter << "\n";
  });
  std::vector<HeardSound> sounds;
  std::ifstream in(expectedFile);
  for (int level = 0; in >> level;) {
    HeardSound sound;
    in >> sound.frames >> sound.flipEvery >> sound.mayBeCut >> sound.silentAfter;
    sound.levels = {level};
    sounds.push_back(sound);
  }
  ASSERT_FALSE(sounds.empty()) << "the child wrote no sounds";
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, sounds, {}), "") << "seed " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Seeds, EarlyHeardSequence, ::testing::Values(2u, 5u, 10u));

}  // namespace
