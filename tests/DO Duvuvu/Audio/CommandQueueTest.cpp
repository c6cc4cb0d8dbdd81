// An owner that changes a channel's queue length while commands wait, seen
// through every entry that pumps the ring, in both channel layers; callbacks
// that change the length, pause a channel or queue commands, also while a
// queue call waits for room; and both layers played against a model of the
// ring. Each case runs in a forked child, so a pump that faults or never
// returns fails that case alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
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

// A command done at once: its code, and the number of a callback command.
struct AtOnce {
  UInt16 code;
  uintptr_t number = 0;
};

// What a callback command does to a channel (by its place among the case's
// channels) when it runs, as an owner's callback may: change its queue length,
// pause it, queue commands on it (waiting for room, or not), then do commands
// on it at once.
struct Action {
  int target;
  std::optional<SInt16> length{};
  bool pause = false;
  std::vector<uintptr_t> queues{};
  bool queueWaits = false;
  std::vector<AtOnce> atOnce{};
};
// The actions of the case being played, by command number.
std::map<uintptr_t, Action> gActions;
// What the queue calls the callbacks made answered, in order.
std::vector<OSErr> gCallbackAnswers;

// One channel layer's entries, so a case reads the same for both.
template <typename Channel>
struct Layer {
  OSErr (*make)(Channel**);
  OSErr (*queue)(Channel*, const SoundCommand*, UInt8);
  void (*setPaused)(Channel*, bool);
  void (*tick)();  // lets the next pump run
  void (*flush)(Channel*);
  void (*pumpAll)();
  OSErr (*pushFront)(Channel*, const SoundCommand*);  // none in the early layer
  Channel* (*firstPumped)();                          // the head of the layer's channel list
  // Commands a pump runs on a channel at the most; 0 for a pump that runs
  // each until it is empty. Both stop at a pause.
  int commandsPerPump;
  OSErr (*doAtOnce)(Channel*, const SoundCommand*);
  // A command done at once runs in the call, also on a paused channel; or
  // (the early layer) it becomes current, in place of one already there, and
  // the channel's next pump runs it first.
  bool atOnceWaitsForThePump;
};

// The channels of the case being played, in the order they were made.
template <typename Channel>
std::vector<Channel*> gChannels;

template <typename Channel>
const Layer<Channel>* gLayer;

SoundCommand Numbered(uintptr_t number) { return SoundCommand{kCallBackCmd, 0, number}; }

template <typename Channel>
void Record(Channel* /*chan*/, SoundCommand* cmd) {
  gRan.push_back(cmd->param2);
  const auto acted = gActions.find(cmd->param2);
  if (acted == gActions.end()) return;
  const Action action = acted->second;
  Channel* target = gChannels<Channel>.at(static_cast<size_t>(action.target));
  if (action.length) target->queueLength = *action.length;
  if (action.pause) gLayer<Channel>->setPaused(target, true);
  for (uintptr_t number : action.queues) {
    const SoundCommand cmd = Numbered(number);
    gCallbackAnswers.push_back(gLayer<Channel>->queue(target, &cmd, !action.queueWaits));
  }
  for (const AtOnce& atOnce : action.atOnce) {
    const SoundCommand cmd{atOnce.code, 0, atOnce.number};
    gLayer<Channel>->doAtOnce(target, &cmd);
  }
}

template <typename Channel>
void Send(Channel* chan, UInt16 code, OSErr (*doCommand)(Channel*, const SoundCommand*)) {
  const SoundCommand cmd{code, 0, 0};
  doCommand(chan, &cmd);
}

const Layer<SoundChannel> kChannelLayer{
    [](SoundChannel** chan) { return NewSoundChannel(chan, 5, 0, Record<SoundChannel>); },
    QueueSoundCommand,
    [](SoundChannel* chan, bool paused) { Send(chan, paused ? kPauseCmd : kResumeCmd, DoSoundCommand); },
    [] {},
    [](SoundChannel* chan) { Send(chan, kFlushCmd, DoSoundCommand); },
    ServiceSoundChannels,
    PushSoundCommandFront,
    GetSoundChannelList,
    0,
    DoSoundCommand,
    false,
};

// The early pump runs once a tick: its cases move the ticks.
testsupport::FakeClock* gEarlyClock = nullptr;

const Layer<EarlySoundChannel> kEarlyLayer{
    [](EarlySoundChannel** chan) { return EarlyNewSoundChannel(chan, 5, 0, Record<EarlySoundChannel>); },
    EarlyQueueSoundCommand,
    [](EarlySoundChannel* chan, bool paused) { Send(chan, paused ? kPauseCmd : kResumeCmd, EarlyDoSoundCommand); },
    [] { gEarlyClock->AdvanceMilliseconds(20); },
    [](EarlySoundChannel* chan) { Send(chan, kFlushCmd, EarlyDoSoundCommand); },
    EarlyServiceSoundChannels,
    nullptr,
    GetEarlyChannelList,
    kChannelStreamBuffers,
    EarlyDoSoundCommand,
    true,
};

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
    {"to the end of places 0-4", 0, 5, 5, true},
    {"to the end of places 3-5", 3, 3, 6, true},
    // Commands that wrap round the ring's end: places 12, 13, 0 and 1.
    {"by one, a wrapped ring's head and tail still inside", 12, 4, 13, false, 14},
    {"to the wrapped ring's head", 12, 4, 12, false, 14},
    {"by one, a full wrapped ring", 12, 14, 13, false, 14},
    {"a wrapped ring's length, kept", 12, 4, 14, true, 14},
    {"up, past a wrapped ring's end, onto old commands", 12, 4, 20, false, 14, kChannelQueueSize},
    {"up to the full length, past a wrapped ring's end", 12, 4, kChannelQueueSize, false, 14, kChannelQueueSize},
    {"up, a ring that has not wrapped", 5, 4, 20, true, 14},
    // Commands that end at the last place, the tail gone round to 0.
    {"up, a ring whose tail went round to 0, old commands beyond its end", 10, 4, 20, true, 14, kChannelQueueSize},
    {"up by one, a full ring of places 0-4", 0, 5, 6, true, 5},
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

