// What the mixer and the early channel layer play, heard through OpenAL
// Soft's wave backend. Each test plays in a forked child with a config and a
// wave file of its own in its own folder; this process never starts OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AudioPrefs.h"
#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "HeardSequence.h"
#include "Memory.h"
#include "Mixer.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;
using audiotest::HeardSound;
using audiotest::RenderedFrames;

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

// The mixer heard in each output format the preferences keep. Its voices play
// square waves in the form the converters make for that format (8-bit signed
// mono in the standard header, 16-bit mono in the extended one) at the rate
// they convert to: the output rate, or 44100 Hz below a higher one. The phases
// follow each other by mixed buffer, so what is heard does not hang on when
// the pump ran: a centred tone, a hard-left and a hard-right voice (stereo
// only), then two loud voices together.
struct MixerFormat {
  UInt8 sampleSize;
  bool stereo;
  UInt32 rate;  // Hz
};

void PrintTo(const MixerFormat& format, std::ostream* out) {
  *out << (format.stereo ? "stereo " : "mono ") << int{format.sampleSize} << " bits at " << format.rate << " Hz";
}

class MixerHeard : public AudioTest, public ::testing::WithParamInterface<MixerFormat> {
 protected:
  testsupport::TempDir dir;
};

enum class Phase { kQuiet, kTone, kLeft, kRight, kLoud };

constexpr SInt16 kToneLevel = 8192;   // a multiple of 256: exact at 8 bits too
constexpr SInt16 kLoudLevel = 24576;  // two of them pass full scale

// A looping square wave of period frames (even) at level, first half high.
void MakeSquareSample(SoundSample* sample, UInt8 sampleSize, UInt32 rate, UInt32 period, SInt16 level) {
  const bool eightBit = sampleSize == 8;
  const SInt32 headerBytes = eightBit ? kStdSoundHeaderSize : kExtSoundHeaderSize;
  Ptr block = NewPtrBlockClear_Audio(headerBytes + static_cast<SInt32>(period * (eightBit ? 1 : 2)));
  ASSERT_NE(block, nullptr);
  auto* header = reinterpret_cast<SoundHeader*>(block);
  block[soundheader::kEncode] = static_cast<char>(eightBit ? kStdSoundHeader : kExtSoundHeader);
  soundheader::Set32(header, soundheader::kRate, rate << 16);
  soundheader::Set32(header, soundheader::kLoopEnd, period);
  if (eightBit) {
    soundheader::Set32(header, soundheader::kLength, period);
  } else {
    soundheader::Set32(header, soundheader::kChannels, 1);
    soundheader::Set32(header, soundheader::kFrames, period);
    soundheader::Set16(header, soundheader::kSampleSize, 16);
  }
  for (UInt32 i = 0; i < period; ++i) {
    const SInt16 value = i < period / 2 ? level : static_cast<SInt16>(-level);
    if (eightBit)
      block[headerBytes + i] = static_cast<char>(value >> 8);
    else
      std::memcpy(block + headerBytes + 2 * i, &value, 2);
  }
  sample->command.param2 = reinterpret_cast<uintptr_t>(header);
}

// The phase of each mixed buffer after the two the start mixed. Each phase
// lasts whole buffers: the tone a quarter of a second or more, the others a
// tenth.
std::vector<Phase> PhasePlan(const MixerFormat& format, UInt32 mixed) {
  auto buffers = [&](double seconds) {
    return std::max<size_t>(1, static_cast<size_t>(std::ceil(seconds * format.rate / mixed)));
  };
  std::vector<Phase> plan(buffers(0.25), Phase::kTone);
  if (format.stereo) {
    plan.insert(plan.end(), buffers(0.1), Phase::kLeft);
    plan.insert(plan.end(), buffers(0.1), Phase::kRight);
  }
  plan.insert(plan.end(), buffers(0.1), Phase::kLoud);
  return plan;
}

// What the recording callback follows.
std::vector<Phase> gPlan;
size_t gCallbacks;
Phase gVoicePhase;
SoundSample* gTone;
SoundSample* gLoud;

