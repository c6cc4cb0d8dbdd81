#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ChannelSounds.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "SourcePool.h"

namespace {

using audiotest::AudioTest;

class SoundChannelsTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    ASSERT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), 0);
    ASSERT_NE(chan, nullptr);
  }
  SoundChannel* chan = nullptr;
};

// A silent 16-bit stereo sound long enough to fill every buffer of a source;
// the caller disposes the block.
Ptr LongStereoBuffer() {
  Ptr block = NewPtrBlockClear_Audio(68 + 600000);
  Handle resource = NewHandleBlockClear_Audio(6 + 68);
  SetupSoundHeader(resource, 2, kRate44100, 16, 0, 60, 600000, nullptr);
  std::memcpy(block, *resource + 6, 68);
  DisposeHandleBlock_Audio(resource);
  return block;
}

float Gain(SoundChannel* chan) {
  float gain = -1;
  alGetSourcef(chan->source->source, AL_GAIN, &gain);
  return gain;
}

TEST_F(SoundChannelsTest, NewChannelState) {
  EXPECT_EQ(GetSoundChannelList(), chan);
  EXPECT_EQ(chan->queueLength, 128);
  EXPECT_EQ(chan->head, -1);
  EXPECT_EQ(chan->tail, 0);
  EXPECT_EQ(chan->source->buffersUsed, 0u);
  for (UInt32 b : chan->source->buffers) {
    ALint size = 0;
    alGetBufferi(b, AL_SIZE, &size);
    EXPECT_EQ(size, 2048);
  }
  SoundChannel* other = nullptr;
  EXPECT_EQ(NewSoundChannel(&other, 4, 0, nullptr), kErrFailed);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(GetSoundChannelList(), chan);
}

TEST_F(SoundChannelsTest, QueueLimitsAndCorruption) {
  chan->queueLength = 14;
  chan->paused = 1;  // keeps the pump from taking commands
  const SoundCommand clock{kClockCmd, 1, 0};
  for (int i = 0; i < 14; ++i) ASSERT_EQ(QueueSoundCommand(chan, &clock, 1), 0) << i;
  EXPECT_EQ(QueueSoundCommand(chan, &clock, 1), kErrQueueFull);
  // Waiting on a paused channel would never end.
  EXPECT_EQ(QueueSoundCommand(chan, &clock, 0), kErrQueueFull);
  chan->head = 200;
  EXPECT_EQ(QueueSoundCommand(chan, &clock, 1), kErrBadChannel);
  chan->head = -1;
  chan->tail = -3;
  EXPECT_EQ(QueueSoundCommand(chan, &clock, 1), kErrBadChannel);
  // An empty ring's tail past its length (left there before the length was
  // lowered) only says where the next command goes: it starts again at 0.
  chan->tail = 14;
  EXPECT_EQ(QueueSoundCommand(chan, &clock, 1), 0);
  EXPECT_EQ(chan->head, 0);
  EXPECT_EQ(chan->tail, 1);
}

TEST_F(SoundChannelsTest, VolumeLevelsBecomeGain) {
  const SoundCommand full{kVolumeCmd, 0, 256u << 16 | 256u};
  DoSoundCommand(chan, &full);
  EXPECT_FLOAT_EQ(Gain(chan), 1.0f);
  const SoundCommand quarter{kVolumeCmd, 0, 128u << 16};
  DoSoundCommand(chan, &quarter);
  EXPECT_FLOAT_EQ(Gain(chan), 0.25f);
}

