#include "tools/modplay/term.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/modplay/session.h"

// ---- State ----------------------------------------------------------------
namespace {
termios saved_mode;                // stdin's mode before raw_terminal
volatile sig_atomic_t raw_active;  // raw mode is on and must be undone

constexpr int bar_cells = 20;

std::string clock_text(int64_t samples) {
  const int64_t s = samples / output_rate;
  char t[32];
  std::snprintf(t, sizeof t, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return t;
}

void on_signal(int sig) {
  restore_terminal();  // tcsetattr is async-signal-safe
  signal(sig, SIG_DFL);
  raise(sig);
}
}  // namespace

std::string format_status(const status_info &s) {
  char head[64];
  std::snprintf(head, sizeof head, "  %d/%d row %d  ", s.position, s.positions, s.row);
  int fill = 0;
  if (s.total > 0) fill = int(std::min<int64_t>(s.elapsed, s.total) * bar_cells / s.total);
  std::string bar(size_t(fill), '#');
  bar.append(size_t(bar_cells - fill), '.');
  return s.name + head + clock_text(s.elapsed) + " / " + clock_text(s.total) + "  [" + bar + "]" +
         (s.paused ? " paused" : "");
}

key_action read_key(const char *in, int n, int &used) {
  used = n > 0 ? 1 : 0;
  if (n <= 0) return key_none;
  switch (in[0]) {
    case ' ': return key_pause;
    case 'q':
    case 'Q': return key_quit;
    case '\x1b':
      if (n >= 3 && (in[1] == '[' || in[1] == 'O')) {
        used = 3;
        if (in[2] == 'C') return key_next;
        if (in[2] == 'D') return key_previous;
        return key_none;  // another cursor or function key
      }
      return key_quit;  // Escape on its own
    default: return key_none;
  }
}

bool raw_terminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
  termios raw = saved_mode;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  raw_active = 1;
  std::atexit(restore_terminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, on_signal);
  return true;
}

void restore_terminal() {
  if (!raw_active) return;
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}
