/*
 * Finds the byte that holds a pixel, shifts the pixel down to the low bits and scales it to
 * 0..255.
 */
#include "GlyphCoverage.h"

UInt32 GlyphCoverage(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
  // The signed product lets a negative pitch step backwards from the buffer pointer.
  const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      return line[column];
    case FT_PIXEL_MODE_GRAY2:  // leftmost pixel in the top bits; 3 x 85 = 255
      return ((line[column / 4] >> (6 - 2 * (column % 4))) & 0x3) * 85;
    case FT_PIXEL_MODE_GRAY4:  // 15 x 17 = 255
      return ((line[column / 2] >> (4 - 4 * (column % 2))) & 0xF) * 17;
    default:
      return (line[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0;
  }
}