void SetPhaseVoices(Phase phase) {
  if (phase == gVoicePhase) return;
  gVoicePhase = phase;
  SoundInstance* first = GetVoice(0);
  SoundInstance* second = GetVoice(1);
  ReleaseSoundInstance(first);
  ReleaseSoundInstance(second);
  switch (phase) {
    case Phase::kTone: PlaySampleAtVolume(first, gTone, 256, 256); break;
    case Phase::kLeft: PlaySampleAtVolume(first, gTone, 256, 0); break;
    case Phase::kRight: PlaySampleAtVolume(first, gTone, 0, 256); break;
    case Phase::kLoud:
      PlaySampleAtVolume(first, gLoud, 256, 256);
      PlaySampleAtVolume(second, gLoud, 256, 256);
      break;
    case Phase::kQuiet: break;
  }
}

// Callback n queues the n-th mixed buffer and mixes the next; the first two
// are the start's. After the plan's last buffer nothing more is queued, and
// the channel plays out and runs dry.
void PhasedDoubleBack(SoundChannel* chan, SoundCommand* cmd) {
  const size_t n = ++gCallbacks;
  const size_t last = gPlan.size() + 2;
  if (n > last) return;
  if (n >= 2) SetPhaseVoices(n + 1 <= last ? gPlan[n + 1 - 3] : Phase::kQuiet);
  MixerDoubleBack(chan, cmd);
}

struct PhaseRun {
  Phase phase;
  double expected;  // frames of output it lasts at 44100 Hz
  size_t first = SIZE_MAX;
  size_t last = 0;
  size_t count = 0;
};

bool SameFrame(const Frame& a, const Frame& b) { return a.left == b.left && a.right == b.right; }

// The levels held over [first, last] (three frames alike or more), the most
// frequent first, for failure messages.
std::string HeldLevels(const std::vector<Frame>& frames, size_t first, size_t last) {
  std::map<std::pair<int, int>, size_t> counts;
  for (size_t f = std::max<size_t>(first, 1); f <= last && f + 1 < frames.size(); ++f)
    if (SameFrame(frames[f - 1], frames[f]) && SameFrame(frames[f], frames[f + 1]))
      ++counts[{frames[f].left, frames[f].right}];
  std::vector<std::pair<size_t, std::pair<int, int>>> byCount;
  for (const auto& [level, count] : counts) byCount.push_back({count, level});
  std::sort(byCount.rbegin(), byCount.rend());
  std::string text = "frames " + std::to_string(first) + " to " + std::to_string(last) + " hold";
  for (size_t i = 0; i < byCount.size() && i < 8; ++i)
    text += " (" + std::to_string(byCount[i].second.first) + ", " + std::to_string(byCount[i].second.second) + ") x" +
            std::to_string(byCount[i].first);
  return text;
}

// Where the signal crosses zero, between frames, over [first, last].
std::vector<double> ZeroCrossings(const std::vector<Frame>& frames, size_t first, size_t last) {
  std::vector<double> crossings;
  size_t previous = SIZE_MAX;  // the last frame that was not 0
  for (size_t f = first; f <= last; ++f) {
    const int value = frames[f].left;
    if (value == 0) continue;
    if (previous != SIZE_MAX && (value > 0) != (frames[previous].left > 0)) {
      const double a = frames[previous].left, b = value;
      crossings.push_back(static_cast<double>(previous) + (f - previous) * a / (a - b));
    }
    previous = f;
  }
  return crossings;
}

