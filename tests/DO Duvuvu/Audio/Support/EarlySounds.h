// Sounds for the early channel layer's tests, in its packed header form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MacTypes.h"
#include "SoundChannels.h"

namespace audiotest {

// A 16-bit sound of frames frames whose samples come from sample(frame,
// channel); a mono sound asks for channel 0 only. Made with
// EarlySetupSoundHeader inside a resource; the caller disposes the handle.
Handle EarlySound(UInt32 frames, SInt16 channels, const std::function<SInt16(UInt32, int)>& sample);

// Every frame at (left, right); a mono sound holds left.
Handle EarlyLevelSound(UInt32 frames, SInt16 channels, SInt16 left, SInt16 right = 0);

// The buffer command that plays a sound made above.
SoundCommand EarlyPlayCommand(Handle sound);

// A stretch of equal non-silent frames in a recording.
struct HeardRun {
  int16_t left;
  int16_t right;
  size_t frames;
};

// The recording's non-silent frames as runs of equal frames. Silence is left
// out, so a gap inside a sound does not split its run.
std::vector<HeardRun> NonSilentRuns(const std::vector<int16_t>& interleaved);

// "left/right xframes, ..." for failure messages and comparisons.
std::string Describe(const std::vector<HeardRun>& runs);

}  // namespace audiotest
