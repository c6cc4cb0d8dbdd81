// The player's own full-screen change told from the program's own request,
// against window managers modelled by when they can be read, when they carry
// out the program's request, and when the player's change shows: quick ones,
// late ones, ones that refuse. Then seeded random sequences of requests and
// changes under managers of random lateness, judged by the program's state.
#include "PlayersChangeWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Seen = PlayersChangeWatch::Seen;

// The program asked for `asked` at 0, from the other state. The manager can
// be read from readableAt, shows the request from doneAt (never, where
// unset), and the player's change from changeAt (none, where unset).
struct Manager {
  uint32_t readableAt = 0;
  std::optional<uint32_t> doneAt = 0;
  std::optional<uint32_t> changeAt;
};

struct Followed {
  std::optional<uint32_t> followedAt;  // ms after the request
  bool followedTo = false;
};

// Pumps every 16 ms for `ms`; the program follows a change the watch calls
// the player's (and so agrees with the window at the next look).
Followed Follow(const Manager& m, bool asked, uint32_t origin, uint32_t ms = 10000) {
  PlayersChangeWatch watch;
  watch.Requested(origin);
  bool programs = asked;
  Followed run;
  for (uint32_t t = 0; t <= ms; t += 16) {
    if (!watch.Due(origin + t)) continue;
    Seen seen;
    seen.readable = t >= m.readableAt;
    const bool done = m.doneAt && t >= *m.doneAt;
    seen.state = done ? asked : !asked;
    if (m.changeAt && t >= *m.changeAt) seen.state = !seen.state;
    if (watch.PlayersChange(origin + t, programs, seen)) {
      programs = seen.state;
      if (!run.followedAt) {
        run.followedAt = t;
        run.followedTo = programs;
      }
    }
  }
  return run;
}

TEST(PlayersChangeWatchTest, TheProgramsRequestWaitsItsMomentAndThePlayersChangeIsFollowed) {
  constexpr uint32_t kBound = 2000;  // from the player's change to the program's count
  struct Row {
    const char* what;
    Manager manager;
    bool followed;
  };
  const std::vector<Row> rows = {
      {"quick: carries out the request at once", {0, 0, {}}, false},
      {"carries out the request late, within the moment", {0, 900, {}}, false},
      {"sets its states late, then carries out the request late", {400, 900, {}}, false},
      {"starved: manages the window after 3 s, and carries out the request right after", {3000, 3200, {}}, false},
      {"quick, the player's change 50 ms after the request", {0, 0, 50}, true},
      {"quick, the player's change 150 ms after the request", {0, 0, 150}, true},
      {"sets its states 300 ms late, the player's change 50 ms after the request", {300, 0, 50}, true},
      {"sets its states 300 ms late, the player's change 150 ms after the request", {300, 0, 150}, true},
      {"carries out the request after 200 ms, the player's change right after", {0, 200, 210}, true},
      {"the player's change long after the request", {0, 0, 6000}, true},
      {"refuses the player's command", {0, 0, {}}, false},
      {"refuses the program's request: the program follows the window", {0, {}, {}}, true},
  };
  for (const bool asked : {false, true}) {
    for (const uint32_t origin : {1000u, 0xFFFFFC00u}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + (asked ? ", full screen asked" : ", windowed asked") +
                     (origin > 1000 ? ", the clock wrapping" : ""));
        const Followed run = Follow(row.manager, asked, origin);
        ASSERT_EQ(run.followedAt.has_value(), row.followed);
        if (!run.followedAt) continue;
        if (row.manager.changeAt) {
          EXPECT_EQ(run.followedTo, !asked);
          EXPECT_GE(*run.followedAt, *row.manager.changeAt);
          EXPECT_LE(*run.followedAt - *row.manager.changeAt, kBound);
        } else {
          // Given the whole moment from the request.
          EXPECT_EQ(run.followedTo, !asked);
          EXPECT_GE(*run.followedAt, PlayersChangeWatch::kPendingMs);
          EXPECT_LE(*run.followedAt, PlayersChangeWatch::kPendingMs + 2 * PlayersChangeWatch::kLookMs);
        }
      }
    }
  }
}

