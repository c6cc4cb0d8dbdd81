// The early channel layer's pump stalled by the machine at chosen points,
// heard through OpenAL Soft's wave backend. This program defines
// alGetSourcei and alSourceQueueBuffers itself, ahead of the library's, so a
// pump can be held back after a question to its source until the source has
// played all it holds, and a source's stop can be shown late, as OpenAL
// shows it while the mixer that ran it dry is held; each run plays in a
// forked child.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "HeardSequence.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

// One held-back pump: after afterQueueCalls queue calls of the pump, the
// next question to the source is answered, then the machine stalls until the
// source has stopped.
struct Stall {
  bool armed = false;
  int afterQueueCalls = 0;
  int queueCalls = 0;
  bool held = false;
  bool heldWhilePlaying = false;  // else the run never met the race
  bool ranDry = false;
};
Stall gStall;

// A stop shown late: the mixer found the end of a playing source's queue
// just before a queue call and was held before it marked the source stopped.
// The call waits until the source has really stopped, then queues; the next
// question about the source's state is answered "playing".
struct LateStop {
  bool armed = false;
  int atQueueCall = 0;  // counted from the arming, the first being 1
  int queueCalls = 0;
  bool answerPlaying = false;
};
LateStop gLateStop;

template <typename Function>
Function Library(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void AL_APIENTRY alGetSourcei(ALuint source, ALenum param, ALint* value) {
  static const auto real = Library<LPALGETSOURCEI>("alGetSourcei");
  if (gLateStop.answerPlaying && param == AL_SOURCE_STATE) {
    gLateStop.answerPlaying = false;
    *value = AL_PLAYING;
    return;
  }
  real(source, param, value);
  if (!gStall.armed || gStall.held || gStall.queueCalls < gStall.afterQueueCalls) return;
  gStall.held = true;
  for (int waits = 0; waits < 4000; ++waits) {
    ALint state = 0;
    real(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
      gStall.ranDry = true;
      return;
    }
    gStall.heldWhilePlaying = true;
    usleep(500);
  }
}

void AL_APIENTRY alSourceQueueBuffers(ALuint source, ALsizei count, const ALuint* buffers) {
  static const auto real = Library<LPALSOURCEQUEUEBUFFERS>("alSourceQueueBuffers");
  static const auto state = Library<LPALGETSOURCEI>("alGetSourcei");
  bool late = false;
  if (gLateStop.armed && ++gLateStop.queueCalls == gLateStop.atQueueCall) {
    // Only a playing source's stop can be shown late.
    ALint now = 0;
    state(source, AL_SOURCE_STATE, &now);
    for (int waits = 0; waits < 4000 && now == AL_PLAYING; ++waits) {
      late = true;
      usleep(500);
      state(source, AL_SOURCE_STATE, &now);
    }
  }
  real(source, count, buffers);
  gLateStop.answerPlaying = late;
  if (gStall.armed) ++gStall.queueCalls;
}

}  // extern "C"

namespace {

struct StallCase {
  const char* name;
  UInt32 oldFrames;  // what the source holds of the first sound (512 frames fill a buffer)
  UInt32 newFrames;  // the sound waiting for the held pump
  SInt16 channels;
  int afterQueueCalls;  // 0: held at the pump's first question
};

void PrintTo(const StallCase& row, std::ostream* out) { *out << row.name; }

class EarlyStalledPump : public audiotest::AudioTest, public ::testing::WithParamInterface<StallCase> {
 protected:
  testsupport::TempDir dir;
};

// Levels the judge tells apart; the signs change so that a part heard
// twice shows.
constexpr int kOld = 3000, kNew = -6000;
constexpr UInt32 kOldFlips = 200, kNewFlips = 317;

// In the child: a channel, the old sound and the new one. The early pump
// runs once a tick.
struct OldThenNew {
  testsupport::FakeClock ticks;
  EarlySoundChannel* chan = nullptr;
  Handle older;
  Handle newer;

