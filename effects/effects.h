// The visual effects. Each works on 8-bit work buffers of 320x192 pixels
// (pitch 320) over static tables built once at start-up by its init function.
#pragma once
#include <cstddef>
#include <cstdint>

// One-bit frame animations (video.cpp). mode: 0 none, 1 restart, 2 reverse.
void draw_video(uint8_t *dst, int32_t animation, int32_t mode, int32_t steps);
void video_reset();  // positions and directions back to their start (a new showing)

// Mosaic of 40x40 tiles (mosaic.cpp).
void mosaic_init(int32_t block_size);
void mosaic(const uint8_t *src, uint8_t *dst);

// Horizontal box blur (maf.cpp).
void init_maf();
void horiz_maf(const uint8_t *src, uint8_t *dst, int32_t src_x, int32_t src_y, int32_t dst_x, int32_t dst_y,
               int32_t width, int32_t rows, int32_t pitch, int32_t window);

// Feedback rotozoom filter (filter.cpp).
void init_filter();
void filter_kokko(uint8_t *frame, int32_t zoom, int32_t angle, int32_t blend);
void rotozoom(uint8_t *dst, const uint8_t *src, int32_t width, int32_t rows, int32_t scale_x, int32_t scale_y,
              int32_t angle);
void filter_reset();  // feedback buffer cleared on the next call (a new showing)
// frame[i] = blend of previous[i] (p) and frame[i] (n) for i < count: blend 0
// n/5 + p*90/100 limited to 255, blend 1 p/2 + n/2, any other n/10 +
// p*90/100. The first step of filter_kokko; needs init_filter.
void filter_blend(uint8_t *frame, const uint8_t *previous, int32_t count, int32_t blend);

// Plasma (plasma.cpp).
void init_plasma();
void plasma(uint8_t *frame, int32_t time);

// Scrolling strips (stripes.cpp).
void stripes_osa(uint8_t *frame, int32_t time);
void stripes_reset();  // change cycle back to its start (a new showing)

// Ball screen with text (pallot.cpp).
void init_pallot();
void pallot(uint8_t *frame, int32_t time, int32_t block_w, int32_t block_h, int32_t sizes,
            int32_t letter_speed);
// One glyph layer at letter time T: glyph 0..7, phase 0..1022, bright 0..255,
// scale in 1/256 glyph pixel per cell (46..358).
struct pallot_layer {
  int32_t glyph, phase, bright, scale;
};
pallot_layer pallot_layer_at(int32_t letter_time, bool leading);
const uint8_t *pallot_sprite(int32_t s);       // the 64 bytes of sprite s, 8 rows of 8
void pallot_set_glyphs(const uint8_t *image);  // another glyph image (tests); null: built-in

// The built-in glyph image (generated at build time): three 32-bit words
// 256, 25, 3 (width, height, bytes per pixel), then 256x25 RGB pixels with
// R = G = B. Glyph g (0..7) is columns 32g..32g+31 of rows 0..23.
constexpr size_t kirjaimet2_size = 12 + 256 * 25 * 3;
extern const uint8_t kirjaimet2[kirjaimet2_size];

// Gears (ratas.cpp).
void ratas_init();
void ratas_osa(uint8_t *frame, int32_t drop_time, int32_t turn_time);
int32_t ratas_row(int32_t gear, int32_t drop_time);  // row of gear 0..10's centre once it has started
