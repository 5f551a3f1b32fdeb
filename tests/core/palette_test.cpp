#include "core/palette.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/screen.h"

namespace {

struct entry_case {
  int32_t slope, offset;
  int index;
  uint16_t expected;
};

TEST(Palette, entries_of_both_palettes) {
  const entry_case cases[] = {
      // plain grey ramp: level i
      {1, 0, 0, 0x0000},
      {1, 0, 1, 0x0000},
      {1, 0, 4, 0x0020},
      {1, 0, 8, 0x0841},
      {1, 0, 128, 0x8410},
      {1, 0, 255, 0xFFFF},
      // hard contrast: level 16 * i - 1920
      {16, 1920, 0, 0x0000},
      {16, 1920, 120, 0x0000},
      {16, 1920, 121, 0x1082},
      {16, 1920, 122, 0x2104},
      {16, 1920, 128, 0x8410},
      {16, 1920, 135, 0xF79E},
      {16, 1920, 136, 0xFFFF},
      {16, 1920, 255, 0xFFFF},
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
      : pixels(size_t(pitch_pixels) * 240, 0x1234), target{pixels.data(), pitch_pixels * 2, r, g, b} {}
  uint16_t at(int x, int y) const { return pixels[size_t(y) * target.pitch / 2 + x]; }
};

TEST(Conversion, writes_rows_24_to_215_through_the_palette_and_nothing_else) {
  make_palette(1, 0);
  std::vector<uint8_t> work(61440, 255);
  work[0] = 128;                  // top-left picture pixel
  work[61439] = 4;                // bottom-right picture pixel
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

// A surface of any depth in memory, filled with a marker byte, to see which
// pixels a scaled pass writes.
struct any_screen {
  std::vector<uint8_t> bytes;
  screen_target target;
  any_screen(int bpp, int width, int height, int pitch_pixels, int scale, uint32_t r, uint32_t g, uint32_t b)
      : bytes(size_t(pitch_pixels) * bpp * height, 0xAB), target{bytes.data(), pitch_pixels * bpp, r, g, b} {
    target.bytes_per_pixel = bpp;
    target.scale = scale;
    target.left = (width - 320 * scale) / 2;
    target.top = (height - 240 * scale) / 2;
  }
  uint32_t at(int x, int y) const {
    const uint8_t *p = bytes.data() + size_t(y) * target.pitch + size_t(x) * target.bytes_per_pixel;
    uint32_t v = 0;
    std::memcpy(&v, p, target.bytes_per_pixel);  // little-endian host
    return v;
  }
  uint32_t marker() const { return target.bytes_per_pixel == 2 ? 0xABABu : 0xABABABABu; }
};

TEST(Conversion, thirty_two_bit_targets_get_eight_bit_components_of_the_same_greys) {
  make_palette(1, 0);
  any_screen s(4, 320, 240, 320, 1, 0xFF0000, 0x00FF00, 0x0000FF);
  uint32_t pal[256];
  palette_for_target(s.target, pal);
  EXPECT_EQ(pal[0], 0x000000u);    // black stays black
  EXPECT_EQ(pal[255], 0xFFFFFFu);  // white stays full white
  // Level 128 is 16/31 red and blue and 32/63 green in the 16-bit entry:
  // rounded to 8 bits, 132, 130 and 132.
  EXPECT_EQ(pal[128], (132u << 16) | (130u << 8) | 132u);
  std::vector<uint8_t> work(61440, 255);
  work[0] = 128;
  convert_buffer(work.data(), s.target, pal);
  EXPECT_EQ(s.at(0, 24), pal[128]);
  EXPECT_EQ(s.at(319, 215), 0xFFFFFFu);
  EXPECT_EQ(s.at(0, 23), s.marker());
  EXPECT_EQ(s.at(0, 216), s.marker());
}

TEST(Conversion, a_scaled_pass_writes_each_pixel_as_a_block_and_nothing_outside_the_picture) {
  struct scaled_case {
    int bpp, width, height, pitch_pixels, scale;
  } cases[] = {
      {2, 960, 720, 963, 3},     // odd pitch: 1926 bytes a row, 3 pixels of padding
      {4, 960, 720, 961, 3},     // the same at 32 bits
      {2, 1000, 600, 1001, 2},   // centred: 180 pixels left, 60 rows above
      {4, 2560, 1920, 2560, 8},  // the largest scale
      {2, 320, 240, 321, 1},
  };
  std::vector<uint8_t> work(61440);
  for (size_t i = 0; i < work.size(); i++) work[i] = uint8_t(i * 7 + i / 320);
  make_palette(1, 0);
  for (const scaled_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp * 8 << " bits, scale " << c.scale << ", pitch "
                                    << c.pitch_pixels);
    any_screen s(c.bpp, c.width, c.height, c.pitch_pixels, c.scale, 0xF800, 0x07E0, 0x001F);
    if (c.bpp == 4) s.target.rmask = 0xFF0000, s.target.gmask = 0xFF00, s.target.bmask = 0xFF;
    uint32_t pal32[256];
    uint16_t pal16[256];
    if (c.bpp == 4) {
      palette_for_target(s.target, pal32);
      convert_buffer(work.data(), s.target, pal32);
    } else {
      palette_for_target(s.target, pal16);
      convert_buffer(work.data(), s.target, pal16);
      for (int i = 0; i < 256; i++) pal32[i] = pal16[i];
    }
    const int n = c.scale, left = s.target.left, top = s.target.top;
    // Every surface pixel: inside the picture's rows and columns it shows
    // the work-buffer pixel it enlarges; everywhere else the marker.
    for (int y = 0; y < c.height; y++) {
      for (int x = 0; x < c.pitch_pixels; x++) {
        const int sx = x - left, sy = y - top - 24 * n;
        const bool inside = x < c.width && sx >= 0 && sx < 320 * n && sy >= 0 && sy < 192 * n;
        const uint32_t want = inside ? pal32[work[size_t(sy / n) * 320 + sx / n]] : s.marker();
        ASSERT_EQ(s.at(x, y), want) << "at " << x << "," << y;
      }
    }
  }
}

TEST(Screen, the_target_of_a_surface_is_the_largest_scale_that_fits_up_to_the_one_asked_for) {
  struct fit_case {
    int width, height, bpp, asked, scale, left, top;
  } cases[] = {
      {320, 240, 16, 1, 1, 0, 0},                                   // the demo's own window
      {640, 480, 16, 2, 2, 0, 0},                                   // --scale 2
      {1920, 1080, 32, 8, 4, 320, 60},                              // a desktop: 4 fits, centred
      {1280, 1024, 32, 8, 4, 0, 32},   {640, 480, 16, 5, 2, 0, 0},  // asked more than fits
      {300, 240, 16, 1, 0, 0, 0},                                   // too small: nothing drawn
  };
  for (const fit_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " asked " << c.asked);
    SDL_Surface *surface = SDL_CreateRGBSurface(SDL_SWSURFACE, c.width, c.height, c.bpp, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    const screen_target t = screen_target_of(surface, c.asked);
    EXPECT_EQ(t.scale, c.scale);
    EXPECT_EQ(t.bytes_per_pixel, c.bpp / 8);
    if (c.scale > 0) {
      EXPECT_EQ(t.left, c.left);
      EXPECT_EQ(t.top, c.top);
    }
    SDL_FreeSurface(surface);
  }
}

}  // namespace
