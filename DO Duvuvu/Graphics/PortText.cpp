/*
 * Turns font names into numbers, and text runs into widths or blended pixels, through FreeType.
 * OpenFontByName keeps one map from name to number and one from number to face; a port stores just
 * the number, and PortFace looks the face up again for each measuring or drawing call.
 * MeasureTextRun and DrawTextRunClipped share LoadAndRender, so both advance a 26.6 pen the same
 * way, and BlendIntoPort mixes glyph coverage into the port's pixel memory. InitFontLibrary has to
 * run, and SetFontFolder to name the folder, before fonts are opened from it.
 */
#include "PortText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "GWorld.h"
#include "GlyphCoverage.h"
#include "Strings.h"
#include "Sys.h"

namespace {

FT_Library gFontLibrary = nullptr;
char gFontFolder[kFontFolderBytes];
// Made by the start-up list (or on first use).
std::map<std::string, SInt16>* gFontNumbers = nullptr;
// Owns the faces. An entry is nil only while OpenFontByName is still trying files for it; a failed
// open erases it again.
std::map<SInt16, FT_Face>* gFontFaces = nullptr;
// Starts at 1 so that 0 stays free as the "not opened" result, and moves on only after a face has
// opened.
SInt16 gNextFontNumber = 1;
UInt8 gFallbackGlyphs[256];

// 16.16 fixed point, where 0x10000 is 1.0.
constexpr FT_Matrix kIdentity = {0x10000, 0, 0, 0x10000};

void EnsureTables() {
  if (!gFontNumbers) gFontNumbers = new std::map<std::string, SInt16>();
  if (!gFontFaces) gFontFaces = new std::map<SInt16, FT_Face>();
}

GWorldPtr CurrentPort() {
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  return port;
}

// Appends with the 4096-byte bound of every path here.
void AppendBounded(char* path, const char* text) {
  const size_t used = std::strlen(path);
  // No room for even one more character. Otherwise snprintf cuts what does not fit and still
  // terminates the path.
  if (used + 1 >= kFontFolderBytes) return;
  std::snprintf(path + used, kFontFolderBytes - used, "%s", text);
}

void AppendSlashIfMissing(char* path) {
  const size_t used = std::strlen(path);
  // An empty path gets a slash too.
  if (used == 0 || path[used - 1] != '/') AppendBounded(path, "/");
}

// Compares the tail only, folding ASCII letters: for "Geneva.TTF" and ".ttf", n - m is 6, so the
// comparison starts at the dot.
bool EndsWithNoCase(const char* text, const char* ending) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(ending);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char a = text[n - m + i];
    char b = ending[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The port's font, the lowest open one when its number is not open, or nil.
FT_Face PortFace(const GWorld* port) {
  EnsureTables();
  if (gFontFaces->empty()) return nullptr;
  auto found = gFontFaces->find(port->textFont);
  if (found != gFontFaces->end() && found->second) return found->second;
  // The map iterates in ascending number order, so the first face met is the lowest.
  for (const auto& [number, face] : *gFontFaces)
    if (face) return face;
  return nullptr;
}

// Sized at the port's text size and the integer part of its resolution.
FT_Face SizedPortFace(const GWorld* port) {
  FT_Face face = PortFace(port);
  if (!face) return nullptr;
  const UInt32 res = (*port->portPixMap)->hRes;
  // The resolution may be 16.16 or a plain integer: 0x480000 becomes 72, and the bare 72 that
  // MakePixMap stores is taken as it is.
  const FT_UInt dpi = res >= 0x10000 ? res >> 16 : res;
  // The size goes in as 26.6 points, so 12 becomes 768; the zero height and zero vertical
  // resolution copy the horizontal values. A bitmap-only face can fail here when it has no strike
  // of that size.
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(port->textSize) * 64, 0, dpi, 0) != 0) return nullptr;
  return face;
}

FT_UInt GlyphIndexOf(FT_Face face, UInt8 byte) {
  // A first charmap without an encoding cannot translate a character code, so the glyph index
  // comes from the table InitPortTextTables fills.
  if (face->num_charmaps > 0 && face->charmaps[0]->encoding == FT_ENCODING_NONE) return gFallbackGlyphs[byte];
  return FT_Get_Char_Index(face, byte);
}

// Loads and renders one byte at the pen; true when the glyph was a bitmap.
bool LoadAndRender(FT_Face face, UInt8 byte, FT_Vector* pen) {
  FT_Matrix matrix = kIdentity;
  // The pen goes in as a translation of the outline, so its fraction shapes the antialiasing and
  // its whole part ends up in the slot's bitmap_left and bitmap_top. Bitmap glyphs are not moved
  // by it, which is why the caller must know which kind it got.
  FT_Set_Transform(face, &matrix, pen);
  FT_Load_Glyph(face, GlyphIndexOf(face, byte), FT_LOAD_NO_BITMAP);
  // Read before rendering, because a rendered outline also reports the bitmap format.
  const bool wasBitmap = face->glyph->format == FT_GLYPH_FORMAT_BITMAP;
  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
  return wasBitmap;
}