TEST_F(SoundChannelsTest, BufferCommandFillsInPieces) {
  // 40000 bytes of mono: 32768 taken (65536 uploaded), then 7232.
  Handle resource = NewHandleBlockClear_Audio(68 + 40000);
  SetupSoundHeader(resource, 1, kRate44100, 16, 0, 60, 40000, nullptr);
  // The resource's header sits at 6; use a header at the block start.
  Ptr block = NewPtrBlockClear_Audio(68 + 40000);
  std::memcpy(block, *resource + 6, 68);
  DisposeHandleBlock_Audio(resource);

  chan->paused = 0;
  const SoundCommand buffer{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
  chan->current = buffer;
  ChannelSource* cs = chan->source;
  EXPECT_EQ(FillChannelBuffer(chan, cs->buffers[0]), 0);
  EXPECT_EQ(cs->readPosition, 32768u);
  EXPECT_EQ(FillChannelBuffer(chan, cs->buffers[1]), 1);
  EXPECT_EQ(cs->readPosition, 0u);
  EXPECT_EQ(chan->current.code, 0);
  ALint size = 0;
  alGetBufferi(cs->buffers[0], AL_SIZE, &size);
  EXPECT_EQ(size, 65536);
  alGetBufferi(cs->buffers[1], AL_SIZE, &size);
  EXPECT_EQ(size, 14464);
  const SoundCommand quiet{kQuietCmd, 0, 0};
  DoSoundCommand(chan, &quiet);
  DisposePtrBlock_Audio(block);
}

// A header of encode, channels and sample size over dataBytes of data,
// stating rate Hz; the caller disposes the block.
Ptr MakeHeaderBlock(UInt8 encode, UInt32 channels, UInt16 sampleSize, UInt32 dataBytes, UInt32 rate) {
  return audiotest::MakeHeaderBlock(encode, channels, sampleSize, dataBytes / channels / (sampleSize / 8), rate << 16,
                                    dataBytes);
}

ALint BufferValue(ALuint buffer, ALenum what) {
  ALint value = 0;
  alGetBufferi(buffer, what, &value);
  return value;
}

ALint SourceValue(SoundChannel* chan, ALenum what) {
  ALint value = 0;
  alGetSourcei(chan->source->source, what, &value);
  return value;
}

// A buffer command takes its samples by the header's form and sample size,
// from a block that ends with them, and uploads them as 16-bit stereo at the
// header's rate, or the channel's when the header states none: 8-bit offset
// binary widened, mono doubled to both sides, other channel counts as they
// are in whole stereo frames.
TEST_F(SoundChannelsTest, BufferCommandUploadsByItsHeader) {
  struct Case {
    UInt8 encode;
    UInt32 channels;
    UInt16 sampleSize;
    UInt32 dataBytes;
    UInt32 headerRate;  // Hz; 0 states none
    UInt32 channelRate;
    std::vector<ALint> uploads;  // bytes of each stream buffer
  };
  const std::vector<Case> cases = {
      {kExtSoundHeader, 1, 16, 40000, 44100, 44100, {65536, 14464}},
      {kExtSoundHeader, 2, 16, 70000, 44100, 44100, {65536, 4464}},
      {kExtSoundHeader, 1, 8, 40000, 44100, 44100, {65536, 65536, 28928}},
      {kExtSoundHeader, 2, 8, 70000, 44100, 44100, {65536, 65536, 8928}},
      {kStdSoundHeader, 1, 8, 40001, 44100, 44100, {65536, 65536, 28932}},
      {kExtSoundHeader, 1, 16, 94, 257, 257, {188}},
      {kExtSoundHeader, 2, 8, 94, 22050, 22050, {188}},
      {kExtSoundHeader, 1, 8, 23, 48000, 48000, {92}},
      {kStdSoundHeader, 1, 8, 300, 11025, 11025, {1200}},
      // The header's rate over the channel's.
      {kExtSoundHeader, 1, 16, 40000, 22050, 44100, {65536, 14464}},
      {kExtSoundHeader, 2, 16, 70000, 48000, 44100, {65536, 4464}},
      {kExtSoundHeader, 2, 16, 400, 8000, 44100, {400}},
      {kExtSoundHeader, 1, 16, 400, 37800, 44100, {800}},
      {kExtSoundHeader, 2, 8, 94, 11025, 44100, {188}},
      {kStdSoundHeader, 1, 8, 300, 32000, 44100, {1200}},
      {kExtSoundHeader, 2, 16, 400, 65535, 44100, {400}},
      {kExtSoundHeader, 1, 16, 400, 1, 44100, {800}},
      {kExtSoundHeader, 2, 16, 400, 44100, 22050, {400}},
      {kExtSoundHeader, 2, 16, 400, 0, 22050, {400}},
      {kStdSoundHeader, 1, 8, 300, 0, 257, {1200}},
      // Three channels' bytes go up as they are, in whole stereo frames.
      {kExtSoundHeader, 3, 16, 6, 44100, 44100, {4}},
      {kExtSoundHeader, 3, 16, 70002, 22050, 44100, {65536, 4464}},
      {kExtSoundHeader, 3, 8, 3, 44100, 44100, {4}},
  };
  ChannelSource* cs = chan->source;
  for (const Case& c : cases) {
    Ptr block = MakeHeaderBlock(c.encode, c.channels, c.sampleSize, c.dataBytes, c.headerRate);
    ASSERT_NE(block, nullptr);
    const std::string label = std::string(c.encode == kStdSoundHeader ? "standard " : "extended ") +
                              std::to_string(c.channels) + " x " + std::to_string(c.sampleSize) + " bits, " +
                              std::to_string(c.dataBytes) + " bytes at " + std::to_string(c.headerRate) +
                              " on a channel at " + std::to_string(c.channelRate);
    const ALint heardRate = static_cast<ALint>(c.headerRate ? c.headerRate : c.channelRate);
    cs->rate = c.channelRate;
    const SoundCommand play{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
    alGetError();
    DoSoundCommand(chan, &play);
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << label;
    std::vector<ALint> uploads;
    for (UInt32 b = 0; b < cs->buffersUsed; ++b) {
      uploads.push_back(BufferValue(cs->buffers[b], AL_SIZE));
      EXPECT_EQ(BufferValue(cs->buffers[b], AL_BITS), 16) << label << ", buffer " << b;
      EXPECT_EQ(BufferValue(cs->buffers[b], AL_CHANNELS), 2) << label << ", buffer " << b;
      EXPECT_EQ(BufferValue(cs->buffers[b], AL_FREQUENCY), heardRate) << label << ", buffer " << b;
    }
    EXPECT_EQ(uploads, c.uploads) << label;
    EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), static_cast<ALint>(cs->buffersUsed)) << label;
    EXPECT_EQ(chan->current.code, 0) << label;
    EXPECT_EQ(cs->readPosition, 0u) << label;
    const SoundCommand quiet{kQuietCmd, 0, 0};
    DoSoundCommand(chan, &quiet);
    DisposePtrBlock_Audio(block);
  }
}

