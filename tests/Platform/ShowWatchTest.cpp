// The decisions that follow a show or a windowed place, against window
// managers modelled as the window they leave at each look: those that map
// and place at once, late, only after a request more, never, or keep the
// window out of sight; then seeded random managers, judged by what may never
// happen whatever a manager does.
#include "ShowWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Action = ShowWatch::Action;
using Seen = ShowWatch::Seen;

const PlatformRect kAsked{128, 128, 896, 1152};       // 1024 x 768, centred
const PlatformRect kOldCorner{272, 320, 1040, 1344};  // 1024 x 768 at the 640 x 480 window's corner
const PlatformRect kFramed{151, 132, 919, 1156};      // with a frame's offset

const char* Name(Action a) {
  switch (a) {
    case Action::Nothing: return "nothing";
    case Action::MapAgain: return "map again";
    case Action::PlaceAgain: return "place again";
  }
  return "?";
}

struct Done {
  Action action;
  uint32_t at;  // ms after the show
};

using Manager = std::function<Seen(uint32_t ms, const std::vector<Done>& done)>;

Seen Mapped(const PlatformRect& rect) {
  Seen s;
  s.mapped = s.managed = true;
  s.rect = rect;
  return s;
}

// Unmapped: let go by its manager, still held in its frame, or kept away.
Seen Unmapped(bool managed, bool held = false) {
  Seen s;
  s.managed = managed;
  s.held = held;
  s.away = managed || held;
  s.rect = kOldCorner;
  return s;
}

size_t Count(const std::vector<Done>& done, Action a) {
  size_t n = 0;
  for (const Done& d : done) n += d.action == a;
  return n;
}

struct Followed {
  std::vector<Done> done;
  bool watching = false;
};

// A show, and a place asked with it; pumps every 16 ms for `ms`, each of
// which reads where the window stands.
Followed Follow(const Manager& manager, uint32_t ms, uint32_t origin = 1000, bool place = true) {
  ShowWatch watch;
  watch.Shown(origin);
  if (place) watch.Placed(origin, kAsked);
  Followed run;
  bool placedSince = false;
  for (uint32_t t = 0; t <= ms && watch.Watching(); t += 16) {
    Seen seen = manager(t, run.done);
    placedSince = placedSince || (seen.mapped && seen.rect == kAsked);
    if (!watch.Due(origin + t)) continue;
    seen.placedSince = placedSince;
    const Action a = watch.Check(origin + t, seen);
    if (a != Action::Nothing) run.done.push_back({a, t});
  }
  run.watching = watch.Watching();
  return run;
}

std::string Text(const std::vector<Done>& done) {
  std::string text;
  for (const Done& d : done) text += (text.empty() ? "" : ", ") + std::string(Name(d.action));
  return text.empty() ? "nothing" : text;
}

