// What sound channels play, heard through OpenAL Soft's wave backend and
// judged by the heard-sequence judge. Each test plays in a forked child with a
// config and a wave file of its own in its own folder; this process never
// starts OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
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
using audiotest::HeardAll;
using audiotest::HeardRules;
using audiotest::HeardSound;
using audiotest::LevelSound;
using audiotest::PumpUntilIdle;
using audiotest::RenderedFrames;
using audiotest::RulesFor;

class ChannelsHeard : public AudioTest {
 protected:
  testsupport::TempDir dir;
};

// The first frame heard at level (either sign), or SIZE_MAX.
size_t FirstFrameAt(const std::vector<int16_t>& heard, int level) {
  for (size_t f = 0; 2 * f + 1 < heard.size(); ++f)
    if (heard[2 * f] == heard[2 * f + 1] && std::abs(heard[2 * f]) == level) return f;
  return SIZE_MAX;
}

// Sounds given one at a time to a channel whose source has run dry: each is
// heard once, whole; nothing the source played before comes back.
TEST_F(ChannelsHeard, SoundsAfterTheSourceRanDryAreHeardOnce) {
  std::vector<LevelSound> sounds;
  const std::vector<UInt32> lengths = {1000, 1000, 1000, 40000, 3000};
  for (size_t i = 0; i < lengths.size(); ++i) {
    LevelSound sound;
    sound.k = 9 + 2 * static_cast<int>(i);
    sound.frames = lengths[i];
    sounds.push_back(sound);
  }
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    std::vector<Ptr> blocks;
    for (size_t i = 0; i < sounds.size(); ++i) {
      blocks.push_back(sounds[i].Make());
      const SoundCommand play = BufferCommand(blocks.back());
      EXPECT_EQ(QueueSoundCommand(chan, &play, 1), 0);
      EXPECT_TRUE(PumpUntilIdle(chan, 3.0)) << "sound " << i << " still plays after 3 s";
      usleep(i % 2 ? 300000 : 50000);  // pumps of a dry source with nothing to play
    }
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
    for (Ptr block : blocks) DisposePtrBlock_Audio(block);
  });
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, HeardAll(sounds), RulesFor(sounds)), "");
}

// OpenAL will not queue a buffer beside buffers of another rate. A buffer
// command at a new rate, queued while the one before still plays, waits for
// it: the first is heard whole, then the second, each at its own rate.
TEST_F(ChannelsHeard, CommandAtANewRateFollowsTheOldSoundWhole) {
  struct Row {
    UInt32 firstRate;  // Hz; 0 states none (the channel's 44100)
    UInt32 secondRate;
    UInt32 secondChannels;
    UInt16 secondSize;
    UInt32 secondFrames;
  };
  const std::vector<Row> rows = {
      {44100, 22050, 2, 16, 6000}, {22050, 44100, 1, 16, 20000}, {8000, 48000, 2, 16, 40000},
      {48000, 11025, 1, 8, 2000},  {0, 32000, 2, 8, 5000},       {32000, 0, 3, 16, 4000},
      {22050, 22050, 2, 16, 3000},
  };
  std::vector<LevelSound> sounds;
  for (const Row& row : rows) {
    LevelSound first;
    first.k = 9 + 2 * static_cast<int>(sounds.size());
    first.rate = row.firstRate << 16;
    first.frames = (row.firstRate ? row.firstRate : 44100) / 10;  // a tenth of a second: one buffer
    first.flipFrames = 500;
    LevelSound second;
    second.k = first.k + 2;
    second.rate = row.secondRate << 16;
    second.channels = row.secondChannels;
    second.sampleSize = row.secondSize;
    second.frames = row.secondFrames;
    second.flipFrames = 700;
    sounds.push_back(first);
    sounds.push_back(second);
  }
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    std::vector<Ptr> blocks;
    for (const LevelSound& sound : sounds) blocks.push_back(sound.Make());
    for (size_t i = 0; i < blocks.size(); i += 2) {
      const SoundCommand playFirst = BufferCommand(blocks[i]);
      const SoundCommand playSecond = BufferCommand(blocks[i + 1]);
      DoSoundCommand(chan, &playFirst);
      EXPECT_EQ(QueueSoundCommand(chan, &playSecond, 1), 0);
      EXPECT_TRUE(PumpUntilIdle(chan, 3.0)) << "pair " << i / 2 << " still plays after 3 s";
      usleep(50000);
    }
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
    for (Ptr block : blocks) DisposePtrBlock_Audio(block);
  });
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, HeardAll(sounds), RulesFor(sounds)), "");
}

int gCalls;
void CountCall(SoundChannel*, SoundCommand*) { ++gCalls; }

