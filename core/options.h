// The command line. As the demo has always read it: "-w" alone, and a
// program name ending in 'w', each toggle full screen; other arguments are
// ignored. Beyond that, "--scale N" enlarges the picture N times.
#pragma once
#include <cstdint>
#include <string>

#include "sound/own_device.h"  // sd_device

constexpr uint32_t video_flags_window = 0x00000001;      // SDL_HWSURFACE
constexpr uint32_t video_flags_fullscreen = 0x80000001;  // SDL_HWSURFACE | SDL_FULLSCREEN

constexpr int32_t max_scale = 8;                // largest --scale: 2560x1920
constexpr int32_t max_audio_latency_ms = 5000;  // largest --audio-latency

uint32_t video_flags_for(int argc, const char *const *argv);

struct demo_options {
  uint32_t flags = video_flags_window;     // as video_flags_for gives them
  int32_t scale = 0;                       // --scale N, 1..max_scale; 0 when not given
  int32_t audio_latency_ms = -1;           // --audio-latency MS, 0..max_audio_latency_ms; -1 when not given
  sd_device audio = sd_device::automatic;  // --audio auto|pipewire|pulse|sdl
  bool help = false;                       // -h or --help: print demo_usage, run nothing
  bool verbose = false;                    // --verbose: the sound libraries' own messages too
  std::string error;                       // not empty: the command line is wrong (says why)
};

// Without "--scale", "--audio-latency", "--audio", "--verbose", "-h" or "--help" among
// the arguments, the flags are exactly video_flags_for's and everything else
// is ignored. With one of them the arguments are options: "-w" toggles full screen (as does the name),
// "--scale N" or "--scale=N" sets the scale, "--audio-latency MS" (or
// "--audio-latency=MS") the delay the sound device adds after the sound
// server, "--audio NAME" (or "--audio=NAME") the sound device (auto,
// pipewire, pulse or sdl), "--verbose" keeps the sound libraries' messages on stderr, and
// anything else is an error.
demo_options parse_demo_options(int argc, const char *const *argv);

// The output delay the environment variable ULVENRAK_AUDIO_LATENCY gives
// (text: its value, or null when unset), in ms 0..max_audio_latency_ms; -1
// when unset or not such a number.
int32_t audio_latency_from_env(const char *text);

extern const char demo_usage[];

// The exit status when there is no display to show the demo on (none can be
// opened, or only SDL's text-mode drivers): a launcher can render the video
// instead.
constexpr int exit_no_display = 3;

// The video mode to ask SDL for, and the scale of the picture in it.
struct video_mode {
  int32_t width, height;  // pixels
  int32_t scale;          // 1..max_scale, the picture centred in width x height
  uint32_t flags;         // for SDL_SetVideoMode
};

// A window is 320N x 240N for --scale N (N = 1 without it). Full screen with
// --scale N asks for 320N x 240N. Full screen without --scale asks for
// 320x240 where the display lists that mode, else for the desktop's size
// (when known and at least 320x240) with the largest whole scale that fits,
// else for 320x240.
video_mode choose_video_mode(const demo_options &options, bool display_has_320x240, int32_t desktop_w,
                             int32_t desktop_h);
