// The SDL audio device: a mono stream at the requested rate whose callback is
// mix_newhand; fills the device half of the hook table and installs the
// mixer's channel hooks.
#include "sound/sdl_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/mixer.h"
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
namespace {
int32_t sd_dsp16_rate = 44100;  // output rate in Hz, handed to the mixer by sd_init
SDL_AudioSpec sd_dsp16_spec;    // the request given to SDL_OpenAudio

void sd_dsp16_mixinit() { sd_mix_init(sd_dsp16_rate); }
void sd_dsp16_start() {}  // output starts with SDL_PauseAudio(0), not here
void sd_dsp16_stop() {}
void sd_dsp16_secondhand() {}
void sd_dsp16_shutdown() { SDL_CloseAudio(); }

int sd_verbose_state = -1;  // -1: not decided yet (read from ULVENRAK_VERBOSE), else 0 or 1

// stderr (descriptor 2) sent to /dev/null for this object's life, unless
// sd_verbose(); put back as it was when the object ends.
class quiet_stderr {
 public:
  quiet_stderr() {
    if (sd_verbose()) return;
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    std::fflush(stderr);
    saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(null_fd, 2);
    close(null_fd);
  }
  ~quiet_stderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  quiet_stderr(const quiet_stderr &) = delete;
  quiet_stderr &operator=(const quiet_stderr &) = delete;

 private:
  int saved_ = -1;  // the original stderr while quiet
};

}  // namespace

void sd_set_verbose(bool on) { sd_verbose_state = on ? 1 : 0; }
bool sd_verbose() {
  if (sd_verbose_state < 0) {
    const char *v = std::getenv("ULVENRAK_VERBOSE");
    sd_verbose_state = v && *v && std::strcmp(v, "0") != 0;
  }
  return sd_verbose_state == 1;
}

int sd_audio_subsystem_init() {
  quiet_stderr quiet;
  return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

int sd_open_audio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained) {
  quiet_stderr quiet;
  return SDL_OpenAudio(desired, obtained);
}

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
  if (sd_open_audio(&sd_dsp16_spec, nullptr) < 0) {
    sd_errorstr = "SDL audio error";
    return 0;
  }
  sd_install_device(
      {sd_dsp16_mixinit, sd_dsp16_secondhand, sd_dsp16_start, sd_dsp16_stop, sd_dsp16_shutdown, "SDL audio"});
  return 1;
}

bool sd_fall_back_to_dummy(const char *program, const char *what) {
  std::fprintf(stderr, "%s: %s (%s); playing silently\n", program, what, SDL_GetError());
  SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return sd_audio_subsystem_init() == 0;
}

bool sd_dsp16_silent() {
  char name[32] = "";
  return SDL_AudioDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}

const SDL_AudioSpec &sd_dsp16_request() { return sd_dsp16_spec; }
void sd_dsp16_reset() {
  sd_dsp16_rate = 44100;
  sd_verbose_state = -1;
  sd_dsp16_spec = SDL_AudioSpec{};
}
