// One-bit frame animations: seven pre-rendered black-and-white animations
// played ping-pong, each keeping its own position and direction.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/data.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// Per animation 0..6. The data blocks are read through the loader's globals at
// call time, so the pointers are valid whenever readall() (or a test) set them.
static uint8_t **const video_data[7] = {&dd, &onnettomuus, &na_eka, &na_toka, &paa, &siunaus, &ukko};
static const int32_t video_frames[7] = {80, 80, 40, 40, 40, 40, 40};  // frames in the file
static const int32_t video_speed[7] = {1, 1, 1, 1, 1, 1, 1};          // frames per step
static int32_t video_direction[7] = {1, 1, 1, 1, 1, 1, 1};            // +1 forward, -1 backward
static int32_t video_position[7];                                     // frame shown last, 0..video_frames-1
// 256 entries of 8 bytes: byte k of entry b is 255 when bit k of b is set.
// Made on the first draw and kept for the whole run.
static uint8_t *bit_expand_table;
// ----------------------------------------------------------------------------

static constexpr int32_t frame_bytes = 8000;  // 200 rows of 40 bytes
static constexpr int32_t row_bytes = 40;      // 8 pixels per byte, bit 0 leftmost

void video_reset() {
  for (int a = 0; a < 7; a++) {
    video_direction[a] = 1;
    video_position[a] = 0;
  }
}

// Moves animation a by k steps, bouncing at both ends. Positions are computed
// in 64 bits so that any step count is safe.
static void video_step(int32_t a, int32_t k) {
  const int64_t n = video_frames[a];
  const int64_t sk = int64_t{video_speed[a]} * k;
  int64_t pos = video_position[a] + sk * video_direction[a];
  // A turn undoes the whole move and makes it in the other direction: coming
  // forward from q the animation ends at q - s*k, not mirrored at n - 1.
  if (pos < 0) {
    pos += 2 * sk;
    video_direction[a] = 1;
  }
  if (pos >= n) {
    pos -= 2 * sk;
    video_direction[a] = -1;
  }
  // A move longer than the room behind the turning point (a long stall) would
  // still be outside 0..n-1 here: fold it back by reflecting at both ends as
  // often as needed, as a ball bouncing between frame 0 and frame n - 1.
  if (pos < 0 || pos >= n) {
    if (n == 1) {
      pos = 0;
    } else {
      const int64_t period = 2 * (n - 1);
      int64_t m = pos % period;
      if (m < 0) m += period;
      if (m >= n) {
        m = period - m;
        video_direction[a] = -video_direction[a];
      }
      pos = m;
    }
  }
  video_position[a] = static_cast<int32_t>(pos);
}

static void make_bit_expand_table() {
  bit_expand_table = static_cast<uint8_t *>(std::calloc(256, 8));
  for (int b = 0; b < 256; b++)
    for (int k = 0; k < 8; k++) bit_expand_table[b * 8 + k] = (b >> k) & 1 ? 255 : 0;
}

void draw_video(uint8_t *dst, int32_t animation, int32_t mode, int32_t steps) {
  const int32_t a = animation;
  if (mode == 1) {  // restart
    video_position[a] = 0;
    video_direction[a] = 1;
  } else if (mode == 2) {  // reverse
    video_direction[a] = -video_direction[a];
  }
  video_step(a, steps);

  if (!bit_expand_table) make_bit_expand_table();

  // Rows 0..191 of the frame; its rows 192..199 are never shown.
  const uint8_t *frame = *video_data[a] + int64_t{video_position[a]} * frame_bytes;
  for (int32_t y = 0; y < 192; y++) {
    const uint8_t *src = frame + y * row_bytes;
    uint8_t *out = dst + y * 320;
    for (int32_t j = 0; j < row_bytes; j++) std::memcpy(out + 8 * j, bit_expand_table + src[j] * 8, 8);
  }
}
