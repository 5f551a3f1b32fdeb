// The replayer: which hook calls a cell makes, per-tick tables of what each
// effect sends, and the sequencer's flow control. Each case builds a tiny
// module in code and plays it through recording hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/rng.h"
#include "fixtures.h"

namespace {

// One cell of a test pattern: row, channel, sample, file period, command,
// parameter. Channel 3 is kept free for the speed command.
struct cell {
  int row, ch, sample, period, cmd, par;
};

// Samples: 1 plain (volume 32), 2 finetune +1, 3 finetune -8 (row 8),
// 4 volume 63, 5 volume 0.
fx::module make(const std::vector<cell> &cells, int speed, int patterns = 1) {
  fx::module m(4, patterns);
  m.samples[1] = {64, 0, 32, 0, 0};
  m.samples[2] = {64, 1, 32, 0, 0};
  m.samples[3] = {64, 8, 32, 0, 0};
  m.samples[4] = {64, 0, 63, 0, 0};
  m.samples[5] = {64, 0, 0, 0, 0};
  if (speed) m.cell(0, 0, 3, 0, 0, 0xF, speed);
  for (const cell &c : cells) m.cell(c.row / 64, c.row % 64, c.ch, c.sample, c.period, c.cmd, c.par);
  return m;
}

class Player : public ::testing::Test {
 protected:
  std::vector<uint8_t> storage;
  void SetUp() override { fx::fresh(); }
  void start(const fx::module &m) { ASSERT_TRUE(fx::load(m, storage)); }
  // Song position after each of n ticks.
  std::vector<int> positions(int n) {
    std::vector<int> out;
    for (int k = 0; k < n; k++) {
      fx::play(1);
      out.push_back(mzx_position());
    }
    return out;
  }
};

TEST_F(Player, first_tick_of_a_cell_calls_the_hooks_in_order) {
  struct {
    const char *what;
    cell c;
    const char *calls;
  } cases[] = {
      {"sample only", {0, 0, 1, 0, 0, 0}, "vol 32, pan 112, smp 1"},
      {"note only", {0, 0, 0, 428, 0, 0}, "per 428, ofs 0"},
      {"sample and note", {0, 0, 1, 428, 0, 0}, "vol 32, pan 112, smp 1, per 428, ofs 0"},
      {"channel 1 pans 144", {0, 1, 1, 428, 0, 0}, "vol 32, pan 144, smp 1, per 428, ofs 0"},
      {"note with 3xx", {0, 0, 1, 428, 3, 5}, "vol 32, pan 112, smp 1"},
      {"note with 5xy", {0, 0, 1, 428, 5, 0x12}, "vol 32, pan 112, smp 1"},
      {"note with 9xx", {0, 0, 1, 428, 9, 4}, "vol 32, pan 112, smp 1, per 428, ofs 1024"},
      {"9xx alone", {0, 0, 0, 0, 9, 2}, "ofs 512"},
      {"note with EDx", {0, 0, 1, 428, 0xE, 0xD2}, "vol 32, pan 112, smp 1"},
      {"note with Cxx", {0, 0, 1, 428, 0xC, 0x20}, "pan 112, smp 1, per 428, ofs 0, vol 32"},
      {"note with 8xx", {0, 0, 1, 428, 8, 0x80}, "vol 32, smp 1, per 428, ofs 0, pan 128"},
      {"sample above 31", {0, 0, 33, 428, 0, 0}, "per 428, ofs 0"},
      {"finetune of the sample", {0, 0, 2, 428, 0, 0}, "vol 32, pan 112, smp 2, per 425, ofs 0"},
      {"E8y", {0, 1, 0, 0, 0xE, 0x8F}, "pan 240"},
      {"E72 leaves panning", {0, 1, 0, 0, 0xE, 0x72}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fx::fresh();
    start(make({c.c}, 0));
    fx::play(1);
    EXPECT_EQ(fx::cell_calls(0, c.c.ch), c.calls);
    // Every channel is selected, in order, before its calls.
    std::vector<int> selected;
    for (const fx::call &k : fx::calls)
      if (k.k == fx::sel) selected.push_back(k.value);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST_F(Player, a_row_lasts_speed_ticks_and_its_cell_acts_on_the_first) {
  start(make({{0, 0, 1, 428, 0, 0}, {1, 0, 0, 404, 0, 0}}, 6));
  EXPECT_EQ(mzx_position(), -37);
  EXPECT_EQ(positions(7), (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(fx::sent(fx::per, 0, 7), (std::vector<int>{428, -1, -1, -1, -1, -1, 404}));
}

TEST_F(Player, note_without_sample_uses_the_current_samples_finetune) {
  start(make({{0, 0, 2, 428, 0, 0}, {1, 0, 0, 404, 0, 0}}, 1));
  fx::play(2);
  EXPECT_EQ(fx::sent(fx::per, 0, 2), (std::vector<int>{425, 401}));  // finetune +1 row
}

// Per-tick tables: the last value of one kind sent to channel 0 on each tick
// (-1: none).
struct effect_case {
  const char *what;
  std::vector<cell> cells;
  int speed;
  fx::kind k;
  std::vector<int> expect;
};
// Test names show the case's name, not its bytes.
void PrintTo(const effect_case &c, std::ostream *os) { *os << c.what; }

class Effects : public Player, public ::testing::WithParamInterface<effect_case> {};

TEST_P(Effects, send_per_tick) {
  const effect_case &c = GetParam();
  start(make(c.cells, c.speed));
  const int ticks = int(c.expect.size());
  fx::play(ticks);
  EXPECT_EQ(fx::sent(c.k, 0, ticks), c.expect);
}

const effect_case effect_cases[] = {
    {"slide_up", {{0, 0, 1, 428, 1, 2}}, 4, fx::per, {428, 426, 424, 422}},
    {"slide_up_stops_at_27", {{0, 0, 1, 40, 1, 0x14}}, 4, fx::per, {40, 27, 27, 27}},
    {"slide_down_stops_at_3628", {{0, 0, 1, 3424, 2, 0xFF}}, 4, fx::per, {3424, 3628, 3628, 3628}},
    {"slide_of_0_still_sends", {{0, 0, 1, 428, 1, 0}}, 4, fx::per, {428, 428, 428, 428}},
    {"tone_portamento_stops_on_target",
     {{0, 0, 1, 428, 2, 4}, {1, 0, 0, 428, 3, 8}},
     4,
     fx::per,
     {428, 432, 436, 440, /* note only sets the target */ -1, 432, 428, 428}},
    {"tone_portamento_with_glissando_sends_notes",
     {{0, 0, 1, 428, 2, 4}, {1, 0, 0, 0, 0xE, 0x31}, {2, 0, 0, 428, 3, 4}},
     4,
     fx::per,
     {428, 432, 436, 440, -1, -1, -1, -1, -1, /* 436 */ 453, /* 432 */ 453, 428}},
    {"tone_portamento_remembers_its_speed",
     {{0, 0, 1, 428, 2, 0x10}, {1, 0, 0, 428, 3, 5}, {2, 0, 0, 0, 3, 0}},
     4,
     fx::per,
     {428, 444, 460, 476, -1, 471, 466, 461, -1, 456, 451, 446}},
    {"tone_portamento_and_volume_slide_use_the_stored_speed",
     {{0, 0, 1, 428, 2, 0x10}, {1, 0, 0, 428, 3, 5}, {2, 0, 0, 0, 5, 0x01}},
     4,
     fx::per,
     {428, 444, 460, 476, -1, 471, 466, 461, -1, 456, 451, 446}},
    {"tone_portamento_and_volume_slide_slide_the_volume",
     {{0, 0, 1, 428, 2, 0x10}, {1, 0, 0, 428, 3, 5}, {2, 0, 0, 0, 5, 0x01}},
     4,
     fx::vol,
     {32, -1, -1, -1, -1, -1, -1, -1, -1, 31, 30, 29}},
    {"vibrato_sine_around_the_period",
     {{0, 0, 1, 428, 4, 0x88}, {1, 0, 0, 0, 4, 0}},
     4,
     fx::per,
     {428, /* pos 0 */ 428, /* 8: 180 */ 439, /* 16: 255 */ 444, -1, 439, 428, /* 40: -180 */ 417}},
    {"vibrato_ramp_for_every_channel",
     {{0, 0, 1, 428, 4, 0x88}, {0, 1, 0, 0, 0xE, 0x41}},
     4,
     fx::per,
     {428, /* 255 */ 444, /* 191 */ 440, /* 127 */ 436}},
    {"vibrato_square_resets_the_position_below_4",
     {{0, 0, 1, 428, 4, 0x88}, {1, 0, 0, 0, 0xE, 0x42}, {2, 0, 0, 0, 4, 0}},
     4,
     fx::per,
     {428, 428, 439, 444, -1, -1, -1, -1, -1, /* 0 */ 428, /* 8 */ 428, /* 16: 255 */ 444}},
    {"vibrato_square_keeps_the_position_from_4",
     {{0, 0, 1, 428, 4, 0x88}, {1, 0, 0, 0, 0xE, 0x46}, {2, 0, 0, 0, 4, 0}},
     4,
     fx::per,
     {428, 428, 439, 444, -1, -1, -1, -1, -1, /* 24: 255 */ 444, /* 32 */ 428, /* 40 */ 428}},
    {"vibrato_never_sends_a_period_below_1",
     {{0, 0, 1, 28, 4, 0xFF}, {1, 0, 0, 0, 4, 0}},
     4,
     fx::per,
     {28, 28, /* 15: 253 */ 57, /* 30: 49 */ 33, -1, /* 45: -244 */ 1, /* 60: -97 */ 17, /* 11 */ 54}},
    {"vibrato_and_volume_slide",
     {{0, 0, 1, 428, 4, 0x88}, {1, 0, 0, 0, 6, 0x02}},
     4,
     fx::per,
     {428, 428, 439, 444, -1, 439, 428, 417}},
    {"vibrato_and_volume_slide_slides_the_volume",
     {{0, 0, 1, 428, 4, 0x88}, {1, 0, 0, 0, 6, 0x02}},
     4,
     fx::vol,
     {32, -1, -1, -1, -1, 30, 28, 26}},
    {"tremolo_sine_around_the_volume",
     {{0, 0, 1, 428, 7, 0x88}, {1, 0, 0, 0, 7, 0}},
     4,
     fx::vol,
     {32, 32, /* 180 x 16 / 127 */ 54, /* 32 clamped */ 64, -1, 54, 32, 10}},
    {"tremolo_square", {{0, 0, 1, 428, 7, 0x88}, {0, 1, 0, 0, 0xE, 0x72}}, 4, fx::vol, {32, 32, 32, 64}},
    {"tremolo_ramp",
     {{0, 0, 1, 428, 7, 0x88}, {0, 1, 0, 0, 0xE, 0x71}},
     4,
     fx::vol,
     {32, /* 255: 32 clamped */ 64, /* 191 */ 56, /* 127 */ 48}},
    {"volume_slide_up_ignores_y", {{0, 0, 1, 428, 0xA, 0x7F}}, 4, fx::vol, {32, 39, 46, 53}},
    {"volume_slide_down_clamps_at_0", {{0, 0, 1, 428, 0xA, 0x0F}}, 4, fx::vol, {32, 17, 2, 0}},
    {"volume_slide_up_clamps_at_64", {{0, 0, 4, 428, 0xA, 0x10}}, 4, fx::vol, {63, 64, 64, 64}},
    {"set_volume_above_64_then_slide",
     {{0, 0, 1, 428, 0xC, 0x50}, {1, 0, 0, 0, 0xA, 0x01}},
     4,
     fx::vol,
     {80, -1, -1, -1, -1, 64, 63, 62}},
    {"arpeggio_cycles_three_notes", {{0, 0, 1, 428, 0, 0x37}}, 6, fx::per, {428, 360, 285, 428, 360, 285}},
    {"arpeggio_past_the_table_reads_its_last_entry", {{0, 0, 1, 28, 0, 0xF1}}, 3, fx::per, {28, 28, 28}},
    {"finetune_applies_to_later_lookups",
     {{0, 0, 1, 428, 0xE, 0x51}, {1, 0, 0, 0, 0, 0x30}},
     4,
     fx::per,
     {428, -1, -1, -1, 425, 357, 425, 425}},
    {"note_cut_at_tick_2", {{0, 0, 1, 428, 0xE, 0xC2}}, 6, fx::vol, {32, -1, 0, -1, -1, -1}},
    {"note_cut_beyond_the_speed_cuts_on_the_last_tick",
     {{0, 0, 1, 428, 0xE, 0xC9}},
     6,
     fx::vol,
     {32, -1, -1, -1, -1, 0}},
    {"note_cut_0_never_cuts", {{0, 0, 1, 428, 0xE, 0xC0}}, 6, fx::vol, {32, -1, -1, -1, -1, -1}},
    {"note_delay_starts_on_tick_3", {{0, 0, 1, 428, 0xE, 0xD3}}, 6, fx::per, {-1, -1, -1, 428, -1, -1}},
    {"note_delay_beyond_the_speed_starts_on_the_last_tick",
     {{0, 0, 1, 428, 0xE, 0xD9}},
     6,
     fx::per,
     {-1, -1, -1, -1, -1, 428}},
    {"note_delay_0_never_starts", {{0, 0, 1, 428, 0xE, 0xD0}}, 6, fx::per, {-1, -1, -1, -1, -1, -1}},
    {"retrigger_restarts_on_tick_3", {{0, 0, 1, 428, 0xE, 0x93}}, 6, fx::ofs, {0, -1, -1, 0, -1, -1}},
    {"retrigger_0_does_nothing", {{0, 0, 1, 428, 0xE, 0x90}}, 6, fx::ofs, {0, -1, -1, -1, -1, -1}},
    {"retrigger_without_a_note_does_nothing",
     {{0, 0, 1, 428, 0, 0}, {1, 0, 0, 0, 0xE, 0x93}},
     6,
     fx::ofs,
     {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {"fine_slides_move_by_1_within_the_limits",
     {{0, 0, 1, 28, 0xE, 0x1F}, {1, 0, 0, 0, 0xE, 0x11}, {2, 0, 0, 0, 0xE, 0x2F}},
     1,
     fx::per,
     {27, -1, 28}},
    {"fine_slide_down_stops_at_3628",
     {{0, 0, 3, 3424, 0xE, 0x11}, {1, 0, 0, 0, 0xE, 0x21}, {2, 0, 0, 0, 0xE, 0x21}},
     1,
     fx::per,
     {3627, 3628, -1}},
    {"fine_volume_moves_by_1_within_the_limits",
     {{0, 0, 4, 428, 0xE, 0xA5}, {1, 0, 0, 0, 0xE, 0xA1}, {2, 0, 0, 0, 0xE, 0xB9}, {3, 0, 5, 0, 0xE, 0xB1}},
     1,
     fx::vol,
     {64, -1, 63, 0}},
    {"speed_1_runs_no_other_tick_handler", {{0, 0, 1, 428, 1, 0x10}}, 1, fx::per, {428, -1, -1}},
    {"speed_0_restarts_the_row_every_tick", {{0, 0, 1, 428, 0, 0}}, 0x100, fx::ofs, {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Tables, Effects, ::testing::ValuesIn(effect_cases),
                         [](const auto &info) { return std::string(info.param.what); });

// The random waveform (E43 for vibrato, E73 for tremolo) as a listener meets
// it: swings within the depth, varying from tick to tick, the same after the
// same seed and different after another (pt_init fills the table from the
// project's generator).
TEST_F(Player, random_waveform_swings_vary_within_the_depth_and_follow_the_generator) {
  struct waveform_case {
    const char *what;
    int cmd, par;  // effect on row 0: speed 1 (one table step a tick), depth 8
    int select;    // E4y or E7y parameter on channel 1: waveform 3
    fx::kind kind;
    int centre, limit;  // swings stay within centre +- limit
  } cases[] = {
      // period 428, swing table (-256..254) x 8 / 127: at most 16 periods
      {"vibrato", 4, 0x18, 0x43, fx::per, 428, 256 * 8 / 127},
      // volume 32, swing table x 16 / 127: at most 32 steps, limited to 0..64
      {"tremolo", 7, 0x18, 0x73, fx::vol, 32, 256 * 16 / 127},
  };
  constexpr int ticks = 16;
  for (const waveform_case &c : cases) {
    SCOPED_TRACE(c.what);
    auto swings = [&](uint32_t seed) {
      fx::fresh();
      ulv_srand(seed);
      start(make({{0, 0, 1, 428, c.cmd, c.par}, {0, 1, 0, 0, 0xE, c.select}}, ticks));
      fx::play(ticks);
      return fx::sent(c.kind, 0, ticks);
    };
    const std::vector<int> a = swings(1234), again = swings(1234), other = swings(99);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    EXPECT_EQ(a[0], c.centre);  // the first tick sends the plain value
    std::vector<int> seen;
    for (int t = 1; t < ticks; t++) {
      EXPECT_LE(std::abs(a[size_t(t)] - c.centre), c.limit) << "tick " << t;
      seen.push_back(a[size_t(t)]);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 5) << "the swings hardly vary";
  }
}

TEST_F(Player, vibrato_leaves_the_period_where_it_was) {
  start(make({{0, 0, 1, 428, 4, 0x8F}}, 6));
  fx::play(6);
  EXPECT_EQ(pt_curperiod[0], 428);
}

TEST_F(Player, panning_nibble_is_used_by_the_next_sample_change) {
  start(make({{0, 1, 0, 0, 0xE, 0x8F}, {1, 1, 1, 0, 0, 0}, {2, 1, 0, 0, 8, 0x33}}, 1));
  fx::play(3);
  EXPECT_EQ(fx::sent(fx::pan, 1, 3), (std::vector<int>{240, 240, 0x33}));
  EXPECT_EQ(pt_pan[1], 0x33);
  EXPECT_EQ(pt_defaultpan[1], 15);
}

TEST_F(Player, speed_and_tempo_in_one_row) {
  start(make({{0, 0, 0, 0, 0xF, 0x7D}, {0, 1, 0, 0, 0xF, 0x03}}, 0));
  fx::play(1);
  EXPECT_EQ(pt_vbtempo, 3);
  EXPECT_EQ(pt_bpmtempo, 125);
}

TEST_F(Player, later_channel_overrides_speed_0) {
  start(make({{0, 0, 0, 0, 0xF, 0x00}, {0, 1, 0, 0, 0xF, 0x02}}, 0));
  EXPECT_EQ(positions(4), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(Player, speed_0_stops_the_song_position) {
  start(make({{0, 0, 1, 428, 0, 0}}, 0x100));  // F00 on channel 3
  EXPECT_EQ(positions(5), (std::vector<int>{0, 0, 0, 0, 0}));
}

// Flow control: song position after each tick at speed 1 (one row a tick).
struct flow_case {
  const char *what;
  std::vector<cell> cells;  // rows 0..63 of pattern 0, 64..127 of pattern 1, ...
  int songlen, restart;
  std::vector<int> expect;  // song positions, tick by tick from the first
};
// Test names show the case's name, not its bytes.
void PrintTo(const flow_case &c, std::ostream *os) { *os << c.what; }

class Flow : public Player, public ::testing::WithParamInterface<flow_case> {};

TEST_P(Flow, moves_the_song_position) {
  const flow_case &c = GetParam();
  fx::module m = make(c.cells, 1, 5);
  m.songlen = c.songlen;
  m.restart = c.restart;
  for (int k = 0; k < 5; k++) m.order[k] = uint8_t(k);
  start(m);
  EXPECT_EQ(positions(int(c.expect.size())), c.expect);
}

const flow_case flow_cases[] = {
    // During the row of a break the position reads as its preparation: row 63.
    {"pattern_break_to_row_32", {{2, 0, 0, 0, 0xD, 0x32}}, 5, 0, {0, 1, 63, 132, 133}},
    {"pattern_break_above_row_63_goes_to_row_0", {{1, 0, 0, 0, 0xD, 0x70}}, 5, 0, {0, 63, 100, 101}},
    {"pattern_break_9F_is_105_so_row_0", {{0, 1, 0, 0, 0xD, 0x9F}}, 5, 0, {63, 100}},
    {"position_jump_reads_as_its_preparation",
     {{1, 0, 0, 0, 0xB, 0x02}},
     5,
     0,
     {0, /* order 1, row 63 */ 163, 200, 201}},
    {"position_jump_with_break_goes_to_that_row",
     {{0, 0, 0, 0, 0xB, 0x02}, {0, 1, 0, 0, 0xD, 0x10}},
     5,
     0,
     {163, 210, 211}},
    {"position_jump_past_the_song_goes_to_the_restart", {{0, 2, 0, 0, 0xB, 0x09}}, 5, 1, {863, 100}},
    // A pattern loop to the right of a jump on the same row takes the row
    // change back inside the pattern; the jump's target - 1 stays behind as
    // the position (once read past the 128-entry order list).
    {"jump_past_the_list_taken_back_by_a_loop_goes_to_the_restart",
     {{1, 0, 0, 0, 0xB, 0xC8}, {1, 1, 0, 0, 0xE, 0x61}},
     5,
     1,
     {0, /* 199 * 100 - 1 */ 19899, 100}},
    {"jump_to_0_taken_back_by_a_loop_goes_to_position_0",
     {{1, 0, 0, 0, 0xB, 0x00}, {1, 1, 0, 0, 0xE, 0x61}},
     5,
     1,
     {0, /* -1 * 100 - 1 */ -101, 0}},
};

INSTANTIATE_TEST_SUITE_P(Tables, Flow, ::testing::ValuesIn(flow_cases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(Player, position_jump_0_from_the_last_row_of_order_3_restarts_the_song) {
  fx::module m = make({{3 * 64 + 63, 0, 0, 0, 0xB, 0x00}}, 1, 5);
  m.songlen = 5;
  for (int k = 0; k < 5; k++) m.order[k] = uint8_t(k);
  start(m);
  fx::play(4 * 64 - 1);
  EXPECT_EQ(mzx_position(), 362);
  EXPECT_EQ(positions(3), (std::vector<int>{-37, 0, 1}));  // B00 on row 63: order -1, row 63
}

TEST_F(Player, song_of_two_with_restart_1_repeats_order_1) {
  fx::module m = make({}, 1, 2);
  m.songlen = 2;
  m.restart = 1;
  m.order[1] = 1;
  start(m);
  std::vector<int> orders;
  for (int k = 0; k < 4 * 64; k++) {
    fx::play(1);
    if (pt_rowcount == 0) orders.push_back(pt_songpos);
  }
  EXPECT_EQ(orders, (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(Player, restart_past_the_song_length_is_kept) {
  fx::module m = make({}, 1, 1);
  m.songlen = 2;
  m.restart = 5;
  start(m);
  fx::play(2 * 64 + 1);
  EXPECT_EQ(mzx_position(), 500);
}

// Rows 0..40 carry note 24 + row on channel 2, so the periods sent tell
// which row each tick played (the song position reads as the jump's
// preparation during a looping row).
std::vector<cell> row_marks(std::vector<cell> cells) {
  for (int r = 0; r <= 40; r++) cells.push_back({r, 2, 0, pt_periods[0][24 + r], 0, 0});
  return cells;
}
std::vector<int> rows_played(int ticks) {
  std::vector<int> rows;
  for (int p : fx::sent(fx::per, 2, ticks))
    for (int r = 0; r <= 40; r++)
      if (p == pt_periods[0][24 + r]) rows.push_back(r);
  return rows;
}

TEST_F(Player, pattern_loop_plays_rows_16_to_20_three_times) {
  start(make(row_marks({{16, 0, 0, 0, 0xE, 0x60}, {20, 0, 0, 0, 0xE, 0x62}}), 1));
  fx::play(21 + 5 + 5 + 2);
  const std::vector<int> rows = rows_played(21 + 5 + 5 + 2);
  std::vector<int> expect;
  for (int r = 0; r <= 20; r++) expect.push_back(r);
  for (int pass = 0; pass < 2; pass++)
    for (int r = 16; r <= 20; r++) expect.push_back(r);
  expect.push_back(21);
  expect.push_back(22);
  EXPECT_EQ(rows, expect);
}

TEST_F(Player, pattern_loop_without_a_start_jumps_to_row_0) {
  start(make(row_marks({{2, 1, 0, 0, 0xE, 0x61}}), 1));
  fx::play(8);
  EXPECT_EQ(rows_played(8), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4}));
}

TEST_F(Player, pattern_delay_on_two_channels_takes_the_larger_count) {
  start(make({{0, 0, 1, 428, 0xE, 0xE2}, {0, 1, 0, 0, 0xE, 0xE3}, {0, 2, 1, 428, 0xA, 0x01}}, 2));
  EXPECT_EQ(positions(10), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
  // The note acts once; the other-tick slide runs except on the eaten
  // row-change ticks 2, 4 and 6.
  EXPECT_EQ(fx::sent(fx::per, 0, 8), (std::vector<int>{428, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(fx::sent(fx::vol, 2, 8), (std::vector<int>{32, 31, -1, 30, -1, 29, -1, 28}));
}

}  // namespace
