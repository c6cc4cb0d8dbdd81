/*
 * Tests of the set-up functions and dispatchers for the plain blitters. A set-up function takes
 * map handles, rects, mode, colour and tables, and returns either nothing or a table slot with the
 * kernel's arguments; the dispatcher takes the same request and draws. The tests read the slot and
 * arguments directly, and where the drawing matters they also run the dispatcher and compare the
 * destination's pixels. A request that is refused gives an empty result and leaves the destination
 * as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlitDispatch.h"
#include "BlitExtended.h"
#include "BlitSetup.h"
#include "BlitTestMaps.h"
#include "BlitVariants.h"

namespace {

using blittest::MakeMap;
using blittest::On;

// One map serves as source and destination, since a colour fill takes its pixels from the colour.
// The rect from 2 to 6 gives a width of 4, and dstEnd lies four whole rows past dstStart, so it
// counts rows by dstRowPixels and not by the width.
TEST(BlitDispatch, FillSelectsTheColourSlot) {
  auto map = MakeMap(16, 10, 10, 0x1234);
  const Rect r = On(*map, 2, 2, 6, 6);
  auto setup = SetUpCOPY16(map->handle(), map->handle(), nullptr, &r, &r, nullptr, 0, 0x4321,
                           nullptr, nullptr, 0, 0, 0, nullptr);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->slot, kBlitFlagColor);
  EXPECT_EQ(setup->args.color, 0x4321u);
  EXPECT_EQ(setup->args.width, 4u);
  EXPECT_EQ(setup->args.dstEnd - setup->args.dstStart, 4 * static_cast<ptrdiff_t>(setup->args.dstRowPixels));
}

// With a colour and a table together the set-up looks the colour up once, 255 - 5 = 250, and
// passes no table on. Nothing is then left for mode 3 to test per pixel, so it becomes mode 1 and
// 19 becomes 17.
TEST(BlitDispatch, LookupWithColourFoldsTheColourAndRewritesMode3) {
  auto src = MakeMap(8, 4, 1, 9);
  auto dst = MakeMap(8, 4, 1, 0);
  std::vector<UInt8> lookup(256);
  for (int i = 0; i < 256; ++i) lookup[i] = static_cast<UInt8>(255 - i);
  const Rect sr = On(*src, 0, 0, 4, 1), dr = On(*dst, 0, 0, 4, 1);
  struct Case {
    // in is the mode requested and out the mode the arguments must carry. 7 and 35 come out as 3
    // does, and 0xFFFFFFFF as 19 does.
    BlitMode in, out;
  } cases[] = {{3, 1}, {19, 17}, {0, 0}, {7, 1}, {35, 1}, {0xFFFFFFFF, 17}};
  for (const Case& c : cases) {
    auto setup = SetUpCOPY8(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, c.in, 5,
                            lookup.data(), nullptr, 0, 0, 0, nullptr);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->slot, kBlitFlagColor);
    EXPECT_EQ(setup->args.color, 250u);
    EXPECT_EQ(setup->args.lookupTable, nullptr);
    EXPECT_EQ(setup->args.mode, c.out) << "mode " << c.in;
  }
  // The source holds 9, whose table entry is 246, so 250 in all four pixels shows that the colour
  // was drawn and the source ignored.
  COPY8(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 3, 5, lookup.data(), nullptr, 0,
        0, 0, nullptr);
  EXPECT_EQ(blittest::Pixels(*dst, 0, 0, 4, 1), (std::vector<UInt32>(4, 250)));
}

// The dispatchers as one kind of call: mode 0, no mask, clip, tint or turn.
using WideColourDraw = void (*)(PixMapHandle, PixMapHandle, const Rect*, const Rect*, UInt32, const void*);

// The dispatcher is a template argument because the 8-bit and 16-bit ones take different table
// pointer types and cannot share one function pointer. Pixel must match the dispatcher's depth,
// since the cast from void hides a mismatch.
template <typename Pixel, auto kDispatch>
void DrawPlain(PixMapHandle s, PixMapHandle d, const Rect* sr, const Rect* dr, UInt32 color, const void* table) {
  kDispatch(s, d, nullptr, sr, dr, nullptr, 0, color, static_cast<const Pixel*>(table), nullptr, 0, 0, 0, nullptr);
}

// The extended dispatchers take a tint where the plain ones take a translucency table, and two
// more arguments at the end for the alpha map and its rect. All of these are null here.
template <auto kDispatch>
void DrawExtended(PixMapHandle s, PixMapHandle d, const Rect* sr, const Rect* dr, UInt32 color, const void* table) {
  kDispatch(s, d, nullptr, sr, dr, nullptr, 0, color, static_cast<const UInt16*>(table), nullptr, 0, 0, 0, nullptr,
            nullptr, nullptr);
}

// The colour and the table given together, as no dispatcher passes them.
void DrawAllFlagsBlit(PixMapHandle s, PixMapHandle d, const Rect* sr, const Rect* dr, UInt32 color, const void* table) {
  // The set-up is asked without a colour so that the table stays in the arguments; given both, it
  // would fold the colour through the table and drop the table. The colour is put in afterwards,
  // still at its full width.
  auto setup = SetUpCOPY16(s, d, nullptr, sr, dr, nullptr, 0, kBlitNoColor, static_cast<const UInt16*>(table), nullptr,
                           0, 0, 0, nullptr);
  // A failed ASSERT returns from this helper only. The calling test goes on and then fails on its
  // pixel comparison.
  ASSERT_TRUE(setup);
  setup->args.color = color;
  COPY16AllFlagsBlit(setup->args);
}

// A colour is drawn at the pixel's width, so bits above it change nothing,
// with a lookup table (one entry per pixel value, and no more) or without.
TEST(BlitDispatch, AColourWiderThanThePixelDrawsAsItsPixelBits) {
  // The exact size matters: 0x1234 used as an index without cutting it to 8 bits would read entry
  // 4660 of 256.
  std::vector<UInt8> table8(256);
  for (int i = 0; i < 256; ++i) table8[i] = static_cast<UInt8>(255 - i);
  std::vector<UInt16> table16(65536);
  // Bit 15 is kept clear so that a kernel which drops that bit draws the same value as one which
  // keeps it.
  for (int i = 0; i < 65536; ++i) table16[i] = static_cast<UInt16>((i * 37) & 0x7FFF);
  const struct {
    const char* what;
    int depth;
    bool scale;
    WideColourDraw draw;
  } cases[] = {
      {"COPY8", 8, false, &DrawPlain<UInt8, &COPY8>},
      {"SCALE8", 8, true, &DrawPlain<UInt8, &SCALE8>},
      {"COPY16", 16, false, &DrawPlain<UInt16, &COPY16>},
      {"SCALE16", 16, true, &DrawPlain<UInt16, &SCALE16>},
      {"COPY16AllFlags", 16, false, &DrawPlain<UInt16, &COPY16AllFlags>},
      {"COPY16AllFlagsBlit", 16, false, &DrawAllFlagsBlit},
      {"COPY16X", 16, false, &DrawExtended<&COPY16X>},
      {"SCALE16X", 16, true, &DrawExtended<&SCALE16X>},
      {"COPY16XAllFlags", 16, false, &DrawExtended<&COPY16XAllFlags>},
  };
  for (const auto& c : cases) {
    // wide and low differ only above the pixel's width: 0x1234 cut to 8 bits is 0x34, and 0x12345
    // cut to 16 bits is 0x2345.
    const UInt32 wide = c.depth == 8 ? 0x1234 : 0x12345;
    const UInt32 low = c.depth == 8 ? 0x34 : 0x2345;
    for (bool withTable : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (withTable ? " with a table" : " without a table"));
      const void* table = nullptr;
      if (withTable) table = c.depth == 8 ? static_cast<const void*>(table8.data()) : table16.data();
      auto src = MakeMap(c.depth, 4, 2, 5);
      // The scaling families get a 2 x 1 source to stretch over 4 x 2; the copying ones need a
      // source of the destination's size.
      const Rect sr = On(*src, 0, 0, c.scale ? 2 : 4, c.scale ? 1 : 2);
      // The destinations start at 9 and the source holds 5. Neither is an expected result, so a
      // call that draws nothing, or draws the source, fails the test.
      auto fromWide = MakeMap(c.depth, 4, 2, 9);
      auto fromLow = MakeMap(c.depth, 4, 2, 9);
      const Rect dr = On(*fromWide, 0, 0, 4, 2);
      c.draw(src->handle(), fromWide->handle(), &sr, &dr, wide, table);
      c.draw(src->handle(), fromLow->handle(), &sr, &dr, low, table);
      // With a table the cut colour is the index: 0x34 gives 255 - 52 = 203 at 8 bits, and 0x2345
      // gives (9029 * 37) & 0x7FFF = 6393 at 16 bits.
      const UInt32 want = !withTable ? low : c.depth == 8 ? table8[low] : table16[low];
      EXPECT_EQ(blittest::Pixels(*fromWide, 0, 0, 4, 2), std::vector<UInt32>(8, want));
      EXPECT_EQ(fromWide->Diff(*fromLow), "");
    }
  }
}

// Without a colour there is nothing to fold, so the table goes through to the kernel and mode 3 is
// not rewritten: the test on the looked-up value has to be made for each source pixel.
TEST(BlitDispatch, LookupAloneKeepsMode3) {
  auto src = MakeMap(8, 4, 1, 9);
  auto dst = MakeMap(8, 4, 1, 0);
  std::vector<UInt8> lookup(256, 1);
  const Rect sr = On(*src, 0, 0, 4, 1), dr = On(*dst, 0, 0, 4, 1);
  auto setup = SetUpSCALE8(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 3,
                           kBlitNoColor, lookup.data(), nullptr, 0, 0, 0, nullptr);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->slot, kBlitFlagLookup);
  EXPECT_EQ(setup->args.mode, 3u);
  EXPECT_EQ(setup->args.lookupTable, lookup.data());
}

// A translucency table handed to the 16-bit copy or the 32-bit scale is dropped without refusing
// the request: the slot lacks the flag and the pointer is null. The 8-bit copy keeps it, and its
// slot is that flag alone.
TEST(BlitDispatch, OnlyTheEightBitFamiliesPassATranslucencyTable) {
  auto src16 = MakeMap(16, 4, 4, 1), dst16 = MakeMap(16, 4, 4, 2);
  auto src32 = MakeMap(32, 4, 4, 1), dst32 = MakeMap(32, 4, 4, 2);
  auto src8 = MakeMap(8, 4, 4, 1), dst8 = MakeMap(8, 4, 4, 2);
  std::vector<UInt16> t16(16);
  std::vector<UInt32> t32(16);
  std::vector<UInt8> t8(65536);
  const Rect r = On(*src16, 0, 0, 4, 4), big = On(*dst32, 0, 0, 4, 4);
  auto c16 = SetUpCOPY16(src16->handle(), dst16->handle(), nullptr, &r, &r, nullptr, 0,
                         kBlitNoColor, nullptr, t16.data(), 0, 0, 0, nullptr);
  ASSERT_TRUE(c16);
  EXPECT_EQ(c16->slot & kBlitFlagTrans, 0u);
  EXPECT_EQ(c16->args.transTable, nullptr);
  const Rect smaller = On(*dst32, 0, 0, 2, 2);
  auto s32 = SetUpSCALE32(src32->handle(), dst32->handle(), nullptr, &big, &smaller, nullptr, 0,
                          kBlitNoColor, nullptr, t32.data(), 0, 0, 0, nullptr);
  ASSERT_TRUE(s32);
  EXPECT_EQ(s32->slot & kBlitFlagTrans, 0u);
  EXPECT_EQ(s32->args.transTable, nullptr);
  auto c8 = SetUpCOPY8(src8->handle(), dst8->handle(), nullptr, &r, &r, nullptr, 0, kBlitNoColor,
                       nullptr, t8.data(), 0, 0, 0, nullptr);
  ASSERT_TRUE(c8);
  EXPECT_EQ(c8->slot, kBlitFlagTrans);
  EXPECT_EQ(c8->args.transTable, t8.data());
}

// Sizes are compared after the turn. A 10 x 20 source turned once is 20 x 10 and fits the
// destination; unturned it does not, and a copy never stretches.
TEST(BlitDispatch, CopySizesMustMatchTheTurnedSource) {
  auto src = MakeMap(16, 10, 20, 0x11);
  auto dst = MakeMap(16, 20, 10, 0x22);
  const Rect sr = On(*src, 0, 0, 10, 20), dr = On(*dst, 0, 0, 20, 10);
  EXPECT_TRUE(SetUpCOPY16(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 0,
                          kBlitNoColor, nullptr, nullptr, 0, 0, 1, nullptr));
  EXPECT_FALSE(SetUpCOPY16(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 0,
                           kBlitNoColor, nullptr, nullptr, 0, 0, 0, nullptr));
  // The refused copy has to run before the accepted one, which fills the whole map and would hide
  // a stray write.
  COPY16(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 0, kBlitNoColor, nullptr,
         nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(dst->Get(0, 0), 0x22u);
  COPY16(src->handle(), dst->handle(), nullptr, &sr, &dr, nullptr, 0, kBlitNoColor, nullptr,
         nullptr, 0, 0, 1, nullptr);
  EXPECT_EQ(blittest::Pixels(*dst, 0, 0, 20, 10), std::vector<UInt32>(200, 0x11));
}

// Each request breaks one condition: a clip that misses the destination, a null handle, a handle
// to a null pointer, a rotation outside 0 to 3, or a rect whose right lies left of its left.
TEST(BlitDispatch, RequestsThatDrawNothing) {
  auto src = MakeMap(16, 8, 8, 0x11);
  auto dst = MakeMap(16, 8, 8, 0x22);
  const Rect r = On(*dst, 0, 0, 8, 8);
  const Rect outside = On(*dst, 20, 20, 30, 30);
  // The address of this pointer is a handle that is not null but leads to a null map, a separate
  // case from passing no handle.
  PixMapPtr nilMaster = nullptr;
  EXPECT_FALSE(SetUpCOPY16(src->handle(), dst->handle(), nullptr, &r, &r, &outside, 0,
                           kBlitNoColor, nullptr, nullptr, 0, 0, 0, nullptr));
  EXPECT_FALSE(SetUpCOPY16(nullptr, dst->handle(), nullptr, &r, &r, nullptr, 0, kBlitNoColor,
                           nullptr, nullptr, 0, 0, 0, nullptr));
  EXPECT_FALSE(SetUpCOPY16(src->handle(), &nilMaster, nullptr, &r, &r, nullptr, 0, kBlitNoColor,
                           nullptr, nullptr, 0, 0, 0, nullptr));
  EXPECT_FALSE(SetUpCOPY16(src->handle(), dst->handle(), nullptr, &r, &r, nullptr, 0,
                           kBlitNoColor, nullptr, nullptr, 0, 0, 4, nullptr));
  EXPECT_FALSE(SetUpSCALE16(src->handle(), dst->handle(), nullptr, &r, &r, nullptr, 0,
                            kBlitNoColor, nullptr, nullptr, 0, 0, -1, nullptr));
  const Rect inverted = On(*src, 4, 4, 2, 2);
  EXPECT_FALSE(SetUpSCALE16(src->handle(), dst->handle(), nullptr, &inverted, &r, nullptr, 0,
                            kBlitNoColor, nullptr, nullptr, 0, 0, 0, nullptr));
  // The dispatchers must refuse as the set-up does, so all 64 pixels still hold 0x22.
  COPY16(src->handle(), dst->handle(), nullptr, &r, &r, &outside, 0, kBlitNoColor, nullptr,
         nullptr, 0, 0, 0, nullptr);
  SCALE16(src->handle(), dst->handle(), nullptr, &inverted, &r, nullptr, 0, kBlitNoColor, nullptr,
          nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(blittest::Pixels(*dst, 0, 0, 8, 8), std::vector<UInt32>(64, 0x22));
}

// The set-up does not refuse this mode. It passes 64 on unchanged, and the kernel is what draws
// nothing, so a filled result does not promise that pixels will change.
TEST(BlitDispatch, Mode64ReachesTheKernelAndDrawsNothing) {
  auto src = MakeMap(32, 6, 6, 0x11);
  auto dst = MakeMap(32, 6, 6, 0x22);
  const Rect r = On(*dst, 0, 0, 6, 6), half = On(*dst, 0, 0, 3, 3);
  auto setup = SetUpCOPY32(src->handle(), dst->handle(), nullptr, &r, &r, nullptr, 64,
                           kBlitNoColor, nullptr, nullptr, 0, 0, 0, nullptr);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->args.mode, 64u);
  COPY32(src->handle(), dst->handle(), nullptr, &r, &r, nullptr, 64, kBlitNoColor, nullptr,
         nullptr, 0, 0, 0, nullptr);
  SCALE32(src->handle(), dst->handle(), nullptr, &r, &half, nullptr, 64, kBlitNoColor, nullptr,
          nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(blittest::Pixels(*dst, 0, 0, 6, 6), std::vector<UInt32>(36, 0x22));
}

// Cutting two columns off the left of the destination must move the mask's start by two pixels as
// well, or the mask would slide against the picture.
TEST(BlitDispatch, MaskFollowsTheClippedDestination) {
  auto src = MakeMap(16, 10, 4, 0x11);
  auto dst = MakeMap(16, 10, 4, 0x22);
  auto mask = MakeMap(16, 20, 6, 0x7FFF);
  const Rect r = On(*dst, 0, 0, 10, 4);
  const Rect clip = On(*dst, 2, 0, 10, 4);
  // The mask rect is in the destination's coordinates.
  const Rect maskRect = On(*dst, 5, 1, 15, 5);
  auto setup = SetUpCOPY16(src->handle(), dst->handle(), mask->handle(), &r, &r, &clip, 0,
                           kBlitNoColor, nullptr, nullptr, 0, 0, 0, &maskRect);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->slot, kBlitFlagMask);
  // The cast makes the sums below count 16-bit pixels, not bytes.
  const UInt16* maskBase = reinterpret_cast<const UInt16*>(mask->pixmap().baseAddr);
  const UInt32 stride = setup->args.maskRowPixels;
  // The top bit of rowBytes is a flag and not part of the length, so it is masked off before bytes
  // are halved into pixels.
  EXPECT_EQ(stride, static_cast<UInt32>(mask->pixmap().rowBytes & 0x7FFF) / 2);
  // One row down and five pixels in for the mask rect's corner, then two more for the clipped
  // columns.
  EXPECT_EQ(setup->args.maskStart, maskBase + 1 * stride + 5 + 2);
  // Without a mask rect the mask is read at the clipped destination's offset.
  setup = SetUpCOPY16(src->handle(), dst->handle(), mask->handle(), &r, &r, &clip, 0,
                      kBlitNoColor, nullptr, nullptr, 0, 0, 0, nullptr);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->args.maskStart, maskBase + 2);
}

// Slots from 12 up have both the lookup and the colour bit, 8 + 4. Folding the colour through the
// table clears the lookup bit, so no mix of mask, table, colour and mode may land there. Colour 0
// is a real colour here, distinct from kBlitNoColor.
TEST(BlitDispatch, NoRequestReachesAStub) {
  auto src = MakeMap(16, 4, 4, 1), dst = MakeMap(16, 4, 4, 2), mask = MakeMap(16, 4, 4, 3);
  std::vector<UInt16> lookup(65536, 1);
  const Rect r = On(*dst, 0, 0, 4, 4);
  for (int withMask = 0; withMask < 2; ++withMask) {
    for (int withLookup = 0; withLookup < 2; ++withLookup) {
      for (UInt32 color : {kBlitNoColor, 0u, 0x7FFFu}) {
        for (BlitMode mode : {0u, 3u, 19u}) {
          auto setup = SetUpCOPY16(src->handle(), dst->handle(), withMask ? mask->handle() : nullptr,
                                   &r, &r, nullptr, mode, color,
                                   withLookup ? lookup.data() : nullptr, lookup.data(), 0, 0, 0,
                                   nullptr);
          ASSERT_TRUE(setup);
          EXPECT_LT(setup->slot, 12u);
        }
      }
    }
  }
}

}  // namespace
