// The SDL audio device: a mono stream at the requested rate whose callback is
// mix_newhand; fills the device half of the hook table and installs the
// mixer's channel hooks.
#include "sound/sdl_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/mixer.h"
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
namespace {
int32_t sd_dsp16_rate = 44100;   // output rate in Hz, handed to the mixer by sd_init
SDL_AudioSpec sd_dsp16_spec;     // the request given to SDL_OpenAudio

void sd_dsp16_mixinit() { sd_mix_init(sd_dsp16_rate); }
void sd_dsp16_start() {}        // output starts with SDL_PauseAudio(0), not here
void sd_dsp16_stop() {}
void sd_dsp16_secondhand() {}
void sd_dsp16_shutdown() { SDL_CloseAudio(); }

}  // namespace

int sd_dsp16_init(int rate, int, int) {
  sd_dsp16_rate = rate;
  sd_dsp16_spec.freq = rate;
  // Below 44100 Hz the device delivers unsigned 8-bit samples.
  sd_dsp16_spec.format = rate >= 44100 ? AUDIO_S16LSB : AUDIO_U8;
  sd_dsp16_spec.channels = 1;
  sd_dsp16_spec.samples = 2048;
  sd_dsp16_spec.callback = mix_newhand;
  sd_dsp16_spec.userdata = nullptr;
  // No obtained record: SDL converts to the hardware's format itself.
  if (SDL_OpenAudio(&sd_dsp16_spec, nullptr) < 0) {
    sd_errorstr = "SDL audio error";
    return 0;
  }
  sd_init = sd_dsp16_mixinit;
  sd_secondhand = sd_dsp16_secondhand;
  sd_start = sd_dsp16_start;
  sd_stop = sd_dsp16_stop;
  sd_shutdown = sd_dsp16_shutdown;
  sd_mix_setfunctions();
  sd_devicename = "SDL audio";
  return 1;
}

bool sd_fall_back_to_dummy(const char *program, const char *what) {
  std::fprintf(stderr, "%s: %s (%s); playing silently\n", program, what, SDL_GetError());
  SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool sd_dsp16_silent() {
  char name[32] = "";
  return SDL_AudioDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}

const SDL_AudioSpec &sd_dsp16_request() { return sd_dsp16_spec; }
void sd_dsp16_reset() {
  sd_dsp16_rate = 44100;
  sd_dsp16_spec = SDL_AudioSpec{};
}
