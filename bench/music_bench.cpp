// The mixer per output sample with 4, 8 and 32 sounding voices, and a whole
// module rendered to memory through the callback.
#include <benchmark/benchmark.h>

#include <vector>

#include "music/demo_player.h"
#include "music/loader.h"
#include "music/module_writer.h"
#include "music/mzx.h"
#include "sound/mixer.h"
#include "sound/sd.h"

namespace {

int8_t wave_bytes[16384];  // one looping sample, a sawtooth

// voices looping voices at different pitches; each benchmark iteration mixes
// one 2048-sample block. Items processed: output samples.
void BM_mix_per_sample(benchmark::State &state) {
  const int voices = int(state.range(0));
  for (int k = 0; k < 16384; k++) wave_bytes[k] = int8_t(k * 7);
  sd_reset_table();
  sd_mix_reset_all();
  sd_mix_init(44100);
  sd_mix_setfunctions();
  sd_setmainvolume(64);
  sd_getsample(1, wave_bytes, 16384, 1024, 16000, 1);
  sd_setactivechannels(voices);
  for (int i = 0; i < voices; i++) {
    sd_selectchannel(i);
    sd_setsample(1);
    sd_setvolume(20 + i);
    sd_setamigaperiod(120 + 13 * i);
    sd_setoffset(uint32_t(i * 97));
  }
  int16_t out[2048];
  for (auto _ : state) {
    sd_mix_mono(out, 2048, 1);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_mix_per_sample)->Arg(4)->Arg(8)->Arg(32);

// A module of real size built in code: 4 channels, 32 patterns of notes on
// every row with slides, vibrato and volume slides, 16 looping samples of
// 8 KiB each; rendered for 3 minutes of output (9000 ticks).
std::vector<uint8_t> make_module() {
  const int channels = 4, patterns = 32;
  pt_module_parts m;
  for (int s = 1; s <= 16; s++) {
    pt_module_sample &x = m.samples[s];
    x.header.length = 8192;
    x.header.volume = 48;
    x.header.loopstart = 128;
    x.header.looplen = 8192 - 128;  // repeat to the end
    for (int k = 0; k < 8192; k++) x.data.push_back(int8_t((k * s) & 255));
  }
  m.songlen = patterns;
  for (int k = 0; k < patterns; k++) m.order[k] = uint8_t(k);
  m.patterns.resize(size_t(patterns) * pt_pattern_bytes(channels));
  const uint8_t effects[][2] = {{0, 0}, {1, 2}, {2, 2}, {4, 0x46}, {0xA, 0x02}, {0, 0x37}, {3, 8}, {0xC, 40}};
  for (int p = 0; p < patterns; p++)
    for (int r = 0; r < pt_mod_rows; r++)
      for (int c = 0; c < channels; c++) {
        const int s = 1 + (p + c) % 16;
        const int period = (r % 2) ? 0 : 856 - 20 * ((p * 3 + r + c * 5) % 30);
        const uint8_t *e = effects[(r + c + p) % 8];
        pt_write_cell(&m.patterns[pt_cell_at(p, r, c, channels)], s, period, e[0], e[1]);
      }
  return pt_write_module(m);
}

void BM_render_module(benchmark::State &state) {
  const std::vector<uint8_t> original = make_module();
  std::vector<uint8_t> module;
  std::vector<int16_t> out(size_t(9000) * 882);
  for (auto _ : state) {
    state.PauseTiming();
    module = original;  // the loader rewrites its patterns in place
    sd_reset_table();
    mzx_reset();
    mzx_init_nodevice();
    if (!mzx_get(module.data(), module.size())) state.SkipWithError(pt_errorstr);
    state.ResumeTiming();
    for (size_t at = 0; at + 2048 <= out.size(); at += 2048)
      mix_newhand(nullptr, reinterpret_cast<uint8_t *>(&out[at]), 4096);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size() / 2048 * 2048));
}
BENCHMARK(BM_render_module)->Unit(benchmark::kMillisecond);

}  // namespace
