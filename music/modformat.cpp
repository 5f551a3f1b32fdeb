// Format ids and the size a module's own header implies.
#include "music/loader.h"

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

constexpr size_t header_size = 1084;      // title, 31 sample headers, song, order, id
constexpr size_t sample_headers_at = 20;  // 31 headers of 30 bytes
constexpr size_t order_at = 952;
constexpr size_t id_at = 1080;

}  // namespace

int pt_channels_for_id(const uint8_t *id) {
  for (const mod_type &t : pt_modtypes) {
    if (std::memcmp(t.id, "STOP", 4) == 0) return 0;
    if (std::memcmp(t.id, id, 4) == 0) return t.channels;
  }
  return 0;
}

size_t pt_module_size(const uint8_t *module, size_t size) {
  if (size < header_size) return header_size;
  const int channels = pt_channels_for_id(module + id_at);
  if (channels == 0) return header_size;
  int last = 0;  // every order entry counts, also beyond the song length
  for (int i = 0; i < 128; i++)
    if (module[order_at + i] > last) last = module[order_at + i];
  size_t need = header_size + size_t(last + 1) * size_t(channels) * 256;
  for (int s = 0; s < 31; s++) {
    const uint8_t *h = module + sample_headers_at + 30 * s;
    need += 2 * size_t(h[22] * 256 + h[23]);  // length in words
  }
  return need;
}
