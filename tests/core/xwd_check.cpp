// Checks a window dump (xwd) of the demo's screen, 320x240 or enlarged:
//   xwd_check FILE.xwd [SCALE [WIDTH HEIGHT]]
// The dump is WIDTH x HEIGHT (default 320 x 240 times SCALE, default 1) with
// the 320x240 screen enlarged SCALE times and centred in it. Everything but
// the picture (screen rows 24-215) must be black, the picture must have some
// pixel that is not, and every SCALE x SCALE block of it must be one colour.
// Exit status 0 when all hold, 1 when not, 2 when the file is unreadable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: xwd_check FILE.xwd [SCALE [WIDTH HEIGHT]]\n");
    return 2;
  }
  const uint32_t scale = argc >= 3 ? uint32_t(std::atoi(argv[2])) : 1;
  const uint32_t want_w = argc == 5 ? uint32_t(std::atoi(argv[3])) : 320 * scale;
  const uint32_t want_h = argc == 5 ? uint32_t(std::atoi(argv[4])) : 240 * scale;
  if (scale < 1 || scale > 8 || want_w < 320 * scale || want_h < 240 * scale) {
    std::fprintf(stderr, "xwd_check: scale %u does not fit %ux%u\n", scale, want_w, want_h);
    return 2;
  }
  FILE *fp = std::fopen(argv[1], "rb");
  if (!fp) return 2;
  std::vector<uint8_t> d;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) d.insert(d.end(), chunk, chunk + n);
  std::fclose(fp);
  if (d.size() < 100) return 2;
  // The header is 25 big-endian 32-bit fields.
  const uint32_t header_size = be32(&d[0]), width = be32(&d[16]), height = be32(&d[20]),
                 byte_order = be32(&d[28]), bpp = be32(&d[44]), bytes_per_line = be32(&d[48]),
                 rgb_mask = be32(&d[56]) | be32(&d[60]) | be32(&d[64]), ncolors = be32(&d[76]);
  const size_t image = size_t(header_size) + size_t(ncolors) * 12;
  if (width != want_w || height != want_h || (bpp != 32 && bpp != 24) ||
      image + size_t(bytes_per_line) * height > d.size()) {
    std::fprintf(stderr, "xwd_check: unexpected dump %ux%u, %u bits per pixel\n", width, height, bpp);
    return 2;
  }
  auto pixel = [&](uint32_t x, uint32_t y) {
    // 32 or 24 bits a pixel (a dump of the whole screen can be either).
    const uint8_t *p = &d[image + size_t(y) * bytes_per_line + size_t(x) * (bpp / 8)];
    uint32_t v = 0;
    for (uint32_t k = 0; k < bpp / 8; k++) v = byte_order ? v << 8 | p[k] : v | uint32_t(p[k]) << (8 * k);
    return v & rgb_mask;
  };
  const uint32_t left = (width - 320 * scale) / 2, top = (height - 240 * scale) / 2;
  bool border_black = true, picture = false, blocks = true;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      const uint32_t v = pixel(x, y);
      const bool inside =
          x >= left && x < left + 320 * scale && y >= top + 24 * scale && y < top + 216 * scale;
      if (!inside) {
        border_black = border_black && v == 0;
        continue;
      }
      picture = picture || v != 0;
      // Same colour as the top-left pixel of its block.
      const uint32_t bx = left + (x - left) / scale * scale, by = top + (y - top) / scale * scale;
      blocks = blocks && v == pixel(bx, by);
    }
  if (!border_black) std::fprintf(stderr, "xwd_check: the border is not black\n");
  if (!blocks) std::fprintf(stderr, "xwd_check: a %ux%u block is not one colour\n", scale, scale);
  return border_black && picture && blocks ? 0 : 1;
}
