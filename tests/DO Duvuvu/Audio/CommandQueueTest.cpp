// An owner that changes a channel's queue length while commands wait, seen
// through every entry that pumps the ring, in both channel layers. Each case
// runs in a forked child, so a pump that faults or never returns fails that
// case alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
#include "Mixer.h"
#include "ResultCodes.h"
#include "SoundChannels.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;

// The callback commands the channels ran, by their number, in order.
std::vector<uintptr_t> gRan;

template <typename Channel>
void Record(Channel* /*chan*/, SoundCommand* cmd) {
  gRan.push_back(cmd->param2);
}

SoundCommand Numbered(uintptr_t number) { return SoundCommand{kCallBackCmd, 0, number}; }

// Failures the current test has recorded so far, in this process.
int FailedParts() {
  const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
  return failed;
}

size_t RunCount(uintptr_t number) {
  size_t count = 0;
  for (uintptr_t n : gRan) count += n == number;
  return count;
}

struct Lowering {
  const char* name;
  int ranBefore;  // commands run before the pause, which move the ring's places on
  int waiting;    // commands waiting when the length is changed
  SInt16 length;
  bool holdsThem;  // the new length still holds the waiting commands' places
  SInt16 placedWith = kChannelQueueSize;  // the length the commands are placed with
  // Commands run at the full length first: they leave old commands in the
  // places beyond placedWith, and bring the tail round to 0.
  int ranAtFullLength = 0;
};

const Lowering kLowerings[] = {
    {"to 0", 0, 3, 0, false},
    {"to -1", 0, 3, -1, false},
    {"to the lowest length", 0, 3, -32768, false},
    {"below the waiting commands' places", 3, 3, 2, false},
    {"to a length that still holds them", 2, 3, 6, true},
    {"to just past the last waiting place", 3, 3, 7, true},
    // Commands that wrap round the ring's end: places 12, 13, 0 and 1.
    {"by one, a wrapped ring's head and tail still inside", 12, 4, 13, false, 14},
    {"to the wrapped ring's head", 12, 4, 12, false, 14},
    {"by one, a full wrapped ring", 12, 14, 13, false, 14},
    {"a wrapped ring's length, kept", 12, 4, 14, true, 14},
    {"up, past a wrapped ring's end, onto old commands", 12, 4, 20, false, 14, kChannelQueueSize},
    {"up to the full length, past a wrapped ring's end", 12, 4, kChannelQueueSize, false, 14, kChannelQueueSize},
    {"up, a ring that has not wrapped", 5, 4, 20, true, 14},
};

// One channel layer's entries, so a case reads the same for both.
template <typename Channel>
struct Layer {
  OSErr (*make)(Channel**);
  OSErr (*queue)(Channel*, const SoundCommand*, UInt8);
  void (*setPaused)(Channel*, bool);
  void (*tick)();  // lets the next pump run
};

// An entry that pumps the ring after the owner lowered its length.
template <typename Channel>
struct Entry {
  const char* name;
  void (*run)(Channel* lowered, Channel* other);
};

constexpr uintptr_t kOtherChannels = 500;  // numbers of the other channel's commands
constexpr uintptr_t kRefusedOrLast = 1000, kAfterRestore = 2000;

