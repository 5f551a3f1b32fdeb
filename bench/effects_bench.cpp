// Each effect for one full frame, beside memcpy of the same number of bytes
// (a 320x192 picture, 61440 bytes; the strips move 5 x 47 x 64 = 15040), so
// the ratio of the times shows how close an effect comes to moving memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/data.h"
#include "core/timeline.h"
#include "effects/effects.h"

namespace {

constexpr size_t picture = 61440;

// Scrambled stand-ins for the data files, and the tables start-up builds.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::vector<uint8_t> anim(80 * 8000), sheet(448 * 47), texture(65536);
  uint32_t x = 1;
  auto next = [&x] { return uint8_t((x = x * 1103515245u + 12345u) >> 16); };
  for (auto &b : anim) b = next();
  for (auto &b : sheet) b = next();
  for (auto &b : texture) b = next() & 0x7F;
  for (uint8_t **g : {&dd, &onnettomuus, &na_eka, &na_toka, &paa, &siunaus, &ukko}) *g = anim.data();
  kooste = sheet.data();
  ratas = texture.data();
  init_effects();
}

struct buffers {
  std::vector<uint8_t> a = std::vector<uint8_t>(81920), b = std::vector<uint8_t>(81920);
  buffers() {
    for (size_t i = 0; i < a.size(); i++) a[i] = uint8_t(i * 31 + i / 320);
  }
};

void finish(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_memcpy_picture(benchmark::State &state) {
  buffers b;
  for (auto _ : state) {
    std::memcpy(b.b.data(), b.a.data(), picture);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_memcpy_picture);

void BM_memcpy_strips(benchmark::State &state) {
  buffers b;
  for (auto _ : state) {
    for (int row = 0; row < 47; row++)
      for (int slot = 0; slot < 5; slot++)
        std::memcpy(&b.b[(140 + row) * 320 + slot * 64], &b.a[row * 448 + slot * 64], 64);
    benchmark::ClobberMemory();
  }
  finish(state, 15040);
}
BENCHMARK(BM_memcpy_strips);

void BM_draw_video(benchmark::State &state) {
  setup();
  buffers b;
  for (auto _ : state) {
    draw_video(b.b.data(), 0, 0, 1);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_draw_video);

void BM_mosaic(benchmark::State &state) {
  setup();
  buffers b;
  for (auto _ : state) {
    mosaic(b.a.data(), b.b.data());
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_mosaic);

void BM_horiz_maf(benchmark::State &state) {
  setup();
  buffers b;
  const int32_t w = int32_t(state.range(0));
  for (auto _ : state) {
    horiz_maf(b.a.data(), b.b.data(), 0, 0, 0, 0, 320, 192, 320, w);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_horiz_maf)->Arg(5)->Arg(60);

void BM_filter_kokko(benchmark::State &state) {
  setup();
  buffers b;
  const int32_t angle = int32_t(state.range(0));
  for (auto _ : state) {
    filter_kokko(b.a.data(), 244, angle, 2);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_filter_kokko)->Arg(0)->Arg(6);

void BM_plasma(benchmark::State &state) {
  setup();
  buffers b;
  int32_t t = 0;
  for (auto _ : state) {
    plasma(b.b.data(), t++);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_plasma);

void BM_stripes_osa(benchmark::State &state) {
  setup();
  buffers b;
  int32_t t = 0;
  for (auto _ : state) {
    stripes_osa(b.b.data(), t++);
    benchmark::ClobberMemory();
  }
  finish(state, 15040);
}
BENCHMARK(BM_stripes_osa);

void BM_pallot(benchmark::State &state) {
  setup();
  buffers b;
  int32_t t = 0;
  for (auto _ : state) {
    pallot(b.b.data(), t++, 1, 1, 8, 10);
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_pallot);

void BM_ratas_osa(benchmark::State &state) {
  setup();
  buffers b;
  int32_t t = 0;
  for (auto _ : state) {
    std::memset(b.b.data(), 0, picture);  // the timeline clears the buffer first
    ratas_osa(b.b.data(), 100000, t++);   // all eleven gears at rest
    benchmark::ClobberMemory();
  }
  finish(state, picture);
}
BENCHMARK(BM_ratas_osa);

}  // namespace
