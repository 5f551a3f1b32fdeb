// Song end as general module players see it, for tools that play a module
// once (the demo's replayer itself never ends a song). Called after each
// pt_play on the thread that runs the player.
#pragma once
#include <cstdint>

enum pt_songend_state {
  pt_song_playing = 0,  // the tick just started belongs to the song
  pt_song_repeats = 1,  // it starts a row already played (wrap past the end of
                        // the order list or a jump backwards), no pattern loop
                        // active: the song is over and this tick not part of it
  pt_song_stopped = 2,  // it starts the row after one that set speed 0 (F00)
};

// Forgets every row played (after pt_init, a jump, or a new module).
void pt_songend_reset();
// The same for another replayer whose speed is speed and whose count of
// rows entered is rows_started.
void pt_songend_restart(int32_t speed, uint32_t rows_started);
// Looks at the tick pt_play has just run. A row that sets speed 0 would, on
// the demo's replayer, restart its notes on every tick for ever; general
// players play that row once, so the speed in force before it is put back
// (pt_vbtempo) and the song stops at the row's end.
pt_songend_state pt_songend_tick();
// The same for another replayer, given what it has just played: order
// position and row, its count of rows entered so far (a row that changes it
// has started), its speed (put back after F00 as above) and whether a
// pattern loop is active.
pt_songend_state pt_songend_step(int32_t pos, int32_t row, uint32_t rows_started, int32_t &speed,
                                 bool loop_active);
