// Time of one computed frame natively: compute_frame plus the conversion to
// an RGB565 screen, through the capture's render loop (the demo's own frame
// function with a 40 ms clock). Prints the median and the worst over the
// first minute (1500 frames) and over the whole demo, in milliseconds, to
// set beside the page's figures (window.ulvenrak.frameTimes()).
// Run from the folder that holds data/ (build/): bench/frame_times
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/timeline.h"
#include "tools/capture/render.h"

namespace {

void report(const char *what, std::vector<double> t) {
  std::sort(t.begin(), t.end());
  std::printf("%-14s %5zu frames  median %.3f ms  worst %.3f ms\n", what, t.size(), t[t.size() / 2],
              t.back());
}

}  // namespace

int main() {
  const std::string err = capture_setup();
  if (!err.empty()) {
    std::fprintf(stderr, "frame_times: %s\n", err.c_str());
    return 1;
  }
  capture_sound sound;
  if (!render_sound(sound, demo_end_position, size_t(30) * 60 * capture_fps)) return 1;
  std::vector<double> times;
  frames_begin();
  for (int32_t p : sound.positions) {
    const auto t0 = std::chrono::steady_clock::now();
    frames_next(p);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report("first minute",
         std::vector<double>(times.begin(), times.begin() + std::min<size_t>(1500, times.size())));
  report("whole demo", times);
  return 0;
}