TEST_P(MixerHeard, ToneSidesAndClipping) {
  const MixerFormat format = GetParam();
  const UInt32 sampleRate = std::min<UInt32>(format.rate, 44100);
  const UInt32 period = std::max<UInt32>(20, sampleRate / 882 * 2);
  // The child tells how many frames its buffers hold.
  const std::string framesFile = dir / "frames";
  const std::vector<Frame> heard = Frames(audiotest::PlayInWaveChild(dir.path(), [&] {
    gAudioPrefs.sampleSize = format.sampleSize;
    gAudioPrefs.stereo = format.stereo;
    gAudioPrefs.sampleRate = format.rate << 16;
    MixerStart();
    // The start silence began playing just now: within the mixing update
    // this clock shows, or the one before.
    const RenderedFrames rendered;
    ASSERT_TRUE(rendered.available());
    const int64_t started = rendered();
    // The tone is queued by the third callback, which only a pump runs: a
    // machine that holds the test back before then holds the tone back too.
    audiotest::PumpWatch watch(rendered);
    watch.Pump([] {});
    int64_t heldBeforeTheTone = -1;
    ASSERT_TRUE(IsMixerRunning());
    const UInt32 mixed = GetMixerFramesPerBuffer();
    SoundChannel* chan = GetSoundChannelList();
    ASSERT_NE(chan, nullptr);
    ASSERT_EQ(chan->callback, MixerDoubleBack);
    gPlan = PhasePlan(format, mixed);
    SoundSample tone, loud;
    MakeSquareSample(&tone, format.sampleSize, sampleRate, period, kToneLevel);
    MakeSquareSample(&loud, format.sampleSize, sampleRate, period, kLoudLevel);
    gTone = &tone;
    gLoud = &loud;
    gVoicePhase = Phase::kQuiet;
    gCallbacks = 1;  // the start ran the first
    chan->callback = PhasedDoubleBack;
    const size_t last = gPlan.size() + 2;
    bool dry = false;
    for (int i = 0; i < 4000 && !dry; ++i) {
      usleep(5000);
      watch.Pump(ServiceSoundChannels);
      if (heldBeforeTheTone < 0 && gCallbacks >= 3) heldBeforeTheTone = watch.longestBetween();
      ALint state = 0;
      alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
      dry = gCallbacks > last && state != AL_PLAYING;
    }
    EXPECT_TRUE(dry) << "still playing after 20 s";
    chan->callback = MixerDoubleBack;
    MixerStop();
    SoundSample::Dispose(&tone);
    SoundSample::Dispose(&loud);
    std::ofstream(framesFile) << mixed << " " << started << " " << std::max<int64_t>(heldBeforeTheTone, 0);
  }));
  ASSERT_FALSE(heard.empty());
  UInt32 mixed = 0;
  int64_t started = 0, held = 0;
  std::ifstream(framesFile) >> mixed >> started >> held;
  ASSERT_GT(mixed, 0u);

  // Full scale at 8 bits is 127/128 on the high side.
  const int fullHigh = format.sampleSize == 8 ? 32512 : 32767;
  const int fullLow = -32768;
  auto either = [](int value, int level) { return value == level || value == -level; };
  auto matches = [&](Phase phase, const Frame& x) {
    switch (phase) {
      case Phase::kTone: return x.left == x.right && either(x.left, kToneLevel);
      case Phase::kLeft: return x.right == 0 && either(x.left, kToneLevel);
      case Phase::kRight: return x.left == 0 && either(x.right, kToneLevel);
      case Phase::kLoud: return x.left == x.right && (x.left == fullHigh || x.left == fullLow);
      case Phase::kQuiet: break;
    }
    return false;
  };
  // A level is held, not passed through: OpenAL's resampler moves between
  // levels a step a frame.
  auto steady = [&](size_t f) {
    return f > 0 && f + 1 < heard.size() && SameFrame(heard[f - 1], heard[f]) && SameFrame(heard[f], heard[f + 1]);
  };
  const char* const names[] = {"quiet", "tone", "hard-left voice", "hard-right voice", "two loud voices"};
  std::vector<PhaseRun> runs;
  for (Phase phase : PhasePlan(format, mixed)) {
    if (runs.empty() || runs.back().phase != phase) runs.push_back({phase, 0.0});
    runs.back().expected += static_cast<double>(mixed) * 44100 / format.rate;
  }
  for (size_t f = 0; f < heard.size(); ++f) {
    if (!steady(f)) continue;
    for (PhaseRun& run : runs) {
      if (!matches(run.phase, heard[f])) continue;
      run.first = std::min(run.first, f);
      run.last = f;
      ++run.count;
    }
  }
  for (const PhaseRun& run : runs)
    ASSERT_GT(run.count, 0u) << "the " << names[static_cast<int>(run.phase)]
                             << " is never heard at its level: " << Levels(heard);
  // A step between levels takes the resampler up to about two source frames.
  const size_t ramp = 2 * static_cast<size_t>(std::ceil(44100.0 / format.rate)) + 4;
  for (size_t k = 0; k < runs.size(); ++k) {
    const PhaseRun& run = runs[k];
    const char* name = names[static_cast<int>(run.phase)];
    const double span = static_cast<double>(run.last - run.first + 1);
    EXPECT_NEAR(span, run.expected, run.expected * 0.01 + 2 * ramp)
        << "the " << name << " lasts " << span / 44100 << " s, not " << run.expected / 44100;
    // Any other level it holds is noise, or for the loud voices a sum that
    // wrapped round.
    size_t offLevel = 0, offSide = 0;
    for (size_t f = run.first; f <= run.last; ++f) {
      const Frame& x = heard[f];
      offLevel += steady(f) && !matches(run.phase, x);
      offSide += run.phase == Phase::kLeft    ? x.right != 0
                 : run.phase == Phase::kRight ? x.left != 0
                                              : x.left != x.right;
    }
    EXPECT_EQ(offLevel, 0u) << "the " << name << " holds other levels: " << HeldLevels(heard, run.first, run.last);
    EXPECT_GE(run.count, 0.8 * span) << "the " << name
                                     << " is off its level: " << HeldLevels(heard, run.first, run.last);
    EXPECT_EQ(offSide, 0u) << "the " << name
                           << " is heard on the wrong side: " << HeldLevels(heard, run.first, run.last);
    if (k + 1 < runs.size()) {
      ASSERT_LT(run.last, runs[k + 1].first) << "the " << name << " overlaps what follows it";
      EXPECT_LE(runs[k + 1].first - run.last, ramp) << "a gap after the " << name;
    }
  }
  // Nothing else is heard before or after.
  size_t stray = 0;
  for (size_t f = 0; f < heard.size(); ++f) {
    const bool outside = f + ramp < runs.front().first || f > runs.back().last + ramp;
    stray += outside && (heard[f].left || heard[f].right);
  }
  EXPECT_EQ(stray, 0u) << Levels(heard);

  // The start silence lasts no longer than a mixed buffer: the tone follows
  // it and the two buffers mixed at the start, a mixing update (1024 frames)
  // after the clock read just after the start at most, and later only by as
  // long as the machine held the pumps back before the tone was queued.
  const double startBuffers = 3.0 * mixed * 44100 / format.rate;
  EXPECT_LE(static_cast<double>(runs.front().first),
            static_cast<double>(started) + 1024 + startBuffers + ramp + static_cast<double>(held))
      << "the tone starts " << (runs.front().first - started) / 44100.0 << " s after the start, not within "
      << startBuffers / 44100 << " s and the " << held / 44100.0
      << " s the pumps were held back: the start silence lasts longer than a mixed buffer";

  const PhaseRun& tone = runs.front();
  const std::vector<double> crossings = ZeroCrossings(heard, tone.first, tone.last);
  ASSERT_GE(crossings.size(), 4u) << Levels(heard);
  const double pitch = (crossings.size() - 1) / 2.0 / ((crossings.back() - crossings.front()) / 44100.0);
  const double wanted = static_cast<double>(sampleRate) / period;
  EXPECT_NEAR(pitch, wanted, wanted * 0.01) << "the tone is heard at " << pitch << " Hz";
}