// OpenAL will not queue a buffer beside buffers of another rate. A buffer
// command at a new rate, following one that is still playing, waits until the
// old buffers have played, then queues all of its samples at its own rate;
// every buffer the channel counts as handed out is one the source holds.
TEST_F(SoundChannelsTest, BufferCommandAtANewRateWaitsForTheOldBuffers) {
  struct Case {
    UInt32 firstRate;  // Hz stated by the first header; 0 states none
    UInt32 secondRate;
    UInt32 secondChannels;
    UInt16 secondSize;
    UInt32 secondBytes;
    ALint secondUploaded;  // bytes of stereo 16-bit it makes
  };
  const std::vector<Case> cases = {
      {44100, 22050, 2, 16, 150000, 150000}, {22050, 44100, 1, 16, 40000, 80000},
      {8000, 48000, 2, 16, 70000, 70000},    {48000, 11025, 1, 8, 20000, 80000},
      {0, 32000, 2, 8, 30000, 60000},        {32000, 0, 2, 16, 70000, 70000},
      {22050, 22050, 2, 16, 70000, 70000},
  };
  ChannelSource* cs = chan->source;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.firstRate) + " Hz, then " + std::to_string(c.secondChannels) + " x " +
                              std::to_string(c.secondSize) + " bits at " + std::to_string(c.secondRate);
    // A tenth of a second at the first rate: one buffer.
    const UInt32 firstFrames = (c.firstRate ? c.firstRate : 44100) / 10;
    Ptr first = MakeHeaderBlock(kExtSoundHeader, 2, 16, firstFrames * 4, c.firstRate);
    Ptr second = MakeHeaderBlock(kExtSoundHeader, c.secondChannels, c.secondSize, c.secondBytes, c.secondRate);
    ASSERT_TRUE(first && second);
    const SoundCommand playFirst{kBufferCmd, 0, reinterpret_cast<uintptr_t>(first)};
    const SoundCommand playSecond{kBufferCmd, 0, reinterpret_cast<uintptr_t>(second)};
    alGetError();
    DoSoundCommand(chan, &playFirst);
    EXPECT_EQ(QueueSoundCommand(chan, &playSecond, 1), 0) << label;
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << label;
    EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), static_cast<ALint>(cs->buffersUsed)) << label;

    for (int i = 0; i < 400 && chan->current.code != 0; ++i) {
      usleep(5000);
      ServiceSoundChannels();
      EXPECT_EQ(alGetError(), AL_NO_ERROR) << label << ", pump " << i;
    }
    EXPECT_EQ(chan->current.code, 0) << label << ": the second sound never went out whole";
    const ALint firstRate = static_cast<ALint>(c.firstRate ? c.firstRate : 44100);
    const ALint secondRate = static_cast<ALint>(c.secondRate ? c.secondRate : 44100);
    // At one rate the first sound's buffer may still be queued beside them.
    ALint uploaded = firstRate == secondRate ? -static_cast<ALint>(firstFrames * 4) : 0;
    for (UInt32 b = 0; b < cs->buffersUsed; ++b) {
      if (BufferValue(cs->buffers[b], AL_FREQUENCY) != secondRate) continue;
      uploaded += BufferValue(cs->buffers[b], AL_SIZE);
    }
    EXPECT_EQ(uploaded, c.secondUploaded) << label;
    EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), static_cast<ALint>(cs->buffersUsed)) << label;
    EXPECT_EQ(SourceValue(chan, AL_SOURCE_STATE), AL_PLAYING) << label;
    const SoundCommand quiet{kQuietCmd, 0, 0};
    DoSoundCommand(chan, &quiet);
    DisposePtrBlock_Audio(first);
    DisposePtrBlock_Audio(second);
  }
}

