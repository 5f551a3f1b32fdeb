/*
 * Turns the command line into a demo_options value and later picks the video mode from it. Parsing
 * has two regimes: unless some argument is a recognised option, only the old "-w" and program-name
 * toggles count and the rest is ignored; otherwise the arguments are read strictly and the first
 * bad one ends parsing with a message in error. The mode choice runs separately, once the caller
 * knows what the display offers. Nothing here calls SDL or keeps state between calls.
 */
#include "core/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The limits 8 and 5000 are spelled out here and in the error messages below, so a change to
// max_scale or max_audio_latency_ms has to be repeated in those texts.
const char demo_usage[] =
    "Usage: ulvenrak [-w] [--scale N]\n"
    "Plays the demo from the folder that holds data/. Escape or a mouse button stops it.\n"
    "\n"
    "  -w           full screen (a program name ending in 'w' toggles it too)\n"
    "  --scale N    enlarge the picture N times, N = 1..8: a 320N x 240N window, or\n"
    "               with -w a 320N x 240N full-screen mode\n"
    "  --audio-latency MS\n"
    "               the delay in ms, 0..5000, that the sound device adds after the\n"
    "               sound server (also ULVENRAK_AUDIO_LATENCY=MS; default 0): the\n"
    "               picture waits that much longer, to show what is being heard\n"
    "  --audio auto|pipewire|pulse|sdl\n"
    "               the sound device: pipewire or pulse, a stream of the demo's\n"
    "               own on PipeWire or on a PulseAudio server, whose timing\n"
    "               tells what is heard; sdl, SDL's audio driver; auto (the\n"
    "               default): pipewire, else pulse on PipeWire's server, else sdl\n"
    "  --verbose    also show what SDL and the sound libraries say while the sound\n"
    "               device opens (also ULVENRAK_VERBOSE=1)\n"
    "  -h, --help   this text\n"
    "\n"
    "Full screen without --scale uses the display's 320x240 mode where it has one,\n"
    "else the whole desktop with the picture enlarged as far as it fits.\n"
    "\n"
    "Exit status: 0 when the demo ends or is stopped, 1 on an error, 2 for a wrong\n"
    "command line, 3 when no display can show it (ulvenrak-capture --video renders\n"
    "it to a file instead); Ctrl-C or SIGTERM ends it as that signal does.\n";

// The two toggles cancel out: a program name ending in 'w' started with "-w" gives a window again.
uint32_t video_flags_for(int argc, const char *const *argv) {
  bool fullscreen = false;
  // Exactly one argument "-w" toggles...
  if (argc == 2 && argv[1] && std::strcmp(argv[1], "-w") == 0) fullscreen = !fullscreen;
  // ...and so does a program name whose last character is 'w'.
  if (argc >= 1 && argv && argv[0]) {
    size_t n = std::strlen(argv[0]);
    if (n > 0 && argv[0][n - 1] == 'w') fullscreen = !fullscreen;
  }
  return fullscreen ? video_flags_fullscreen : video_flags_window;
}

namespace {

// "-w" is left out on purpose: alone it must not switch parse_demo_options to strict reading.
bool is_option(const char *a) {
  return std::strcmp(a, "--scale") == 0 || std::strncmp(a, "--scale=", 8) == 0 ||
         std::strcmp(a, "--audio-latency") == 0 || std::strncmp(a, "--audio-latency=", 16) == 0 ||
         std::strcmp(a, "--audio") == 0 || std::strncmp(a, "--audio=", 8) == 0 ||
         std::strcmp(a, "--verbose") == 0 || std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0;
}

// A whole number 1..max_scale, or 0.
int32_t parse_scale(const char *text) {
  if (!text || !*text) return 0;
  char *end = nullptr;
  // An out-of-range number comes back from strtol as LONG_MAX or LONG_MIN, which the range check
  // rejects; "4x" fails because end stops at the 'x'.
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 1 || v > max_scale) return 0;
  return int32_t(v);
}

