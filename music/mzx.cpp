// Music interface, device side: mzx_init opens the sound device (a stream
// of the demo's own on PipeWire or PulseAudio where one is chosen and opens,
// else the SDL audio device) and mzx_start unpauses it. Both run on the main thread; the device-free part
// (state, loading, position, the audio callback) is in mzx_callback.cpp.
#include "music/mzx.h"

#include <SDL.h>

#include <cstdlib>

#include "sound/mixing.h"  // output_rate: the device's rate
#include "sound/own_device.h"
#include "sound/sd.h"
#include "sound/sdl_device.h"

int mzx_init() {
  // mended: a stream of the program's own where the sound server can tell
  // it what is heard (SDL 1.2 cannot); the SDL device everywhere else, but
  // not when an own device alone was asked for.
  const bool only_own = sd_device_choice == sd_device::pipewire || sd_device_choice == sd_device::pulse;
  if (!sd_own_init(output_rate) && (only_own || !sd_dsp16_init(output_rate, 0, 0))) {
    // mended: the device hooks stay null, but the mixer's channel hooks go in
    // so that mzx_get and pt_play can run (silently) and never call a null
    // hook; a later successful mzx_init resets the mixer again.
    mzx_init_nodevice();
    return 0;
  }
  sd_init();  // resets the mixer at the device's rate
  sd_setmainvolume(64);
  sd_start();
  return 1;  // the device stays paused until mzx_start
}

void mzx_start(int rate) {
  if (sd_own_open()) {  // the same, under the own device's lock
    sd_own_lock();
    mzx_rate = rate;
    sd_own_unlock();
    sd_own_pause(0);
    return;
  }
  // Taking the device's lock orders every write made so far on this thread
  // (the loaded module, the player's reset, the rate) before the first
  // callback, which SDL runs under the same lock.
  SDL_LockAudio();
  mzx_rate = rate;
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
}
