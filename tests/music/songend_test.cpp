// Song end as a tool that plays a module once sees it, tick by tick: each
// case feeds song_end_step what a replayer has just played (order
// position, row, its count of rows entered, its speed, whether a pattern
// loop is active) and checks the verdict and the speed handed back.
// A song ends when a row starts that was already played and no pattern loop
// took it back there; a row that set speed 0 plays once at the speed before
// it, and the song stops when the next row starts.
#include "music/songend.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr song_end_state P = song_playing, R = song_repeats, S = song_stopped;

struct step {
  int32_t pos, row;
  uint32_t rows;  // rows entered so far: a change means a row has started
  int32_t speed;  // the replayer's speed after the tick
  bool loop;      // a pattern loop active after the tick
  song_end_state expected;
  int32_t speed_after;   // the speed the step says to play on at
  bool restart = false;  // instead of a tick: song_end_restart(speed, rows)
};

// song_end_restart(speed, rows) in place of a tick.
step restart(int32_t speed, uint32_t rows) { return {0, 0, rows, speed, false, P, speed, true}; }

struct songend_case {
  const char *name;
  int32_t speed;  // of the restart the case begins with (rows entered: 0)
  std::vector<step> steps;
};

// A case prints as its name: the test list (and so each CTest entry's name)
// then stays the same from build to build, where GoogleTest's default would
// print the struct's bytes, pointers included.
void PrintTo(const songend_case &c, std::ostream *out) { *out << c.name; }

const songend_case cases[] = {
    {"rows played straight through, two ticks each, never end the song",
     2,
     {{0, 0, 1, 2, false, P, 2},
      {0, 0, 1, 2, false, P, 2},  // row 0, ticks 0 and 1
      {0, 1, 2, 2, false, P, 2},
      {0, 1, 2, 2, false, P, 2},
      {1, 0, 3, 2, false, P, 2},
      {1, 0, 3, 2, false, P, 2}}},  // the next position
    {"the first row again after the order list: the song repeats",
     6,
     {{0, 0, 1, 6, false, P, 6},
      {0, 63, 2, 6, false, P, 6},
      {1, 63, 3, 6, false, P, 6},
      {0, 0, 4, 6, false, R, 6}}},
    {"the same row on every tick of a pattern delay is no return",
     6,
     {{0, 5, 1, 6, false, P, 6},
      {0, 5, 1, 6, false, P, 6},
      {0, 5, 1, 6, false, P, 6},
      {0, 5, 1, 6, false, P, 6},
      {0, 6, 2, 6, false, P, 6}}},
    {"a row that jumps to itself ends the song when it starts again",
     6,
     {{0, 0, 1, 6, false, P, 6}, {0, 0, 1, 6, false, P, 6}, {0, 0, 2, 6, false, R, 6}}},
    {"rows a pattern loop takes back to play on; after the loop a return ends the song",
     6,
     {{0, 0, 1, 6, false, P, 6},  // E60: the loop starts here
      {0, 1, 2, 6, true, P, 6},   // E61: back to row 0 once, the loop active
      {0, 0, 3, 6, true, P, 6},   // row 0 again, taken back by the loop
      {0, 1, 4, 6, false, P, 6},  // row 1 again; its E61 ends the loop
      {0, 2, 5, 6, false, P, 6},
      {0, 0, 6, 6, false, R, 6}}},  // a jump back to row 0: no loop now
    {"speed 0 plays its row once at the speed before it, then the song stops",
     6,
     {{0, 0, 1, 3, false, P, 3},  // F03
      {0, 1, 2, 0, false, P, 3},  // F00: the speed before it put back
      {0, 1, 2, 3, false, P, 3},
      {0, 1, 2, 3, false, P, 3},
      {0, 2, 3, 3, false, S, 3}}},  // the next row: stopped
    {"speed 0 on the first row plays at the restart's speed",
     4,
     {{0, 0, 1, 0, false, P, 4}, {0, 1, 2, 4, false, S, 4}}},
    {"speed 0 on the first row after a restart at speed 0 plays at speed 6", 0, {{0, 0, 1, 0, false, P, 6}}},
    {"a return to a played row that sets speed 0 ends the song as a repeat, the speed untouched",
     6,
     {{0, 0, 1, 6, false, P, 6}, {0, 0, 2, 0, false, R, 0}}},
    {"positions and rows outside the song are never judged",
     6,
     {{-1, 0, 1, 6, false, P, 6},
      {-1, 0, 2, 6, false, P, 6},
      {128, 0, 3, 6, false, P, 6},
      {128, 0, 4, 6, false, P, 6},
      {0, 64, 5, 6, false, P, 6},
      {0, 64, 6, 6, false, P, 6},
      {0, -1, 7, 6, false, P, 6},
      {0, -1, 8, 6, false, P, 6}}},
    {"a restart forgets the rows played and a pending stop",
     6,
     {{0, 0, 1, 6, false, P, 6},
      {0, 1, 2, 0, false, P, 6},  // F00 on row 1
      restart(6, 2),
      {0, 0, 3, 6, false, P, 6},    // played before the restart: no return
      {0, 1, 4, 6, false, P, 6}}},  // after the F00 row: no stop
    {"the tick after a restart with the rows already entered starts no row",
     6,
     {{0, 0, 1, 6, false, P, 6},
      restart(6, 1),
      {0, 0, 1, 6, false, P, 6},  // the row in progress: not marked played
      {0, 1, 2, 6, false, P, 6},
      {0, 0, 3, 6, false, P, 6},  // so coming back to it is the first time
      {0, 0, 4, 6, false, R, 6}}},
};

class SongEnd : public ::testing::TestWithParam<songend_case> {};

TEST_P(SongEnd, tick_by_tick) {
  const songend_case &c = GetParam();
  song_end_restart(c.speed, 0);
  for (size_t k = 0; k < c.steps.size(); k++) {
    const step &s = c.steps[k];
    SCOPED_TRACE(testing::Message() << "step " << k << ": position " << s.pos << " row " << s.row);
    if (s.restart) {
      song_end_restart(s.speed, s.rows);
      continue;
    }
    const song_end_verdict v = song_end_step({s.pos, s.row, s.rows, s.speed, s.loop});
    EXPECT_EQ(v.state, s.expected);
    EXPECT_EQ(v.speed, s.speed_after);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SongEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<songend_case> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p; p++)
                             name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return name;
                         });

}  // namespace
