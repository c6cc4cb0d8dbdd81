/*
 * Checks PNG writing, reading, header queries, drawing into pixel maps, saving from them and alpha
 * conversion, using small images whose bytes can be worked out by hand. A typical test makes a
 * file in a temporary folder, with the code under test or with the pngfixtures encoder when it
 * needs a format the writer isn't asked for, then decodes it and compares raw bytes. The helpers
 * supply the storage: one owns decoded blocks, one puts a pixel map over a vector, and one pairs a
 * temporary folder with its FileClass. Tests share no state, as each builds its own folder or
 * maps.
 */
#include "PNGFiles.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FileClass.h"
#include "Memory.h"
#include "PNGFixtures.h"
#include "PortsTestSupport.h"
#include "ResultCodes.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Frees a decoded block at the end of a test.
struct Decoded {
  // Released with delete[], so the object owns whatever is stored here. Use a fresh object for
  // each read: storing a second block would lose the first, and a copy of the object would free
  // the same block again.
  UInt8* pixels = nullptr;
  UInt32 width = 0;
  UInt32 height = 0;
  ~Decoded() { delete[] pixels; }
  // A failed read gives an empty vector, so a comparison fails cleanly instead of dereferencing
  // null. The caller supplies the pixel size, which must match the read: 4 after a 32-bit read, 1
  // after an 8-bit one; 4 on an 8-bit block would run past its end.
  std::vector<UInt8> Bytes(size_t pixelBytes) const {
    return pixels ? std::vector<UInt8>(pixels, pixels + size_t{width} * height * pixelBytes) : std::vector<UInt8>{};
  }
};

// Passes ownership of the returned block to out, whose destructor frees it. The palette and count
// stay null unless a test wants them.
void Read(const std::string& path, bool eightBit, Decoded* out, UInt8* palette = nullptr,
          SInt32* count = nullptr) {
  out->pixels = ReadPNGFile(path.c_str(), &out->width, &out->height, eightBit, palette, count);
}

// Wraps modulo 256: with step 7 the bytes run 3, 10, 17 and so on up to 255 at index 36, then 6.
// The odd steps used here go through all 256 values before repeating, so shifted or swapped bytes
// show up in a comparison.
std::vector<UInt8> Ramp(size_t count, unsigned step) {
  std::vector<UInt8> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<UInt8>(i * step + 3);
  return bytes;
}

// A pixel map over caller-owned pixels, reached through a handle as usual.
struct TestPixMap {
  PixMap map{};
  // A handle is a pointer to a pointer, so handle() gives the address of this member. It stays
  // right only while the object stays put; a copy would still point at the original's map.
  PixMapPtr pointer = &map;
  std::vector<UInt8> pixels;
  TestPixMap(SInt16 depth, Rect bounds) {
    // Rows are packed without padding: 6 columns at 32 bits take 24 bytes. Depths below 8 are not
    // used here.
    const size_t rowBytes = size_t(bounds.right - bounds.left) * size_t(depth) / 8;
    pixels.assign(rowBytes * size_t(bounds.bottom - bounds.top), 0);
    map.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    // The flag shares the field with the byte count, so offsets must be computed through
    // rowBytes(), which masks it off.
    map.rowBytes = static_cast<UInt16>(rowBytes | kPixMapRowBytesFlag);
    map.bounds = bounds;
    map.pixelDepth = depth;
  }
  PixMapHandle handle() { return &pointer; }
  size_t rowBytes() const { return map.rowBytes & kPixMapRowBytesMask; }
  // Column and row count from the map's top left corner, not in its bounds' coordinates. The copy
  // through memcpy avoids reading a byte buffer through a wider pointer type.
  UInt32 Pixel32(int column, int row) const {
    UInt32 v;
    std::memcpy(&v, pixels.data() + size_t(row) * rowBytes() + size_t(column) * 4, 4);
    return v;
  }
  void SetPixel32(int column, int row, UInt32 v) {
    std::memcpy(pixels.data() + size_t(row) * rowBytes() + size_t(column) * 4, &v, 4);
  }
  UInt16 Pixel16(int column, int row) const {
    UInt16 v;
    std::memcpy(&v, pixels.data() + size_t(row) * rowBytes() + size_t(column) * 2, 2);
    return v;
  }
  UInt8& Byte(int column, int row) { return pixels[size_t(row) * rowBytes() + size_t(column)]; }
};

