/*
 * Exercises the 32-bit pixel buffer through its whole life: allocation, fills, rect drawing,
 * freeing, re-creation and PNG loads. The load tests write small PNG files into a temporary
 * directory, read them back through the copying or the clearing load, and compare packed pixels
 * with values computed from the source bytes. Buffers are often painted white first, so that a
 * pixel the load should have cleared shows up. The rect test instead borrows memory from a vector,
 * which lets it watch the pixels on both sides of the buffer.
 */
#include "ImageBuff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PNGFiles.h"
#include "ResultCodes.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Releases the block at the end of a test.
struct Buffer : ImageBuff {
  // Value-initialising the base leaves pixels null and the sizes zero, which is the state the
  // tests without an allocation start from.
  Buffer() : ImageBuff{} {}
  // Also runs after a test has freed the block itself; that second call just returns kErrFailed,
  // as AllocFillsAndFree checks.
  ~Buffer() { FreeImageBuff(this); }
  // Counts in whole pixels, so it relies on rows without padding (rowBytes equal to width * 4). In
  // a 4 x 3 buffer At(3, 2) is pixel 11, the last one. Nothing checks the range.
  UInt32 At(int column, int row) const { return pixels[row * width + column]; }
};

// An RGBA file whose pixel (x, y) is (x & 255, y & 255, 7, 200).
std::string WriteRamp(const TempDir& dir, const char* name, UInt32 width, UInt32 height) {
  std::vector<UInt8> rgba;
  // Widening the first factor makes the whole product size_t, so it cannot wrap at 32 bits.
  rgba.reserve(size_t{width} * height * 4);
  for (UInt32 y = 0; y < height; ++y)
    for (UInt32 x = 0; x < width; ++x) rgba.insert(rgba.end(), {UInt8(x), UInt8(y), 7, 200});
  const std::string path = dir / name;
  // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  EXPECT_EQ(WritePNGFile(path.c_str(), rgba.data(), width, height, 0, nullptr, 0), 1);
  return path;
}