std::string FormatName(const ::testing::TestParamInfo<MixerFormat>& info) {
  return std::string(info.param.stereo ? "Stereo" : "Mono") + std::to_string(info.param.sampleSize) + "BitsAt" +
         std::to_string(info.param.rate);
}

std::vector<MixerFormat> MixerFormats() {
  std::vector<MixerFormat> formats;
  for (UInt8 size : {8, 16})
    for (bool stereo : {false, true})
      for (UInt32 rate : {11025u, 22050u, 44100u, 48000u, 32000u, 257u}) formats.push_back({size, stereo, rate});
  return formats;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, MixerHeard, ::testing::ValuesIn(MixerFormats()), FormatName);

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
    Handle first = audiotest::EarlyLevelSound(kFirstFrames, 1, kFirst);
    Handle second = audiotest::EarlyLevelSound(kSecondFrames, 1, kSecond);
    const SoundCommand playFirst = audiotest::EarlyPlayCommand(first);
    EarlyDoSoundCommand(chan, &playFirst);
    int ticks = 0;
    do {
      PumpTicks(1);
    } while (++ticks < 300 && (chan->current.code != 0 || SourceState(chan) == AL_PLAYING));
    ASSERT_NE(SourceState(chan), AL_PLAYING) << "the first sound never ran dry";
    PumpTicks(5);  // pumps of a dry source with nothing to play
    const SoundCommand playSecond = audiotest::EarlyPlayCommand(second);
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

