// The module layout against the format's own numbers: byte offsets are typed
// here as the format gives them (sample s's header at 20 + 30 x (s - 1), its
// words big-endian and counted in 2-byte words), not taken from modformat.h.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "music/modformat.h"

namespace {

TEST(ModFormat, sample_headers_are_read_at_their_offsets_with_lengths_in_bytes) {
  std::vector<uint8_t> m(1084, 0);
  struct {
    int s;
    size_t at;  // 20 + 30 x (s - 1)
  } cases[] = {{1, 20}, {2, 50}, {31, 920}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.s);
    uint8_t *h = &m[c.at];
    const uint8_t bytes[30 - 22] = {0x12, 0x34, 0xF7, 65, 0x00, 0x10, 0x01, 0x02};
    std::memcpy(h + 22, bytes, sizeof bytes);
    std::memcpy(h, "name", 4);
    const pt_sample_header r = pt_read_sample_header(m.data(), c.s);
    EXPECT_EQ(r.length, 2u * 0x1234);
    EXPECT_EQ(r.finetune, 0xF7);  // as stored: the loader keeps the low nibble
    EXPECT_EQ(r.volume, 65);      // as stored: the loader reads it as 64
    EXPECT_EQ(r.loopstart, 2u * 0x10);
    EXPECT_EQ(r.looplen, 2u * 0x102);
    EXPECT_EQ(pt_sample_name(m.data(), c.s), h);
  }
}

TEST(ModFormat, a_written_sample_header_holds_words_and_leaves_its_name_and_neighbours) {
  std::vector<uint8_t> m(1084, 0xAA);
  pt_sample_header h;
  h.length = 0x2468;
  h.finetune = 0x0F;
  h.volume = 64;
  h.loopstart = 0x100;
  h.looplen = 3;  // an odd byte count: the last byte is lost (1 word)
  pt_write_sample_header(m.data(), 31, h);
  const uint8_t expected[30 - 22] = {0x12, 0x34, 0x0F, 64, 0x00, 0x80, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(&m[920 + 22], expected, sizeof expected), 0);
  for (size_t k = 0; k < 1084; k++) {
    const bool written = k >= 920 + 22 && k < 950;  // name, sample 30 and song length stay
    if (!written) {
      EXPECT_EQ(m[k], 0xAA) << k;
    }
  }
}

TEST(ModFormat, a_cell_packs_sample_period_command_and_parameter) {
  struct {
    int sample, period, cmd, param;
    uint8_t bytes[4];
  } cases[] = {
      {0, 0, 0, 0, {0, 0, 0, 0}},
      {1, 428, 0xC, 0x40, {0x01, 0xAC, 0x1C, 0x40}},       // 428 = 0x1AC
      {0x1F, 0xFFF, 0xF, 0xFF, {0x1F, 0xFF, 0xFF, 0xFF}},  // every bit of every field
      {0xA5, 0x123, 0x9, 0x80, {0xA1, 0x23, 0x59, 0x80}},  // high nibble in byte 0, low in byte 2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sample);
    uint8_t cell[4];
    pt_write_cell(cell, c.sample, c.period, c.cmd, c.param);
    EXPECT_EQ(std::memcmp(cell, c.bytes, 4), 0);
  }
}

// A header with the given id, song length, order entries and sample lengths.
std::vector<uint8_t> header(const char *id, std::initializer_list<uint8_t> order, int songlen,
                            std::initializer_list<int> words) {
  std::vector<uint8_t> m(1084, 0);
  std::memcpy(&m[1080], id, 4);
  m[950] = uint8_t(songlen);
  size_t k = 0;
  for (uint8_t o : order) m[952 + k++] = o;
  int s = 1;
  for (int w : words) {
    m[20 + 30 * size_t(s - 1) + 22] = uint8_t(w >> 8);
    m[20 + 30 * size_t(s - 1) + 23] = uint8_t(w);
    s++;
  }
  return m;
}

TEST(ModFormat, module_size_is_the_header_the_patterns_up_to_the_highest_order_entry_and_the_samples) {
  struct {
    const char *name;
    std::vector<uint8_t> module;
    size_t size;  // handed in with the module
    size_t expected;
  } cases[] = {
      {"cut header", header("M.K.", {}, 1, {}), 1083, 1084},
      {"unknown id", header("M.K!", {}, 1, {100}), 1084, 1084},
      {"one 4-channel pattern", header("M.K.", {}, 1, {}), 1084, 1084 + 1024},
      {"order entry 2 beyond the song length", header("M.K.", {0, 1, 2}, 1, {}), 1084, 1084 + 3 * 1024},
      {"8 channels", header("8CHN", {1}, 1, {}), 1084, 1084 + 2 * 2048},
      {"32 channels", header("32CH", {}, 1, {}), 1084, 1084 + 8192},
      {"samples 1 and 31 in words", header("M.K.", {}, 1, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}),
       1084, 1084 + 1024 + 10 + 2 * 0xFFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pt_module_size(c.module.data(), c.size), c.expected);
  }
  EXPECT_EQ(pt_highest_pattern(header("M.K.", {3, 0, 255}, 1, {}).data()), 255);
}

}  // namespace