// Red goes in the lowest byte and alpha in the highest: Packed(100, 50, 25, 128) is 0x80193264.
// Nothing is masked, so each argument must lie in 0..255.
UInt32 Packed(UInt32 r, UInt32 g, UInt32 b, UInt32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

TEST(ImageBuff, AllocFillsAndFree) {
  Buffer buffer;
  AllocImageBuff(&buffer, 4, 3);
  ASSERT_NE(buffer.pixels, nullptr);
  // 4 x 3 pixels of four bytes each make 48 bytes, and one row 16.
  EXPECT_EQ(buffer.size, 48u);
  EXPECT_EQ(buffer.rowBytes, 16u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer.pixels[i], 0u);
  EXPECT_EQ(FillImageBuffBlack(&buffer), 0);
  // Black is opaque black: only the alpha byte is set, which tells it apart from a cleared pixel.
  EXPECT_EQ(buffer.At(3, 2), 0xFF000000u);
  EXPECT_EQ(FillImageBuffWhite(&buffer), 0);
  EXPECT_EQ(buffer.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ClearImageBuff(&buffer), 0);
  EXPECT_EQ(buffer.At(2, 1), 0u);

  // Freeing drops the block but keeps the size fields, because ReadyImageBuff later builds a new
  // block from them. A second free has nothing to release and reports that.
  EXPECT_EQ(FreeImageBuff(&buffer), 0);
  EXPECT_EQ(FreeImageBuff(&buffer), kErrFailed);
  EXPECT_EQ(buffer.size, 48u);
  EXPECT_EQ(buffer.rowBytes, 16u);
  EXPECT_EQ(buffer.width, 4);
  EXPECT_EQ(buffer.height, 3);
  const Rect r = {0, 0, 1, 1};
  // With no block, the whole-buffer calls are expected to give -1 and the rect calls kErrFailed.
  EXPECT_EQ(ClearImageBuff(&buffer), -1);
  EXPECT_EQ(FillImageBuffBlack(&buffer), -1);
  EXPECT_EQ(FillImageBuffWhite(&buffer), -1);
  EXPECT_EQ(FillImageBuffRect(&buffer, &r), kErrFailed);
  EXPECT_EQ(FrameImageBuffRect(&buffer, &r), kErrFailed);
}

// A block given back while idle comes back zero-filled at the kept size; a
// buffer that has one keeps it, pixels and all.
TEST(ImageBuff, ReadyMakesABlockOfTheKeptSizeOnlyWhenThereIsNone) {
  Buffer buffer;
  // This buffer was never given a size, so there is nothing to make a block from, and pixels must
  // stay null.
  EXPECT_EQ(ReadyImageBuff(&buffer), kErrFailed);
  EXPECT_EQ(buffer.pixels, nullptr);
  EXPECT_EQ(ReadyImageBuff(nullptr), kErrFailed);

  AllocImageBuff(&buffer, 8, 4);
  FillImageBuffWhite(&buffer);
  // Kept to prove that a ready buffer holds on to the same block, not an equal copy.
  const UInt32* block = buffer.pixels;
  EXPECT_EQ(ReadyImageBuff(&buffer), 0);
  EXPECT_EQ(buffer.pixels, block);
  EXPECT_EQ(buffer.At(7, 3), 0xFFFFFFFFu);

  FreeImageBuff(&buffer);
  ASSERT_EQ(ReadyImageBuff(&buffer), 0);
  ASSERT_NE(buffer.pixels, nullptr);
  EXPECT_EQ(buffer.width, 8);
  EXPECT_EQ(buffer.height, 4);
  // 8 x 4 pixels of four bytes are 128 bytes, in rows of 32.
  EXPECT_EQ(buffer.size, 128u);
  EXPECT_EQ(buffer.rowBytes, 32u);
  // The white painted before the free must not reappear.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(buffer.pixels[i], 0u) << i;
}

TEST(ImageBuff, ColourPacksTruncatedChannels) {
  // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, or 0x7F.
  EXPECT_EQ(PackImageBuffColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFF007FFFu);
  // 0.999 gives 254.7 and so 254, and 0.1 gives 25.5 and so 25; rounding would make them 255 and
  // 26.
  EXPECT_EQ(PackImageBuffColor(0.999f, 0.1f, 0.2f, 0.0f), Packed(254, 25, 51, 0));
}

TEST(ImageBuff, RectFillAndFrame) {
  Buffer buffer;
  AllocImageBuff(&buffer, 6, 5);
  // The rect calls take no colour argument; they draw with these four fields.
  buffer.red = 1.0f;
  buffer.green = 0.5f;
  buffer.blue = 0.0f;
  buffer.alpha = 1.0f;
  // A Rect lists top, left, bottom, right, with bottom and right exclusive: this one covers rows 1
  // and 2, columns 2 to 4.
  const Rect fill = {1, 2, 3, 5};
  EXPECT_EQ(FillImageBuffRect(&buffer, &fill), 0);
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column) {
      const bool inside = row >= 1 && row < 3 && column >= 2 && column < 5;
      EXPECT_EQ(buffer.At(column, row), inside ? 0xFF007FFFu : 0u) << column << "," << row;
    }

  ClearImageBuff(&buffer);
  // Red and alpha still hold 1.0 here, since clearing touches the pixels and not the drawing
  // colour.
  buffer.green = 1.0f;
  const Rect frame = {0, 0, 5, 4};
  EXPECT_EQ(FrameImageBuffRect(&buffer, &frame), 0);
  const char* expected[] = {"XXXX..", "X..X..", "X..X..", "X..X..", "XXXX.."};
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column)
      EXPECT_EQ(buffer.At(column, row) != 0, expected[row][column] == 'X') << column << "," << row;

  // Two rows high: only its two rows; empty: nothing.
  ClearImageBuff(&buffer);
  const Rect flat = {2, 1, 4, 5};
  FrameImageBuffRect(&buffer, &flat);
  int inked = 0;
  for (int i = 0; i < 30; ++i) inked += buffer.pixels[i] != 0;
  // Rows 2 and 3 times columns 1 to 4 make 8 pixels; with both rows being edges there is no inside
  // left to spare.
  EXPECT_EQ(inked, 8);
  ClearImageBuff(&buffer);
  // Top equals bottom, so the rect has no rows. That counts as success, not as an error.
  const Rect empty = {3, 3, 3, 6};
  EXPECT_EQ(FillImageBuffRect(&buffer, &empty), 0);
  EXPECT_EQ(FrameImageBuffRect(&buffer, &empty), 0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(buffer.pixels[i], 0u);
}

