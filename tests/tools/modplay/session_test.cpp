// The module player's session: reading and checking files, --info, the
// song's length and end, and the two readings, on tiny modules built in code.
#include "tools/modplay/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "music/demo_player.h"
#include "music/modformat.h"
#include "music/protracker_reading.h"
#include "tools/modplay/modplay_fixture.h"

namespace {

using namespace modplay_test;

class Modplay : public ::testing::Test {
 protected:
  void SetUp() override { fx::fresh_mixing(); }
  // m as a file read back through read_module.
  module_file file(const fx::module &m, const char *name = "tiny.mod") {
    module_file f;
    EXPECT_EQ(read_module(write_file(name, m.bytes()), f), "");
    return f;
  }
  // Renders the loaded module to its end; returns the samples (frames of
  // output_channels() samples).
  std::vector<int16_t> render_all(render_state &st) {
    std::vector<int16_t> pcm;
    int16_t block[2 * 5000];  // not a multiple of the tick: blocks end inside ticks
    while (!st.ended) {
      const int n = render_some(st, block, 5000) * output_channels();
      pcm.insert(pcm.end(), block, block + n);
    }
    return pcm;
  }
};

// ---- Song length and song end ----------------------------------------------

TEST_F(Modplay, one_pattern_at_speed_6_lasts_384_ticks_of_882_samples_in_both_readings) {
  const module_file f = file(tiny());
  for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
    SCOPED_TRACE(reading_name(kind));
    const song_length len = measure_song(f, kind, 0);
    EXPECT_EQ(len.ticks, 64 * 6);
    EXPECT_EQ(len.samples, 64 * row6);
    EXPECT_EQ(len.position_start[0], 0);
    EXPECT_EQ(len.position_start[1], -1);
  }
}

TEST_F(Modplay, rendering_gives_as_many_samples_as_the_measured_length) {
  fx::module m = tiny(2, 2);
  m.cell(1, 10, 2, 0, 0, 0xF, 0x40);  // tempo 64 from order 1 row 10
  const module_file f = file(m);
  const song_length len = measure_song(f, reading_kind::protracker, 0);
  ASSERT_TRUE(load_module(f, reading_kind::protracker, 0));
  render_state st;
  const std::vector<int16_t> pcm = render_all(st);
  EXPECT_EQ(int64_t(pcm.size()), len.samples * output_channels());
  EXPECT_EQ(st.played.load(), len.samples);
  EXPECT_EQ(st.ticks, len.ticks);
  EXPECT_EQ(len.position_start[1], 64 * row6);
}

TEST_F(Modplay, tick_length_follows_the_tempo_by_default_and_stays_882_as_the_demo) {
  struct {
    int tempo;
    int64_t tick;  // 110250 / tempo, truncated
  } cases[] = {{125, 882}, {0x7D, 882}, {32, 3445}, {64, 1722}, {255, 432}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tempo);
    fx::module m = tiny();
    m.cell(0, 0, 1, 0, 0, 0xF, c.tempo);
    const module_file f = file(m);
    // The tick that read the tempo still runs at 125: the new one from the next.
    EXPECT_EQ(measure_song(f, reading_kind::protracker, 0).samples, 882 + (64 * 6 - 1) * c.tick);
    EXPECT_EQ(measure_song(f, reading_kind::demo, 0).samples, 64 * row6);
  }
}

TEST_F(Modplay, a_backward_jump_ends_the_song_at_the_row_already_played) {
  fx::module m = tiny(3, 3);
  m.cell(1, 10, 3, 0, 0, 0xB, 0x00);  // order 1 row 10: back to order 0
  const module_file f = file(m);
  const song_length len = measure_song(f, reading_kind::protracker, 0);
  EXPECT_EQ(len.samples, (64 + 11) * row6);  // order 0, then rows 0..10 of order 1
  EXPECT_EQ(len.position_start[2], -1);
}

TEST_F(Modplay, a_start_inside_a_song_ends_where_that_song_ends) {
  fx::module m = tiny(3, 3);
  m.cell(1, 10, 3, 0, 0, 0xB, 0x00);
  const module_file f = file(m);
  const song_length len = measure_song(f, reading_kind::protracker, 1);
  // Order 1 rows 0..10; its jump back to order 0 goes into rows the song
  // played before order 1, so the song ends there (before: order 0 played
  // as if new, and the song ended only at order 1 row 0 again).
  EXPECT_EQ(len.samples, 11 * row6);
  EXPECT_EQ(len.position_start[1], 0);
  EXPECT_EQ(len.position_start[0], -1);
}

