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
};

// One pass: drains the events (Escape or any mouse button asks to stop; the
// window manager's close does not), reads the clock, computes a frame when
// one is due, converts shown_buffer to the screen and flips. Never sleeps.
// Returns false when the loop is to end after this pass.
bool frame_pass(frame_loop &loop);