// A rect turned inside out, or reaching past the buffer, touches only the
// buffer's pixels inside it: the buffer lies in a larger block whose guard
// pixels on either side must stay as they were.
TEST(ImageBuff, RectFillsAndFramesAreCutToTheBuffer) {
  // The guard of 64 pixels is four full rows of 16 on each side. A write too far sideways lands in
  // a neighbouring row instead, where the pixel-by-pixel comparison finds it.
  constexpr int kSide = 16, kGuard = 64;
  constexpr UInt32 kGuardPixel = 0x5A5A5A5Au;
  std::vector<UInt32> block(kGuard + kSide * kSide + kGuard, kGuardPixel);
  // A plain ImageBuff and not a Buffer: the vector owns these pixels, so FreeImageBuff must not be
  // called on them.
  ImageBuff buffer{};
  buffer.width = buffer.height = kSide;
  buffer.rowBytes = kSide * 4;
  buffer.size = kSide * kSide * 4;
  buffer.pixels = block.data() + kGuard;
  buffer.red = buffer.alpha = 1.0f;
  const UInt32 ink = PackImageBuffColor(1.0f, 0.0f, 0.0f, 1.0f);

  const Rect cases[] = {
      {0, 10, 2, 5},                   // right < left
      {6, 3, 2, 9},                    // bottom < top
      {5, 5, 5, 9},                    // empty
      {2, -5, 4, 3},                   // past the left edge
      {14, 14, 18, 18},                // past the bottom-right corner
      {-3, -3, 20, 20},                // around the whole buffer
      {20, 0, 30, 16},                 // wholly below
      {-32768, -32768, 32767, 32767},  // the widest rect
  };
  for (const Rect& r : cases) {
    for (bool frame : {false, true}) {
      SCOPED_TRACE(testing::Message() << (frame ? "frame " : "fill ") << r.top << "," << r.left << "," << r.bottom
                                      << "," << r.right);
      ClearImageBuff(&buffer);
      EXPECT_EQ(frame ? FrameImageBuffRect(&buffer, &r) : FillImageBuffRect(&buffer, &r), 0);
      for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
          const bool inside = row >= r.top && row < r.bottom && column >= r.left && column < r.right;
          // Edges are those of the rect as given, not of its visible part. Framing {14, 14, 18,
          // 18} inks row 14 and column 14 but leaves pixel (15, 15) zero, and framing {-3, -3, 20,
          // 20} inks nothing at all.
          const bool edge = row == r.top || row == r.bottom - 1 || column == r.left || column == r.right - 1;
          const bool inked = inside && (!frame || edge);
          ASSERT_EQ(buffer.pixels[row * kSide + column], inked ? ink : 0u) << column << "," << row;
        }
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(block[i], kGuardPixel) << "before, " << i;
        // The rear guard starts at pixel 64 + 256 = 320 of the vector.
        ASSERT_EQ(block[kGuard + kSide * kSide + i], kGuardPixel) << "after, " << i;
      }
    }
  }
}

TEST(ImageBuff, LoadSmallImageIntoLargeBuffer) {
  TempDir dir;
  const std::string path = WriteRamp(dir, "small.png", 100, 50);
  Buffer buffer;
  AllocImageBuff(&buffer, 1024, 1024);
  // White everywhere, so the loop below proves that the load clears what lies outside the 100 x 50
  // image.
  FillImageBuffWhite(&buffer);
  ASSERT_EQ(LoadPNGIntoImageBuff(&buffer, path.c_str(), 1.0f, 0), 0);
  EXPECT_EQ(buffer.usedWidth, 100);
  EXPECT_EQ(buffer.usedHeight, 50);
  // The file stores alpha 200; with the last argument 0 the load makes each pixel opaque and
  // leaves its colours alone.
  EXPECT_EQ(buffer.At(99, 49), Packed(99, 49, 7, 255));
  for (int row = 0; row < 1024; ++row)
    for (int column = 0; column < 1024; ++column)
      if (row >= 50 || column >= 100) {
        ASSERT_EQ(buffer.At(column, row), 0u) << column << "," << row;
      }
}

