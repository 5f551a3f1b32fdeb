// modplay's sound device: opened in the format it asks for, whatever format
// the hardware has; the dummy driver only when the device cannot be opened.
#include "tools/modplay/device.h"

#include <gtest/gtest.h>

namespace {

// What the stand-in for SDL_OpenAudio saw and does.
struct open_log {
  int calls = 0;
  bool obtained_asked = false;  // some call passed an obtained record
  int refusals = 0;             // the first calls that fail
  SDL_AudioSpec want{};
};
open_log audio_log;

// Opens nothing; a device that would give 48000 Hz big-endian mono when
// asked what it gives.
int fake_open(SDL_AudioSpec *want, SDL_AudioSpec *have) {
  audio_log.calls++;
  audio_log.want = *want;
  if (have) {
    audio_log.obtained_asked = true;
    *have = *want;
    have->freq = 48000;
    have->format = AUDIO_S16MSB;
    have->channels = 1;
  }
  return audio_log.calls <= audio_log.refusals ? -1 : 0;
}

void quiet_callback(void *, Uint8 *, int) {}

TEST(ModplayDevice, a_device_in_another_format_plays_through_sdls_conversion) {
  // Before: any obtained format other than the one asked for was a failure,
  // and modplay played silently on the dummy driver.
  struct {
    const char *name;
    int refusals;  // calls the device refuses
    bool opened;   // open_device's answer
    int calls;     // opening attempts: the device, then the dummy driver
  } cases[] = {
      {"the device opens: kept, whatever its own format", 0, true, 1},
      {"the device refuses: the dummy driver", 1, true, 2},
      {"both refuse: no sound at all", 2, false, 2},
  };
  int (*const real_open)(SDL_AudioSpec *, SDL_AudioSpec *) = modplay_open_audio;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    audio_log = open_log{};
    audio_log.refusals = c.refusals;
    modplay_open_audio = fake_open;
    for (int channels : {1, 2}) {
      audio_log.calls = 0;
      EXPECT_EQ(open_device(channels, quiet_callback), c.opened);
      EXPECT_EQ(audio_log.calls, c.calls);
      EXPECT_FALSE(audio_log.obtained_asked);  // SDL converts
      EXPECT_EQ(audio_log.want.freq, 44100);
      EXPECT_EQ(audio_log.want.format, AUDIO_S16SYS);
      EXPECT_EQ(audio_log.want.channels, channels);
      EXPECT_EQ(audio_log.want.samples, 2048);
      EXPECT_EQ(audio_log.want.callback, quiet_callback);
    }
    modplay_open_audio = real_open;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

}  // namespace
