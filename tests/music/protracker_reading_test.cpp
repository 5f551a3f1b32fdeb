// The protracker reading's replayer, tick by tick, on tiny modules built in
// code: which row plays on each tick, and when a voice restarts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "music/fixtures.h"
#include "music/loader.h"
#include "music/reading.h"
#include "sound/amiga_mixer.h"

namespace {

class ProTrackerReplayer : public ::testing::Test {
 protected:
  void SetUp() override { music_reset(); }
  fx::module song;               // the module loaded
  std::vector<uint8_t> storage;  // its bytes, as the reading plays them
  module_replayer *player = nullptr;
  // Makes the protracker reading of m (kept in storage); neither the demo's
  // loader nor its mixer takes part.
  void load(const fx::module &m, tracker_rules rules = tracker_rules::amiga) {
    song = m;
    storage = m.bytes();
    reading_setup how;
    how.rules = rules;
    const made_reading made = make_reading(storage.data(), storage.size(), how);
    ASSERT_STREQ(made.error, "");
    player = made.player;
  }
  // Order position x 100 + row played on each of n ticks.
  std::vector<int> rows(int n) {
    std::vector<int> out;
    for (int k = 0; k < n; k++) {
      player->tick();
      int32_t pos, row;
      player->playing_row(pos, row);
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
  const bool restarts[12] = {true, false, true,  false, true,  false,  // the note itself, 2, 4
                             true, false, false, true,  false, false};
  for (int t = 0; t < 12; t++) {
    SCOPED_TRACE(t);
    player->tick();
    int16_t out[2 * 100];
    // A restarted voice stands at its block's start before it is mixed.
    EXPECT_EQ(amiga_voice_state(0).pos == 0, restarts[t]);
    player->mix(out, 100, 2);
  }
}

TEST_F(ProTrackerReplayer, slides_stop_at_periods_113_and_856_whatever_the_finetune) {
  struct {
    int finetune, effect;  // sample finetune, 1FF or 2FF
    int period;            // where the slide stops
  } cases[] = {{0, 0x1, 113}, {0, 0x2, 856}, {7, 0x1, 113},  {7, 0x2, 856},
               {8, 0x1, 113}, {8, 0x2, 856}, {15, 0x1, 113}, {15, 0x2, 856}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.finetune << " " << c.effect);
    fx::module m = two_positions();
    m.samples[1].finetune = c.finetune;
    m.cell(0, 0, 0, 1, 428, c.effect, 0xFF);
    load(m);
    rows(6);
    EXPECT_EQ(protracker_channel_state(0).quarters, c.period * 4);  // quarter periods
  }
}

// ---- Per-tick tables -----------------------------------------------------------
// What voice 0 does on each tick, read after the replayer's tick and before
// its samples are mixed. Expected values from ProTracker 2's behaviour.
// Periods at finetune 0: C-1 856, C-2 428, D-2 381, D#2 360, E-2 339,
// F#2 302, G-2 285, C-3 214, A#3 120, B-3 113.
enum voice_kind {
  period,   // Amiga period it plays at
  volume,   // 0..64
  started,  // 1 when it restarted its playing block on this tick (at its first byte)
  playing,  // the playing block's first byte: sample x 10000 + its index in the sample
  playlen,  // the playing block's length in bytes
  repeat,   // the repeat block's first byte, as playing
  replen,   // the repeat block's length in bytes
  ticklen,  // the tick's length in output samples
  heard,    // the Amiga period its step plays at (113 at the fastest by the Amiga's rules)
  heard4,   // the same in quarter periods (Amiga period x 4)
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
  tracker_rules rules = tracker_rules::amiga;
};
void PrintTo(const tick_case &c, std::ostream *os) { *os << c.what; }

// Samples: 1 plain, 1000 bytes at volume 40; 2 the same looping from 200 for
// 400; 3 100 bytes at volume 20; 4 1000 bytes looping from 0 for 400; 5 as 1
// at finetune -8; 6 as 1 at finetune +7; 7 as 1 but 2000 bytes; 8 as 1 at
// finetune -1; 9 as 1 at finetune -3.
fx::module tick_module(const tick_case &c) {
  fx::module m(4, 1);
  m.samples[1] = {1000, 0, 40, 0, 0};
  m.samples[2] = {1000, 0, 40, 200, 400};
  m.samples[3] = {100, 0, 20, 0, 0};
  m.samples[4] = {1000, 0, 40, 0, 400};
  m.samples[5] = {1000, 8, 40, 0, 0};
  m.samples[6] = {1000, 7, 40, 0, 0};
  m.samples[7] = {2000, 0, 40, 0, 0};
  m.samples[8] = {1000, 15, 40, 0, 0};
  m.samples[9] = {1000, 13, 40, 0, 0};
  if (c.speed) m.cell(0, 0, 3, 0, 0, 0xF, c.speed);
  for (const cell &x : c.cells) m.cell(0, x.row, x.ch, x.sample, x.period, x.cmd, x.par);
  return m;
}

class ProTrackerTicks : public ProTrackerReplayer, public ::testing::WithParamInterface<tick_case> {
 protected:
  // Where a byte of the loaded module lies: sample x 10000 + its index in
  // the sample, 0 for a zero word outside the samples, -1 for none.
  int where(const int8_t *p) const {
    // Sample 1's bytes follow the header and the patterns, each sample's the one before.
    const int8_t *at =
        reinterpret_cast<const int8_t *>(storage.data()) + pt_mod_header_size + song.cells.size();
    for (int s = 1; s <= 31; s++) {
      const int length = song.samples[s].length;
      if (p && p >= at && p < at + length) return s * 10000 + int(p - at);
      at += length;
    }
    if (p && p[0] == 0 && p[1] == 0) return 0;  // the replayer's own zero word
    return -1;
  }
  // Per tick, the value of kind k for voice 0.
  std::vector<int> voice_ticks(voice_kind k, int ticks) {
    std::vector<int> out;
    static int16_t pcm[2 * 4096];
    for (int t = 0; t < ticks; t++) {
      const uint64_t before = amiga_voice_state(0).pos;
      const amiga_block was = amiga_voice_state(0).playing;
      const int len = player->tick();
      const amiga_voice &v = amiga_voice_state(0);
      switch (k) {
        case period: out.push_back(v.period); break;
        case volume: out.push_back(v.volume); break;
        case started:
          out.push_back(v.on && v.pos == 0 && (before != 0 || was.data != v.playing.data) ? 1 : 0);
          break;
        case playing: out.push_back(where(v.playing.data)); break;
        case playlen: out.push_back(int(v.playing.length)); break;
        case repeat: out.push_back(where(v.repeat.data)); break;
        case replen: out.push_back(int(v.repeat.length)); break;
        case ticklen: out.push_back(len); break;
        case heard:
          out.push_back(int(std::lround(3546895.0 * 4294967296.0 / (double(v.step) * 44100))));
          break;
        case heard4:
          out.push_back(int(std::lround(4 * 3546895.0 * 4294967296.0 / (double(v.step) * 44100))));
          break;
      }
      player->mix(pcm, len, 2);
    }
    return out;
  }
};

TEST_P(ProTrackerTicks, voice_per_tick) {
  const tick_case &c = GetParam();
  load(tick_module(c), c.rules);
  EXPECT_EQ(voice_ticks(c.k, int(c.expect.size())), c.expect);
}

const tick_case tick_cases[] = {
    // ---- 0xy arpeggio: the note, +x, +y semitones on ticks 0, 1, 2 of each three.
    {"arpeggio_steps_through_the_note_and_two_above",
     {{0, 1, 428, 0x0, 0x37}},
     6,
     period,
     {428, 360, 285, 428, 360, 285}},
    // protracker: past B-3 the row's closing 0 (the voice stands still), then C-1 of finetune +1.
    {"arpeggio_past_b3_reads_the_closing_0_then_the_next_finetune_row",
     {{0, 1, 120, 0x0, 0x23}},
     3,
     period,
     {120, 0, 850}},
    // Past the last row (finetune -1) its own C-1 (862) and B-1 (457) stand in
    // for what lies after ProTracker's table.
    {"arpeggio_past_the_last_row_reads_that_rows_lowest_notes",
     {{0, 8, 113, 0x0, 0x2D}},
     3,
     period,
     {114, 862, 457}},
    // ---- 1xx, 2xx slides, on every tick but the first.
    {"slide_up", {{0, 1, 428, 0x1, 0x02}}, 4, period, {428, 426, 424, 422}},
    {"slide_down", {{0, 1, 428, 0x2, 0x03}}, 4, period, {428, 431, 434, 437}},
    // protracker: no period below B-3 (113), none above the finetune's C-1.
    {"slide_up_stops_at_b3", {{0, 1, 214, 0x1, 0xFF}}, 3, period, {214, 113, 113}},
    {"slide_down_stops_at_c1", {{0, 1, 428, 0x2, 0xFF}}, 3, period, {428, 683, 856}},
    // protracker: the ends are those of finetune 0 at every finetune. C-1 at -8 is
    // 907: the first slide down, even by 0, lands on 856.
    {"slide_down_from_c1_at_finetune_minus_8_lands_on_856",
     {{0, 5, 856, 0x2, 0x00}},
     3,
     period,
     {907, 856, 856}},
    {"fine_slide_down_from_c1_at_finetune_minus_8",
     {{0, 5, 856, 0xE, 0x21}, {1, 0, 0, 0xE, 0x21}},
     1,
     period,
     {856, 856}},
    // B-3 at -8 is 120: a slide up passes it to 113.
    {"slide_up_at_finetune_minus_8_reaches_113", {{0, 5, 113, 0x1, 0x04}}, 4, period, {120, 116, 113, 113}},
    // B-3 at +7 is 108, above the top: the first slide up, even by 0, brings it down to 113.
    {"slide_up_from_b3_at_finetune_plus_7_falls_to_113",
     {{0, 6, 113, 0x1, 0x00}},
     3,
     period,
     {108, 113, 113}},
    // ---- 3xx tone portamento: the note becomes a target, xx remembered.
    {"tone_portamento_slides_to_the_note_and_stops_on_it",
     {{0, 1, 428, 0, 0}, {1, 0, 214, 0x3, 0x28}, {2, 0, 0, 0x3, 0x00}, {3, 0, 0, 0x3, 0x00}},
     4,
     period,
     {428, 428, 428, 428, 428, 388, 348, 308, 308, 268, 228, 214, 214, 214, 214, 214}},
    // E3x: glissando rounds what is sent to the note at or above it in pitch.
    {"glissando_rounds_the_portamento_to_notes",
     {{0, 1, 428, 0xE, 0x31}, {1, 0, 214, 0x3, 0x28}},
     4,
     period,
     {428, 428, 428, 428, 428, 381, 339, 302}},
    // protracker: the target of a negative finetune is looked up one note lower: D-2 at -8 is 404.
    {"tone_portamento_target_at_a_negative_finetune",
     {{0, 5, 428, 0, 0}, {1, 0, 381, 0x3, 0xFF}},
     2,
     period,
     {453, 453, 453, 404}},
    // protracker: B-3 as a target at a negative finetune: the scan for 113 passes
    // every note of the row to its closing 0, and one lower is the row's own
    // B-3 (120 at -8), not A#3 (127) as for the notes below it.
    {"tone_portamento_to_b3_at_finetune_minus_8_reaches_its_b3",
     {{0, 5, 214, 0, 0}, {1, 0, 113, 0x3, 0xFF}},
     2,
     period,
     {226, 226, 226, 120}},
    {"tone_portamento_to_a_sharp_3_at_finetune_minus_8_stops_a_note_lower",
     {{0, 5, 214, 0, 0}, {1, 0, 120, 0x3, 0xFF}},
     2,
     period,
     {226, 226, 226, 127}},
    // ---- 4xy vibrato: speed x x 4 positions a tick, depth y; not on a row's first tick.
    {"vibrato_swings_from_the_second_tick",
     {{0, 1, 428, 0x4, 0x48}},
     6,
     period,
     {428, 428, 434, 439, 442, 443}},
    // E42 square, and protracker: E43 random plays as the square.
    {"vibrato_square_waveform",
     {{0, 1, 428, 0xE, 0x42}, {1, 0, 0, 0x4, 0x48}},
     3,
     period,
     {428, 428, 428, 428, 443, 443}},
    {"vibrato_random_waveform_plays_as_the_square",
     {{0, 1, 428, 0xE, 0x43}, {1, 0, 0, 0x4, 0x48}},
     3,
     period,
     {428, 428, 428, 428, 443, 443}},
    // E41 ramp down: k x 8 added to the period (k = position / 4 mod 32) on the
    // first half, 255 - k x 8 taken off on the second; depth 8: x 8 / 128.
    {"vibrato_ramp_down_falls_in_pitch_then_jumps_up",
     {{0, 1, 428, 0xE, 0x41}, {1, 0, 0, 0x4, 0x88}},
     7,
     period,
     {428, 428, 428, 428, 428, 428, 428,    // E41 row
      428, 428, 432, 436, 440, 413, 417}},  // positions 0, 32, 64, 96, 128, 160
    // A note restarts the vibrato at position 0 (E40..E43)...
    {"vibrato_restarts_on_a_new_note",
     {{0, 1, 428, 0x4, 0x88}, {1, 1, 428, 0x4, 0x00}},
     3,
     period,
     {428, 428, 439, 428, 428, 439}},  // sine 0, then 180 x 8 / 128 at position 32
    // ...but not with E44..E47: the next note goes on from position 64.
    {"vibrato_keeps_its_position_across_notes_after_e44",
     {{0, 1, 428, 0xE, 0x44}, {1, 1, 428, 0x4, 0x88}, {2, 1, 428, 0x4, 0x00}},
     3,
     period,
     {428, 428, 428, 428, 428, 439, 428, 443, 439}},  // positions 0, 32; 64, 96
    // A tone portamento's note is no new note: the position goes on.
    {"vibrato_goes_on_across_a_tone_portamento_note",
     {{0, 1, 428, 0x4, 0x88}, {1, 0, 428, 0x3, 0x01}, {2, 0, 0, 0x4, 0x00}},
     3,
     period,
     {428, 428, 439, 428, 428, 428, 428, 443, 439}},  // positions 0, 32; (3xx row); 64, 96
    // protracker: a delayed note is no new note for the vibrato either: it goes on
    // from position 64 after the note starts on tick 1 (a restart would give
    // 428, 439 on row 2).
    {"vibrato_goes_on_across_a_delayed_note",
     {{0, 1, 428, 0x4, 0x88}, {1, 1, 428, 0xE, 0xD1}, {2, 0, 0, 0x4, 0x00}},
     3,
     period,
     {428, 428, 439, 439, 428, 428, 428, 443, 439}},
    // protracker: a row's first tick sends the period back only after an empty cell
    // or through its own note or effect; Cxx and Exy without a note send
    // none, so the vibrato's last offset stays (Cxx sends it from tick 1).
    {"after_a_vibrato_row_a_set_volume_keeps_the_offset_on_its_first_tick",
     {{0, 1, 428, 0x4, 0x88}, {1, 0, 0, 0xC, 0x20}},
     3,
     period,
     {428, 428, 439, 439, 428, 428}},
    {"after_a_vibrato_row_an_e_command_keeps_the_offset",
     {{0, 1, 428, 0x4, 0x88}, {1, 0, 0, 0xE, 0x00}},
     3,
     period,
     {428, 428, 439, 439, 439, 439}},
    {"after_a_vibrato_row_an_empty_row_sends_the_period",
     {{0, 1, 428, 0x4, 0x88}},
     3,
     period,
     {428, 428, 439, 428, 428, 428}},
    // protracker: the next row's other effects put the note's own period back.
    {"after_a_vibrato_row_other_effects_send_the_notes_period",
     {{0, 1, 428, 0x4, 0x48}, {1, 0, 0, 0xA, 0x01}},
     3,
     period,
     {428, 428, 434, 428, 428, 428}},
    // ---- 5xy, 6xy: the slide or vibrato goes on beside a volume slide.
    {"portamento_and_volume_slide",
     {{0, 1, 428, 0, 0}, {1, 0, 214, 0x3, 0x28}, {2, 0, 0, 0x5, 0x02}},
     4,
     volume,
     {40, 40, 40, 40, 40, 40, 40, 40, 40, 38, 36, 34}},
    {"portamento_goes_on_beside_the_volume_slide",
     {{0, 1, 428, 0, 0}, {1, 0, 214, 0x3, 0x28}, {2, 0, 0, 0x5, 0x02}},
     4,
     period,
     {428, 428, 428, 428, 428, 388, 348, 308, 308, 268, 228, 214}},
    {"vibrato_and_volume_slide",
     {{0, 1, 428, 0x4, 0x48}, {1, 0, 0, 0x6, 0x02}},
     3,
     volume,
     {40, 40, 40, 40, 38, 36}},
    // ---- 7xy tremolo: depth y x 2 in volume steps (waveform x depth / 64), 0..64.
    {"tremolo_swings_the_volume_within_0_to_64",
     {{0, 1, 428, 0x7, 0x48}},
     6,
     volume,
     {40, 40, 52, 62, 64, 64}},
    {"tremolo_square_waveform",
     {{0, 1, 428, 0xE, 0x72}, {1, 0, 0, 0x7, 0x44}},
     3,
     volume,
     {40, 40, 40, 40, 55, 55}},
    // protracker: the ramp's half follows the vibrato's position (0 here), not the
    // tremolo's: the vibrato stays at position 0, the rising half k x 8, so
    // at tremolo position 180 (k = 13) the volume falls by 13 x 8 x 4 / 64 = 6.
    {"tremolo_ramp_takes_its_half_from_the_vibrato_position",
     {{0, 1, 428, 0xE, 0x71}, {1, 0, 0, 0x7, 0xF4}},
     5,
     volume,
     {40, 40, 40, 40, 40, 40, 40, 47, 55, 34}},  // positions 0, 60, 120, 180
    // ---- 9xx sample offset, 256 bytes a unit.
    // protracker: with a note the offset is added before and after the note starts:
    // it plays from 512 once, and the next note starts at 512 for 2 bytes.
    {"sample_offset_moves_the_start_and_twice_for_later_notes",
     {{0, 1, 428, 0x9, 0x02}, {1, 0, 428, 0, 0}},
     1,
     playing,
     {10512, 10512}},
    {"sample_offset_moves_the_start_and_twice_for_later_notes_lengths",
     {{0, 1, 428, 0x9, 0x02}, {1, 0, 428, 0, 0}},
     1,
     playlen,
     {488, 2}},
    // protracker: past the sample's end: one word, then the repeat.
    {"sample_offset_past_the_end_plays_one_word", {{0, 3, 428, 0x9, 0x01}}, 1, playlen, {2}},
    // ---- Axy volume slide, on every tick but the first.
    {"volume_slide_down", {{0, 1, 428, 0xA, 0x02}}, 4, volume, {40, 38, 36, 34}},
    {"volume_slide_up", {{0, 1, 428, 0xA, 0x30}}, 4, volume, {40, 43, 46, 49}},
    // ---- Cxx set volume, at most 64.
    {"set_volume_limits_to_64", {{0, 1, 428, 0xC, 0x20}, {1, 0, 0, 0xC, 0x50}}, 1, volume, {32, 64}},
    // ---- E5x finetune: applies to the note beside it.
    {"finetune_applies_to_its_note", {{0, 1, 428, 0xE, 0x51}}, 1, period, {425}},
    // ---- E9x retrigger: ticks 0, x, 2x... protracker: not again on a note's first tick.
    {"retrigger_with_a_note", {{0, 1, 428, 0xE, 0x93}}, 6, started, {1, 0, 0, 1, 0, 0}},
    // ---- ECx note cut at tick x: volume 0.
    {"note_cut", {{0, 1, 428, 0xE, 0xC2}}, 4, volume, {40, 40, 0, 0}},
    // protracker: the restart sends the channel's own period: the vibrato's offset
    // (+11 at position 32), kept by an Exy row, is gone from its tick 0.
    {"retrigger_without_a_note_sends_the_channels_period",
     {{0, 1, 428, 0x4, 0x88}, {1, 0, 0, 0xE, 0x93}},
     3,
     period,
     {428, 428, 439, 428, 428, 428}},
    // ---- EDx note delay: the note starts on tick x.
    {"note_delay_starts_the_note_on_its_tick",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD2}},
     4,
     started,
     {1, 0, 0, 0, 0, 0, 1, 0}},
    {"note_delay_sends_the_period_on_its_tick",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD2}},
     4,
     period,
     {428, 428, 428, 428, 428, 428, 214, 214}},
    // protracker: the sample number beside it sets its volume at once.
    {"note_delay_takes_the_samples_volume_at_once",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD2}},
     4,
     volume,
     {40, 40, 40, 40, 20, 20, 20, 20}},
    // protracker: a delay at or past the speed never fires; the next row sends the
    // delayed note's period to the old sample: an empty cell on its first
    // tick, a Cxx (which sends none then) from its second.
    {"note_delay_past_the_speed_then_an_empty_row",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD5}},
     4,
     period,
     {428, 428, 428, 428, 428, 428, 428, 428, 214, 214, 214, 214}},
    {"note_delay_past_the_speed_then_a_set_volume",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD5}, {2, 0, 0, 0xC, 0x20}},
     4,
     period,
     {428, 428, 428, 428, 428, 428, 428, 428, 428, 214, 214, 214}},
    {"note_delay_past_the_speed_then_an_empty_row_restarts_nothing",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD5}},
     4,
     started,
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // protracker: a delay at or past the speed never fires.
    {"note_delay_past_the_speed_never_starts",
     {{0, 1, 428, 0, 0}, {1, 3, 214, 0xE, 0xD5}},
     4,
     started,
     {1, 0, 0, 0, 0, 0, 0, 0}},
    // ---- EEx row delay. protracker: each repetition's first tick runs the running
    // effects (a volume slide) and the first-tick ones again (a fine slide).
    {"row_delay_repeats_fine_slides",
     {{0, 1, 428, 0xE, 0x12}, {0, 0, 0, 0xE, 0xE1, 1}},
     2,
     period,
     {426, 426, 424, 424}},
    {"row_delay_slides_on_a_repetitions_first_tick",
     {{0, 1, 428, 0xA, 0x02}, {0, 0, 0, 0xE, 0xE1, 1}},
     2,
     volume,
     {40, 38, 36, 34}},
    // With a break beside it the repetitions play the row's own effects
    // (the slide goes on from each repetition's tick 0), then the target
    // row is skipped: row 3's sample (volume 20) is never taken.
    {"row_delay_with_a_break_slides_through_and_skips_the_target",
     {{0, 1, 428, 0xA, 0x02}, {0, 0, 0, 0xE, 0xE1, 1}, {0, 0, 0, 0xD, 0x03, 2}, {3, 3, 214, 0, 0}},
     2,
     volume,
     {40, 38, 36, 34, 34, 34}},
    // ---- Fxx tempo: 110250 / tempo samples a tick, from the tick after the
    // one that set it (the timer's count under way ends first), the song's
    // first tick included: it runs at 125.
    {"tempo_changes_the_tick_from_the_next_tick", {{1, 0, 0, 0xF, 0x40}}, 2, ticklen, {882, 882, 882, 1722}},
    {"tempo_on_the_first_row_from_the_second_tick", {{0, 0, 0, 0xF, 0x20}}, 2, ticklen, {882, 3445, 3445}},
    // ---- Samples and their loops.
    // protracker: a sample number without a note sets the volume at once...
    {"sample_number_without_a_note_sets_the_volume_at_once",
     {{0, 1, 428, 0xC, 0x10}, {1, 3, 0, 0, 0}},
     1,
     volume,
     {16, 20}},
    // ...and its repeat follows when the playing block ends, the voice not
    // restarted: a one-shot's, a silent word.
    {"sample_number_without_a_note_becomes_the_repeat",
     {{0, 2, 428, 0, 0}, {1, 3, 0, 0, 0}},
     1,
     repeat,
     {20200, 0}},
    {"sample_number_of_a_looped_sample_without_a_note_becomes_the_repeat",
     {{0, 1, 428, 0, 0}, {1, 4, 0, 0, 0}},
     1,
     repeat,
     {0, 40000}},
    {"sample_number_without_a_note_leaves_the_playing_block",
     {{0, 2, 428, 0, 0}, {1, 3, 0, 0, 0}},
     1,
     playing,
     {20000, 20000}},
    // protracker: a loop not at 0 ends a note's first block at the loop's end; a loop at 0 plays the whole
    // sample.
    {"a_note_plays_up_to_its_loops_end", {{0, 2, 428, 0, 0}, {1, 4, 428, 0, 0}}, 1, playlen, {600, 1000}},
    {"a_loop_is_the_repeat", {{0, 2, 428, 0, 0}, {1, 4, 428, 0, 0}}, 1, replen, {400, 400}},
    // protracker: no loop: the sample's first two bytes are the repeat, cleared at
    // load: a silent word (the sample's own bytes are not zeros here).
    {"without_a_loop_a_silent_word_repeats", {{0, 1, 428, 0, 0}}, 1, repeat, {0}},
    {"without_a_loop_the_repeat_is_two_bytes", {{0, 1, 428, 0, 0}}, 1, replen, {2}},
    // ---- Where players disagree, as ProTracker does it.
    // A sample number without a note after a looped sample names a one-shot:
    // its loop block plays to its end, then the one-shot's (silent) first two
    // bytes over and over; from then on the channel is silent until a note,
    // a looped sample named later is not heard.
    {"swap_to_a_one_shot_then_back_to_a_looped_sample_stays_silent",
     {{0, 2, 428, 0, 0}, {1, 3, 0, 0, 0}, {5, 2, 0, 0, 0}, {7, 0, 428, 0, 0}},
     1,
     playing,
     {20000, 20000, 20000, 20000, 0, 0, 0, 20000, 20000}},  // 600 bytes at 165.7 a tick; the note on row 7
    {"swap_to_a_one_shot_then_back_to_a_looped_sample_lengths",
     {{0, 2, 428, 0, 0}, {1, 3, 0, 0, 0}, {5, 2, 0, 0, 0}, {7, 0, 428, 0, 0}},
     1,
     playlen,
     {600, 600, 600, 600, 2, 2, 2, 600, 600}},
    // A one-shot that has ended keeps its channel silent: a looped sample
    // named afterwards is not heard, a note of it is.
    {"swap_after_a_one_shot_ended_is_not_heard",
     {{0, 3, 428, 0, 0}, {2, 2, 0, 0, 0}, {4, 0, 428, 0, 0}},
     1,
     playlen,
     {100, 2, 2, 2, 600}},
    // A sample number beside a note that a tone portamento (3xx, 5xy) keeps
    // from starting, after a one-shot has ended: the new sample's loop
    // follows the silent word (ProTracker's recording plays it).
    {"swap_beside_a_tone_portamento_after_a_one_shot_ended_is_heard",
     {{0, 3, 428, 0, 0}, {2, 2, 428, 0x3, 0x01}},
     1,
     playing,
     {30000, 0, 0, 20200, 20200}},
    {"swap_beside_a_tone_portamento_and_volume_slide_after_a_one_shot_ended_is_heard",
     {{0, 3, 428, 0, 0}, {2, 2, 428, 0x5, 0x01}},
     1,
     playing,
     {30000, 0, 0, 20200, 20200}},
    {"swap_beside_a_tone_portamento_after_a_one_shot_ended_loops",
     {{0, 3, 428, 0, 0}, {2, 2, 428, 0x3, 0x01}},
     1,
     playlen,
     {100, 2, 2, 400, 400}},
    // ---- The PC trackers' rules beside the Amiga's (C-4 is 107, B-4 56).
    // A note above B-3 plays as written; by the Amiga's rules at B-3.
    {"amiga_a_note_above_b3_plays_b3", {{0, 1, 107, 0, 0}}, 1, heard, {113}, tracker_rules::amiga},
    {"pc_a_note_above_b3_plays_as_written", {{0, 1, 107, 0, 0}}, 1, heard, {107}, tracker_rules::pc},
    // A tempo command: from the next tick on the Amiga, at once on the PC.
    {"amiga_a_new_tempo_counts_from_the_next_tick",
     {{0, 1, 428, 0xF, 0x90}},
     3,
     ticklen,
     {882, 765, 765},
     tracker_rules::amiga},
    {"pc_a_new_tempo_counts_from_its_own_tick",
     {{0, 1, 428, 0xF, 0x90}},
     3,
     ticklen,
     {765, 765, 765},
     tracker_rules::pc},
    // Slides stop at 113 on the Amiga, at B-5 (28) on the PC.
    {"amiga_a_slide_up_stops_at_113",
     {{0, 1, 214, 0x1, 0xFF}},
     3,
     heard,
     {214, 113, 113},
     tracker_rules::amiga},
    {"pc_a_slide_up_stops_at_b5", {{0, 1, 214, 0x1, 0xFF}}, 3, heard, {214, 28, 28}, tracker_rules::pc},
    // An arpeggio an octave up from B-3: past the Amiga's table into the
    // next finetune row (477), on the PC to B-4.
    {"amiga_an_arpeggio_past_b3_reads_on_through_the_table",
     {{0, 1, 113, 0x0, 0xC0}},
     3,
     period,
     {113, 477, 113},
     tracker_rules::amiga},
    {"pc_an_arpeggio_past_b3_plays_the_note_above",
     {{0, 1, 113, 0x0, 0xC0}},
     3,
     period,
     {113, 56, 113},
     tracker_rules::pc},
    // A tone portamento to C-4: no target on the Amiga (the note is past the
    // row's end), C-4 itself on the PC.
    {"amiga_a_tone_portamento_to_c4_does_not_move",
     {{0, 1, 214, 0, 0}, {1, 0, 107, 0x3, 0xFF}},
     1,
     period,
     {214, 214, 214},
     tracker_rules::amiga},
    {"pc_a_tone_portamento_to_c4_reaches_it",
     {{0, 1, 214, 0, 0}, {1, 0, 107, 0x3, 0xFF}},
     2,
     period,
     {214, 214, 214, 107},
     tracker_rules::pc},
    // ---- Periods between the whole ones. At finetune -3 the C-1..B-1 octave
    // is C-1 875, A#1 491; ProTracker's table has C-2 437, A#2 245, C-3 219.
    // By the PC trackers' rules the octaves above are those periods halved
    // in quarter periods (Amiga period x 4): C-2 437.5 (1750), A#2 245.5
    // (982), C-3 218.75 (875), C-4 109.375 truncated to 109.25 (437); by the
    // Amiga's rules the table's whole periods. One row a tick.
    {"pc_octaves_above_b1_at_finetune_minus_3_keep_the_fraction",
     {{0, 9, 856, 0, 0}, {1, 9, 428, 0, 0}, {2, 9, 240, 0, 0}, {3, 9, 214, 0, 0}, {4, 9, 107, 0, 0}},
     1,
     heard4,
     {3500, 1750, 982, 875, 437},
     tracker_rules::pc},
    {"amiga_octaves_above_b1_at_finetune_minus_3_play_the_tables_whole_periods",
     {{0, 9, 856, 0, 0}, {1, 9, 428, 0, 0}, {2, 9, 240, 0, 0}, {3, 9, 214, 0, 0}},
     1,
     heard4,
     {4 * 875, 4 * 437, 4 * 245, 4 * 219},
     tracker_rules::amiga},
    // At finetune 0 the PC trackers play the table's own periods: B-2 226
    // and B-3 113, not B-1 453 halved (226.5) and quartered (113.25).
    {"pc_octaves_above_b1_at_finetune_0_play_the_tables_whole_periods",
     {{0, 1, 226, 0, 0}, {1, 1, 113, 0, 0}},
     1,
     heard4,
     {4 * 226, 4 * 113},
     tracker_rules::pc},
    // Slides move by whole periods and keep the fraction: 437.5 down to 435.5..
    {"pc_a_slide_up_keeps_the_fraction",
     {{0, 9, 428, 0x1, 0x02}},
     3,
     heard4,
     {1750, 1742, 1734},
     tracker_rules::pc},
    {"pc_a_slide_down_keeps_the_fraction",
     {{0, 9, 214, 0x2, 0x03}},
     3,
     heard4,
     {875, 887, 899},
     tracker_rules::pc},
    {"amiga_a_slide_up_from_the_tables_whole_period",
     {{0, 9, 428, 0x1, 0x02}},
     3,
     heard4,
     {4 * 437, 4 * 435, 4 * 433},
     tracker_rules::amiga},
    // ...as do the fine slides, and the period the channel keeps.
    {"pc_fine_slides_keep_the_fraction",
     {{0, 9, 214, 0xE, 0x12}, {1, 0, 0, 0xE, 0x25}},
     1,
     heard4,
     {867, 887},
     tracker_rules::pc},
    // Vibrato swings whole periods around the note's period: 0, 0, 6, 11, 14,
    // 15 at speed 4, depth 8 (as vibrato_swings_from_the_second_tick).
    {"pc_vibrato_swings_around_the_fraction",
     {{0, 9, 428, 0x4, 0x48}},
     6,
     heard4,
     {1750, 1750, 1750 + 24, 1750 + 44, 1750 + 56, 1750 + 60},
     tracker_rules::pc},
    // A tone portamento's target keeps its fraction: C-2 (437.5) to C-3
    // (218.75) by 128 periods a tick reaches 218.75 exactly.
    {"pc_a_tone_portamento_reaches_the_fractional_target",
     {{0, 9, 428, 0, 0}, {1, 0, 214, 0x3, 0x80}},
     3,
     heard4,
     {1750, 1750, 1750, 1750, 1750 - 512, 875},
     tracker_rules::pc},
    // An arpeggio an octave up from C-2 plays C-3 at its fraction; by the
    // Amiga's rules the table's C-3.
    {"pc_an_arpeggio_plays_the_fractional_notes",
     {{0, 9, 428, 0x0, 0xC0}},
     3,
     heard4,
     {1750, 875, 1750},
     tracker_rules::pc},
    {"amiga_an_arpeggio_plays_the_tables_whole_notes",
     {{0, 9, 428, 0x0, 0xC0}},
     3,
     heard4,
     {4 * 437, 4 * 219, 4 * 437},
     tracker_rules::amiga},
    // A swap before the one-shot has ended is heard when it ends.
    {"swap_while_a_one_shot_plays_is_heard_when_it_ends",
     {{0, 7, 428, 0, 0}, {1, 2, 0, 0, 0}},
     1,
     repeat,
     {0, 20200}},
    // A one-shot named after a one-shot has ended: its repeat is silent too,
    // so nothing is heard (the voice goes on over a zero word).
    {"swap_to_a_one_shot_after_a_one_shot_ended_is_silent",
     {{0, 3, 428, 0, 0}, {2, 1, 0, 0, 0}},
     1,
     playing,
     {30000, 0, 0, 0}},
    // E9x beside a sample number without a note: the new sample starts at
    // once (tick 0), at the period in force (not retuned to its finetune).
    {"retrigger_beside_a_sample_number_starts_the_new_sample",
     {{0, 2, 428, 0, 0}, {1, 5, 0, 0xE, 0x93}},
     3,
     playing,
     {20000, 20000, 20000, 50000, 50000, 50000}},
    {"retrigger_beside_a_sample_number_keeps_the_period",
     {{0, 2, 428, 0, 0}, {1, 5, 0, 0xE, 0x93}},
     3,
     period,
     {428, 428, 428, 428, 428, 428}},
    // Moved from the demo's replayer: E1y/E2y by y on a row's first tick.
    {"fine_slides_move_by_y",
     {{0, 1, 428, 0xE, 0x1F}, {1, 0, 0, 0xE, 0x25}, {2, 1, 113, 0xE, 0x1F}},
     1,
     period,
     {413, 418, 113}},  // down 15, up 5, then held at B-3
    // EAy/EBy: by y, within 0..64.
    {"fine_volume_moves_by_y_within_0_to_64",
     {{0, 1, 428, 0xE, 0xBF},
      {1, 0, 0, 0xE, 0xBF},
      {2, 0, 0, 0xE, 0xBF},
      {3, 0, 0, 0xE, 0xAF},
      {4, 0, 0, 0xE, 0xAF},
      {5, 0, 0, 0xE, 0xAF},
      {6, 0, 0, 0xE, 0xAF},
      {7, 0, 0, 0xE, 0xAF}},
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

// E6x and Dxx on one row: the break leaves at once and the loop's counter
// stays where E6x left it (2), so the next E6x counts on from there.
TEST_F(ProTrackerReplayer, a_pattern_break_beside_a_loop_end_leaves_and_keeps_the_counter) {
  fx::module m(4, 2);
  m.songlen = 2;
  m.order[1] = 1;
  m.samples[1].length = 1000;
  m.cell(0, 0, 3, 0, 0, 0xF, 1);     // speed 1: a row a tick
  m.cell(0, 1, 0, 0, 0, 0xE, 0x62);  // loop back to row 0 twice...
  m.cell(0, 1, 1, 0, 0, 0xD, 0x00);  // ...but the break leaves: order 1 row 0
  m.cell(1, 1, 0, 0, 0, 0xE, 0x63);  // counts on from 2: back to row 0 once
  load(m);
  EXPECT_EQ(rows(7), (std::vector<int>{0, 1, 100, 101, 100, 101, 102}));
}

// The Soundtrackers' speed command: the parameter's low nibble, 0 doing
// nothing; no tempo command and no Exy (a row delay here) yet.
TEST_F(ProTrackerReplayer, soundtracker_rules_take_the_speeds_low_nibble_and_no_extended_commands) {
  struct {
    int cmd, par;
    tracker_rules rules;
    std::vector<int> rows;  // row played on each of 8 ticks
  } cases[] = {
      {0xF, 0x12, tracker_rules::soundtracker, {0, 0, 1, 1, 2, 2, 3, 3}},  // speed 2
      {0xF, 0x12, tracker_rules::amiga, {0, 0, 0, 0, 0, 0, 0, 0}},         // speed 18
      {0xF, 0x20, tracker_rules::soundtracker, {0, 0, 0, 0, 0, 0, 1, 1}},  // nothing: speed 6
      {0xE, 0xE1, tracker_rules::soundtracker, {0, 0, 0, 0, 0, 0, 1, 1}},  // no row delay
      {0xE, 0xE1, tracker_rules::amiga, {0, 0, 0, 0, 0, 0, 0, 0}},         // the row twice
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.par + 256 * int(c.rules));
    fx::module m(4, 1);
    m.samples[1].length = 1000;
    m.cell(0, 0, 0, 1, 428, c.cmd, c.par);
    load(m, c.rules);
    EXPECT_EQ(rows(8), c.rows);
  }
}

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

