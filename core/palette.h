// The 256-entry grey palette and the conversion of a work buffer to the
// screen: 16-bit or 32-bit pixels, each work-buffer pixel as an NxN block.
#pragma once
#include <cstdint>

// RGB565 entries: red in bits 15-11, green 10-5, blue 4-0.
extern uint16_t screen_palette[256];

// Rebuilds all 256 entries: grey level v = slope * i - offset, below 0 black,
// above 255 white. (1, 0) is the plain ramp, (16, 1920) the hard contrast.
void make_palette(int32_t slope, int32_t offset);

// Where and how the picture goes: a surface holding the 320x240 screen,
// enlarged `scale` times, with its top-left corner at pixel (left, top).
struct screen_target {
  void *pixels;                  // first byte of the surface's row 0
  int32_t pitch;                 // bytes from one row to the next
  uint32_t rmask, gmask, bmask;  // the surface's pixel format
  int32_t bytes_per_pixel = 2;   // 2 or 4
  int32_t scale = 1;             // 1..8: each screen pixel is scale x scale pixels
  int32_t left = 0, top = 0;     // surface pixels left of and above the screen
};

// Rows of the screen that show the work buffer (the rest is black border).
constexpr int screen_width = 320;
constexpr int screen_height = 240;
constexpr int picture_top = 24;
constexpr int picture_rows = 192;

// Translates screen_palette into the target's pixel format. An RGB565 target
// gets the entries unchanged. The 16-bit form is for 16-bit targets only.
void palette_for_target(const screen_target &target, uint16_t out[256]);
void palette_for_target(const screen_target &target, uint32_t out[256]);

// Writes the first 61440 bytes of src (192 rows of 320) through pal into
// screen rows 24-215 of the target, each pixel as a scale x scale block, row
// by row with the target's pitch; nothing else of the surface is written.
// The uint16_t form writes 16-bit targets, the uint32_t form 32-bit ones.
void convert_buffer(const uint8_t *src, const screen_target &target, const uint16_t pal[256]);
void convert_buffer(const uint8_t *src, const screen_target &target, const uint32_t pal[256]);