// For c from 0 (keeps old) to 255 (gives color). The two divisions truncate separately, so equal
// inputs can lose a step: 31 over 31 at c = 128 gives 15 + 15 = 30.
UInt32 BlendField(UInt32 color, UInt32 old, UInt32 c) { return color * c / 255 + old * (255 - c) / 255; }

// Rows top..bottom-1 and columns left..right-1 of the pixel memory that a
// run may touch: the map's own, cut to the caller's clip when one is given.
struct Area {
  SInt32 top, left, bottom, right;
};

// The clip can only shrink the area. One that lies outside the map leaves an empty range, and the
// tests in BlendIntoPort then reject each pixel.
Area DrawableArea(const PixMap* p, const Rect* clip) {
  Area area = {0, 0, p->bounds.bottom - p->bounds.top, p->bounds.right - p->bounds.left};
  if (clip) {
    area.top = std::max<SInt32>(area.top, clip->top);
    area.left = std::max<SInt32>(area.left, clip->left);
    area.bottom = std::min<SInt32>(area.bottom, clip->bottom);
    area.right = std::min<SInt32>(area.right, clip->right);
  }
  return area;
}

// The bitmap with its top-left at (left, top) of the pixel memory.
void BlendIntoPort(const GWorld* port, const FT_Bitmap& bitmap, SInt32 left, SInt32 top, const Area& area) {
  // A glyph without ink, such as a space, may have no buffer.
  if (!bitmap.buffer) return;
  const PixMap* p = *port->portPixMap;
  // The field also carries flag bits; left in, they would throw off each row's address.
  const SInt32 rowBytes = p->rowBytes & kPixMapRowBytesMask;
  const ColorRGB& fore = port->foreColor;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const SInt32 y = top + static_cast<SInt32>(row);
    // Rows and columns are tested one by one because left and top may be negative or past the map
    // when a glyph hangs over an edge.
    if (y < area.top || y >= area.bottom) continue;
    UInt8* line = reinterpret_cast<UInt8*>(p->baseAddr) + static_cast<ptrdiff_t>(y) * rowBytes;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const SInt32 x = left + static_cast<SInt32>(column);
      if (x < area.left || x >= area.right) continue;
      const UInt32 c = GlyphCoverage(bitmap, row, column);
      if (p->pixelDepth == 16) {
        UInt16* pixel = reinterpret_cast<UInt16*>(line) + x;
        const UInt32 old = *pixel;
        // The top 5 bits of each 16-bit component meet the fields at bits 10, 5 and 0: red 65535
        // >> 11 is 31, which full coverage stores as 0x7C00. Bit 15 keeps its old value.
        const UInt32 r = BlendField(fore.red >> 11, old >> 10 & 0x1F, c);
        const UInt32 g = BlendField(fore.green >> 11, old >> 5 & 0x1F, c);
        const UInt32 b = BlendField(fore.blue >> 11, old & 0x1F, c);
        *pixel = static_cast<UInt16>((old & 0x8000) | r << 10 | g << 5 | b);
      } else if (p->pixelDepth == 32) {
        UInt32* pixel = reinterpret_cast<UInt32*>(line) + x;
        const UInt32 old = *pixel;
        // Same blend with 8-bit fields; the top byte of the pixel is preserved.
        const UInt32 r = BlendField(fore.red >> 8, old >> 16 & 0xFF, c);
        const UInt32 g = BlendField(fore.green >> 8, old >> 8 & 0xFF, c);
        const UInt32 b = BlendField(fore.blue >> 8, old & 0xFF, c);
        *pixel = (old & 0xFF000000u) | r << 16 | g << 8 | b;
      }
    }
  }
}

// Rounds 26.6 up to whole pixels: 64 gives 1, 65 gives 2. Negative values also round towards
// positive infinity, so -65 gives -1.
SInt32 CeilDiv64(FT_Long value) { return static_cast<SInt32>((value + 63) >> 6); }

}  // namespace

void InitFontLibrary() {
  if (gFontLibrary) return;
  const FT_Error err = FT_Init_FreeType(&gFontLibrary);
  if (err == 0) return;
  char caption[64];
  std::snprintf(caption, sizeof caption, "Can't initialize fonts, error %d", err);
  ShowMessageBox(caption, "JoinCStrs( \"Can't initialize fonts, error \", CStrNum( err ) )");
  ExitProcess(1);
}

