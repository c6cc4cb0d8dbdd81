#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AudioPrefs.h"
#include "AudioTestSupport.h"
#include "Clocks.h"
#include "EarlyChannels.h"
#include "Memory.h"
#include "Mixer.h"
#include "ResultCodes.h"
#include "SoundChannels.h"
#include "SoundData.h"

namespace {

using audiotest::AudioTest;

class MixerTest : public AudioTest {};

TEST_F(MixerTest, NoteToRateTable) {
  // Past 2^31 the rate holds at the largest 32-bit value.
  const std::vector<std::pair<SInt16, SInt32>> cases = {
      {60, 44100}, {48, 22050},       {36, 11025},      {61, 46723},      {59, 41625},        {73, 93447},
      {72, 88200}, {246, 2043616296}, {247, INT32_MAX}, {300, INT32_MAX}, {32767, INT32_MAX}, {-32768, 0}};
  for (auto [note, rate] : cases) EXPECT_EQ(NoteToRate(note), rate) << note;
  gAudioPrefs.sampleRate = 0;
  EXPECT_EQ(NoteToRate(60), 0);
}

TEST_F(MixerTest, StoppedRoutinesDoNothing) {
  ASSERT_FALSE(IsMixerRunning());
  std::vector<UInt8> out(64, 0xAB);
  MixMono16(out.data());
  MixStereo8(out.data());
  EXPECT_EQ(out, std::vector<UInt8>(64, 0xAB));
  StopMixerSounds();
  SoundSample sample;
  EXPECT_EQ(GetMixerBuffer(&sample), nullptr);
  SoundInstance* instance = nullptr;
  ASSERT_EQ(NewSoundInstance(&instance), 0);
  PlaySampleAtVolume(instance, &sample, 256, 256);
  EXPECT_FALSE(IsInstanceActive(instance));
  EXPECT_EQ(DisposeSoundInstance(instance), 0);
  EXPECT_EQ(DisposeSoundInstance(nullptr), 1);

  // The pairs are stored and rescaled only at the next start, so the rescaled
  // ones stay as an earlier start in this process left them. Two sets whose
  // rescaled values differ at any divisor show a rescale.
  const MixerDelays before = GetMixerDelays();
  struct DelayCase {
    UInt32 delay[2];
    SInt8 level[2];
  };
  for (const DelayCase& c : {DelayCase{{10000, 0}, {50, 0}}, DelayCase{{20000, 300}, {100, -20}}}) {
    SetMixerDelayLevels(c.delay[0], c.level[0], c.delay[1], c.level[1]);
    const MixerDelays delays = GetMixerDelays();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(delays.delay[i], c.delay[i]) << c.delay[0] << " pair " << i;
      EXPECT_EQ(delays.level[i], c.level[i]) << c.delay[0] << " pair " << i;
      EXPECT_EQ(delays.scaledDelay[i], before.scaledDelay[i]) << c.delay[0] << " pair " << i;
      EXPECT_EQ(delays.scaledLevel[i], before.scaledLevel[i]) << c.delay[0] << " pair " << i;
    }
  }
}

// A converted 16-bit mono sample of the given values.
void MakeSample(SoundSample* sample, const std::vector<SInt16>& values) {
  Ptr block = NewPtrBlockClear_Audio(68 + static_cast<SInt32>(values.size() * 2));
  auto* header = reinterpret_cast<SoundHeader*>(block);
  block[soundheader::kEncode] = static_cast<char>(kExtSoundHeader);
  soundheader::Set32(header, soundheader::kChannels, 1);
  soundheader::Set32(header, soundheader::kRate, kRate44100);
  soundheader::Set32(header, soundheader::kFrames, static_cast<UInt32>(values.size()));
  soundheader::Set16(header, soundheader::kSampleSize, 16);
  if (!values.empty()) std::memcpy(block + 68, values.data(), values.size() * 2);
  sample->command.param2 = reinterpret_cast<uintptr_t>(header);
}