// Once the window has agreed with the program, a change is followed at the
// next look; and a new request of the program's gives the manager its
// moment again.
TEST(PlayersChangeWatchTest, AgreementEndsTheMomentAndARequestStartsItAgain) {
  PlayersChangeWatch watch;
  watch.Requested(0);
  Seen seen{true, false};
  EXPECT_FALSE(watch.PlayersChange(0, false, seen));
  seen.state = true;
  EXPECT_TRUE(watch.PlayersChange(20, false, seen));

  watch.Requested(5000);
  EXPECT_FALSE(watch.PlayersChange(5000, false, seen));
  EXPECT_FALSE(watch.PlayersChange(5000 + PlayersChangeWatch::kPendingMs - 1, false, seen));
  EXPECT_TRUE(watch.PlayersChange(5000 + PlayersChangeWatch::kPendingMs, false, seen));

  // A window that cannot be read is no look at all; the first that can read
  // it, the moment past, gives the manager one look more.
  watch.Requested(10000);
  for (uint32_t t = 10000; t < 20000; t += 250) EXPECT_FALSE(watch.PlayersChange(t, false, Seen{false, true}));
  EXPECT_FALSE(watch.PlayersChange(20000, false, seen));
  EXPECT_FALSE(watch.PlayersChange(20000 + PlayersChangeWatch::kLookMs - 1, false, seen));
  EXPECT_TRUE(watch.PlayersChange(20000 + PlayersChangeWatch::kLookMs, false, seen));

  // Told that the window stood as asked between two looks (the player left
  // full screen right after the manager gave it): the next look's
  // difference is the player's, within the moment.
  watch.Requested(30000);
  watch.Stood();
  EXPECT_TRUE(watch.PlayersChange(30016, true, Seen{true, false}));
}

// Random sequences, one a seed: requests of the program's, each carried out
// by the manager within the moment, readable or not meanwhile, and the
// player's changes, each after the manager has carried out what came
// before. The program's state never leaves its own request but for a
// player's change, and follows each of those within 2 s.
TEST(PlayersChangeWatchTest, RandomSequencesFollowThePlayerAndNothingElse) {
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto upTo = [&](uint32_t most) { return static_cast<uint32_t>(random() % (most + 1)); };
    const uint32_t origin = random() % 4 == 0 ? 0xFFFF0000u + upTo(0xFFFF) : static_cast<uint32_t>(random());

    PlayersChangeWatch watch;
    bool programs = false, window = false;
    uint32_t t = 0;
    for (int event = 0; event < 12; ++event) {
      const bool request = random() % 2 == 0;
      uint32_t readableAt = t, doneAt = t, changeAt = t + upTo(300);
      const bool asked = request ? !programs : programs;
      if (request) {
        programs = asked;
        watch.Requested(origin + t);
        readableAt = t + upTo(400);
        doneAt = t + upTo(PlayersChangeWatch::kPendingMs - 100);
        // The player's change comes after the manager has carried out the
        // request, however soon.
        changeAt = random() % 2 == 0 ? doneAt + upTo(300) : UINT32_MAX;
      }
      const uint32_t end = (changeAt == UINT32_MAX ? t + 2500 : changeAt + 2100) + upTo(3000);
      bool shown = window;
      for (; t < end; t += 16) {
        shown = window;
        if (request && t >= doneAt) shown = asked;
        if (t >= changeAt) shown = !asked;
        if (!watch.Due(origin + t)) continue;
        if (watch.PlayersChange(origin + t, programs, Seen{t >= readableAt, shown})) {
          ASSERT_GE(t, changeAt) << "followed a state the player never made, event " << event;
          programs = shown;
        }
        if (changeAt != UINT32_MAX && t >= changeAt + 2000) {
          ASSERT_EQ(programs, shown) << "the player's change not followed within 2 s, event " << event;
        }
      }
      ASSERT_EQ(programs, shown) << "event " << event;
      window = shown;
    }
  }
}

}  // namespace