// Plays a case in a child of its own, which faults or hangs alone; the
// calling test fails with what the child printed.
void PlayInChild(const std::string& what, const std::function<void()>& play, int timeoutMs = 10000) {
  const testsupport::ChildResult child = testsupport::RunInChild(
      [&] {
        const int failedBefore = FailedParts();
        play();
        ShutdownAudioForTesting();
        std::fflush(nullptr);
        std::_Exit(FailedParts() > failedBefore ? 1 : 0);
      },
      timeoutMs);
  EXPECT_TRUE(child.exited && child.exitStatus == 0)
      << what << ": the child ended with status " << child.exitStatus << ", signal " << child.signal
      << (child.timedOut ? ", timed out" : "") << "\n"
      << child.stdoutText << child.stderrText;
}

template <typename Channel>
void RunLoweringCase(const Lowering& lowering, const Entry<Channel>& entry, const Layer<Channel>& layer) {
  PlayInChild(std::string("length changed ") + lowering.name + ", then " + entry.name,
              [&] { PlayLoweringCase(lowering, entry, layer); });
}

// Queues one command on the other channel, which pumps every channel.
template <typename Channel>
void QueueOnOther(Channel* other, OSErr (*queue)(Channel*, const SoundCommand*, UInt8)) {
  const SoundCommand cmd = Numbered(kOtherChannels);
  EXPECT_EQ(queue(other, &cmd, 1), 0);
  EXPECT_EQ(RunCount(kOtherChannels), 1u) << "the other channel was not pumped";
}

// The ring as its rule reads: the waiting commands first in, first out, each
// at its place, and the place the next one takes. A length holds them when
// stepping round it one place at a time goes through their places in order:
// those that wrap round the ring's end only the length they were placed
// with, any other any length past their last place. One that does not hold
// them refuses commands, and the next take drops them all; one that does
// takes the next command just after the last of them, round its end. An
// empty ring takes commands at any length of 1 or more, from the ring's start
// when its next place lies beyond.
struct ModelRing {
  struct Placed {
    uintptr_t number;
    int place;
  };
  std::deque<Placed> waiting;
  int next = 0;
  SInt16 length = kChannelQueueSize;
  bool paused = false;
  int drops = 0;  // times a take dropped the waiting commands
  int tailRaisedFrom0 = 0;  // times a longer length held commands that ended at the last place
  // A command done at once that waits for the pump (the early layer).
  std::optional<uintptr_t> current{};

  int InUse() const { return std::min<int>(length, kChannelQueueSize); }
  // Asked once the length holds the waiting commands.
  bool Full() const { return static_cast<int>(waiting.size()) == InUse(); }
  bool Holds() {
    if (InUse() < 1) return false;
    if (waiting.empty()) return true;
    int at = waiting.front().place;
    if (at >= InUse()) return false;
    for (const Placed& placed : waiting) {
      if (placed.place != at) return false;
      at = (at + 1) % InUse();
    }
    tailRaisedFrom0 += next == 0 && at != 0;
    next = at;
    return true;
  }
  void Append(uintptr_t number) {
    if (waiting.empty() && next >= InUse()) next = 0;
    waiting.push_back({number, next});
    next = (next + 1) % InUse();
  }
  void Prepend(uintptr_t number) { waiting.push_front({number, (waiting.front().place - 1 + InUse()) % InUse()}); }
  std::optional<uintptr_t> Take() {
    if (!Holds()) {
      waiting.clear();
      next = 0;
      ++drops;
      return std::nullopt;
    }
    const uintptr_t number = waiting.front().number;
    waiting.pop_front();
    return number;
  }
};

// A case's channels as the model runs them, through the entries a layer has.
struct Model {
  std::vector<ModelRing> rings;
  int commandsPerPump;
  bool atOnceWaitsForThePump;
  std::vector<uintptr_t> ran;
  std::map<OSErr, int> waitsEndedWith;  // how the queue calls that waited ended
  std::vector<OSErr> callbackAnswers;
  int atOnceRunning = 0;  // callbacks done at once running now
  int nestedAtOnce = 0;   // commands a callback done at once did at once