TEST_F(MixerTest, VoicesAndOneMixPass) {
  // Pairs stored while stopped are rescaled by the start.
  SetMixerDelayLevels(20000, 25, 0, 0);
  MixerStart();
  ASSERT_TRUE(IsMixerRunning());
  const UInt32 frames = GetMixerFramesPerBuffer();
  ASSERT_EQ(frames, 8192u);
  EXPECT_EQ(GetMixerDelays().scaledDelay[0], 20000u);
  EXPECT_EQ(GetMixerDelays().scaledLevel[0], 64);

  // Voice hand-out: the last idle voice, counting down.
  EXPECT_EQ(FindIdleVoice(), GetVoice(7));
  SoundSample sample;
  MakeSample(&sample, {1000, -2000, 3000, 4000});
  PlaySampleAtVolume(GetVoice(7), &sample, 256, 128);
  EXPECT_EQ(sample.useCount, 1);
  EXPECT_EQ(FindIdleVoice(), GetVoice(6));
  SetVoiceReserved(6, 1);
  EXPECT_EQ(FindVoice(), GetVoice(5));

  std::vector<SInt16> out(frames * 2, 99);
  MixStereo16(out.data());
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 500);
  EXPECT_EQ(out[2], -2000);
  EXPECT_EQ(out[3], -1000);
  EXPECT_EQ(out[6], 4000);
  EXPECT_EQ(out[7], 2000);
  EXPECT_EQ(out[8], 0);  // ended
  EXPECT_FALSE(IsInstanceActive(GetVoice(7)));
  EXPECT_EQ(sample.useCount, 0);

  SetMixerDelayLevels(10000, 50, 0, 0);
  EXPECT_EQ(GetMixerDelays().scaledLevel[0], 128);
  MixerStop();
  EXPECT_FALSE(IsMixerRunning());
  SoundSample::Dispose(&sample);
}

// A sample of no frames, as the shortest effects convert to, is let go
// without a frame read: its block may end with its header, or go on with
// bytes that are not its frames.
TEST_F(MixerTest, SampleOfNoFramesIsReleasedUnread) {
  MixerStart();
  ASSERT_TRUE(IsMixerRunning());
  const UInt32 frames = GetMixerFramesPerBuffer();
  for (const std::vector<SInt16>& beyond : {std::vector<SInt16>{}, std::vector<SInt16>{30000, 30000}}) {
    SoundSample sample;
    MakeSample(&sample, beyond);
    soundheader::Set32(sample.Header(), soundheader::kFrames, 0);
    PlaySampleAtVolume(GetVoice(0), &sample, 256, 256);
    ASSERT_EQ(sample.useCount, 1);
    std::vector<SInt16> out(frames * 2, 99);
    MixStereo16(out.data());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size())) << beyond.size();
    EXPECT_FALSE(IsInstanceActive(GetVoice(0)));
    EXPECT_EQ(sample.useCount, 0);
    SoundSample::Dispose(&sample);
  }
  MixerStop();
}

TEST_F(MixerTest, NoteStepAndInstanceSettings) {
  SoundSample sample;
  MakeSample(&sample, std::vector<SInt16>(100, 5));
  SoundInstance* instance = nullptr;
  ASSERT_EQ(NewSoundInstance(&instance), 0);
  SoundInstance::Start(instance, &sample, kRate44100, 10, 20, 72);
  EXPECT_EQ(instance->baseStep, 0x10000u);
  EXPECT_EQ(instance->step, 0x20000u);
  SoundInstance::Start(instance, &sample, kRate44100, 10, 20, 32767);
  EXPECT_EQ(instance->step, static_cast<UInt32>(0x10000ull * INT32_MAX / 44100));
  SetInstanceVolume(instance, 900);
  EXPECT_EQ(instance->volume, 256);
  SetInstanceVolume(instance, -5);
  EXPECT_EQ(instance->volume, 0);
  EXPECT_EQ(GetInstanceSample(instance), &sample);
  DisposeSoundInstance(instance);
  EXPECT_EQ(sample.useCount, 0);
  SoundSample::Dispose(&sample);
}

class EarlyLayerTest : public AudioTest {};

