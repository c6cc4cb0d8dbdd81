// What the early channel layer plays for commands done at once and for
// sounds it cannot play, heard through OpenAL Soft's wave backend; each case
// plays in a forked child of its own.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "HeardSequence.h"
#include "Memory.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::HeardSound;

class EarlyHeard : public audiotest::AudioTest {
 protected:
  testsupport::TempDir dir;
};

// The sounds of the cases, at levels the judge tells apart, their signs
// changing so that a part heard twice shows.
struct CaseSound {
  UInt32 frames;
  SInt16 channels;
  int level;
  UInt32 flipEvery;
  Handle Make() const { return audiotest::EarlyJudgedSound(frames, channels, level, flipEvery); }
  HeardSound Whole() const { return audiotest::WholeSound(frames, level, flipEvery); }
  HeardSound Unheard() const { return audiotest::WholeSound(0, level, flipEvery); }
};
constexpr CaseSound kLong{20 * 512, 2, 3000, 400}, kB{1300, 1, -6000, 250}, kC{700, 2, 1200, 333};

// A channel with the sounds the cases use. The early pump runs once a tick:
// each pump moves it.
struct Player {
  explicit Player(EarlyChannelCallback callback = nullptr) : chan(NewChannel(callback)) {}
  testsupport::FakeClock ticks;
  EarlySoundChannel* chan;  // starts OpenAL, before the device clock is asked for
  Handle longSound = kLong.Make();
  Handle b = kB.Make();
  Handle c = kC.Make();
  audiotest::RenderedFrames rendered;
  size_t quietAt = SIZE_MAX;  // the frame the device renders next after the first quiet