TEST(ShowWatchTest, EachManagerIsAskedAsLittleAsItNeeds) {
  struct Row {
    const char* what;
    Manager manager;
    std::string actions;
  };
  const std::vector<Row> rows = {
      {"maps and places at once", [](uint32_t, const std::vector<Done>&) { return Mapped(kAsked); }, "nothing"},
      {"maps late, where asked",
       [](uint32_t ms, const std::vector<Done>&) { return ms < 800 ? Unmapped(false) : Mapped(kAsked); }, "nothing"},
      {"drops the map (icewm letting go of the window hidden a moment before)",
       [](uint32_t, const std::vector<Done>& done) {
         return Count(done, Action::MapAgain) ? Mapped(kAsked) : Unmapped(false);
       },
       "map again"},
      {"holds the window in its frame for a while, then lets it go unmapped",
       [](uint32_t ms, const std::vector<Done>& done) {
         if (Count(done, Action::MapAgain)) return Mapped(kAsked);
         return ms < 3000 ? Unmapped(false, true) : Unmapped(false);
       },
       "map again"},
      {"never maps it",
       [](uint32_t, const std::vector<Done>&) { return Unmapped(false); }, "map again, map again, map again"},
      {"keeps the old corner until asked again",
       [](uint32_t, const std::vector<Done>& done) {
         return Count(done, Action::PlaceAgain) ? Mapped(kAsked) : Mapped(kOldCorner);
       },
       "place again"},
      {"places it late, after a backlog that moves it",
       [](uint32_t ms, const std::vector<Done>&) {
         if (ms < 5000) return Mapped(ms / 400 % 2 ? kOldCorner : kFramed);
         return Mapped(kAsked);
       },
       "nothing"},
      {"never places it where asked",
       [](uint32_t, const std::vector<Done>&) { return Mapped(kFramed); }, "place again, place again, place again"},
      {"keeps it on another desktop a minute, then shows it where asked",
       [](uint32_t ms, const std::vector<Done>&) { return ms < 60000 ? Unmapped(true) : Mapped(kAsked); }, "nothing"},
      {"keeps it minimized but mapped a minute, at the old corner, then places it on return",
       [](uint32_t ms, const std::vector<Done>& done) {
         if (ms < 60000) {
           Seen s = Mapped(kOldCorner);
           s.away = true;
           return s;
         }
         return Count(done, Action::PlaceAgain) ? Mapped(kAsked) : Mapped(kOldCorner);
       },
       "place again"},
      {"shows it in full screen a minute, the player's own command, then windowed where asked",
       [](uint32_t ms, const std::vector<Done>&) {
         Seen s = Mapped(ms < 60000 ? PlatformRect{0, 0, 1024, 1280} : kAsked);
         s.fullScreen = ms < 60000;
         return s;
       },
       "nothing"},
  };
  for (uint32_t origin : {1000u, 0xFFFFF000u}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (origin > 1000 ? ", the clock wrapping" : ""));
      const Followed run = Follow(row.manager, 120000, origin);
      EXPECT_EQ(Text(run.done), row.actions);
      EXPECT_FALSE(run.watching) << "still watching after two minutes";
    }
  }
}

// A window shown without a place of its own (full screen) is watched for
// its map alone; a place asked of a window shown is watched alone, and ends
// with a window no longer mapped that was not shown with it.
TEST(ShowWatchTest, TheMapAndThePlaceAreEachWatchedOnlyWhenAsked) {
  const Followed mapOnly = Follow([](uint32_t, const std::vector<Done>&) { return Mapped(kOldCorner); }, 60000, 1000,
                                  false);
  EXPECT_EQ(Text(mapOnly.done), "nothing");
  EXPECT_FALSE(mapOnly.watching);

  ShowWatch placed;
  placed.Placed(0, kAsked);
  Action a = Action::Nothing;
  for (uint32_t t = 0; t < 20000 && a == Action::Nothing; t += 16)
    if (placed.Due(t)) a = placed.Check(t, Mapped(kOldCorner));
  EXPECT_EQ(a, Action::PlaceAgain);
  EXPECT_EQ(placed.Asked(), kAsked);

  ShowWatch lost;
  lost.Placed(0, kAsked);
  for (uint32_t t = 0; t < 20000 && lost.Watching(); t += 16) {
    if (lost.Due(t)) {
      ASSERT_EQ(lost.Check(t, Unmapped(false)), Action::Nothing);
    }
  }
  EXPECT_FALSE(lost.Watching());
}

// When the actions come: a window unmapped or standing wrong for a second is
// asked again, each request given as long.
TEST(ShowWatchTest, RequestsWaitForTheWindowToStandWrong) {
  for (const Manager& manager : {Manager([](uint32_t, const std::vector<Done>&) { return Unmapped(false); }),
                                 Manager([](uint32_t, const std::vector<Done>&) { return Mapped(kFramed); })}) {
    const Followed run = Follow(manager, 60000);
    ASSERT_EQ(run.done.size(), 3u) << Text(run.done);
    EXPECT_GE(run.done[0].at, ShowWatch::kStandingMs);
    EXPECT_LT(run.done[0].at, ShowWatch::kStandingMs + ShowWatch::kCheckMs + 16);
    for (size_t i = 1; i < run.done.size(); ++i) {
      EXPECT_GE(run.done[i].at - run.done[i - 1].at, ShowWatch::kStandingMs);
      EXPECT_LT(run.done[i].at - run.done[i - 1].at, ShowWatch::kStandingMs + ShowWatch::kCheckMs + 16);
    }
  }
}

