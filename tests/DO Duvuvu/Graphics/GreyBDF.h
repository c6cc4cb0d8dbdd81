// Tiny BDF fonts of one 8 x 8 glyph, 'A', at 1, 2, 4 or 8 bits a pixel: the
// same shape at every depth, written by the tests that draw it.
#pragma once

#include <cstdio>
#include <string>

namespace greybdf {

// '#' full ink; '+' two thirds (170 at 2, 4 and 8 bits; ink at 1 bit).
inline const char* const kShape[8] = {"...##...", "..#++#..", ".#....#.", "#......#",
                                      "########", "#+....+#", "#......#", "##....+#"};

// The coverage 0..255 a renderer must find at (column, row) of the glyph.
inline int Coverage(int bits, int column, int row) {
  const char c = kShape[row][column];
  if (c == '.') return 0;
  return c == '#' || bits == 1 ? 255 : 170;
}

// The font's text: FONT_ASCENT 7, the glyph's top row 7 above the baseline.
inline std::string Text(int bits) {
  const int full = (1 << bits) - 1;
  const int twoThirds = full * 2 / 3;  // 2, 10, 170
  std::string bitmap;
  for (const char* row : kShape) {
    unsigned long long packed = 0;
    for (int column = 0; column < 8; ++column) {
      const int level = row[column] == '#' ? full : row[column] == '+' ? (bits == 1 ? 1 : twoThirds) : 0;
      packed = packed << bits | static_cast<unsigned>(level);
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "%0*llX\n", bits * 2, packed);
    bitmap += hex;
  }
  return "STARTFONT 2.1\n"
         "FONT -Test-Grey-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
         "SIZE 8 75 75 " + std::to_string(bits) + "\n"
         "FONTBOUNDINGBOX 8 8 0 -1\n"
         "STARTPROPERTIES 6\nPIXEL_SIZE 8\nPOINT_SIZE 80\nFONT_ASCENT 7\nFONT_DESCENT 1\n"
         "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
         "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 9 0\nBBX 8 8 0 -1\nBITMAP\n" +
         bitmap + "ENDCHAR\nENDFONT\n";
}

}  // namespace greybdf