  // A callback's queue call places its command, or answers, and never pumps
  // or waits: the pump that runs the callback goes on.
  void Run(uintptr_t number) {
    ran.push_back(number);
    const auto acted = gActions.find(number);
    if (acted == gActions.end()) return;
    const Action action = acted->second;
    ModelRing& target = rings.at(static_cast<size_t>(action.target));
    if (action.length) target.length = *action.length;
    if (action.pause) target.paused = true;
    for (uintptr_t queued : action.queues) {
      OSErr answer = 0;
      if (!target.Holds())
        answer = kErrBadChannel;
      else if (target.Full())
        answer = kErrQueueFull;
      else
        target.Append(queued);
      callbackAnswers.push_back(answer);
    }
    for (const AtOnce& atOnce : action.atOnce) DoAtOnce(action.target, atOnce);
  }
  void RunAtOnce(uintptr_t number) {
    ++atOnceRunning;
    Run(number);
    --atOnceRunning;
  }
  // Runs only the command done at once, never what waits; the early layer's
  // waits for the pump. Quiet and flush end one that waits there.
  void DoAtOnce(int chan, const AtOnce& atOnce) {
    ModelRing& ring = rings.at(static_cast<size_t>(chan));
    nestedAtOnce += atOnceRunning > 0;
    switch (atOnce.code) {
      case kPauseCmd:
      case kResumeCmd:
        ring.paused = atOnce.code == kPauseCmd;
        break;
      case kFlushCmd:
        ring.waiting.clear();
        ring.current.reset();
        break;
      case kQuietCmd:
        ring.current.reset();
        break;
      case kCallBackCmd:
        if (atOnceWaitsForThePump)
          ring.current = atOnce.number;
        else
          RunAtOnce(atOnce.number);
        break;
      default:
        break;
    }
  }
  void Pump(ModelRing& ring) {
    for (int count = 0; ring.current || !ring.waiting.empty(); ++count) {
      if (ring.paused || (commandsPerPump && count == commandsPerPump)) return;
      if (ring.current) {
        const uintptr_t number = *ring.current;
        ring.current.reset();
        RunAtOnce(number);
      } else if (const auto number = ring.Take()) {
        Run(*number);
      }
    }
  }
  // The channel made last is pumped first, as the layers list them.
  void PumpAll() {
    for (auto ring = rings.rbegin(); ring != rings.rend(); ++ring) Pump(*ring);
  }
  // A wait whose pump dropped the waiting commands answers so, as a call
  // made after the change would have.
  OSErr Wait(ModelRing& ring) {
    // Each pump takes from a full ring it reaches unpaused.
    for (int pumps = 0; pumps < 2; ++pumps) {
      const int drops = ring.drops;
      PumpAll();
      if (ring.drops != drops || !ring.Holds()) return kErrBadChannel;
      if (!ring.Full()) return 0;
      if (ring.paused) return kErrQueueFull;
    }
    ADD_FAILURE() << "the model's wait did not end";
    return kErrQueueFull;
  }
  OSErr Queue(int chan, uintptr_t number, bool noWait) {
    ModelRing& ring = rings.at(static_cast<size_t>(chan));
    if (!ring.Holds()) return kErrBadChannel;
    if (ring.Full()) {
      if (noWait || ring.paused) return kErrQueueFull;
      const OSErr waited = Wait(ring);
      ++waitsEndedWith[waited];
      if (waited) return waited;
    }
    ring.Append(number);
    PumpAll();
    return 0;
  }
  OSErr PushFront(int chan, uintptr_t number) {
    ModelRing& ring = rings.at(static_cast<size_t>(chan));
    if (!ring.Holds()) return kErrBadChannel;
    if (ring.Full()) return kErrQueueFull;
    if (ring.waiting.empty())
      ring.Append(number);
    else
      ring.Prepend(number);
    return 0;
  }
  void SetPaused(int chan, bool paused) { rings.at(static_cast<size_t>(chan)).paused = paused; }
  void SetLength(int chan, SInt16 length) { rings.at(static_cast<size_t>(chan)).length = length; }
  void Flush(int chan) { DoAtOnce(chan, {kFlushCmd}); }
};

// A layer's channels, through the same calls as the model.
template <typename Channel>
struct LayerChannels {
  const Layer<Channel>& layer;

  static Channel* At(int chan) { return gChannels<Channel>.at(static_cast<size_t>(chan)); }
  OSErr Queue(int chan, uintptr_t number, bool noWait) {
    const SoundCommand cmd = Numbered(number);
    return layer.queue(At(chan), &cmd, noWait);
  }
  OSErr PushFront(int chan, uintptr_t number) {
    const SoundCommand cmd = Numbered(number);
    return layer.pushFront(At(chan), &cmd);
  }
  void SetPaused(int chan, bool paused) { layer.setPaused(At(chan), paused); }
  void SetLength(int chan, SInt16 length) { At(chan)->queueLength = length; }
  void Flush(int chan) { layer.flush(At(chan)); }
  void PumpAll() { layer.pumpAll(); }
  void DoAtOnce(int chan, const AtOnce& atOnce) {
    const SoundCommand cmd{atOnce.code, 0, atOnce.number};
    layer.doAtOnce(At(chan), &cmd);
  }
};

enum class Step : UInt8 {
  kQueue,
  kQueueNoWait,
  kPushFront,
  kDoAtOnce,  // a callback command
  kPause,
  kResume,
  kSetLength,
  kFlush,
  kPumpAll
};

struct Op {
  Step step;
  int chan = 0;
  long value = 0;                  // the command's number, or the length
  std::optional<OSErr> answer{};  // what the call must answer, where a case says
};

template <typename Channels>
OSErr Apply(Channels& channels, const Op& op) {
  const auto number = static_cast<uintptr_t>(op.value);
  switch (op.step) {
    case Step::kQueue:
      return channels.Queue(op.chan, number, false);
    case Step::kQueueNoWait:
      return channels.Queue(op.chan, number, true);
    case Step::kPushFront:
      return channels.PushFront(op.chan, number);
    case Step::kDoAtOnce:
      channels.DoAtOnce(op.chan, {kCallBackCmd, number});
      break;
    case Step::kPause:
    case Step::kResume:
      channels.SetPaused(op.chan, op.step == Step::kPause);
      break;
    case Step::kSetLength:
      channels.SetLength(op.chan, static_cast<SInt16>(op.value));
      break;
    case Step::kFlush:
      channels.Flush(op.chan);
      break;
    case Step::kPumpAll:
      channels.PumpAll();
      break;
  }
  return 0;
}

// The numbers in order, runs of consecutive ones as first-last.
std::string Listed(const std::vector<uintptr_t>& numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size();) {
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]);
    if (last > i) text += "-" + std::to_string(numbers[last]);
    i = last + 1;
  }
  return "{" + text + "}";
}

