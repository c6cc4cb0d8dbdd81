// What the mixer plays, heard through OpenAL Soft's wave backend. Each test
// plays in a forked child with a config and a wave file of its own in its own
// folder; this process never starts OpenAL.
#include <gtest/gtest.h>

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
#include "Memory.h"
#include "Mixer.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;

class Heard : public AudioTest {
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

TEST_F(Heard, MixerPlaysItsVoicesLevel) {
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