// One case: commands run, more wait on a paused channel whose length is then
// changed, and the entry pumps. No command may run twice, come back or be
// skipped; waiting commands run in order, all of them when the new length
// holds their places; queueing on the changed ring is refused unless it holds
// them; with its length restored the channel runs what it is given.
template <typename Channel>
void PlayLoweringCase(const Lowering& lowering, const Entry<Channel>& entry, const Layer<Channel>& layer) {
  gRan.clear();
  Channel* chan = nullptr;
  Channel* other = nullptr;
  ASSERT_EQ(layer.make(&chan), 0);
  ASSERT_EQ(layer.make(&other), 0);
  uintptr_t number = 1;
  auto runOne = [&] {
    layer.tick();
    const SoundCommand cmd = Numbered(number++);
    ASSERT_EQ(layer.queue(chan, &cmd, 1), 0);
  };
  for (int i = 0; i < lowering.ranAtFullLength; ++i) runOne();
  chan->queueLength = lowering.placedWith;
  for (int i = 0; i < lowering.ranBefore; ++i) runOne();
  ASSERT_EQ(gRan.size(), static_cast<size_t>(lowering.ranAtFullLength + lowering.ranBefore));
  layer.setPaused(chan, true);
  const uintptr_t firstWaiting = number;
  for (int i = 0; i < lowering.waiting; ++i) {
    const SoundCommand cmd = Numbered(number++);
    ASSERT_EQ(layer.queue(chan, &cmd, 1), 0);
  }
  chan->queueLength = lowering.length;
  layer.setPaused(chan, false);

  layer.tick();
  entry.run(chan, other);

  // A length below 1 is refused; any other takes commands once the pump
  // has put its ring in order.
  const bool refused = lowering.length < 1;
  const SoundCommand more = Numbered(kRefusedOrLast);
  layer.tick();
  EXPECT_EQ(layer.queue(chan, &more, 1), refused ? kErrBadChannel : 0);
  chan->queueLength = kChannelQueueSize;
  const SoundCommand again = Numbered(kAfterRestore);
  layer.tick();
  EXPECT_EQ(layer.queue(chan, &again, 1), 0);

  std::vector<uintptr_t> ran;
  for (uintptr_t n : gRan)
    if (n != kOtherChannels) ran.push_back(n);
  std::vector<uintptr_t> before, waiting, after;
  for (uintptr_t n = 1; n < firstWaiting; ++n) before.push_back(n);
  for (uintptr_t n = firstWaiting; n < number; ++n) waiting.push_back(n);
  if (!refused) after.push_back(kRefusedOrLast);
  after.push_back(kAfterRestore);
  ASSERT_GE(ran.size(), before.size() + after.size()) << "ran " << ::testing::PrintToString(ran);
  EXPECT_EQ(std::vector<uintptr_t>(ran.begin(), ran.begin() + static_cast<long>(before.size())), before);
  EXPECT_EQ(std::vector<uintptr_t>(ran.end() - static_cast<long>(after.size()), ran.end()), after);
  const std::vector<uintptr_t> between(ran.begin() + static_cast<long>(before.size()),
                                       ran.end() - static_cast<long>(after.size()));
  if (lowering.holdsThem) {
    EXPECT_EQ(between, waiting);
  } else {
    // What ran of the waiting commands is where they began: none skipped,
    // none twice, nothing old.
    EXPECT_LE(between.size(), waiting.size()) << "ran " << ::testing::PrintToString(ran);
    EXPECT_TRUE(std::equal(between.begin(), between.end(), waiting.begin(),
                           waiting.begin() + static_cast<long>(std::min(between.size(), waiting.size()))))
        << "ran " << ::testing::PrintToString(ran);
  }
}

// Runs the case in a child of its own, which faults or hangs alone.
template <typename Channel>
void RunLoweringCase(const Lowering& lowering, const Entry<Channel>& entry, const Layer<Channel>& layer) {
  const testsupport::ChildResult child = testsupport::RunInChild(
      [&] {
        const int failedBefore = FailedParts();
        PlayLoweringCase(lowering, entry, layer);
        ShutdownAudioForTesting();
        std::fflush(nullptr);
        std::_Exit(FailedParts() > failedBefore ? 1 : 0);
      },
      10000);
  EXPECT_TRUE(child.exited && child.exitStatus == 0)
      << "length changed " << lowering.name << ", then " << entry.name << ": the child ended with status "
      << child.exitStatus << ", signal " << child.signal << (child.timedOut ? ", timed out" : "") << "\n"
      << child.stdoutText << child.stderrText;
}

// Queues one command on the other channel, which pumps every channel.
template <typename Channel>
void QueueOnOther(Channel* other, OSErr (*queue)(Channel*, const SoundCommand*, UInt8)) {
  const SoundCommand cmd = Numbered(kOtherChannels);
  EXPECT_EQ(queue(other, &cmd, 1), 0);
  EXPECT_EQ(RunCount(kOtherChannels), 1u) << "the other channel was not pumped";
}

class CommandQueueTest : public AudioTest {};

TEST_F(CommandQueueTest, ChangedLengthInTheChannelLayer) {
  const Layer<SoundChannel> layer{
      [](SoundChannel** chan) { return NewSoundChannel(chan, 5, 0, Record<SoundChannel>); },
      QueueSoundCommand,
      [](SoundChannel* chan, bool paused) {
        const SoundCommand cmd{static_cast<UInt16>(paused ? kPauseCmd : kResumeCmd), 0, 0};
        DoSoundCommand(chan, &cmd);
      },
      [] {},
  };
  const Entry<SoundChannel> entries[] = {
      {"pumping that channel", [](SoundChannel* chan, SoundChannel*) { ServiceSoundChannel(chan); }},
      {"pumping every channel", [](SoundChannel*, SoundChannel*) { ServiceSoundChannels(); }},
      {"queueing on another channel",
       [](SoundChannel*, SoundChannel* other) { QueueOnOther(other, QueueSoundCommand); }},
      {"an empty command done at once",
       [](SoundChannel* chan, SoundChannel*) {
         const SoundCommand none{0, 0, 0};
         DoSoundCommand(chan, &none);
       }},
  };
  for (const Lowering& lowering : kLowerings)
    for (const auto& entry : entries) RunLoweringCase(lowering, entry, layer);
}

