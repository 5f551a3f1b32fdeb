// How the capture tool stops on an error: one line on stderr naming the
// tool, then exit with the status (2: a wrong command line, with a hint).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void fail(const std::string &message, int status = 1) {
  std::fprintf(stderr, "ulvenrak-capture: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'ulvenrak-capture --help'.\n");
  std::exit(status);
}

