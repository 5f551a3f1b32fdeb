// Song end as general module players see it, for tools that play a module
// once (the demo itself never ends a song): after each tick, whether the
// replayer came back to a row already played. Reads the replayer through
// the player interface (replayer.h) and changes nothing in it.
#pragma once
#include <cstdint>

class module_replayer;

enum song_end_state {
  song_playing = 0,  // the tick just started belongs to the song
  song_repeats = 1,  // it starts a row already played (wrap past the end of the
                     // order list or a jump backwards), no pattern loop active:
                     // the song is over and this tick not part of it
  song_stopped = 2,  // it starts the row after one that set speed 0 (F00)
};

// What a replayer has just played, as the check reads it.
struct song_moment {
  int32_t pos = -1, row = -1;  // order position and row of the tick
  uint32_t rows_started = 0;   // rows entered so far (a change: a row has started)
  int32_t speed = 6;           // ticks per row after the tick; 0 after F00
  bool loop_active = false;    // a pattern loop still has passes to play
};

struct song_end_verdict {
  song_end_state state = song_playing;
  // The speed the row in progress is to play on at: the replayer's own, or
  // after F00 the speed in force before it (general players play that row
  // once; the replayers would start it again on every tick). The player
  // hands it to module_replayer::hold_speed when it differs.
  int32_t speed = 6;
};

song_moment moment_of(const module_replayer &r);

// Forgets every row played (after loading, a jump, or a new module); the
// replayer stands at `speed` and has entered `rows_started` rows.
void song_end_restart(int32_t speed, uint32_t rows_started);
inline void song_end_restart(const song_moment &m) { song_end_restart(m.speed, m.rows_started); }
// As song_end_restart, but the rows played so far stay played: a song
// entered part-way (at an order position it reaches later) ends where it
// would have ended had it been played from its start.
void song_end_resume(int32_t speed, uint32_t rows_started);
inline void song_end_resume(const song_moment &m) { song_end_resume(m.speed, m.rows_started); }
// The rows played so far (order position x row), to be given back later:
// a tool that plays several songs of one order list starts each with the
// rows of the songs before it.
struct song_end_rows {
  bool played[128][64];
};
song_end_rows song_end_rows_played();
// Takes `rows` as the rows played; the rest of the check's state stays.
void song_end_set_rows(const song_end_rows &rows);
// Looks at the tick the replayer has just run.
song_end_verdict song_end_step(const song_moment &now);
