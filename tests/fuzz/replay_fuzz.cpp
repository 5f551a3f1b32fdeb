// Fuzz target: a reading made of the module (make_reading: the loader and
// the set-up), then a bounded number of replay ticks mixed (the demo
// reading's replayer through the audio callback, or the protracker reading's
// replayer and stereo mixer that modplay plays by default), with a start
// position and a jump part way through.
//
// Input: 4 option bytes, then the module.
//   byte 0: bit 0 = the protracker reading (else the demo reading); bits
//           1..7 = tick count - 8 (8..135 ticks, of 882 samples in the demo
//           reading)
//   byte 1: order position to start at (a jump before the first tick) when
//           bit 7 is set, the low 7 bits give it
//   byte 2: tick at which to jump, 255 = no jump
//   byte 3: order position jumped to, 0..127 (low 7 bits); bit 7 = the PC
//           trackers' rules in the protracker reading (else the Amiga's)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/mzx.h"
#include "music/reading.h"

namespace {

// The protracker reading, one tick at a time, each tick mixed in pieces of
// uneven lengths; the jump after its tick.
void play_protracker(module_replayer &player, int ticks, bool start_set, int start, int jump_tick,
                     int jump_to) {
  if (start_set) player.jump(start);
  static int16_t out[2 * 4096];
  for (int t = 0, piece = 0; t < ticks; t++) {
    for (int left = player.tick(); left > 0; piece++) {
      const int n = std::min(left, 1 + (piece * 733) % 4096);
      player.mix(out, n, 2);
      left -= n;
    }
    if (t == jump_tick) player.jump(jump_to);
  }
}

// The demo reading's replayer through the audio callback, in blocks of
// uneven lengths so that ticks straddle block ends; about `ticks` x 882
// samples in all, the jump at about its tick.
void play_demo(module_replayer &player, int ticks, bool start_set, int start, int jump_tick, int jump_to) {
  if (start_set) player.jump(start);
  static int16_t out[4096];
  const int total = ticks * 882, jump_at = jump_tick * 882;
  for (int done = 0, block = 0; done < total; block++) {
    const int n = 1 + (block * 733) % 4096;
    mix_newhand(nullptr, reinterpret_cast<uint8_t *>(out), 2 * n);
    if (jump_tick >= 0 && done <= jump_at && jump_at < done + n) player.jump(jump_to);
    done += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const reading_kind kind = data[0] & 1 ? reading_kind::protracker : reading_kind::demo;
  const int ticks = 8 + (data[0] >> 1);
  const bool start_set = data[1] & 0x80;
  const int start = data[1] & 0x7F;
  const int jump_tick = data[2] == 255 ? -1 : data[2];
  const int jump_to = data[3] & 0x7F;

  // The module in a block of its exact size, so that any read past its end
  // is caught.
  const size_t module_size = size - 4;
  uint8_t *module = static_cast<uint8_t *>(std::malloc(module_size ? module_size : 1));
  std::memcpy(module, data + 4, module_size);

  music_reset();
  reading_setup how;
  how.kind = kind;
  how.rules = data[3] & 0x80 ? tracker_rules::pc : tracker_rules::amiga;
  if (module_replayer *player = make_reading(module, module_size, how).player) {
    if (kind == reading_kind::protracker)
      play_protracker(*player, ticks, start_set, start, jump_tick, jump_to);
    else
      play_demo(*player, ticks, start_set, start, jump_tick, jump_to);
  }
  std::free(module);
  return 0;
}