  static EarlySoundChannel* NewChannel(EarlyChannelCallback callback) {
    EarlySoundChannel* chan = nullptr;
    EXPECT_EQ(EarlyNewSoundChannel(&chan, 5, 0, callback), 0);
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
  void Queue(const SoundCommand& cmd) { EXPECT_EQ(EarlyQueueSoundCommand(chan, &cmd, 1), 0); }
  void Queue(Handle sound) { Queue(audiotest::EarlyPlayCommand(sound)); }
  void Do(UInt16 code) {
    const SoundCommand cmd{code, 0, 0};
    EarlyDoSoundCommand(chan, &cmd);
  }
  void Quiet() {
    Do(kQuietCmd);
    quietAt = std::min(quietAt, static_cast<size_t>(rendered()));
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

// The long sound (at most a prefix of it when cut, ended by the frame in
// quietFile), then B and C whole in the order heardAfter names them; one it
// leaves out is never heard.
std::string JudgeLongThen(const std::vector<int16_t>& heard, bool cut, const std::string& quietFile,
                          const std::string& heardAfter) {
  std::vector<HeardSound> sounds{kLong.Whole()};
  if (cut) {
    sounds[0].mayBeCut = true;
    std::ifstream(quietFile) >> sounds[0].silentAfter;
  }
  const std::pair<char, CaseSound> named[] = {{'B', kB}, {'C', kC}};
  for (char name : heardAfter)
    for (const auto& [n, sound] : named)
      if (n == name) sounds.push_back(sound.Whole());
  for (const auto& [n, sound] : named)
    if (heardAfter.find(n) == std::string::npos) sounds.push_back(sound.Unheard());
  return audiotest::JudgeHeardSequence(heard, sounds, {});
}

struct AtOnceCase {
  const char* name;
  void (*script)(Player& p);
  const char* heardAfter;  // B and C whole in this order; one left out is never heard
};

void PrintTo(const AtOnceCase& row, std::ostream* out) { *out << row.name; }

class EarlyDoneAtOnce : public EarlyHeard, public ::testing::WithParamInterface<AtOnceCase> {};

// The long sound starts with C queued behind it; the script's commands done
// at once then act before anything the script queues after them, paused or
// not: a quiet stops the sound where it is, a flush takes what was queued
// before it and nothing after. The long sound, cut by either, is at most a
// prefix.
TEST_P(EarlyDoneAtOnce, ActsBeforeWhatComesAfterIt) {
  const AtOnceCase& row = GetParam();
  const std::string quietFile = dir / "quiet";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    Player p;
    ASSERT_TRUE(p.rendered.available()) << "OpenAL Soft has kept its device clock since 1.18";
    p.Queue(p.longSound);
    p.Queue(p.c);
    row.script(p);
    std::ofstream(quietFile) << p.quietAt;
    p.PlayOut();
  });
  EXPECT_EQ(JudgeLongThen(heard, true, quietFile, row.heardAfter), "");
}

const AtOnceCase kAtOnceCases[] = {
    {"QuietWhilePaused",
     [](Player& p) {
       p.Do(kPauseCmd);
       p.Quiet();
       p.Idle();
       p.Do(kResumeCmd);
     },
     "C"},
    {"QuietThenAPlayAtOnce",
     [](Player& p) {
       p.Quiet();
       p.DoPlay(p.b);
     },
     "BC"},
    {"FlushThenAQueuedPlay",
     [](Player& p) {
       p.Do(kFlushCmd);
       p.Queue(p.b);
     },
     "B"},
    {"FlushWhilePausedThenAQueuedPlay",
     [](Player& p) {
       p.Do(kPauseCmd);
       p.Do(kFlushCmd);
       p.Queue(p.b);
       p.Idle();
       p.Do(kResumeCmd);
     },
     "B"},
    {"FlushThenQuiet",
     [](Player& p) {
       p.Do(kFlushCmd);
       p.Quiet();
       p.Queue(p.b);
     },
     "B"},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyDoneAtOnce, ::testing::ValuesIn(kAtOnceCases),
                         [](const ::testing::TestParamInfo<AtOnceCase>& info) { return info.param.name; });

// What a callback does on its own channel while the pump that runs it waits.
struct CallbackCase {
  const char* name;
  void (*script)(Player& p);
  bool cuts;               // the long sound playing is quieted
  const char* heardAfter;  // as in AtOnceCase
};

void PrintTo(const CallbackCase& row, std::ostream* out) { *out << row.name; }

Player* gCallbackPlayer = nullptr;
const CallbackCase* gCallbackRow = nullptr;
bool gCallbackRan = false;

void RunCallbackScript(EarlySoundChannel*, SoundCommand*) {
  gCallbackRan = true;
  if (gCallbackPlayer && gCallbackRow) gCallbackRow->script(*gCallbackPlayer);
}

class EarlyCallbackActs : public EarlyHeard, public ::testing::WithParamInterface<CallbackCase> {};

// The long sound plays with a callback and B queued behind it; the callback
// runs in a pump while the source plays the long sound's last buffers, and
// what it does there acts as it would done from outside: a quiet stops the
// long sound where it is and what the pump queues next is heard whole, a
// flush takes B, a pause holds B until the resume.
TEST_P(EarlyCallbackActs, OnItsChannelInTheMiddleOfAPump) {
  const CallbackCase& row = GetParam();
  const std::string quietFile = dir / "quiet";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    Player p(RunCallbackScript);
    gCallbackPlayer = &p;
    gCallbackRow = &row;
    p.Queue(p.longSound);
    p.Queue(SoundCommand{kCallBackCmd, 1, 0});
    p.Queue(p.b);
    for (int i = 0; i < 2000 && !gCallbackRan; ++i) {
      usleep(2000);
      p.Pump();
    }
    EXPECT_TRUE(gCallbackRan);
    if (p.chan->paused) {
      p.Idle();
      p.Do(kResumeCmd);
    }
    std::ofstream(quietFile) << p.quietAt;
    p.PlayOut();
    gCallbackPlayer = nullptr;
  });
  EXPECT_EQ(JudgeLongThen(heard, row.cuts, quietFile, row.heardAfter), "");
}

const CallbackCase kCallbackCases[] = {
    {"Quiets", [](Player& p) { p.Quiet(); }, true, "B"},
    {"QuietsThenPlaysAtOnce",
     [](Player& p) {
       p.Quiet();
       p.DoPlay(p.c);
     },
     true, "CB"},
    {"Flushes", [](Player& p) { p.Do(kFlushCmd); }, false, ""},
    {"Pauses", [](Player& p) { p.Do(kPauseCmd); }, false, "B"},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyCallbackActs, ::testing::ValuesIn(kCallbackCases),
                         [](const ::testing::TestParamInfo<CallbackCase>& info) { return info.param.name; });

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
  EXPECT_EQ(audiotest::JudgeHeardSequence(heard, {kC.Whole(), kB.Whole()}, {}), "");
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
