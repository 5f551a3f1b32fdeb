// The demo: start-up, then one loop that computes at most 25 frames a second
// from the song position and converts the shown buffer on every pass.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/stop_signal.h"
#include "core/data.h"
#include "core/frame_loop.h"
#include "core/options.h"
#include "core/screen.h"
#include "core/showing.h"
#include "music/heard.h"
#include "music/heard_server.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "sound/own_device.h"
#include "sound/sd.h"
#include "sound/sdl_device.h"

namespace {

// How long the start-up wait lets the audio side take to reach row 0.
constexpr Uint32 start_wait_ms = 5000;

// Opens the sound device; without one, falls back to SDL's dummy audio
// driver so that the music clock, and with it the timeline, still runs.
// Returns whether a device is open (mzx_init's result).
bool open_sound() {
  sd_audio_subsystem_init();  // a failure shows in mzx_init, which then falls back
  if (mzx_init()) return true;
  if (sd_device_choice == sd_device::pipewire || sd_device_choice == sd_device::pulse)
    SDL_SetError("--audio %s: no server answered",
                 sd_device_choice == sd_device::pipewire ? "pipewire" : "pulse");
  sd_fall_back_to_dummy("ulvenrak", "cannot open the sound device");
  sd_device_choice = sd_device::sdl;  // the silent driver is SDL's
  if (mzx_init()) return true;
  std::fprintf(stderr, "ulvenrak: the silent audio driver failed too\n");
  return false;
}

// Waits, polling, until the player has entered the first row. The reset
// position is negative, hence huge as unsigned. Returns false after
// start_wait_ms without a row.
bool wait_first_row() {
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    if (uint32_t(mzx_position()) <= 100) return true;
    if (SDL_GetTicks() - start > start_wait_ms || stop_signal()) return false;
  }
}

// Opens SDL's video. Returns why no display can show the demo, or "" when
// one can: none opens (SDL_Init fails, and SDL_ListModes or SDL_SetVideoMode
// would crash or fail), or SDL found only a text-mode driver, which would
// draw the demo as characters into the terminal.
std::string open_video() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return SDL_GetError();
  char name[32] = "";
  SDL_VideoDriverName(name, sizeof name);
  if (std::strcmp(name, "aalib") == 0 || std::strcmp(name, "caca") == 0) {
    SDL_Quit();
    return std::string("SDL found only its text-mode driver \"") + name + "\"";
  }
  return "";
}

// The heard sound as the frame loop's clock, on a device that is heard.
heard_clock heard;
int64_t heard_sample(int32_t ahead_us) { return heard.at(ahead_us); }

// The delay a device adds after the queue that the callbacks show, in
// microseconds: the one the command line or ULVENRAK_AUDIO_LATENCY gives,
// else 0 (SDL 1.2 cannot tell it).
int32_t device_delay_us(const demo_options &options) {
  int32_t ms = options.audio_latency_ms;
  if (ms < 0) ms = audio_latency_from_env(std::getenv("ULVENRAK_AUDIO_LATENCY"));
  return ms > 0 ? ms * 1000 : 0;
}

// What the display offers, asked before the first SDL_SetVideoMode (which
// is when SDL reports the desktop's size), then the mode to open.
// Only full screen without --scale asks anything.
video_mode pick_video_mode(const demo_options &options) {
  if (options.flags != video_flags_fullscreen || options.scale > 0)
    return choose_video_mode(options, false, 0, 0);
  bool has_320x240 = false;
  // NULL: no full-screen modes; -1: "any size", which is no real 320x240 mode.
  SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_HWSURFACE);
  if (modes && modes != reinterpret_cast<SDL_Rect **>(-1))  // NOLINT(performance-no-int-to-ptr): SDL's mark
    for (SDL_Rect **m = modes; *m; m++) has_320x240 = has_320x240 || ((*m)->w == 320 && (*m)->h == 240);
  const SDL_VideoInfo *info = SDL_GetVideoInfo();
  return choose_video_mode(options, has_320x240, info ? info->current_w : 0, info ? info->current_h : 0);
}

}  // namespace

int main(int argc, char **argv) {
  const demo_options options = parse_demo_options(argc, argv);
  if (options.help) {
    std::fputs(demo_usage, stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "ulvenrak: %s\n%s", options.error.c_str(), demo_usage);
    return 2;
  }
  // Ctrl-C and SIGTERM end the run as Escape does; the handlers go in before
  // SDL_Init so that SDL, which would make them the window manager's close
  // request (which the demo ignores), keeps them.
  catch_stop_signals();
  if (options.verbose) sd_set_verbose(true);
  sd_device_choice = options.audio;
  std::puts("\n ULVENRAK by Vok & Morvellan");
  if (showing_load() != 0) {
    if (!data_folder_exists())
      std::fprintf(stderr, "ulvenrak: run it from the folder that holds data/ (in the project: cd build)\n");
    std::puts("Problem loading datas");
    return 1;
  }

  // mended: SDL_Init's result is checked: without a display the video mode
  // calls would crash. Video first, then audio, as SDL_Init(AUDIO | VIDEO).
  if (const std::string why = open_video(); !why.empty()) {
    std::fprintf(stderr,
                 "ulvenrak: cannot open a display (%s); ulvenrak-capture --video OUT.mp4 renders "
                 "the demo to a file instead\n",
                 why.c_str());
    return exit_no_display;
  }
  const bool device = open_sound();
  if (sd_verbose()) std::fprintf(stderr, "ulvenrak: sound device: %s\n", sd_devicename);
  if (!showing_begin(device)) {
    // A module the player cannot read would leave the song position at 0
    // and the demo running for ever; stop like any other bad data file.
    std::fprintf(stderr, "data/tehas2.mod: %s\n", pt_errorstr);
    std::puts("Problem loading datas");
    sd_own_close();
    SDL_Quit();
    return 1;
  }

  const video_mode mode = pick_video_mode(options);
  SDL_Surface *screen = SDL_SetVideoMode(mode.width, mode.height, 16, mode.flags);
  if (!screen || screen->format->BytesPerPixel != 2) {
    std::fprintf(stderr, "ulvenrak: cannot set the %dx%d 16-bit video mode: %s\n", int(mode.width),
                 int(mode.height), screen ? "the screen is not 16 bits per pixel" : SDL_GetError());
    sd_own_close();
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("Ulvenrak by Vok & Morvellan", nullptr);
  SDL_ShowCursor(0);
  clear_screen(screen);

  // On a device that is heard, the callback records when it finishes each
  // block, from which the frame loop tells what is being heard.
  const bool heard_device = sd_own_open() || !sd_dsp16_silent();
  if (heard_device) mix_clock_us = heard_now_us;
  mzx_start(50);
  if (!wait_first_row()) {
    sd_own_close();
    if (stop_signal()) {
      SDL_Quit();
      end_by_signal(stop_signal());
    }
    std::fprintf(stderr, "ulvenrak: the music did not start within %u s; no working audio driver\n",
                 unsigned(start_wait_ms / 1000));
    SDL_Quit();
    return 1;
  }

  frame_loop loop;
  loop.screen = screen;
  loop.scale = mode.scale;
  loop.start_ticks = SDL_GetTicks();
  if (heard_device) {
    heard.delay_us = device_delay_us(options);
    loop.heard_sample = heard_sample;
    heard_server_start();  // where a PulseAudio server plays the sound, it tells what is heard
  }
  while (frame_pass(loop) && !stop_signal()) {
  }
  heard_server_stop();
  sd_own_close();
  SDL_Quit();
  if (stop_signal()) end_by_signal(stop_signal());
  return 0;
}
