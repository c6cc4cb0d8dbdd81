// The coverage of one pixel of a rendered FreeType glyph, shared by the port
// text and the image-buffer text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "MacTypes.h"

// 0..255: 8-bit grey a byte a pixel; 2- and 4-bit grey (BDF strikes) packed
// four or two pixels a byte, scaled up; anything else read as one bit a pixel.
UInt32 GlyphCoverage(const FT_Bitmap& bitmap, unsigned row, unsigned column);
