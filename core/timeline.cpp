// The scene timeline: which effects run at which song position.
#include "core/timeline.h"

#include <cmath>
#include <cstring>

#include "base/fp.h"
#include "core/data.h"
#include "core/palette.h"
#include "effects/effects.h"

uint8_t buf[work_buffer_size];
uint8_t buf2[work_buffer_size];
uint8_t *shown_buffer = buf;

namespace {

// Indices of the one-time palette switches in timeline_state::palette_done.
enum { palette_scene1, palette_scene3, palette_scene5, palette_scene6 };

// The whole of buf blurred into buf2 with window w.
void blur(int32_t w) { horiz_maf(buf, buf2, 0, 0, 0, 0, 320, 192, 320, w); }

// Switches the palette the first time a scene asks for it; never again.
void palette_once(timeline_state &s, int which, int32_t slope, int32_t offset) {
  if (s.palette_done[which]) return;
  make_palette(slope, offset);
  s.palette_done[which] = true;
}

}  // namespace

bool frame_due(const timeline_state &s, int32_t t) { return s.last_frame_time + 1 < t; }

int32_t frame_video_steps(const timeline_state &s, int32_t t) {
  return (t - s.last_frame_time) * 30 / 50;  // 30 animation steps a second; remainder dropped
}

void init_effects() {
  init_filter();
  init_maf();
  init_plasma();
  init_pallot();
  mosaic_init(40);
  ratas_init();
}

void compute_frame(timeline_state &s, int32_t p, int32_t t, int32_t video_steps) {
  const int32_t r = p % 100;  // row 0..63 (p is order * 100 + row)
  shown_buffer = buf;

  if (p < 348) {  // 1: the accident, swinging blur; hard contrast at exactly 200
    draw_video(buf, 1, 0, video_steps);
    // window 10..60
    blur(int32_t(
        fp_add(fp_mul(fp_add(std::sin(fp_mul(0.03, t)), 1.0), 25.0), 10.0)));  // portable: rounded once
    // Only on a frame computed during row 0 of order 2; a frame rate too low
    // to land on that row skips the switch (kept on purpose).
    if (p == 200) palette_once(s, palette_scene1, 16, 1920);
    shown_buffer = buf2;
  } else if (p < 400) {  // 2: the second face, blur 10
    draw_video(buf, 3, 0, video_steps);
    blur(10);
    shown_buffer = buf2;
  } else if (p < 600) {  // 3: animation restarts on rows 0, 16 and 32
    palette_once(s, palette_scene3, 1, 0);
    s.video_mode = (r % 16 == 0 && r < 48) ? 1 : 0;
    draw_video(buf, 0, s.video_mode, video_steps);
    blur(5);
    if (p >= 548) filter_kokko(buf2, 244, 1, 0);
    shown_buffer = buf2;
  } else if (p < 800) {  // 4: reversal on one frame of rows 0, 4, ... 52
    // The rule's four cases as they read, two of which set the same mode.
    if (r % 4 != 0) {
      s.reverse_latch = false;
      s.video_mode = 0;
    } else if (s.reverse_latch) {  // NOLINT(bugprone-branch-clone)
      s.video_mode = 0;
    } else if (r < 56) {
      s.reverse_latch = true;
      s.video_mode = 2;
    } else {
      s.video_mode = 0;
    }
    draw_video(buf, 2, s.video_mode, video_steps);
    if (p >= 700) {
      mosaic(buf, buf2);
      shown_buffer = buf2;
    }
  } else if (p < 1200) {  // 5: plasma under hard contrast, strips from 1001
    palette_once(s, palette_scene5, 16, 1920);
    plasma(buf, t);
    // angle -6..6
    filter_kokko(buf, 244, int32_t(fp_mul(std::sin(fp_mul(0.04, t)), 6.0)), 2);  // portable: rounded once
    if (p >= 1001) stripes_osa(buf, t);
    if (p >= 1148) {
      blur(15);
      shown_buffer = buf2;
    }
  } else if (p < 1400) {  // 6: ball screen; sizes by row, letter speed by quarter from 1300
    palette_once(s, palette_scene6, 1, 0);
    const int32_t sizes = 2 * ((r % 4) + 1);
    const int32_t letter_speed = p < 1300 ? 8 : 8 + ((r / 16) % 4);
    pallot(buf, t, 1, 1, sizes, letter_speed);
    if (p >= 1348) filter_kokko(buf, 244, 0, 2);
  } else if (p < 1600) {  // 7: the blessing moves only on some rows
    const bool moving = p < 1500 ? (r >= 16 && r <= 39) : (r % 16 < 8);
    draw_video(buf, 5, 0, moving ? video_steps : 0);
    // window 1..17
    blur(int32_t(fp_add(fp_mul(std::sin(fp_mul(0.1, t)), 8.0), 9.0)));  // portable: rounded once
    s.gear_time_base = t;  // the gear clocks start from about 0 in scene 8
    s.gear_swing_base = t;
    shown_buffer = buf2;
  } else if (p < 2000) {  // 8: gears; turn clock forward in rows 0-31, back in 32-63
    std::memset(buf, 0, picture_size);
    if (s.gear_jump_pending && p >= 1648) {
      s.gear_time_base += 150;  // drop clock jumps back 3 s: the outer gears drop in again
      s.gear_jump_pending = false;
    }
    const int32_t t1 = t - s.gear_time_base;
    int32_t t2;
    if ((r / 32) % 2 == 0) {
      t2 = t - s.gear_swing_base;
      s.gear_swing_turn = 2 * t - s.gear_swing_base;
    } else {
      t2 = s.gear_swing_turn - t;
      s.gear_swing_base = 2 * t - s.gear_swing_turn;
    }
    ratas_osa(buf, t1, t2);
    s.gear_drop_time = t1;
    s.gear_turn_time = t2;
    if (p >= 1801) filter_kokko(buf, 244 - (r % 8), 1, 0);
  } else if (p < 2400) {  // 9: the old man and the head alternate every 32 rows
    // The mode is whatever scenes 3 and 4 left: kept on purpose.
    draw_video(buf, (r % 64 < 32) ? 6 : 4, s.video_mode, video_steps);
    filter_kokko(buf, 244, 0, 0);
    if (p >= 2200) {
      mosaic(buf, buf2);
      shown_buffer = buf2;
    }
  } else if (p < demo_end_position) {  // 10: the end picture as stored
    std::memcpy(buf, ulvenrak, picture_size);
  } else {  // 11: show the end picture once more, then stop
    s.quit_requested = true;
  }
  s.last_frame_time = t;
}
