// Sounds for the sound-channel tests that the heard-sequence judge can tell
// apart: every sample at one level (k x 256, k odd, exact at 8 bits too),
// changing sign every so many frames; and a channel pumped until it has
// played all it was given.
#pragma once

#include <AL/al.h>

#include <vector>

#include "HeardSequence.h"
#include "MacTypes.h"
#include "SoundChannels.h"
#include "SoundData.h"

namespace audiotest {

// A cleared block of a header in the form encode states (the standard one
// holds 8-bit mono) and dataBytes after it; rate is 16.16. The caller
// disposes it.
Ptr MakeHeaderBlock(UInt8 encode, UInt32 channels, UInt16 sampleSize, UInt32 frames, UInt32 rate, UInt32 dataBytes);

struct LevelSound {
  int k = 9;  // odd, 1..127: the level is k x 256
  UInt32 frames = 0;
  UInt32 rate = kRate44100;  // 16.16; a fraction plays at the integer part
  UInt32 channels = 2;
  UInt16 sampleSize = 16;
  UInt8 encode = kExtSoundHeader;  // the standard form holds 8-bit mono
  UInt32 flipFrames = 0;           // frames between changes of sign; 0 keeps one

  // The block holding the header and its samples; the caller disposes it.
  Ptr Make() const;
  // Output frames at 44100 Hz: what goes up is whole stereo frames, a mono
  // sample doubled or the samples of other channel counts in pairs.
  double HeardFrames() const;
  // What the judge hears of it at each of gains (the channel's levels / 256).
  HeardSound Heard(const std::vector<double>& gains = {1.0}) const;
  // The frames OpenAL's resampler takes between levels at this rate (none at
  // 44100 Hz).
  size_t RampFrames() const;
};

// What the judge hears of sounds played at gain 1, in order.
std::vector<HeardSound> HeardAll(const std::vector<LevelSound>& sounds);

// The judge's rules for sounds at their rates, with gain fades of up to
// fade frames.
HeardRules RulesFor(const std::vector<LevelSound>& sounds, size_t fade = 0);

SoundCommand BufferCommand(Ptr block);

ALint SourceState(SoundChannel* chan);

// Whether the channel has played everything it was given: no command current
// or queued, and its source not playing.
bool ChannelIdle(SoundChannel* chan);

// Pumps every 10 ms until the channel is idle, for at most seconds; answers
// whether it got there.
bool PumpUntilIdle(SoundChannel* chan, double seconds);

}  // namespace audiotest
