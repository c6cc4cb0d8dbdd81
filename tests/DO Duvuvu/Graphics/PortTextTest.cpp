/*
 * Tests text drawing into the current port, from opening fonts through measuring and drawing
 * glyphs to wrapped lines, carets and hit tests. The fixture restarts the font tables, copies a
 * font into a temporary font folder and makes a 16-bit world of 60 rows and 120 columns current. A
 * drawing test then opens a font by name, passes its number to SetCurrentTextFont, sets a size,
 * draws, and reads the pixels back. Tables and font folder outlive a single test, so the fixture
 * clears them again.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "GreyBDF.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "PortText.h"
#include "PortsTestSupport.h"
#include "Strings.h"
#include "TextLayout.h"

namespace {

using portstest::ExpectFatalBox;
using portstest::Pixel16;

std::string FontBytes() { return testsupport::ReadFile(DUVUVU_DEJAVU_SANS); }

// Holds a Pascal string and converts by itself to the parameter type of the text calls. A
// temporary PString lives until the end of the full expression, which is long enough for the call;
// a pointer kept longer would dangle.
struct PString {
  Str255 s;
  explicit PString(const char* text) { CToPStr(text, s); }
  operator ConstStr255Param() const { return s; }
};

class PortText : public portstest::PortsTest {
 protected:
  void SetUp() override {
    PortsTest::SetUp();
    // Closing the tables before opening them drops the fonts of an earlier test, so the first font
    // opened here gets number 1.
    ExitPortTextTables();
    InitFontLibrary();
    InitPortTextTables();
    ASSERT_TRUE(testsupport::WriteFile(dir_ / "DejaVuSans.ttf", FontBytes()));
    FileSpec folder;
    ASSERT_EQ(MakeFileSpecFromPath(dir_.path().c_str(), &folder), 0);
    ASSERT_EQ(SetFontFolder(&folder), 0);
    world_ = UseNewWorld(16, Rect{0, 0, 60, 120});
  }
  void TearDown() override {
    ExitPortTextTables();
    ClearFontFolder();
    PortsTest::TearDown();
    DestroyGWorld(world_);
  }
  testsupport::TempDir dir_;
  GWorldPtr world_ = nullptr;
};

TEST_F(PortText, FontFolderEndsWithASlash) {
  const std::string folder = GetFontFolder();
  EXPECT_EQ(folder, dir_.path() + "/");
}

TEST_F(PortText, FontNumbersAreStableAndNeverReused) {
  const SInt16 dejavu = OpenFontByName(PString("DejaVuSans"));
  EXPECT_EQ(dejavu, 1);
  std::remove((dir_ / "DejaVuSans.ttf").c_str());
  EXPECT_EQ(OpenFontByName(PString("DejaVuSans")), dejavu);  // not looked up on disk again
  // A failed open answers 0 and uses up no number, which is why the next font below gets 2.
  EXPECT_EQ(OpenFontByName(PString("Missing")), 0);
  // The extension is tried as given (without regard to case), then ".bdf".
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "Upper.TTF", FontBytes()));
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "Other.TTF.bdf", FontBytes()));
  EXPECT_EQ(OpenFontByName(PString("Upper.TTF")), 2);
  UInt16 number = 0;
  // No file is called Other.TTF, so the second try, with ".bdf" added, finds Other.TTF.bdf. It
  // holds TrueType data and still opens: the content decides the format, not the name.
  EXPECT_EQ(GetFontNumber(PString("Other.TTF"), &number), 3);
  EXPECT_EQ(number, 3);
}

// A typed name reaches the folder's path: it names a file of that folder only.
TEST_F(PortText, ANameHoldingASlashOpensNoFile) {
  std::filesystem::create_directories(dir_ / "fonts/sub");
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "fonts/sub/Inner.ttf", FontBytes()));
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "fonts/DejaVuSans.ttf", FontBytes()));
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "Outside.ttf", FontBytes()));
  FileSpec folder;
  ASSERT_EQ(MakeFileSpecFromPath((dir_ / "fonts").c_str(), &folder), 0);
  ASSERT_EQ(SetFontFolder(&folder), 0);
  // Each of the three names leads to a file that exists, so the 0 comes from the slash and not
  // from a failed search.
  for (const char* name : {"sub/Inner", "../Outside", "./DejaVuSans"})
    EXPECT_EQ(OpenFontByName(PString(name)), 0) << name;
  EXPECT_EQ(OpenFontByName(PString("DejaVuSans")), 1);  // no number spent on them
}

TEST_F(PortText, NothingIsMeasuredOrDrawnWithoutAFont) {
  SetCurrentTextSize(12);
  EXPECT_EQ(MeasurePString(PString("Hello")), 0);
  FontExtents extents{1, 1, 1, 1};
  GetFontExtents(&extents);
  EXPECT_EQ(extents.ascent + extents.descent + extents.widMax + extents.leading, 0);
  MovePenTo(10, 30);
  DrawPString(PString("H"));
  for (int v = 0; v < 60; ++v)
    for (int h = 0; h < 120; ++h) ASSERT_EQ(Pixel16(world_, h, v), 0);
}

TEST_F(PortText, ExtentsFollowTheSize) {
  SetCurrentTextFont(static_cast<UInt16>(OpenFontByName(PString("DejaVuSans"))));
  SetCurrentTextSize(12);
  FontExtents small;
  GetFontExtents(&small);
  EXPECT_GT(small.ascent, 0);
  EXPECT_GT(small.descent, 0);
  EXPECT_GE(small.leading, 0);
  SetCurrentTextSize(24);
  FontExtents large;
  GetFontExtents(&large);
  EXPECT_GT(large.ascent, small.ascent);
  EXPECT_GT(large.descent, small.descent);
  EXPECT_GT(MeasurePString(PString("HH")), MeasurePString(PString("H")));
}

TEST_F(PortText, GlyphsBlendIntoThePixels) {
  // An unopened number falls back to the lowest open font.
  OpenFontByName(PString("DejaVuSans"));
  SetCurrentTextFont(99);
  SetCurrentTextSize(24);
  const Rect all{0, 0, 60, 120};
  world_->foreColor = ColorRGB{0, 0, 65535};
  FillRectForeColor(&all);
  world_->foreColor = ColorRGB{65535, 0, 0};
  MovePenTo(10, 40);
  DrawPString(PString("H"));
  Point pen;
  GetPenLocation(&pen);
  // Drawing leaves the pen where it was, so a caller that wants to continue the line has to move
  // it by the measured width.
  EXPECT_EQ(pen.h, 10);

  // FreeType's own rendering of the glyph at that size.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, DUVUVU_DEJAVU_SANS, 0, &face), 0);
  // The size is in 1/64 point; at 72 dots per inch 24 points are 24 pixels, and the zeros mean the
  // same height as width and the same vertical resolution as horizontal.
  FT_Set_Char_Size(face, 24 * 64, 0, 72, 0);
  FT_Load_Char(face, 'H', FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
  int full = 0, touched = 0;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  for (unsigned r = 0; r < bitmap.rows; ++r)
    for (unsigned c = 0; c < bitmap.width; ++c) {
      const int coverage = bitmap.buffer[r * bitmap.pitch + c];
      full += coverage == 255;
      touched += coverage > 0;
    }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  int red = 0, changed = 0;
  for (int v = 0; v < 60; ++v)
    for (int h = 0; h < 120; ++h) {
      // 0x7C00 is pure red and 0x001F pure blue, so a pixel counts as red where the glyph covers
      // it fully and as changed where it covers it at all.
      const UInt16 p = Pixel16(world_, h, v);
      red += p == 0x7C00;
      changed += p != 0x001F;
    }
  // Without a fully covered pixel in the reference, the next comparison would hold for an empty
  // drawing too.
  EXPECT_GT(full, 0);
  EXPECT_EQ(red, full);
  EXPECT_EQ(changed, touched);
}

// Text parameters --------------------------------------------------------------------

TEST_F(PortText, ParamsPushPopAndReset) {
  // The numbers are stored unchecked: no font 3 or 5 is open here, and the fallback to an open
  // font comes with the drawing.
  SetCurrentTextFont(3);
  SetCurrentTextSize(14);
  SetCurrentTextStyle(1);
  PushTextParams();
  SetCurrentTextFont(5);
  SetCurrentTextSize(20);
  PopTextParams();
  EXPECT_EQ(GetTextParamFont(), 3);
  EXPECT_EQ(GetTextParamSize(), 14);
  EXPECT_EQ(GetTextParamStyle(), 1);
  ResetTextParams();
  EXPECT_EQ(GetTextParamStyle(), 0);
  EXPECT_EQ(GetTextParamFont(), 0);
  EXPECT_EQ(GetTextParamMode(), 1);
  EXPECT_EQ(GetTextParamSize(), 0);
}

TEST_F(PortText, ParamsStackLimits) {
  ExpectFatalBox(
      [] {
        for (int i = 0; i < 32; ++i) PushTextParams();
        // The marker is printed after 32 pushes, so its presence on stderr proves that the 33rd
        // push is the one that fails.
        std::fputs("[32 pushed]\n", stderr);
        PushTextParams();
      },
      "PushTextParams()", "Error: Text params stack is full!", "[32 pushed]");
  ExpectFatalBox([] { PopTextParams(); }, "PopTextParams()", "Error: Text params stack is empty!");
}

TEST_F(PortText, LabelsAlignOnTheirPoint) {
  SetCurrentTextFont(static_cast<UInt16>(OpenFontByName(PString("DejaVuSans"))));
  SetCurrentTextSize(12);
  const SInt16 w = MeasurePString(PString("Label"));
  ASSERT_GT(w, 0);
  FontExtents e;
  GetFontExtents(&e);
  // The fourth argument aligns the box on the point: 2 puts its right edge there, 1 its centre.
  // The seventh is a margin on every side, so the box is w + 4 wide and 4 taller than the text.
  // Colour -1 means none.
  const Rect right = DrawPStringAt(PString("Label"), 100, 50, 2, -1, -1, 2, -1);
  EXPECT_EQ(right.left, 100 - (w + 4));
  EXPECT_EQ(right.right, 100);
  EXPECT_EQ(right.top, 50);
  EXPECT_EQ(right.bottom, 50 + e.ascent + e.descent + 4);
  // Halving rounds down: for w = 27 the box is 31 wide and starts at 100 - 15 = 85.
  const Rect centred = DrawPStringAt(PString("Label"), 100, 50, 1, -1, -1, 2, -1);
  EXPECT_EQ(centred.left, 100 - (w + 4) / 2);
  Point pen;
  GetPenLocation(&pen);
  // The pen ends at the start of the text: one margin in from the left edge, and on the baseline,
  // which lies the ascent below the top margin.
  EXPECT_EQ(pen.h, 100 + 2 - (w + 4) / 2);
  EXPECT_EQ(pen.v, 50 + 2 + e.ascent);
}

TEST_F(PortText, NumbersDrawAsTheirText) {
  SetCurrentTextFont(static_cast<UInt16>(OpenFontByName(PString("DejaVuSans"))));
  SetCurrentTextSize(16);
  world_->foreColor = ColorRGB{65535, 65535, 0};
  DrawNumberAt(-5, 10, 10, 0, -1, -1, 0, -1);
  std::vector<UInt16> number;
  for (int v = 0; v < 60; ++v)
    for (int h = 0; h < 120; ++h) number.push_back(Pixel16(world_, h, v));
  const Rect all{0, 0, 60, 120};
  world_->foreColor = ColorRGB{0, 0, 0};
  FillRectForeColor(&all);
  world_->foreColor = ColorRGB{65535, 65535, 0};
  DrawPStringAt(PString("-5"), 10, 10, 0, -1, -1, 0, -1);
  std::vector<UInt16> text;
  for (int v = 0; v < 60; ++v)
    for (int h = 0; h < 120; ++h) text.push_back(Pixel16(world_, h, v));
  EXPECT_EQ(number, text);
  // Two blank maps would be equal too, so the text must have left at least one pixel that is not
  // 0.
  EXPECT_NE(std::count(text.begin(), text.end(), 0), static_cast<long>(text.size()));
}

// A table copied over a smaller block keeps the larger size field: a box,
// text or outline colour past the block is no colour, never read (ASan).
TEST_F(PortText, LabelColoursStopAtTheTablesBlock) {
  SetCurrentTextFont(static_cast<UInt16>(OpenFontByName(PString("DejaVuSans"))));
  SetCurrentTextSize(30);  // a stem wide enough for solid pixels
  portstest::OverstatedGlobalTable table;
  table[15] = ColorSpecEntry{15, 0xFF00, 0x8000, 0x0800};
  // Packs the table colour at 5 bits per channel: 31, 16 and 1 make 0x7E01.
  const UInt16 entry15 = (0xFF00 >> 11) << 10 | (0x8000 >> 11) << 5 | 0x0800 >> 11;
  const UInt16 yellow = 0x7FE0;
  // Entry 15 is the last one inside the block; 16, 200 and 255 lie past it. A box colour past the
  // block leaves the corner black, and a text colour past it leaves the text in the port's yellow.
  struct Case {
    SInt16 boxColor;
    SInt16 textColor;
    SInt16 outlineColor;
    UInt16 box;   // the box's corner, outside the text
    UInt16 text;  // the colour of the text's solid pixels
  } cases[] = {
      {200, 200, 200, 0, yellow},
      {15, 200, -1, entry15, yellow},
      {200, 15, -1, 0, entry15},
      {16, 255, 16, 0, yellow},
  };
  const Rect all{0, 0, 60, 120};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.boxColor << " " << c.textColor << " " << c.outlineColor);
    world_->foreColor = ColorRGB{0, 0, 0};
    FillRectForeColor(&all);
    world_->foreColor = ColorRGB{65535, 65535, 0};
    const Rect box = DrawPStringAt(PString("I"), 10, 10, 0, c.boxColor, c.textColor, 4, c.outlineColor);
    EXPECT_EQ(Pixel16(world_, box.left, box.top), c.box);
    int solid = 0;
    for (int v = box.top; v < box.bottom; ++v)
      for (int h = box.left; h < box.right; ++h) solid += Pixel16(world_, h, v) == c.text;
    EXPECT_GT(solid, 0);
  }
}

TEST_F(PortText, EveryLineHoldsOneCharacter) {
  SetCurrentTextFont(static_cast<UInt16>(OpenFontByName(PString("DejaVuSans"))));
  SetCurrentTextSize(12);
  const Rect box{0, 0, 60, 120};
  // The box has room for 120 pixels, yet each character gets its own line: three lines, with
  // character 2 starting the third at column 0 and two lines before it.
  EXPECT_EQ(DrawWrappedText("abc", 3, &box, -1, 0, 0, 0, 0, -1), 3);
  EXPECT_EQ(CountLinesBefore("abc", 3, 2, 100), 2);
  EXPECT_EQ(LineStartOfIndex("abc", 3, 2, 100), 2);
  EXPECT_EQ(ColumnInLine("abc", 3, 2, 100), 0);
}

// Grey BDF fonts --------------------------------------------------------------------

// Each depth of strike draws the same glyph into 16- and 32-bit maps, every
// pixel read from its own bits: 2- and 4-bit strikes pack their pixels four or
// two to a byte, and reading them a byte a pixel runs past the glyph's rows.
TEST_F(PortText, GreyStrikesOfEveryDepthDrawTheSameGlyph) {
  for (int bits : {1, 2, 4, 8}) {
    const std::string name = "Grey" + std::to_string(bits);
    ASSERT_TRUE(testsupport::WriteFile(dir_ / (name + ".bdf"), greybdf::Text(bits)));
    const SInt16 font = OpenFontByName(PString(name.c_str()));
    ASSERT_NE(font, 0) << name;
    for (SInt16 depth : {16, 32}) {
      SCOPED_TRACE(testing::Message() << bits << "-bit strike, " << depth << "-bit map");
      GWorldPtr world = UseNewWorld(depth, Rect{0, 0, 30, 30});
      SetCurrentTextFont(static_cast<UInt16>(font));
      SetCurrentTextSize(8);
      world->foreColor = ColorRGB{65535, 65535, 65535};
      MovePenTo(10, 20);
      DrawPString(PString("A"));
      for (int v = 0; v < 30; ++v)
        for (int h = 0; h < 30; ++h) {
          // The pen sits on the baseline, row 20, and the 8 by 8 glyph starts 7 rows above it, so
          // it covers rows 13 to 20 and columns 10 to 17.
          const bool inGlyph = v >= 13 && v < 21 && h >= 10 && h < 18;
          const UInt32 c = inGlyph ? greybdf::Coverage(bits, h - 10, v - 13) : 0;
          // White on black makes a channel follow the coverage: 32-bit maps keep c itself, 16-bit
          // maps 31 x c / 255 rounded down, so 128 would give 15.
          const UInt32 field = 31 * c / 255;
          if (depth == 16)
            ASSERT_EQ(Pixel16(world, h, v), field << 10 | field << 5 | field) << h << "," << v;
          else
            ASSERT_EQ(portstest::Pixel32(world, h, v), c << 16 | c << 8 | c) << h << "," << v;
        }
      // The world must stop being the current port before it is destroyed.
      SetCurrentPort(world_);
      DestroyGWorld(world);
    }
  }
}

// The pen's h and v are the map's own column and row whatever its bounds, as
// for the other port primitives.
TEST_F(PortText, ThePenIndexesTheMapWhateverItsBounds) {
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "Grey1.bdf", greybdf::Text(1)));
  const SInt16 font = OpenFontByName(PString("Grey1"));
  ASSERT_NE(font, 0);
  std::vector<std::vector<UInt16>> drawn;
  // Both maps are 40 by 40. Were the second one's left edge of 20 subtracted from the pen, the
  // glyph would fall at column -10, off the map.
  for (const Rect& bounds : {Rect{0, 0, 40, 40}, Rect{10, 20, 50, 60}}) {
    GWorldPtr world = UseNewWorld(16, bounds);
    SetCurrentTextFont(static_cast<UInt16>(font));
    SetCurrentTextSize(8);
    world->foreColor = ColorRGB{65535, 65535, 65535};
    MovePenTo(10, 20);
    DrawPString(PString("A"));
    std::vector<UInt16> pixels;
    for (int v = 0; v < 40; ++v)
      for (int h = 0; h < 40; ++h) pixels.push_back(Pixel16(world, h, v));
    drawn.push_back(pixels);
    SetCurrentPort(world_);
    DestroyGWorld(world);
  }
  for (int v = 0; v < 40; ++v)
    for (int h = 0; h < 40; ++h) {
      const bool inGlyph = v >= 13 && v < 21 && h >= 10 && h < 18;
      const bool ink = inGlyph && greybdf::Coverage(1, h - 10, v - 13) > 0;
      ASSERT_EQ(drawn[0][v * 40 + h], ink ? 0x7FFF : 0) << h << "," << v;
      ASSERT_EQ(drawn[1][v * 40 + h], drawn[0][v * 40 + h]) << h << "," << v;
    }
}

// Line layout -------------------------------------------------------------------------

// Six one-character lines of the 8 x 8 glyph, ten rows apart, in a box that
// does not touch the map's edges.
class WrappedText : public PortText {
 protected:
  void SetUp() override {
    PortText::SetUp();
    ASSERT_TRUE(testsupport::WriteFile(dir_ / "Grey1.bdf", greybdf::Text(1)));
    const SInt16 font = OpenFontByName(PString("Grey1"));
    ASSERT_NE(font, 0);
    world16_ = UseNewWorld(16, Rect{0, 0, 80, 60});
    SetCurrentTextFont(static_cast<UInt16>(font));
    SetCurrentTextSize(8);
    world16_->foreColor = ColorRGB{65535, 65535, 65535};
  }
  void TearDown() override {
    SetCurrentPort(world_);
    DestroyGWorld(world16_);
    PortText::TearDown();
  }
  // The rows and the columns that hold any ink.
  std::pair<std::set<int>, std::set<int>> Inked() const {
    std::pair<std::set<int>, std::set<int>> inked;
    for (int v = 0; v < 80; ++v)
      for (int h = 0; h < 60; ++h)
        if (Pixel16(world16_, h, v)) {
          inked.first.insert(v);
          inked.second.insert(h);
        }
    return inked;
  }
  // Both ends are included, so {10, 17} stands for the eight rows of one glyph.
  static std::set<int> Spans(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> out;
    for (const auto& [first, last] : spans)
      for (int i = first; i <= last; ++i) out.insert(i);
    return out;
  }
  GWorldPtr world16_ = nullptr;
};

// Clipped, the lines stay inside the box and those starting below it are not
// drawn, wherever the scroll and the margin put them; each is still counted.
TEST_F(WrappedText, ClipAndScrollChooseTheInkedRows) {
  // Line n, from 0, starts at row 10 + 10n + margin - vertical scroll. With scroll 5 the first
  // tops are 5, 15 and 25, and the clip to rows 10 to 29 leaves 10 to 12, 15 to 22 and 25 to 29.
  // With scroll 30 the first two lines fall above the map. A margin of 2 moves the third line to
  // row 32, below the box. Columns work the same way: left 5 less scroll 4 gives 1 to 8, which the
  // clip cuts to 5 to 8.
  const Rect box{10, 5, 30, 45};
  struct Case {
    UInt8 clip;
    SInt16 hScroll, vScroll, margin;
    std::set<int> rows, columns;
  } cases[] = {
      {0, 0, 0, 0, Spans({{10, 17}, {20, 27}, {30, 37}, {40, 47}, {50, 57}, {60, 67}}), Spans({{5, 12}})},
      {1, 0, 0, 0, Spans({{10, 17}, {20, 27}}), Spans({{5, 12}})},
      {0, 0, 30, 0, Spans({{0, 7}, {10, 17}, {20, 27}, {30, 37}}), Spans({{5, 12}})},
      {1, 0, 30, 0, Spans({{10, 17}, {20, 27}}), Spans({{5, 12}})},
      {1, 0, 5, 0, Spans({{10, 12}, {15, 22}, {25, 29}}), Spans({{5, 12}})},
      {0, 4, 0, 0, Spans({{10, 17}, {20, 27}, {30, 37}, {40, 47}, {50, 57}, {60, 67}}), Spans({{1, 8}})},
      {1, 4, 0, 0, Spans({{10, 17}, {20, 27}}), Spans({{5, 8}})},
      {1, 0, 0, 2, Spans({{12, 19}, {22, 29}}), Spans({{7, 14}})},
  };
  const Rect all{0, 0, 80, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << int(c.clip) << ", scroll " << c.hScroll << "," << c.vScroll
                                    << ", margin " << c.margin);
    // FillRectForeColor erases with the port's own colour, so the text colour is saved and put
    // back.
    const ColorRGB ink = world16_->foreColor;
    world16_->foreColor = ColorRGB{0, 0, 0};
    FillRectForeColor(&all);
    world16_->foreColor = ink;
    EXPECT_EQ(DrawWrappedText("AAAAAA", 6, &box, 10, c.hScroll, c.vScroll, c.clip, c.margin, -1), 6);
    const auto [rows, columns] = Inked();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
  }
}

// Lines hold one character each here (the line breaker answers no length),
// 9 pixels wide; the box's text starts at (box + margin - scroll).
TEST_F(WrappedText, LineStartsCaretsAndHits) {
  const char* text = "AAA";
  struct StartCase {
    SInt32 offset, start;
  } starts[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}};
  // Offsets below 0 count as 0. Offset 3 is the end of the text and starts no line, so it and
  // larger offsets answer the last line's start, 2.
  for (const StartCase& c : starts) EXPECT_EQ(LineStartBefore(text, 3, c.offset, 40), c.start) << c.offset;
  EXPECT_EQ(LineStartBefore(text, 0, 0, 40), 0);

  const Rect box{10, 5, 70, 45};
  struct CaretCase {
    SInt32 offset;
    SInt16 lineHeight;
    Rect caret;
  } carets[] = {
      {0, 10, {8, 4, 18, 5}},
      {1, 10, {18, 4, 28, 5}},
      {3, 10, {28, 13, 38, 14}},   // the end: after the last line's character
      {10, 10, {28, 13, 38, 14}},  // past the end: the end
      {1, -1, {20, 4, 32, 5}},     // ascent 7 + descent 1 + 2 x margin
  };
  for (const CaretCase& c : carets) {
    SCOPED_TRACE(testing::Message() << "caret at " << c.offset << ", line height " << c.lineHeight);
    // The scroll is 3 across and 4 down, the margin 2. The left edge is 5 + 2 - 3 = 4 and the
    // first line's top 10 + 2 - 4 = 8. The end of the text lies one 9-pixel character along the
    // third line, at column 13 and row 28. A line height of -1 takes it from the font, 7 + 1 + 4 =
    // 12, so the second line starts at row 20.
    const Rect r = CaretRectInBox(text, 3, c.offset, &box, c.lineHeight, 3, 4, 2);
    EXPECT_EQ(r.top, c.caret.top);
    EXPECT_EQ(r.left, c.caret.left);
    EXPECT_EQ(r.bottom, c.caret.bottom);
    EXPECT_EQ(r.right, c.caret.right);
  }

  struct HitCase {
    Point point;
    SInt32 offset;
  } hits[] = {
      {{9, 4}, 0},    {{9, 8}, 0},   {{9, 9}, 1},  // nearest boundary within the first line
      {{19, 4}, 1},   {{19, 20}, 2},               // the second line
      {{29, 100}, 3},                              // past the last character
      {{200, 4}, 2},  {{-30, 4}, 0},               // below the text, above the box
  };
  // Points are given row first. The row chooses the line and is held to the first and the last
  // one; the column chooses the nearer boundary. On a line these are 4 and 13, so column 8 goes to
  // the first and 9 to the second. Offset 1 is both the end of the first line and the start of the
  // second; the caret for it is drawn on the second.
  for (const HitCase& c : hits)
    EXPECT_EQ(OffsetAtPoint(text, 3, c.point, &box, 10, 3, 4, 2), c.offset) << c.point.v << "," << c.point.h;
}

}  // namespace
