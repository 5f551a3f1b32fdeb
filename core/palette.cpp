// Grey palette and the conversion pass from a work buffer to the screen.
#include "core/palette.h"

#include <cstring>

uint16_t screen_palette[256];

void make_palette(int32_t slope, int32_t offset) {
  int32_t v = -offset;  // grey level of entry i: slope * i - offset
  for (int i = 0; i < 256; i++, v += slope) {
    if (v < 0)
      screen_palette[i] = 0x0000;
    else if (v > 255)
      screen_palette[i] = 0xFFFF;
    else  // top 5 bits to red and blue, top 6 bits to green
      screen_palette[i] = uint16_t(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
  }
}

namespace {

// Position and width of the contiguous run of set bits in mask.
void mask_bits(uint32_t mask, int &shift, int &bits) {
  shift = 0;
  bits = 0;
  if (mask == 0) return;
  while (!(mask & 1)) mask >>= 1, shift++;
  while (mask & 1) mask >>= 1, bits++;
}

// Scales a component of from_bits to to_bits, keeping full scale at full.
uint32_t rescale(uint32_t c, int from_bits, int to_bits) {
  if (to_bits == 0 || from_bits == 0) return 0;
  uint32_t from_max = (1u << from_bits) - 1, to_max = (1u << to_bits) - 1;
  return (c * to_max + from_max / 2) / from_max;
}

}  // namespace

void palette_for_target(const screen_target &target, uint16_t out[256]) {
  if (target.rmask == 0xF800 && target.gmask == 0x07E0 && target.bmask == 0x001F) {
    std::memcpy(out, screen_palette, sizeof screen_palette);
    return;
  }
  int rs, rb, gs, gb, bs, bb;
  mask_bits(target.rmask, rs, rb);
  mask_bits(target.gmask, gs, gb);
  mask_bits(target.bmask, bs, bb);
  for (int i = 0; i < 256; i++) {
    uint32_t e = screen_palette[i];
    uint32_t r = rescale(e >> 11, 5, rb), g = rescale((e >> 5) & 63, 6, gb),
             b = rescale(e & 31, 5, bb);
    out[i] = uint16_t((r << rs) | (g << gs) | (b << bs));
  }
}

void convert_buffer(const uint8_t *src, const screen_target &target, const uint16_t pal[256]) {
  uint8_t *row = static_cast<uint8_t *>(target.pixels) + size_t(picture_top) * size_t(target.pitch);
  for (int y = 0; y < picture_rows; y++, row += target.pitch, src += screen_width) {
    uint16_t *out = reinterpret_cast<uint16_t *>(row);
    for (int x = 0; x < screen_width; x++) out[x] = pal[src[x]];
  }
}