// A damaged header's counts are refused, never wrapped round: the command
// ends, sent at once or queued, with nothing queued and every buffer free,
// and the next good command plays as on a fresh channel. Headers of no
// samples end the same way.
TEST_F(SoundChannelsTest, DamagedHeadersEndWithoutHoldingTheChannel) {
  struct Case {
    const char* name;
    UInt8 encode;
    UInt32 channels;
    UInt16 sampleSize;
    UInt32 frames;
  };
  const std::vector<Case> cases = {
      {"the most frames of the most channels", kExtSoundHeader, 0x7FFFFFFF, 16, 0xFFFFFFFF},
      {"the most frames of 8-bit stereo", kExtSoundHeader, 2, 8, 0xFFFFFFFF},
      {"the most frames at a sample size of 0", kExtSoundHeader, 2, 0, 0xFFFFFFFF},
      {"the most frames at the largest sample size", kExtSoundHeader, 1, 0xFFFF, 0xFFFFFFFF},
      {"one byte more than a read position holds", kExtSoundHeader, 1, 16, 0x80000000},
      {"the most channels", kExtSoundHeader, 0x7FFFFFFF, 8, 3},
      {"a negative channel count", kExtSoundHeader, 0x80000000, 16, 100},
      {"minus one channel", kExtSoundHeader, 0xFFFFFFFF, 8, 0xFFFFFFFF},
      {"no channels", kExtSoundHeader, 0, 16, 100},
      {"no frames", kExtSoundHeader, 2, 16, 0},
      {"no frames in the standard form", kStdSoundHeader, 1, 8, 0},
      {"a compressed header", kCmpSoundHeader, 2, 16, 100},
  };
  Ptr good = MakeHeaderBlock(kExtSoundHeader, 2, 16, 70000, 44100);
  ASSERT_NE(good, nullptr);
  ChannelSource* cs = chan->source;
  for (const Case& c : cases) {
    for (bool queued : {false, true}) {
      const std::string label = std::string(c.name) + (queued ? ", queued" : ", sent at once");
      // The header alone: none of these may read a sample.
      Ptr block = audiotest::MakeHeaderBlock(c.encode, c.channels, c.sampleSize, c.frames, kRate22050, 0);
      ASSERT_NE(block, nullptr);
      const SoundCommand damaged{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
      const SoundCommand next{kBufferCmd, 0, reinterpret_cast<uintptr_t>(good)};
      alGetError();
      if (queued) {
        EXPECT_EQ(QueueSoundCommand(chan, &damaged, 0), 0) << label;
        EXPECT_EQ(QueueSoundCommand(chan, &next, 0), 0) << label;
      } else {
        DoSoundCommand(chan, &damaged);
        EXPECT_EQ(chan->current.code, 0) << label << ": the command still waits";
        EXPECT_EQ(cs->buffersUsed, 0u) << label;
        EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), 0) << label;
        DoSoundCommand(chan, &next);
      }
      EXPECT_EQ(alGetError(), AL_NO_ERROR) << label;
      EXPECT_EQ(chan->current.code, 0) << label << ": the good command did not go out whole";
      EXPECT_EQ(chan->head, -1) << label;
      std::vector<ALint> uploads;
      for (UInt32 b = 0; b < cs->buffersUsed; ++b) uploads.push_back(BufferValue(cs->buffers[b], AL_SIZE));
      EXPECT_EQ(uploads, (std::vector<ALint>{65536, 4464})) << label;
      EXPECT_EQ(SourceValue(chan, AL_SOURCE_STATE), AL_PLAYING) << label;
      const SoundCommand quiet{kQuietCmd, 0, 0};
      DoSoundCommand(chan, &quiet);
      DisposePtrBlock_Audio(block);
    }
  }
  // A buffer command with no header at all.
  const SoundCommand none{kBufferCmd, 0, 0};
  DoSoundCommand(chan, &none);
  EXPECT_EQ(chan->current.code, 0);
  EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), 0);
  DisposePtrBlock_Audio(good);
}