// A command by its number, with what it does when it runs.
std::string DescribeCommand(uintptr_t number) {
  std::string text = "command " + std::to_string(number);
  const auto acted = gActions.find(number);
  if (acted == gActions.end()) return text;
  const Action& action = acted->second;
  text += " (on " + std::to_string(action.target) + ":";
  if (action.length) text += " length " + std::to_string(*action.length);
  if (action.pause) text += " pause";
  if (!action.queues.empty())
    text += std::string(" queue") + (action.queueWaits ? " waiting " : " ") + Listed(action.queues);
  static const std::map<UInt16, const char*> kCodes{{kVolumeCmd, "volume"}, {kPauseCmd, "pause"},
                                                    {kResumeCmd, "resume"}, {kFlushCmd, "flush"},
                                                    {kQuietCmd, "quiet"}};
  for (const AtOnce& atOnce : action.atOnce)
    text += std::string(" at once ") +
            (atOnce.code == kCallBackCmd ? DescribeCommand(atOnce.number) : kCodes.at(atOnce.code));
  return text + ")";
}

std::string Describe(const Op& op) {
  static const char* const kSteps[] = {"queue", "queue without waiting", "put before the head", "do at once", "pause",
                                       "resume", "set the length", "flush", "pump all"};
  std::string text = std::string(kSteps[static_cast<int>(op.step)]) + " on " + std::to_string(op.chan);
  if (op.step == Step::kSetLength) return text + " to " + std::to_string(op.value);
  if (op.step > Step::kDoAtOnce) return text;
  return text + ", " + DescribeCommand(static_cast<uintptr_t>(op.value));
}

struct Script {
  int channels = 1;
  std::map<uintptr_t, Action> actions;
  std::vector<Op> ops;
};

// Plays the script on the layer and on the model side by side: each call must
// answer as the model does (and as the script says, where it does), and the
// callbacks that ran must be the model's, in its order, after every step.
// The first difference ends the play, unless it is to play on (to show what
// runs after it). Answers the model, for what it saw.
template <typename Channel>
Model PlayScript(const Layer<Channel>& layer, const Script& script, bool playOn = false) {
  gRan.clear();
  gCallbackAnswers.clear();
  gActions = script.actions;
  gLayer<Channel> = &layer;
  gChannels<Channel>.assign(static_cast<size_t>(script.channels), nullptr);
  Model model{std::vector<ModelRing>(static_cast<size_t>(script.channels)), layer.commandsPerPump,
              layer.atOnceWaitsForThePump, {}, {}, {}, 0, 0};
  for (Channel*& chan : gChannels<Channel>) {
    if (layer.make(&chan) != 0) {
      ADD_FAILURE() << "no channel";
      return model;
    }
  }
  std::vector<Channel*> listed;
  for (Channel* chan = layer.firstPumped(); chan; chan = chan->next) listed.push_back(chan);
  if (!std::equal(listed.begin(), listed.end(), gChannels<Channel>.rbegin(), gChannels<Channel>.rend())) {
    ADD_FAILURE() << "the pumps do not take the channels in the model's order";
    return model;
  }
  LayerChannels<Channel> channels{layer};
  std::string lately;
  bool differed = false;
  for (size_t i = 0; i < script.ops.size(); ++i) {
    const Op& op = script.ops[i];
    const std::string step = "step " + std::to_string(i) + ": " + Describe(op);
    lately = lately.substr(lately.size() > 1500 ? lately.size() - 1500 : 0) + step + "\n";
    // Only a waiting call may never return: the last one printed shows where.
    if (op.step == Step::kQueue) std::fprintf(stderr, "%s\n", step.c_str());
    const OSErr answer = Apply(channels, op);
    const OSErr modelled = Apply(model, op);
    if (op.answer) {
      EXPECT_EQ(answer, *op.answer) << step;
    }
    if (!differed && (answer != modelled || gRan != model.ran || gCallbackAnswers != model.callbackAnswers)) {
      ADD_FAILURE() << "answered " << answer << ", the model " << modelled << "\nran " << Listed(gRan)
                    << "\nthe model ran " << Listed(model.ran) << "\nthe callbacks' queue calls answered "
                    << ::testing::PrintToString(gCallbackAnswers) << ", the model's "
                    << ::testing::PrintToString(model.callbackAnswers) << "\n"
                    << lately;
      differed = true;
      if (!playOn) break;
    }
  }
  return model;
}

Op Queue(int chan, uintptr_t number, std::optional<OSErr> answer = std::nullopt) {
  return {Step::kQueue, chan, static_cast<long>(number), answer};
}
Op PushFront(int chan, uintptr_t number, OSErr answer) {
  return {Step::kPushFront, chan, static_cast<long>(number), answer};
}
Op QueueNoWait(int chan, uintptr_t number, OSErr answer) {
  return {Step::kQueueNoWait, chan, static_cast<long>(number), answer};
}
Op DoAtOnce(int chan, uintptr_t number) { return {Step::kDoAtOnce, chan, static_cast<long>(number)}; }
Op Pause(int chan) { return {Step::kPause, chan}; }
Op Resume(int chan) { return {Step::kResume, chan}; }
Op SetLength(int chan, SInt16 length) { return {Step::kSetLength, chan, length}; }
Op Flush(int chan) { return {Step::kFlush, chan}; }
Op PumpAll() { return {Step::kPumpAll}; }

// Commands first.. queued without waiting, each taken.
std::vector<Op> Fill(int chan, uintptr_t first, int count) {
  std::vector<Op> ops;
  for (int i = 0; i < count; ++i) ops.push_back({Step::kQueueNoWait, chan, static_cast<long>(first) + i, 0});
  return ops;
}

std::vector<uintptr_t> Numbers(uintptr_t first, int count) {
  std::vector<uintptr_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(first + static_cast<uintptr_t>(i));
  return numbers;
}

