/*
 * Draws short strings through FreeType into 32-bit image buffers and checks the pixels, the
 * measured widths and the refusals. The outline tests share one face opened for the suite, while
 * the bitmap-font tests open and close their own. InitTextRenderer has to succeed before a face is
 * opened. Pixels hold red in the lowest byte, then green, blue and alpha, with colour already
 * multiplied by alpha, so opaque white text puts the glyph's coverage into all four bytes.
 */
#include "TextRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GreyBDF.h"
#include "ImageBuff.h"
#include "ResultCodes.h"
#include "TestSupport.h"

namespace {

constexpr int kSide = 1024;

// A cleared square buffer drawing in opaque white.
struct TextBuffer : ImageBuff {
  explicit TextBuffer(SInt16 side = kSide) : ImageBuff{} {
    AllocImageBuff(this, side, side);
    red = green = blue = alpha = 1.0f;
  }
  ~TextBuffer() { FreeImageBuff(this); }
  // Counts in pixels, so it relies on rows that follow each other without padding.
  UInt32 At(int column, int row) const { return pixels[row * width + column]; }
  // Columns and rows holding any ink: {left, top, right, bottom} inclusive.
  std::vector<int> InkBox() const {
    // Starts inverted, so a blank buffer gives -1 for right and bottom, which the tests use to
    // tell that nothing was drawn.
    std::vector<int> box = {width, height, -1, -1};
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        if (At(column, row)) {
          box[0] = std::min(box[0], column);
          box[1] = std::min(box[1], row);
          box[2] = std::max(box[2], column);
          box[3] = std::max(box[3], row);
        }
    return box;
  }
};

class TextRender : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(InitTextRenderer(), 0);
    face_ = OpenFontFace(DUVUVU_DEJAVU_SANS);
  }
  static void TearDownTestSuite() {
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
  }
  // An assertion in the suite set-up does not stop the tests, so a face that failed to open is
  // caught here before each one.
  void SetUp() override { ASSERT_NE(face_, nullptr) << DUVUVU_DEJAVU_SANS; }
  static FT_Face face_;
};

FT_Face TextRender::face_ = nullptr;

TEST_F(TextRender, MeasureAndRefusals) {
  const SInt32 width = MeasureText("Hello", face_, 18.0f);
  EXPECT_GT(width, 20);
  EXPECT_LT(width, 80);
  EXPECT_EQ(MeasureText("", face_, 18.0f), 0);
  EXPECT_EQ(MeasureText("Hello", nullptr, 18.0f), kErrFailed);
  EXPECT_EQ(MeasureText("Hello", face_, 0.0f), kErrFailed);
  EXPECT_GT(MeasureText("Hello", face_, 36.0f), width);
  EXPECT_EQ(OpenFontFace("/nonexistent/font.ttf"), nullptr);

  TextBuffer buffer(8);
  ImageBuff empty{};
  EXPECT_EQ(DrawTextToImage(nullptr, "x", nullptr, 18.0f, 0, 0, 0), kErrFailed);
  // The face is null here too, so this result also shows that missing pixels are reported before a
  // missing face.
  EXPECT_EQ(DrawTextToImage(&empty, "x", nullptr, 18.0f, 0, 0, 0), kErrNoPixels);
  EXPECT_EQ(DrawTextToImage(&buffer, "x", nullptr, 18.0f, 0, 0, 0), kErrNoFontFace);
  // Empty text counts as success and leaves the buffer blank.
  EXPECT_EQ(DrawTextToImage(&buffer, "", face_, 18.0f, 0, 0, 1), 0);
  EXPECT_EQ(buffer.InkBox()[2], -1);
}

