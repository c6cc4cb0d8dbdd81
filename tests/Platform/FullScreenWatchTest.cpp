// The decisions that follow a full-screen request, against window managers
// modelled as the window they leave at each look: the actions taken and when,
// for managers that grant at once, late, after a request more, never, or
// with no manager at all; then seeded random managers, judged by what may
// never happen whatever a manager does.
#include "FullScreenWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Action = FullScreenWatch::Action;
using Seen = FullScreenWatch::Seen;

const PlatformRect kHead{0, 0, 1024, 1280};
const PlatformRect kLow{19, 0, 1043, 1280};
const PlatformRect kWindow{272, 320, 752, 960};

const char* Name(Action a) {
  switch (a) {
    case Action::Nothing: return "nothing";
    case Action::AskAgain: return "ask again";
    case Action::TakeAwayAndAskAgain: return "take away and ask again";
    case Action::Withdraw: return "withdraw";
    case Action::ShowAgain: return "show again";
    case Action::Cover: return "cover";
    case Action::Windowed: return "windowed";
    case Action::Stood: return "stood";
  }
  return "?";
}

struct Done {
  Action action;
  uint32_t at;  // ms after the start
};

// A manager: the window as it stands at a look, given the time since the
// start and the actions so far.
using Manager = std::function<Seen(uint32_t ms, const std::vector<Done>& done)>;

Seen Window(const PlatformRect& rect, bool state, bool handles = true) {
  Seen s;
  s.managerHandles = handles;
  s.rect = rect;
  s.covers = rect == kHead;
  s.state = state;
  return s;
}

bool DoneAny(const std::vector<Done>& done, Action a) {
  for (const Done& d : done)
    if (d.action == a) return true;
  return false;
}

// Pumps every 16 ms, from a clock at `origin`, for `ms`; the actions taken.
// The server's events tell at each pump of the window over the head.
struct Followed {
  std::vector<Done> done;
  bool watching = false;
  uint32_t stoppedAt = 0;  // when it stopped watching
};

Followed Follow(const Manager& manager, uint32_t ms, uint32_t origin = 1000) {
  FullScreenWatch watch;
  watch.Start(origin);
  Followed run;
  bool coveredSince = false;
  for (uint32_t t = 0; t <= ms; t += 16) {
    if (!watch.Watching()) break;
    const uint32_t now = origin + t;
    run.stoppedAt = t;
    Seen seen = manager(t, run.done);
    coveredSince = coveredSince || (seen.rect == kHead && !seen.away && !seen.withdrawn);
    if (!watch.Due(now)) continue;
    seen.coveredSince = coveredSince;
    const Action a = watch.Check(now, seen);
    if (a != Action::Nothing) run.done.push_back({a, t});
    // A request made anew, or a window shown anew: what came before it counts no more.
    if (a != Action::Nothing && a != Action::Stood) coveredSince = false;
  }
  run.watching = watch.Watching();
  return run;
}

std::string Text(const std::vector<Done>& done) {
  std::string text;
  for (const Done& d : done) text += (text.empty() ? "" : ", ") + std::string(Name(d.action));
  return text.empty() ? "nothing" : text;
}

struct Row {
  const char* what;
  Manager manager;
  std::string actions;  // in order
  bool endsWindowed;
};

