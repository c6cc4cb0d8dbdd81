// What the mixer and the early channel layer play, heard through OpenAL
// Soft's wave backend. Each test plays in a forked child with a config and a
// wave file of its own in its own folder; this process never starts OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AudioPrefs.h"
#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "Memory.h"
#include "Mixer.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;

class HeardInChild : public AudioTest {
 protected:
  testsupport::TempDir dir;
};

struct Frame {
  int16_t left;
  int16_t right;
};

std::vector<Frame> Frames(const std::vector<int16_t>& interleaved) {
  std::vector<Frame> frames(interleaved.size() / 2);
  for (size_t f = 0; f < frames.size(); ++f) frames[f] = {interleaved[2 * f], interleaved[2 * f + 1]};
  return frames;
}

// How many frames hold each non-silent level, for failure messages.
std::string Levels(const std::vector<Frame>& frames) {
  std::map<std::pair<int, int>, size_t> counts;
  for (const Frame& f : frames)
    if (f.left || f.right) ++counts[{f.left, f.right}];
  std::string text = std::to_string(frames.size()) + " frames; non-silent:";
  size_t shown = 0;
  for (const auto& [level, count] : counts) {
    if (++shown > 12) break;
    text += " (" + std::to_string(level.first) + ", " + std::to_string(level.second) + ") x" + std::to_string(count);
  }
  return text;
}

// A converted 16-bit mono sample of frames values of level, looping over all
// of them when loop is set.
void MakeLevelSample(SoundSample* sample, SInt16 level, UInt32 frames, bool loop) {
  Ptr block = NewPtrBlockClear_Audio(kExtSoundHeaderSize + static_cast<SInt32>(frames * 2));
  auto* header = reinterpret_cast<SoundHeader*>(block);
  block[soundheader::kEncode] = static_cast<char>(kExtSoundHeader);
  soundheader::Set32(header, soundheader::kChannels, 1);
  soundheader::Set32(header, soundheader::kRate, kRate44100);
  soundheader::Set32(header, soundheader::kFrames, frames);
  soundheader::Set16(header, soundheader::kSampleSize, 16);
  if (loop) soundheader::Set32(header, soundheader::kLoopEnd, frames);
  for (UInt32 i = 0; i < frames; ++i) std::memcpy(block + kExtSoundHeaderSize + 2 * i, &level, 2);
  sample->command.param2 = reinterpret_cast<uintptr_t>(header);
}

// What the mixer's double-back callback put at the head of its channel's
// queue: the buffer command that plays next.
struct QueuedBuffer {
  UInt16 code;
  const void* block;
  UInt32 frames;
  Frame first;
};
std::vector<QueuedBuffer> gQueued;

void RecordingDoubleBack(SoundChannel* chan, SoundCommand* cmd) {
  MixerDoubleBack(chan, cmd);
  const SoundCommand& next = chan->queue[chan->head];
  auto* header = reinterpret_cast<SoundHeader*>(next.param2);
  QueuedBuffer queued{next.code, header, 0, {0, 0}};
  if (next.code == kBufferCmd && header) {
    queued.frames = GetSoundHeaderFrames(header);
    std::memcpy(&queued.first, GetSoundHeaderData(header), sizeof queued.first);
  }
  gQueued.push_back(queued);
}

TEST_F(HeardInChild, MixerPlaysItsVoicesLevel) {
  constexpr SInt16 kLevel = 3000;
  constexpr int16_t kHeard = kLevel * 128 / 256;  // panned 128 on each side
  const std::vector<Frame> heard = Frames(audiotest::PlayInWaveChild(dir.path(), [&] {
    MixerStart();
    ASSERT_TRUE(IsMixerRunning());
    const UInt32 mixed = GetMixerFramesPerBuffer();
    SoundChannel* chan = GetSoundChannelList();
    ASSERT_NE(chan, nullptr);
    ASSERT_EQ(chan->callback, MixerDoubleBack);
    // Start-up ran the first callback; the ones after it are recorded.
    chan->callback = RecordingDoubleBack;
    SoundSample sample;
    MakeLevelSample(&sample, kLevel, 1000, true);
    PlaySampleAtVolume(FindVoice(), &sample, 128, 128);
    for (int i = 0; i < 100; ++i) {  // a second in 10-ms polls
      usleep(10000);
      ServiceSoundChannels();
    }
    chan->callback = MixerDoubleBack;
    MixerStop();
    SoundSample::Dispose(&sample);

    // The second and third callbacks queue the two mixed buffers in turn,
    // the third the one mixed since the voice started.
    ASSERT_GE(gQueued.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(gQueued[i].code, kBufferCmd) << "callback " << i + 2;
      EXPECT_EQ(gQueued[i].frames, mixed) << "callback " << i + 2 << " queued the silence block";
    }
    EXPECT_NE(gQueued[0].block, gQueued[1].block);
    EXPECT_EQ(gQueued[2].block, gQueued[0].block);
    EXPECT_EQ(gQueued[1].first.left, kHeard);
    EXPECT_EQ(gQueued[1].first.right, kHeard);
  }));

  // Heard from the third buffer (the first mixed since the voice started)
  // until the stop: most of the second.
  size_t atLevel = 0, otherSound = 0, firstAtLevel = heard.size();
  for (size_t f = 0; f < heard.size(); ++f) {
    if (heard[f].left == kHeard && heard[f].right == kHeard) {
      firstAtLevel = std::min(firstAtLevel, f);
      ++atLevel;
    } else if (heard[f].left || heard[f].right) {
      ++otherSound;
    }
  }
  EXPECT_GE(atLevel, 44100u / 2) << Levels(heard);
  EXPECT_EQ(otherSound, 0u) << Levels(heard);
  // Once heard it holds to the stop, without a gap.
  size_t last = firstAtLevel;
  for (size_t f = firstAtLevel; f < heard.size(); ++f)
    if (heard[f].left == kHeard) last = f;
  EXPECT_EQ(last + 1 - firstAtLevel, atLevel) << Levels(heard);
}