TEST(ImageBuff, LoadWideImageIsCutAtTheRightEdge) {
  TempDir dir;
  // 2000 columns against a 1024-wide buffer: the surplus must be dropped, neither scaled down nor
  // carried over into the next row.
  const std::string path = WriteRamp(dir, "wide.png", 2000, 10);
  Buffer buffer;
  AllocImageBuff(&buffer, 1024, 1024);
  ASSERT_EQ(LoadPNGIntoImageBuff(&buffer, path.c_str(), 1.0f, 0), 0);
  EXPECT_EQ(buffer.usedWidth, 1024);
  EXPECT_EQ(buffer.usedHeight, 10);
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 1024; ++column)
      ASSERT_EQ(buffer.At(column, row), Packed(column & 255, row, 7, 255)) << column << "," << row;
  EXPECT_EQ(buffer.At(0, 10), 0u);
}

TEST(ImageBuff, PremultiplyOrOpaque) {
  TempDir dir;
  // Three pixels for three cases: partly transparent, fully transparent with colours still stored,
  // and fully opaque.
  const std::vector<UInt8> rgba = {200, 100, 50, 128, 90, 80, 70, 0, 255, 255, 255, 255};
  const std::string path = dir / "px.png";
  ASSERT_EQ(WritePNGFile(path.c_str(), rgba.data(), 3, 1, 0, nullptr, 0), 1);
  Buffer buffer;
  AllocImageBuff(&buffer, 4, 4);
  ASSERT_EQ(LoadPNGIntoImageBuff(&buffer, path.c_str(), 1.0f, 1), 0);
  // Each colour is multiplied by alpha and divided by 255, dropping the fraction: 200 * 128 / 255
  // is 100.4 and becomes 100.
  EXPECT_EQ(buffer.At(0, 0), Packed(100, 50, 25, 128));
  EXPECT_EQ(buffer.At(1, 0), 0u);
  EXPECT_EQ(buffer.At(2, 0), 0xFFFFFFFFu);
  ASSERT_EQ(LoadPNGIntoImageBuff(&buffer, path.c_str(), 1.0f, 0), 0);
  EXPECT_EQ(buffer.At(0, 0), Packed(200, 100, 50, 255));
  // Without premultiplying, the colours stored under alpha 0 come through and turn opaque.
  EXPECT_EQ(buffer.At(1, 0), Packed(90, 80, 70, 255));
}

