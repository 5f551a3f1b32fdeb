#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "core/palette.h"

namespace {

struct entry_case {
  int32_t slope, offset;
  int index;
  uint16_t expected;
};

TEST(Palette, entries_of_both_palettes) {
  const entry_case cases[] = {
      // plain grey ramp: level i
      {1, 0, 0, 0x0000}, {1, 0, 1, 0x0000}, {1, 0, 4, 0x0020}, {1, 0, 8, 0x0841},
      {1, 0, 128, 0x8410}, {1, 0, 255, 0xFFFF},
      // hard contrast: level 16 * i - 1920
      {16, 1920, 0, 0x0000}, {16, 1920, 120, 0x0000}, {16, 1920, 121, 0x1082},
      {16, 1920, 122, 0x2104}, {16, 1920, 128, 0x8410}, {16, 1920, 135, 0xF79E},
      {16, 1920, 136, 0xFFFF}, {16, 1920, 255, 0xFFFF},
  };
  for (const entry_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.slope << "," << c.offset << " entry " << c.index);
    make_palette(c.slope, c.offset);
    EXPECT_EQ(screen_palette[c.index], c.expected);
  }
}

TEST(Palette, hard_contrast_has_121_black_and_120_white_entries) {
  make_palette(16, 1920);
  int black = 0, white = 0;
  for (uint16_t e : screen_palette) black += e == 0, white += e == 0xFFFF;
  EXPECT_EQ(black, 121);
  EXPECT_EQ(white, 120);
}

// A 320x240 target filled with a marker, to see which bytes a pass writes.
struct test_screen {
  std::vector<uint16_t> pixels;
  screen_target target;
  explicit test_screen(int pitch_pixels, uint32_t r = 0xF800, uint32_t g = 0x07E0, uint32_t b = 0x001F)
      : pixels(size_t(pitch_pixels) * 240, 0x1234),
        target{pixels.data(), pitch_pixels * 2, r, g, b} {}
  uint16_t at(int x, int y) const { return pixels[size_t(y) * target.pitch / 2 + x]; }
};

TEST(Conversion, writes_rows_24_to_215_through_the_palette_and_nothing_else) {
  make_palette(1, 0);
  std::vector<uint8_t> work(61440, 255);
  work[0] = 128;         // top-left picture pixel
  work[61439] = 4;       // bottom-right picture pixel
  for (int pitch : {320, 336}) {  // 640 bytes, and a padded surface
    SCOPED_TRACE(pitch);
    test_screen s(pitch);
    convert_buffer(work.data(), s.target, screen_palette);
    EXPECT_EQ(s.at(0, 24), 0x8410);
    EXPECT_EQ(s.at(319, 215), 0x0020);
    EXPECT_EQ(s.at(5, 100), 0xFFFF);
    for (int y : {0, 23, 216, 239}) EXPECT_EQ(s.at(10, y), 0x1234) << "row " << y;
    if (pitch > 320) {
      EXPECT_EQ(s.at(320, 100), 0x1234);  // padding untouched
    }
  }
}

TEST(Conversion, switching_the_palette_changes_the_next_picture) {
  std::vector<uint8_t> work(61440, 130);
  test_screen s(320);
  make_palette(1, 0);
  convert_buffer(work.data(), s.target, screen_palette);
  EXPECT_EQ(s.at(0, 24), 0x8410);  // level 130: 16 red, 32 green, 16 blue
  make_palette(16, 1920);
  convert_buffer(work.data(), s.target, screen_palette);
  EXPECT_EQ(s.at(0, 24), 0xA514);  // level 16 * 130 - 1920 = 160: 20, 40, 20
}

TEST(Conversion, other_16_bit_formats_get_their_own_entries) {
  make_palette(1, 0);
  uint16_t pal[256];
  // RGB555: 5 bits each, green at bits 9-5.
  test_screen s(320, 0x7C00, 0x03E0, 0x001F);
  palette_for_target(s.target, pal);
  EXPECT_EQ(pal[0], 0x0000);
  EXPECT_EQ(pal[255], 0x7FFF);
  EXPECT_EQ(pal[128], (16 << 10) | (16 << 5) | 16);
  // RGB565 is passed through unchanged.
  test_screen t(320);
  palette_for_target(t.target, pal);
  for (int i = 0; i < 256; i++) ASSERT_EQ(pal[i], screen_palette[i]);
}

TEST(Conversion, matches_an_sdl_surface_of_another_pitch) {
  // SDL's own software surface with the demo's format; pitch comes from SDL.
  SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(surface, nullptr);
  make_palette(1, 0);
  std::vector<uint8_t> work(61440);
  for (size_t i = 0; i < work.size(); i++) work[i] = uint8_t(i % 320);
  const screen_target target{surface->pixels, surface->pitch, 0xF800, 0x07E0, 0x001F};
  convert_buffer(work.data(), target, screen_palette);
  const uint8_t *row = static_cast<uint8_t *>(surface->pixels) + 100 * surface->pitch;
  EXPECT_EQ(reinterpret_cast<const uint16_t *>(row)[255], screen_palette[255]);
  SDL_FreeSurface(surface);
}

}  // namespace
