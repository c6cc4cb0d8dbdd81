// What the early channel layer plays for commands done at once and for
// sounds it cannot play, heard through OpenAL Soft's wave backend; each case
// plays in a forked child of its own.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "Memory.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::HeardRun;

class EarlyHeard : public audiotest::AudioTest {
 protected:
  testsupport::TempDir dir;
};

constexpr UInt32 kLongFrames = 20 * 512, kBFrames = 1300, kCFrames = 700;
constexpr HeardRun kLong{3000, -1500, kLongFrames}, kB{-6000, -6000, kBFrames}, kC{1200, 4800, kCFrames};

// A channel with the three sounds the cases use: a long stereo one, a mono
// B and a stereo C. The early pump runs once a tick: each pump moves it.
struct Player {
  testsupport::FakeClock ticks;
  EarlySoundChannel* chan = NewChannel();  // starts OpenAL, before the device clock is asked for
  Handle longSound = audiotest::EarlyLevelSound(kLongFrames, 2, kLong.left, kLong.right);
  Handle b = audiotest::EarlyLevelSound(kBFrames, 1, kB.left);
  Handle c = audiotest::EarlyLevelSound(kCFrames, 2, kC.left, kC.right);
  // Sound rendered from the first pump to a quiet bounds what it let through.
  audiotest::RenderedFrames rendered;
  int64_t start = -1;
  int64_t longLimit = kLongFrames;

  static EarlySoundChannel* NewChannel() {
    EarlySoundChannel* chan = nullptr;
    EXPECT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
    return chan;
  }
  ~Player() {
    EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
    for (Handle sound : {longSound, b, c}) DisposeHandleBlock_Audio(sound);
  }
  void Pump() {
    ticks.AdvanceMilliseconds(17);
    EarlyServiceSoundChannels();
  }
  void Queue(const SoundCommand& cmd) {
    if (start < 0) start = rendered();
    EXPECT_EQ(EarlyQueueSoundCommand(chan, &cmd, 1), 0);
  }
  void Queue(Handle sound) { Queue(audiotest::EarlyPlayCommand(sound)); }
  void Do(UInt16 code) {
    const SoundCommand cmd{code, 0, 0};
    EarlyDoSoundCommand(chan, &cmd);
  }
  void Quiet() {
    Do(kQuietCmd);
    longLimit = std::min(longLimit, rendered() - start + 2);
  }
  void DoPlay(Handle sound) {
    const SoundCommand cmd = audiotest::EarlyPlayCommand(sound);
    EarlyDoSoundCommand(chan, &cmd);
  }
  // A tenth of a second of pumps (a paused channel is passed over).
  void Idle() {
    for (int i = 0; i < 50; ++i) {
      usleep(2000);
      Pump();
    }
  }
  // Pumps until the queue is done and the source has played all it holds.
  void PlayOut() {
    ALint state = AL_PLAYING;
    for (int i = 0; i < 2000 && (chan->current.code || chan->head != -1 || state == AL_PLAYING); ++i) {
      usleep(2000);
      Pump();
      alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
    }
    EXPECT_NE(state, AL_PLAYING) << "the sounds never ended";
  }
};

// Sounds after the long one, whole and in order; the long one at most a
// prefix, all of it before them.
std::string DepartureFrom(const std::vector<HeardRun>& heard, size_t longLimit, const std::vector<HeardRun>& then) {
  size_t first = 0;
  if (!heard.empty() && heard[0].left == kLong.left && heard[0].right == kLong.right) {
    first = 1;
    if (heard[0].frames > longLimit)
      return "the long sound played " + std::to_string(heard[0].frames) + " frames, where at most " +
             std::to_string(longLimit) + " were due";
  }
  const std::vector<HeardRun> rest(heard.begin() + static_cast<std::ptrdiff_t>(first), heard.end());
  if (audiotest::Describe(rest) != audiotest::Describe(then))
    return "after the long sound came " + audiotest::Describe(rest) + ", against " + audiotest::Describe(then);
  return "";
}

struct AtOnceCase {
  const char* name;
  void (*script)(Player& p);
  std::vector<HeardRun> then;
};

void PrintTo(const AtOnceCase& row, std::ostream* out) { *out << row.name; }

