// Song-end tracking for tools: which order position and row have been
// played, and whether the player came back to one of them.
#include "music/songend.h"

#include <cstring>

#include "music/replayer.h"

// ---- State ----------------------------------------------------------------
namespace {
bool played[128][64];    // rows started since the last restart
int32_t last_speed = 6;  // the speed the previous tick left in force
bool loop_before;        // a pattern loop active after the previous tick
bool stopping;           // the current row set speed 0
uint32_t last_serial;    // rows entered after the previous tick
}  // namespace

song_moment moment_of(const module_replayer &r) {
  song_moment m;
  r.playing_row(m.pos, m.row);
  m.rows_started = r.rows_started();
  m.speed = r.speed();
  m.loop_active = r.pattern_loop_active();
  return m;
}

void song_end_restart(int32_t speed, uint32_t rows_started) {
  std::memset(played, 0, sizeof played);
  song_end_resume(speed, rows_started);
}

void song_end_resume(int32_t speed, uint32_t rows_started) {
  last_speed = speed > 0 ? speed : 6;
  loop_before = false;
  stopping = false;
  last_serial = rows_started;
}

song_end_rows song_end_rows_played() {
  song_end_rows r;
  std::memcpy(r.played, played, sizeof played);
  return r;
}

void song_end_set_rows(const song_end_rows &rows) { std::memcpy(played, rows.played, sizeof played); }

song_end_verdict song_end_step(const song_moment &now) {
  song_end_verdict v;
  v.speed = now.speed;
  // A new row has started when the player entered one since the last tick
  // (a tick eaten by a pattern delay or repeated by speed 0 enters none; a
  // row that jumps to itself enters it again, and so ends the song there
  // as a row played before).
  const bool row_start = now.rows_started != last_serial;
  last_serial = now.rows_started;
  if (row_start && now.pos >= 0 && now.pos < 128 && now.row >= 0 && now.row < 64) {
    if (stopping)
      v.state = song_stopped;
    else if (played[now.pos][now.row] && !loop_before)
      v.state = song_repeats;
    played[now.pos][now.row] = true;
  }
  if (now.speed == 0 && v.state == song_playing) {
    // F00: play this row once at the speed it started with.
    v.speed = last_speed > 0 ? last_speed : 6;
    stopping = true;
  }
  last_speed = v.speed;
  // Read after the row's E6y ran: a loop's last pass has counted down to 0,
  // so the row after the loop is judged as any other row.
  loop_before = now.loop_active;
  return v;
}
