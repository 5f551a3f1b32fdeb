// The module loader: format ids, sample headers, song tables, the cell to
// note conversion, registration with the mixer and truncated modules.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

// Loads modules built by the fixtures and compares the pt_ tables and the logged mixer hooks with
// what the header and cells should give. Each test starts from a fresh state.
class Loader : public ::testing::Test {
 protected:
  // Owns the loaded bytes for the whole test: the loader unpacks cells in place, and pt_patterns
  // and the registered sample data point into this buffer, so a local vector would leave them
  // dangling.
  std::vector<uint8_t> storage;
  void SetUp() override { fx::fresh(); }
  // Returns 1 for a loaded module and 0 for a rejected one. It replaces storage, so pointers taken
  // from an earlier load no longer hold.
  int take(const fx::module &m) {
    storage = m.bytes();
    return pt_takemod(storage.data(), storage.size());
  }
};

TEST_F(Loader, period_table_row_0_and_its_bounds) {
  const uint16_t row0[85] = {
      3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524, 1440, 1356,
      1280, 1208, 1140, 1076, 1016, 960,  906,  856,  808,  762,  720,  678,  640,  604,  570,  538,  508,
      480,  453,  428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,
      180,  170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,
      67,   63,   60,   56,   53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28,   28};
  for (int n = 0; n < 85; n++) EXPECT_EQ(pt_periods[0][n], row0[n]) << n;
  int lo = 99999, hi = 0;
  for (int f = 0; f < 16; f++) {
    SCOPED_TRACE(f);
    // Twelve notes are an octave, which halves the period: in row 0, note 24 is 856, note 12 is
    // 1712 and note 0 is 3424.
    EXPECT_EQ(pt_periods[f][0], 4 * pt_periods[f][24]);
    EXPECT_EQ(pt_periods[f][12], 2 * pt_periods[f][24]);
    // The last entry repeats the one before it (28 and 28 in row 0), which is why the order check
    // below accepts equal neighbours.
    EXPECT_EQ(pt_periods[f][84], pt_periods[f][83]);
    for (int n = 0; n < 84; n++) EXPECT_GE(pt_periods[f][n], pt_periods[f][n + 1]);
    for (int n = 0; n < 85; n++) {
      lo = std::min<int>(lo, pt_periods[f][n]);
      hi = std::max<int>(hi, pt_periods[f][n]);
    }
  }
  EXPECT_EQ(hi, 3628);
  // Rows 8 to 15 are the negative finetunes of a signed nibble. Row 8 is -8, the flattest, so its
  // lowest note has the longest period in the table.
  EXPECT_EQ(pt_periods[8][0], 3628);
  EXPECT_EQ(lo, 27);
  for (int f = 3; f <= 7; f++) EXPECT_EQ(pt_periods[f][83], 27) << f;
  EXPECT_EQ(pt_periods[1][59], 113);   // finetune +1, published row
  EXPECT_EQ(pt_periods[15][24], 862);  // finetune -1
}