// A temporary folder, and the FileClass of it that the saves take.
struct SaveFolder : TempDir {
  FileClass folder;
  SaveFolder() {
    // Cleared first, so any field that the path conversion doesn't set is zero and not leftover
    // stack content. The TempDir base is built before this body runs, so path() is ready.
    std::memset(&folder, 0, sizeof folder);
    FileClassFromPath(&folder, path().c_str());
  }
};

// Order is whatever readdir gives, so a caller expecting more than one name must sort. A folder
// that can't be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

TEST(PNGFiles, RoundTripsKeepEveryByte) {
  TempDir dir;
  // 7 x 5 RGBA.
  const std::vector<UInt8> rgba = Ramp(7 * 5 * 4, 7);
  // The fifth argument selects the pixel size: 0 for four bytes, 1 for one byte. The ramp also
  // varies the alpha byte, so a writer or reader that dropped or multiplied alpha would fail the
  // comparison below.
  ASSERT_EQ(WritePNGFile((dir / "rgba.png").c_str(), rgba.data(), 7, 5, 0, nullptr, 0), 1);
  Decoded a;
  Read(dir / "rgba.png", false, &a);
  EXPECT_EQ(a.width, 7u);
  EXPECT_EQ(a.height, 5u);
  EXPECT_EQ(a.Bytes(4), rgba);

  // 8-bit indices with their palette.
  std::vector<UInt8> palette(16 * 3);
  // Falls from 255 to 20 over the 48 bytes without wrapping, so no two palette bytes are equal and
  // a swapped channel or entry is noticed.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<UInt8>(255 - i * 5);
  std::vector<UInt8> indices(7 * 5);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<UInt8>(i % 16);
  ASSERT_EQ(WritePNGFile((dir / "indexed.png").c_str(), indices.data(), 7, 5, 1, palette.data(), 16), 1);
  Decoded b;
  UInt8 readPalette[kPNGPaletteBytes] = {};
  // An impossible count, so a reader that never sets it can't pass.
  SInt32 count = -1;
  Read(dir / "indexed.png", true, &b, readPalette, &count);
  EXPECT_EQ(b.Bytes(1), indices);
  ASSERT_EQ(count, 16);
  EXPECT_EQ(std::vector<UInt8>(readPalette, readPalette + 48), palette);
  UInt8 queried[kPNGPaletteBytes] = {};
  count = -1;
  EXPECT_EQ(GetPNGFilePalette((dir / "indexed.png").c_str(), queried, &count), 0);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(std::vector<UInt8>(queried, queried + 48), palette);

  // 8-bit grey.
  const std::vector<UInt8> grey = Ramp(7 * 5, 11);
  // One byte a pixel and no palette makes a grey file; the 8-bit read must then return the levels
  // unchanged.
  ASSERT_EQ(WritePNGFile((dir / "grey.png").c_str(), grey.data(), 7, 5, 1, nullptr, 0), 1);
  Decoded c;
  Read(dir / "grey.png", true, &c);
  EXPECT_EQ(c.Bytes(1), grey);
  UInt32 width = 0, height = 0;
  EXPECT_EQ(GetPNGFileSize((dir / "grey.png").c_str(), &width, &height), 0);
  EXPECT_EQ(width, 7u);
  EXPECT_EQ(height, 5u);
}

