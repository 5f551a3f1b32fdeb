#include "fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "core/data.h"
#include "music/module_writer.h"

namespace fixture {
namespace {

// A 4-channel module of empty patterns 0..patterns-1 played in the order
// given, no samples.
pt_module_parts module_with_patterns(int patterns, const std::vector<uint8_t> &order) {
  pt_module_parts m;
  m.title = "fixture";
  m.songlen = int(order.size());
  std::copy(order.begin(), order.end(), m.order);
  m.patterns.assign(size_t(patterns) * pt_pattern_bytes(4), 0);
  return m;
}

// Sets the effect of channel ch, row r of pattern k (4 channels), no note.
void set_effect(pt_module_parts &m, int k, int r, int ch, int cmd, int param) {
  pt_write_cell(&m.patterns[pt_cell_at(k, r, ch, 4)], 0, 0, cmd, param);
}

}  // namespace

std::vector<uint8_t> looping_module() { return pt_write_module(module_with_patterns(1, {0})); }

std::vector<uint8_t> racing_module() {
  std::vector<uint8_t> order(26, 0);
  order[25] = 1;
  pt_module_parts m = module_with_patterns(2, order);
  set_effect(m, 0, 0, 0, 0xF, 1);     // speed 1: a row per tick
  set_effect(m, 0, 0, 1, 0xD, 0x00);  // break to row 0 of the next order
  set_effect(m, 1, 0, 0, 0xF, 1);
  return pt_write_module(m);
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