// A buffer without a block is decoded into in place; one with a block gets
// the image copied in, or decoded in place when the caller clears anyway. All
// must end the same: the image in the corner, its
// colours premultiplied or opaque, and nothing but zero around it.
TEST(ImageBuff, AFreshBlockAndAUsedOneEndTheSame) {
  TempDir dir;
  // The image is 3 x 2 while each buffer is 4 wide, so column 3 is the strip that must end up
  // zero.
  const std::vector<UInt8> rgba = {200, 100, 50, 128, 90, 80, 70, 0, 255, 255, 255, 255,
                                   10,  20,  30, 40,  1,  2,  3,  255, 0, 0, 0, 0};
  const std::string path = dir / "two-rows.png";
  ASSERT_EQ(WritePNGFile(path.c_str(), rgba.data(), 3, 2, 0, nullptr, 0), 1);
  for (UInt8 premultiply : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "premultiply " << int(premultiply));
    Buffer fresh;
    ASSERT_EQ(LoadPNGIntoImageBuff(&fresh, path.c_str(), 1.0f, premultiply), 0);
    Buffer used;
    AllocImageBuff(&used, 4, 2);
    FillImageBuffWhite(&used);
    ASSERT_EQ(LoadPNGIntoImageBuff(&used, path.c_str(), 1.0f, premultiply), 0);
    Buffer inPlace;
    AllocImageBuff(&inPlace, 4, 2);
    FillImageBuffWhite(&inPlace);
    ASSERT_EQ(LoadPNGIntoClearedImageBuff(&inPlace, path.c_str(), premultiply), 0);
    EXPECT_EQ(inPlace.usedWidth, 3);
    EXPECT_EQ(inPlace.usedHeight, 2);
    ASSERT_EQ(fresh.width, 4);
    ASSERT_EQ(fresh.height, 2);
    EXPECT_EQ(fresh.usedWidth, 3);
    EXPECT_EQ(fresh.usedHeight, 2);
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(testing::Message() << column << "," << row);
        UInt32 want = 0;
        if (column < 3) {
          // Steps by the image's width of 3, not the buffer's 4: row 1, column 0 is pixel 3, at
          // byte 12.
          const UInt8* p = &rgba[static_cast<size_t>(row * 3 + column) * 4];
          // Integer division drops the fraction, and the load must match: 10 * 40 / 255 is 1.57
          // and gives 1, where rounding would give 2.
          want = premultiply ? Packed(p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, p[3])
                             : Packed(p[0], p[1], p[2], 255);
        }
        EXPECT_EQ(fresh.At(column, row), want);
        EXPECT_EQ(used.At(column, row), want);
        EXPECT_EQ(inPlace.At(column, row), want);
      }
    }
  }
}

// The in-place load cuts an image larger than the block as the copying one
// does, and without a block allocates one as that does.
TEST(ImageBuff, InPlaceLoadOfALargerImageOrWithoutABlock) {
  TempDir dir;
  const std::string path = WriteRamp(dir, "wide.png", 40, 3);
  Buffer small;
  AllocImageBuff(&small, 32, 4);
  FillImageBuffWhite(&small);
  ASSERT_EQ(LoadPNGIntoClearedImageBuff(&small, path.c_str(), 0), 0);
  EXPECT_EQ(small.usedWidth, 32);
  EXPECT_EQ(small.usedHeight, 3);
  EXPECT_EQ(small.At(31, 2), Packed(31, 2, 7, 255));
  // Row 3 lies below the three image rows and was white before the load.
  EXPECT_EQ(small.At(0, 3), 0u);
  Buffer none;
  ASSERT_EQ(LoadPNGIntoClearedImageBuff(&none, path.c_str(), 0), 0);
  // 40 x 3 is rounded up to 64 x 4, the next powers of two.
  EXPECT_EQ(none.width, 64);
  EXPECT_EQ(none.height, 4);
  EXPECT_EQ(none.At(39, 2), Packed(39, 2, 7, 255));
}