TEST_F(CommandQueueTest, ChangedLengthInTheEarlyLayer) {
  // The early pump runs once a tick: the test moves the ticks.
  static testsupport::FakeClock* clock = nullptr;
  const Layer<EarlySoundChannel> layer{
      [](EarlySoundChannel** chan) { return EarlyNewSoundChannel(chan, 5, 0, Record<EarlySoundChannel>); },
      EarlyQueueSoundCommand,
      [](EarlySoundChannel* chan, bool paused) {
        const SoundCommand cmd{static_cast<UInt16>(paused ? kPauseCmd : kResumeCmd), 0, 0};
        EarlyDoSoundCommand(chan, &cmd);
      },
      [] { clock->AdvanceMilliseconds(20); },
  };
  const Entry<EarlySoundChannel> entries[] = {
      {"pumping every channel", [](EarlySoundChannel*, EarlySoundChannel*) { EarlyServiceSoundChannels(); }},
      {"queueing on another channel",
       [](EarlySoundChannel*, EarlySoundChannel* other) { QueueOnOther(other, EarlyQueueSoundCommand); }},
  };
  testsupport::FakeClock fake;
  clock = &fake;
  for (const Lowering& lowering : kLowerings)
    for (const auto& entry : entries) RunLoweringCase(lowering, entry, layer);
  clock = nullptr;
}

// The mixer puts its next buffer and callback before the queue's head. Each
// command put there runs before what waited, the last put first, also when
// the head goes round the ring's end; a full ring takes none.
TEST_F(CommandQueueTest, CommandsPutBeforeTheHeadRunFirst) {
  constexpr SInt16 kLength = 5;
  SoundChannel* chan = nullptr;
  ASSERT_EQ(NewSoundChannel(&chan, 5, 0, Record<SoundChannel>), 0);
  chan->queueLength = kLength;
  const SoundCommand pause{kPauseCmd, 0, 0}, resume{kResumeCmd, 0, 0};
  uintptr_t number = 1;
  for (int ranBefore = 0; ranBefore <= kLength + 1; ++ranBefore) {
    for (int waiting = 0; waiting <= kLength; ++waiting) {
      SCOPED_TRACE(std::to_string(ranBefore) + " run before, " + std::to_string(waiting) + " waiting");
      // Moves the ring's places on.
      for (int i = 0; i < ranBefore; ++i) {
        const SoundCommand cmd = Numbered(number++);
        ASSERT_EQ(QueueSoundCommand(chan, &cmd, 1), 0);
      }
      gRan.clear();
      DoSoundCommand(chan, &pause);
      std::vector<uintptr_t> expected;
      for (int i = 0; i < waiting; ++i) {
        const SoundCommand cmd = Numbered(number++);
        ASSERT_EQ(QueueSoundCommand(chan, &cmd, 1), 0);
        expected.push_back(cmd.param2);
      }
      for (int i = waiting; i < kLength; ++i) {
        const SoundCommand cmd = Numbered(number++);
        ASSERT_EQ(PushSoundCommandFront(chan, &cmd), 0);
        expected.insert(expected.begin(), cmd.param2);
      }
      const SoundCommand extra = Numbered(number++);
      EXPECT_EQ(PushSoundCommandFront(chan, &extra), kErrQueueFull);
      DoSoundCommand(chan, &resume);
      ServiceSoundChannel(chan);
      EXPECT_EQ(gRan, expected);
      EXPECT_EQ(chan->head, -1);
    }
  }
  // Commands placed at the full length, then a length that still holds them:
  // those put before the head go round the new length's end.
  SoundChannel* fresh = nullptr;
  ASSERT_EQ(NewSoundChannel(&fresh, 5, 0, Record<SoundChannel>), 0);
  DoSoundCommand(fresh, &pause);
  gRan.clear();
  std::vector<uintptr_t> expected;
  for (int i = 0; i < 2; ++i) {
    const SoundCommand cmd = Numbered(number++);
    ASSERT_EQ(QueueSoundCommand(fresh, &cmd, 1), 0);
    expected.push_back(cmd.param2);
  }
  fresh->queueLength = kLength;
  for (int i = 2; i < kLength; ++i) {
    const SoundCommand cmd = Numbered(number++);
    ASSERT_EQ(PushSoundCommandFront(fresh, &cmd), 0);
    expected.insert(expected.begin(), cmd.param2);
  }
  DoSoundCommand(fresh, &resume);
  ServiceSoundChannel(fresh);
  EXPECT_EQ(gRan, expected);
}

}  // namespace
