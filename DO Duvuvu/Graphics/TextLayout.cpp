/*
 * Lays out text on top of the port text calls: single strings with a box, alignment and outline,
 * and wrapped text with scrolling, caret placement and hit testing. The wrapped-text routines go
 * through WalkLines, so drawing, counting and offset lookups agree on where lines break. Drawing
 * works by changing the current port's pen and colours around each run, because the text calls
 * read them from there. A separate stack saves and restores the port's style, font, mode and size.
 */
#include "TextLayout.h"

#include <algorithm>
#include <cstdio>

#include "ColorTables.h"
#include "Errors.h"
#include "GWorld.h"
#include "PixMapDrawing.h"
#include "PortText.h"
#include "Ports.h"

BoundedStack<TextParams>* textParamStack = nullptr;

namespace {

constexpr UInt8 kOutlineStyleBits = 0x28;
// The FindLineBreak result that ends a walk before the line is visited.
constexpr SInt32 kNoMoreText = 2;

GWorldPtr CurrentPort() {
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  return port;
}

// The colour of a main-table index; false for none (kNoColorIndex is -1) or
// past the entries the table's block holds.
bool IndexColor(SInt16 index, ColorRGB* out) {
  // The count has to be tested before the table is dereferenced, and it must be 0 while
  // GlobalColorTable is nil. On false, out is not written.
  if (index < 0 || index >= CTableEntryCount(GlobalColorTable)) return false;
  const CTable* table = *GlobalColorTable;
  *out = ColorRGB{table->table[index].red, table->table[index].green, table->table[index].blue};
  return true;
}

// Swaps the port's foreground because glyph blending takes its colour from there, then puts it
// back.
void DrawInColor(ConstStr255Param string, const ColorRGB& color) {
  GWorldPtr port = CurrentPort();
  const ColorRGB saved = port->foreColor;
  port->foreColor = color;
  DrawPString(string);
  port->foreColor = saved;
}

// Draws nothing without a valid colour index. Colour, style and pen are put back, so the caller
// can draw the plain text over it at the same spot.
void DrawOutlined(const void* text, SInt16 offset, SInt16 length, SInt16 outlineColor, const Rect* clip = nullptr) {
  ColorRGB color;
  if (!IndexColor(outlineColor, &color)) return;
  GWorldPtr port = CurrentPort();
  const ColorRGB savedColor = port->foreColor;
  const UInt8 savedStyle = port->textStyle;
  const Point savedPen = port->penLocation;
  port->foreColor = color;
  port->textStyle = static_cast<UInt8>(savedStyle | kOutlineStyleBits);
  DrawTextRunClipped(text, offset, length, clip);
  port->foreColor = savedColor;
  port->textStyle = savedStyle;
  port->penLocation = savedPen;
}

// Walks the lines: each length from FindLineBreak, preset to 1. The visitor
// gets (line index, start, length) and returns false to stop.
template <typename Visit>
SInt32 WalkLines(const void* text, SInt32 length, SInt32 width, Visit visit) {
  // Returns the number of lines visited, including the one the visitor stopped on; empty text
  // gives 0. With the length left at 1, three bytes are visited as (0, 0, 1), (1, 1, 1) and (2, 2,
  // 1), and the result is 3.
  SInt32 start = 0;
  SInt32 index = 0;
  while (start < length) {
    SInt32 lineLength = 1;
    if (FindLineBreak(static_cast<const UInt8*>(text) + start, length - start, 0, width, &lineLength) ==
        kNoMoreText)
      break;
    // At least one byte per line keeps the loop moving, and the cap below keeps start + lineLength
    // within the text.
    if (lineLength < 1) lineLength = 1;
    if (lineLength > length - start) lineLength = length - start;
    if (!visit(index, start, lineLength)) return index + 1;
    start += lineLength;
    ++index;
  }
  return index;
}

// A negative height asks for the font's own: ascent 12, descent 4 and margin 2 give 20. Zero is
// kept as it is, so callers that divide by the result must test it.
SInt16 EffectiveLineHeight(SInt16 lineHeight, SInt16 margin) {
  if (lineHeight >= 0) return lineHeight;
  FontExtents extents;
  GetFontExtents(&extents);
  return static_cast<SInt16>(extents.ascent + extents.descent + 2 * margin);
}

}  // namespace

