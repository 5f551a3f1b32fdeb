// The capture's progress on stderr.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/capture/render.h"

// Progress on stderr: a bar redrawn every second of the demo on a terminal;
// otherwise, for long work (lines = true), one line at every tenth of the
// frames. With --video the frames wait for the encoder, so this is the
// encoding's progress too.
class progress {
 public:
  progress(size_t total, bool lines) : total_(total), tty_(isatty(2)), lines_(lines), start_(clock::now()) {}
  void update(size_t done, int32_t position) {
    const double secs = std::chrono::duration<double>(clock::now() - start_).count();
    const double speed = secs > 0 ? done / double(capture_fps) / secs : 0;
    if (!tty_) {
      if (!lines_) return;
      if (done * 10 / total_ != (done - 1) * 10 / total_)
        std::fprintf(stderr, "ulvenrak-capture: %3zu %% of the frames, position %d, %.0fx real time\n",
                     done * 100 / total_, position, speed);
      return;
    }
    if (done % 25 != 0 && done != total_) return;
    const int filled = int(30 * done / total_);
    std::fprintf(stderr, "\r[%-30s] frame %zu/%zu  position %4d  %.0fx real time ",
                 std::string(size_t(filled), '#').c_str(), done, total_, position, speed);
    if (done == total_) std::fputc('\n', stderr);
  }

 private:
  using clock = std::chrono::steady_clock;
  size_t total_;
  bool tty_, lines_;
  clock::time_point start_;
};
