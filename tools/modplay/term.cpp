/*
 * Builds the player's text display, decodes its key bytes and switches the terminal into and out
 * of raw mode. The formatting functions only return strings: format_screen puts format_status's
 * line first and fits the other lines to the same width. raw_terminal and hide_cursor each record
 * their change in a flag and arrange for restore_terminal to run at exit and on four signals.
 * restore_terminal undoes just what the flags record.
 */
#include "tools/modplay/term.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/modplay/session.h"

// ---- State ----------------------------------------------------------------
namespace {
termios saved_mode;                   // stdin's mode before raw_terminal
// Both flags are volatile sig_atomic_t because restore_terminal also reads and clears them inside
// a signal handler.
volatile sig_atomic_t raw_active;     // raw mode is on and must be undone
volatile sig_atomic_t cursor_hidden;  // the cursor is hidden and must be shown

constexpr int bar_cells = 20;

std::string clock_text(int64_t samples, int rate) {
  // Whole seconds, the rest dropped: 2734200 samples at 44100 give 62, shown as 1:02. The rate
  // must not be 0.
  const int64_t s = samples / rate;
  char t[32];
  std::snprintf(t, sizeof t, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return t;
}

// The name in at most `room` characters: its start and end with "~" between.
std::string shortened(const std::string &name, size_t room) {
  if (name.size() <= room) return name;
  if (room < 3) return name.substr(0, room);
  // The "~" takes one character and the start gets the odd one: room 8 gives head 4 and tail 3.
  const size_t tail = (room - 1) / 2, head = room - 1 - tail;
  return name.substr(0, head) + "~" + name.substr(name.size() - tail);
}

void on_signal(int sig) {
  restore_terminal();  // tcsetattr and write are async-signal-safe
  // With the default action back, the raised signal ends the process instead of entering this
  // handler again.
  signal(sig, SIG_DFL);
  raise(sig);
}
}  // namespace

std::string format_status(const status_info &s) {
  char song[32] = "", row[32];
  if (s.songs > 1) std::snprintf(song, sizeof song, "song %d/%d  ", s.song, s.songs);
  std::snprintf(row, sizeof row, " row %d", s.row);
  const std::string position = std::to_string(s.position) + "/" + std::to_string(s.positions);
  int fill = 0;
  // Capping elapsed at total keeps fill within bar_cells: 30 of 120 gives 5 cells. An unknown
  // total leaves the bar empty.
  if (s.total > 0) fill = int(std::min<int64_t>(s.elapsed, s.total) * bar_cells / s.total);
  std::string bar(size_t(fill), '#');
  bar.append(size_t(bar_cells - fill), '.');
  bar = "  [" + bar + "]";
  const std::string times = clock_text(s.elapsed, s.rate) + " / " + clock_text(s.total, s.rate);
  const std::string paused = s.paused ? " paused" : "";
  auto line = [&](const std::string &name, bool with_song, bool with_row, bool with_bar) {
    return name + "  " + (with_song ? song : "") + position + (with_row ? row : "") + "  " + times +
           (with_bar ? bar : "") + paused;
  };
  if (s.width <= 0) return line(s.name, true, true, true);
  const size_t room = size_t(std::max(s.width - 1, 1));
  constexpr size_t shortest_name = 8;
  // Drop the least needed parts until the line fits with the name at least
  // shortest_name long (or whole, when shorter).
  const bool keep[][3] = {
      {true, true, true}, {true, true, false}, {false, true, false}, {false, false, false}};
  const size_t least_name = std::min(s.name.size(), shortest_name);
  for (const auto &k : keep) {
    // Built with an empty name, the line's length is what everything except the name needs.
    const size_t rest = line("", k[0], k[1], k[2]).size();
    // The test also keeps room - rest from wrapping below zero, as both are unsigned.
    if (rest + least_name <= room) return line(shortened(s.name, room - rest), k[0], k[1], k[2]);
  }
  return line(shortened(s.name, least_name), false, false, false).substr(0, room);
}

int terminal_width() {
  winsize w{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0) return 0;
  return w.ws_col;
}

int terminal_rows() {
  winsize w{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0) return 0;
  return w.ws_row;
}

std::vector<std::string> format_screen(const screen_info &s, int rows) {
  std::vector<std::string> lines{format_status(s.status)};
  if (rows < 3) return lines;
  const size_t room = s.status.width > 0 ? size_t(std::max(s.status.width - 1, 1)) : std::string::npos;
  auto fit = [&](const std::string &l) { return l.size() > room ? l.substr(0, room) : l; };
  lines.push_back(fit("\"" + s.title + "\"  " + s.format + "  speed " + std::to_string(s.speed) + " tempo " +
                      std::to_string(s.tempo)));
  // The key lines are built before the meters so that their number can be held back: with 10 rows,
  // 9 lines less 2 at the top and 2 of keys leave 5 meters.
  std::vector<std::string> help;
  if (s.help) {
    const std::string keys = key_help_text;
    // Every line of key_help_text must end in a newline: without the last one, nl + 1 would wrap
    // to 0 and the loop start over.
    for (size_t from = 0, nl; from < keys.size(); from = nl + 1) {
      nl = keys.find('\n', from);
      help.push_back(fit(keys.substr(from, nl - from)));
    }
  }
  const size_t most = size_t(rows - 1);
  constexpr int meter_cells = 16;
  for (size_t c = 0; c < s.channels.size() && lines.size() + help.size() < most; c++) {
    const screen_info::channel &ch = s.channels[c];
    // Level 40 fills 10 of 16 cells. The clamp keeps both string lengths below from going
    // negative.
    const int cells = std::clamp(ch.level, 0, 64) * meter_cells / 64;
    char head[48];
    std::snprintf(head, sizeof head, "%3zu |%s%s|", c + 1, std::string(size_t(cells), '#').c_str(),
                  std::string(size_t(meter_cells - cells), ' ').c_str());
    std::string line = head;
    if (ch.sample > 0) {
      char sample[16];
      std::snprintf(sample, sizeof sample, " %2d ", ch.sample);
      line += sample + ch.name;
    }
    lines.push_back(fit(line));
  }
  for (const std::string &h : help)
    if (lines.size() < most) lines.push_back(h);
  return lines;
}

const char key_help_text[] =
    "keys: space pause, q or Escape quit, right/left next/previous order position,\n"
    "      up/down 10 s on/back, n/p next/previous file, >/< next/previous song, h or ? this list\n";

key_action read_key(const char *in, int n, int &used) {
  used = n > 0 ? 1 : 0;
  if (n <= 0) return key_none;
  switch (in[0]) {
    case ' ': return key_pause;
    case 'q':
    case 'Q': return key_quit;
    case 'n': return key_next_file;
    case 'p': return key_previous_file;
    case '>': return key_next_song;
    case '<': return key_previous_song;
    case 'h':
    case '?': return key_help;
    case '\x1b':
      // An arrow's three bytes must be in the buffer together, since a shorter rest reads as
      // Escape alone and quits.
      if (n >= 3 && (in[1] == '[' || in[1] == 'O')) {
        used = 3;
        switch (in[2]) {
          case 'C': return key_next;
          case 'D': return key_previous;
          case 'A': return key_forward;
          case 'B': return key_back;
          default: return key_none;  // another cursor or function key
        }
      }
      return key_quit;  // Escape on its own
    default: return key_none;
  }
}

bool raw_terminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
  termios raw = saved_mode;
  // ISIG stays on, so Ctrl-C still raises SIGINT and passes through on_signal.
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  // Set before the handlers are installed, so whichever runs first finds the mode to undo.
  raw_active = 1;
  std::atexit(restore_terminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, on_signal);
  return true;
}

void hide_cursor() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\x1b[?25l", stdout);
  // restore_terminal bypasses stdio with write, so a hide sequence left in the buffer could come
  // out after the show.
  std::fflush(stdout);
  cursor_hidden = 1;
  std::atexit(restore_terminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, on_signal);
}

// May run more than once, as both set-up functions register it; the cleared flags make a later
// call do nothing.
void restore_terminal() {
  if (cursor_hidden) {
    cursor_hidden = 0;
    const char show[] = "\x1b[?25h";
    if (write(STDOUT_FILENO, show, sizeof show - 1) < 0) {
      // nothing more to do: the terminal is gone
    }
  }
  if (!raw_active) return;
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}
