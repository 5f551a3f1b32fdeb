// Fuzz target: modplay's checks, --info's length pass (song-end detection)
// and its text, then the start of a render through render_some, on the same
// bytes.
//
// Input: 2 option bytes, then the module.
//   byte 0: bit 0 = the demo reading (--reading demo), bit 1 = loop (play on
//           past the end in the render), bits 2..7 = jump target for the
//           render part way through
//   byte 1: order position to start at (--start), 0..127 (low 7 bits)
#include <cstdint>
#include <string>

#include "tools/modplay/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const reading_kind kind = data[0] & 1 ? reading_kind::demo : reading_kind::protracker;
  const bool loop = data[0] & 2;
  const int jump_to = data[0] >> 2;
  const int start = data[1] & 0x7F;

  module_file m;
  m.path = "fuzz.mod";
  m.bytes.assign(data + 2, data + size);
  m.bytes.shrink_to_fit();
  if (!check_module(m).empty()) return 0;
  const int songlen = song_positions(m);
  if (songlen == 0 || start >= songlen) return 0;  // refused by modplay before playing

  const song_length len = measure_song(m, kind, start);
  const std::string info = module_info(m, len, kind);
  if (info.empty()) __builtin_trap();

  render_state st;
  st.loop = loop;
  st.start = start;
  if (!load_module(m, kind, start)) __builtin_trap();  // checked modules load
  static int16_t out[2 * 8192];                        // up to 8192 frames, stereo in the protracker reading
  for (int block = 0; block < 8 && !st.ended; block++) {
    render_some(st, out, 1 + (block * 2711) % 8192);
    if (block == 3) jump_position(st, jump_to, len);
  }
  return 0;
}
