// The module layout against the format's own numbers: byte offsets are typed
// here as the format gives them (sample s's header at 20 + 30 x (s - 1), its
// words big-endian and counted in 2-byte words), not taken from modformat.h.
#include "music/modformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/fixtures.h"
#include "music/module_writer.h"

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
      {"samples 1 and 31 in words", header("M.K.", {}, 1, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     0,
                                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}),
       1084, 1084 + 1024 + 10 + 2 * 0xFFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pt_module_size(c.module.data(), c.size), c.expected);
  }
  EXPECT_EQ(pt_highest_pattern(header("M.K.", {3, 0, 255}, 1, {}).data()), 255);
}

// Every part lands at the format's offset: title, names and header numbers
// (lengths in words), song length, restart, order, id, the patterns from
// 1084 and the sample bytes after them in sample order.
TEST(ModFormat, a_written_module_holds_each_part_where_the_format_puts_it) {
  pt_module_parts p;
  p.title = "a title longer than twenty bytes";
  p.samples[1] = {"bass", {6, 0x0F, 64, 2, 4}, {1, 2, 3, 4, 5, 6}};
  p.samples[31] = {"a name longer than twenty-two bytes", {2, 0, 33, 0, 0}, {-1, -128}};
  p.songlen = 2;
  p.restart = 1;
  p.order[0] = 1;
  p.order[127] = 1;
  std::memcpy(p.id, "6CHN", 4);
  p.patterns.assign(2 * 64 * 6 * 4, 0);
  pt_write_cell(&p.patterns[pt_cell_at(1, 63, 5, 6)], 31, 428, 0xC, 0x20);
  const std::vector<uint8_t> m = pt_write_module(p);

  ASSERT_EQ(m.size(), 1084 + 2 * 64 * 6 * 4 + 6 + 2);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 20), "a title longer than ");
  EXPECT_EQ(std::string(m.begin() + 20, m.begin() + 24), "bass");
  const uint8_t header1[8] = {0, 3, 0x0F, 64, 0, 1, 0, 2};  // 3 words, finetune, volume, loop 1 + 2 words
  EXPECT_EQ(std::memcmp(&m[20 + 22], header1, 8), 0);
  EXPECT_EQ(std::string(m.begin() + 920, m.begin() + 942), "a name longer than twe");
  EXPECT_EQ(m[920 + 25], 33);
  EXPECT_EQ(m[950], 2);
  EXPECT_EQ(m[951], 1);
  EXPECT_EQ(m[952], 1);
  EXPECT_EQ(m[952 + 127], 1);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "6CHN");
  const size_t last_cell = 1084 + 2 * 64 * 6 * 4 - 4;  // pattern 1, row 63, channel 5
  const uint8_t cell[4] = {0x11, 0xAC, 0xFC, 0x20};
  EXPECT_EQ(std::memcmp(&m[last_cell], cell, 4), 0);
  const uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 0xFF, 0x80};
  EXPECT_EQ(std::memcmp(&m[m.size() - 8], samples, 8), 0);
  EXPECT_EQ(pt_module_size(m.data(), m.size()), m.size());
}

}  // namespace

// ---- 15-sample modules ------------------------------------------------------
namespace st {

// A well-formed 15-sample module: two samples (one looping from byte 301 for
// 200 bytes), one pattern with notes C-1, C-2 and B-3, timer byte 120.
fx::module tiny() {
  fx::module m(4, 1);
  m.samples[1] = {1000, 0, 64, 0, 0};
  m.samples[2] = {800, 0, 40, 301, 200};
  m.cell(0, 0, 0, 1, 856, 0, 0);
  m.cell(0, 1, 1, 2, 428, 0xC, 0x20);
  m.cell(0, 2, 3, 15, 113, 0, 0);
  return m;
}

TEST(FifteenSampleModules, a_soundtracker_module_is_recognised) {
  const std::vector<uint8_t> b = tiny().fifteen_sample_bytes(120);
  EXPECT_EQ(b.size(), 600u + 1024 + 1000 + 800);
  EXPECT_STREQ(st_module_problem(b.data(), b.size()), "");
}

TEST(FifteenSampleModules, files_that_only_look_like_one_are_refused) {
  const std::vector<uint8_t> good = tiny().fifteen_sample_bytes(120);
  struct {
    const char *what;
    size_t at;  // byte changed, or the new size when resize
    int value;
    bool resize;
  } cases[] = {
      {"a control byte in the title", 3, 7, false},
      {"a control byte in sample 5's name", 20 + 30 * 4, 10, false},
      {"a finetune", 20 + 24, 3, false},
      {"a volume above 64", 20 + 30 + 25, 65, false},
      {"a sample above 64 KiB", 20 + 22, 0x80, false},
      {"song length 0", 470, 0, false},
      {"an order entry of 64", 472 + 127, 64, false},
      {"a sample number of 16 in a cell", 600 + 16, 0x10, false},
      {"a period below B-3 at +7 (107)", 600 + 8 + 1, 107, false},  // cell 2 (row 0, ch 2): 0x006B
      {"a period above C-1 at -8 (908)", 600 + 4, 0x03, false},     // cell 1: 0x3xx
      {"the last sample byte missing", 600 + 1024 + 1800 - 1, 0, true},
      {"only the header", 600, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    if (c.resize) {
      b.resize(c.at);
    } else {
      b[c.at] = uint8_t(c.value);
      if (c.at == 600 + 4) b[c.at + 1] = 0x8C;  // 0x38C = 908
    }
    EXPECT_STRNE(st_module_problem(b.data(), b.size()), "");
  }
}

TEST(FifteenSampleModules, widening_keeps_every_field_and_counts_the_loop_start_in_words) {
  const fx::module m = tiny();
  const std::vector<uint8_t> st = m.fifteen_sample_bytes(64);
  const std::vector<uint8_t> w = st_widen(st.data(), st.size());
  ASSERT_EQ(w.size(), st.size() + 484);  // 16 sample headers of 30 bytes and the id
  EXPECT_EQ(std::memcmp(&w[1080], "M.K.", 4), 0);
  EXPECT_EQ(std::memcmp(w.data(), st.data(), 20), 0);  // the title
  const pt_sample_header s2 = pt_read_sample_header(w.data(), 2);
  EXPECT_EQ(s2.length, 800u);
  EXPECT_EQ(s2.volume, 40);
  EXPECT_EQ(s2.loopstart, 300u);  // byte 301 rounded down to a whole word
  EXPECT_EQ(s2.looplen, 200u);
  for (int s = 16; s <= 31; s++) EXPECT_EQ(pt_read_sample_header(w.data(), s).length, 0u) << s;
  EXPECT_EQ(w[950], 1);  // song length
  EXPECT_EQ(w[951], 0);  // restart: the timer byte is not a position
  EXPECT_EQ(std::memcmp(&w[1084], &st[600], st.size() - 600), 0);  // patterns and samples as they were
}

TEST(FifteenSampleModules, the_timer_byte_sets_the_tick_length) {
  // A tick lasts (240 - timer) x 122 counts of the 709379 Hz CIA clock; 0,
  // 120 and the values that leave no count mean tempo 125.
  struct {
    int timer;
    int32_t samples;  // at 44100 Hz, truncated
  } cases[] = {{0, 0}, {120, 0}, {240, 0}, {255, 0}, {64, 1334}, {125, 872}, {150, 682}, {239, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.timer);
    EXPECT_EQ(st_tick_samples(uint8_t(c.timer), 44100), c.samples);
  }
}

}  // namespace st