void InitPortTextTables() {
  EnsureTables();
  // Digits map from 17, capitals from 34 and small letters from 62, so '7' gives 24 and 'C' gives
  // 36. Other bytes give glyph 0.
  for (int i = 0; i < 256; ++i) {
    UInt8 glyph = 0;
    if (i >= '0' && i <= '9') glyph = static_cast<UInt8>(17 + i - '0');
    if (i >= 'A' && i <= 'Z') glyph = static_cast<UInt8>(34 + i - 'A');
    if (i >= 'a' && i <= 'z') glyph = static_cast<UInt8>(62 + i - 'a');
    gFallbackGlyphs[i] = glyph;
  }
}

void ExitPortTextTables() {
  // Faces go before the library, since closing the library destroys the faces it still holds and
  // their pointers would then dangle.
  if (gFontFaces)
    for (auto& [number, face] : *gFontFaces)
      if (face) FT_Done_Face(face);
  delete gFontFaces;
  delete gFontNumbers;
  gFontFaces = nullptr;
  gFontNumbers = nullptr;
  gNextFontNumber = 1;
  if (gFontLibrary) FT_Done_FreeType(gFontLibrary);
  gFontLibrary = nullptr;
}

// Builds the path in a local buffer and copies it over the global at the end, so a failure leaves
// the previous folder in force. A volume path "/Vol" and a name "Fonts" give "/Vol/Fonts/".
OSErr SetFontFolder(const FileSpec* folder) {
  const char* volumePath = folder ? GetDirectoryPath(folder->parID) : nullptr;
  if (!volumePath) return kErrFileNotFound;
  char path[kFontFolderBytes] = {0};
  AppendBounded(path, volumePath);
  AppendSlashIfMissing(path);
  char name[256];
  PToCStr(folder->name, name);
  AppendBounded(path, name);
  AppendSlashIfMissing(path);
  std::memcpy(gFontFolder, path, sizeof gFontFolder);
  return 0;
}

// With no folder set, OpenFontByName tries the bare name, which resolves against the working
// directory.
OSErr ClearFontFolder() {
  gFontFolder[0] = 0;
  return 0;
}

const char* GetFontFolder() { return gFontFolder; }

// A name that is already open returns its number without touching the disk; the match is on exact
// bytes, case included. A failed name leaves nothing behind, so a later call tries the files
// again.
SInt16 OpenFontByName(ConstStr255Param name) {
  EnsureTables();
  const std::string key(reinterpret_cast<const char*>(name + 1), name[0]);
  // No font's name holds one; a typed name would reach outside the folder.
  if (key.find('/') != std::string::npos) return 0;
  if (auto found = gFontNumbers->find(key); found != gFontNumbers->end()) return found->second;

  // Both entries are provisional until a file opens.
  const SInt16 number = gNextFontNumber;
  (*gFontNumbers)[key] = number;
  (*gFontFaces)[number] = nullptr;

  char path[kFontFolderBytes] = {0};
  AppendBounded(path, gFontFolder);
  AppendBounded(path, key.c_str());
  for (const char* extension : {".ttf", ".bdf"}) {
    char candidate[kFontFolderBytes];
    std::memcpy(candidate, path, sizeof candidate);
    // "Geneva" is tried as Geneva.ttf, then Geneva.bdf. A name that already ends in the extension
    // is used unchanged for that try.
    if (!EndsWithNoCase(candidate, extension)) AppendBounded(candidate, extension);
    FT_Face face = nullptr;
    // Without the library each candidate is skipped and the result is 0.
    if (!gFontLibrary || FT_New_Face(gFontLibrary, candidate, 0, &face) != 0) continue;
    (*gFontFaces)[number] = face;
    ++gNextFontNumber;
    // Selects by the first charmap's encoding, the same one GlyphIndexOf tests before choosing
    // between FreeType and the fallback table.
    if (face->num_charmaps > 0) FT_Select_Charmap(face, face->charmaps[0]->encoding);
    return number;
  }
  gFontNumbers->erase(key);
  gFontFaces->erase(number);
  return 0;
}

// A failed open stores 0 in outNumber as well; a port given that number draws with the lowest open
// font.
SInt16 GetFontNumber(ConstStr255Param name, UInt16* outNumber) {
  const SInt16 number = OpenFontByName(name);
  *outNumber = static_cast<UInt16>(number);
  return number;
}

// The setters write to whichever port is current, and one must be set. A new font or size counts
// from the next measuring or drawing call, as the face is sized afresh each time.
void SetCurrentTextFont(UInt16 font) { CurrentPort()->textFont = static_cast<SInt16>(font); }
void SetCurrentTextStyle(UInt8 style) { CurrentPort()->textStyle = style; }
void SetCurrentTextMode(UInt16 mode) { CurrentPort()->textMode = static_cast<SInt16>(mode); }
void SetCurrentTextSize(UInt16 size) { CurrentPort()->textSize = static_cast<SInt16>(size); }

