// How the capture tool stops on an error: one line on stderr naming the
// tool, then the run's clean-up (temporary files removed, the encoder
// stopped), then exit with the status (2: a wrong command line, with a hint).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// What fail() undoes before it exits, the newest first. Main thread only.
inline std::vector<std::function<void()>> &fail_cleanup() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

[[noreturn]] inline void fail(const std::string &message, int status = 1) {
  std::fprintf(stderr, "ulvenrak-capture: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'ulvenrak-capture --help'.\n");
  std::vector<std::function<void()>> &steps = fail_cleanup();
  while (!steps.empty()) {
    const std::function<void()> step = std::move(steps.back());
    steps.pop_back();
    step();
  }
  std::exit(status);
}
