/*
 * Exercises the list that ties a pixel map handle to its drawing world, alpha map, names and
 * flags. The tests create a map, look its entry up through the handle, draw or change something,
 * and destroy it through the address of the handle variable, which comes back null. They share
 * process-wide state: the list itself, the current port and the engine globals. Leak checks
 * compare list and memory counts from before and after the work.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "AppGlobals.h"
#include "GraphicsStartup.h"
#include "MainWindow.h"
#include "Memory.h"
#include "PixMapDrawing.h"
#include "PixMapList.h"
#include "PortsTestSupport.h"
#include "ResultCodes.h"
#include "Windows.h"

namespace {

using portstest::ExpectFatalBox;
using portstest::Pixel16;
using portstest::Pixel32;
using PixMapList = portstest::PortsTest;

bool Aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

UInt32 PtrBlocks() { return GeneralMemoryRegistry().PtrBlockCountForTesting(); }
UInt32 Handles() { return GeneralMemoryRegistry().HandleCountForTesting(); }

TEST_F(PixMapList, OwnMemoryRowsHoldWhole32PixelGroups) {
  struct Case {
    SInt32 depth;
    Rect bounds;
    UInt16 rowBytes;
  } cases[] = {
      {16, {10, 20, 30, 60}, 128},
      {16, {0, 0, 4, 100}, 256},
      {32, {0, 0, 4, 33}, 256},
      {32, {0, 0, 1, 32}, 128},
  };
  // Widths round up to a multiple of 32 pixels before they become bytes: columns 20 to 60 are 40
  // pixels, which round to 64, and at 2 bytes each give 128. At depth 32 a width of 33 rounds to
  // 64 pixels and 256 bytes, while 32 stays at 128.
  for (const Case& c : cases) {
    PixMapHandle pm = nullptr;
    ASSERT_EQ(CreatePixMap(c.depth, &pm, &c.bounds, 0, 1, 1), 0);
    ASSERT_NE(pm, nullptr);
    const PixMap* p = *pm;
    // The top bit is a flag kept in the same field as the row length, so code that steps through
    // rows must mask it off first.
    EXPECT_EQ(p->rowBytes, 0x8000 | c.rowBytes) << c.depth << " x " << c.bounds.right;
    EXPECT_EQ(p->bounds.top, c.bounds.top);
    EXPECT_EQ(p->bounds.left, c.bounds.left);
    EXPECT_EQ(p->bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(p->bounds.right, c.bounds.right);
    EXPECT_TRUE(Aligned32(p->baseAddr));
    PixMapListEntry* entry = FindPixMapEntry(pm);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ownsMemory, 1);
    EXPECT_EQ(GetPixMapGWorld(pm), entry->world);
    DestroyPixMap(&pm);
    EXPECT_EQ(pm, nullptr);
  }
}

TEST_F(PixMapList, ErasedPixMapsAreWhiteAndNamedUnnamed) {
  const Rect bounds{0, 0, 2, 3};
  PixMapHandle pm = nullptr;
  ASSERT_EQ(CreatePixMap(16, &pm, &bounds, 1, 0, 1), 0);
  // Column 2 of row 1 is the last pixel of this 3 by 2 map, so the erase has to reach the far
  // corner; 0x7FFF is 31 in each of the three 5-bit channels.
  EXPECT_EQ(Pixel16(GetPixMapGWorld(pm), 2, 1), 0x7FFF);
  Str255 name;
  ASSERT_EQ(GetPixMapName(pm, name), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "(unnamed pixmap)");
  DestroyPixMap(&pm);
}

TEST_F(PixMapList, CreatePixMap2AndDestroyLeaveTheListAsItWas) {
  InstallPixMapHooks();
  // Taken after the hooks go in, so whatever installing them allocates is not counted as a leak.
  const UInt32 items = pixmapLIST->itemCount;
  const UInt32 blocks = PtrBlocks();
  const UInt32 handles = Handles();
  const Rect bounds{0, 0, 8, 8};
  PixMapHandle pm = nullptr;
  ASSERT_EQ(CreatePixMap2(16, &pm, &bounds, 1, 1, 1), 0);
  PixMapHandle alpha = GetPixMapAlpha(pm);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ((*alpha)->pixelDepth, 8);
  // The map and its alpha map are two separate entries, and one release has to remove both.
  EXPECT_EQ(pixmapLIST->itemCount, items + 2);
  ReleasePixMap(&pm);
  EXPECT_EQ(pm, nullptr);
  EXPECT_EQ(pixmapLIST->itemCount, items);
  EXPECT_EQ(FindPixMapEntry(alpha), nullptr);
  EXPECT_EQ(PtrBlocks(), blocks);
  EXPECT_EQ(Handles(), handles);
}

TEST_F(PixMapList, NamesLongerThan31ReadBackAsMinusOne) {
  const Rect bounds{0, 0, 1, 1};
  PixMapHandle pm = nullptr;
  ASSERT_EQ(CreatePixMap(16, &pm, &bounds, 1, 0, 0), 0);
  const unsigned char longName[] = "\050abcdefghijabcdefghijabcdefghijabcdefghij";
  SetPixMapName(pm, longName);
  Str255 out;
  // The filler shows that a refused read leaves the start of the caller's buffer as it was, length
  // byte included.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(GetPixMapName(pm, out), -1);
  EXPECT_EQ(out[0], 0x5A);
  EXPECT_EQ(out[1], 0x5A);
  const unsigned char pict[] = "\004logo";
  SetPixMapPictName(pm, pict);
  ASSERT_EQ(GetPixMapPictName(pm, out), 0);
  EXPECT_EQ(std::memcmp(out, pict, 5), 0);
  SetPixMapInUse(pm, 1);
  SetClutUpdate(pm, 1);
  EXPECT_EQ(GetInUse(pm), 1);
  EXPECT_EQ(GetClutUpdate(pm), 1);
  DestroyPixMap(&pm);
}

TEST_F(PixMapList, AFailingOwnBlockIsAMemoryErrorWithoutLeaks) {
  const UInt32 items = pixmapLIST->itemCount;
  const UInt32 blocks = PtrBlocks();
  const UInt32 handles = Handles();
  const Rect bounds{0, 0, 16, 16};
  // Starts non-null so that the check below proves a failed create clears the caller's variable.
  PixMapHandle pm = reinterpret_cast<PixMapHandle>(1);
  FailNextPixMapBlockForTesting();
  EXPECT_EQ(CreatePixMap(16, &pm, &bounds, 0, 1, 1), kErrMemFull);
  EXPECT_EQ(pm, nullptr);
  // A request no allocator can hold, and rows wider than 15 bits.
  const Rect huge{0, 0, 20000, 32767};
  // 32767 pixels round up to 32768, or 131072 bytes a row; 20000 such rows take 2,621,440,000
  // bytes, more than a signed 32-bit size can hold.
  pm = reinterpret_cast<PixMapHandle>(1);
  EXPECT_EQ(CreatePixMap(32, &pm, &huge, 0, 1, 1), kErrMemFull);
  EXPECT_EQ(pm, nullptr);
  // Just two rows, so the block would be small, but 9000 pixels at 4 bytes need at least 36000
  // bytes a row, and 15 bits stop at 32767.
  const Rect wide{0, 0, 2, 9000};
  pm = reinterpret_cast<PixMapHandle>(1);
  EXPECT_EQ(CreatePixMap(32, &pm, &wide, 0, 0, 0), kErrMemFull);
  EXPECT_EQ(pm, nullptr);
  EXPECT_EQ(pixmapLIST->itemCount, items);
  EXPECT_EQ(PtrBlocks(), blocks);
  EXPECT_EQ(Handles(), handles);
  // CreatePixMap2 hands the error on.
  InstallPixMapHooks();
  pm = reinterpret_cast<PixMapHandle>(1);
  FailNextPixMapBlockForTesting();
  EXPECT_EQ(CreatePixMap2(16, &pm, &bounds, 0, 1, 1), kErrMemFull);
  EXPECT_EQ(pm, nullptr);
}

// Setting the fourth argument turns the error return into a fatal box. The fifth decides which
// text appears here: 1 makes the map allocate its own block, whose failure names "mem", while 0
// takes the other path and reports -108.
TEST_F(PixMapList, MustSucceedTurnsFailuresFatal) {
  ExpectFatalBox(
      [] {
        const Rect bounds{0, 0, 16, 16};
        PixMapHandle pm = nullptr;
        FailNextPixMapBlockForTesting();
        CreatePixMap(16, &pm, &bounds, 1, 1, 1);
      },
      "", "Error: CreatePixMap() failed because \"mem\" is nil.");
  ExpectFatalBox(
      [] {
        const Rect huge{0, 0, 20000, 32767};
        PixMapHandle pm = nullptr;
        CreatePixMap(32, &pm, &huge, 1, 0, 0);
      },
      "-108", "Error: CreatePixMap() failed.");
}

TEST_F(PixMapList, HooksRouteMakeAndReleaseThroughTheList) {
  const Rect bounds{0, 0, 4, 4};
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  EXPECT_EQ(FindPixMapGWorld(port->portPixMap), nullptr);  // slot 3 empty
  InstallPixMapHooks();
  PixMapHandle pm = nullptr;
  ASSERT_EQ(MakePixMap(16, &pm, &bounds, 1, 1, 1), 0);
  ASSERT_NE(FindPixMapEntry(pm), nullptr);
  GWorldPtr world = FindPixMapGWorld(pm);
  EXPECT_EQ(world->portPixMap, pm);
  SetPortToPixMap(pm);
  GetCurrentPort(&port, nullptr);
  EXPECT_EQ(port, world);
  EXPECT_EQ(FindPixMapAlpha(pm), nullptr);
  ReleasePixMap(&pm);
  EXPECT_EQ(pm, nullptr);
}

TEST_F(PixMapList, SettingThePortToAPixMapAnswersItsWorld) {
  InstallPixMapHooks();
  const Rect bounds{0, 0, 4, 4};
  PixMapHandle pm = nullptr;
  ASSERT_EQ(MakePixMap(16, &pm, &bounds, 1, 1, 1), 0);
  GWorldPtr world = GetPixMapGWorld(pm);
  // Clearing the port first means the match below can come only from SetPortToPixMapGWorld.
  SetCurrentPort(nullptr);
  EXPECT_EQ(SetPortToPixMapGWorld(pm), world);
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  EXPECT_EQ(port, world);
  ReleasePixMap(&pm);
}

TEST_F(PixMapList, WindowWorldsKeepTheirOwnPixels) {
  InstallGraphicsDisplayServices();
  InstallPixMapHooks();
  WindowRef fakeWindow = WindowFromId(77);
  GWorldPtr world = CreateWindowWorld(fakeWindow, 32, 640, 480);
  ASSERT_NE(world, nullptr);
  PixMapListEntry* entry = FindPixMapEntry(world->portPixMap);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->sharesWindowPixels, 0);
  EXPECT_EQ(entry->savedWorld, nullptr);
  EXPECT_NE((*world->portPixMap)->baseAddr, (*GetWindowManagerPort()->portPixMap)->baseAddr);
  // Every pixel lies in the world's own block (ASan checks the fill).
  SetCurrentPort(world);
  const ColorRGB red{65535, 0, 0};
  world->foreColor = red;
  const Rect all{0, 0, 480, 640};
  FillRectForeColor(&all);
  EXPECT_EQ(Pixel32(world, 639, 479), 0x00FF0000u);
  EXPECT_EQ(ShareWindowPixels(&world, fakeWindow), 0);
  DisposeWindowWorld(&world);
  EXPECT_EQ(world, nullptr);
}

TEST_F(PixMapList, TheBuildPixMapAndTheWindowPortAreFound) {
  InstallGraphicsDisplayServices();
  GWorldPtr windowPort = GetWindowManagerPort();
  WindowRef saved = gMainWindow;
  gMainWindow = WindowFromId(5);
  EXPECT_EQ(GetPixMapGWorld(windowPort->portPixMap), windowPort);
  gMainWindow = saved;

  GWorldPtr built = UseNewWorld(16, Rect{0, 0, 2, 2});
  buildWORLD = built;
  buildPMAP = built->portPixMap;
  const UInt8 owns = EngineSettings[kSettingGameOwnsScreen];
  EngineSettings[kSettingGameOwnsScreen] = 1;
  EXPECT_EQ(GetPixMapGWorld(buildPMAP), built);
  // The globals let go of the world before it is destroyed, so they never hold a dangling pointer.
  // The checks above are EXPECTs, which do not leave the test early, so these lines run even when
  // one of them fails.
  EngineSettings[kSettingGameOwnsScreen] = owns;
  buildWORLD = nullptr;
  buildPMAP = nullptr;
  DestroyGWorld(built);
}

// The Get calls here and the destroy treat an unlisted handle as fatal, whereas FindPixMapEntry
// and FindPixMapGWorld answer null. 0x1000 merely serves as a handle that is not in the list.
TEST_F(PixMapList, UnlistedPixMapsAreFatal) {
  ExpectFatalBox([] { GetPixMapAlpha(reinterpret_cast<PixMapHandle>(0x1000)); }, "GetPixMapAlpha()",
                 "Error: Pixmap was not located in the list!");
  ExpectFatalBox([] { GetInUse(reinterpret_cast<PixMapHandle>(0x1000)); }, "GetInUse()",
                 "Error: That pixmap was not in the list.");
  ExpectFatalBox(
      [] {
        PixMapHandle pm = reinterpret_cast<PixMapHandle>(0x1000);
        DestroyPixMap(&pm);
      },
      "DestroyPixMap()", "Error: Pixmap was not located in the list!");
  ExpectFatalBox(
      [] {
        gMainWindow = nullptr;
        GetPixMapGWorld(reinterpret_cast<PixMapHandle>(0x1000));
      },
      "", "Error: GetPixMapGWorld() failed.");
}

}  // namespace
