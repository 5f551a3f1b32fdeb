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

// Fills out[0..255] with screen_palette in the format of the target's masks.
template <typename Entry>
void entries_for_target(const screen_target &target, Entry out[256]) {
  int rs, rb, gs, gb, bs, bb;
  mask_bits(target.rmask, rs, rb);
  mask_bits(target.gmask, gs, gb);
  mask_bits(target.bmask, bs, bb);
  for (int i = 0; i < 256; i++) {
    const uint32_t e = screen_palette[i];
    const uint32_t r = rescale(e >> 11, 5, rb), g = rescale((e >> 5) & 63, 6, gb), b = rescale(e & 31, 5, bb);
    out[i] = Entry((r << rs) | (g << gs) | (b << bs));
  }
}

// One picture row of 320 pixels, each repeated scale times, then the row
// copied to the scale - 1 surface rows below it.
template <typename Pixel>
void convert_rows(const uint8_t *src, const screen_target &target, const Pixel pal[256]) {
  const size_t pitch = size_t(target.pitch);
  const size_t n = size_t(target.scale);
  const size_t row_bytes = screen_width * n * sizeof(Pixel);
  uint8_t *row = static_cast<uint8_t *>(target.pixels) +
                 (size_t(target.top) + size_t(picture_top) * n) * pitch + size_t(target.left) * sizeof(Pixel);
  for (int y = 0; y < picture_rows; y++, src += screen_width) {
    Pixel *out = reinterpret_cast<Pixel *>(row);
    if (n == 1) {
      static_assert(screen_width % 4 == 0);
      for (int x = 0; x < screen_width; x += 4) {  // unrolled by 4
        out[x] = pal[src[x]];
        out[x + 1] = pal[src[x + 1]];
        out[x + 2] = pal[src[x + 2]];
        out[x + 3] = pal[src[x + 3]];
      }
    } else {
      for (int x = 0; x < screen_width; x++)
        for (size_t k = 0; k < n; k++) *out++ = pal[src[x]];
    }
    for (size_t k = 1; k < n; k++) std::memcpy(row + k * pitch, row, row_bytes);
    row += n * pitch;
  }
}

}  // namespace

void palette_for_target(const screen_target &target, uint16_t out[256]) {
  if (target.rmask == 0xF800 && target.gmask == 0x07E0 && target.bmask == 0x001F) {
    std::memcpy(out, screen_palette, sizeof screen_palette);
    return;
  }
  entries_for_target(target, out);
}

void palette_for_target(const screen_target &target, uint32_t out[256]) { entries_for_target(target, out); }

void convert_buffer(const uint8_t *src, const screen_target &target, const uint16_t pal[256]) {
  convert_rows(src, target, pal);
}

void convert_buffer(const uint8_t *src, const screen_target &target, const uint32_t pal[256]) {
  convert_rows(src, target, pal);
}
