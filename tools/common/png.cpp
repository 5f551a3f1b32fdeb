/*
 * Streams the caller's RGB rows through libpng into a file and turns failures into a returned
 * text.
 */
#include "tools/common/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

std::string write_png(const std::string &path, const uint8_t *rgb, int width, int height) {
  FILE *fp = std::fopen(path.c_str(), "wb");
  if (!fp) return std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(fp);
    return "out of memory";
  }
  // libpng reports errors by jumping back here, so the calls below need no checks of their own;
  // png, info and fp keep their values because they do not change after setjmp.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return "cannot write the PNG data";
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  return std::fclose(fp) == 0 ? "" : std::strerror(errno);
}