template <typename T>
std::vector<T> Join(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> whole;
  for (const auto& part : parts) whole.insert(whole.end(), part.begin(), part.end());
  return whole;
}

struct RingCase {
  std::string name;
  Script script;
  std::vector<uintptr_t> ran;    // what the channels run, in order
  bool pushes = false;           // puts commands before the head: the channel layer only
  std::vector<OSErr> answers{};  // what the callbacks' queue calls answer, in order
};

// A callback runs while a queue call waits for room, and changes the ring's
// length or pauses its channel; or an empty ring's length changes. The
// eighth command is the one that acts: the early pump runs eight a channel.
std::vector<RingCase> RingCases() {
  return {
      {"128 waiting, the eighth sets the length to 100 and pauses the channel during the wait",
       {1, {{8, {0, 100, true}}},
        Join<Op>({{Pause(0)},
                  Fill(0, 1, 128),
                  {Resume(0), Queue(0, 1000, kErrBadChannel), Resume(0), PumpAll(), Queue(0, 1001, 0)}})},
       Join<uintptr_t>({Numbers(1, 8), {1001}})},
      {"a ring once used whole at 128: its length of 14 raised to 20, and paused, during the wait; the wait "
       "places after the waiting commands, before the old ones",
       {1, {{208, {0, 20, true}}},
        Join<Op>({Fill(0, 1, kChannelQueueSize),
                  {SetLength(0, 14), Pause(0)},
                  Fill(0, 201, 14),
                  {Resume(0), Queue(0, 300, 0), Resume(0), PumpAll(), Queue(0, 301, 0)}})},
       Join<uintptr_t>({Numbers(1, kChannelQueueSize), Numbers(201, 14), {300, 301}})},
      {"the length changed during the wait, the pump going on: the waiting commands are dropped, and the call "
       "is refused",
       {1, {{1, {0, 3, false}}},
        Join<Op>({{SetLength(0, 4), Pause(0)},
                  Fill(0, 1, 4),
                  {Resume(0), Queue(0, 20, kErrBadChannel), Queue(0, 21, 0)}})},
       {1, 21}},
      // Channel 1, made last, is pumped first.
      {"paused during the wait by another channel's callback",
       {2, {{500, {0, std::nullopt, true}}},
        Join<Op>({{SetLength(0, 4), Pause(0)},
                  Fill(0, 1, 4),
                  {Pause(1)},
                  Fill(1, 500, 1),
                  {Resume(1), Resume(0), Queue(0, 20, kErrQueueFull), Resume(0), PumpAll(), Queue(0, 21, 0)}})},
       Join<uintptr_t>({{500}, Numbers(1, 4), {21}})},
      {"paused and its length changed during the wait by another channel's callback",
       {2, {{500, {0, 3, true}}},
        Join<Op>({{SetLength(0, 4), Pause(0)},
                  Fill(0, 1, 4),
                  {Pause(1)},
                  Fill(1, 500, 1),
                  {Resume(1), Resume(0), Queue(0, 20, kErrBadChannel), Resume(0), PumpAll(), Queue(0, 21, 0)}})},
       {500, 21}},
      {"an empty ring whose commands all ran (next place 20), its length set to 14",
       {1, {}, Join<Op>({Fill(0, 1, 20), {SetLength(0, 14), Queue(0, 30, 0), Queue(0, 31, 0)}})},
       Join<uintptr_t>({Numbers(1, 20), {30, 31}})},
      {"an empty ring whose commands all ran, its length set to 14, then a command put before the head",
       {1, {}, Join<Op>({Fill(0, 1, 20), {SetLength(0, 14), PushFront(0, 30, 0), PumpAll()}})},
       Join<uintptr_t>({Numbers(1, 20), {30}}),
       true},
      {"flushed with 20 waiting, its length set to 14",
       {1, {}, Join<Op>({{Pause(0)}, Fill(0, 1, 20), {Flush(0), SetLength(0, 14), Resume(0), Queue(0, 30, 0)}})},
       {30}},
      {"flushed with 20 waiting, its length set to 14, then a command put before the head",
       {1, {},
        Join<Op>({{Pause(0)}, Fill(0, 1, 20), {Flush(0), SetLength(0, 14), PushFront(0, 30, 0), Resume(0), PumpAll()}})},
       {30},
       true},
      {"five waiting at places 0-4, the length set to 5: the ring is full, and a wait takes the next place",
       {1, {},
        Join<Op>({{Pause(0)},
                  Fill(0, 1, 5),
                  {SetLength(0, 5), QueueNoWait(0, 10, kErrQueueFull), Resume(0), Queue(0, 11, 0)}})},
       Join<uintptr_t>({Numbers(1, 5), {11}})},
      {"three waiting at places 3-5, the length set to 6: the next take places 0-2, then the ring is full",
       {1, {},
        Join<Op>({Fill(0, 1, 3),
                  {Pause(0)},
                  Fill(0, 4, 3),
                  {SetLength(0, 6)},
                  Fill(0, 10, 3),
                  {QueueNoWait(0, 13, kErrQueueFull), Resume(0), PumpAll()}})},
       Join<uintptr_t>({Numbers(1, 6), Numbers(10, 3)})},
      {"a callback pauses its channel: the commands after it wait for the resume",
       {1, {{2, {0, std::nullopt, true}}},
        Join<Op>({{Pause(0)}, Fill(0, 1, 4), {Resume(0), PumpAll(), Flush(0), Resume(0), Queue(0, 10, 0)}})},
       {1, 2, 10}},
      {"an empty ring set to a length below 1 is refused until it has one again",
       {1, {},
        Join<Op>({Fill(0, 1, 20), {SetLength(0, 0), Queue(0, 30, kErrBadChannel), SetLength(0, 1), Queue(0, 31, 0)}})},
       Join<uintptr_t>({Numbers(1, 20), {31}})},
      {"ten run at length 14, four waiting at places 10-13 (the tail gone round to 0), the length raised to 20",
       {1, {},
        Join<Op>({{SetLength(0, 14)},
                  Fill(0, 1, 10),
                  {Pause(0)},
                  Fill(0, 11, 4),
                  {SetLength(0, 20), Resume(0), Queue(0, 20, 0)}})},
       Join<uintptr_t>({Numbers(1, 14), {20}})},
      {"five waiting at places 0-4 placed with length 5, the length raised to 6: room for one more",
       {1, {},
        Join<Op>({{SetLength(0, 5), Pause(0)},
                  Fill(0, 1, 5),
                  {QueueNoWait(0, 10, kErrQueueFull), SetLength(0, 6), QueueNoWait(0, 11, 0),
                   QueueNoWait(0, 12, kErrQueueFull), Resume(0), PumpAll()}})},
       Join<uintptr_t>({Numbers(1, 5), {11}})},
  };
}

