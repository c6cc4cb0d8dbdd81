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

SoundCommand EarlyPlayCommand(Handle sound) {
  return SoundCommand{kBufferCmd, 0, reinterpret_cast<uintptr_t>(*sound + kHeaderAt)};
}

std::vector<HeardRun> NonSilentRuns(const std::vector<int16_t>& interleaved) {
  std::vector<HeardRun> runs;
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    const int16_t left = interleaved[i], right = interleaved[i + 1];
    if (!left && !right) continue;
    if (!runs.empty() && runs.back().left == left && runs.back().right == right)
      ++runs.back().frames;
    else
      runs.push_back({left, right, 1});
  }
  return runs;
}

std::string Describe(const std::vector<HeardRun>& runs) {
  std::string text;
  for (const HeardRun& run : runs)
    text += (text.empty() ? "" : ", ") + std::to_string(run.left) + "/" + std::to_string(run.right) + " x" +
            std::to_string(run.frames);
  return text.empty() ? "silence" : text;
}

}  // namespace audiotest