TEST_F(Loader, format_ids_give_channel_counts_and_unknown_ids_fail) {
  struct {
    const char id[5];
    int channels;
  } cases[] = {
      {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4},  {"4CHN", 4},  {"2CHN", 2},  {"6CHN", 6}, {"8CHN", 8},
      {"FLT8", 8}, {"OCTA", 8}, {"10CH", 10}, {"16CH", 16}, {"32CH", 32}, {"m.k.", 0},  // letter case differs
      {"M.K", 0},                                                                       // fourth byte 0
      {"STOP", 0},  // ends the table, is no id
      {"33CH", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    // Without this a rejected id would still see the hook calls of the accepted one before it, and
    // the check for an empty log would fail.
    fx::fresh();
    // A rejected id expects 0 channels, but the module still needs real patterns to be built from,
    // so it gets four channels.
    fx::module m(c.channels ? c.channels : 4);
    // Copies four bytes without the terminator; for "M.K" the fourth is the zero that ends the
    // literal.
    std::memcpy(m.id, c.id, 4);
    EXPECT_EQ(take(m), c.channels ? 1 : 0);
    EXPECT_EQ(pt_channels, c.channels);
    EXPECT_STREQ(pt_modid, c.id);
    if (c.channels) {
      // The channel count is the last hook of a successful load, after any sample registrations.
      EXPECT_EQ(fx::calls.back().k, fx::active);
      EXPECT_EQ(fx::calls.back().value, c.channels);
    } else {
      EXPECT_STREQ(pt_errorstr, "pt_takemod error: unknown module type!");
      EXPECT_TRUE(fx::calls.empty());  // nothing registered, no channel count
    }
  }
}

TEST_F(Loader, sample_headers_load_with_their_limits) {
  fx::module m;
  // The fields are length, finetune, volume, loop start and loop length, with the lengths in
  // bytes. The low nibble of 0xF7 gives finetune 7, and volume 65 is cut to 64.
  m.samples[1] = {100, 0xF7, 65, 10, 40};  // volume above 64, finetune high nibble set
  m.samples[2] = {20, 3, 255, 0, 2};       // repeat length 1 word: no loop
  m.samples[3] = {20, 0, 64, 0, 0};        // repeat length 0: no loop
  m.samples[4] = {20, 0, 0, 4, 4};         // 2 words: loop
  ASSERT_EQ(take(m), 1);
  EXPECT_EQ(pt_slen[1], 100);
  EXPECT_EQ(pt_finetune[1], 7);
  EXPECT_EQ(pt_svol[1], 64);
  EXPECT_EQ(pt_svol[2], 64);
  EXPECT_EQ(pt_svol[4], 0);
  EXPECT_EQ(pt_loops[1], 10);
  // Despite its name, pt_loope holds the loop's length, 40; the end, 10 + 40 = 50, appears in the
  // registration below.
  EXPECT_EQ(pt_loope[1], 40);
  ASSERT_EQ(fx::registrations.size(), 4u);
  // The registered end is start plus length even when the sample does not loop: sample 2 gets 0 +
  // 2 = 2 with looped 0. Sample 4, with two words, ends at 4 + 4 = 8 and loops.
  struct {
    int slot;
    uint32_t loopstart, loopend;
    int looped;
  } expect[] = {{1, 10, 50, 1}, {2, 0, 2, 0}, {3, 0, 0, 0}, {4, 4, 8, 1}};
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fx::registrations[k].slot, expect[k].slot);
    EXPECT_EQ(fx::registrations[k].loopstart, expect[k].loopstart);
    EXPECT_EQ(fx::registrations[k].loopend, expect[k].loopend);
    EXPECT_EQ(fx::registrations[k].looped, expect[k].looped);
  }
}

TEST_F(Loader, sample_data_follows_all_patterns_and_skips_empty_samples) {
  fx::module m(4, 6);
  m.songlen = 2;
  m.order[0] = 1;
  m.order[1] = 0;
  // The pattern count comes from the highest number in the whole order table. Counting just the
  // two played orders would give two patterns, and sample data would be looked for four patterns
  // too early.
  m.order[7] = 5;  // beyond the song length, still counts
  m.samples[1].length = 6;
  m.samples[3].length = 10;  // sample 2 has length 0
  ASSERT_EQ(take(m), 1);
  EXPECT_EQ(pt_lastpattern, 5);
  // Taken after the load, because take replaces storage. Six patterns of 64 rows, 4 channels and 4
  // bytes end at 1084 + 6 * 1024 = 7228, where sample 1 starts; sample 3 follows its 6 bytes at
  // 7234.
  const uint8_t *base = storage.data();
  for (int k = 0; k <= 5; k++) EXPECT_EQ(pt_patterns[k], base + 1084 + k * 1024) << k;
  ASSERT_EQ(fx::registrations.size(), 2u);
  EXPECT_EQ(fx::registrations[0].slot, 1);
  EXPECT_EQ(fx::registrations[0].data, reinterpret_cast<const int8_t *>(base + 1084 + 6 * 1024));
  EXPECT_EQ(fx::registrations[0].length, 6u);
  EXPECT_EQ(fx::registrations[1].slot, 3);
  EXPECT_EQ(fx::registrations[1].data, reinterpret_cast<const int8_t *>(base + 1084 + 6 * 1024 + 6));
  EXPECT_EQ(fx::registrations[1].data[0], 3);  // sample 3's first byte
}

TEST_F(Loader, cell_periods_become_note_indices) {
  // The note is the first entry of row 0 that is not above the cell's period: 857 stops at 856,
  // note 24, while 855 goes on to 808, note 25. Periods above 3424 give note 0; those below 28,
  // zero included, match no entry and give 84.
  struct {
    int period, note;
  } cases[] = {{856, 24}, {857, 24}, {855, 25}, {3500, 0}, {3424, 0}, {30, 82},
               {29, 83},  {28, 83},  {27, 84},  {0, 84},   {113, 59}, {4095, 0}};
  fx::module m;
  // Lays the cases out four to a row, so case 6 is row 1, channel 2. Unpacked cells lie in the
  // same order, four bytes each with the note in the second, hence k * 4 + 1 below.
  for (int k = 0; k < int(std::size(cases)); k++) m.cell(0, k / 4, k % 4, 0, cases[k].period, 0, 0);
  ASSERT_EQ(take(m), 1);
  for (int k = 0; k < int(std::size(cases)); k++) {
    SCOPED_TRACE(cases[k].period);
    EXPECT_EQ(pt_patterns[0][k * 4 + 1], cases[k].note);
  }
}

