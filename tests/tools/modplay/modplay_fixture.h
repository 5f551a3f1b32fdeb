// What the module player's tests share: a tiny module built in code, the
// tick and row lengths it plays with, and the test program's temporary
// folder (removed when the program ends).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "music/fixtures.h"
#include "tools/modplay/temp_files.h"

namespace modplay_test {

constexpr int64_t tick882 = 882;       // samples per tick at tempo 125 (and as the demo)
constexpr int64_t row6 = 6 * tick882;  // a row at speed 6, tempo 125

// A 4-channel module with one 1000-byte sample, songlen positions.
inline fx::module tiny(int songlen = 1, int patterns = 1) {
  fx::module m(4, patterns);
  m.songlen = songlen;
  for (int k = 0; k < songlen; k++) m.order[k] = uint8_t(k % patterns);
  m.samples[1].length = 1000;
  m.cell(0, 0, 0, 1, 428, 0, 0);  // C-2 with sample 1
  return m;
}

inline std::string temp_dir() { return ::temp_dir("modplay_test"); }

inline std::string write_file(const std::string &name, const std::vector<uint8_t> &bytes) {
  return write_file_in(temp_dir(), name, bytes);
}

// Removes the files the tests wrote.
class TempCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!temp_dir().empty()) std::filesystem::remove_all(temp_dir());
  }
};
inline const auto *const temp_cleanup = ::testing::AddGlobalTestEnvironment(new TempCleanup);

}  // namespace modplay_test