void InitTextParamStack() {
  if (!textParamStack) textParamStack = new BoundedStack<TextParams>(kTextParamStackCapacity);
}

void ExitTextParamStack() {
  delete textParamStack;
  textParamStack = nullptr;
}

UInt8 GetTextParamStyle() { return CurrentPort()->textStyle; }
SInt16 GetTextParamFont() { return CurrentPort()->textFont; }
SInt16 GetTextParamMode() { return CurrentPort()->textMode; }
SInt16 GetTextParamSize() { return CurrentPort()->textSize; }

// OpenFontByName never hands out font 0, so text drawn after this uses the lowest open font.
void ResetTextParams() {
  SetCurrentTextStyle(0);
  SetCurrentTextFont(0);
  SetCurrentTextMode(1);
  SetCurrentTextSize(0);
}

// Saves the settings but does not change them. The stack is created here if the start-up has not
// made it yet.
void PushTextParams() {
  InitTextParamStack();
  if (textParamStack->top == textParamStack->capacity - 1)
    FatalError("Text params stack is full!", "PushTextParams()");
  const GWorldPtr port = CurrentPort();
  textParamStack->data[++textParamStack->top] =
      TextParams{port->textStyle, port->textFont, port->textMode, port->textSize};
}

// An entry does not say which port it came from: the settings go to the port that is current now,
// so push and pop should happen on the same one.
void PopTextParams() {
  if (!textParamStack || textParamStack->top < 0) FatalError("Text params stack is empty!", "PopTextParams()");
  const TextParams params = textParamStack->data[textParamStack->top--];
  SetCurrentTextStyle(static_cast<UInt8>(params.style));
  SetCurrentTextFont(static_cast<UInt16>(params.font));
  SetCurrentTextMode(static_cast<UInt16>(params.mode));
  SetCurrentTextSize(static_cast<UInt16>(params.size));
}

// Draws one string and returns its box. Normally (h, v) is the box's top left: at (10, 20) with
// inset 2, ascent 12, descent 4 and width 30, the box is 20..40 by 10..44 and the pen goes to row
// 34, column 12. In pen mode the pen is the baseline start and the box is built round it.
Rect DrawPStringAt(ConstStr255Param string, SInt16 h, SInt16 v, UInt8 alignment, SInt16 boxColor, SInt16 textColor,
                   SInt16 inset, SInt16 outlineColor) {
  GWorldPtr port = CurrentPort();
  FontExtents extents;
  GetFontExtents(&extents);
  const SInt32 w = MeasurePString(string);
  const SInt32 textHeight = extents.ascent + extents.descent;
  // One sentinel is enough; the other coordinate is then ignored.
  const bool atPen = h == kPenPosition || v == kPenPosition;
  SInt32 top, left, bottom, right;
  if (atPen) {
    const Point pen = port->penLocation;
    top = pen.v - extents.ascent - inset;
    left = pen.h - inset;
    bottom = pen.v + extents.descent + inset;
    right = pen.h + w + inset;
  } else {
    top = v;
    left = h;
    bottom = v + textHeight + 2 * inset;
    right = h + w + 2 * inset;
    port->penLocation = Point{static_cast<SInt16>(v + inset + extents.ascent), static_cast<SInt16>(h + inset)};
  }
  // Alignment 1 centres the box on its original left edge and 2 makes it end there. The 34-wide
  // box at 10 moves by 17 to -7..27, or by 34 to -24..10.
  SInt32 shift = 0;
  if (alignment == 1) shift = (right - left) / 2;
  if (alignment == 2) shift = right - left;
  left -= shift;
  right -= shift;
  // The pen moves with the box, and the shifted position remains in the port on return.
  port->penLocation.h = static_cast<SInt16>(port->penLocation.h - shift);
  const Rect box = {static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom),
                    static_cast<SInt16>(right)};

  ColorRGB color;
  // No box is painted in pen mode, whatever boxColor says. Otherwise it must be filled before the
  // outline and text, which it would cover.
  if (!atPen && IndexColor(boxColor, &color)) {
    const ColorRGB saved = port->foreColor;
    port->foreColor = color;
    FillRectForeColor(&box);
    port->foreColor = saved;
  }
  DrawOutlined(string + 1, 0, string[0], outlineColor);
  // Without a valid text colour the string takes the port's own foreground.
  if (IndexColor(textColor, &color))
    DrawInColor(string, color);
  else
    DrawPString(string);
  return box;
}

