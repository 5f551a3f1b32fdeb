// The contact sheet: a grid of half-size screens, each labelled with its
// song position, written as one PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/render.h"
#include "tools/common/png.h"

// Positions on the contact sheet: at least two per scene.
const int32_t sheet_positions[] = {100,  250,  360,  390,  420,  560,  620,  720,  850,  1020, 1160, 1230,
                                   1310, 1360, 1420, 1520, 1620, 1700, 1850, 2010, 2040, 2210, 2420, 2548};

// Digits 0-9 in 5x7 pixels, one byte per row, bit 4 leftmost.
const uint8_t digit_font[10][7] = {{14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},
                                   {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
                                   {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
                                   {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},
                                   {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12}};

// A grid of half-size screens, each with its position written below it.
class contact_sheet {
 public:
  static constexpr int cols = 4, thumb_w = 160, thumb_h = 120, label_h = 14, pad = 4;
  static constexpr int cell_w = thumb_w + pad, cell_h = thumb_h + label_h;
  explicit contact_sheet(size_t count)
      : rows_(int((count + cols - 1) / cols)),
        width_(cols * cell_w + pad),
        rgb_(size_t(width_) * (rows_ * cell_h + pad) * 3, 40) {}
  void add(size_t index, int32_t position, const capture_screen &s) {
    const int x0 = pad + int(index % cols) * cell_w, y0 = pad + int(index / cols) * cell_h;
    for (int y = 0; y < thumb_h; y++)
      for (int x = 0; x < thumb_w; x++) {
        uint32_t sum[3] = {0, 0, 0};  // 2x2 average
        for (int k = 0; k < 4; k++) {
          uint8_t c[3];
          rgb565_to_rgb(s.pixels[(2 * y + k / 2) * 320 + 2 * x + k % 2], c);
          for (int j = 0; j < 3; j++) sum[j] += c[j];
        }
        uint8_t *p = &rgb_[(size_t(y0 + y) * width_ + x0 + x) * 3];
        for (int j = 0; j < 3; j++) p[j] = uint8_t(sum[j] / 4);
      }
    const std::string text = std::to_string(position);
    for (size_t i = 0; i < text.size(); i++)
      for (int r = 0; r < 7; r++)
        for (int c = 0; c < 5; c++)
          if (digit_font[text[i] - '0'][r] & (16 >> c)) {
            uint8_t *p = &rgb_[(size_t(y0 + thumb_h + 4 + r) * width_ + x0 + int(i) * 7 + c) * 3];
            p[0] = 255, p[1] = 220, p[2] = 90;
          }
  }
  std::string save(const std::string &path) const {
    return write_png(path, rgb_.data(), width_, rows_ * cell_h + pad);
  }

 private:
  int rows_, width_;
  std::vector<uint8_t> rgb_;
};
