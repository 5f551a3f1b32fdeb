// Files the module player's tests write: one folder of the system's temporary
// folder per test program, made on first use.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The folder, named prefix_XXXXXX.
inline std::string temp_dir(const char *prefix) {
  static std::string dir;
  if (dir.empty()) {
    std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    dir = mkdtemp(t.data());
  }
  return dir;
}

// Writes `bytes` to the file `name` in `dir`; returns its path.
inline std::string write_file_in(const std::string &dir, const std::string &name,
                                 const std::vector<uint8_t> &bytes) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}
