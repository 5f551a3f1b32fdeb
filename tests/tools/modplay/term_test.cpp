// The module player's terminal side: the status line and the keys.
#include "tools/modplay/term.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// ---- Status line and keys ------------------------------------------------------

TEST(ModplayStatus, status_line_shows_position_times_and_a_proportional_bar) {
  // The times count samples at 44100 a second and round down: 59 s and 44099 samples is one sample
  // short of a minute and shows 0:59. The bar has 20 cells, also rounded down: 61 of 122 s fills
  // 10, just under 60 of 600 s fills 1. A total of 0 gives an empty bar, and an elapsed time past
  // the total fills all 20 cells and no more.
  struct {
    int64_t elapsed, total;
    bool paused;
    std::string expected;
  } cases[] = {
      {0, 0, false, "a.mod  3/12 row 17  0:00 / 0:00  [....................]"},
      {44100 * 61, 44100 * 122, false, "a.mod  3/12 row 17  1:01 / 2:02  [##########..........]"},
      {44100 * 59 + 44099, 44100 * 600, true,
       "a.mod  3/12 row 17  0:59 / 10:00  [#...................] paused"},
      {44100 * 700, 44100 * 600, false, "a.mod  3/12 row 17  11:40 / 10:00  [####################]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    // Width and song count keep their defaults here, for which the whole line with no song part is
    // expected.
    status_info s;
    s.name = "a.mod";
    s.position = 3;
    s.positions = 12;
    s.row = 17;
    s.elapsed = c.elapsed;
    s.total = c.total;
    s.paused = c.paused;
    EXPECT_EQ(format_status(s), c.expected);
  }
}

// In a terminal the line stays inside width - 1 columns: the name loses
// its middle first, then the bar, then the row; never a line that wraps.
TEST(ModplayStatus, status_line_fits_the_terminal_width) {
  const std::string name = "abcdefghijklmnopqrstuvwxyz0123456789.mod";  // 40 characters
  // Width 0 means no limit. With a 20-cell bar, everything after the name takes 50 columns, so
  // width 80 leaves 79 - 50 = 29 for the name: 14 characters, the ~ and 14 more. At 50 the bar
  // would leave the name less than nothing, so it goes, and 49 - 26 = 23 remain. At 30 the row
  // goes too, leaving 10. At 20 the name stops shrinking at 8 characters and the line's end is cut
  // instead.
  struct {
    int width;
    int songs;
    std::string expected;
  } cases[] = {
      {0, 1, name + "  3/12 row 17  1:01 / 2:02  [##########..........]"},
      {0, 4, name + "  song 2/4  3/12 row 17  1:01 / 2:02  [##########..........]"},
      {200, 1, name + "  3/12 row 17  1:01 / 2:02  [##########..........]"},
      {80, 1, "abcdefghijklmn~0123456789.mod  3/12 row 17  1:01 / 2:02  [##########..........]"},
      {50, 1, "abcdefghijk~3456789.mod  3/12 row 17  1:01 / 2:02"},
      {60, 4, "abcdefghijk~3456789.mod  song 2/4  3/12 row 17  1:01 / 2:02"},
      {30, 1, "abcde~.mod  3/12  1:01 / 2:02"},
      {20, 1, "abcd~mod  3/12  1:0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    status_info s;
    s.name = name;
    s.position = 3;
    s.positions = 12;
    s.row = 17;
    // Set in every case, yet the line shows it only when there is more than one song.
    s.song = 2;
    s.songs = c.songs;
    s.elapsed = 44100 * 61;
    s.total = 44100 * 122;
    s.width = c.width;
    const std::string line = format_status(s);
    EXPECT_EQ(line, c.expected);
    // Width 0 has no limit to check, and 0 - 1 turned into a size_t would be a huge bound.
    if (c.width > 0) {
      EXPECT_LE(line.size(), size_t(c.width - 1));
    }
  }
}

// The screen: the status line, the module's line, a meter a channel as
// rows allow (one row stays free for the cursor), the keys when asked.
TEST(ModplayStatus, the_screen_fits_the_rows_and_columns_it_has) {
  screen_info s;
  s.status.name = "a.mod";
  s.status.position = 1;
  s.status.positions = 4;
  s.status.width = 60;
  s.title = "tune";
  s.format = "M.K., 4 channels, amiga rules";
  s.speed = 3;
  s.tempo = 111;
  // Each entry is level, sample number and sample name. Level 64 fills the meter, and sample 0
  // leaves the number blank.
  s.channels = {{64, 1, "bass"}, {32, 2, "snare"}, {0, 0, ""}, {3, 31, "twenty-two characters!"}};
  const std::string status = "a.mod  1/4 row 0  0:00 / 0:00  [....................]";
  const std::string module = "\"tune\"  M.K., 4 channels, amiga rules  speed 3 tempo 111";
  const std::string meters[] = {
      "  1 |################|  1 bass",                    // level 64: 16 cells
      "  2 |########        |  2 snare",                   // 32: 8
      "  3 |                |",                            // no sample yet
      "  4 |                | 31 twenty-two characters!",  // 3 x 16 / 64 rounds down to 0
  };
  // Both lines are wider than 60 columns, so the cases with help use a width of 200 to see them
  // uncut.
  const std::string keys[] = {
      "keys: space pause, q or Escape quit, right/left next/previous order position,",
      "      up/down 10 s on/back, n/p next/previous file, >/< next/previous song, h or ? this list"};
  // One row stays free, so 5 rows hold 4 lines: status, module and two meters, or with help both
  // key lines and no meter. At width 40 lines are cut to 39 characters, while the status line
  // drops its bar instead.
  struct {
    int rows, width;
    bool help;
    std::vector<std::string> expected;
  } cases[] = {
      {0, 60, false, {status}},  // not a terminal's rows: the status line alone
      {2, 60, false, {status}},
      {3, 60, false, {status, module}},
      {5, 60, false, {status, module, meters[0], meters[1]}},
      {24, 60, false, {status, module, meters[0], meters[1], meters[2], meters[3]}},
      {24,
       40,
       false,
       {"a.mod  1/4 row 0  0:00 / 0:00", module.substr(0, 39), meters[0], meters[1], meters[2],
        meters[3].substr(0, 39)}},
      {24, 200, true, {status, module, meters[0], meters[1], meters[2], meters[3], keys[0], keys[1]}},
      {5, 200, true, {status, module, keys[0], keys[1]}},  // the keys before the meters
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.width << " columns"
                                    << (c.help ? ", keys" : ""));
    // The same s serves every case, so both fields that vary are set each time.
    s.status.width = c.width;
    s.help = c.help;
    EXPECT_EQ(format_screen(s, c.rows), c.expected);
  }
}

// A lone Escape quits, but an unknown sequence such as Escape [ H is taken whole with no action,
// so its first byte does not quit. Arrows come in two forms, with [ or O after the Escape. Only
// one key is read a call: with q behind an arrow, 3 bytes are used and the q is left. Empty input
// uses 0.
TEST(ModplayKeys, keys_map_to_actions_and_take_their_whole_sequence) {
  struct {
    std::string in;
    key_action action;
    int used;
  } cases[] = {
      {" ", key_pause, 1},         {"q", key_quit, 1},          {"Q", key_quit, 1},
      {"\x1b", key_quit, 1},       {"\x1b[C", key_next, 3},     {"\x1b[D", key_previous, 3},
      {"\x1bOC", key_next, 3},     {"\x1bOD", key_previous, 3}, {"\x1b[H", key_none, 3},
      {"x", key_none, 1},          {"", key_none, 0},           {"\x1b[Cq", key_next, 3},
      {"\x1b[A", key_forward, 3},  {"\x1b[B", key_back, 3},     {"n", key_next_file, 1},
      {"p", key_previous_file, 1}, {">", key_next_song, 1},     {"<", key_previous_song, 1},
      {"h", key_help, 1},          {"?", key_help, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    // Starts at a value no case expects, so a read_key that never sets it fails even for empty
    // input.
    int used = -1;
    EXPECT_EQ(read_key(c.in.data(), int(c.in.size()), used), c.action);
    EXPECT_EQ(used, c.used);
  }
}

}  // namespace
