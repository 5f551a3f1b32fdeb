// One pass of the demo's frame loop, as a function of its own: the native
// demo calls it in a loop that never returns, a browser once per animation
// frame.
#pragma once
#include <SDL.h>

#include "core/timeline.h"

// What the frame loop keeps from pass to pass.
struct frame_loop {
  SDL_Surface *screen = nullptr;
  int32_t scale = 1;       // each screen pixel as scale x scale surface pixels
  Uint32 start_ticks = 0;  // SDL_GetTicks() when the loop began
  timeline_state state;
  int32_t last_position = 0;  // song position the last computed frame read
  bool computed = false;      // whether the last pass computed a frame
  // Optional clock in milliseconds for timing a page's passes; when set, a
  // pass that computes a frame records how long compute_frame took, and
  // every pass how long the conversion and flip took. The native demo sets none.
  double (*now_ms)() = nullptr;
  double compute_ms = 0;  // compute_frame of the last computed frame
  double present_ms = 0;  // conversion and flip of the last pass
  // The heard sound as the clock: the output sample (counted from the song's
  // first, mzx_samples_mixed's count) heard ahead_us microseconds from now.
  // When set, a pass takes demo_time and the song position from the sample
  // heard when its picture reaches the screen; when null, from SDL_GetTicks
  // and the position last mixed (SDL's dummy audio driver: nothing is heard).
  int64_t (*heard_sample)(int32_t ahead_us) = nullptr;
  int32_t pass_us = 0;  // read of the heard clock to the end of the flip, last computed frame
  int64_t heard = 0;    // the sample heard_sample gave in the last pass
};

// The frame grid of the heard clock, the offline capture's: frame k covers
// output samples 1764k..1764k+1763 (40 ms) and is computed at demo_time
// 2k + 2 (20 ms units) from the song position at its first sample.
constexpr int32_t frame_samples = 1764;
// demo_time of the frame that output sample `sample` lies in: 2k + 2 (even;
// 0 and below before the song's first sample).
int32_t demo_time_at(int64_t sample);
// The first output sample of the frame computed at demo_time t (even).
int64_t frame_first_sample(int32_t t);

// One pass: drains the events (Escape or any mouse button asks to stop; the
// window manager's close does not), reads the clock, computes a frame when
// one is due, converts shown_buffer to the screen and flips. Never sleeps.
// Returns false when the loop is to end after this pass.
bool frame_pass(frame_loop &loop);