TEST_F(Modplay, songs_start_at_the_order_positions_no_earlier_song_reaches) {
  const module_file f = file(four_songs());
  for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
    SCOPED_TRACE(reading_name(kind));
    const song_list songs = find_songs(f, reading{kind});
    EXPECT_EQ(songs.first, (std::vector<int>{0, 2, 3, 5}));
    const int owner[] = {0, 0, 1, 2, 2, 3};
    for (int k = 0; k < 6; k++) EXPECT_EQ(songs.owner[k], owner[k]) << "order " << k;
    const std::vector<song_summary> lengths = measure_songs(f, reading{kind});
    ASSERT_EQ(lengths.size(), 4u);
    for (size_t k = 0; k < 4; k++) {
      EXPECT_EQ(lengths[k].first, songs.first[k]);
      EXPECT_EQ(lengths[k].samples, four_songs_rows[k] * row6) << "song " << k;
    }
  }
}

TEST_F(Modplay, a_start_ends_with_the_song_that_first_reaches_it) {
  const module_file f = file(four_songs());
  struct {
    int start;
    int64_t samples;
    const char *why;
  } cases[] = {
      {0, 2 * 64 * row6, "song 0 whole"},
      {1, 64 * row6, "order 1 of song 0, then B00 into song 0's order 0"},
      {2, 11 * row6, "song 1, to its F00"},
      {3, 2 * 64 * row6, "song 2 whole, after the rows of songs 0 and 1"},
      {4, 64 * row6, "order 4 of song 2, then B03 into song 2's order 3"},
      {5, 64 * row6, "song 3, whose B01 leads into song 0's rows"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
      EXPECT_EQ(measure_song(f, kind, c.start).samples, c.samples) << reading_name(kind);
      // The render agrees with the measure.
      ASSERT_TRUE(load_module(f, kind, c.start));
      render_state st;
      render_all(st);
      EXPECT_EQ(st.played.load(), c.samples) << reading_name(kind);
    }
  }
}

TEST_F(Modplay, a_row_that_jumps_to_itself_ends_the_song_when_it_comes_back) {
  // Before: the row came back without a change of position or row, was not
  // seen as started again, and the song ran to the 60-minute bound.
  struct {
    const char *name;
    int row, cmd, par;
    int64_t rows;  // rows played before the song ends
  } cases[] = {
      {"B00 on row 0 of the only position", 0, 0xB, 0x00, 1},
      {"D05 on row 5 of the only position", 5, 0xD, 0x05, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fx::module m = tiny();
    m.cell(0, c.row, 1, 0, 0, c.cmd, c.par);
    const module_file f = file(m);
    for (reading_kind kind : {reading_kind::protracker, reading_kind::demo})
      EXPECT_EQ(measure_song(f, kind, 0).samples, c.rows * row6);
  }
}

TEST_F(Modplay, a_song_that_never_ends_stops_at_60_minutes_in_the_length_and_the_render) {
  // A pattern loop end that the jumps never let finish: the loop stays
  // active, so coming back to a row never counts as the song repeating.
  fx::module m = tiny(2, 2);
  m.cell(1, 3, 2, 0, 0, 0xE, 0x61);
  m.cell(0, 1, 2, 0, 0, 0xD, 0x01);
  m.cell(1, 0, 3, 0, 0, 0xB, 0x01);
  const module_file f = file(m);
  const song_length len = measure_song(f, reading_kind::protracker, 0);
  EXPECT_EQ(len.samples, longest_song);  // whole ticks of 882 up to 60 minutes
  EXPECT_EQ(len.ticks, longest_song / tick882);
  render_state st;
  ASSERT_TRUE(load_module(f, reading_kind::protracker, 0));
  static int16_t block[2 * 16384];  // stereo frames in the protracker reading
  int64_t rendered = 0;
  while (!st.ended) rendered += render_some(st, block, 16384);
  EXPECT_EQ(rendered, longest_song);
}

TEST_F(Modplay, the_song_wraps_past_the_order_list_once) {
  fx::module m = tiny(2, 1);  // pattern 0 twice: positions, not patterns, count
  const module_file f = file(m);
  EXPECT_EQ(measure_song(f, reading_kind::protracker, 0).samples, 128 * row6);
}

TEST_F(Modplay, a_pattern_loop_does_not_end_the_song) {
  fx::module m = tiny(2, 1);
  m.cell(0, 2, 1, 0, 0, 0xE, 0x60);  // loop start at row 2
  m.cell(0, 5, 1, 0, 0, 0xE, 0x62);  // rows 2..5 three times
  const module_file f = file(m);
  // Per position: rows 0, 1, then 2..5 three times, then 6..63.
  EXPECT_EQ(measure_song(f, reading_kind::protracker, 0).samples, 2 * (2 + 3 * 4 + 58) * row6);
}

TEST_F(Modplay, a_loop_ending_on_a_row_played_before_the_jump_back_still_ends_the_song_there) {
  fx::module m = tiny(2, 2);
  m.cell(0, 0, 1, 0, 0, 0xE, 0x60);
  m.cell(0, 1, 1, 0, 0, 0xE, 0x61);  // rows 0..1 twice
  m.cell(1, 0, 0, 0, 0, 0xB, 0x00);  // order 1 row 0 jumps back to order 0
  const module_file f = file(m);
  EXPECT_EQ(measure_song(f, reading_kind::protracker, 0).samples, (2 * 2 + 62 + 1) * row6);
}

TEST_F(Modplay, speed_0_plays_its_row_once_at_the_speed_before_and_ends_the_song) {
  fx::module m = tiny();
  m.cell(0, 0, 1, 0, 0, 0xF, 3);  // speed 3
  m.cell(0, 5, 1, 0, 0, 0xF, 0);  // rows 0..5, the last at speed 3
  const module_file f = file(m);
  for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
    SCOPED_TRACE(reading_name(kind));
    EXPECT_EQ(measure_song(f, kind, 0).ticks, 6 * 3);
  }
}