// Rows placed by the caller: the stride it answers is kept (the gap between
// rows is never written), and a nil row or a stride shorter than a row
// refuses the file.
TEST(PNGFiles, RowsPlacedByTheCaller) {
  TempDir dir;
  const std::vector<UInt8> rgba = Ramp(7 * 5 * 4, 7);
  const std::string path = dir / "rgba.png";
  ASSERT_EQ(WritePNGFile(path.c_str(), rgba.data(), 7, 5, 0, nullptr, 0), 1);
  struct Target {
    std::vector<UInt8> block;
    size_t stride = 0;  // 0: leave the preset one
    bool refuse = false;
    UInt32 askedWidth = 0, askedHeight = 0;
  };
  // Captures nothing and reaches its Target through context. The asked size is recorded before any
  // refusal, so a test can tell a refusal by the placer from a file that never got that far.
  const PNGRowPlacer place = [](void* context, UInt32 width, UInt32 height, size_t* stride) -> UInt8* {
    Target* t = static_cast<Target*>(context);
    t->askedWidth = width;
    t->askedHeight = height;
    if (t->refuse) return nullptr;
    if (t->stride) *stride = t->stride;
    // The filler makes any write into the gap between rows visible.
    t->block.assign(*stride * height, 0xEE);
    return t->block.data();
  };

  Target padded;
  // A row needs 28 bytes, so a stride of 33 leaves a gap of 5 after each row.
  padded.stride = 7 * 4 + 5;
  UInt32 width = 0, height = 0;
  ASSERT_EQ(ReadPNGFileIntoRows(path.c_str(), place, &padded, &width, &height), 1);
  EXPECT_EQ(width, 7u);
  EXPECT_EQ(height, 5u);
  for (size_t row = 0; row < 5; ++row) {
    const UInt8* line = padded.block.data() + row * padded.stride;
    EXPECT_EQ(std::vector<UInt8>(line, line + 28), std::vector<UInt8>(rgba.begin() + row * 28, rgba.begin() + row * 28 + 28));
    EXPECT_EQ(std::vector<UInt8>(line + 28, line + padded.stride), std::vector<UInt8>(5, 0xEE)) << row;
  }

  // The first pass returns a nil row; the second returns a real block but a stride of 27, one byte
  // less than a row needs.
  for (bool refuse : {true, false}) {
    Target refused;
    refused.refuse = refuse;
    refused.stride = 7 * 4 - 1;
    // Nonzero on entry, to prove that a refused read clears both sizes even though the placer was
    // told the real ones.
    width = height = 9;
    EXPECT_EQ(ReadPNGFileIntoRows(path.c_str(), place, &refused, &width, &height), 0);
    EXPECT_EQ(refused.askedWidth, 7u);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
  }
  Target missing;
  EXPECT_EQ(ReadPNGFileIntoRows((dir / "none.png").c_str(), place, &missing, &width, &height), 0);
  // Still zero because the placer isn't called when the file can't be opened.
  EXPECT_EQ(missing.askedWidth, 0u);
  EXPECT_EQ(ReadPNGFileIntoRows(path.c_str(), nullptr, nullptr, &width, &height), 0);
}

TEST(PNGFiles, WrittenFileUsesTheFixedFormat) {
  TempDir dir;
  const std::vector<UInt8> grey = Ramp(4 * 3, 9);
  ASSERT_EQ(WritePNGFile((dir / "g.png").c_str(), grey.data(), 4, 3, 1, nullptr, 0), 1);
  const std::string file = ReadFile(dir / "g.png");
  // The offsets below count from the chunk's length field: 4 bytes of length, 4 of type, 4 of
  // width and 4 of height put the bit depth at 16, the colour type at 17 and the interlace method
  // at 20.
  const size_t ihdr = pngfixtures::FindChunk(file, "IHDR");
  ASSERT_NE(ihdr, std::string::npos);
  EXPECT_EQ(UInt8(file[ihdr + 16]), 8);   // bit depth
  EXPECT_EQ(UInt8(file[ihdr + 17]), 0);   // grey
  EXPECT_EQ(UInt8(file[ihdr + 20]), 0);   // no interlace
  const std::vector<UInt8> rgba = Ramp(2 * 2 * 4, 5);
  ASSERT_EQ(WritePNGFile((dir / "c.png").c_str(), rgba.data(), 2, 2, 0, nullptr, 0), 1);
  const std::string colour = ReadFile(dir / "c.png");
  // Colour type 6 is RGB with alpha.
  EXPECT_EQ(UInt8(colour[pngfixtures::FindChunk(colour, "IHDR") + 17]), 6);
}

TEST(PNGFiles, GreyFixturesAtThe32BitTarget) {
  TempDir dir;
  pngfixtures::Image grey;
  grey.width = 3;
  grey.height = 1;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {0, 100, 255};
  ASSERT_TRUE(WriteFile(dir / "grey.png", pngfixtures::Encode(grey)));
  Decoded a;
  Read(dir / "grey.png", false, &a);
  // Grey is copied into all three colour channels, and a file without alpha reads with a fourth
  // byte of 0, not 255: level 100 becomes 100, 100, 100, 0.
  EXPECT_EQ(a.Bytes(4), (std::vector<UInt8>{0, 0, 0, 0, 100, 100, 100, 0, 255, 255, 255, 0}));

  pngfixtures::Image greyAlpha = grey;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {10, 20, 100, 128, 255, 255};
  ASSERT_TRUE(WriteFile(dir / "ga.png", pngfixtures::Encode(greyAlpha)));
  Decoded b;
  Read(dir / "ga.png", false, &b);
  // Here the file has its own alpha, which must come through: the pair 10, 20 becomes 10, 10, 10,
  // 20.
  EXPECT_EQ(b.Bytes(4), (std::vector<UInt8>{10, 10, 10, 20, 100, 100, 100, 128, 255, 255, 255, 255}));
}