// The player moves the window through the manager at any moment after it
// first stood where asked: at once, between two looks, or later. It is never
// placed back; a request made before it stood (the manager keeping the old
// corner) stays.
TEST(ShowWatchTest, OnceItStoodThePlayersMoveIsNeverUndone) {
  const PlatformRect moved{40, 60, 808, 1084};
  struct Place {
    const char* what;
    uint32_t at;             // where asked from then
    bool afterPlacingAgain;  // only once asked again
  };
  const std::vector<Place> places = {
      {"places it at once", 0, false},
      {"places it 600 ms late", 600, false},
      {"places it 2.5 s late", 2500, false},
      {"keeps the old corner until asked again", 0, true},
  };
  for (const Place& place : places) {
    for (const uint32_t move : {0u, 16u, 100u, 200u, 300u, 700u, 1500u, 4000u}) {
      SCOPED_TRACE(std::string(place.what) + ", the player's move " + std::to_string(move) + " ms after");
      std::optional<uint32_t> placedAt;
      const Manager manager = [&](uint32_t ms, const std::vector<Done>& done) {
        if (!placedAt && ms >= place.at && (!place.afterPlacingAgain || Count(done, Action::PlaceAgain)))
          placedAt = ms;
        if (!placedAt) return Mapped(kFramed);
        return Mapped(ms >= *placedAt + move + 1 ? moved : kAsked);
      };
      const Followed run = Follow(manager, 30000);
      ASSERT_TRUE(placedAt.has_value());
      EXPECT_FALSE(run.watching);
      for (const Done& d : run.done)
        EXPECT_LT(d.at, *placedAt) << Name(d.action) << " at " << d.at << " ms, placed at " << *placedAt << ": "
                                   << Text(run.done);
    }
  }
}

// Random managers, one a seed: whatever they do, the watch asks each thing at
// most three times, never maps a window a manager holds or keeps away, never
// places a window out of sight, unmapped, in full screen or that stood where
// asked since, and ends once the window stands still in sight.
TEST(ShowWatchTest, RandomManagersNeverMakeItAskWithoutBound) {
  const PlatformRect rects[] = {kAsked, kOldCorner, kFramed};
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const auto any = [&] {
      Seen s;
      s.mapped = chance(60);
      s.managed = chance(70);
      s.held = !s.managed && chance(30);
      s.away = chance(20) || (!s.mapped && (s.managed || s.held));
      s.fullScreen = s.mapped && chance(15);
      s.rect = rects[random() % 3];
      s.placedSince = chance(5);
      return s;
    };
    Seen seen = any();
    const uint32_t calmAt = 2000 + random() % 20000;
    const uint32_t origin = chance(20) ? 0xFFFF0000u + random() % 0x10000u : random();
    ShowWatch watch;
    watch.Shown(origin);
    if (chance(80)) watch.Placed(origin, kAsked);
    size_t maps = 0, places = 0;
    uint32_t t = 0;
    for (; t < calmAt + 30000 && watch.Watching(); t += 16) {
      if (t < calmAt && chance(3)) seen = any();
      if (!watch.Due(origin + t)) continue;
      const Action a = watch.Check(origin + t, seen);
      if (a == Action::MapAgain) {
        ASSERT_FALSE(seen.mapped || seen.managed || seen.held);
        ASSERT_LE(++maps, static_cast<size_t>(ShowWatch::kRequests));
      } else if (a == Action::PlaceAgain) {
        ASSERT_TRUE(seen.mapped && !seen.away && !seen.held && !seen.fullScreen);
        ASSERT_FALSE(seen.rect == kAsked || seen.placedSince);
        ASSERT_LE(++places, static_cast<size_t>(ShowWatch::kRequests));
      }
    }
    // In sight and mapped, or let go and unmapped, it is done with in time;
    // kept away, it is looked at until it comes back.
    const bool settles = (seen.mapped && !seen.away && !seen.held && !seen.fullScreen) ||
                         (!seen.mapped && !seen.managed && !seen.held);
    if (t >= calmAt && settles) {
      EXPECT_FALSE(watch.Watching()) << "still watching " << t - calmAt << " ms after the calm";
      EXPECT_LE(t - calmAt, 2 * ShowWatch::kRequests * (ShowWatch::kStandingMs + ShowWatch::kCheckMs) +
                                ShowWatch::kStandingMs + 2 * ShowWatch::kCheckMs + 16);
    }
  }
}

}  // namespace
