// Checks a window dump (xwd) of the demo's 320x240 screen: the border rows
// 0-23 and 216-239 black, a picture (some pixel not black) in rows 24-215.
// Exit status 0 when both hold, 1 when not, 2 when the file is unreadable.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xwd_check FILE.xwd\n");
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
  if (width != 320 || height != 240 || bpp != 32 || image + size_t(bytes_per_line) * height > d.size()) {
    std::fprintf(stderr, "xwd_check: unexpected dump %ux%u, %u bits per pixel\n", width, height, bpp);
    return 2;
  }
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t *p = &d[image + size_t(y) * bytes_per_line + size_t(x) * 4];
    uint32_t v = byte_order ? be32(p) : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    return v & rgb_mask;
  };
  bool border_black = true, picture = false;
  for (uint32_t y = 0; y < 240; y++)
    for (uint32_t x = 0; x < 320; x++) {
      const bool lit = pixel(x, y) != 0;
      if (y < 24 || y >= 216)
        border_black = border_black && !lit;
      else
        picture = picture || lit;
    }
  if (!border_black) std::fprintf(stderr, "xwd_check: the border is not black\n");
  return border_black && picture ? 0 : 1;
}