// A large buffer (the shared 1024-wide pool): whatever it held, the clear,
// the cleared load and a cleared load that fails partway all leave nothing
// but zero outside the image.
TEST(ImageBuff, LargeBufferClearsAndClearedLoadsLeaveOnlyZero) {
  TempDir dir;
  const std::string ramp = WriteRamp(dir, "ramp.png", 100, 50);
  // Noise does not compress: its data spans many chunks, and a cut one fails
  // after the rows before the cut are written.
  const std::string noise = dir / "noise.png";
  {
    std::vector<UInt8> rgba(size_t{512} * 200 * 4);
    // A fixed seed gives the same noise, and so the same cut file, on every run.
    UInt32 state = 12345;
    for (UInt8& byte : rgba) {
      state = state * 1103515245u + 12345u;
      // The top byte is taken because the low bits of this kind of generator repeat after short
      // periods.
      byte = static_cast<UInt8>(state >> 24);
    }
    ASSERT_EQ(WritePNGFile(noise.c_str(), rgba.data(), 512, 200, 0, nullptr, 0), 1);
  }
  std::string bytes;
  {
    std::FILE* file = std::fopen(noise.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
  }
  // Cut inside the image data: the decoder has written some rows by then.
  const std::string cut = dir / "cut.png";
  {
    std::FILE* file = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() * 3 / 4, file);
    std::fclose(file);
  }
  // Passing 0 x 0 as the image size demands that the whole buffer is zero. On failure it names the
  // first offending pixel.
  auto onlyZeroOutside = [](const Buffer& buffer, int width, int height) {
    for (int row = 0; row < buffer.height; ++row)
      for (int column = 0; column < buffer.width; ++column)
        if (row >= height || column >= width) {
          if (buffer.At(column, row) != 0u) return testing::AssertionFailure() << column << "," << row;
        }
    return testing::AssertionSuccess();
  };

  Buffer buffer;
  AllocImageBuff(&buffer, 1024, 256);
  buffer.red = buffer.green = buffer.blue = buffer.alpha = 1.0f;
  FillImageBuffWhite(&buffer);
  ASSERT_EQ(ClearImageBuff(&buffer), 0);
  ASSERT_NE(buffer.pixels, nullptr);
  EXPECT_EQ(buffer.width, 1024);
  EXPECT_EQ(buffer.height, 256);
  EXPECT_EQ(buffer.size, 1024u * 256u * 4u);
  EXPECT_TRUE(onlyZeroOutside(buffer, 0, 0));
  // The colour is the buffer's, not the block's.
  EXPECT_EQ(buffer.red, 1.0f);

  FillImageBuffWhite(&buffer);
  ASSERT_EQ(LoadPNGIntoClearedImageBuff(&buffer, ramp.c_str(), 0), 0);
  EXPECT_EQ(buffer.usedWidth, 100);
  EXPECT_EQ(buffer.usedHeight, 50);
  EXPECT_EQ(buffer.At(0, 0), Packed(0, 0, 7, 255));
  EXPECT_EQ(buffer.At(99, 49), Packed(99, 49, 7, 255));
  EXPECT_TRUE(onlyZeroOutside(buffer, 100, 50));

  // Drawing after a clear lands in the new block.
  const Rect spot = {10, 10, 11, 11};
  ClearImageBuff(&buffer);
  FillImageBuffRect(&buffer, &spot);
  // At reads the pixels field afresh, so this holds whether or not the clear replaced the block.
  EXPECT_EQ(buffer.At(10, 10), 0xFFFFFFFFu);

  FillImageBuffWhite(&buffer);
  EXPECT_EQ(LoadPNGIntoClearedImageBuff(&buffer, cut.c_str(), 0), kErrFailed);
  // The rows decoded before the failure must be gone too, not just the white.
  EXPECT_TRUE(onlyZeroOutside(buffer, 0, 0));
}

TEST(ImageBuff, LoadWithoutABlockAllocatesPowersOfTwo) {
  TempDir dir;
  const struct {
    UInt32 width, height;
    SInt16 bufferWidth, bufferHeight;
  } cases[] = {{100, 50, 128, 64}, {64, 1, 64, 1}, {3, 5, 4, 8}, {16384, 2, 16384, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::string path = WriteRamp(dir, "any.png", c.width, c.height);
    // Made anew for each case, since a block left from the previous one would be reused at its old
    // size.
    Buffer buffer;
    ASSERT_EQ(LoadPNGIntoImageBuff(&buffer, path.c_str(), 1.0f, 0), 0);
    EXPECT_EQ(buffer.width, c.bufferWidth);
    EXPECT_EQ(buffer.height, c.bufferHeight);
    EXPECT_EQ(buffer.usedWidth, static_cast<SInt16>(c.width));
    EXPECT_EQ(buffer.usedHeight, static_cast<SInt16>(c.height));
    EXPECT_EQ(buffer.size, UInt32(c.bufferWidth) * UInt32(c.bufferHeight) * 4);
  }
}

TEST(ImageBuff, NonPositiveSidesMakeNoBlock) {
  Buffer buffer;
  AllocImageBuff(&buffer, 0, 10);
  EXPECT_EQ(buffer.pixels, nullptr);
  EXPECT_EQ(ClearImageBuff(&buffer), -1);
  // A negative side counts like a zero one: no block is made, and later calls report that there is
  // none.
  AllocImageBuff(&buffer, -4, 10);
  EXPECT_EQ(buffer.pixels, nullptr);
  EXPECT_EQ(FillImageBuffWhite(&buffer), -1);
}

}  // namespace
