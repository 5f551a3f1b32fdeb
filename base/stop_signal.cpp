#include "base/stop_signal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// ---- State ----------------------------------------------------------------
namespace {
volatile std::sig_atomic_t caught = 0;  // the first stop signal, 0 before one

void on_stop_signal(int sig) {
  if (caught == 0) caught = sig;
}
}  // namespace

void catch_stop_signals() {
  // A signal the starting shell ignores (SIGINT for a job started with & in
  // a script, or under nohup) stays ignored.
  for (int sig : {SIGINT, SIGTERM})
    if (std::signal(sig, on_stop_signal) == SIG_IGN) std::signal(sig, SIG_IGN);
}

int stop_signal() { return caught; }

void end_by_signal(int sig) {
  std::fflush(nullptr);  // what was printed is kept, as exit would
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);  // the signal was blocked or ignored after all
}

void stop_signal_reset() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  caught = 0;
}