Rect DrawNumberAt(SInt32 number, SInt16 h, SInt16 v, UInt8 alignment, SInt16 boxColor, SInt16 textColor,
                  SInt16 inset, SInt16 outlineColor) {
  Str255 text;
  // snprintf returns the character count, which becomes the length byte. The longest 32-bit value,
  // -2147483648, takes 11 characters.
  const int n = std::snprintf(reinterpret_cast<char*>(text + 1), sizeof text - 1, "%d", static_cast<int>(number));
  text[0] = static_cast<unsigned char>(n);
  return DrawPStringAt(text, h, v, alignment, boxColor, textColor, inset, outlineColor);
}

// Returns the number of lines in the whole text, not just those drawn, because the visitor never
// stops the walk. The port's pen is left at the start of the last line placed.
SInt32 DrawWrappedText(const void* text, SInt32 length, const Rect* box, SInt16 lineHeight, SInt16 hScroll,
                       SInt16 vScroll, UInt8 clip, SInt16 margin, SInt16 outlineColor) {
  FontExtents extents;
  GetFontExtents(&extents);
  const SInt16 step = EffectiveLineHeight(lineHeight, margin);
  const SInt32 width = box->right - box->left - 2 * margin;
  GWorldPtr port = CurrentPort();
  // Without clipping, runs are cut only by the pixel map's own edges.
  const Rect* within = clip ? box : nullptr;
  return WalkLines(text, length, width, [&](SInt32 index, SInt32 start, SInt32 lineLength) {
    const SInt32 top = box->top + index * step + margin - vScroll;
    // Below the box: counted, not drawn.
    if (clip && top >= box->bottom) return true;
    port->penLocation =
        Point{static_cast<SInt16>(top + extents.ascent), static_cast<SInt16>(box->left + margin - hScroll)};
    // The outline goes first so that the text lands on top of it.
    DrawOutlined(text, static_cast<SInt16>(start), static_cast<SInt16>(lineLength), outlineColor, within);
    DrawTextRunClipped(text, static_cast<SInt16>(start), static_cast<SInt16>(lineLength), within);
    return true;
  });
}

// Starts at row 0, column 0 of the map with the font's own line height, no margin and no outline.
// The zero-high box cuts nothing, because clipping is off.
SInt32 DrawWrappedTextSimple(const void* text, SInt32 length, SInt16 width) {
  const Rect box = {0, 0, 0, width};
  return DrawWrappedText(text, length, &box, -1, 0, 0, 0, 0, static_cast<SInt16>(kNoColorIndex));
}

// Includes the leading and no margin, unlike the default step in EffectiveLineHeight.
SInt16 GetLineHeight() {
  FontExtents extents;
  GetFontExtents(&extents);
  return static_cast<SInt16>(extents.ascent + extents.descent + extents.leading);
}

SInt32 CountLinesBefore(const void* text, SInt32 length, SInt32 offset, SInt16 width) {
  SInt32 count = 0;
  WalkLines(text, length, width, [&](SInt32, SInt32 start, SInt32 lineLength) {
    // Counts lines that end at or before the offset. With two lines of 5 bytes, offset 4 gives 0,
    // 5 gives 1 and 10 gives 2.
    if (start + lineLength > offset) return false;
    ++count;
    return true;
  });
  return count;
}

