// A whole module file written from its parts, in the layout of
// music/modformat.h: the content generator's module, the benchmark's and the
// tests' modules built in code. Inline like the layout, so that the
// generator writes modules without the engine's library.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "music/modformat.h"

// One sample: its name, its header's numbers (lengths in bytes) and its
// bytes (header.length of them in a well-formed module; the writer stores
// both as given).
struct pt_module_sample {
  std::string name;  // up to 22 bytes
  pt_sample_header header;
  std::vector<int8_t> data;
};

// A module's parts, as the file stores them.
struct pt_module_parts {
  std::string title;                             // up to 20 bytes
  pt_module_sample samples[pt_mod_samples + 1];  // 1..31; 0 unused
  int songlen = 1;                               // order positions played, 1..128
  int restart = 0;                               // restart position
  uint8_t order[pt_mod_order_size] = {};         // a pattern number per order position
  char id[pt_mod_id_size + 1] = "M.K.";          // format id
  std::vector<uint8_t> patterns;                 // the cells of patterns 0, 1, ... in file order
};

// Byte offset in the patterns of the cell of a channel (0..channels - 1) in a
// row (0..63) of a pattern, the patterns having channels channels.
constexpr size_t pt_cell_at(int pattern, int row, int channel, int channels) {
  return size_t(pattern) * pt_pattern_bytes(channels) +
         (size_t(row) * size_t(channels) + size_t(channel)) * pt_mod_cell_size;
}

// The module file: header, the patterns, then the bytes of samples 1..31.
inline std::vector<uint8_t> pt_write_module(const pt_module_parts &m) {
  std::vector<uint8_t> b(pt_mod_header_size, 0);
  std::memcpy(b.data(), m.title.data(), std::min(m.title.size(), pt_mod_title_size));
  for (int s = 1; s <= pt_mod_samples; s++) {
    const pt_module_sample &x = m.samples[s];
    std::memcpy(&b[pt_sample_header_at(s)], x.name.data(), std::min(x.name.size(), pt_sh_name_size));
    pt_write_sample_header(b.data(), s, x.header);
  }
  b[pt_mod_songlen_at] = uint8_t(m.songlen);
  b[pt_mod_restart_at] = uint8_t(m.restart);
  std::memcpy(&b[pt_mod_order_at], m.order, pt_mod_order_size);
  std::memcpy(&b[pt_mod_id_at], m.id, pt_mod_id_size);
  b.insert(b.end(), m.patterns.begin(), m.patterns.end());
  for (int s = 1; s <= pt_mod_samples; s++)
    for (int8_t v : m.samples[s].data) b.push_back(uint8_t(v));
  return b;
}
