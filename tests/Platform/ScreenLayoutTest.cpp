// What the heads and the work area the display server names make of the main
// display, its usable area and the head a window is on.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "ScreenLayout.h"

// Found by GoogleTest's messages beside the type; this file's own.
static std::ostream& operator<<(std::ostream& out, const PlatformRect& r) {
  return out << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

namespace {

// Two heads side by side, the primary to the right of the other, as
// `xrandr --output DUMMY1 --right-of DUMMY0 --primary` leaves them.
const PlatformRect kLeft{0, 0, 1024, 1280};
const PlatformRect kRightPrimary{0, 1280, 768, 2304};

TEST(ScreenLayoutTest, TheMainDisplayIsThePrimaryHeadWhereverItLies) {
  EXPECT_EQ(MainHead(ScreenLayout{}), PlatformRect{});
  EXPECT_EQ(MainHead(ScreenLayout{{kLeft}, false, {}}), kLeft);
  EXPECT_EQ(MainHead(ScreenLayout{{kRightPrimary, kLeft}, false, {}}), kRightPrimary);
}

TEST(ScreenLayoutTest, TheUsableAreaIsTheWorkAreaWithinTheMainHead) {
  const struct {
    const char* what;
    std::vector<PlatformRect> heads;
    bool hasWorkArea;
    PlatformRect workArea;
    PlatformRect usable;
  } cases[] = {
      {"no work area named", {kLeft}, false, {}, kLeft},
      {"a panel above", {kLeft}, true, {30, 0, 1024, 1280}, {30, 0, 1024, 1280}},
      {"a work area past the head", {kLeft}, true, {0, 100, 900, 2100}, {0, 100, 900, 1280}},
      {"a work area wholly off the head", {kLeft}, true, {2000, 2000, 2010, 2010}, kLeft},
      {"a work area over both heads", {kRightPrimary, kLeft}, true, {30, 0, 1024, 2304}, {30, 1280, 768, 2304}},
      {"a work area over the other head only", {kRightPrimary, kLeft}, true, {0, 0, 1024, 1280}, kRightPrimary},
      {"no heads", {}, true, {0, 0, 10, 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenLayout layout{c.heads, c.hasWorkArea, c.workArea};
    EXPECT_EQ(MainUsableArea(layout), c.usable);
  }
}

// Full screen covers the head a window is on: the one holding the most of
// it, or the main one where its own head has gone.
TEST(ScreenLayoutTest, AWindowsHeadHoldsTheMostOfIt) {
  const PlatformRect small{0, 0, 600, 800};
  const PlatformRect large{0, 0, 1024, 1280};
  const struct {
    const char* what;
    std::vector<PlatformRect> heads;
    PlatformRect window;
    PlatformRect head;
  } cases[] = {
      {"wholly on the other head", {kRightPrimary, kLeft}, {100, 100, 580, 740}, kLeft},
      {"wholly on the primary", {kRightPrimary, kLeft}, {144, 1472, 624, 2112}, kRightPrimary},
      {"more on the other head", {kRightPrimary, kLeft}, {0, 900, 480, 1540}, kLeft},
      {"more on the primary", {kRightPrimary, kLeft}, {0, 1000, 480, 1640}, kRightPrimary},
      {"as much on each: the earlier", {kRightPrimary, kLeft}, {0, 960, 480, 1600}, kRightPrimary},
      {"over both overlapping heads: the larger", {small, large}, {0, 0, 1024, 1280}, large},
      {"inside both: the earlier", {small, large}, {10, 10, 490, 650}, small},
      {"its head gone", {kLeft}, {0, 1280, 768, 2304}, kLeft},
      {"its head gone, the primary elsewhere", {kRightPrimary, kLeft}, {0, 3000, 768, 4024}, kRightPrimary},
      {"an empty window", {kRightPrimary, kLeft}, {100, 100, 100, 100}, kRightPrimary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HeadOf(ScreenLayout{c.heads, false, {}}, c.window), c.head);
  }
}

TEST(ScreenLayoutTest, AWindowLiesWithinAHeadOnlyWhollyInsideIt) {
  EXPECT_TRUE(LiesWithin(kLeft, kLeft));
  EXPECT_TRUE(LiesWithin({100, 100, 580, 740}, kLeft));
  EXPECT_FALSE(LiesWithin({0, 0, 1024, 1281}, kLeft));
  EXPECT_FALSE(LiesWithin({-1, 0, 1023, 1280}, kLeft));
  EXPECT_FALSE(LiesWithin(kLeft, {0, 0, 600, 800}));
  EXPECT_FALSE(LiesWithin(kRightPrimary, kLeft));
}

}  // namespace
