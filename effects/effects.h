// The visual effects. Each works on 8-bit work buffers of 320x192 pixels
// (pitch 320) over static tables built once at start-up by its init function.
#pragma once
#include <cstdint>

// One-bit frame animations (video.cpp). mode: 0 none, 1 restart, 2 reverse.
void draw_video(uint8_t *dst, int32_t animation, int32_t mode, int32_t steps);
void video_reset();  // positions and directions back to their start (tests)

// Mosaic of 40x40 tiles (mosaic.cpp).
void mosaic_init(int32_t block_size);
void mosaic(const uint8_t *src, uint8_t *dst);

// Horizontal box blur (maf.cpp).
void init_maf();
void horiz_maf(const uint8_t *src, uint8_t *dst, int32_t src_x, int32_t src_y, int32_t dst_x,
               int32_t dst_y, int32_t width, int32_t rows, int32_t pitch, int32_t window);

// Feedback rotozoom filter (filter.cpp).
void init_filter();
void filter_kokko(uint8_t *frame, int32_t zoom, int32_t angle, int32_t blend);
void rotozoom(uint8_t *dst, const uint8_t *src, int32_t width, int32_t rows, int32_t scale_x,
              int32_t scale_y, int32_t angle);
void filter_reset();  // feedback buffer cleared on the next call (tests)

// Plasma (plasma.cpp).
void init_plasma();
void plasma(uint8_t *frame, int32_t time);

// Scrolling strips (stripes.cpp).
void stripes_osa(uint8_t *frame, int32_t time);
void stripes_reset();  // change cycle back to its start (tests)

// Ball screen with text (pallot.cpp).
void init_pallot();
void pallot(uint8_t *frame, int32_t time, int32_t block_w, int32_t block_h, int32_t sizes,
            int32_t letter_speed);

// Gears (ratas.cpp).
void ratas_init();
void ratas_osa(uint8_t *frame, int32_t drop_time, int32_t turn_time);
