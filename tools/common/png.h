// 8-bit RGB PNG files through libpng.
#pragma once
#include <cstdint>
#include <string>

// Writes width x height pixels of 3 bytes (R, G, B), rows top first.
// Returns an empty string on success, else the reason.
std::string write_png(const std::string &path, const uint8_t *rgb, int width, int height);
