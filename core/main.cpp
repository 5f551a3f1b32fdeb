// The demo: start-up, then one loop that computes at most 25 frames a second
// from the song position and converts the shown buffer on every pass.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "core/data.h"
#include "core/frame_loop.h"
#include "core/options.h"
#include "core/palette.h"
#include "core/screen.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "sound/sd.h"

namespace {

// How long the start-up wait lets the audio side take to reach row 0.
constexpr Uint32 start_wait_ms = 5000;

// Opens the sound device; without one, falls back to SDL's dummy audio
// driver so that the music clock, and with it the timeline, still runs.
void open_sound() {
  if (mzx_init()) return;
  std::fprintf(stderr, "ulvenrak: cannot open the sound device (%s); playing silently\n",
               SDL_GetError());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (!mzx_init()) std::fprintf(stderr, "ulvenrak: the silent audio driver failed too\n");
}

// Waits, polling, until the player has entered the first row. The reset
// position is negative, hence huge as unsigned. Returns false after
// start_wait_ms without a row.
bool wait_first_row() {
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    mzx_position();
    if (uint32_t(mzx_position()) <= 100) return true;
    if (SDL_GetTicks() - start > start_wait_ms) return false;
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::puts("\n ULVENRAK by Vok & Morvellan");
  const uint32_t flags = video_flags_for(argc, argv);
  if (readall() != 0) {
    std::puts("Problem loading datas");
    return 1;
  }
  init_effects();

  SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
  open_sound();
  if (!mzx_get(musakki, musakki_size)) {
    // A module the player cannot read would leave the song position at 0
    // and the demo running for ever; stop like any other bad data file.
    std::fprintf(stderr, "data/tehas2.mod: %s\n", pt_errorstr);
    std::puts("Problem loading datas");
    SDL_Quit();
    return 1;
  }

  SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, flags);
  if (!screen || screen->format->BytesPerPixel != 2) {
    std::fprintf(stderr, "ulvenrak: cannot set the 320x240 16-bit video mode: %s\n",
                 screen ? "the screen is not 16 bits per pixel" : SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("Ulvenrak by Vok & Morvellan", nullptr);
  SDL_ShowCursor(0);
  clear_screen(screen);
  make_palette(1, 0);

  mzx_start(50);
  if (!wait_first_row()) {
    std::fprintf(stderr, "ulvenrak: the music did not start within %u s; no working audio driver\n",
                 unsigned(start_wait_ms / 1000));
    SDL_Quit();
    return 1;
  }

  frame_loop loop;
  loop.screen = screen;
  loop.start_ticks = SDL_GetTicks();
  while (frame_pass(loop)) {
  }
  SDL_Quit();
  return 0;
}