TEST(FullScreenWatchTest, EachManagerIsAskedAsLittleAsItNeeds) {
  const std::vector<Row> rows = {
      {"grants at once", [](uint32_t, const std::vector<Done>&) { return Window(kHead, true); }, "stood", false},
      {"grants late, after a backlog that moves the window",
       [](uint32_t ms, const std::vector<Done>&) {
         if (ms < 6000) return Window(ms / 400 % 2 ? kWindow : kLow, ms / 800 % 2 == 0);
         return Window(kHead, true);
       },
       "stood", false},
      {"drops the first request",
       [](uint32_t, const std::vector<Done>& done) {
         return DoneAny(done, Action::AskAgain) ? Window(kHead, true) : Window(kWindow, false);
       },
       "ask again, stood", false},
      {"never grants it",
       [](uint32_t, const std::vector<Done>&) { return Window(kWindow, false); },
       "ask again, ask again, ask again, windowed", true},
      {"leaves it on a head gone until it loses the state and gets it again",
       [](uint32_t, const std::vector<Done>& done) {
         return DoneAny(done, Action::TakeAwayAndAskAgain) ? Window(kHead, true)
                                                            : Window({0, 1280, 768, 2304}, true);
       },
       "take away and ask again, stood", false},
      {"keeps a frame's offset until the window is shown anew",
       [](uint32_t ms, const std::vector<Done>& done) {
         if (DoneAny(done, Action::ShowAgain)) return Window(kHead, true);
         if (DoneAny(done, Action::Withdraw)) {
           // Lets it go a little after the withdraw.
           Seen s = Window(kLow, ms < done.back().at + 300);
           s.withdrawn = !s.state;
           return s;
         }
         return Window(kLow, true);
       },
       "take away and ask again, withdraw, show again, stood", false},
      {"never lets a withdrawn window go, then keeps the offset",
       [](uint32_t, const std::vector<Done>&) { return Window(kLow, true); },
       "take away and ask again, withdraw, show again, take away and ask again", false},
      {"none, the window on its head",
       [](uint32_t, const std::vector<Done>&) { return Window(kHead, false, false); }, "nothing", false},
      {"none, the window off its head",
       [](uint32_t, const std::vector<Done>&) { return Window(kLow, false, false); }, "cover", false},
      {"keeps the window on another desktop for a minute, then grants",
       [](uint32_t ms, const std::vector<Done>&) {
         Seen s = Window(kWindow, false);
         if (ms >= 60000) return Window(kHead, true);
         s.away = true;
         return s;
       },
       "stood", false},
  };
  for (uint32_t origin : {1000u, 0xFFFFF000u}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (origin > 1000 ? ", the clock wrapping" : ""));
      const Followed run = Follow(row.manager, 120000, origin);
      EXPECT_EQ(Text(run.done), row.actions);
      EXPECT_FALSE(run.watching) << "still watching after two minutes";
      EXPECT_EQ(!run.done.empty() && run.done.back().action == Action::Windowed, row.endsWindowed);
    }
  }
}

// When the actions come: a window that stands wrong is asked again after a
// second of standing so, each request given as long, and counted windowed
// only three seconds after the last; a window that stands right is done
// with at the first look.
TEST(FullScreenWatchTest, RequestsWaitForTheWindowToStandWrong) {
  const Followed never = Follow([](uint32_t, const std::vector<Done>&) { return Window(kWindow, false); }, 60000);
  ASSERT_EQ(never.done.size(), 4u);
  EXPECT_GE(never.done[0].at, FullScreenWatch::kStandingMs);
  EXPECT_LT(never.done[0].at, FullScreenWatch::kStandingMs + FullScreenWatch::kCheckMs + 16);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GE(never.done[i].at - never.done[i - 1].at, FullScreenWatch::kStandingMs);
    EXPECT_LT(never.done[i].at - never.done[i - 1].at, FullScreenWatch::kStandingMs + FullScreenWatch::kCheckMs + 16);
  }
  EXPECT_GE(never.done[3].at - never.done[2].at, FullScreenWatch::kGiveUpMs);

  const Followed granted = Follow([](uint32_t, const std::vector<Done>&) { return Window(kHead, true); }, 60000);
  EXPECT_LE(granted.stoppedAt, FullScreenWatch::kCheckMs + 16);

  // Withdrawn: shown again as soon as the manager has let it go.
  FullScreenWatch watch;
  watch.Start(0);
  uint32_t now = 0;
  Action a = Action::Nothing;
  for (; now < 20000 && a != Action::Withdraw; now += 16)
    if (watch.Due(now)) a = watch.Check(now, Window(kLow, true));
  ASSERT_EQ(a, Action::Withdraw);
  EXPECT_TRUE(watch.Withdrawn());
  EXPECT_TRUE(watch.Due(now)) << "a withdrawn window is looked at every pump";
  EXPECT_EQ(watch.Check(now, Window(kLow, true)), Action::Nothing);
  Seen letGo = Window(kLow, false);
  letGo.withdrawn = true;
  EXPECT_EQ(watch.Check(now + 16, letGo), Action::ShowAgain);
  EXPECT_FALSE(watch.Withdrawn());
}