  OldThenNew(UInt32 oldFrames, UInt32 newFrames, SInt16 channels)
      : older(audiotest::EarlyJudgedSound(oldFrames, channels, kOld, kOldFlips)),
        newer(audiotest::EarlyJudgedSound(newFrames, channels, kNew, kNewFlips)) {
    EXPECT_EQ(EarlyNewSoundChannel(&chan, 5, 0, nullptr), 0);
  }
  ~OldThenNew() {
    EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
    DisposeHandleBlock_Audio(older);
    DisposeHandleBlock_Audio(newer);
  }
  void Pump() {
    ticks.AdvanceMilliseconds(17);
    EarlyServiceSoundChannels();
  }
  void Queue() {
    const SoundCommand playOld = audiotest::EarlyPlayCommand(older);
    const SoundCommand playNew = audiotest::EarlyPlayCommand(newer);
    EXPECT_EQ(EarlyQueueSoundCommand(chan, &playOld, 1), 0);  // pumps: the old sound starts
    EXPECT_EQ(EarlyQueueSoundCommand(chan, &playNew, 1), 0);  // same tick: it waits
  }
  // Pumps until the queue is done, then waits for the source to play out.
  void PlayOut() {
    for (int i = 0; i < 1000 && (chan->current.code || chan->head != -1); ++i) {
      usleep(2000);
      Pump();
    }
    ALint state = AL_PLAYING;
    for (int i = 0; i < 1000 && state == AL_PLAYING; ++i) {
      usleep(2000);
      alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
    }
    EXPECT_NE(state, AL_PLAYING) << "the sounds never ended";
  }
};

// Each sound heard once, whole and in order.
std::string JudgeOldThenNew(const std::vector<int16_t>& heard, UInt32 oldFrames, UInt32 newFrames) {
  return audiotest::JudgeHeardSequence(
      heard, {audiotest::WholeSound(oldFrames, kOld, kOldFlips), audiotest::WholeSound(newFrames, kNew, kNewFlips)},
      {});
}

// A sound plays; the next one waits in the queue; the pump that takes it is
// held back at a question to the source until the source has run dry. Each
// sound is heard once, whole and in order: a silent gap is all the stall
// may cost.
TEST_P(EarlyStalledPump, SourceThatRanDryInAPumpPlaysEachSoundOnce) {
  const StallCase& row = GetParam();
  const std::string spoiled = dir / "spoiled";
  std::vector<int16_t> heard;
  int tries = 0;
  do {
    std::remove(spoiled.c_str());
    heard = audiotest::PlayInWaveChild(dir.path(), [&] {
      OldThenNew run(row.oldFrames, row.newFrames, row.channels);
      run.Queue();
      gStall = Stall{true, row.afterQueueCalls};
      run.Pump();
      gStall.armed = false;
      EXPECT_TRUE(gStall.held) << "the pump never came to the point to hold";
      EXPECT_TRUE(gStall.ranDry) << "the source never ran dry while the pump was held";
      if (!gStall.heldWhilePlaying) std::ofstream(spoiled) << "the source ran dry before the held pump\n";
      run.PlayOut();
    });
  } while (std::filesystem::exists(spoiled) && ++tries < 5);
  ASSERT_FALSE(std::filesystem::exists(spoiled)) << "the machine spoiled " << tries << " runs";

  EXPECT_EQ(JudgeOldThenNew(heard, row.oldFrames, row.newFrames), "");
}

const StallCase kStallCases[] = {
    {"ThreeBuffersThenOneMono", 1536, 512, 1, 0},
    {"PartOfABufferThenOneStereo", 300, 512, 2, 0},
    {"OneBufferThenPartsOfThreeMono", 512, 1300, 1, 0},
    {"EightBuffersThenOneStereo", 4096, 512, 2, 0},
    {"OneBufferThenTenStereo", 512, 5000, 2, 0},
    {"HeldAfterTheOnlyNewBufferMono", 1536, 512, 1, 1},
    {"HeldAfterTheFirstNewBufferStereo", 1536, 1536, 2, 1},
    {"HeldAfterTheSecondNewBufferMono", 1536, 1300, 1, 2},
    {"HeldAfterThreeOfTenNewBuffersMono", 512, 5000, 1, 3},
    {"HeldAfterSevenOfTenNewBuffersStereo", 300, 5000, 2, 7},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyStalledPump, ::testing::ValuesIn(kStallCases),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

struct LateStopCase {
  const char* name;
  UInt32 oldFrames;
  UInt32 newFrames;
  SInt16 channels;
  int holdAfter;   // the second pump is held as EarlyStalledPump holds it; -1: not held
  int lateStopAt;  // the queue call, from the first, before which the source stops unseen
};

void PrintTo(const LateStopCase& row, std::ostream* out) { *out << row.name; }

class EarlyLateStop : public audiotest::AudioTest, public ::testing::WithParamInterface<LateStopCase> {
 protected:
  testsupport::TempDir dir;
};

// A source that starts on one buffer can run dry in a mixing step while the
// pump queues its next, and OpenAL shows that stop only after the pump's
// next question. Each sound is still heard once, whole and in order.
TEST_P(EarlyLateStop, EachSoundIsHeardOnceWhole) {
  const LateStopCase& row = GetParam();
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    OldThenNew run(row.oldFrames, row.newFrames, row.channels);
    gLateStop = LateStop{true, row.lateStopAt};
    run.Queue();
    if (row.holdAfter >= 0) gStall = Stall{true, row.holdAfter};
    run.Pump();
    if (row.holdAfter >= 0) {
      EXPECT_TRUE(gStall.ranDry) << "the source never ran dry while the pump was held";
    }
    gStall.armed = false;
    run.PlayOut();
    gLateStop.armed = false;
  });
  EXPECT_EQ(JudgeOldThenNew(heard, row.oldFrames, row.newFrames), "");
}

// Queue calls: the first pump queues the old sound's buffers, the second the
// new one's (512 frames a buffer).
const LateStopCase kLateStopCases[] = {
    {"BeforeTheSecondBufferOfAStartStereo", 700, 512, 2, -1, 2},
    {"BeforeTheThirdBufferOfAStartMono", 1300, 512, 1, -1, 3},
    {"AfterARunDryInTheSamePumpMono", 512, 5000, 1, 3, 6},
    {"AfterARunDryInTheSamePumpStereo", 300, 3000, 2, 1, 4},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyLateStop, ::testing::ValuesIn(kLateStopCases),
                         [](const ::testing::TestParamInfo<LateStopCase>& info) { return info.param.name; });

}  // namespace