TEST_F(TextRender, WhiteTextIsPremultipliedAndWithinItsWidth) {
  TextBuffer buffer;
  const SInt32 width = MeasureText("Hello", face_, 18.0f);
  ASSERT_EQ(DrawTextToImage(&buffer, "Hello", face_, 18.0f, 100.0f, 50.0f, 0), 0);
  const std::vector<int> box = buffer.InkBox();
  ASSERT_GE(box[2], 0) << "nothing drawn";
  // One column of slack on the left allows for antialiasing. The y given is the baseline, so the
  // ink must lie at most 18 rows above row 50.
  EXPECT_GE(box[0], 99);
  EXPECT_LE(box[2], 100 + width);
  EXPECT_LE(box[3], 50 + 5);  // "Hello" has no descender
  EXPECT_GE(box[1], 50 - 18);
  int opaque = 0;
  for (int i = 0; i < kSide * kSide; ++i) {
    const UInt32 p = buffer.pixels[i];
    const UInt32 r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
    // White multiplied by alpha keeps the three channels equal and never above alpha.
    ASSERT_TRUE(r == g && g == b && r <= a) << std::hex << p;
    opaque += a == 255;
  }
  EXPECT_GT(opaque, 0);
}

// Modes 0, 1 and 2 are left, centred and right, and 7 must act as centred. Were the width 41,
// column 310 of the left drawing would match column 290 of the centred one (41 / 2 = 20) and 269
// of the right one.
TEST_F(TextRender, AlignmentShiftsByTheMeasuredWidth) {
  const SInt32 width = MeasureText("Hello", face_, 18.0f);
  TextBuffer left, centred, right, other;
  DrawTextToImage(&left, "Hello", face_, 18.0f, 300.0f, 60.0f, 0);
  DrawTextToImage(&centred, "Hello", face_, 18.0f, 300.0f, 60.0f, 1);
  DrawTextToImage(&right, "Hello", face_, 18.0f, 300.0f, 60.0f, 2);
  DrawTextToImage(&other, "Hello", face_, 18.0f, 300.0f, 60.0f, 7);
  for (int row = 30; row < 70; ++row)
    for (int column = 200; column < 400; ++column) {
      ASSERT_EQ(centred.At(column - width / 2, row), left.At(column, row)) << column << "," << row;
      ASSERT_EQ(right.At(column - width, row), left.At(column, row)) << column << "," << row;
    }
  EXPECT_EQ(std::equal(other.pixels, other.pixels + kSide * kSide, centred.pixels), true);
}

TEST_F(TextRender, HalfAlphaCapsEveryChannel) {
  TextBuffer full, half;
  half.alpha = 0.5f;
  DrawTextToImage(&full, "HIll", face_, 18.0f, 10.0f, 40.0f, 0);
  DrawTextToImage(&half, "HIll", face_, 18.0f, 10.0f, 40.0f, 0);
  int covered = 0;
  for (int i = 0; i < kSide * kSide; ++i) {
    const UInt32 p = half.pixels[i];
    // Half of 255 is 127.5, cut to 127, so no channel may exceed 0x7F.
    for (int shift = 0; shift < 32; shift += 8) ASSERT_LE((p >> shift) & 0xFF, 127u);
    // The shift binds before the comparison, so this picks pixels fully covered at full alpha; at
    // half alpha they must be exactly 0x7F in every byte.
    if (full.pixels[i] >> 24 == 255) {
      ASSERT_EQ(p, 0x7F7F7F7Fu);
      ++covered;
    }
  }
  EXPECT_GT(covered, 0);
}

TEST_F(TextRender, BlendsOverWhatIsThere) {
  TextBuffer buffer(64);
  buffer.red = 0.0f;
  buffer.green = 0.0f;
  buffer.blue = 1.0f;
  // Blue text over white leaves blue and alpha at 255 whatever the coverage, while red and green
  // fall together to 0 where the glyph is solid.
  FillImageBuffWhite(&buffer);
  DrawTextToImage(&buffer, "I", face_, 18.0f, 10.0f, 30.0f, 0);
  int solid = 0;
  for (int i = 0; i < 64 * 64; ++i) {
    const UInt32 p = buffer.pixels[i];
    ASSERT_EQ(p >> 24, 255u);            // opaque stays opaque
    ASSERT_EQ((p >> 16) & 0xFF, 255u);   // blue: 255 either way
    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    solid += (p & 0xFFFF) == 0;
  }
  EXPECT_GT(solid, 0);
}