// A mono sound of frames frames at level in the early layer's header form;
// the caller disposes the handle.
Handle EarlySound(SInt16 level, UInt32 frames) {
  Handle resource = NewHandleBlockClear_Audio(6 + kEarlySoundHeaderSize + static_cast<SInt32>(frames * 2));
  UInt16 dataStart = 0;
  EXPECT_EQ(EarlySetupSoundHeader(resource, 1, kRate44100, 16, 0, 60, frames * 2, &dataStart), 0);
  for (UInt32 i = 0; i < frames; ++i) std::memcpy(*resource + dataStart + 2 * i, &level, 2);
  return resource;
}

ALint SourceState(EarlySoundChannel* chan) {
  ALint state = 0;
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  return state;
}

// The early layer's pump runs once a tick.
void PumpTicks(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    usleep(17000);
    EarlyServiceSoundChannels();
  }
}

TEST_F(HeardInChild, EarlyChannelThatRanDryPlaysOnlyTheNewSound) {
  constexpr SInt16 kFirst = 3000, kSecond = -6000;
  constexpr UInt32 kFirstFrames = 10 * 512, kSecondFrames = 512;  // ten stream buffers, then one
  const std::vector<Frame> heard = Frames(audiotest::PlayInWaveChild(dir.path(), [&] {
    EarlySoundChannel* chan = nullptr;
    ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
    Handle first = EarlySound(kFirst, kFirstFrames);
    Handle second = EarlySound(kSecond, kSecondFrames);
    const SoundCommand playFirst{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*first + 6)};
    EarlyDoSoundCommand(chan, &playFirst);
    int ticks = 0;
    do {
      PumpTicks(1);
    } while (++ticks < 300 && (chan->current.code != 0 || SourceState(chan) == AL_PLAYING));
    ASSERT_NE(SourceState(chan), AL_PLAYING) << "the first sound never ran dry";
    PumpTicks(5);  // pumps of a dry source with nothing to play
    const SoundCommand playSecond{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*second + 6)};
    EarlyDoSoundCommand(chan, &playSecond);
    PumpTicks(20);
    EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
    DisposeHandleBlock_Audio(first);
    DisposeHandleBlock_Audio(second);
  }));

  // The first sound plays once, whole; the first thing heard after it is the
  // second sound, and the first never comes back.
  size_t firstCount = 0, secondCount = 0, otherSound = 0, lastFirst = 0, firstSecond = heard.size();
  for (size_t f = 0; f < heard.size(); ++f) {
    if (heard[f].left == kFirst && heard[f].right == kFirst) {
      ++firstCount;
      lastFirst = f;
    } else if (heard[f].left == kSecond && heard[f].right == kSecond) {
      ++secondCount;
      firstSecond = std::min(firstSecond, f);
    } else if (heard[f].left || heard[f].right) {
      ++otherSound;
    }
  }
  EXPECT_EQ(firstCount, kFirstFrames) << Levels(heard);
  EXPECT_EQ(secondCount, kSecondFrames) << Levels(heard);
  EXPECT_EQ(otherSound, 0u) << Levels(heard);
  EXPECT_LT(lastFirst, firstSecond) << Levels(heard);
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The config files are removed at exit only by the process that wrote them:
// a forked child that exits leaves its parent's in place.
TEST(AudioTestConfigs, ForkedChildLeavesTheParentsConfig) {
  const char* before = std::getenv("ALSOFT_CONF");
  const std::string saved = before ? before : "";
  const std::string config = audiotest::WriteOpenALConfig("[general]\n");
  const testsupport::ChildResult child = testsupport::RunInChild([] {});
  EXPECT_TRUE(child.exited && child.exitStatus == 0) << child.stderrText;
  EXPECT_TRUE(Exists(config));
  if (before)
    setenv("ALSOFT_CONF", saved.c_str(), 1);
  else
    unsetenv("ALSOFT_CONF");
}

}  // namespace
