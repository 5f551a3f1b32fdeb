#include "core/showing.h"

#include <cstring>
#include <vector>

#include "base/rng.h"
#include "core/data.h"
#include "core/palette.h"
#include "core/timeline.h"
#include "effects/effects.h"
#include "music/demo_player.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "sound/sd.h"

namespace {

// ---- State -----------------------------------------------------------------
std::vector<uint8_t> module_as_read;  // data/tehas2.mod as readall left it, musakki_size bytes
// ----------------------------------------------------------------------------

}  // namespace

int32_t showing_load() {
  const int32_t failed = readall();
  if (failed != 0) return failed;
  module_as_read.assign(musakki, musakki + musakki_size);
  init_effects();
  return 0;
}

void showing_picture_reset() {
  video_reset();
  stripes_reset();
  filter_reset();
  std::memset(buf, 0, sizeof buf);
  std::memset(buf2, 0, sizeof buf2);
  shown_buffer = buf;
  make_palette(1, 0);
}

int showing_begin(bool device) {
  std::memcpy(musakki, module_as_read.data(), module_as_read.size());
  showing_picture_reset();
  if (device) {
    sd_init();  // resets the mixer at the device's rate, as mzx_init does
    sd_setmainvolume(64);
    sd_start();
  } else {
    mzx_init_nodevice();
  }
  mzx_reset();
  pt_loader_reset();
  pt_reset();
  // pt_reset draws from the random sequence (pt_init's random waveform), so
  // the sequence restarts after it: mzx_get then draws the values a fresh
  // start draws, and the frames go on from there.
  ulv_rand_reset();
  return mzx_get(musakki, musakki_size);
}