TEST_F(Loader, cells_unpack_sample_command_and_parameter) {
  // A packed cell splits the sample number over two nibbles, so 16 and 31 need the high one as
  // well. Numbers above 31 become 0 and do not wrap to another sample.
  struct {
    int sample, cmd, par, unpacked_sample;
  } cases[] = {
      {1, 0xC, 0x40, 1},   {31, 0xE, 0xD3, 31},
      {16, 0xF, 0x7D, 16}, {32, 0x1, 0x02, 0},  // above 31: no sample
      {255, 0xA, 0x0F, 0},
  };
  fx::module m;
  for (int k = 0; k < int(std::size(cases)); k++)
    m.cell(0, k, 0, cases[k].sample, 428, cases[k].cmd, cases[k].par);
  ASSERT_EQ(take(m), 1);
  for (int k = 0; k < int(std::size(cases)); k++) {
    SCOPED_TRACE(k);
    // One row of four channels takes 16 bytes, so this is channel 0 of row k. Period 428 is note
    // 36.
    const uint8_t *c = pt_patterns[0] + k * 16;
    EXPECT_EQ(c[0], cases[k].unpacked_sample);
    EXPECT_EQ(c[1], 36);
    EXPECT_EQ(c[2], cases[k].cmd);
    EXPECT_EQ(c[3], cases[k].par);
  }
}

TEST_F(Loader, song_length_and_restart_are_bounded) {
  struct {
    // The length is cut to the 128 entries of the order table. A restart of 127 or more becomes 0,
    // but it is not compared with the song length: 126 stays with a song of one order.
    int songlen, restart, stored_len, stored_restart;
  } cases[] = {{1, 126, 1, 126}, {5, 127, 5, 0}, {5, 200, 5, 0}, {128, 0, 128, 0}, {200, 3, 128, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.songlen);
    fx::fresh();
    fx::module m;
    m.songlen = c.songlen;
    m.restart = c.restart;
    ASSERT_EQ(take(m), 1);
    EXPECT_EQ(pt_songlen, c.stored_len);
    EXPECT_EQ(pt_repstart, c.stored_restart);
  }
}

TEST_F(Loader, order_entries_above_127_name_patterns_that_are_loaded) {
  fx::module m(2, 131);
  std::memcpy(m.id, "2CHN", 4);
  // The entry is a full unsigned byte; cut to seven bits, 130 would name pattern 2. With two
  // channels a pattern takes 512 bytes.
  m.order[0] = 130;
  ASSERT_EQ(take(m), 1);
  EXPECT_EQ(pt_lastpattern, 130);
  EXPECT_EQ(pt_patterns[130], storage.data() + 1084 + 130 * 512);
}

