// The ProTracker reading's replayer, tick by tick, on tiny modules built in
// code: which row plays on each tick, and when a voice restarts.
#include <gtest/gtest.h>

#include <vector>

#include "music/fixtures.h"
#include "music/protracker_replayer.h"
#include "sound/mixer.h"
#include "sound/amiga_mixer.h"

namespace {

class ProTrackerReplayer : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::fresh();
    sd_mix_init(44100);
    sd_mix_setfunctions();
  }
  std::vector<uint8_t> storage;
  void load(const fx::module &m) {
    ASSERT_TRUE(fx::load(m, storage));
    protracker_init();
  }
  // Order position x 100 + row played on each of n ticks.
  std::vector<int> rows(int n) {
    std::vector<int> out;
    for (int k = 0; k < n; k++) {
      protracker_tick();
      int32_t pos, row;
      protracker_playing_row(pos, row);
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

TEST_F(ProTrackerReplayer, a_row_delay_on_a_break_skips_the_target_row) {
  fx::module m = two_positions();
  m.cell(0, 0, 0, 0, 0, 0xF, 2);     // speed 2
  m.cell(0, 0, 1, 0, 0, 0xE, 0xE1);  // the row plays twice
  m.cell(0, 0, 2, 0, 0, 0xD, 0x05);  // break to row 5 of position 1
  load(m);
  // Row 0 twice (4 ticks), then position 1 from row 6.
  EXPECT_EQ(rows(6), (std::vector<int>{0, 0, 0, 0, 106, 106}));
}

TEST_F(ProTrackerReplayer, a_position_jump_cancels_a_break_to_its_left_but_not_to_its_right) {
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

TEST_F(ProTrackerReplayer, retrigger_restarts_on_ticks_divisible_by_x_but_not_on_a_notes_first_tick) {
  fx::module m = two_positions();
  m.cell(0, 0, 0, 1, 428, 0xE, 0x92);  // note with E92: ticks 2 and 4
  m.cell(0, 1, 0, 0, 0, 0xE, 0x93);    // no note, E93: ticks 0 and 3
  load(m);
  const bool restarts[12] = {true, false, true, false, true, false,  // the note itself, 2, 4
                             true, false, false, true, false, false};
  for (int t = 0; t < 12; t++) {
    SCOPED_TRACE(t);
    protracker_tick();
    int16_t out[2 * 100];
    // A restarted voice stands at its block's start before it is mixed.
    EXPECT_EQ(amiga_voice_state(0).pos == 0, restarts[t]);
    amiga_mix(out, 100, 2, 4);
  }
}

TEST_F(ProTrackerReplayer, slides_stop_at_the_finetune_rows_c1_and_b3_never_above_period_113) {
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
    EXPECT_EQ(protracker_channel_state(0).period, c.period);
  }
}

// ---- Per-tick tables -----------------------------------------------------------
// What voice 0 does on each tick, read after the replayer's tick and before
// its samples are mixed.
enum voice_kind {
  period,   // Amiga period it plays at
  volume,   // 0..64
  started,  // 1 when it restarted its playing block on this tick (at its first byte)
  playing,  // the playing block: its first byte's index in sample 1
  playlen,  // and its length in bytes
  repeat,   // the repeat block: its first byte's index in sample 1
  replen,   // and its length in bytes
};

// One cell of a test pattern on channel 0 unless ch says otherwise.
struct cell {
  int row, sample, period, cmd, par;
  int ch = 0;
};

struct tick_case {
  const char *what;
  std::vector<cell> cells;
  int speed;  // set on row 0 by channel 3, 0: none (6)
  voice_kind k;
  std::vector<int> expect;
};
void PrintTo(const tick_case &c, std::ostream *os) { *os << c.what; }

// Samples: 1 plain, 1000 bytes at volume 40; 2 the same looping 200 + 400;
// 3 100 bytes at volume 20.
fx::module tick_module(const tick_case &c) {
  fx::module m(4, 1);
  m.samples[1] = {1000, 0, 40, 0, 0};
  m.samples[2] = {1000, 0, 40, 200, 400};
  m.samples[3] = {100, 0, 20, 0, 0};
  if (c.speed) m.cell(0, 0, 3, 0, 0, 0xF, c.speed);
  for (const cell &x : c.cells) m.cell(0, x.row, x.ch, x.sample, x.period, x.cmd, x.par);
  return m;
}

class ProTrackerTicks : public ProTrackerReplayer, public ::testing::WithParamInterface<tick_case> {
 protected:
  // Per tick, the value of kind k for voice 0.
  std::vector<int> voice_ticks(voice_kind k, int ticks) {
    std::vector<int> out;
    static int16_t pcm[2 * 4096];
    const int8_t *base = sample_base();
    for (int t = 0; t < ticks; t++) {
      const uint64_t before = amiga_voice_state(0).pos;
      const amiga_block was = amiga_voice_state(0).playing;
      const int len = protracker_tick();
      const amiga_voice &v = amiga_voice_state(0);
      switch (k) {
        case period: out.push_back(v.period); break;
        case volume: out.push_back(v.volume); break;
        case started:
          out.push_back(v.on && v.pos == 0 && (before != 0 || was.data != v.playing.data) ? 1 : 0);
          break;
        case playing: out.push_back(v.playing.data ? int(v.playing.data - base) : -1); break;
        case playlen: out.push_back(int(v.playing.length)); break;
        case repeat: out.push_back(v.repeat.data ? int(v.repeat.data - base) : -1); break;
        case replen: out.push_back(int(v.repeat.length)); break;
      }
      amiga_mix(pcm, len, 2, 4);
    }
    return out;
  }
  // Sample 1's first byte as the mixer's slots hold it.
  const int8_t *sample_base() const { return mix_samples[1].data; }
};

TEST_P(ProTrackerTicks, voice_per_tick) {
  const tick_case &c = GetParam();
  load(tick_module(c));
  EXPECT_EQ(voice_ticks(c.k, int(c.expect.size())), c.expect);
}

const tick_case tick_cases[] = {
    // E1y/E2y: by y on the row's first tick, at speed 1 every tick a first tick.
    {"fine_slides_move_by_y",
     {{0, 1, 428, 0xE, 0x1F}, {1, 0, 0, 0xE, 0x25}, {2, 1, 113, 0xE, 0x1F}},
     1,
     period,
     {413, 418, 113}},  // down 15, up 5, then held at B-3
    // EAy/EBy: by y, within 0..64.
    {"fine_volume_moves_by_y_within_0_to_64",
     {{0, 1, 428, 0xE, 0xBF}, {1, 0, 0, 0xE, 0xBF}, {2, 0, 0, 0xE, 0xBF}, {3, 0, 0, 0xE, 0xAF},
      {4, 0, 0, 0xE, 0xAF}, {5, 0, 0, 0xE, 0xAF}, {6, 0, 0, 0xE, 0xAF}, {7, 0, 0, 0xE, 0xAF}},
     1,
     volume,
     {25, 10, 0, 15, 30, 45, 60, 64}},  // down 15 to 0, up 15 to 64
    // E9y without a note: the playing sample restarts on ticks 0, y, 2y...
    {"retrigger_without_a_note_restarts_the_sample",
     {{0, 1, 428, 0, 0}, {1, 0, 0, 0xE, 0x93}},
     6,
     started,
     {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Tables, ProTrackerTicks, ::testing::ValuesIn(tick_cases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(ProTrackerReplayer, a_restart_position_past_the_song_length_restarts_at_0) {
  fx::module m = two_positions();
  m.restart = 5;
  m.cell(0, 0, 0, 0, 0, 0xF, 1);  // speed 1: a row a tick
  load(m);
  const std::vector<int> r = rows(2 * 64 + 1);
  EXPECT_EQ(r[64], 100);
  EXPECT_EQ(r[128], 0);
}

}  // namespace