TEST_F(Modplay, fine_slides_move_by_y_by_default_and_by_1_as_the_demo) {
  constexpr reading_kind protracker = reading_kind::protracker, demo = reading_kind::demo;
  struct {
    int effect;  // Exy parameter
    reading_kind kind;
    int period, volume;  // after the first tick of row 1
  } cases[] = {
      {0x13, protracker, 428 - 3, 40}, {0x13, demo, 428 - 1, 40},  // E13: fine slide up 3
      {0x25, protracker, 428 + 5, 40}, {0x25, demo, 428 + 1, 40},  // E25: fine slide down 5
      {0xA4, protracker, 428, 44},     {0xA4, demo, 428, 41},      // EA4: fine volume up 4
      {0xB7, protracker, 428, 33},     {0xB7, demo, 428, 39},      // EB7: fine volume down 7
      {0x11, protracker, 428 - 1, 40}, {0x11, demo, 428 - 1, 40},  // y = 1: the same
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.effect << " " << reading_name(c.kind));
    fx::module m = tiny();
    m.cell(0, 0, 0, 1, 428, 0xC, 40);
    m.cell(0, 1, 0, 0, 0, 0xE, c.effect);
    ASSERT_TRUE(load_module(file(m), c.kind, 0));
    render_state st;
    int16_t out[2 * (6 * 882 + 1)];
    EXPECT_EQ(render_some(st, out, 6 * 882 + 1), 6 * 882 + 1);  // into row 1's first tick
    // The protracker reading has its own replayer; the demo reading the demo's.
    const bool own = c.kind == protracker;
    EXPECT_EQ(own ? protracker_channel_state(0).quarters / 4 : pt_curperiod[0], c.period);
    EXPECT_EQ(own ? protracker_channel_state(0).volume : pt_curvol[0], c.volume);
  }
}

TEST_F(Modplay, loop_plays_on_past_the_end_and_a_jump_moves_the_clock) {
  const module_file f = file(tiny(2, 1));
  const song_length len = measure_song(f, reading_kind::protracker, 0);
  ASSERT_TRUE(load_module(f, reading_kind::protracker, 0));
  render_state st;
  st.loop = true;
  std::vector<int16_t> buf(2 * (size_t(len.samples) + 10000));  // stereo frames
  EXPECT_EQ(render_some(st, buf.data(), int(buf.size() / 2)), int(buf.size() / 2));
  EXPECT_FALSE(st.ended);
  EXPECT_TRUE(jump_position(st, 1, len));
  EXPECT_EQ(st.played.load(), 64 * row6);
  EXPECT_FALSE(jump_position(st, 2, len));  // past the order list
}

