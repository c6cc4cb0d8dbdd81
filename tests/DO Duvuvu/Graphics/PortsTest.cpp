/*
 * Checks the port stack, the plain pixel-map maker, and the engine's graphics start-up and
 * shut-down. Port and pixmap tests share a fixture that resets the stack, the pixmap list and the
 * display hooks before each test. Fatal errors, start-up and shut-down run in a child process,
 * because they end the process or leave engine globals changed. The parent then judges the child
 * by its exit status and stderr, so a failed check inside a child exits with a number that tells
 * which check it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppGlobals.h"
#include "Bundle.h"
#include "Memory.h"
#include "PixMapDrawing.h"
#include "Ports.h"
#include "PortsTestSupport.h"
#include "ResultCodes.h"
#include "Sys.h"
#include "System.h"

namespace {

using portstest::ExpectFatalBox;
using PortStack = portstest::PortsTest;
using PlainMakePixMap = portstest::PortsTest;

// The first push saves a and the second saves b. Peeking leaves the stack as it was, so the two
// pops still bring back b and then a.
TEST_F(PortStack, PushAndPopRestoreTheCurrentPort) {
  const Rect bounds{0, 0, 4, 4};
  GWorldPtr a = UseNewWorld(16, bounds);
  PushPort();
  GWorldPtr b = UseNewWorld(16, bounds);
  PushPort();
  GWorldPtr peeked = nullptr;
  // Starts non-null so that the nullptr found afterwards must have been written by PeekPort.
  void* device = reinterpret_cast<void*>(1);
  ASSERT_EQ(PeekPort(&peeked, &device), 1);
  EXPECT_EQ(peeked, b);
  EXPECT_EQ(device, nullptr);
  // b is already current here, so without this a pop that restored nothing would still pass.
  SetCurrentPort(nullptr);
  PopPort();
  GWorldPtr current = nullptr;
  GetCurrentPort(&current, nullptr);
  EXPECT_EQ(current, b);
  PopPort();
  GetCurrentPort(&current, nullptr);
  EXPECT_EQ(current, a);
  DestroyGWorld(a);
  DestroyGWorld(b);
}

// The two made-up addresses are only compared, to show that a peek returning 0 leaves both outputs
// untouched.
TEST_F(PortStack, PeekOnAnEmptyStackWritesNothing) {
  GWorldPtr port = reinterpret_cast<GWorldPtr>(0x10);
  void* device = reinterpret_cast<void*>(0x20);
  EXPECT_EQ(PeekPort(&port, &device), 0);
  EXPECT_EQ(port, reinterpret_cast<GWorldPtr>(0x10));
  EXPECT_EQ(device, reinterpret_cast<void*>(0x20));
}

TEST_F(PortStack, The129thPushIsFatal) {
  ExpectFatalBox(
      [] {
        for (int i = 0; i < 128; ++i) PushPort();
        // Reaches stderr only if the first 128 pushes returned. Without it, a box raised by an
        // earlier push would satisfy the test too.
        std::fputs("[128 pushed]\n", stderr);
        PushPort();
      },
      "", "Error: GWorld stack is full!", "[128 pushed]");
}

TEST_F(PortStack, PoppingAnEmptyStackIsFatal) { ExpectFatalBox([] { PopPort(); }, "PopPort()", "Error: GWorld stack is empty!"); }

TEST_F(PortStack, LockingLooksTheBlockUp) {
  GWorldPtr world = UseNewWorld(16, Rect{0, 0, 2, 2});
  EXPECT_EQ(LockPixMapMemory(world), 0);
  EXPECT_EQ(UnlockPixMapMemory(world->portPixMap), 0);
  // The address of a local is not an allocator block, so the lookup has to refuse it.
  int notABlock = 0;
  EXPECT_EQ(LockPixMapMemory(&notABlock), kErrBadHandle);
  DestroyGWorld(world);
}

TEST_F(PlainMakePixMap, DepthsBecome16Or32AndBoundsMoveToTheOrigin) {
  struct Case {
    UInt8 depth;
    SInt16 expected;
  } cases[] = {{1, 16}, {8, 16}, {16, 16}, {24, 32}, {32, 32}};
  // Rows run from 10 to 30 and columns from 20 to 60, giving 20 rows of 40 pixels. At 16 bits a
  // row takes 80 bytes and the block 1600; at 32 bits they are 160 and 3200.
  const Rect bounds{10, 20, 30, 60};
  for (const Case& c : cases) {
    PixMapHandle pm = nullptr;
    ASSERT_EQ(MakePixMap(c.depth, &pm, &bounds, 0, 0, 0), 0);
    ASSERT_NE(pm, nullptr);
    const PixMap* p = *pm;
    EXPECT_EQ(p->pixelDepth, c.expected) << int(c.depth);
    EXPECT_EQ(p->pixelFormat, static_cast<UInt32>(c.expected));
    EXPECT_EQ(p->cmpSize, c.expected == 32 ? 8 : 5);
    // The top bit is a flag kept beside the row length, so 80 bytes reads as 0x8050. Code stepping
    // through rows must mask it off first.
    EXPECT_EQ(p->rowBytes, 0x8000 | (40 * c.expected / 8));
    EXPECT_EQ(p->bounds.top, 0);
    EXPECT_EQ(p->bounds.left, 0);
    EXPECT_EQ(p->bounds.bottom, 20);
    EXPECT_EQ(p->bounds.right, 40);
    EXPECT_EQ(p->hRes, 72u);
    EXPECT_EQ(GetPtrBlockSize(p->baseAddr), 20 * 40 * c.expected / 8);
    ReleasePixMap(&pm);
    EXPECT_EQ(pm, nullptr);
  }
}

TEST_F(PlainMakePixMap, EraseFillsWithWhite) {
  const Rect bounds{0, 0, 3, 5};
  PixMapHandle pm = nullptr;
  ASSERT_EQ(MakePixMap(16, &pm, &bounds, 0, 0, 1), 0);
  const auto* pixels = reinterpret_cast<const UInt16*>((*pm)->baseAddr);
  // Five pixels fill a 10-byte row with no padding, so the 15 pixels can be read as one run.
  // 0x7FFF is all three five-bit channels at full.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pixels[i], 0x7FFF) << i;
  ReleasePixMap(&pm);
}

TEST_F(PlainMakePixMap, SizesBeyondTheAllocatorAreAMemoryError) {
  // 32767 x 20000 at 32 bits is about 2.6 GB; rows of 131068 bytes do not fit
  // 15 bits either.
  const Rect huge{0, 0, 20000, 32767};
  // Starts non-null to show that a failed call clears the handle.
  PixMapHandle pm = reinterpret_cast<PixMapHandle>(1);
  EXPECT_EQ(MakePixMap(32, &pm, &huge, 0, 0, 1), kErrMemFull);
  EXPECT_EQ(pm, nullptr);
}

TEST(EngineGraphics, DefaultColorsAndGreyRamps) {
  auto child = testsupport::RunInChild([] {
    gUseBundle = 0;
    EngineSettings[kSettingDepth] = 16;
    InitGWorldStack();
    InitEngineGraphics();
    const UInt8 bytes[16] = {0, 32, 64, 96, 128, 160, 192, 224, 31, 63, 95, 127, 159, 191, 223, 255};
    // Exit statuses 10 to 25 give the index of the first wrong byte.
    for (int i = 0; i < 16; ++i)
      if (GreyRampBytes[i] != bytes[i]) std::exit(10 + i);
    // The ramp falls by 4369 a step, so entry 15 is 65535 - 15 x 4369 = 0.
    if (GreyRampPixels[0] != 0x7FFF || GreyRampPixels[15] != 0) std::exit(30);
    // 65535 - 4369 x 8 = 30583: top five bits 14.
    if (GreyRampPixels[8] != (14 << 10 | 14 << 5 | 14)) std::exit(31);
    if (DefaultColors.white.red != 65535 || DefaultColors.grey.green != 32768 || DefaultColors.extra[2] != 65535)
      std::exit(32);
    if (EngineGraphics.tickRate != 60 || !EngineGraphics.ranOnce) std::exit(33);
    DeviceHandle device = GetMainDeviceHandle();
    if (!device || device != mainDEVICE || (*device)->type != 2) std::exit(34);
    // A second run changes nothing.
    GreyRampBytes[0] = 99;
    InitEngineGraphics();
    // A run that refilled the ramp would have put 0 back in this entry.
    if (GreyRampBytes[0] != 99) std::exit(35);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
}

TEST(EngineGraphics, StartUpKeepsThisProcessSerial) {
  auto child = testsupport::RunInChild([] {
    gUseBundle = 0;
    InitGWorldStack();
    EngineGraphics.processSerial = ProcessSerialNumber{77, 77};
    InitEngineGraphics();
    ProcessSerialNumber current{};
    GetCurrentProcessSerial(&current);
    Boolean same = 0;
    SameProcessSerial(&EngineGraphics.processSerial, &current, &same);
    std::exit(same ? 0 : 3);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
}

// Run from a bundle, shut-down asks the catalogue of the bundle folder that
// the start-up activated: flag2 is cleared when it answers (the file layer
// answers for any folder it can name), kept when no bundle folder is held;
// the bundle's folder objects are released.
TEST(EngineGraphics, ShutdownAsksTheBundleFoldersCatalogue) {
  for (bool activated : {true, false}) {
    SCOPED_TRACE(activated ? "activated" : "never activated");
    testsupport::TempDir dir;
    const std::string bundle = dir / "Kestrova";
    // create_directory makes one level at a time, so parents must be listed before their children.
    for (const char* sub : {"", "/Contents", "/Contents/MacOS", "/Contents/Resources", "/Contents/Resources/Fonts"})
      ASSERT_TRUE(std::filesystem::create_directory(bundle + sub)) << sub;
    ASSERT_TRUE(testsupport::WriteFile(bundle + "/Contents/MacOS/Kestrova", "#!"));
    auto child = testsupport::RunInChild([&] {
      SetExecutablePathForTesting(bundle + "/Contents/MacOS/Kestrova");
      gUseBundle = 1;
      // Only the activated pass loads the bundle. Status 3 marks a failed set-up, apart from the
      // shut-down failures 4 and 5.
      if (activated && (ActivateBundleResources(nullptr) != noErr || !GetBundleFolderURL())) std::exit(3);
      EngineGraphics.flag2 = 1;
      // The argument 1 makes the call return, so the checks below can run.
      ShutdownApplication(1);
      if (GetBundleFolderURL()) std::exit(4);
      std::exit(EngineGraphics.flag2 == (activated ? 0 : 1) ? 0 : 5);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
  }
}

// Status 7 is reached only when ShutdownApplication returns, which separates a kept process from
// one that ended with 0.
TEST(EngineGraphics, ShutdownEndsWithStatusZeroUnlessKeptRunning) {
  auto kept = testsupport::RunInChild([] {
    gUseBundle = 0;
    ShutdownApplication(1);
    std::exit(7);
  });
  EXPECT_EQ(kept.exitStatus, 7);
  auto ended = testsupport::RunInChild([] {
    gUseBundle = 0;
    ShutdownApplication(0);
    std::exit(7);
  });
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.exitStatus, 0);
}

}  // namespace
