#include "core/frame_loop.h"

#include "core/screen.h"
#include "music/mzx.h"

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
  const int32_t demo_time = int32_t((SDL_GetTicks() - loop.start_ticks) / 20);  // 20 ms units
  loop.computed = frame_due(state, demo_time);
  if (loop.computed) {
    const double t0 = loop.now_ms ? loop.now_ms() : 0;
    loop.last_position = mzx_position();
    compute_frame(state, loop.last_position, demo_time, frame_video_steps(state, demo_time));
    if (loop.now_ms) loop.compute_ms = loop.now_ms() - t0;
  }
  const double t1 = loop.now_ms ? loop.now_ms() : 0;
  present(loop.screen, loop.scale);  // every pass, also without a new frame; never sleeps
  if (loop.now_ms) loop.present_ms = loop.now_ms() - t1;
  return !state.quit_requested;
}