TEST(PNGFiles, SixteenBitRGBReadsAsWeightedGrey) {
  TempDir dir;
  const UInt8 colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}, {255, 255, 255}, {17, 240, 99}};
  pngfixtures::Image image;
  image.width = 6;
  image.height = 1;
  image.bitDepth = 16;
  image.colorType = PNG_COLOR_TYPE_RGB;
  for (const auto& c : colours)
    for (UInt8 v : c) image.rows.insert(image.rows.end(), {v, v});  // v * 257, big-endian
  ASSERT_TRUE(WriteFile(dir / "rgb16.png", pngfixtures::Encode(image)));
  Decoded d;
  Read(dir / "rgb16.png", true, &d);
  ASSERT_EQ(d.width, 6u);
  for (int i = 0; i < 6; ++i) {
    // For 17, 240, 99 the sum is 5.1 + 141.6 + 10.89 = 157.59, so 158 is expected. The tolerance
    // of 1 allows for integer weights and a different rounding in the decoder.
    const double expected = std::round(0.30 * colours[i][0] + 0.59 * colours[i][1] + 0.11 * colours[i][2]);
    EXPECT_NEAR(d.pixels[i], expected, 1.0) << "pixel " << i;
  }
}

TEST(PNGFiles, GammaIsAppliedOnlyWithAGammaChunk) {
  TempDir dir;
  pngfixtures::Image image;
  image.width = 1;
  image.height = 1;
  image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  image.rows = {128, 128, 128, 255};
  ASSERT_TRUE(WriteFile(dir / "plain.png", pngfixtures::Encode(image)));
  // Only the gamma differs between the two files, so a difference in the decoded pixels comes from
  // it alone.
  image.gamma = 1.0;
  ASSERT_TRUE(WriteFile(dir / "gamma.png", pngfixtures::Encode(image)));
  Decoded plain, corrected;
  Read(dir / "plain.png", false, &plain);
  Read(dir / "gamma.png", false, &corrected);
  ASSERT_TRUE(plain.pixels && corrected.pixels);
  EXPECT_EQ(plain.pixels[0], 128);
  // File gamma 1.0 on a screen of 2.0: 128/255 to the power 1/2.
  EXPECT_NEAR(corrected.pixels[0], 180, 1);
}

TEST(PNGFiles, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string old = "not a png, but precious";
  ASSERT_TRUE(WriteFile(dir / "keep.png", old));
  const std::vector<UInt8> rgba(16, 0x55);
  // A width of 0 must be turned down without touching the file already at that path.
  EXPECT_EQ(WritePNGFile((dir / "keep.png").c_str(), rgba.data(), 0, 2, 0, nullptr, 0), 0);
  const std::vector<UInt8> indices(4, 1);
  const UInt8 palette[3] = {1, 2, 3};
  EXPECT_EQ(WritePNGFile((dir / "keep.png").c_str(), indices.data(), 2, 2, 1, palette, 0), 0);  // no entries
  EXPECT_EQ(WritePNGFile((dir / "keep.png").c_str(), nullptr, 2, 2, 0, nullptr, 0), 0);
  EXPECT_EQ(ReadFile(dir / "keep.png"), old);
  // Also catches a partly written or temporary file left beside the old one.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"keep.png"});
  EXPECT_EQ(WritePNGFile((dir / "missing-folder/x.png").c_str(), rgba.data(), 2, 2, 0, nullptr, 0), 0);
}

