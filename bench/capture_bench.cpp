// The capture's compute alone: the whole demo's sound and every frame's
// 8-bit picture and palette (what the raw stream and its digest hold), with
// no output written; the same with every frame converted to the 16-bit
// screen as the live loop shows it; and the slowest
// single frame of the timeline (effects plus conversion) against the live
// loop's budget of 40 ms. Runs from the build folder, which holds data/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/timeline.h"
#include "tools/capture/render.h"

namespace {

constexpr int32_t end_position = 2548;
constexpr size_t max_frames = size_t(30) * 60 * capture_fps;

bool ready(benchmark::State &state) {
  const std::string err = capture_setup();
  if (!err.empty()) state.SkipWithError(("run from the build folder: " + err).c_str());
  return err.empty();
}

// Argument 0: the pictures alone; 1: each also converted to the screen.
void BM_capture_compute(benchmark::State &state) {
  const bool convert = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!ready(state)) return;
    state.ResumeTiming();
    capture_sound sound;
    render_sound(sound, end_position, max_frames);
    uint32_t sum = 0;
    render_pictures(sound, [&](size_t) {
      sum += convert ? frames_screen().pixels[120 * 320 + 160] : shown_buffer[96 * 320 + 160];
    });
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_capture_compute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_worst_frame(benchmark::State &state) {
  double worst = 0, total = 0;
  size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!ready(state)) return;
    capture_sound sound;
    render_sound(sound, end_position, max_frames);
    frames_begin();
    state.ResumeTiming();
    for (int32_t p : sound.positions) {
      const auto t = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(frames_next(p));
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      worst = std::max(worst, ms);
      total += ms;
      frames++;
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = frames ? total / double(frames) : 0;
  state.counters["worst_of_40ms"] = worst / 40.0;  // share of one frame's budget at 25 fps
}
BENCHMARK(BM_worst_frame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
