// The generated data files of this build, for tests that read them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The whole file data/NAME of the build, empty when it cannot be read.
inline std::vector<uint8_t> load_data_file(const std::string &name) {
  const std::string path = std::string(ULV_DATA_DIR) + "/" + name;
  std::vector<uint8_t> out;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}