// A callback done at once on a channel with three commands waiting does
// another command at once on it. Only it runs (and a callback it does, with
// the volume that one sets); the three wait for the next pump, or for the
// resume after a pause, and a flush drops them. And a callback the pump runs
// does a callback at once on its channel: that one runs too, before the
// commands that wait.
std::vector<RingCase> AtOnceCases() {
  const struct {
    const char* name;
    AtOnce inner;
    std::vector<uintptr_t> ran;
  } kInner[] = {
      {"a volume", {kVolumeCmd}, {10, 1, 2, 3}},
      {"a pause", {kPauseCmd}, {10, 1, 2, 3}},
      {"a resume", {kResumeCmd}, {10, 1, 2, 3}},
      {"a quiet", {kQuietCmd}, {10, 1, 2, 3}},
      {"a flush", {kFlushCmd}, {10}},
      {"a callback that sets the volume", {kCallBackCmd, 11}, {10, 11, 1, 2, 3}},
  };
  std::vector<RingCase> cases;
  for (const auto& inner : kInner) {
    const Action outer{0, std::nullopt, false, {}, false, {inner.inner}};
    const Action volume{0, std::nullopt, false, {}, false, {{kVolumeCmd}}};
    cases.push_back({std::string("a callback done at once does, at once on its channel, ") + inner.name,
                     {1, {{10, outer}, {11, volume}},
                      Join<Op>({{Pause(0)}, Fill(0, 1, 3), {Resume(0), DoAtOnce(0, 10), PumpAll(), Resume(0), PumpAll()}})},
                     inner.ran});
  }
  cases.push_back({"a queued callback does a callback at once on its channel",
                   {1, {{1, {0, std::nullopt, false, {}, false, {{kCallBackCmd, 10}}}}},
                    Join<Op>({{Pause(0)}, Fill(0, 1, 3), {Resume(0), PumpAll()}})},
                   {1, 10, 2, 3}});
  return cases;
}

// A callback queues commands on its own channel, on one pumped after it or
// on one pumped before it; waiting for room or not; with room or onto a full
// ring. The call places the command (-203 on a full ring) and neither pumps
// nor waits: the callback runs once, and what it queued runs once, after
// the commands that waited (at the next pump on a channel pumped before).
std::vector<RingCase> CallbackQueueCases() {
  std::vector<RingCase> cases;
  for (const bool waits : {false, true}) {
    for (const bool full : {false, true}) {
      const std::string how = std::string(waits ? ", waiting for room" : ", not waiting") +
                              (full ? ", onto a full ring" : ", with room");
      const std::vector<OSErr> answered{full ? kErrQueueFull : OSErr{0}};
      // The first of three waiting, or of four filling a ring of 4, queues
      // one more than the ring then takes.
      Action own{0, std::nullopt, false, full ? std::vector<uintptr_t>{100, 101} : std::vector<uintptr_t>{100}, waits};
      cases.push_back({"a callback queues on its own channel" + how,
                       {1, {{1, own}},
                        Join<Op>({full ? std::vector<Op>{SetLength(0, 4)} : std::vector<Op>{},
                                  {Pause(0)},
                                  Fill(0, 1, full ? 4 : 3),
                                  {Resume(0), PumpAll()}})},
                       full ? std::vector<uintptr_t>{1, 2, 3, 4, 100} : std::vector<uintptr_t>{1, 2, 3, 100},
                       false,
                       full ? std::vector<OSErr>{0, kErrQueueFull} : std::vector<OSErr>{0}});
      // Channel 1, made last, is pumped first; a resume runs nothing, so
      // channel 0's ring stays as it was filled.
      cases.push_back({"a callback queues on a channel pumped after its own" + how,
                       {2, {{500, {0, std::nullopt, false, {100}, waits}}},
                        Join<Op>({full ? std::vector<Op>{SetLength(0, 2)} : std::vector<Op>{},
                                  {Pause(0)},
                                  Fill(0, 1, 2),
                                  {Resume(0), Queue(1, 500, 0)}})},
                       full ? std::vector<uintptr_t>{500, 1, 2} : std::vector<uintptr_t>{500, 1, 2, 100},
                       false,
                       answered});
      cases.push_back({"a callback queues on a channel pumped before its own" + how,
                       {2, {{1, {1, std::nullopt, false, {100}, waits}}},
                        Join<Op>({full ? Join<Op>({{SetLength(1, 2), Pause(1)}, Fill(1, 501, 2)}) : std::vector<Op>{},
                                  {Queue(0, 1, 0), Resume(1), PumpAll()}})},
                       full ? std::vector<uintptr_t>{1, 501, 502} : std::vector<uintptr_t>{1, 100},
                       false,
                       answered});
    }
  }
  return cases;
}

