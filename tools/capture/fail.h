// How the capture tool stops on an error: one line on stderr naming the
// tool, then the run's clean-up (temporary files removed, the encoder
// stopped), then exit with the status (2: a wrong command line, with a hint).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/stop_signal.h"

// What fail() undoes before it exits, the newest first. Main thread only.
inline std::vector<std::function<void()>> &fail_cleanup() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

// Runs and forgets the clean-up steps, the newest first.
inline void run_cleanup() {
  std::vector<std::function<void()>> &steps = fail_cleanup();
  while (!steps.empty()) {
    const std::function<void()> step = std::move(steps.back());
    steps.pop_back();
    step();
  }
}

[[noreturn]] inline void fail(const std::string &message, int status = 1) {
  std::fprintf(stderr, "ulvenrak-capture: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'ulvenrak-capture --help'.\n");
  run_cleanup();
  std::exit(status);
}

// After Ctrl-C or SIGTERM (base/stop_signal.h): the clean-up of a failed
// run, then the end that signal gives. Called between the run's steps and
// after every frame, so a stop takes effect within a frame.
inline void stop_if_signalled() {
  const int sig = stop_signal();
  if (sig == 0) return;
  if (isatty(2)) std::fputc('\n', stderr);  // below the progress bar
  std::fprintf(stderr, "ulvenrak-capture: stopped; the files of this run are removed\n");
  run_cleanup();
  end_by_signal(sig);
}
