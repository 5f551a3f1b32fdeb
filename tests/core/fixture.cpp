#include "fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/data.h"
#include "music/modformat.h"

namespace fixture {
namespace {

constexpr size_t pattern_bytes = pt_pattern_bytes(4);

std::vector<uint8_t> module_with_patterns(int patterns, const std::vector<uint8_t> &order) {
  std::vector<uint8_t> m(pt_mod_header_size + size_t(patterns) * pattern_bytes, 0);
  std::memcpy(m.data(), "fixture", 7);
  m[pt_mod_songlen_at] = uint8_t(order.size());
  m[pt_mod_restart_at] = 0;
  std::copy(order.begin(), order.end(), m.begin() + pt_mod_order_at);
  std::memcpy(m.data() + pt_mod_id_at, "M.K.", pt_mod_id_size);
  return m;
}

// Sets the effect of channel ch, row r of pattern k (4 channels), no note.
void set_effect(std::vector<uint8_t> &m, int k, int r, int ch, int cmd, int param) {
  const size_t at = pt_mod_header_size + size_t(k) * pattern_bytes + size_t(r * 4 + ch) * pt_mod_cell_size;
  pt_write_cell(&m[at], 0, 0, cmd, param);
}

}  // namespace

std::vector<uint8_t> looping_module() { return module_with_patterns(1, {0}); }

std::vector<uint8_t> racing_module() {
  std::vector<uint8_t> order(26, 0);
  order[25] = 1;
  std::vector<uint8_t> m = module_with_patterns(2, order);
  set_effect(m, 0, 0, 0, 0xF, 1);     // speed 1: a row per tick
  set_effect(m, 0, 0, 1, 0xD, 0x00);  // break to row 0 of the next order
  set_effect(m, 1, 0, 0, 0xF, 1);
  return m;
}

void write_data_dir(const std::string &dir, const std::vector<uint8_t> &module,
                    const std::vector<std::string> &skip, const std::vector<std::string> &shorten) {
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/data").c_str(), 0755);
  for (const data_file &f : data_files) {
    const std::string path = f.path;
    if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
    std::vector<uint8_t> bytes;
    if (path == "data/tehas2.mod") {
      bytes = module;
    } else {
      bytes.resize(f.min_size);
      // Stripes of white and grey, so that every picture shows something.
      for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (i / 7) % 3 ? 0xAA : 0x00;
    }
    if (std::find(shorten.begin(), shorten.end(), path) != shorten.end()) bytes.pop_back();
    FILE *fp = std::fopen((dir + "/" + path).c_str(), "wb");
    if (!fp) continue;
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
  }
}

}  // namespace fixture
