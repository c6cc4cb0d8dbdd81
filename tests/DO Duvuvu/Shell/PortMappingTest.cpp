/*
 * Checks how points and the mouse are mapped between a window, the 640 x 480 logical port shown
 * inside it, and the screen. The picture keeps its shape and is centred in the window, and points
 * are scaled and shifted by that rectangle in both directions. Mouse movement is gathered in
 * gMouseMotion and applied to a kept position, which is limited to the main head. Rectangles are
 * written top, left, bottom, right, and points vertical first.
 */
#include "ShellTestSupport.h"

namespace {

using PortMappingTest = ShellTest;

TEST_F(PortMappingTest, LetterboxOfTheLogicalScreen) {
  struct Case {
    Rect content;
    Rect expected;
  } cases[] = {
      {{0, 0, 1024, 1280}, {32, 0, 992, 1280}},
      {{0, 0, 768, 1024}, {0, 0, 768, 1024}},
      {{50, 60, 530, 700}, {0, 0, 480, 640}},
  };
  for (const Case& c : cases) {
    WindowRef window = MakeMainWindow(c.content);
    Rect r;
    GetPortDisplayRect(&r);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.right, c.expected.right);
    DisposeWindowRef(window);
  }
}

TEST_F(PortMappingTest, PointsMapBetweenWindowAndPort) {
  MakeMainWindow(Rect{0, 0, 1024, 1280});
  // Takes off the 32-row band before scaling: (512 - 32) * 480 / 960 = 240, and 640 * 640 / 1280 =
  // 320.
  const Point port = WindowToPortPoint(Point{512, 640});
  EXPECT_EQ(port.v, 240);
  EXPECT_EQ(port.h, 320);
  const Point back = PortToWindowPoint(port);
  EXPECT_EQ(back.v, 512);
  EXPECT_EQ(back.h, 640);
}

TEST_F(PortMappingTest, PortMouseFollowsThePointer) {
  MakeMainWindow(Rect{100, 200, 868, 1224});  // 1024 x 768 at (200, 100)
  backend.SetGlobalMouse(200 + 512, 100 + 384);
  const Point p = GetPortMouse();
  EXPECT_EQ(p.h, 320);
  EXPECT_EQ(p.v, 240);
}

TEST_F(PortMappingTest, NoWindowOrNoLogicalSizeLeavesPointsAlone) {
  // Starts with other values so that the zeros below must have been written by the call.
  Rect r{1, 2, 3, 4};
  GetPortDisplayRect(&r);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 0);
  const Point p = WindowToPortPoint(Point{512, 640});
  EXPECT_EQ(p.v, 512);
  EXPECT_EQ(p.h, 640);
  MakeMainWindow(Rect{0, 0, 1024, 1280});
  // A zero logical size gives no scale to map by, so points come back unchanged even though a
  // window exists.
  gWindowSizes[0] = WindowSizePair{0, 0};
  GetPortDisplayRect(&r);
  EXPECT_EQ(r.right, 0);
  const Point q = PortToWindowPoint(Point{5, 6});
  EXPECT_EQ(q.v, 5);
  EXPECT_EQ(q.h, 6);
}

TEST_F(PortMappingTest, AccumulatedMouseIsKeptOnTheScreen) {
  BeginMouseDeltaTracking();
  UpdateMousePosition();
  gMouseMotion = MotionAccumulator{-50, 5000};
  const Point p = GetAccumulatedMouse();
  EXPECT_EQ(p.v, 0);
  EXPECT_EQ(p.h, 1279);
  // The kept position is the limited one, not the overshoot: from 1279 a move of -3 gives 1276.
  // The call also uses the motion up.
  gMouseMotion = MotionAccumulator{3000, -3};
  const Point q = GetAccumulatedMouse();
  EXPECT_EQ(q.v, 1023);
  EXPECT_EQ(q.h, 1276);
}

// The main head need not start at (0, 0): the pointer the game keeps, and
// where it puts the system's, stay on that head as it lies.
TEST_F(PortMappingTest, TheMouseIsKeptOnAMainHeadAwayFromTheOrigin) {
  // The first head is the main one: rows 100 to 867 and columns 1280 to 2303.
  backend.SetHeads({PlatformRect{100, 1280, 868, 2304}, PlatformRect{0, 0, 1024, 1280}});
  static std::vector<Point> warps;
  warps.clear();
  gSystemUI.bound = 1;
  // Records the warp instead of moving the pointer. It is given x before y, while Point takes the
  // vertical value first.
  gSystemUI.warpMouseCursorPosition = [](double x, double y) {
    warps.push_back(Point{static_cast<SInt16>(y), static_cast<SInt16>(x)});
  };
  struct Case {
    Point from;
    Point kept;
  };
  const Case cases[] = {
      {{500, 1500}, {500, 1500}},   // on the head
      {{20, 300}, {100, 1280}},     // on the other head: its nearest corner
      {{900, 2400}, {867, 2303}},   // beyond both
      {{-5, -5}, {100, 1280}},
  };
  for (const Case& c : cases) {
    warps.clear();
    WarpMouseTo(c.from);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].h, c.kept.h) << c.from.h << ", " << c.from.v;
    EXPECT_EQ(warps[0].v, c.kept.v) << c.from.h << ", " << c.from.v;

    // From the head's top left corner, where a long move up and left stops.
    BeginMouseDeltaTracking();
    UpdateMousePosition();
    gMouseMotion = MotionAccumulator{-30000, -30000};
    // Called for its effect: it applies the long move, leaving the position at row 100, column
    // 1280, and clears the way for the next motion.
    GetAccumulatedMouse();
    // The distance from that corner to the case's point. For {900, 2400} it is 800 down and 1120
    // right, which is then held at 867 and 2303.
    gMouseMotion = MotionAccumulator{static_cast<SInt16>(c.from.v - 100), static_cast<SInt16>(c.from.h - 1280)};
    const Point p = GetAccumulatedMouse();
    EXPECT_EQ(p.h, c.kept.h) << c.from.h << ", " << c.from.v;
    EXPECT_EQ(p.v, c.kept.v) << c.from.h << ", " << c.from.v;
  }
  // Drops the recording hook so that later tests do not call it.
  gSystemUI = SystemUIBindings{};
}

}  // namespace
