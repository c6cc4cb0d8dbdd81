// What the mixer and the early channel layer play, heard through OpenAL
// Soft's wave backend. Each test plays in a forked child with a config and a
// wave file of its own in its own folder; this process never starts OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

// A 16-bit sound of frames frames with every sample at level, in the early
// layer's header form; the caller disposes the handle.
Handle EarlySound(SInt16 level, UInt32 frames, SInt16 channels = 1) {
  const UInt32 samples = frames * static_cast<UInt32>(channels);
  Handle resource = NewHandleBlockClear_Audio(6 + kEarlySoundHeaderSize + static_cast<SInt32>(samples * 2));
  UInt16 dataStart = 0;
  EXPECT_EQ(EarlySetupSoundHeader(resource, channels, kRate44100, 16, 0, 60, samples * 2, &dataStart), 0);
  for (UInt32 i = 0; i < samples; ++i) std::memcpy(*resource + dataStart + 2 * i, &level, 2);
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

// The frames the output device has rendered, by its own clock: the wave
// backend renders in steps, so this moves in steps too.
class RenderedFrames {
 public:
  RenderedFrames() : device_(alcGetContextsDevice(alcGetCurrentContext())) {
    if (device_ && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
      get_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
  }
  bool available() const { return get_ != nullptr; }
  int64_t operator()() const {
    ALCint64SOFT nanoseconds = 0;
    get_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return nanoseconds * 44100 / 1000000000;
  }
  // Returns just after the device has rendered its next step.
  void WaitForNextStep() const {
    const int64_t from = (*this)();
    while ((*this)() == from) usleep(500);
  }

 private:
  ALCdevice* device_;
  LPALCGETINTEGER64VSOFT get_ = nullptr;
};

ALint QueuedBuffers(EarlySoundChannel* chan) {
  ALint queued = 0;
  alGetSourcei(chan->source->source, AL_BUFFERS_QUEUED, &queued);
  return queued;
}

// Where the recording first departs from silence, then firstFrames frames
// at first, then secondFrames at second, then silence; empty when it does not.
std::string DepartureFromTwoSounds(const std::vector<Frame>& heard, SInt16 first, size_t firstFrames, SInt16 second,
                                   size_t secondFrames) {
  size_t f = 0;
  while (f < heard.size() && !heard[f].left && !heard[f].right) ++f;
  const size_t start = f;
  auto level = [&](size_t at) {
    if (at < start) return SInt16{0};
    if (at < start + firstFrames) return first;
    return at < start + firstFrames + secondFrames ? second : SInt16{0};
  };
  if (heard.size() < start + firstFrames + secondFrames)
    return "the recording ends " + std::to_string(start + firstFrames + secondFrames - heard.size()) +
           " frames short of both sounds";
  for (; f < heard.size(); ++f) {
    if (heard[f].left == level(f) && heard[f].right == level(f)) continue;
    size_t silent = 0;
    while (f + silent < heard.size() && !heard[f + silent].left && !heard[f + silent].right) ++silent;
    return "frame " + std::to_string(f - start) + " of the sounds is (" + std::to_string(heard[f].left) + ", " +
           std::to_string(heard[f].right) + ") against " + std::to_string(level(f)) + ", with " +
           std::to_string(silent) + " silent frames from there";
  }
  return "";
}

struct RotationCase {
  const char* name;
  UInt32 firstFrames;  // 512 frames fill one of the channel's buffers
  SInt16 channels;
  int lateMs;  // how much sound the device renders between the last two pumps
};

void PrintTo(const RotationCase& row, std::ostream* out) { *out << row.name; }

class EarlyRotationHeard : public HeardInChild, public ::testing::WithParamInterface<RotationCase> {};

// What the channel's 8 buffers of 512 frames hold.
constexpr int64_t kRotationFrames = 8 * 512;

// Pumps the early layer and keeps, from the device's clock, the most sound
// rendered between one pump's start and the next one's end: what the source
// played on what one pump left it.
class TimedPumps {
 public:
  explicit TimedPumps(const RenderedFrames& rendered) : rendered_(rendered) {}
  void Pump(const std::function<void()>& body = EarlyServiceSoundChannels) {
    const int64_t before = rendered_();
    ticks_.AdvanceMilliseconds(17);  // each pump runs, whenever the test pumps
    body();
    const int64_t after = rendered_();
    if (lastStart_ >= 0) longest_ = std::max(longest_, after - lastStart_);
    lastStart_ = before;
  }
  int64_t lastStart() const { return lastStart_; }
  int64_t longest() const { return longest_; }

 private:
  const RenderedFrames& rendered_;
  testsupport::FakeClock ticks_;
  int64_t lastStart_ = -1;
  int64_t longest_ = 0;
};

// A short sound on a dry channel, a long one given before the short one has
// played, then one pump late by less than the channel's 8 buffers hold: the
// long sound follows the short one and plays through the late pump without a
// gap, and nothing of either sound plays twice. A run whose pumps a loaded
// machine held back longer than that is played again.
TEST_P(EarlyRotationHeard, LongSoundAfterAShortOneSurvivesALatePump) {
  constexpr SInt16 kFirst = 3000, kSecond = -6000;
  constexpr UInt32 kSecondFrames = 16000;
  const RotationCase& row = GetParam();
  const std::string heldBack = dir / "held-back";
  std::vector<Frame> heard;
  int tries = 0;
  do {
    std::remove(heldBack.c_str());
    heard = Frames(audiotest::PlayInWaveChild(dir.path(), [&] {
      EarlySoundChannel* chan = nullptr;
      ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
      const RenderedFrames rendered;
      ASSERT_TRUE(rendered.available()) << "OpenAL Soft has kept its device clock since 1.18";
      Handle first = EarlySound(kFirst, row.firstFrames, row.channels);
      Handle second = EarlySound(kSecond, kSecondFrames, row.channels);
      const SoundCommand playFirst{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*first + 6)};
      const SoundCommand playSecond{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*second + 6)};
      TimedPumps pumps(rendered);

      // Both commands come before the device's next step plays the first sound.
      rendered.WaitForNextStep();
      pumps.Pump([&] { EXPECT_EQ(EarlyQueueSoundCommand(chan, &playFirst, 1), 0); });
      pumps.Pump([&] { EXPECT_EQ(EarlyQueueSoundCommand(chan, &playSecond, 1), 0); });
      bool held = pumps.longest() > 0;

      // Pumps on time for a tenth of a second, then one late.
      const int64_t steady = rendered() + 4410;
      while (rendered() < steady) {
        usleep(1000);
        pumps.Pump();
      }
      EXPECT_EQ(QueuedBuffers(chan), 8) << "buffers the long sound keeps queued";
      const int64_t late = pumps.lastStart() + 44100 * row.lateMs / 1000;
      while (rendered() < late) usleep(500);
      pumps.Pump();

      const int64_t limit = rendered() + 2 * 44100;
      while ((chan->current.code != 0 || SourceState(chan) == AL_PLAYING) && rendered() < limit) {
        usleep(1000);
        pumps.Pump();
      }
      EXPECT_NE(SourceState(chan), AL_PLAYING) << "the long sound never ended";
      EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
      DisposeHandleBlock_Audio(first);
      DisposeHandleBlock_Audio(second);
      held = held || pumps.longest() > kRotationFrames;
      if (held) std::ofstream(heldBack) << pumps.longest() << "\n";
    }));
  } while (Exists(heldBack) && ++tries < 5);
  ASSERT_FALSE(Exists(heldBack)) << "the machine held the pumps back in " << tries << " runs";

  EXPECT_EQ(DepartureFromTwoSounds(heard, kFirst, row.firstFrames, kSecond, kSecondFrames), "") << Levels(heard);
}

const RotationCase kRotationCases[] = {
    {"OneBufferMono", 512, 1, 60},      {"OneBufferStereo", 512, 2, 60},
    {"ThreeBuffersMono", 1536, 1, 60},  {"ThreeBuffersStereo", 1536, 2, 60},
    {"PartOfAThirdMono", 1200, 1, 60},  {"FiveBuffersStereo", 2560, 2, 60},
    {"SevenBuffersMono", 3584, 1, 85},  {"SevenBuffersStereo", 3584, 2, 85},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyRotationHeard, ::testing::ValuesIn(kRotationCases),
                         [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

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