// What the source holds just after a pump while the long sound plays: its 8
// buffers less the part of the one playing that has been heard. The device
// mixes in steps of 1024 frames from the step the short sound starts on, and
// the long sound's buffers start firstFrames later: a pump finds the one
// playing that far off a buffer's edge.
int64_t HeldAfterAPump(UInt32 firstFrames) { return kRotationFrames - (512 - firstFrames % 512) % 512; }

// Pumps the early layer, watched by the device's clock.
class TimedPumps : public audiotest::PumpWatch {
 public:
  using PumpWatch::PumpWatch;
  void Pump(const std::function<void()>& body = EarlyServiceSoundChannels) {
    ticks_.AdvanceMilliseconds(17);  // each pump runs, whenever the test pumps
    PumpWatch::Pump(body);
  }

 private:
  testsupport::FakeClock ticks_;
};

// A short sound on a dry channel, a long one given before the short one has
// played, then one pump late by less than the channel's 8 buffers hold: the
// long sound follows the short one and plays through the late pump without a
// gap, and nothing of either sound plays twice. A run whose pumps a loaded
// machine held back longer than that is played again; if every run was held
// back, the source ran dry for good reason, and the last run is judged
// without the gap: each sound still once, whole, in order.
TEST_P(EarlyRotationHeard, LongSoundAfterAShortOneSurvivesALatePump) {
  constexpr SInt16 kFirst = 3000, kSecond = -6000;
  constexpr UInt32 kSecondFrames = 16000;
  constexpr int kTries = 5;
  const RotationCase& row = GetParam();
  const std::string heldBack = dir / "held-back";
  std::vector<int16_t> recording;
  std::string heldRuns;  // the longest stretch between pumps in each held-back run, in frames
  bool held = false;
  for (int tries = 0; tries < kTries && (tries == 0 || held); ++tries) {
    std::remove(heldBack.c_str());
    recording = audiotest::PlayInWaveChild(dir.path(), [&] {
      EarlySoundChannel* chan = nullptr;
      ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
      const RenderedFrames rendered;
      ASSERT_TRUE(rendered.available()) << "OpenAL Soft has kept its device clock since 1.18";
      Handle first = audiotest::EarlyLevelSound(row.firstFrames, row.channels, kFirst, kFirst);
      Handle second = audiotest::EarlyLevelSound(kSecondFrames, row.channels, kSecond, kSecond);
      const SoundCommand playFirst = audiotest::EarlyPlayCommand(first);
      const SoundCommand playSecond = audiotest::EarlyPlayCommand(second);
      TimedPumps pumps(rendered);

      // Both commands come before the device's next step plays the first sound.
      rendered.WaitForNextStep();
      pumps.Pump([&] { EXPECT_EQ(EarlyQueueSoundCommand(chan, &playFirst, 1), 0); });
      pumps.Pump([&] { EXPECT_EQ(EarlyQueueSoundCommand(chan, &playSecond, 1), 0); });
      bool held = pumps.longestBetween() > 0;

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
      held = held || pumps.longestBetween() > HeldAfterAPump(row.firstFrames);
      if (held) std::ofstream(heldBack) << pumps.longestBetween();
    });
    int64_t longest = 0;
    held = static_cast<bool>(std::ifstream(heldBack) >> longest);
    if (held) heldRuns += " " + std::to_string(longest);
  }
  const std::vector<Frame> heard = Frames(recording);
  const std::string runs = held ? "every run held back past the buffers (longest between pumps:" + heldRuns + ")"
                                : "a run not held back" + (heldRuns.empty() ? "" : " after some that were:" + heldRuns);
  // Nothing of either sound twice or skipped, and the long one after the
  // short one, whatever the machine did.
  const std::vector<HeardSound> both = {audiotest::WholeSound(row.firstFrames, kFirst, 0),
                                        audiotest::WholeSound(kSecondFrames, kSecond, 0)};
  EXPECT_EQ(audiotest::JudgeHeardSequence(recording, both, {}), "") << runs;
  if (held) {
    std::printf("%s: %s; the gap is not judged\n", row.name, runs.c_str());
    return;
  }
  EXPECT_EQ(DepartureFromTwoSounds(heard, kFirst, row.firstFrames, kSecond, kSecondFrames), "")
      << runs << "; " << Levels(heard);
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
