// Test-only renderer: plays a module once through the demo's loader, replayer
// and mixer (no device) and writes 44100 Hz mono 16-bit WAV.
//   mod_render [--accurate] IN.mod OUT.wav
// The song ends, as general players end it, when playback comes back to an
// order position and row already played other than through a pattern loop
// (E6y), after the row that sets the speed to 0 (F00: the demo's replayer
// would repeat that row for ever; the row itself is mixed once at the speed
// before it, as general players play it), or after 30 minutes.
// Prints the length in ticks and in samples.
#include <cstdio>
#include <cstring>
#include <vector>

#include "music/loader.h"
#include "music/mzx.h"
#include "music/player.h"
#include "sound/mixer.h"

namespace {
void put32(std::FILE *f, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void put16(std::FILE *f, uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
// True when the row holds a pattern loop E6y with y above 0 on any channel
// (unpacked cells: command in byte 2, parameter in byte 3).
bool loop_row(int32_t pos, int32_t row) {
  if (pos < 0 || pos > 127 || row < 0 || row > 63) return false;
  const uint8_t *cell = pt_patterns[pt_order[pos]] + size_t(row) * size_t(pt_channels) * 4;
  for (int c = 0; c < pt_channels; c++, cell += 4)
    if (cell[2] == 0xE && (cell[3] >> 4) == 6 && (cell[3] & 15) != 0) return true;
  return false;
}
}  // namespace

int main(int argc, char **argv) {
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--accurate") == 0) {
    pt_format_accurate = true;
    a++;
  }
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: mod_render [--accurate] IN.mod OUT.wav\n");
    return 2;
  }
  std::FILE *in = std::fopen(argv[a], "rb");
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", argv[a]);
    return 1;
  }
  std::vector<uint8_t> mod;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) mod.insert(mod.end(), chunk, chunk + got);
  std::fclose(in);

  const bool accurate = pt_format_accurate;
  mzx_init_nodevice();
  if (!mzx_get(mod.data(), mod.size())) {
    std::fprintf(stderr, "%s: %s\n", argv[a], pt_errorstr);
    return 1;
  }
  pt_format_accurate = accurate;

  std::vector<int16_t> pcm;
  static bool seen[128][64];
  std::memset(seen, 0, sizeof seen);
  int32_t lastpos = -1, lastrow = -1;
  long ticks = 0;
  const long max_samples = 44100L * 60 * 30;
  int16_t buf[20480];
  int32_t speed = pt_vbtempo;
  for (;;) {
    pt_play();
    const int32_t pos = pt_songpos.load(), row = pt_rowcount.load();
    if (pt_vbtempo == 0) {
      for (int k = 0; k < speed; k++) {
        const int t = accurate ? 110250 / pt_bpmtempo : 882;
        sd_mix_mono(buf, t, 1);
        pcm.insert(pcm.end(), buf, buf + t);
        ticks++;
      }
      break;
    }
    speed = pt_vbtempo;
    if (pt_vbcount == 0 && (pos != lastpos || row != lastrow) && pos >= 0 && pos < 128 && row >= 0 &&
        row < 64) {
      if (seen[pos][row] && !loop_row(lastpos, lastrow)) break;  // back at a row already played
      seen[pos][row] = true;
      lastpos = pos;
      lastrow = row;
    }
    const int t = accurate ? 110250 / pt_bpmtempo : 882;
    sd_mix_mono(buf, t, 1);
    pcm.insert(pcm.end(), buf, buf + t);
    ticks++;
    if (long(pcm.size()) > max_samples) break;
  }
  std::FILE *out = std::fopen(argv[a + 1], "wb");
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[a + 1]);
    return 1;
  }
  const uint32_t bytes = uint32_t(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, out);
  put32(out, 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, out);
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, 44100);
  put32(out, 88200);
  put16(out, 2);
  put16(out, 16);
  std::fwrite("data", 1, 4, out);
  put32(out, bytes);
  for (int16_t s : pcm) put16(out, uint16_t(s));
  std::fclose(out);
  std::printf("ticks %ld samples %zu\n", ticks, pcm.size());
  return 0;
}
