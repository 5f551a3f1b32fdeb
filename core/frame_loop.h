// One pass of the demo's frame loop, as a function of its own: the native
// demo calls it in a loop that never returns, a browser once per animation
// frame.
#pragma once
#include <SDL.h>

#include "core/timeline.h"

// What the frame loop keeps from pass to pass.
struct frame_loop {
  SDL_Surface *screen = nullptr;
  int32_t scale = 1;           // each screen pixel as scale x scale surface pixels
  Uint32 start_ticks = 0;      // SDL_GetTicks() when the loop began
  timeline_state state;
  int32_t last_position = 0;   // song position the last computed frame read
  bool computed = false;       // whether the last pass computed a frame
  // Optional clock in milliseconds for timing a page's passes; when set, a
  // pass that computes a frame records how long compute_frame took, and
  // every pass how long the conversion and flip took. The native demo sets none.
  double (*now_ms)() = nullptr;
  double compute_ms = 0;       // compute_frame of the last computed frame
  double present_ms = 0;       // conversion and flip of the last pass
};

// One pass: drains the events (Escape or any mouse button asks to stop; the
// window manager's close does not), reads the clock, computes a frame when
// one is due, converts shown_buffer to the screen and flips. Never sleeps.
// Returns false when the loop is to end after this pass.
bool frame_pass(frame_loop &loop);
