// Compares two PNG files pixel for pixel, whatever their encoding (bit
// depth, colour type, compression): both are read as 8-bit RGBA.
//   png_pixels_equal A.png B.png
// Exit status 0 when both hold the same width, height and pixels; 1 when
// they differ (the sizes, or how many pixels differ and the first of them,
// on stderr); 2 when a file cannot be read.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top first
};

// Reads path into p; returns an empty string, or the reason it cannot.
std::string read_png(const char *path, picture &p) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return image.message;
  image.format = PNG_FORMAT_RGBA;
  p.width = image.width;
  p.height = image.height;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
    std::string e = image.message;
    png_image_free(&image);
    return e;
  }
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_pixels_equal A.png B.png\n");
    return 2;
  }
  picture a, b;
  for (int i : {1, 2}) {
    const std::string e = read_png(argv[i], i == 1 ? a : b);
    if (!e.empty()) {
      std::fprintf(stderr, "%s: cannot read it as PNG: %s\n", argv[i], e.c_str());
      return 2;
    }
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "%s is %ux%u, %s is %ux%u\n", argv[1], a.width, a.height, argv[2], b.width,
                 b.height);
    return 1;
  }
  size_t differ = 0, first = 0;
  for (size_t k = 0; k < size_t(a.width) * a.height; k++)
    if (std::memcmp(&a.rgba[k * 4], &b.rgba[k * 4], 4) != 0 && differ++ == 0) first = k;
  if (differ) {
    std::fprintf(stderr, "%zu of %ux%u pixels differ, the first at x %zu, y %zu\n", differ, a.width, a.height,
                 first % a.width, first / a.width);
    return 1;
  }
  return 0;
}