template <typename Channel>
void PlayRingCases(const Layer<Channel>& layer, const std::vector<RingCase>& cases) {
  for (const RingCase& ringCase : cases) {
    if (ringCase.pushes && !layer.pushFront) continue;
    PlayInChild(ringCase.name, [&] {
      PlayScript(layer, ringCase.script, true);
      EXPECT_EQ(Listed(gRan), Listed(ringCase.ran));
      EXPECT_EQ(gCallbackAnswers, ringCase.answers);
    });
  }
}

// Random steps on three channels: queue calls with and without waiting,
// commands put before the head, pauses and resumes, lengths up and down
// (round the ring's end, and below 1), flushes and pumps. Some commands'
// callbacks change the length of, or pause, their channel or another, and
// some queue commands on one, waiting for room or not, or do commands on one
// at once (callbacks among them, whose own callbacks may do more). A full
// ring meets a waiting call only between pumps, so now and then a channel is
// paused, filled (with a command queued on another paused channel, maybe),
// resumed and waited on. And now and then a channel's commands are brought to
// end at its length's last place, the tail gone round to 0, before its length
// changes, mostly up.
Script RandomScript(unsigned seed, bool pushes) {
  constexpr int kChannels = 3, kRounds = 300;
  static constexpr SInt16 kLengths[] = {1, 2, 3, 4, 5, 6, 7, 9, 14, 20, kChannelQueueSize, 300, 0, -1};
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Lengths below 1 a twentieth of the time.
  auto length = [&] { return kLengths[pick(20) ? pick(12) : 12 + pick(2)]; };
  Script script;
  script.channels = kChannels;
  uintptr_t number = 1;
  uintptr_t lastCommand = 0;
  auto anyOther = [&](int chan) { return (chan + 1 + pick(kChannels - 1)) % kChannels; };
  // Queues one or two commands, waiting for room or not.
  auto queueing = [&](Action action) {
    action.queues.push_back(number++);
    if (!pick(3)) action.queues.push_back(number++);
    action.queueWaits = pick(2);
    return action;
  };
  // Does one or two commands at once; a callback among them may do more, two
  // deep at the most.
  std::function<Action(Action, int)> doingAtOnce = [&](Action action, int depth) {
    static constexpr UInt16 kCodes[] = {kVolumeCmd, kPauseCmd,    kResumeCmd,  kFlushCmd,
                                        kQuietCmd,  kCallBackCmd, kCallBackCmd};
    for (int count = 1 + !pick(3); count > 0; --count) {
      const UInt16 code = kCodes[pick(7)];
      if (code != kCallBackCmd) {
        action.atOnce.push_back({code});
        continue;
      }
      const uintptr_t callback = number++;
      action.atOnce.push_back({code, callback});
      if (depth < 2 && pick(2))
        script.actions[callback] = doingAtOnce(Action{pick(2) ? action.target : anyOther(action.target)}, depth + 1);
    }
    return action;
  };
  auto add = [&](Step step, int chan) {
    Op op{step, chan};
    if (step == Step::kSetLength) op.value = length();
    if (step <= Step::kDoAtOnce) {
      lastCommand = number++;
      op.value = static_cast<long>(lastCommand);
      if (pick(10) < 3) {
        const int kind = pick(6);
        Action action{kind < 3 ? chan : anyOther(chan)};
        if (kind != 1 && kind != 3) action.length = length();
        action.pause = kind == 1 || kind == 2 || kind == 3;
        script.actions[lastCommand] = kind == 5 ? queueing(action) : action;
      } else if (pick(10) < 2) {
        script.actions[lastCommand] = queueing(Action{pick(2) ? chan : anyOther(chan)});
      } else if (pick(10) < (step == Step::kDoAtOnce ? 6 : 2)) {
        script.actions[lastCommand] = doingAtOnce(Action{pick(3) ? chan : anyOther(chan)}, 0);
      }
    }
    script.ops.push_back(op);
  };
  // A command without a callback's action, queued without waiting.
  auto plain = [&](int chan) { script.ops.push_back({Step::kQueueNoWait, chan, static_cast<long>(number++)}); };
  for (int round = 0; round < kRounds; ++round) {
    const int chan = pick(kChannels);
    const int roll = pick(100);
    if (roll < 30) {
      const int other = (chan + 1 + pick(kChannels - 1)) % kChannels;
      // Acts on the channel waited on: pauses it, changes its length, both,
      // or queues on its full ring.
      auto actOnChan = [&] {
        const int kind = pick(4);
        const Action action{chan, kind == 1 || kind == 2 ? std::optional<SInt16>(length()) : std::nullopt, kind < 2};
        script.actions[lastCommand] = kind == 3 ? queueing(action) : action;
      };
      add(Step::kPause, chan);
      if (pick(3)) {
        add(Step::kSetLength, chan);
        script.ops.back().value = 1 + pick(7);
      }
      for (int fill = pick(12); fill >= 0; --fill) {
        add(Step::kQueueNoWait, chan);
        if (!pick(8)) actOnChan();
      }
      if (pick(2)) {
        add(Step::kPause, other);
        add(Step::kQueueNoWait, other);
        actOnChan();
        add(Step::kResume, other);
      }
      add(Step::kResume, chan);
      add(Step::kQueue, chan);
    } else if (roll < 35) {
      add(Step::kQueueNoWait, chan);
    } else if (roll < 44) {
      add(Step::kQueue, chan);
    } else if (roll < 48) {
      add(Step::kDoAtOnce, chan);
    } else if (roll < 53) {
      // A flushed ring of length 1 takes one command at place 0, its tail
      // going round to 0. Flushed again, at a length of 2-9 it runs some
      // commands, then is paused and filled to its last place.
      const int filled = 2 + pick(8), ran = pick(filled);
      add(Step::kPause, chan);
      add(Step::kFlush, chan);
      script.ops.push_back(SetLength(chan, 1));
      plain(chan);
      add(Step::kFlush, chan);
      script.ops.push_back(SetLength(chan, static_cast<SInt16>(filled)));
      add(Step::kResume, chan);
      for (int i = 0; i < ran; ++i) plain(chan);
      add(Step::kPause, chan);
      const uintptr_t firstWaiting = number;
      for (int i = ran; i < filled; ++i) plain(chan);
      // Mostly a longer length; now and then the same or a shorter one. On a
      // full ring the first waiting command's callback may set it during a
      // wait.
      const int kind = pick(8);
      const SInt16 changed = kind == 6   ? static_cast<SInt16>(filled)
                             : kind == 7 ? static_cast<SInt16>(filled - 1)
                             : kind == 5 ? kLengths[10 + pick(2)]
                                         : static_cast<SInt16>(filled + 1 + pick(12));
      if (ran == 0 && pick(2))
        script.actions[firstWaiting] = Action{chan, changed, pick(2) == 0};
      else
        script.ops.push_back(SetLength(chan, changed));
      add(Step::kResume, chan);
      add(Step::kQueue, chan);
    } else if (roll < 58) {
      add(pushes ? Step::kPushFront : Step::kQueueNoWait, chan);
    } else if (roll < 67) {
      add(Step::kPause, chan);
    } else if (roll < 80) {
      add(Step::kResume, chan);
    } else if (roll < 90) {
      add(Step::kSetLength, chan);
    } else {
      add(roll < 93 ? Step::kFlush : Step::kPumpAll, chan);
    }
  }
  return script;
}

