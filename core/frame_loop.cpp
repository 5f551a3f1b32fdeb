#include "core/frame_loop.h"

#include "core/screen.h"
#include "music/heard.h"
#include "music/mzx.h"

int32_t demo_time_at(int64_t sample) {
  // rounded toward minus infinity
  const int64_t k = sample >= 0 ? sample / frame_samples : -((-sample + frame_samples - 1) / frame_samples);
  return int32_t(2 * k + 2);
}

int64_t frame_first_sample(int32_t t) { return int64_t(t - 2) / 2 * frame_samples; }

bool frame_pass(frame_loop &loop) {
  timeline_state &state = loop.state;
  state.quit_requested = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Escape or any mouse button stops; the window manager's close does not.
    if (event.type == SDL_MOUSEBUTTONDOWN ||
        (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
      state.quit_requested = true;
  }
  int32_t demo_time;  // 20 ms units
  uint32_t read_us = 0;
  if (loop.heard_sample) {
    // mended: the clock and the song position are those of the sound heard
    // when this pass's picture reaches the screen (the read and the flip take
    // about as long as the last computing pass's), not of the sound mixed,
    // which the device plays only some blocks later. A frame falls due at the
    // first sample of each 40 ms of heard sound and shows the song position
    // there, as the offline capture's frames do.
    read_us = heard_now_us();
    loop.heard = loop.heard_sample(loop.pass_us);
    demo_time = demo_time_at(loop.heard);
  } else {
    demo_time = int32_t((SDL_GetTicks() - loop.start_ticks) / 20);
  }
  loop.computed = frame_due(state, demo_time);
  if (loop.computed) {
    const double t0 = loop.now_ms ? loop.now_ms() : 0;
    loop.last_position = loop.heard_sample ? mzx_position_at(frame_first_sample(demo_time)) : mzx_position();
    compute_frame(state, loop.last_position, demo_time, frame_video_steps(state, demo_time));
    if (loop.now_ms) loop.compute_ms = loop.now_ms() - t0;
  }
  const double t1 = loop.now_ms ? loop.now_ms() : 0;
  present(loop.screen, loop.scale);  // every pass, also without a new frame; never sleeps
  if (loop.now_ms) loop.present_ms = loop.now_ms() - t1;
  if (loop.heard_sample && loop.computed) loop.pass_us = int32_t(heard_now_us() - read_us);
  return !state.quit_requested;
}