TEST_F(Loader, truncated_modules_are_rejected_at_every_section) {
  fx::module m(4, 2);
  m.order[1] = 1;
  m.samples[1].length = 10;
  m.samples[2].length = 6;
  const std::vector<uint8_t> whole = m.bytes();
  // The sections are checked in file order, so a size exactly at a section's end passes that
  // section and fails the next. The whole module is 3132 + 10 + 6 = 3148 bytes.
  const size_t patterns_end = 1084 + 2 * 1024;
  struct {
    size_t size;
    const char *error;
  } cases[] = {
      {0, "pt_takemod error: module header is truncated!"},
      {951, "pt_takemod error: module header is truncated!"},
      {1083, "pt_takemod error: module header is truncated!"},
      {1084, "pt_takemod error: patterns are truncated!"},
      {patterns_end - 1, "pt_takemod error: patterns are truncated!"},
      {patterns_end, "pt_takemod error: sample data is truncated!"},
      {whole.size() - 1, "pt_takemod error: sample data is truncated!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    fx::fresh();
    storage.assign(whole.begin(), whole.begin() + long(c.size));
    storage.resize(c.size + 16, 0xEE);  // bytes past the end must stay unread and untouched
    // Passes the cut length, not the size of the padded buffer, so the loader has to judge by its
    // argument.
    EXPECT_EQ(pt_takemod(storage.data(), c.size), 0);
    EXPECT_STREQ(pt_errorstr, c.error);
    EXPECT_EQ(pt_channels, 0);
    EXPECT_TRUE(fx::calls.empty());
    if (c.size >= 1084) {  // no pattern rewritten
      // Unpacking would show even in these empty cells, since period 0 turns into note 84. Equal
      // bytes therefore mean the size checks came before any unpacking.
      EXPECT_TRUE(std::equal(storage.begin(), storage.begin() + long(c.size), whole.begin()));
    }
  }
  fx::fresh();
  storage = whole;
  storage.push_back(0);  // longer than needed is fine
  EXPECT_EQ(pt_takemod(storage.data(), storage.size()), 1);
  // Measured on the packed original; storage is one byte longer and has been unpacked by now.
  EXPECT_EQ(pt_module_size(whole.data(), whole.size()), whole.size());
}

TEST_F(Loader, a_failed_load_holds_the_rejected_header_and_no_pattern_or_hook) {
  // Before: the header comment promised that a failed load rewrites
  // nothing, while the header tables are read before the checks.
  fx::module good(4, 2);
  good.order[1] = 1;
  good.songlen = 2;
  good.restart = 1;
  good.samples[1] = {10, 3, 40, 2, 4, -1};
  std::vector<uint8_t> kept = good.bytes();
  fx::module other(8, 1);
  std::memcpy(other.id, "8CHN", 4);
  other.songlen = 9;
  other.order[0] = 3;
  other.samples[1] = {20, 5, 50, 6, 8, -1};
  // Both copies are made before the id is changed, so cut_patterns keeps the valid 8CHN and fails
  // on its size instead.
  std::vector<uint8_t> unknown = other.bytes(), cut_patterns = unknown;
  std::memcpy(&unknown[pt_mod_id_at], "8CHX", 4);
  // This lengthens the vector: order 3 asks for four patterns though one was built, and the result
  // is one byte short of their end.
  cut_patterns.resize(1084 + 4 * 2048 - 1);  // needs 4 patterns of 2048 bytes and a sample
  // With order 0 one pattern is enough, so dropping the last byte now cuts the sample and not the
  // patterns.
  other.order[0] = 0;
  std::vector<uint8_t> cut_samples = other.bytes();
  cut_samples.pop_back();
  // One byte short of a full header, so no table is read and the values of the good module stay.
  std::vector<uint8_t> cut_header(cut_samples.begin(), cut_samples.begin() + 1083);
  struct {
    const char *name;
    std::vector<uint8_t> bytes;
    bool header_read;  // the tables hold the rejected header, not the good one
    const char *id;
    int order0;
  } cases[] = {
      {"unknown id", unknown, true, "8CHX", 3},
      {"patterns cut", cut_patterns, true, "8CHN", 3},
      {"sample cut", cut_samples, true, "8CHN", 0},
      {"header cut", cut_header, false, "M.K.", 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    fx::fresh();
    // The previous round unpacked storage in place, so each case loads the good module again from
    // its packed copy.
    storage = kept;
    ASSERT_EQ(pt_takemod(storage.data(), storage.size()), 1);
    // Drops the good load's hooks, so that the check below sees the rejected load alone.
    fx::calls.clear();
    const std::vector<uint8_t> before = c.bytes;
    ASSERT_EQ(pt_takemod(c.bytes.data(), c.bytes.size()), 0);
    EXPECT_EQ(pt_channels, 0);       // the player does nothing until a load succeeds
    EXPECT_TRUE(c.bytes == before);  // no pattern unpacked
    EXPECT_TRUE(fx::calls.empty());  // no sample registered, no channel count
    EXPECT_EQ(pt_slen[1], c.header_read ? 20 : 10);
    EXPECT_EQ(pt_svol[1], c.header_read ? 50 : 40);
    EXPECT_EQ(pt_finetune[1], c.header_read ? 5 : 3);
    EXPECT_EQ(pt_songlen, c.header_read ? 9 : 2);
    EXPECT_EQ(pt_repstart, c.header_read ? 0 : 1);
    EXPECT_EQ(pt_order[0], c.order0);
    EXPECT_STREQ(pt_modid, c.id);
  }
}

TEST_F(Loader, player_does_nothing_after_a_failed_load) {
  fx::module m;
  std::memcpy(m.id, "XXXX", 4);
  ASSERT_EQ(take(m), 0);
  fx::play(20);
  EXPECT_TRUE(fx::calls.empty());
}

}  // namespace

namespace {

// The parsed value is what the demo's tables and registrations are made
// from: the same figures, the same bytes, and no hook called.
TEST_F(Loader, the_parsed_module_holds_what_the_demos_tables_and_hooks_get) {
  fx::module m(6, 3);
  std::memcpy(m.id, "6CHN", 5);
  m.songlen = 200;  // cut to 128
  m.restart = 2;
  m.order[1] = 2;
  m.samples[1] = {64, 0, 32, 0, 0};
  m.samples[3] = {100, 7, 70, 20, 40};  // volume above 64, a loop
  m.samples[5] = {10, 15, 64, 8, 100};  // a loop past the end, as read
  m.cell(2, 63, 5, 3, 428, 0xA, 0x12);
  // A second copy of the same module: take builds its own in storage. Both get unpacked in place,
  // so pointers into them are compared as offsets from each start.
  std::vector<uint8_t> bytes = m.bytes();
  parsed_module p;
  // An empty string means success; otherwise the text is the error.
  ASSERT_STREQ(parse_module(bytes.data(), bytes.size(), p), "");
  EXPECT_TRUE(fx::registrations.empty());  // parsing registers nothing
  ASSERT_EQ(take(m), 1);
  EXPECT_EQ(p.channels, pt_channels);
  EXPECT_EQ(p.songlen, 128);
  EXPECT_EQ(p.songlen, pt_songlen);
  EXPECT_EQ(p.restart, pt_repstart);
  for (int k = 0; k < 128; k++) EXPECT_EQ(p.order[k], pt_order[k]) << k;
  for (int k = 0; k <= pt_lastpattern; k++) {
    SCOPED_TRACE(k);
    // The same unpacked cells, at the same place in each module's bytes.
    EXPECT_EQ(p.patterns[k] - bytes.data(), pt_patterns[k] - storage.data());
    EXPECT_EQ(0, std::memcmp(p.patterns[k], pt_patterns[k], pt_pattern_bytes(6)));
  }
  // Patterns past the highest one named in the order table stay null; here that is pattern 3.
  EXPECT_EQ(p.patterns[pt_lastpattern + 1], nullptr);
  // The last cell of the pattern: (63 * 6 + 5) * 4 = 1532 of 1536 bytes, so unpacking has to reach
  // the very end.
  const uint8_t *cell = p.patterns[2] + (63 * 6 + 5) * 4;
  EXPECT_EQ(cell[0], 3);
  EXPECT_EQ(pt_periods[0][cell[1]], 428);
  for (int s = 1; s <= 31; s++) {
    SCOPED_TRACE(s);
    const module_sample &h = p.samples[s];
    EXPECT_EQ(int32_t(h.length), pt_slen[s]);
    EXPECT_EQ(h.finetune, pt_finetune[s]);
    EXPECT_EQ(int32_t(h.volume), pt_svol[s]);
    EXPECT_EQ(int32_t(h.loopstart), pt_loops[s]);
    EXPECT_EQ(int32_t(h.looplen), pt_loope[s]);
    // An empty sample has no data pointer, and one with a length has one.
    EXPECT_EQ(h.data == nullptr, h.length == 0);
  }
  EXPECT_EQ(p.samples[3].volume, 64);
  // Registered from the same places of the module's bytes.
  for (const fx::registration &r : fx::registrations)
    EXPECT_EQ(r.data - reinterpret_cast<const int8_t *>(storage.data()),
              p.samples[r.slot].data - reinterpret_cast<const int8_t *>(bytes.data()));
}

TEST_F(Loader, a_module_that_does_not_parse_says_why_and_keeps_its_bytes) {
  const std::vector<uint8_t> good = [] {
    fx::module m(4, 1);
    m.samples[1] = {64, 0, 32, 0, 0};
    return m.bytes();
  }();
  std::vector<uint8_t> unknown = good;
  std::memcpy(&unknown[pt_mod_id_at], "ABCD", 4);
  struct {
    std::vector<uint8_t> bytes;
    const char *error;
  } cases[] = {
      {std::vector<uint8_t>(good.begin(), good.begin() + 100),
       "pt_takemod error: module header is truncated!"},
      {unknown, "pt_takemod error: unknown module type!"},
      {std::vector<uint8_t>(good.begin(), good.begin() + pt_mod_header_size + 100),
       "pt_takemod error: patterns are truncated!"},
      {std::vector<uint8_t>(good.begin(), good.end() - 1), "pt_takemod error: sample data is truncated!"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.error);
    const std::vector<uint8_t> before = c.bytes;
    parsed_module p;
    // The parser gives the same texts as pt_takemod, and checks all sizes before it unpacks, so
    // the bytes compare equal below.
    EXPECT_STREQ(parse_module(c.bytes.data(), c.bytes.size(), p), c.error);
    EXPECT_EQ(p.channels, 0);
    EXPECT_TRUE(c.bytes == before);
  }
}

}  // namespace
