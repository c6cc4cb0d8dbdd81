// An owner that lowers a channel's queue length while commands wait, seen
// through every entry that pumps the ring, in both channel layers. Each case
// runs in a forked child, so a pump that faults or never returns fails that
// case alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EarlyChannels.h"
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
  int waiting;    // commands waiting when the length is lowered
  SInt16 length;
  bool holdsThem;  // the lowered length still holds the waiting commands' places
};

const Lowering kLowerings[] = {
    {"to 0", 0, 3, 0, false},
    {"to -1", 0, 3, -1, false},
    {"to the lowest length", 0, 3, -32768, false},
    {"below the waiting commands' places", 3, 3, 2, false},
    {"to a length that still holds them", 2, 3, 6, true},
    {"to just past the last waiting place", 3, 3, 7, true},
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
// lowered, and the entry pumps. No command may run twice or come back;
// waiting commands run in order, all of them when the lowered length holds
// their places; queueing on the lowered ring is refused unless it holds them;
// with its length restored the channel runs what it is given.
template <typename Channel>
void PlayLoweringCase(const Lowering& lowering, const Entry<Channel>& entry, const Layer<Channel>& layer) {
  gRan.clear();
  Channel* chan = nullptr;
  Channel* other = nullptr;
  ASSERT_EQ(layer.make(&chan), 0);
  ASSERT_EQ(layer.make(&other), 0);
  uintptr_t number = 1;
  for (int i = 0; i < lowering.ranBefore; ++i) {
    layer.tick();
    const SoundCommand cmd = Numbered(number++);
    ASSERT_EQ(layer.queue(chan, &cmd, 1), 0);
  }
  ASSERT_EQ(gRan.size(), static_cast<size_t>(lowering.ranBefore));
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
    // Whatever ran of the waiting commands ran once each, in order.
    uintptr_t last = firstWaiting - 1;
    for (uintptr_t n : between) {
      EXPECT_TRUE(n > last && n < number) << "ran " << ::testing::PrintToString(ran);
      last = n;
    }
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
      << "length lowered " << lowering.name << ", then " << entry.name << ": the child ended with status "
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

TEST_F(CommandQueueTest, LoweredLengthInTheChannelLayer) {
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

TEST_F(CommandQueueTest, LoweredLengthInTheEarlyLayer) {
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

}  // namespace
