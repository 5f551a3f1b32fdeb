// The ProTracker reading's replayer, tick by tick, on tiny modules built in
// code: which row plays on each tick, and when a voice restarts.
#include <gtest/gtest.h>

#include <vector>

#include "music/fixtures.h"
#include "music/ptplayer.h"
#include "sound/stereomix.h"

namespace {

class PtPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::fresh();
    sd_mix_init(44100);
    sd_mix_setfunctions();
  }
  std::vector<uint8_t> storage;
  void load(const fx::module &m) {
    ASSERT_TRUE(fx::load(m, storage));
    ptp_init();
  }
  // Order position x 100 + row played on each of n ticks.
  std::vector<int> rows(int n) {
    std::vector<int> out;
    for (int k = 0; k < n; k++) {
      ptp_tick();
      int32_t pos, row;
      ptp_playing_row(pos, row);
      out.push_back(pos * 100 + row);
    }
    return out;
  }
};

fx::module two_positions() {
  fx::module m(4, 1);
  m.songlen = 2;
  m.samples[1].length = 1000;
  m.samples[1].looplen = 1000;
  return m;
}

TEST_F(PtPlayer, a_row_delay_on_a_break_skips_the_target_row) {
  fx::module m = two_positions();
  m.cell(0, 0, 0, 0, 0, 0xF, 2);     // speed 2
  m.cell(0, 0, 1, 0, 0, 0xE, 0xE1);  // the row plays twice
  m.cell(0, 0, 2, 0, 0, 0xD, 0x05);  // break to row 5 of position 1
  load(m);
  // Row 0 twice (4 ticks), then position 1 from row 6.
  EXPECT_EQ(rows(6), (std::vector<int>{0, 0, 0, 0, 106, 106}));
}

TEST_F(PtPlayer, a_position_jump_cancels_a_break_to_its_left_but_not_to_its_right) {
  struct {
    int break_channel, jump_channel;
    int next;  // position x 100 + row after row 0
  } cases[] = {{0, 1, 100}, {1, 0, 110}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.break_channel);
    fx::module m = two_positions();
    m.cell(0, 0, 2, 0, 0, 0xF, 1);  // speed 1: a row a tick
    m.cell(0, 0, c.break_channel, 0, 0, 0xD, 0x10);
    m.cell(0, 0, c.jump_channel, 0, 0, 0xB, 0x01);
    load(m);
    EXPECT_EQ(rows(2), (std::vector<int>{0, c.next}));
  }
}

TEST_F(PtPlayer, retrigger_restarts_on_ticks_divisible_by_x_but_not_on_a_notes_first_tick) {
  fx::module m = two_positions();
  m.cell(0, 0, 0, 1, 428, 0xE, 0x92);  // note with E92: ticks 2 and 4
  m.cell(0, 1, 0, 0, 0, 0xE, 0x93);    // no note, E93: ticks 0 and 3
  load(m);
  const bool restarts[12] = {true, false, true, false, true, false,  // the note itself, 2, 4
                             true, false, false, true, false, false};
  for (int t = 0; t < 12; t++) {
    SCOPED_TRACE(t);
    ptp_tick();
    int16_t out[2 * 100];
    // A restarted voice stands at its block's start before it is mixed.
    EXPECT_EQ(sm_voice_state(0).pos == 0, restarts[t]);
    sm_mix(out, 100, 2, 4);
  }
}

TEST_F(PtPlayer, slides_stop_at_the_finetune_rows_c1_and_b3_never_above_period_113) {
  struct {
    int finetune, effect;  // sample finetune, 1FF or 2FF
    int period;            // where the slide stops
  } cases[] = {{0, 0x1, 113}, {0, 0x2, 856}, {7, 0x1, 113}, {7, 0x2, 814},
               {8, 0x1, 120}, {8, 0x2, 907}, {15, 0x1, 114}, {15, 0x2, 862}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.finetune << " " << c.effect);
    fx::module m = two_positions();
    m.samples[1].finetune = c.finetune;
    m.cell(0, 0, 0, 1, 428, c.effect, 0xFF);
    load(m);
    rows(6);
    EXPECT_EQ(ptp_channel_state(0).period, c.period);
  }
}

}  // namespace
