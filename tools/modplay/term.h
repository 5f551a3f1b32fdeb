// The interactive side of the player: the status line, the keys, and the
// terminal's raw mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct status_info {
  std::string name;     // file name shown
  int position = 0;     // order position being played, 0..127
  int positions = 1;    // song length in order positions
  int row = 0;          // 0..63
  int song = 0;         // the song playing (0: the one from order position 0)
  int songs = 1;        // songs in the file's order list
  int64_t elapsed = 0;  // samples played
  int64_t total = 0;    // samples in the song (0: unknown)
  int rate = 44100;     // Hz: samples a second
  bool paused = false;
  int width = 0;  // terminal columns (0: no limit)
};

// "name  12/40 row 33  1:02 / 3:45  [#######.............]" plus " paused";
// with "song 2/4  " before the position when the file holds more than one
// song; times as minutes:seconds (truncated), the bar 20 cells filled in
// proportion to elapsed / total (clamped to full). With a width, the line
// is at most width - 1 columns (a line that reached the last column would
// wrap on some terminals): the name is shortened first (its middle
// replaced by "~", down to 8 characters), then the bar, the song and the
// row are left out, and what remains cut.
std::string format_status(const status_info &s);

// The whole screen while playing, for a terminal with room for it.
struct screen_info {
  status_info status;  // the first line, as format_status
  std::string title;   // the module's title
  std::string format;  // "M.K., 4 channels, amiga rules"
  int speed = 6, tempo = 125;
  struct channel {
    int level = 0;     // 0..64
    int sample = 0;    // 1..31, 0: none
    std::string name;  // the sample's name
  };
  std::vector<channel> channels;
  bool help = false;  // the key list below the channels
};

// The screen's lines, at most `rows` - 1 of them (the cursor's line stays
// free) and each at most width - 1 columns (status.width): the status
// line; the title, format, speed and tempo; one level meter a channel
// ("  1 |##########      | 12 bass drum"), as many as there is room for;
// the keys when asked. With fewer than 3 rows, the status line alone.
std::vector<std::string> format_screen(const screen_info &s, int rows);

// Columns and rows of the terminal on standard output, 0 when it is not one.
int terminal_width();
int terminal_rows();

enum key_action {
  key_none,
  key_pause,
  key_quit,
  key_next,      // the next order position
  key_previous,  // the previous order position
  key_forward,   // 10 s on
  key_back,      // 10 s back
  key_next_file,
  key_previous_file,
  key_next_song,
  key_previous_song,
  key_help,
};
// Reads one key from the bytes `in[0..n)`: space pauses, q or Q or a lone
// Escape quits, the right and left arrows (ESC [ C / ESC [ D, or ESC O C /
// ESC O D) go to the next and previous order position, the up and down
// arrows 10 s on and back, n and p to the next and previous file, > and <
// to the next and previous song, h or ? lists the keys. Sets `used` to the
// number of bytes the key took (at least 1 when `n` > 0); other bytes are
// key_none.
key_action read_key(const char *in, int n, int &used);

// The keys, one line each, as the h key shows them.
extern const char key_help_text[];

// Puts stdin into raw mode (no echo, no line buffering, reads that return at
// once) when it is a terminal; the old mode comes back through
// restore_terminal, at exit, and on SIGINT, SIGTERM, SIGHUP and SIGQUIT.
// Returns false when stdin is not a terminal.
bool raw_terminal();
// Hides the cursor of the terminal on standard output while the screen is
// drawn; restore_terminal shows it again (also at exit and on those
// signals).
void hide_cursor();
void restore_terminal();
