// The lettering's rasteriser: fills a TrueType glyph outline, given in font
// units (FT_LOAD_NO_SCALE, the integers stored in the font file), into an
// 8-bit picture with exact integer arithmetic. The pixels depend on the
// outline alone: not on the machine, nor on the FreeType version or build
// (whose hinting and anti-aliasing compute with the machine's long, 32 or 64
// bits, and came out one grey level apart on 32-bit machines). FreeType only
// reads the font.
#pragma once
#include <ft2build.h>

#include <cstdint>
#include FT_FREETYPE_H

#include "gen.h"

// Where the outline goes: the pen (the glyph's origin) and the baseline in
// half-units of 1/em pixel (a pixel is 2 * units_per_em of them, which keeps
// half pixels and every scaled font unit whole).
struct outline_place {
  int64_t units_per_em;  // font units per em
  int64_t pixel_size;    // pixels per em
  int64_t pen_x2;        // column of the origin, in 1/(2 * units_per_em) pixel
  int64_t baseline_x2;   // row of the baseline, the same unit
};

// Fills the outline by the non-zero rule into pic (width x height, row by
// row) and blends each pixel towards grey by its covered share of 16 x 16
// sample points: coverage a = round(hits * 255 / 256), pixel = (pixel *
// (255 - a) + grey * a) / 255. Font y runs up, picture rows down. Arcs are
// quadratic (TrueType), each drawn as 8 straight pieces.
void fill_outline(const FT_Outline &outline, const outline_place &at, bytes &pic, int width, int height,
                  int grey);