TEST(PNGFiles, QueriesReportMissingAndForeignFiles) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "text.png", "hello, this is no image"));
  UInt32 width = 9, height = 9;
  // A missing file has its own error code, while a file that exists but isn't a PNG gives -1.
  // Callers can tell the two apart.
  EXPECT_EQ(GetPNGFileSize((dir / "none.png").c_str(), &width, &height), kErrFileNotFound);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  EXPECT_EQ(GetPNGFileSize((dir / "text.png").c_str(), &width, &height), -1);
  UInt8 palette[kPNGPaletteBytes];
  SInt32 count = 0;
  EXPECT_EQ(GetPNGFilePalette((dir / "none.png").c_str(), palette, &count), kErrFileNotFound);
  EXPECT_EQ(GetPNGFilePalette((dir / "text.png").c_str(), palette, &count), -1);
  // A file without a palette answers no entries.
  const std::vector<UInt8> grey(4, 7);
  ASSERT_EQ(WritePNGFile((dir / "g.png").c_str(), grey.data(), 2, 2, 1, nullptr, 0), 1);
  count = 99;
  EXPECT_EQ(GetPNGFilePalette((dir / "g.png").c_str(), palette, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST(PNGFiles, PlaceClipsPerPixelAndReturnsTheWholeRect) {
  TempDir dir;
  // 4 x 3, pixel (x, y) = red 16x+1, green 64y+2, blue 200.
  std::vector<UInt8> rgba;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {UInt8(16 * x + 1), UInt8(64 * y + 2), 200, 0});
  ASSERT_EQ(WritePNGFile((dir / "p.png").c_str(), rgba.data(), 4, 3, 0, nullptr, 0), 1);

  // Bounds not at the origin: coordinates are the map's own.
  TestPixMap map(32, Rect{10, 20, 16, 26});
  Rect out = {};
  // The point is given horizontal first, while Rect lists top, left, bottom, right. The image
  // would cover rows 9 to 11 and columns 24 to 27; the map holds rows 10 to 15 and columns 20 to
  // 25, so only a 2 x 2 part is drawn, yet the returned rect is the unclipped one.
  const Rect covered = PlacePNG_Point((dir / "p.png").c_str(), map.handle(), 24, 9, &out);
  EXPECT_EQ(covered.top, 9);
  EXPECT_EQ(covered.left, 24);
  EXPECT_EQ(covered.bottom, 12);
  EXPECT_EQ(covered.right, 28);
  EXPECT_EQ(std::memcmp(&out, &covered, sizeof out), 0);
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 6; ++column) {
      // Turns a map cell into image coordinates. Cell (4, 0) is image pixel (0, 1), red 1, green
      // 66, blue 200, so 0x000142C8 is expected; cells outside the image must keep their initial
      // 0.
      const int x = column + 20 - 24, y = row + 10 - 9;
      const bool inside = x >= 0 && x < 4 && y >= 0 && y < 3;
      const UInt32 expected = inside ? (UInt32(16 * x + 1) << 16) | (UInt32(64 * y + 2) << 8) | 200u : 0u;
      EXPECT_EQ(map.Pixel32(column, row), expected) << column << "," << row;
    }

  // 16-bit: the top five bits of each channel.
  TestPixMap map16(16, Rect{0, 0, 3, 4});
  PlacePNG_Point((dir / "p.png").c_str(), map16.handle(), 0, 0, nullptr);
  // Image pixel (3, 2) is red 49, green 130, blue 200, which shift down to 6, 16 and 25 and pack
  // to 0x1A19.
  EXPECT_EQ(map16.Pixel16(3, 2), UInt16(((49 >> 3) << 10) | ((130 >> 3) << 5) | (200 >> 3)));

  // Unreadable: the empty rect, out untouched.
  Rect untouched = {1, 2, 3, 4};
  const Rect none = PlacePNG_Point((dir / "none.png").c_str(), map.handle(), 0, 0, &untouched);
  EXPECT_EQ(none.bottom - none.top, 0);
  EXPECT_EQ(none.right - none.left, 0);
  EXPECT_EQ(untouched.right, 4);
}