class EarlyDoneAtOnce : public EarlyHeard, public ::testing::WithParamInterface<AtOnceCase> {};

// The long sound starts with C queued behind it; the script's commands done
// at once then act before anything the script queues after them, paused or
// not: a quiet stops the sound where it is, a flush takes what was queued
// before it and nothing after.
TEST_P(EarlyDoneAtOnce, ActsBeforeWhatComesAfterIt) {
  const AtOnceCase& row = GetParam();
  const std::string limitFile = dir / "long-limit";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    Player p;
    ASSERT_TRUE(p.rendered.available()) << "OpenAL Soft has kept its device clock since 1.18";
    p.Queue(p.longSound);
    p.Queue(p.c);
    row.script(p);
    std::ofstream(limitFile) << p.longLimit;
    p.PlayOut();
  });
  size_t longLimit = 0;
  std::ifstream(limitFile) >> longLimit;
  EXPECT_EQ(DepartureFrom(audiotest::NonSilentRuns(heard), longLimit, row.then), "")
      << audiotest::Describe(audiotest::NonSilentRuns(heard));
}

const AtOnceCase kAtOnceCases[] = {
    {"QuietWhilePaused",
     [](Player& p) {
       p.Do(kPauseCmd);
       p.Quiet();
       p.Idle();
       p.Do(kResumeCmd);
     },
     {kC}},
    {"QuietThenAPlayAtOnce",
     [](Player& p) {
       p.Quiet();
       p.DoPlay(p.b);
     },
     {kB, kC}},
    {"FlushThenAQueuedPlay",
     [](Player& p) {
       p.Do(kFlushCmd);
       p.Queue(p.b);
     },
     {kB}},
    {"FlushWhilePausedThenAQueuedPlay",
     [](Player& p) {
       p.Do(kPauseCmd);
       p.Do(kFlushCmd);
       p.Queue(p.b);
       p.Idle();
       p.Do(kResumeCmd);
     },
     {kB}},
    {"FlushThenQuiet",
     [](Player& p) {
       p.Do(kFlushCmd);
       p.Quiet();
       p.Queue(p.b);
     },
     {kB}},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyDoneAtOnce, ::testing::ValuesIn(kAtOnceCases),
                         [](const ::testing::TestParamInfo<AtOnceCase>& info) { return info.param.name; });

// A buffer command whose samples this layer cannot play.
struct UnplayableCase {
  const char* name;
  SInt16 channels;
  SInt16 sampleSize;  // 0: the command carries no header
};

void PrintTo(const UnplayableCase& row, std::ostream* out) { *out << row.name; }

class EarlyUnplayable : public EarlyHeard, public ::testing::WithParamInterface<UnplayableCase> {};

// Between two sounds it plays, a command for samples of another size or
// channel count, or with no header, is passed over unheard: no noise.
TEST_P(EarlyUnplayable, IsPassedOverUnheard) {
  const UnplayableCase& row = GetParam();
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    Player p;
    constexpr UInt32 kBytes = 4096;
    Handle odd = NewHandleBlockClear_Audio(6 + kEarlySoundHeaderSize + kBytes);
    SoundCommand playOdd{kBufferCmd, 0, 0};
    if (row.sampleSize) {
      UInt16 dataStart = 0;
      ASSERT_EQ(EarlySetupSoundHeader(odd, row.channels, kRate44100, row.sampleSize, 0, 60, kBytes, &dataStart), 0);
      std::memset(*odd + dataStart, 0x41, kBytes);
      playOdd = audiotest::EarlyPlayCommand(odd);
    }
    p.Queue(p.c);
    p.Queue(playOdd);
    p.Queue(p.b);
    p.PlayOut();
    DisposeHandleBlock_Audio(odd);
  });
  EXPECT_EQ(audiotest::Describe(audiotest::NonSilentRuns(heard)), audiotest::Describe({kC, kB}));
}

const UnplayableCase kUnplayableCases[] = {
    {"EightBitMono", 1, 8},
    {"EightBitStereo", 2, 8},
    {"ThreeChannels", 3, 16},
    {"NoHeader", 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyUnplayable, ::testing::ValuesIn(kUnplayableCases),
                         [](const ::testing::TestParamInfo<UnplayableCase>& info) { return info.param.name; });

}  // namespace
