// The scene timeline: one computed frame as a plain function of the song
// position and the clock, so that the live loop, the offline renderer and
// the tests run the same code.
#pragma once
#include <cstdint>

// Work buffers: 256 rows of 320 bytes; the picture is the first 192 rows.
constexpr int work_buffer_size = 81920;
constexpr int picture_size = 61440;
extern uint8_t buf[work_buffer_size];
extern uint8_t buf2[work_buffer_size];
// The buffer the screen output converts on every pass.
extern uint8_t *shown_buffer;

// Timeline state that lives for the whole run (never reset by a scene).
struct timeline_state {
  int32_t last_frame_time = 0;    // demo_time of the last computed frame, 20 ms units
  int32_t video_mode = 0;         // mode for draw_video in scenes 3, 4 and 9
  bool reverse_latch = false;     // scene 4: one reversal per qualifying row
  bool palette_done[4] = {};      // the switches of scenes 1, 3, 5 and 6
  int32_t gear_time_base = 0;     // origin of the gears' drop clock
  int32_t gear_swing_base = 0;    // origin of the gears' swinging turn clock
  int32_t gear_swing_turn = 0;    // turning point of the swinging clock
  bool gear_jump_pending = true;  // the one jump back of the drop clock
  bool quit_requested = false;    // set by scene 11 (and by stop events)
  // The gears' two time arguments of the last gear frame (for tools and tests).
  int32_t gear_drop_time = 0;
  int32_t gear_turn_time = 0;
};

// Song position at which the demo ends.
constexpr int32_t demo_end_position = 2548;

// True when a frame is due at demo_time t: at least two 20 ms units since the
// last computed frame.
bool frame_due(const timeline_state &s, int32_t t);

// Animation steps for a frame computed at t: (t - last) * 30 / 50, the
// remainder dropped.
int32_t frame_video_steps(const timeline_state &s, int32_t t);

// Computes one frame at song position p and demo_time t: sets shown_buffer
// to buf, runs the scene p selects, and records t as the last frame time.
void compute_frame(timeline_state &s, int32_t p, int32_t t, int32_t video_steps);

// Builds every effect table (start-up step 4).
void init_effects();