TEST(PNGFiles, PlaceIntoAnEightBitMapCopiesIndices) {
  TempDir dir;
  const std::vector<UInt8> indices = {1, 2, 3, 4, 5, 6};
  // Seven equal entries: enough for index 6 to be valid, and a value of 9 in the map would show
  // that colours had been written in place of indices.
  std::vector<UInt8> palette(7 * 3, 9);
  ASSERT_EQ(WritePNGFile((dir / "i.png").c_str(), indices.data(), 3, 2, 1, palette.data(), 7), 1);
  TestPixMap map(8, Rect{0, 0, 2, 2});
  // Starting at -1 cuts off the image's first column, so 1 and 4 are dropped and the map receives
  // 2, 3 and 5, 6.
  PlacePNG_Point((dir / "i.png").c_str(), map.handle(), -1, 0, nullptr);
  EXPECT_EQ(map.pixels, (std::vector<UInt8>{2, 3, 5, 6}));
}

TEST(PNGFiles, PlaceWithoutAPixMapIsFatal) {
  // Runs in a child because the call ends the process. The path doesn't exist either, so the
  // message also shows that the nil map is reported ahead of the unreadable file.
  auto child = testsupport::RunInChild([] { PlacePNG_Point("/nonexistent.png", nullptr, 0, 0, nullptr); });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 1);
  EXPECT_NE(child.stderrText.find("The pixmap is nil."), std::string::npos);
  EXPECT_NE(child.stderrText.find("PlacePNG_Point()"), std::string::npos);
}

TEST(PNGFiles, SavePixMapWidensFiveBitsAndNamesTheFileOnce) {
  SaveFolder dir;
  TestPixMap map(16, Rect{5, 5, 6, 7});
  const UInt16 pixels[2] = {UInt16((31 << 10) | (16 << 5) | 0), UInt16((1 << 10) | (2 << 5) | 3)};
  std::memcpy(map.pixels.data(), pixels, 4);
  // A name that already ends in .png is kept, while the bare name in the next call gains the
  // extension.
  ASSERT_EQ(SavePixMapAsPNG("shot.png", map.handle(), nullptr, &dir.folder, 0, 0), 1);
  ASSERT_EQ(SavePixMapAsPNG("plain", map.handle(), nullptr, &dir.folder, 0, 0), 1);
  std::vector<std::string> names = FolderEntries(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plain.png", "shot.png"}));
  Decoded d;
  Read(dir / "shot.png", false, &d);
  // Five bits widen by repeating the top bits below: 16 becomes 16 * 8 + 16 / 4 = 132 and 31
  // becomes 255, so full intensity stays full. Alpha is written as 255.
  EXPECT_EQ(d.Bytes(4), (std::vector<UInt8>{255, 132, 0, 255, 8, 16, 24, 255}));

  // A rect reaching outside the map saves only what lies inside.
  const Rect wide = {0, 6, 20, 20};
  ASSERT_EQ(SavePixMapAsPNG("part", map.handle(), &wide, &dir.folder, 0, 0), 1);
  Decoded part;
  Read(dir / "part.png", false, &part);
  EXPECT_EQ(part.width, 1u);
  EXPECT_EQ(part.Bytes(4), (std::vector<UInt8>{8, 16, 24, 255}));
}

TEST(PNGFiles, SaveEightBitMapWithItsColourTable) {
  SaveFolder dir;
  TestPixMap map(8, Rect{0, 0, 1, 3});
  map.pixels = {0, 1, 2};
  // Seed, flags, size = entries - 1, then {value, red, green, blue}.
  std::vector<UInt8> table(8 + 3 * 8, 0);
  const SInt16 size = 2;
  // The field holds the last index, so 2 stands for three entries.
  std::memcpy(table.data() + 6, &size, 2);
  const UInt16 colours[3][3] = {{0xFF00, 0x0000, 0x1234}, {0x0000, 0xAB00, 0x0000}, {0x8080, 0x8080, 0x8080}};
  // Skips the 8-byte header and the entry's 2-byte value, then copies three 16-bit channels.
  for (int i = 0; i < 3; ++i) std::memcpy(table.data() + 8 + i * 8 + 2, colours[i], 6);
  Ptr tablePointer = reinterpret_cast<Ptr>(table.data());
  // The address of a local pointer serves as the handle, so both it and the table must outlive the
  // saves below.
  map.map.colorTable = &tablePointer;
  // Points the map at the vector's current storage, in case assigning the new pixels moved it.
  map.map.baseAddr = reinterpret_cast<Ptr>(map.pixels.data());

  ASSERT_EQ(SavePixMapAsPNG("indexed", map.handle(), nullptr, &dir.folder, 1, 0), 1);
  Decoded d;
  UInt8 palette[kPNGPaletteBytes];
  SInt32 count = 0;
  Read(dir / "indexed.png", true, &d, palette, &count);
  EXPECT_EQ(d.Bytes(1), (std::vector<UInt8>{0, 1, 2}));
  ASSERT_EQ(count, 3);
  // Each 16-bit channel keeps its high byte: 0x1234 becomes 0x12.
  EXPECT_EQ(std::vector<UInt8>(palette, palette + 9),
            (std::vector<UInt8>{0xFF, 0, 0x12, 0, 0xAB, 0, 0x80, 0x80, 0x80}));

  // noPalette: grey levels; 32-bit output: (b, b, b, 255).
  ASSERT_EQ(SavePixMapAsPNG("grey", map.handle(), nullptr, &dir.folder, 1, 1), 1);
  const std::string grey = ReadFile(dir / "grey.png");
  EXPECT_EQ(UInt8(grey[pngfixtures::FindChunk(grey, "IHDR") + 17]), 0);
  ASSERT_EQ(SavePixMapAsPNG("wide", map.handle(), nullptr, &dir.folder, 0, 0), 1);
  Decoded w;
  Read(dir / "wide.png", false, &w);
  // The colour table isn't consulted at this depth: index 0 gives 0, 0, 0 and not the 0xFF, 0,
  // 0x12 of its entry.
  EXPECT_EQ(w.Bytes(4), (std::vector<UInt8>{0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255}));
}

// A table whose size field overstates its block (16 entries, size 255): the
// palette stops at the block (ASan).
TEST(PNGFiles, SavedPaletteStopsAtTheColourTablesBlock) {
  SaveFolder dir;
  TestPixMap map(8, Rect{0, 0, 1, 2});
  map.pixels = {3, 15};
  map.map.baseAddr = reinterpret_cast<Ptr>(map.pixels.data());
  CTabHandle table = portstest::OverstatedTable();
  for (int i = 0; i < 16; ++i)
    (*table)->table[i] = ColorSpecEntry{SInt16(i), UInt16(i << 12), 0x8000, UInt16(0xFF00 - i)};
  map.map.colorTable = reinterpret_cast<Handle>(table);

  const UInt8 saved = SavePixMapAsPNG("overstated", map.handle(), nullptr, &dir.folder, 1, 0);
  // Freed before the assertion, since a failed ASSERT returns from the test at once and would leak
  // the block.
  DisposeHandleBlock(reinterpret_cast<Handle>(table));
  ASSERT_EQ(saved, 1);
  Decoded d;
  UInt8 palette[kPNGPaletteBytes];
  SInt32 count = 0;
  Read(dir / "overstated.png", true, &d, palette, &count);
  EXPECT_EQ(d.Bytes(1), (std::vector<UInt8>{3, 15}));
  ASSERT_EQ(count, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i * 3 + 0], i << 4) << i;
    EXPECT_EQ(palette[i * 3 + 1], 0x80) << i;
    // Gives 0xFF for entry 0 and 0xFE for the others, because subtracting even 1 from 0xFF00
    // borrows from the high byte.
    EXPECT_EQ(palette[i * 3 + 2], (0xFF00 - i) >> 8) << i;
  }
}

