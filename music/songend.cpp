// Song-end tracking for tools: which order position and row have been
// played, and whether the player came back to one of them.
#include "music/songend.h"

#include <cstring>

#include "music/player.h"

// ---- State ----------------------------------------------------------------
namespace {
bool pt_played[128][64];        // rows started since the last reset
int32_t pt_lastpos = -1;        // order position of the last row started
int32_t pt_lastrow = -1;        // and its row 0..63; -1 before the first
int32_t pt_lastspeed = 6;       // pt_vbtempo after the previous tick
bool pt_loopbefore;             // a pattern loop active after the previous tick
bool pt_stopping;               // the current row set speed 0
}  // namespace

void pt_songend_reset() { pt_songend_restart(pt_vbtempo); }

void pt_songend_restart(int32_t speed) {
  std::memset(pt_played, 0, sizeof pt_played);
  pt_lastpos = pt_lastrow = -1;
  pt_lastspeed = speed > 0 ? speed : 6;
  pt_loopbefore = false;
  pt_stopping = false;
}

pt_songend_state pt_songend_tick() {
  int32_t pos, row;
  pt_playing_row(pos, row);
  return pt_songend_step(pos, row, pt_vbcount, pt_vbtempo, pt_pattern_loop_active());
}

pt_songend_state pt_songend_step(int32_t pos, int32_t row, int32_t tick, int32_t &speed,
                                 bool loop_active) {
  pt_songend_state state = pt_song_playing;
  // A new row has started when the tick is a first tick at another position
  // than the last row's (a tick eaten by a pattern delay keeps the position).
  const bool row_start = tick == 0 && (pos != pt_lastpos || row != pt_lastrow);
  if (row_start && pos >= 0 && pos < 128 && row >= 0 && row < 64) {
    if (pt_stopping)
      state = pt_song_stopped;
    else if (pt_played[pos][row] && !pt_loopbefore)
      state = pt_song_repeats;
    pt_played[pos][row] = true;
    pt_lastpos = pos;
    pt_lastrow = row;
  }
  if (speed == 0 && state == pt_song_playing) {
    // F00: play this row once at the speed it started with.
    speed = pt_lastspeed > 0 ? pt_lastspeed : 6;
    pt_stopping = true;
  }
  pt_lastspeed = speed;
  // Read after the row's E6y ran: a loop's last pass has counted down to 0,
  // so the row after the loop is judged as any other row.
  pt_loopbefore = loop_active;
  return state;
}
