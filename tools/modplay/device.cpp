// modplay's sound device (see device.h).
#include "tools/modplay/device.h"

#include <cstdio>

#include "sound/sdl_device.h"
#include "tools/modplay/session.h"

int (*modplay_open_audio)(SDL_AudioSpec *, SDL_AudioSpec *) = sd_open_audio;  // quiet unless verbose

bool open_device(int channels, void (*callback)(void *, Uint8 *, int), int rate) {
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(channels);
  want.samples = 2048;
  want.callback = callback;
  // No obtained record: a device that runs at another rate, format or
  // channel count still plays, through SDL's conversion.
  if (sd_audio_subsystem_init() == 0 && modplay_open_audio(&want, nullptr) == 0) return true;
  if (sd_fall_back_to_dummy("modplay", "no sound device could be opened") &&
      modplay_open_audio(&want, nullptr) == 0)
    return true;
  std::fprintf(stderr, "modplay: SDL audio failed (%s); use --wav OUT.wav to render to a file\n",
               SDL_GetError());
  return false;
}