TEST_F(TextRender, HighBytesDrawTheirLatin1Glyphs) {
  TextBuffer buffer(128);
  // A single byte 0xE9 is not valid UTF-8, so the glyph appears only if bytes are taken as Latin-1
  // codes.
  DrawTextToImage(&buffer, "\xE9", face_, 18.0f, 20.0f, 40.0f, 0);

  // U+00E9 through FreeType alone, with the same pen.
  const FT_UInt glyph = FT_Get_Char_Index(face_, 0xE9);
  ASSERT_NE(glyph, 0u) << "the test face has no e acute";
  TextBuffer expected(128);
  // Sizes are in 64ths of a point, and a resolution of 0 means 72 dpi, so 18 points are 18 pixels.
  FT_Set_Char_Size(face_, 18 * 64, 0, 0, 0);
  FT_Matrix identity = {0x10000, 0, 0, 0x10000};
  // FreeType's y axis points up, so row 40 from the top becomes 128 - 40 = 88 from the bottom,
  // also in 64ths. The matrix above is 16.16 fixed point, where 0x10000 is 1.
  FT_Vector pen = {20 * 64, (128 - 40) * 64};
  FT_Set_Transform(face_, &identity, &pen);
  ASSERT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP), 0);
  ASSERT_EQ(FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  ASSERT_GT(bitmap.rows, 0u);
  for (unsigned row = 0; row < bitmap.rows; ++row)
    for (unsigned column = 0; column < bitmap.width; ++column) {
      // Rows are pitch bytes apart, which may be more than the width.
      const UInt32 c = bitmap.buffer[row * bitmap.pitch + column];
      // The pen is already in bitmap_left and bitmap_top. The top counts up from the bottom edge,
      // so a top of 100 starts the glyph at row 28.
      expected.pixels[(128 - face_->glyph->bitmap_top + int(row)) * 128 + face_->glyph->bitmap_left + int(column)] =
          c | (c << 8) | (c << 16) | (c << 24);
    }
  EXPECT_TRUE(std::equal(buffer.pixels, buffer.pixels + 128 * 128, expected.pixels));

  // Different high bytes are different characters, not one missing glyph.
  TextBuffer copyright(128);
  DrawTextToImage(&copyright, "\xA9", face_, 18.0f, 20.0f, 40.0f, 0);
  EXPECT_FALSE(std::equal(copyright.pixels, copyright.pixels + 128 * 128, expected.pixels));
}

TEST_F(TextRender, NothingIsWrittenOutsideTheBuffer) {
  constexpr int kSmall = 64, kGuardRows = 40;
  constexpr UInt32 kGuard = 0xDEADBEEF;
  // The 64 x 64 picture sits between two bands of 40 guard rows, 2560 words each. The vector owns
  // the memory, so this buffer must not go through FreeImageBuff.
  std::vector<UInt32> block(size_t(kSmall) * (kSmall + 2 * kGuardRows), kGuard);
  ImageBuff buffer{};
  buffer.width = kSmall;
  buffer.height = kSmall;
  buffer.rowBytes = kSmall * 4;
  buffer.size = kSmall * kSmall * 4;
  buffer.pixels = block.data() + kSmall * kGuardRows;
  buffer.red = buffer.green = buffer.blue = buffer.alpha = 1.0f;
  ClearImageBuff(&buffer);

  const struct {
    float x, y;
  } placements[] = {{10, 70}, {10, 64 + 30}, {50, 30}, {-20, 30}, {10, 5}, {60, 70}, {-30, -10}};
  // The placements push the text over the bottom, right, left and top edges, over a corner, and
  // wholly above the buffer.
  for (const auto& at : placements) DrawTextToImage(&buffer, "WgjQ|", face_, 24.0f, at.x, at.y, 0);
  for (int i = 0; i < kSmall * kGuardRows; ++i) {
    ASSERT_EQ(block[i], kGuard) << "above, word " << i;
    ASSERT_EQ(block[block.size() - 1 - i], kGuard) << "below, word " << i;
  }
  // Text past the right edge does not come back at the left of the next row.
  ClearImageBuff(&buffer);
  // Only ten columns remain to the right of x 54, so four wide letters must be cut. Ink that
  // wrapped would show up in the first 40 columns.
  DrawTextToImage(&buffer, "WWWW", face_, 24.0f, 54.0f, 30.0f, 0);
  for (int row = 0; row < kSmall; ++row)
    for (int column = 0; column < 40; ++column) ASSERT_EQ(buffer.pixels[row * kSmall + column], 0u);
}

