// Format ids and the size a module's own header implies; the layout itself
// is in modformat.h.
#include "music/modformat.h"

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
