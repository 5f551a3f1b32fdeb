// The interactive side of the player: the status line, the keys, and the
// terminal's raw mode.
#pragma once
#include <cstdint>
#include <string>

struct status_info {
  std::string name;     // file name shown
  int position = 0;     // order position being played, 0..127
  int positions = 1;    // song length in order positions
  int row = 0;          // 0..63
  int64_t elapsed = 0;  // samples played
  int64_t total = 0;    // samples in the song (0: unknown)
  bool paused = false;
};

// "name  12/40 row 33  1:02 / 3:45  [#######.............]" plus " paused";
// times as minutes:seconds (truncated), the bar 20 cells filled in
// proportion to elapsed / total (clamped to full).
std::string format_status(const status_info &s);

enum key_action { key_none, key_pause, key_quit, key_next, key_previous };
// Reads one key from the bytes `in[0..n)`: space pauses, q or Q or a lone
// Escape quits, the right and left arrows (ESC [ C / ESC [ D, or ESC O C /
// ESC O D) go to the next and previous order position. Sets `used` to the
// number of bytes the key took (at least 1 when `n` > 0); other bytes are key_none.
key_action read_key(const char *in, int n, int &used);

// Puts stdin into raw mode (no echo, no line buffering, reads that return at
// once) when it is a terminal; the old mode comes back through
// restore_terminal, at exit, and on SIGINT, SIGTERM, SIGHUP and SIGQUIT.
// Returns false when stdin is not a terminal.
bool raw_terminal();
void restore_terminal();