// Pause holds only the queue and the buffer command: what DoSoundCommand
// sends otherwise takes effect on a paused channel at once, and a quiet is
// not left behind as the current command.
TEST_F(SoundChannelsTest, PausedChannelTakesImmediateCommands) {
  Ptr block = LongStereoBuffer();
  const SoundCommand play{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
  DoSoundCommand(chan, &play);
  ASSERT_EQ(chan->source->buffersUsed, 8u);
  const SoundCommand pause{kPauseCmd, 0, 0};
  DoSoundCommand(chan, &pause);
  EXPECT_EQ(chan->paused, 1);
  EXPECT_EQ(chan->current.code, kBufferCmd) << "pause holds the buffer command";

  const SoundCommand volume{kVolumeCmd, 0, 64u << 16 | 64u};
  DoSoundCommand(chan, &volume);
  EXPECT_FLOAT_EQ(Gain(chan), 0.25f);
  EXPECT_EQ(chan->current.code, kBufferCmd);

  static int calls;
  calls = 0;
  chan->callback = [](SoundChannel*, SoundCommand*) { ++calls; };
  const SoundCommand callback{kCallBackCmd, 0, 0};
  DoSoundCommand(chan, &callback);
  EXPECT_EQ(calls, 1);

  // Queued commands wait for the resume; a flush drops them.
  ASSERT_EQ(QueueSoundCommand(chan, &callback, 1), 0);
  ASSERT_EQ(QueueSoundCommand(chan, &play, 1), 0);
  ServiceSoundChannels();
  EXPECT_EQ(calls, 1);
  const SoundCommand flush{kFlushCmd, 0, 0};
  DoSoundCommand(chan, &flush);
  EXPECT_EQ(chan->head, -1);

  const SoundCommand quiet{kQuietCmd, 0, 0};
  DoSoundCommand(chan, &quiet);
  EXPECT_EQ(chan->current.code, 0);
  EXPECT_NE(SourceValue(chan, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(chan->source->buffersUsed, 0u);

  // A buffer command sent to the paused channel becomes current and waits.
  DoSoundCommand(chan, &play);
  ServiceSoundChannels();
  EXPECT_EQ(chan->current.code, kBufferCmd);
  EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), 0);
  const SoundCommand resume{kResumeCmd, 0, 0};
  DoSoundCommand(chan, &resume);
  ServiceSoundChannels();
  EXPECT_EQ(SourceValue(chan, AL_BUFFERS_QUEUED), 8);
  EXPECT_EQ(SourceValue(chan, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(calls, 1) << "the flushed callback never runs";
  DoSoundCommand(chan, &quiet);
  DisposePtrBlock_Audio(block);
}

TEST_F(SoundChannelsTest, VolumeDuringABufferCommandLeavesIt) {
  Ptr block = LongStereoBuffer();
  const SoundCommand buffer{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
  DoSoundCommand(chan, &buffer);
  EXPECT_EQ(chan->current.code, kBufferCmd);
  EXPECT_EQ(chan->source->buffersUsed, 8u);
  const UInt32 position = chan->source->readPosition;
  EXPECT_EQ(position, 8u * 65536u);
  ALint state = 0;
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);

  const SoundCommand volume{kVolumeCmd, 0, 64u << 16 | 64u};
  DoSoundCommand(chan, &volume);
  EXPECT_EQ(chan->current.code, kBufferCmd);
  EXPECT_EQ(chan->current.param2, buffer.param2);
  EXPECT_EQ(chan->source->readPosition, position);
  EXPECT_FLOAT_EQ(Gain(chan), 0.25f);

  // Quiet drops it and hands every buffer back.
  const SoundCommand quiet{kQuietCmd, 0, 0};
  DoSoundCommand(chan, &quiet);
  EXPECT_EQ(chan->current.code, 0);
  EXPECT_EQ(chan->source->buffersUsed, 0u);
  EXPECT_EQ(chan->source->readPosition, 0u);
  DisposePtrBlock_Audio(block);
}

// Quiet before anything played stops a source OpenAL has never started: no
// AL error, the command is done, and every buffer is still free for the first
// sound, which then plays as on a fresh channel.
TEST_F(SoundChannelsTest, QuietOnANeverPlayedSource) {
  alGetError();
  const SoundCommand quiet{kQuietCmd, 0, 0};
  EXPECT_EQ(DoSoundCommand(chan, &quiet), 0);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_EQ(chan->current.code, 0);
  EXPECT_EQ(chan->source->buffersUsed, 0u);
  ALint queued = -1;
  alGetSourcei(chan->source->source, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 0);

  Ptr block = LongStereoBuffer();
  const SoundCommand buffer{kBufferCmd, 0, reinterpret_cast<uintptr_t>(block)};
  DoSoundCommand(chan, &buffer);
  EXPECT_EQ(chan->current.code, kBufferCmd);
  EXPECT_EQ(chan->source->buffersUsed, 8u);
  ALint state = 0;
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  DoSoundCommand(chan, &quiet);
  DisposePtrBlock_Audio(block);
}

TEST_F(SoundChannelsTest, ClockAndCallbackCommands) {
  UInt32 clockWord = 77;
  const SoundCommand get{kGetClockCmd, 0, reinterpret_cast<uintptr_t>(&clockWord)};
  DoSoundCommand(chan, &get);
  EXPECT_EQ(clockWord, 0u);
  static int calls;
  calls = 0;
  chan->callback = [](SoundChannel*, SoundCommand* cmd) { calls += cmd->param1; };
  const SoundCommand call{kCallBackCmd, 3, 0};
  ASSERT_EQ(QueueSoundCommand(chan, &call, 1), 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(chan->head, -1);
}

TEST_F(SoundChannelsTest, DisposeUnlinksFromAnywhere) {
  SoundChannel* second = nullptr;
  SoundChannel* third = nullptr;
  ASSERT_EQ(NewSoundChannel(&second, 5, 0, nullptr), 0);
  ASSERT_EQ(NewSoundChannel(&third, 5, 0, nullptr), 0);
  EXPECT_EQ(GetSoundChannelList(), third);
  EXPECT_EQ(DisposeSoundChannel(second), 0);
  EXPECT_EQ(GetSoundChannelList(), third);
  EXPECT_EQ(third->next, chan);
  EXPECT_EQ(chan->next, nullptr);
}

TEST_F(SoundChannelsTest, InfoAndStatus) {
  UInt16 channels = 0, size = 0;
  UInt32 rate = 0;
  GetChannelInfo(chan, FOUR_CHAR_CODE("chan"), &channels);
  GetChannelInfo(chan, FOUR_CHAR_CODE("ssiz"), &size);
  GetChannelInfo(chan, FOUR_CHAR_CODE("srat"), &rate);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(rate, 0xAC440000u);
  SoundChannelStatus status;
  std::memset(&status, 0xFF, sizeof status);
  GetChannelStatus(chan, sizeof status, &status);
  EXPECT_EQ(status.busy, 0);
  EXPECT_EQ(status.paused, 0);
  UInt16 qc = 0, qs = 0;
  UInt32 qr = 0;
  EXPECT_EQ(QueryOutputDevice(&qc, &qs, &qr), 0);
  EXPECT_EQ(qc, 2);
  EXPECT_EQ(GetSoundChannelList(), chan);
}

}  // namespace
