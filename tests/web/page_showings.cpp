// Showings as the page makes them, several in one process, under node:
//   node page_showings.js DIGEST     (from the folder that holds data/)
// The page loads the data once (showing_load), then begins every showing,
// the first and each one watched again, with showing_begin, with or without
// its audio device; on its own clock it mixes blocks of 2048 samples. Here
// each showing is mixed so and its frames computed as the capture computes
// them (25 a second, each at the position of the tick heard at its first
// sample), into the capture's raw stream. Every showing, the second without a
// device and the second with one included, must give the same digest as the
// capture (DIGEST, from ulvenrak-capture --digest): the same pictures and
// the same sound. Exit status 0 when they all do, 1 otherwise.
#include <cstdio>
#include <string>

#include "core/showing.h"
#include "core/timeline.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "sound/mixer.h"
#include "sound/mixing.h"  // output_rate
#include "sound/sd.h"
#include "tools/capture/raw.h"
#include "tools/capture/render.h"

namespace {

constexpr int block_samples = 2048;  // the page's block, on its own clock and the device's

// The hooks SDL's device puts in when it opens (sd_dsp16_init): the mixer's,
// and an sd_init that resets the mixer at the device's rate. Under node there
// is no device, so the page's path with one runs through these.
void device_init() { sd_mix_init(output_rate); }
void device_start() {}
void install_device_hooks() {
  sd_init = device_init;
  sd_start = device_start;
  sd_mix_setfunctions();
}

// One showing from its start to the first frame at or past the end
// position: the digest of its raw stream, or "" when it fails.
std::string one_showing(bool device) {
  if (!showing_begin(device)) {
    std::fprintf(stderr, "data/tehas2.mod: %s\n", pt_errorstr);
    return "";
  }
  raw_sink raw("", true);
  capture_sound sound;
  frames_begin();
  int16_t block[block_samples];
  const size_t max_frames = size_t(30) * 60 * capture_fps;
  for (size_t k = 0; k < max_frames;) {
    mix_newhand(nullptr, reinterpret_cast<uint8_t *>(block), sizeof block);
    sound.samples.insert(sound.samples.end(), block, block + block_samples);
    // Every frame whose sound is whole now; the ticks it starts with are
    // still in the callback's history (a block is under three ticks).
    for (; (k + 1) * samples_per_frame <= sound.samples.size(); k++) {
      const int32_t p = mzx_position_at(int64_t(k * samples_per_frame));
      sound.positions.push_back(p);
      frames_compute(p);
      raw.frame(sound, k);
      if (p >= demo_end_position) {
        if (!raw.finish()) return "";
        return raw.digest();
      }
    }
  }
  std::fprintf(stderr, "the song does not reach position %d within 30 minutes\n", int(demo_end_position));
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("Usage: page_showings DIGEST (from the folder that holds data/)\n", stderr);
    return 2;
  }
  const std::string want = argv[1];
  if (showing_load() != 0) {
    std::fputs("Problem loading datas\n", stderr);
    return 1;
  }
  mzx_init_nodevice();  // mzx_init without a device, as in a page without sound
  // The page's device is there or not for the whole run; both are taken in
  // turn here, two showings each.
  struct {
    const char *what;
    bool device;
  } const showings[] = {
      {"first showing, no device", false},
      {"watched again, no device", false},
      {"first showing with the device", true},
      {"watched again with the device", true},
  };
  int failed = 0;
  for (const auto &s : showings) {
    if (s.device) install_device_hooks();
    const std::string got = one_showing(s.device);
    std::printf("%s: %s\n", s.what, got.c_str());
    if (got != want) {
      std::fprintf(stderr, "FAIL: %s: digest %s, the capture's %s\n", s.what, got.c_str(), want.c_str());
      failed++;
    }
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}