TEST(TextRenderBDF, BitmapGlyphIsPlacedByThePen) {
  ASSERT_EQ(InitTextRenderer(), 0);
  FT_Face face = OpenFontFace(DUVUVU_GRAPHICS_TEST_DATA "/TinyA.bdf");
  ASSERT_NE(face, nullptr);
  TextBuffer buffer(64);
  ASSERT_EQ(DrawTextToImage(&buffer, "A", face, 8.0f, 10.0f, 20.0f, 0), 0);
  // One byte per row with the highest bit leftmost. 0x18 has bits 4 and 3 set, which lights
  // columns 13 and 14 of row 13, seven rows above the pen's row 20.
  const UInt8 pattern[8] = {0x18, 0x24, 0x42, 0x81, 0xFF, 0x81, 0x81, 0xC1};
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column) {
      bool set = false;
      if (row >= 13 && row <= 20 && column >= 10 && column <= 17)
        set = (pattern[row - 13] >> (7 - (column - 10))) & 1;
      ASSERT_EQ(buffer.At(column, row), set ? 0xFFFFFFFFu : 0u) << column << "," << row;
    }
  // Two glyphs measure 18, so each advances nine columns, one more than the eight it draws.
  EXPECT_EQ(MeasureText("AA", face, 8.0f), 18);
  FT_Done_Face(face);
}

// The game's text takes the same coverage as the port text: each depth of
// strike draws the same glyph, every pixel from its own bits and never past
// the glyph's rows (ASan).
TEST(TextRenderBDF, GreyStrikesOfEveryDepthDrawTheSameGlyph) {
  ASSERT_EQ(InitTextRenderer(), 0);
  testsupport::TempDir dir;
  for (int bits : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << bits << "-bit strike");
    const std::string path = dir / ("Grey" + std::to_string(bits) + ".bdf");
    ASSERT_TRUE(testsupport::WriteFile(path, greybdf::Text(bits)));
    FT_Face face = OpenFontFace(path.c_str());
    ASSERT_NE(face, nullptr);
    TextBuffer buffer(32);
    ASSERT_EQ(DrawTextToImage(&buffer, "A", face, 8.0f, 10.0f, 20.0f, 0), 0);
    for (int row = 0; row < 32; ++row)
      for (int column = 0; column < 32; ++column) {
        const bool inGlyph = row >= 13 && row < 21 && column >= 10 && column < 18;
        // Multiplying by 0x01010101 copies the coverage into all four bytes, so 0x55 becomes
        // 0x55555555. Pixels outside the 8 x 8 glyph must stay 0.
        const UInt32 c = inGlyph ? greybdf::Coverage(bits, column - 10, row - 13) : 0;
        ASSERT_EQ(buffer.At(column, row), c * 0x01010101u) << column << "," << row;
      }
    FT_Done_Face(face);
  }
}

}  // namespace
