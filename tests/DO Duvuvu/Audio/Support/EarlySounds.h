// Sounds for the early channel layer's tests, in its packed header form.
#pragma once

#include <functional>

#include "HeardSequence.h"
#include "MacTypes.h"
#include "SoundChannels.h"

namespace audiotest {

// A 16-bit sound of frames frames whose samples come from sample(frame,
// channel); a mono sound asks for channel 0 only. Made with
// EarlySetupSoundHeader inside a resource; the caller disposes the handle.
Handle EarlySound(UInt32 frames, SInt16 channels, const std::function<SInt16(UInt32, int)>& sample);

// Every frame at (left, right); a mono sound holds left.
Handle EarlyLevelSound(UInt32 frames, SInt16 channels, SInt16 left, SInt16 right = 0);

// A sound the judge of heard sequences can follow: both sides alike at
// level, its sign changing every flipEvery frames (0: never).
Handle EarlyJudgedSound(UInt32 frames, SInt16 channels, int level, UInt32 flipEvery);
// What the judge is to hear of that sound played whole.
HeardSound WholeSound(UInt32 frames, int level, UInt32 flipEvery);

// The buffer command that plays a sound made above.
SoundCommand EarlyPlayCommand(Handle sound);

}  // namespace audiotest