// A whole number 0..max_audio_latency_ms, or -1.
int32_t parse_latency(const char *text) {
  // Failure is -1 here, not 0 as in parse_scale, because a delay of 0 is a valid setting.
  if (!text || !*text) return -1;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 0 || v > max_audio_latency_ms) return -1;
  return int32_t(v);
}

}  // namespace

int32_t audio_latency_from_env(const char *text) { return parse_latency(text); }

demo_options parse_demo_options(int argc, const char *const *argv) {
  demo_options o;
  o.flags = video_flags_for(argc, argv);
  bool any_option = false;
  // Looks at all arguments first, so "-w" and unknown words before the first option are read
  // strictly too.
  for (int i = 1; i < argc; i++) any_option = any_option || (argv[i] && is_option(argv[i]));
  if (!any_option) return o;

  // The name's toggle alone: video_flags_for without arguments.
  bool fullscreen = video_flags_for(argc >= 1 ? 1 : argc, argv) == video_flags_fullscreen;
  // "-w" flips the name's toggle at each occurrence, so two of them cancel; for options with a
  // value the last one given wins.
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i] ? argv[i] : "";
    if (std::strcmp(a, "-w") == 0) {
      fullscreen = !fullscreen;
    } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--verbose") == 0) {
      o.verbose = true;
    } else if (std::strcmp(a, "--scale") == 0 || std::strncmp(a, "--scale=", 8) == 0) {
      // "--scale" is 7 characters long, so a[7] is either '=' or the terminator. In the second
      // case the next argument is consumed as the value, whatever it looks like; a missing one
      // stays null and is refused by parse_scale.
      const char *value = a[7] == '=' ? a + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      o.scale = parse_scale(value);
      if (o.scale == 0) {
        o.error =
            std::string("--scale takes a whole number from 1 to 8, not \"") + (value ? value : "") + "\"";
        return o;
      }
    } else if (std::strcmp(a, "--audio-latency") == 0 || std::strncmp(a, "--audio-latency=", 16) == 0) {
      const char *value = a[15] == '=' ? a + 16 : (i + 1 < argc ? argv[++i] : nullptr);
      o.audio_latency_ms = parse_latency(value);
      if (o.audio_latency_ms < 0) {
        o.error = std::string("--audio-latency takes a whole number of ms from 0 to 5000, not \"") +
                  (value ? value : "") + "\"";
        return o;
      }
    } else if (std::strcmp(a, "--audio") == 0 || std::strncmp(a, "--audio=", 8) == 0) {
      const char *value = a[7] == '=' ? a + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      const std::string v = value ? value : "";
      if (v == "auto") {
        o.audio = sd_device::automatic;
      } else if (v == "pipewire") {
        o.audio = sd_device::pipewire;
      } else if (v == "pulse") {
        o.audio = sd_device::pulse;
      } else if (v == "sdl") {
        o.audio = sd_device::sdl;
      } else {
        o.error = "--audio takes auto, pipewire, pulse or sdl, not \"" + v + "\"";
        return o;
      }
    } else {
      o.error = std::string("unknown option \"") + a + "\"";
      return o;
    }
  }
  // Reached only without an error; an early return leaves the flags video_flags_for gave.
  o.flags = fullscreen ? video_flags_fullscreen : video_flags_window;
  return o;
}

video_mode choose_video_mode(const demo_options &options, bool display_has_320x240, int32_t desktop_w,
                             int32_t desktop_h) {
  const bool fullscreen = options.flags == video_flags_fullscreen;
  if (options.scale > 0 || !fullscreen) {
    const int32_t n = std::max(options.scale, int32_t{1});
    return {320 * n, 240 * n, n, options.flags};
  }
  if (display_has_320x240) return {320, 240, 1, options.flags};
  // A 1920x1080 desktop gives min(6, 4) = 4, a 1280x960 picture inside the full desktop mode. An
  // unknown size arrives as 0x0, gives 0 and falls through to 320x240.
  const int32_t fit = std::min(desktop_w / 320, desktop_h / 240);  // whole scale that fits
  if (desktop_w > 0 && desktop_h > 0 && fit >= 1)
    return {desktop_w, desktop_h, std::min(fit, max_scale), options.flags};
  return {320, 240, 1, options.flags};
}