namespace {

// Which tracker's rules a module's own evidence names.
TEST(TrackerRules, the_format_id_and_the_notes_name_the_tracker) {
  struct {
    const char *id;
    int channels;
    int period;  // of the one note, on row 5 of the last channel
    tracker_rules rules;
  } cases[] = {
      {"M.K.", 4, 428, tracker_rules::amiga},  // what ProTracker writes
      {"M!K!", 4, 113, tracker_rules::amiga},  // B-3: still in range
      {"FLT4", 4, 856, tracker_rules::amiga},  // C-1
      {"FLT8", 8, 428, tracker_rules::amiga}, {"OCTA", 8, 428, tracker_rules::amiga},
      {"M.K.", 4, 107, tracker_rules::pc},   // C-4: ProTracker cannot write it
      {"M.K.", 4, 1712, tracker_rules::pc},  // C-0
      {"4CHN", 4, 428, tracker_rules::pc},   // ids only PC trackers write
      {"6CHN", 6, 428, tracker_rules::pc},    {"8CHN", 8, 428, tracker_rules::pc},
      {"16CH", 16, 428, tracker_rules::pc},   {"2CHN", 2, 428, tracker_rules::pc},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.period));
    fx::module m(c.channels, 2);
    std::memcpy(m.id, c.id, 4);
    m.songlen = 1;  // pattern 1 is stored but not played: its notes count too
    m.order[1] = 1;
    m.cell(1, 5, c.channels - 1, 1, c.period, 0, 0);
    std::vector<uint8_t> b = m.bytes();
    parsed_module p;
    ASSERT_STREQ(parse_module(b.data(), b.size(), p), "");
    const rules_evidence e = tracker_rules_of(reinterpret_cast<const uint8_t *>(c.id), p);
    EXPECT_EQ(e.rules, c.rules);
    EXPECT_STRNE(e.why, "");
  }
}

}  // namespace
