// Music interface, device side: mzx_init opens the SDL audio device and
// mzx_start unpauses it. Both run on the main thread; the device-free part
// (state, loading, position, the audio callback) is in mzx_callback.cpp.
#include "music/mzx.h"

#include <SDL.h>

#include "sound/mixing.h"  // output_rate: the device's rate
#include "sound/sd.h"
#include "sound/sdl_device.h"

int mzx_init() {
  if (!sd_dsp16_init(output_rate, 0, 0)) {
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
  // Taking the device's lock orders every write made so far on this thread
  // (the loaded module, the player's reset, the rate) before the first
  // callback, which SDL runs under the same lock.
  SDL_LockAudio();
  mzx_rate = rate;
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
}
