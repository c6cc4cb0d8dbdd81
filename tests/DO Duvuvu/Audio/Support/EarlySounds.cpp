/*
 * Builds 16-bit sounds in handles for the tests. One builder allocates the resource, has
 * EarlySetupSoundHeader write the header and say where the data starts, then fills in the samples
 * from a callback; the other makers only supply callbacks. The play command points at the header,
 * past the resource's opening words.
 */
#include "EarlySounds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "EarlyChannels.h"
#include "Memory.h"
#include "SoundData.h"

namespace audiotest {

namespace {

// The resources start with the 6-byte word, count and count of the form
// with no synthesizers and no commands.
constexpr SInt32 kHeaderAt = 6;

}  // namespace

Handle EarlySound(UInt32 frames, SInt16 channels, const std::function<SInt16(UInt32, int)>& sample) {
  const UInt32 bytes = frames * static_cast<UInt32>(channels) * 2;
  Handle sound = NewHandleBlockClear_Audio(kHeaderAt + kEarlySoundHeaderSize + static_cast<SInt32>(bytes));
  UInt16 dataStart = 0;
  EXPECT_EQ(EarlySetupSoundHeader(sound, channels, kRate44100, 16, 0, 60, bytes, &dataStart), 0);
  char* at = *sound + dataStart;
  for (UInt32 f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c, at += 2) {
      const SInt16 value = sample(f, c);
      std::memcpy(at, &value, 2);
    }
  return sound;
}

Handle EarlyLevelSound(UInt32 frames, SInt16 channels, SInt16 left, SInt16 right) {
  return EarlySound(frames, channels, [=](UInt32, int c) { return c ? right : left; });
}

Handle EarlyJudgedSound(UInt32 frames, SInt16 channels, int level, UInt32 flipEvery) {
  return EarlySound(frames, channels, [&](UInt32 f, int) {
    // With flipEvery 100, frames 0 to 99 are at level and 100 to 199 at -level; testing flipEvery
    // first keeps 0 from dividing.
    return static_cast<SInt16>(flipEvery && (f / flipEvery) % 2 ? -level : level);
  });
}

HeardSound WholeSound(UInt32 frames, int level, UInt32 flipEvery) {
  HeardSound sound;
  sound.levels = {level};
  sound.frames = frames;
  sound.flipEvery = flipEvery;
  return sound;
}

SoundCommand EarlyPlayCommand(Handle sound) {
  // This is a raw pointer into the handle's block, so the block must stay in place while the
  // command is in use.
  return SoundCommand{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*sound + kHeaderAt)};
}

}  // namespace audiotest