TEST_F(Modplay, the_arrow_keys_move_by_one_order_position_from_the_one_playing_in_both_readings) {
  // Before: the keys asked the demo's replayer for the position, which in
  // the default reading is not playing (-1): every key restarted the song.
  const module_file f = file(tiny(4, 4));
  for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
    SCOPED_TRACE(reading_name(kind));
    const song_length len = measure_song(f, kind, 0);
    ASSERT_TRUE(load_module(f, kind, 0));
    render_state st;
    std::vector<int16_t> buf(2 * (size_t(len.position_start[1]) + 1));  // into order 1's first tick
    render_some(st, buf.data(), int(len.position_start[1]) + 1);
    ASSERT_EQ(st.position.load(), 1);
    struct {
      int by, position;  // key, then the order position its next tick plays
    } keys[] = {{+1, 2}, {+1, 3}, {-1, 2}, {-1, 1}, {-1, 0}};
    for (const auto &k : keys) {
      SCOPED_TRACE(k.position);
      ASSERT_TRUE(step_position(st, k.by, len));
      EXPECT_EQ(st.played.load(), len.position_start[k.position]);
      render_some(st, buf.data(), int(tick882));  // the target's first tick has started
      EXPECT_EQ(st.position.load(), k.position);
      EXPECT_EQ(st.row.load(), 0);
    }
    // Two keys before a tick plays: the second moves on from the first's target.
    ASSERT_TRUE(step_position(st, +1, len));
    ASSERT_TRUE(step_position(st, +1, len));
    render_some(st, buf.data(), int(tick882));
    EXPECT_EQ(st.position.load(), 2);
    ASSERT_TRUE(step_position(st, +1, len));
    EXPECT_FALSE(step_position(st, +1, len));  // past the last: the next file
  }
}

TEST_F(Modplay, bytes_the_loader_rejects_measure_0_and_render_nothing) {
  // Before: the result of loading was ignored, and such a module played 60
  // minutes of silence as a song.
  module_file f;
  f.path = "unchecked.mod";
  f.bytes.assign(500, 0);  // no header, not checked by read_module
  for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
    SCOPED_TRACE(reading_name(kind));
    EXPECT_FALSE(load_module(f, kind, 0));
    render_state st;
    int16_t out[2 * 100];
    EXPECT_EQ(render_some(st, out, 100), 0);
    EXPECT_TRUE(st.ended);
    const song_length len = measure_song(f, kind, 0);
    EXPECT_EQ(len.samples, 0);
    EXPECT_EQ(len.ticks, 0);
  }
}

// ---- Reading files -----------------------------------------------------------

TEST_F(Modplay, the_random_vibrato_waveform_is_the_same_on_every_load) {
  // Before: each load drew the next 64 values of the generator, so a module
  // sounded different when it came second on the command line.
  fx::module m = tiny();
  m.cell(0, 0, 0, 1, 428, 0xE, 0x43);  // vibrato waveform 3: random
  m.cell(0, 1, 0, 0, 0, 0x4, 0x8F);    // vibrato, speed 8, depth 15
  const module_file f = file(m, "random.mod");
  auto once = [&] {
    render_state st;
    EXPECT_TRUE(load_module(f, reading_kind::protracker, 0));
    return render_all(st);
  };
  const std::vector<int16_t> first = once();
  EXPECT_TRUE(once() == first);
}

TEST_F(Modplay, bad_files_are_named_by_what_is_wrong) {
  const std::vector<uint8_t> good = tiny().bytes();
  std::vector<uint8_t> unknown = good, binary = good;
  std::memcpy(&unknown[pt_mod_id_at], "ABCD", 4);
  std::memcpy(&binary[pt_mod_id_at], "\x01\x02\x03\x04", 4);
  std::vector<uint8_t> cut_patterns(good.begin(), good.begin() + pt_mod_header_size + 500);
  std::vector<uint8_t> cut_samples(good.begin(), good.end() - 1);
  mkdir((temp_dir() + "/dir.mod").c_str(), 0755);
  const std::string huge = write_file("huge.mod", good);
  std::filesystem::resize_file(huge, size_t(1) << 32);  // sparse: 4 GiB on no disk space
  struct {
    std::string path;
    std::string error;
  } cases[] = {
      {write_file("text.mod", std::vector<uint8_t>(100, 'x')),
       "not a module: 100 bytes, less than a module header (1084)"},
      {write_file("unknown.mod", unknown), "unknown format id \"ABCD\""},
      {write_file("binary.mod", binary), "not a module: no format id at byte 1080"},
      {write_file("cut1.mod", cut_patterns), "truncated: 1584 bytes of the 3108 its header describes"},
      {write_file("cut2.mod", cut_samples), "truncated: 3107 bytes of the 3108 its header describes"},
      {temp_dir() + "/dir.mod", "is a directory"},
      {temp_dir() + "/missing.mod", "No such file or directory"},
      {write_file("good.mod", good), ""},
      {temp_dir() + "/good.mod/inside.mod", "Not a directory"},  // unreadable even for root
      // Before: read to its end, growing without bound and never returning.
      {"/dev/zero", "more than 7209982 bytes, larger than any module"},
      {huge, "more than 7209982 bytes, larger than any module"},  // refused unread
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    module_file m;
    EXPECT_EQ(read_module(c.path, m), c.error);
  }
}