template <typename Channel>
void PlayRandomScripts(const Layer<Channel>& layer) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    PlayInChild(
        "seed " + std::to_string(seed),
        [&] {
          const Model model = PlayScript(layer, RandomScript(seed, layer.pushFront != nullptr));
          // The seeds reach every way a wait, and a callback's queue call, ends.
          if (::testing::Test::HasFailure()) return;
          for (OSErr ending : {OSErr{0}, kErrQueueFull, kErrBadChannel}) {
            EXPECT_GT(model.waitsEndedWith.count(ending), 0u) << "no wait answered " << ending;
            EXPECT_NE(std::count(model.callbackAnswers.begin(), model.callbackAnswers.end(), ending), 0)
                << "no callback's queue call answered " << ending;
          }
          // And a longer length holding commands that ended at the last
          // place, and a callback done at once doing another command at once.
          int tailRaisedFrom0 = 0;
          for (const ModelRing& ring : model.rings) tailRaisedFrom0 += ring.tailRaisedFrom0;
          EXPECT_GT(tailRaisedFrom0, 0) << "no length raised on a tail of 0 held its commands";
          EXPECT_GT(model.nestedAtOnce, 0) << "no callback done at once did a command at once";
        },
        120000);
  }
}

class CommandQueueTest : public AudioTest {};

// The early pump runs only on a new tick: here every pump finds one.
class EarlyCommandQueueTest : public CommandQueueTest {
 protected:
  void SetUp() override {
    CommandQueueTest::SetUp();
    clock_.emplace();
    clock_->stepPerRead = 17000000;  // ns: past a tick (1/60 s) at every read
  }
  void TearDown() override {
    clock_.reset();
    CommandQueueTest::TearDown();
  }

 private:
  std::optional<testsupport::FakeClock> clock_;
};

TEST_F(CommandQueueTest, WaitChangedOrEmptyRingInTheChannelLayer) { PlayRingCases(kChannelLayer, RingCases()); }

TEST_F(EarlyCommandQueueTest, WaitChangedOrEmptyRingInTheEarlyLayer) { PlayRingCases(kEarlyLayer, RingCases()); }

TEST_F(CommandQueueTest, CallbacksDoneAtOnceInTheChannelLayer) { PlayRingCases(kChannelLayer, AtOnceCases()); }

TEST_F(EarlyCommandQueueTest, CallbacksDoneAtOnceInTheEarlyLayer) { PlayRingCases(kEarlyLayer, AtOnceCases()); }

TEST_F(CommandQueueTest, CallbacksQueueInTheChannelLayer) { PlayRingCases(kChannelLayer, CallbackQueueCases()); }

TEST_F(EarlyCommandQueueTest, CallbacksQueueInTheEarlyLayer) { PlayRingCases(kEarlyLayer, CallbackQueueCases()); }

TEST_F(CommandQueueTest, ChannelLayerRunsWhatTheRingModelRuns) { PlayRandomScripts(kChannelLayer); }

TEST_F(EarlyCommandQueueTest, EarlyLayerRunsWhatTheRingModelRuns) { PlayRandomScripts(kEarlyLayer); }

TEST_F(CommandQueueTest, ChangedLengthInTheChannelLayer) {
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
    for (const auto& entry : entries) RunLoweringCase(lowering, entry, kChannelLayer);
}

TEST_F(CommandQueueTest, ChangedLengthInTheEarlyLayer) {
  const Entry<EarlySoundChannel> entries[] = {
      {"pumping every channel", [](EarlySoundChannel*, EarlySoundChannel*) { EarlyServiceSoundChannels(); }},
      {"queueing on another channel",
       [](EarlySoundChannel*, EarlySoundChannel* other) { QueueOnOther(other, EarlyQueueSoundCommand); }},
  };
  testsupport::FakeClock fake;
  gEarlyClock = &fake;
  for (const Lowering& lowering : kLowerings)
    for (const auto& entry : entries) RunLoweringCase(lowering, entry, kEarlyLayer);
  gEarlyClock = nullptr;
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