void GetFontExtents(FontExtents* out) {
  *out = FontExtents{0, 0, 0, 0};
  FT_Face face = SizedPortFace(CurrentPort());
  if (!face) return;
  const FT_Size_Metrics& m = face->size->metrics;
  out->ascent = static_cast<SInt16>(CeilDiv64(m.ascender));
  // FreeType's descender is negative below the baseline, so it is negated to give a positive
  // descent.
  out->descent = static_cast<SInt16>(CeilDiv64(-m.descender));
  out->widMax = static_cast<SInt16>(CeilDiv64(m.max_advance));
  // Ascent and descent are rounded up separately and can exceed the rounded height: 11.5 and 3.25
  // pixels give 12 + 4 = 16 against a height of 15, and the -1 is stored as 0.
  const SInt32 leading = CeilDiv64(m.height) - out->ascent - out->descent;
  out->leading = static_cast<SInt16>(leading > 0 ? leading : 0);
}

SInt16 MeasureTextRun(const void* text, SInt16 offset, SInt16 length) {
  FT_Face face = SizedPortFace(CurrentPort());
  if (!face || !text) return 0;
  const UInt8* bytes = static_cast<const UInt8*>(text) + offset;
  FT_Vector pen = {0, 0};
  for (SInt16 i = 0; i < length; ++i) {
    LoadAndRender(face, bytes[i], &pen);
    pen.x += face->glyph->advance.x;
    pen.y += face->glyph->advance.y;
  }
  // The sum stays in 26.6 and is rounded up once: three advances of 6.5 pixels give 20, not 21.
  // Widths of parts measured separately can therefore add up to more than the whole run.
  return static_cast<SInt16>((pen.x + 63) >> 6);
}

SInt16 MeasurePString(ConstStr255Param string) { return MeasureTextRun(string + 1, 0, string[0]); }

void DrawTextRun(const void* text, SInt16 offset, SInt16 length) { DrawTextRunClipped(text, offset, length, nullptr); }

void DrawTextRunClipped(const void* text, SInt16 offset, SInt16 length, const Rect* clip) {
  const GWorldPtr port = CurrentPort();
  FT_Face face = SizedPortFace(port);
  if (!face || !text) return;
  const PixMap* p = *port->portPixMap;
  // Converts between the port's downward rows and FreeType's upward y, both here and when a glyph
  // is placed.
  const SInt32 height = p->bounds.bottom - p->bounds.top;
  const Area area = DrawableArea(p, clip);
  // 26.6, y up from the pixel map's bottom; h and v are row and column
  // indexes, as for the other port primitives.
  FT_Vector pen = {static_cast<FT_Pos>(port->penLocation.h) * 64,
                   static_cast<FT_Pos>(height - port->penLocation.v) * 64};
  const UInt8* bytes = static_cast<const UInt8*>(text) + offset;
  for (SInt16 i = 0; i < length; ++i) {
    // The slot belongs to the face and is refilled by each load, so each glyph must be blended
    // before the next one is loaded.
    FT_GlyphSlot slot = face->glyph;
    if (LoadAndRender(face, bytes[i], &pen)) {
      FT_Glyph copy = nullptr;
      if (FT_Get_Glyph(slot, &copy) == 0 && copy->format == FT_GLYPH_FORMAT_BITMAP) {
        const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(copy)->bitmap;
        // The translation did not move this bitmap, so the pen's whole pixels are added by hand.
        BlendIntoPort(port, bitmap, static_cast<SInt32>(pen.x / 64),
                      height - static_cast<SInt32>(pen.y / 64 + slot->bitmap_top), area);
      }
      // The copy is owned here; the slot's own bitmap is not released.
      if (copy) FT_Done_Glyph(copy);
    } else {
      // bitmap_top already includes the pen. In a map 100 high with the pen at row 30, y is 70; a
      // glyph rising 9 pixels has bitmap_top 79 and starts at row 21.
      BlendIntoPort(port, slot->bitmap, slot->bitmap_left, height - slot->bitmap_top, area);
    }
    pen.x += slot->advance.x;
    pen.y += slot->advance.y;
  }
}

void DrawPString(ConstStr255Param string) { DrawTextRun(string + 1, 0, string[0]); }

SInt16 GetCurrentCharExtra() { return 0; }

// The caller's length keeps its preset value. WalkLines presets 1, so the lines it walks are one
// byte long.
SInt16 FindLineBreak(const void*, SInt32, SInt32, SInt32, SInt32*) { return 0; }

SInt16 GetCurrentResourceFile() { return 0; }
void UseResourceFile(SInt16) {}
Handle GetResourceByTypeID(OSType, SInt16) { return nullptr; }
void ReleaseResourceHandle(Handle) {}
