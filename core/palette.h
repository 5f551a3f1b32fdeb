// The 256-entry grey palette and the conversion of a work buffer to the
// 16-bit screen.
#pragma once
#include <cstdint>

// RGB565 entries: red in bits 15-11, green 10-5, blue 4-0.
extern uint16_t screen_palette[256];

// Rebuilds all 256 entries: grey level v = slope * i - offset, below 0 black,
// above 255 white. (1, 0) is the plain ramp, (16, 1920) the hard contrast.
void make_palette(int32_t slope, int32_t offset);

// Where and how the picture goes: a 16-bit surface of 240 rows.
struct screen_target {
  void *pixels;        // first byte of row 0
  int32_t pitch;       // bytes from one row to the next
  uint32_t rmask, gmask, bmask;  // the surface's 16-bit format
};

// Rows of the screen that show the work buffer (the rest is black border).
constexpr int screen_width = 320;
constexpr int screen_height = 240;
constexpr int picture_top = 24;
constexpr int picture_rows = 192;

// Translates screen_palette into the target's pixel format. An RGB565 target
// gets the entries unchanged.
void palette_for_target(const screen_target &target, uint16_t out[256]);

// Writes the first 61440 bytes of src (192 rows of 320) through pal into
// rows 24-215 of the target, row by row with the target's pitch.
void convert_buffer(const uint8_t *src, const screen_target &target, const uint16_t pal[256]);