SInt32 LineStartBefore(const void* text, SInt32 length, SInt32 offset, SInt16 width) {
  SInt32 found = 0;
  WalkLines(text, length, width, [&](SInt32, SInt32 start, SInt32 lineLength) {
    // Recorded before the stop test, so the line that ends the walk is the one returned. With
    // lines of 5 and 5 bytes, offset 5 belongs to the second line and gives 5; offset 10, the end
    // of the text, also gives 5.
    found = start;
    return start + lineLength <= offset;
  });
  return found;
}

SInt32 LineStartOfIndex(const void* text, SInt32 length, SInt32 lineIndex, SInt16 width) {
  if (lineIndex < 1) return 0;
  // An index past the last line gives the text's length: with lines of 5 and 5 bytes, index 1
  // gives 5 and index 2 gives 10.
  SInt32 found = length;
  WalkLines(text, length, width, [&](SInt32 index, SInt32 start, SInt32) {
    if (index < lineIndex) return true;
    found = start;
    return false;
  });
  return found;
}

SInt32 ColumnInLine(const void* text, SInt32 length, SInt32 offset, SInt16 width) {
  return offset - LineStartBefore(text, length, offset, width);
}

// Gives a rectangle one pixel wide and one line step high, in the same coordinates DrawWrappedText
// uses; the box, line height, scroll and margin must match those of the drawing call.
Rect CaretRectInBox(const void* text, SInt32 length, SInt32 offset, const Rect* box, SInt16 lineHeight,
                    SInt16 hScroll, SInt16 vScroll, SInt16 margin) {
  const SInt16 step = EffectiveLineHeight(lineHeight, margin);
  const SInt16 width = static_cast<SInt16>(box->right - box->left - 2 * margin);
  // Past the end is the end: the run measured below stays inside the text.
  offset = std::clamp<SInt32>(offset, 0, std::max<SInt32>(length, 0));
  // The line number below is counted from this start, not from the offset. With two 5-byte lines,
  // offset 10 would count 2 lines, one too many, while its start 5 gives index 1.
  const SInt32 start = LineStartBefore(text, length, offset, width);
  // The line that holds the offset; at the end of the text that is the last
  // line, which also ends there.
  const SInt32 line = CountLinesBefore(text, length, start, width);
  const SInt32 top = box->top + margin + line * step - vScroll;
  const SInt32 left = box->left + margin - hScroll +
                      MeasureTextRun(text, static_cast<SInt16>(start), static_cast<SInt16>(offset - start));
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(top + step),
              static_cast<SInt16>(left + 1)};
}

SInt32 OffsetAtPoint(const void* text, SInt32 length, Point point, const Rect* box, SInt16 lineHeight, SInt16 hScroll,
                     SInt16 vScroll, SInt16 margin) {
  const SInt16 step = EffectiveLineHeight(lineHeight, margin);
  const SInt16 width = static_cast<SInt16>(box->right - box->left - 2 * margin);
  SInt32 line = step > 0 ? (point.v - box->top - margin + vScroll) / step : 0;
  if (line < 0) line = 0;
  SInt32 start = 0;
  SInt32 lineLength = 0;
  // Stops on the wanted line; a point below the text leaves the last line's values in place. Empty
  // text leaves both at 0, and the result is 0.
  WalkLines(text, length, width, [&](SInt32 index, SInt32 s, SInt32 n) {
    start = s;
    lineLength = n;
    return index < line;
  });
  const SInt32 x = point.h - (box->left + margin - hScroll);
  SInt32 best = start;
  SInt32 bestDistance = x < 0 ? -x : x;
  // Measures each prefix from the line's start and keeps the nearest edge: with edges at 0, 7 and
  // 14, x = 10 picks 7, one byte in. A tie keeps the earlier offset. The result can be the line's
  // end, which CaretRectInBox shows at the start of the next line if there is one.
  for (SInt32 i = 1; i <= lineLength; ++i) {
    const SInt32 d = MeasureTextRun(text, static_cast<SInt16>(start), static_cast<SInt16>(i)) - x;
    const SInt32 distance = d < 0 ? -d : d;
    if (distance < bestDistance) {
      best = start + i;
      bestDistance = distance;
    }
  }
  return best;
}
