/*
 * Checks the calls that go through the function table gDisplayHooks: with an empty slot a call
 * gives a fixed answer or does nothing, and with a filled one it passes its arguments on and
 * narrows some answers. The table is one global, so the fixture saves it, clears it before a test
 * and puts it back afterwards. The hooks set here capture nothing, so what they see goes into
 * gSeen or a static variable, which the test reads after the call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DisplayHooks.h"
#include "Memory.h"
#include "PixMap.h"
#include "ResultCodes.h"

namespace {

class DisplayHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gDisplayHooks;
    gDisplayHooks = DisplayHookTable{};
  }
  void TearDown() override { gDisplayHooks = saved_; }

 private:
  DisplayHookTable saved_;
};

struct Seen {
  int calls = 0;
  SInt32 depth = 0;
  SInt32 width = 0;
  SInt32 height = 0;
  UInt32 value = 0;
  void* pointer = nullptr;
} gSeen;

TEST_F(DisplayHooksTest, EmptySlotsGiveTheirFixedAnswers) {
  // No real handle: with the slots empty nothing may follow this pointer.
  PixMapHandle pm = reinterpret_cast<PixMapHandle>(0x10);
  EXPECT_EQ(FindPixMapGWorld(pm), nullptr);
  EXPECT_EQ(FindPixMapAlpha(pm), nullptr);
  EXPECT_EQ(MakeWindowWorld(nullptr, 32, 640, 480), nullptr);
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(InMenuMode(), 0);
  EXPECT_EQ(DisplayHookSlot13(7), 0);
  // The rest answer nothing: with their slots empty they do nothing, keep
  // no state of their own and fill no slot.
  RestoreBrightness();
  SetPortToPixMap(pm);
  SetFullScreen(1);
  EnterMenuMode();
  LeaveMenuMode();
  DisplayHookSlot14();
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(InMenuMode(), 0);
  const DisplayHookTable empty{};
  // Comparing the bytes of the whole table covers the slots this test does not name.
  EXPECT_EQ(std::memcmp(&gDisplayHooks, &empty, sizeof empty), 0);
}

TEST_F(DisplayHooksTest, SetSlotsGetTheirArgumentsUnchanged) {
  gSeen = Seen{};
  gDisplayHooks.makeWindowWorld = [](WindowRef window, SInt32 depth, SInt32 width, SInt32 height) -> GWorldPtr {
    gSeen.pointer = window;
    gSeen.depth = depth;
    gSeen.width = width;
    gSeen.height = height;
    return reinterpret_cast<GWorldPtr>(0x1234);
  };
  gDisplayHooks.setFullScreen = [](UInt32 on) { gSeen.value = on; };
  gDisplayHooks.isFullScreen = []() -> UInt32 { return 0x301; };  // the low byte answers
  gDisplayHooks.findPixMapGWorld = [](PixMapHandle pm) -> GWorldPtr {
    gSeen.pointer = pm;
    return reinterpret_cast<GWorldPtr>(0x99);
  };
  gDisplayHooks.reserved13 = [](UInt32 v) -> UInt32 { return v + 0x100; };
  gDisplayHooks.inMenuMode = []() -> SInt32 { return 1; };

  auto window = reinterpret_cast<WindowRef>(0xABCDEF012345);
  EXPECT_EQ(MakeWindowWorld(window, 32, 1024, -2), reinterpret_cast<GWorldPtr>(0x1234));
  EXPECT_EQ(gSeen.pointer, window);
  EXPECT_EQ(gSeen.depth, 32);
  EXPECT_EQ(gSeen.width, 1024);
  EXPECT_EQ(gSeen.height, -2);
  // 0xF0 is 240; taken as a signed byte it is 240 - 256 = -16.
  EXPECT_EQ(MakeWindowWorld(window, 0xF0, 1, 1), reinterpret_cast<GWorldPtr>(0x1234));
  EXPECT_EQ(gSeen.depth, -16);  // the depth byte is sign-extended
  SetFullScreen(255);
  EXPECT_EQ(gSeen.value, 255u);  // and the switch zero-extended
  // The hook gives 0x301, whose low byte is 0x01, so the answer is 1 and not 769.
  EXPECT_EQ(IsFullScreen(), 1);
  auto pm = reinterpret_cast<PixMapHandle>(0x7777);
  EXPECT_EQ(FindPixMapGWorld(pm), reinterpret_cast<GWorldPtr>(0x99));
  EXPECT_EQ(gSeen.pointer, pm);
  // The hook returns 5 + 0x100 = 0x105, and 5 comes back.
  EXPECT_EQ(DisplayHookSlot13(5), 5);
  EXPECT_EQ(InMenuMode(), 1);
}

TEST_F(DisplayHooksTest, ReleasePixMapWithoutAHookFreesPixelsAndHandle) {
  auto pm = reinterpret_cast<PixMapHandle>(NewHandleBlockClear(sizeof(PixMap)));
  ASSERT_NE(pm, nullptr);
  (*pm)->baseAddr = NewPtrBlock(400);
  // A second copy, because ReleasePixMap sets the caller's variable to null; pm keeps the old
  // value to ask about afterwards.
  PixMapHandle caller = pm;
  ReleasePixMap(&caller);
  EXPECT_EQ(caller, nullptr);
  EXPECT_EQ(GetHandleBlockSize(reinterpret_cast<Handle>(pm)), kErrBadHandle);  // gone (ASan: no leak)

  auto bare = reinterpret_cast<PixMapHandle>(NewHandleBlockClear(sizeof(PixMap)));
  ReleasePixMap(&bare);  // no pixels
  EXPECT_EQ(bare, nullptr);
}

TEST_F(DisplayHooksTest, ReleasePixMapHandsThePointerToTheHook) {
  static PixMapHandle* seen = nullptr;
  gDisplayHooks.releasePixMap = [](PixMapHandle* p) { seen = p; };
  // With a hook set the release is left wholly to it: this made-up handle must be neither followed
  // nor set to null.
  PixMapHandle pm = reinterpret_cast<PixMapHandle>(0x55);
  ReleasePixMap(&pm);
  EXPECT_EQ(seen, &pm);
  EXPECT_EQ(pm, reinterpret_cast<PixMapHandle>(0x55));
}

}  // namespace