TEST_F(EarlyLayerTest, VersionAndCommands) {
  EXPECT_EQ(EarlySoundVersion(), 0x03800000u);
  EarlySoundChannel* chan = nullptr;
  EXPECT_EQ(EarlyNewSoundChannel(&chan, 3, 0, nullptr), -1);
  ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
  const SoundCommand volume{kVolumeCmd, 0, 0};
  EarlyDoSoundCommand(chan, &volume);
  EXPECT_EQ(chan->current.code, 0);

  // A second of sound or more, so the services never run out of it.
  constexpr UInt32 kBytes = 4 * 44100;
  for (SInt16 channels : {1, 2}) {
    Handle resource = NewHandleBlockClear_Audio(6 + 64 + kBytes);
    UInt16 dataStart = 0;
    ASSERT_EQ(EarlySetupSoundHeader(resource, channels, kRate44100, 16, 0, 60, kBytes, &dataStart), 0);
    EXPECT_EQ(dataStart, 70);
    for (int i = 0; i < 4000; ++i) {
      const SInt16 v = static_cast<SInt16>(i * 8);
      std::memcpy(*resource + dataStart + 2 * i, &v, 2);
    }
    const SoundCommand play{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*resource + 6)};
    EarlyDoSoundCommand(chan, &play);
    alGetError();
    // The source holds about a tenth of a second ahead, which a stall of a
    // loaded machine between services can play out; so the state is read
    // right after a service, which tops it up and restarts it.
    for (int pass = 0; pass < 4; ++pass) {
      DelayTicks(1);
      EarlyServiceSoundChannels();
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << channels;
    ALint state = 0;
    alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING) << channels;
    const SoundCommand quiet{kQuietCmd, 0, 0};
    EarlyDoSoundCommand(chan, &quiet);
    DelayTicks(1);
    EarlyServiceSoundChannels();
    DisposeHandleBlock_Audio(resource);
  }
  EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
}

TEST_F(EarlyLayerTest, NewChannelOverALiveOneReplacesIt) {
  EarlySoundChannel* chan = nullptr;
  ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
  ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
  ASSERT_NE(chan, nullptr);
  EXPECT_EQ(GetEarlyChannelList(), chan);
  EXPECT_EQ(chan->next, nullptr);
  EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
  EXPECT_EQ(GetEarlyChannelList(), nullptr);
}

// An owner may lower a channel's queue length; one raised past the ring's
// 128 entries holds 128 commands, in either layer, and the pump wraps there.
TEST_F(EarlyLayerTest, QueueLengthAboveTheRingHoldsTheRing) {
  auto fill = [](auto* chan, auto queue, UInt32* targets) {
    chan->queueLength = 200;
    for (int i = 0; i < kChannelQueueSize; ++i) {
      const SoundCommand clock{kGetClockCmd, 0, reinterpret_cast<uintptr_t>(&targets[i])};
      ASSERT_EQ(queue(chan, &clock, 1), 0) << i;
    }
    const SoundCommand more{kGetClockCmd, 0, 0};
    EXPECT_EQ(queue(chan, &more, 1), kErrQueueFull);
    EXPECT_EQ(queue(chan, &more, 0), kErrQueueFull);  // paused: waiting would never end
  };
  const SoundCommand pause{kPauseCmd, 0, 0};
  const SoundCommand resume{kResumeCmd, 0, 0};

  std::vector<UInt32> targets(kChannelQueueSize, 1);
  EarlySoundChannel* early = nullptr;
  ASSERT_EQ(EarlyNewSoundChannel(&early, 5, 0, nullptr), 0);
  EarlyDoSoundCommand(early, &pause);
  fill(early, EarlyQueueSoundCommand, targets.data());
  EXPECT_EQ(EarlyDisposeSoundChannel(early), 0);

  SoundChannel* chan = nullptr;
  ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
  DoSoundCommand(chan, &pause);
  fill(chan, QueueSoundCommand, targets.data());
  DoSoundCommand(chan, &resume);
  ServiceSoundChannel(chan);
  EXPECT_EQ(chan->head, -1);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), 0u), kChannelQueueSize);
  EXPECT_EQ(DisposeSoundChannel(chan), 0);
}

}  // namespace
