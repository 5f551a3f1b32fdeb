// Format ids and the size a module's own header implies; the layout itself
// is in modformat.h.
#include "music/modformat.h"

#include <algorithm>
#include <cstring>

namespace {

struct mod_type {
  char id[5];
  int32_t channels;
};

// Searched from the top; "STOP" ends the table and gives 0 channels.
constexpr mod_type pt_modtypes[] = {
    {"2CHN", 2},  {"4CHN", 4},  {"M.K.", 4},  {"M!K!", 4},  {"FLT4", 4},  {"FLT8", 8},
    {"OCTA", 8},  {"6CHN", 6},  {"8CHN", 8},  {"10CH", 10}, {"12CH", 12}, {"14CH", 14},
    {"16CH", 16}, {"18CH", 18}, {"20CH", 20}, {"22CH", 22}, {"24CH", 24}, {"26CH", 26},
    {"28CH", 28}, {"30CH", 30}, {"32CH", 32}, {"STOP", 0},
};

}  // namespace

int pt_channels_for_id(const uint8_t *id) {
  for (const mod_type &t : pt_modtypes) {
    if (std::memcmp(t.id, "STOP", 4) == 0) return 0;
    if (std::memcmp(t.id, id, 4) == 0) return t.channels;
  }
  return 0;
}

int pt_highest_pattern(const uint8_t *module) {
  int last = 0;  // every order entry counts, also beyond the song length
  for (size_t i = 0; i < pt_mod_order_size; i++)
    if (module[pt_mod_order_at + i] > last) last = module[pt_mod_order_at + i];
  return last;
}

size_t pt_module_size(const uint8_t *module, size_t size) {
  if (size < pt_mod_header_size) return pt_mod_header_size;
  const int channels = pt_channels_for_id(module + pt_mod_id_at);
  if (channels == 0) return pt_mod_header_size;
  size_t need = pt_mod_header_size + size_t(pt_highest_pattern(module) + 1) * pt_pattern_bytes(channels);
  for (int s = 1; s <= pt_mod_samples; s++) need += pt_read_sample_header(module, s).length;
  return need;
}

namespace {
// A text field holds printable bytes up to its first zero (what follows
// that is not looked at).
bool text_field(const uint8_t *p, size_t n) {
  for (size_t k = 0; k < n && p[k] != 0; k++)
    if (p[k] < 32 || p[k] == 127) return false;
  return true;
}
constexpr uint32_t st_longest_sample = 65536;  // bytes
constexpr int st_highest_pattern = 63;
constexpr int st_period_min = 108, st_period_max = 907;  // B-3 at +7, C-1 at -8
}  // namespace

const char *st_module_problem(const uint8_t *module, size_t size) {
  if (size < st_mod_header_size + pt_pattern_bytes(4)) return "shorter than a 15-sample module";
  if (!text_field(module, pt_mod_title_size)) return "control bytes in the title";
  size_t samples = 0;
  for (int s = 1; s <= st_mod_samples; s++) {
    const uint8_t *h = module + pt_sample_header_at(s);
    if (!text_field(h, pt_sh_name_size)) return "control bytes in a sample name";
    const pt_sample_header sh = pt_read_sample_header(module, s);
    if (sh.length > st_longest_sample) return "a sample longer than 64 KiB";
    if (sh.finetune != 0 || sh.volume > 64) return "a sample volume above 64 or a finetune";
    samples += sh.length;
  }
  const int songlen = module[st_mod_songlen_at];
  if (songlen == 0 || songlen > 128) return "a song length of 0 or above 128";
  int last = 0;
  for (size_t k = 0; k < pt_mod_order_size; k++) last = std::max<int>(last, module[st_mod_order_at + k]);
  if (last > st_highest_pattern) return "an order entry above 63";
  const size_t patterns = size_t(last + 1) * pt_pattern_bytes(4);
  if (size < st_mod_header_size + patterns + samples) return "patterns or sample data cut short";
  for (size_t k = 0; k < patterns; k += pt_mod_cell_size) {
    const uint8_t *c = module + st_mod_header_size + k;
    const int period = (c[0] & 15) << 8 | c[1];
    if (c[0] & 0xF0) return "a sample number above 15";
    if (period != 0 && (period < st_period_min || period > st_period_max)) return "a period outside C-1..B-3";
  }
  return "";
}

std::vector<uint8_t> st_widen(const uint8_t *module, size_t size) {
  const size_t grow = pt_mod_header_size - st_mod_header_size;  // 16 sample headers and the id
  std::vector<uint8_t> out(size + grow, 0);
  std::memcpy(out.data(), module, st_mod_songlen_at);  // title and 15 sample headers
  for (int s = 1; s <= st_mod_samples; s++) {
    pt_sample_header h = pt_read_sample_header(module, s);
    // The loop start word counts bytes here: that many bytes, rounded down
    // to a whole word for the 31-sample header.
    h.loopstart = (h.loopstart / 2) & ~1u;
    pt_write_sample_header(out.data(), s, h);
  }
  out[pt_mod_songlen_at] = module[st_mod_songlen_at];
  out[pt_mod_restart_at] = 0;
  std::memcpy(&out[pt_mod_order_at], module + st_mod_order_at, pt_mod_order_size);
  std::memcpy(&out[pt_mod_id_at], "M.K.", pt_mod_id_size);
  std::memcpy(&out[pt_mod_header_size], module + st_mod_header_size, size - st_mod_header_size);
  return out;
}

int32_t st_tick_samples(uint8_t timer, int32_t rate) {
  if (timer == 0 || timer == 120 || timer >= 240) return 0;
  // The CIA's clock is a fifth of the Amiga's sound clock (709379 Hz on a
  // PAL machine); a tick lasts (240 - timer) x 122 of its counts.
  constexpr int64_t cia_clock = 709379;
  return int32_t(int64_t(rate) * (240 - timer) * 122 / cia_clock);
}
