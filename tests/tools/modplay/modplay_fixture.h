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

// Four songs in one order list, one pattern per order position:
//   song 0: orders 0, 1, then B00 back to 0 (2 x 64 rows);
//   song 1: order 2, stopped by F00 on row 10 (11 rows);
//   song 2: orders 3, 4, then B03 back to 3 (2 x 64 rows);
//   song 3: order 5, then B01 into song 0's order 1, whose rows song 0
//           played: it ends there (64 rows).
inline fx::module four_songs() {
  fx::module m = tiny(6, 6);
  m.cell(1, 63, 3, 0, 0, 0xB, 0x00);
  m.cell(2, 10, 3, 0, 0, 0xF, 0x00);
  m.cell(4, 63, 3, 0, 0, 0xB, 0x03);
  m.cell(5, 63, 3, 0, 0, 0xB, 0x01);
  return m;
}
constexpr int64_t four_songs_rows[] = {2 * 64, 11, 2 * 64, 64};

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
