/*
 * Builds blocks of constant or alternating level for sound channels and works out how they should
 * be heard in 44100 Hz stereo output. A LevelSound yields both the block to play and the expected
 * levels, length and tolerance, so the two must follow the same layout and rate rules. The
 * remaining functions wrap a block in a command and service the channels until one has gone quiet.
 */
#include "ChannelSounds.h"

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Memory.h"

namespace audiotest {

namespace {

// The rate is 16.16 fixed point and its fraction is dropped; a whole part of 0 counts as 44100.
UInt32 HeardRate(UInt32 rate) { return rate >> 16 ? rate >> 16 : 44100; }

// Output frames per frame of the sound's samples.
double Stretch(const LevelSound& sound) {
  // Samples beyond mono are heard as stereo pairs, whatever the channel count: a frame of six
  // channels lasts three output frames, or six at 22050 Hz.
  return (sound.channels == 1 ? 1.0 : sound.channels / 2.0) * 44100.0 / HeardRate(sound.rate);
}

}  // namespace

Ptr MakeHeaderBlock(UInt8 encode, UInt32 channels, UInt16 sampleSize, UInt32 frames, UInt32 rate, UInt32 dataBytes) {
  const bool standard = encode == kStdSoundHeader;
  const SInt32 headerBytes = standard ? kStdSoundHeaderSize : kExtSoundHeaderSize;
  Ptr block = NewPtrBlockClear_Audio(headerBytes + static_cast<SInt32>(dataBytes));
  if (!block) return nullptr;
  auto* header = reinterpret_cast<SoundHeader*>(block);
  block[soundheader::kEncode] = static_cast<char>(encode);
  soundheader::Set32(header, soundheader::kRate, rate);
  if (standard) {
    soundheader::Set32(header, soundheader::kLength, frames);
  } else {
    soundheader::Set32(header, soundheader::kChannels, channels);
    soundheader::Set32(header, soundheader::kFrames, frames);
    soundheader::Set16(header, soundheader::kSampleSize, sampleSize);
  }
  return block;
}

Ptr LevelSound::Make() const {
  const UInt32 sampleBytes = sampleSize == 8 ? 1 : 2;
  const UInt32 samples = frames * channels;
  Ptr block = MakeHeaderBlock(encode, channels, sampleSize, frames, rate, samples * sampleBytes);
  if (!block) return nullptr;
  const SInt32 headerBytes = encode == kStdSoundHeader ? kStdSoundHeaderSize : kExtSoundHeaderSize;
  auto* data = reinterpret_cast<UInt8*>(block + headerBytes);
  for (UInt32 i = 0; i < samples; ++i) {
    const UInt32 frame = i / channels;
    // A flipFrames of 0 keeps the level constant and avoids the division. With 100, frames 0 to 99
    // hold k and 100 to 199 hold -k.
    const int level = flipFrames && (frame / flipFrames) % 2 ? -k : k;
    if (sampleBytes == 1) {
      // Eight-bit silence is 128, so k = 64 gives 192 here and 16384 in 16 bits, the same
      // loudness. Both k and -k have to fit, so k stays within 127.
      data[i] = static_cast<UInt8>(128 + level);
    } else {
      const SInt16 value = static_cast<SInt16>(level * 256);
      std::memcpy(data + 2 * i, &value, 2);
    }
  }
  return block;
}

double LevelSound::HeardFrames() const {
  // An odd last sample makes no pair: 5 frames of 3 channels are 15 samples and 7 stereo frames.
  const double stereoFrames = channels == 1 ? frames : std::floor(frames * channels / 2.0);
  return stereoFrames * 44100.0 / HeardRate(rate);
}

size_t LevelSound::RampFrames() const {
  // At 22050 Hz one frame spreads over 2 output frames, giving a ramp of 3.
  return HeardRate(rate) == 44100 ? 0 : static_cast<size_t>(std::ceil(44100.0 / HeardRate(rate))) + 1;
}

HeardSound LevelSound::Heard(const std::vector<double>& gains) const {
  HeardSound heard;
  for (double gain : gains) heard.levels.push_back(static_cast<int>(std::lround(k * 256 * gain)));
  heard.frames = HeardFrames();
  heard.flipEvery = flipFrames * Stretch(*this);
  // At 44100 Hz every frame is heard as it is; resampled, a ramp at either
  // end and an OpenAL step a little off 44100 / rate.
  heard.slack = HeardRate(rate) == 44100 ? 0.0 : 2.0 * RampFrames() + heard.frames * 2e-4;
  return heard;
}

std::vector<HeardSound> HeardAll(const std::vector<LevelSound>& sounds) {
  std::vector<HeardSound> heard;
  for (const LevelSound& sound : sounds) heard.push_back(sound.Heard());
  return heard;
}

HeardRules RulesFor(const std::vector<LevelSound>& sounds, size_t fade) {
  HeardRules rules;
  for (const LevelSound& sound : sounds) rules.ramp = std::max(rules.ramp, sound.RampFrames());
  // A ramp or a fade passes through other sounds' levels a frame at a time.
  rules.hold = rules.ramp || fade ? 3 : 1;
  rules.fade = rules.ramp + fade;
  return rules;
}

SoundCommand BufferCommand(Ptr block) { return {kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)}; }

ALint SourceState(SoundChannel* chan) {
  ALint state = 0;
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  return state;
}

bool ChannelIdle(SoundChannel* chan) {
  // All three are needed: the source can still be playing after the last command has been taken
  // from the queue.
  return chan->current.code == 0 && chan->head == -1 && SourceState(chan) != AL_PLAYING;
}

bool PumpUntilIdle(SoundChannel* chan, double seconds) {
  // Each turn sleeps at least 10 ms, so 0.5 seconds is 50 turns and may take longer; 0 seconds
  // returns false without a check.
  for (int i = 0; i < seconds * 100; ++i) {
    usleep(10000);
    ServiceSoundChannels();
    if (ChannelIdle(chan)) return true;
  }
  return false;
}

}  // namespace audiotest