// A source may hold buffers it never started: filled by hand, or left by a
// sound still playing when the channel was paused. A command at a new rate
// has them played out first, then plays itself, also with the ring full
// behind it and more commands waiting to be queued; on a paused channel all
// of that waits for the resume.
TEST_F(ChannelsHeard, BuffersOfAnotherRatePlayOutBeforeTheNextCommand) {
  enum class How {
    kFilledByHand,
    kFilledByHandRingFull,
    kFilledByHandThenPausedQueued,
    kFilledByHandThenPausedDone,
    kPlayingThenPaused
  };
  struct Row {
    const char* name;
    How how;
  };
  const std::vector<Row> rows = {{"filled by hand", How::kFilledByHand},
                                 {"filled by hand, the ring full behind the next", How::kFilledByHandRingFull},
                                 {"filled by hand, paused, the next queued", How::kFilledByHandThenPausedQueued},
                                 {"filled by hand, paused, the next sent at once", How::kFilledByHandThenPausedDone},
                                 {"playing, paused, the next sent at once", How::kPlayingThenPaused}};
  auto Paused = [](How how) { return how != How::kFilledByHand && how != How::kFilledByHandRingFull; };
  std::vector<LevelSound> sounds;
  for (size_t i = 0; i < rows.size(); ++i) {
    LevelSound first;
    first.k = 9 + 4 * static_cast<int>(i);
    first.rate = 22050u << 16;
    first.frames = 4410;  // 0.2 s
    first.flipFrames = 500;
    LevelSound second = first;
    second.k = first.k + 2;
    second.rate = kRate44100;
    second.frames = 2205;
    sounds.push_back(first);
    sounds.push_back(second);
  }
  const std::string resumesFile = dir / "resumes";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    const RenderedFrames rendered;
    ASSERT_TRUE(rendered.available());
    std::ofstream resumes(resumesFile);
    chan->callback = CountCall;
    int queuedCalls = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const How how = rows[i].how;
      Ptr first = sounds[2 * i].Make();
      Ptr second = sounds[2 * i + 1].Make();
      const SoundCommand playFirst = BufferCommand(first);
      const SoundCommand playSecond = BufferCommand(second);
      const SoundCommand pause{kPauseCmd, 0, 0};
      const SoundCommand resume{kResumeCmd, 0, 0};
      if (how == How::kPlayingThenPaused) {
        DoSoundCommand(chan, &playFirst);
      } else {
        // Filled by hand beside what the source played before, at another
        // rate: those go back first, or OpenAL would refuse this buffer.
        chan->current = playFirst;
        EXPECT_EQ(FillChannelBuffer(chan, chan->source->buffers[chan->source->buffersUsed]), kFillEnded)
            << rows[i].name;
      }
      if (how == How::kFilledByHand || how == How::kFilledByHandRingFull) {
        EXPECT_EQ(QueueSoundCommand(chan, &playSecond, 1), 0);
      }
      if (how == How::kFilledByHandRingFull) {
        // Callbacks fill the ring behind the waiting command; one more waits
        // for room, pumping, and gets it once the held buffer has played.
        const SoundCommand callback{kCallBackCmd, 0, 0};
        while (QueueSoundCommand(chan, &callback, 1) == 0 && queuedCalls < 1000) ++queuedCalls;
        EXPECT_EQ(QueueSoundCommand(chan, &callback, 0), 0) << rows[i].name;
        ++queuedCalls;
      }
      if (Paused(how)) {
        DoSoundCommand(chan, &pause);
        if (how == How::kFilledByHandThenPausedQueued)
          EXPECT_EQ(QueueSoundCommand(chan, &playSecond, 1), 0);
        else
          DoSoundCommand(chan, &playSecond);
        for (int pump = 0; pump < 30; ++pump) {
          usleep(10000);
          ServiceSoundChannels();
        }
        resumes << rendered() << "\n";
        DoSoundCommand(chan, &resume);
      }
      EXPECT_TRUE(PumpUntilIdle(chan, 3.0)) << rows[i].name << ": still not played after 3 s";
      EXPECT_EQ(gCalls, queuedCalls) << rows[i].name;
      usleep(50000);
      DisposePtrBlock_Audio(first);
      DisposePtrBlock_Audio(second);
    }
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
  });
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, HeardAll(sounds), RulesFor(sounds)), "");
  // A paused channel plays nothing it was given after the pause until the
  // resume: not the buffers it held unstarted, not the next command.
  std::ifstream resumes(resumesFile);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!Paused(rows[i].how)) continue;
    int64_t resumed = 0;
    ASSERT_TRUE(resumes >> resumed);
    const size_t waits = rows[i].how == How::kPlayingThenPaused ? 2 * i + 1 : 2 * i;
    EXPECT_GE(static_cast<int64_t>(FirstFrameAt(heard, sounds[waits].k * 256)), resumed) << rows[i].name;
  }
}

// A quiet lets go of buffers the source was never started on: they are not
// heard, and the next sound plays in them.
TEST_F(ChannelsHeard, QuietLetsGoOfBuffersNeverStarted) {
  LevelSound held;
  held.k = 9;
  held.frames = 20000;  // two buffers
  LevelSound next;
  next.k = 11;
  next.frames = 3000;
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    Ptr first = held.Make();
    Ptr second = next.Make();
    chan->current = BufferCommand(first);
    EXPECT_EQ(FillChannelBuffer(chan, chan->source->buffers[0]), kFillQueued);
    EXPECT_EQ(FillChannelBuffer(chan, chan->source->buffers[1]), kFillEnded);
    const SoundCommand quiet{kQuietCmd, 0, 0};
    DoSoundCommand(chan, &quiet);
    const SoundCommand play = BufferCommand(second);
    DoSoundCommand(chan, &play);
    EXPECT_TRUE(PumpUntilIdle(chan, 3.0)) << "the next sound never played";
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
    DisposePtrBlock_Audio(first);
    DisposePtrBlock_Audio(second);
  });
  HeardSound never = held.Heard();
  never.frames = 0;
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, {never, next.Heard()}, HeardRules{}), "");
}

}  // namespace