// The side limit guards the decode; the header queries allocate nothing and
// answer for any valid file.
TEST(PNGFiles, QueriesAnswerForImagesTooWideToDecode) {
  TempDir dir;
  constexpr UInt32 kWide = 20000;
  const std::vector<UInt8> rgba(size_t{kWide} * 4, 9);
  // Writing isn't held to the side limit, so the writer itself can make the oversized files: one
  // too wide, one too tall, to cover both sides.
  ASSERT_EQ(WritePNGFile((dir / "wide.png").c_str(), rgba.data(), kWide, 1, 0, nullptr, 0), 1);
  const std::vector<UInt8> indices(kWide, 1);
  const UInt8 entries[6] = {10, 20, 30, 40, 50, 60};
  ASSERT_EQ(WritePNGFile((dir / "tall.png").c_str(), indices.data(), 1, kWide, 1, entries, 2), 1);

  UInt32 width = 0, height = 0;
  EXPECT_EQ(GetPNGFileSize((dir / "wide.png").c_str(), &width, &height), 0);
  EXPECT_EQ(width, kWide);
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(GetPNGFileSize((dir / "tall.png").c_str(), &width, &height), 0);
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(height, kWide);
  UInt8 palette[kPNGPaletteBytes];
  SInt32 count = 0;
  EXPECT_EQ(GetPNGFilePalette((dir / "tall.png").c_str(), palette, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::vector<UInt8>(palette, palette + 6), std::vector<UInt8>(entries, entries + 6));

  for (const char* name : {"wide.png", "tall.png"})
    for (bool eightBit : {false, true}) {
      Decoded d;
      Read(dir / name, eightBit, &d);
      // A refused decode returns no block and a width of 0, not the 20000 or 1 found in the
      // header.
      EXPECT_EQ(d.pixels, nullptr) << name;
      EXPECT_EQ(d.width, 0u) << name;
    }
}

TEST(PNGFiles, AlphaLevelConversions) {
  TestPixMap map(8, Rect{2, 3, 4, 6});
  map.pixels = {0, 128, 255, 32, 16, 1};
  AlphaTo32Levels(map.handle(), nullptr);
  // 255 must reach 32, the top of a scale that runs from 0 to 32; a plain division by 8 would stop
  // at 31. Low values round down, so 1 becomes 0.
  EXPECT_EQ(map.pixels, (std::vector<UInt8>{0, 16, 32, 4, 2, 0}));
  map.pixels = {0, 32, 16, 1, 8, 31};
  AlphaFrom32Levels(map.handle(), nullptr);
  // The expected values follow 8 * level - 1, with 0 kept at 0: 32 gives 255, 16 gives 127 and 1
  // gives 7. Going to levels and back is therefore lossy, since 128 would return as 127.
  EXPECT_EQ(map.pixels, (std::vector<UInt8>{0, 255, 127, 7, 63, 247}));
  // The rect is clipped to the bounds and taken relative to them.
  map.pixels = {255, 255, 255, 255, 255, 255};
  const Rect r = {3, 4, 50, 50};
  AlphaTo32Levels(map.handle(), &r);
  // The map covers rows 2 and 3 and columns 3 to 5. The rect starts at row 3, column 4, so only
  // the last two bytes change.
  EXPECT_EQ(map.pixels, (std::vector<UInt8>{255, 255, 255, 255, 32, 32}));
}

TEST(PNGFiles, AlphaCopiesStayInsideBothMaps) {
  // Two rows of three here against three rows of two in the colour map, so neither map contains
  // the other and clipping to just one of them would overrun.
  TestPixMap alpha(8, Rect{0, 0, 2, 3});
  TestPixMap colour(32, Rect{0, 0, 3, 2});
  alpha.pixels = {10, 20, 30, 40, 50, 60};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) colour.SetPixel32(column, row, 0x00123456);

  // Wider and taller than either map: only the 2 x 2 common part changes.
  const Rect huge = {-5, -5, 400, 400};
  CopyAlphaToPixMap32(alpha.handle(), colour.handle(), &huge);
  EXPECT_EQ(colour.Pixel32(0, 0), 0x0A123456u);
  EXPECT_EQ(colour.Pixel32(1, 0), 0x14123456u);
  // Alpha row 1, column 1 is 50, or 0x32. It replaces the top byte only; the colour bits 0x123456
  // stay.
  EXPECT_EQ(colour.Pixel32(1, 1), 0x32123456u);
  // Row 2 exists only in the colour map, so its alpha byte stays 0.
  EXPECT_EQ(colour.Pixel32(0, 2), 0x00123456u);

  // In range: exactly the rect's rows and columns.
  colour.SetPixel32(1, 1, 0x7F000000);
  alpha.pixels.assign(6, 0);
  const Rect one = {1, 1, 2, 2};
  CopyAlphaFromPixMap32(colour.handle(), alpha.handle(), &one);
  EXPECT_EQ(alpha.pixels, (std::vector<UInt8>{0, 0, 0, 0, 0x7F, 0}));
  CopyAlphaFromPixMap32(colour.handle(), alpha.handle(), nullptr);  // the 8-bit map's bounds
  // The third column has no counterpart in the colour map and keeps its 0; the other four bytes
  // take the alphas set earlier, with 0x28 being the 40 copied in by the first call.
  EXPECT_EQ(alpha.pixels, (std::vector<UInt8>{0x0A, 0x14, 0, 0x28, 0x7F, 0}));
}

}  // namespace
