// Song-end tracking for tools: which order position and row have been
// played, and whether the player came back to one of them.
#include "music/songend.h"

#include <cstring>

#include "music/player.h"

// ---- State ----------------------------------------------------------------
namespace {
bool pt_played[128][64];        // rows started since the last reset
int32_t pt_lastspeed = 6;       // pt_vbtempo after the previous tick
bool pt_loopbefore;             // a pattern loop active after the previous tick
bool pt_stopping;               // the current row set speed 0
uint32_t pt_lastserial;         // pt_rows_started() after the previous tick
}  // namespace

void pt_songend_reset() { pt_songend_restart(pt_vbtempo, pt_rows_started()); }

void pt_songend_restart(int32_t speed, uint32_t rows_started) {
  std::memset(pt_played, 0, sizeof pt_played);
  pt_lastspeed = speed > 0 ? speed : 6;
  pt_loopbefore = false;
  pt_stopping = false;
  pt_lastserial = rows_started;
}

pt_songend_state pt_songend_tick() {
  int32_t pos, row;
  pt_playing_row(pos, row);
  return pt_songend_step(pos, row, pt_rows_started(), pt_vbtempo, pt_pattern_loop_active());
}

pt_songend_state pt_songend_step(int32_t pos, int32_t row, uint32_t rows_started, int32_t &speed,
                                 bool loop_active) {
  pt_songend_state state = pt_song_playing;
  // A new row has started when the player entered one since the last tick
  // (a tick eaten by a pattern delay or repeated by speed 0 enters none; a
  // row that jumps to itself enters it again: before, such a row never
  // ended the song).
  const bool row_start = rows_started != pt_lastserial;
  pt_lastserial = rows_started;
  if (row_start && pos >= 0 && pos < 128 && row >= 0 && row < 64) {
    if (pt_stopping)
      state = pt_song_stopped;
    else if (pt_played[pos][row] && !pt_loopbefore)
      state = pt_song_repeats;
    pt_played[pos][row] = true;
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
