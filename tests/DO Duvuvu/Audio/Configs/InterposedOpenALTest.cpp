// Sound channels under OpenAL calls that this program stands in front of: a
// pump stalled between two of its questions (as on a loaded machine, where
// the source may run dry in the middle of a pump), and a buffer OpenAL
// refuses. The stand-ins pass every call on to OpenAL (found with
// dlsym(RTLD_NEXT)) and act only when armed; they live in this program alone.
// What the channel plays is heard through OpenAL Soft's wave backend and
// judged.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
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

// Armed: the pump stalls after the answer to the question this many
// questions on (-1: never).
int gStallAfterQuestions = -1;
constexpr useconds_t kStall = 200000;
// Armed: the upload or queue call this many calls on is refused (-1: never).
int gRefuseUpload = -1;
int gRefuseQueue = -1;

// Counts an armed counter down; true when it reaches its call.
bool Due(int& counter) { return counter >= 0 && counter-- == 0; }

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void alGetSourcei(ALuint source, ALenum param, ALint* value) {
  static const auto real = Real<void (*)(ALuint, ALenum, ALint*)>("alGetSourcei");
  real(source, param, value);
  if (Due(gStallAfterQuestions)) usleep(kStall);
}

// A refusal is OpenAL's own: the call goes on with a name it does not know.
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq) {
  static const auto real = Real<void (*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei)>("alBufferData");
  real(Due(gRefuseUpload) ? 0xDEADu : buffer, format, data, size, freq);
}

void alSourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) {
  static const auto real = Real<void (*)(ALuint, ALsizei, const ALuint*)>("alSourceQueueBuffers");
  real(Due(gRefuseQueue) ? 0xDEADu : source, count, buffers);
}

}  // extern "C"

namespace {

using audiotest::AudioTest;
using audiotest::BufferCommand;
using audiotest::HeardAll;
using audiotest::LevelSound;
using audiotest::PumpUntilIdle;
using audiotest::RulesFor;

class InterposedHeard : public AudioTest {
 protected:
  testsupport::TempDir dir;
};

LevelSound Sound(int k, UInt32 frames, UInt32 rate = kRate44100) {
  LevelSound sound;
  sound.k = k;
  sound.frames = frames;
  sound.rate = rate;
  sound.flipFrames = 602;
  return sound;
}

// A sound given while the one before is about to end; the pump that queues
// it stalls after one of its questions, long enough for the source to run
// dry there. Wherever in the pump it stalls, nothing the source played is
// heard again and nothing is lost.
TEST_F(InterposedHeard, SourceThatRunsDryInsideAPumpPlaysNothingTwice) {
  // The sound given is two stream buffers, or one short enough to play out
  // in the stall too.
  constexpr int kStallPoints = 7;  // every question the pump asks here
  constexpr UInt32 kSecondFrames[] = {17000, 2000};
  std::vector<LevelSound> sounds;
  for (UInt32 secondFrames : kSecondFrames) {
    for (int point = 0; point < kStallPoints; ++point) {
      sounds.push_back(Sound(9 + 2 * static_cast<int>(sounds.size()), 4410));  // a tenth of a second
      sounds.push_back(Sound(9 + 2 * static_cast<int>(sounds.size()), secondFrames));
    }
  }
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    for (size_t pair = 0; pair < sounds.size() / 2; ++pair) {
      const int point = static_cast<int>(pair) % kStallPoints;
      Ptr first = sounds[2 * pair].Make();
      Ptr second = sounds[2 * pair + 1].Make();
      const SoundCommand playFirst = BufferCommand(first);
      const SoundCommand playSecond = BufferCommand(second);
      DoSoundCommand(chan, &playFirst);
      usleep(50000);
      gStallAfterQuestions = point;
      DoSoundCommand(chan, &playSecond);
      gStallAfterQuestions = -1;
      EXPECT_TRUE(PumpUntilIdle(chan, 3.0)) << "stalled after question " << point;
      usleep(50000);
      DisposePtrBlock_Audio(first);
      DisposePtrBlock_Audio(second);
    }
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
  });
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, HeardAll(sounds), RulesFor(sounds)), "");
}

// A buffer OpenAL refuses, at its upload or its queueing, goes back among the
// free ones and its data plays later, whole and once: as the first buffers
// go out, or as played ones are refilled while the source plays.
TEST_F(InterposedHeard, RefusedBufferPlaysLaterWholeAndOnce) {
  struct Row {
    const char* name;
    int upload;       // the refused upload, counted from the command (-1: none)
    int queueing;     // the refused queueing
    bool afterPumps;  // armed once the first 8 buffers went out
    UInt32 buffers;
  };
  const std::vector<Row> rows = {
      {"the first upload", 0, -1, false, 3},
      {"the third queueing", -1, 2, false, 3},
      {"an upload and a queueing as played buffers are refilled", 0, 1, true, 9},
  };
  // At the fastest rate a header states, so the long one passes quickly.
  std::vector<LevelSound> sounds;
  for (size_t i = 0; i < rows.size(); ++i)
    sounds.push_back(Sound(9 + 2 * static_cast<int>(i), rows[i].buffers * 16384 + 500, 65535u << 16));
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    SoundChannel* chan = nullptr;
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
      Ptr block = sounds[i].Make();
      const SoundCommand play = BufferCommand(block);
      auto arm = [&] {
        gRefuseUpload = rows[i].upload;
        gRefuseQueue = rows[i].queueing;
      };
      if (!rows[i].afterPumps) arm();
      DoSoundCommand(chan, &play);
      if (rows[i].afterPumps) {
        EXPECT_EQ(chan->source->buffersUsed, 8u) << rows[i].name;
        arm();
      }
      EXPECT_TRUE(PumpUntilIdle(chan, 5.0)) << rows[i].name << ": still playing after 5 s";
      EXPECT_EQ(gRefuseUpload, -1) << rows[i].name << ": the refused upload never came";
      EXPECT_EQ(gRefuseQueue, -1) << rows[i].name << ": the refused queueing never came";
      DisposePtrBlock_Audio(block);
    }
    EXPECT_EQ(DisposeSoundChannel(chan), 0);
  });
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, HeardAll(sounds), RulesFor(sounds)), "");
}

}  // namespace