// The player leaves full screen through the manager at any moment after the
// window first stood in it: at once, between two looks, or long after. From
// the moment it stood, nothing is asked again and the watch ends; a request
// made before (the manager dropping the first, or granting late) stays.
TEST(FullScreenWatchTest, OnceItStoodThePlayersChangeIsNeverAskedBack) {
  struct Grant {
    const char* what;
    uint32_t at;          // the window over its head from then
    uint32_t stateLate;   // its state set that much later
    bool afterAskingAgain;  // only once asked again
  };
  const std::vector<Grant> grants = {
      {"grants at once", 0, 0, false},
      {"grants after 300 ms", 300, 0, false},
      {"sizes it at once, sets its state 300 ms later", 0, 300, false},
      {"grants after 2.5 s, asked again meanwhile", 2500, 0, false},
      {"drops the first request", 0, 0, true},
  };
  for (const Grant& grant : grants) {
    for (const uint32_t leave : {0u, 16u, 50u, 150u, 300u, 600u, 1000u, 3000u, 7000u}) {
      SCOPED_TRACE(std::string(grant.what) + ", the player leaving " + std::to_string(leave) + " ms after");
      std::optional<uint32_t> grantedAt;
      const Manager manager = [&](uint32_t ms, const std::vector<Done>& done) {
        if (!grantedAt && ms >= grant.at && (!grant.afterAskingAgain || DoneAny(done, Action::AskAgain)))
          grantedAt = ms;
        if (!grantedAt || ms >= *grantedAt + leave + 1) return Window(kWindow, false);
        return Window(kHead, ms >= *grantedAt + grant.stateLate);
      };
      const Followed run = Follow(manager, 30000);
      ASSERT_TRUE(grantedAt.has_value());
      EXPECT_FALSE(run.watching);
      ASSERT_FALSE(run.done.empty());
      EXPECT_EQ(run.done.back().action, Action::Stood) << Text(run.done);
      for (const Done& d : run.done)
        EXPECT_TRUE(d.at < *grantedAt || d.action == Action::Stood)
            << Name(d.action) << " at " << d.at << " ms, the window stood at " << *grantedAt << ": " << Text(run.done);
    }
  }
}

// Random managers, one a seed: whatever they do, the watch never asks more
// than three times, asks nothing of a window away, counts a window windowed
// only when it has no full-screen state, shows a withdrawn window again
// before anything else and within a second, and ends once the window stops
// changing.
TEST(FullScreenWatchTest, RandomManagersNeverMakeItAskWithoutBound) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const PlatformRect rects[] = {kHead, kLow, kWindow};
    Seen seen = Window(rects[random() % 3], chance(50), chance(85));
    const uint32_t calmAt = 2000 + random() % 20000;  // the manager stops changing things
    const uint32_t origin = chance(20) ? 0xFFFF0000u + random() % 0x10000u : random();
    FullScreenWatch watch;
    watch.Start(origin);
    int asked = 0;
    bool withdrawn = false;
    uint32_t withdrawnAt = 0;
    uint32_t t = 0;
    for (; t < calmAt + 30000 && watch.Watching(); t += 16) {
      if (t < calmAt && chance(3)) {
        seen = Window(rects[random() % 3], chance(50), seen.managerHandles);
        seen.away = chance(15);
        seen.withdrawn = chance(20);
        seen.coveredSince = chance(5);
      }
      if (!watch.Due(origin + t)) continue;
      const Seen at = seen;
      const Action a = watch.Check(origin + t, at);
      if (withdrawn) {
        ASSERT_TRUE(a == Action::Nothing || a == Action::ShowAgain) << Name(a);
        if (a == Action::ShowAgain) {
          withdrawn = false;
        } else {
          ASSERT_LT(t - withdrawnAt, FullScreenWatch::kLetGoMs + 16);
        }
        continue;
      }
      switch (a) {
        case Action::AskAgain:
        case Action::TakeAwayAndAskAgain:
        case Action::Withdraw:
          ASSERT_FALSE(at.away);
          ASSERT_LE(++asked, FullScreenWatch::kRequests);
          if (a == Action::Withdraw) {
            withdrawn = true;
            withdrawnAt = t;
          }
          break;
        case Action::Windowed:
          ASSERT_FALSE(at.away);
          ASSERT_FALSE(at.state);
          ASSERT_FALSE(watch.Watching());
          break;
        case Action::ShowAgain:
          FAIL() << "shown again, never withdrawn";
        case Action::Stood:
          ASSERT_TRUE((at.state && at.covers) || at.coveredSince);
          ASSERT_FALSE(watch.Watching());
          break;
        default:
          break;
      }
    }
    if (t >= calmAt) {
      const uint32_t bound = FullScreenWatch::kRequests * (FullScreenWatch::kStandingMs + FullScreenWatch::kCheckMs) +
                             FullScreenWatch::kLetGoMs + FullScreenWatch::kGiveUpMs + 2 * FullScreenWatch::kCheckMs;
      // Away for good, the window is looked at until it comes back.
      if (!seen.away) {
        EXPECT_FALSE(watch.Watching()) << "still watching " << t - calmAt << " ms after the calm";
        EXPECT_LE(t - calmAt, bound + 16);
      }
    }
  }
}

}  // namespace