TEST_F(Modplay, info_lists_title_format_length_orders_and_samples) {
  fx::module m = tiny(3, 2);
  m.order[2] = 1;
  m.restart = 1;
  m.samples[2].length = 64;
  m.samples[2].volume = 32;
  m.samples[2].finetune = 15;
  m.samples[2].loopstart = 16;
  m.samples[2].looplen = 32;
  std::vector<uint8_t> b = m.bytes();
  std::memcpy(&b[pt_sample_header_at(2)], "bass\x01", 5);  // sample 2's name with a control byte
  module_file f;
  ASSERT_EQ(read_module(write_file("info.mod", b), f), "");
  const std::string info =
      module_info(f, measure_song(f, reading_kind::protracker, 0), reading_kind::protracker);
  const std::string expected =
      "file      " + f.path +
      "\n"
      "title     test module\n"
      "format    M.K., 4 channels\n"
      "rules     amiga: C-1..B-3, periods 113..856, a new tempo from the next tick "
      "(an Amiga tracker's format id, every note in C-1..B-3)\n"
      "length    23.04 s (1152 ticks, protracker reading)\n"  // 3 x 64 x 6 x 882
      "orders    3, restart 1: 0 1 1\n"
      "samples   number, name, length in bytes, volume, finetune, loop start + length\n"
      "   1                           1000  64  +0\n"
      "   2  bass.                      64  32  -1  16 + 32\n";
  EXPECT_EQ(info, expected);
}

// ---- Modules of other trackers ------------------------------------------------

// A 15-sample Soundtracker module: read, widened and played in both
// readings; its timer byte sets the protracker reading's tick (the demo
// reading's ticks stay 882 samples).
TEST_F(Modplay, a_fifteen_sample_module_plays_in_both_readings_at_its_timer) {
  fx::module m = tiny(1, 1);
  m.samples[3] = {512, 0, 50, 100, 200};
  m.cell(0, 0, 2, 3, 428, 0, 0);
  struct {
    int timer;
    int64_t tick;  // samples, from (240 - timer) x 122 counts of 709379 Hz
  } cases[] = {{120, 882}, {64, 1334}, {150, 682}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.timer);
    module_file f;
    ASSERT_EQ(read_module(write_file("st.mod", m.fifteen_sample_bytes(c.timer)), f), "");
    EXPECT_TRUE(f.fifteen);
    EXPECT_EQ(f.evidence.rules, tracker_rules::soundtracker);
    EXPECT_EQ(measure_song(f, reading_kind::protracker, 0).samples, 64 * 6 * c.tick);
    EXPECT_EQ(measure_song(f, reading_kind::demo, 0).samples, 64 * 6 * 882);
    for (reading_kind kind : {reading_kind::protracker, reading_kind::demo}) {
      ASSERT_TRUE(load_module(f, kind, 0));
      render_state st;
      const std::vector<int16_t> pcm = render_all(st);
      EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](int16_t x) { return x != 0; }))
          << reading_name(kind);
    }
    const std::string info =
        module_info(f, measure_song(f, reading_kind::protracker, 0), reading_kind::protracker);
    EXPECT_NE(
        info.find("format    15 samples (Soundtracker, no id), 4 channels, timer " + std::to_string(c.timer)),
        std::string::npos)
        << info;
    EXPECT_NE(info.find("   3                            512  50  +0  100 + 200"), std::string::npos) << info;
  }
}

// The rules --info names, by the module's evidence or by --tracker.
TEST_F(Modplay, info_names_the_rules_and_what_chose_them) {
  fx::module six(6, 1);
  std::memcpy(six.id, "6CHN", 4);
  six.samples[1].length = 100;
  struct {
    const fx::module *m;
    tracker_choice choice;
    const char *line;
  } cases[] = {
      {&six, tracker_choice::automatic,
       "rules     pc: notes as written, every period at its speed, a new tempo at once "
       "(a PC tracker's format id)\n"},
      {&six, tracker_choice::amiga,
       "rules     amiga: C-1..B-3, periods 113..856, a new tempo from the next tick "
       "(--tracker)\n"},
  };
  for (const auto &c : cases) {
    module_file f;
    ASSERT_EQ(read_module(write_file("six.mod", c.m->bytes()), f), "");
    reading how;
    how.tracker = c.choice;
    const std::string info = module_info(f, measure_song(f, how, 0), how);
    EXPECT_NE(info.find(c.line), std::string::npos) << info;
  }
}

}  // namespace
