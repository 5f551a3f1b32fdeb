// The module player's protracker reading against a reference player
// (openmpt123, run as a black box in its ProTracker mode: mono, 44100 Hz, no
// interpolation, no volume ramping): one tiny module per behaviour, built in
// code, rendered by both, compared by length, per-tick loudness and spectrum.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "music/demo_player.h"
#include "music/fixtures.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "outside_programs.h"
#include "sound/mixer.h"
#include "sound/sd.h"
#include "tools/common/wav.h"
#include "tools/modplay/session.h"
#include "tools/modplay/temp_files.h"

namespace {

constexpr int tick882 = 882;        // samples per tick at tempo 125
constexpr int openmpt_tail = 4410;  // openmpt123 renders 0.1 s past the song's end
constexpr int shortest_tick = 110250 / 255;

// ---- Fixture modules ----------------------------------------------------------
// Sample waveforms: one cycle repeated, so a note's pitch shows as a line in
// the spectrum. Waveform 1: 16-byte square, 2: 32-byte saw (an octave lower
// and another timbre), 3: 8-byte square (an octave higher), 4: a square
// whose cycle doubles every 2048 bytes (the position shows). The first two
// bytes of every sample are 0, as the format expects of one-shot samples.
int8_t wave_byte(int wave, int k) {
  if (k < 2) return 0;
  switch (wave) {
    case 1: return (k & 15) < 8 ? 90 : -90;
    case 2: return int8_t((k & 31) * 6 - 93);
    case 4: {  // square whose cycle changes every 2048 bytes: 4, 8, 16, 32, ... bytes
      const int half = 2 << ((k >> 11) & 3);
      return (k / half) & 1 ? -80 : 80;
    }
    default: return (k & 7) < 4 ? 70 : -70;
  }
}

struct fixture {
  fx::module m;
  int wave[32] = {};  // waveform of each sample number, 0: the default fill
  int timer = -1;     // 0..255: written as a 15-sample module with this timer byte
  explicit fixture(int patterns = 1, int channels = 4, const char *id = "M.K.") : m(channels, patterns) {
    m.songlen = patterns;
    for (int p = 0; p < patterns; p++) m.order[p] = uint8_t(p);
    std::memcpy(m.id, id, 4);
  }
  // Sample s: length and loop in bytes (looplen 0: one-shot), waveform w.
  void sample(int s, int length, int loopstart, int looplen, int w, int volume = 64, int finetune = 0) {
    fx::sample_header &h = m.samples[s];
    h.length = length;
    h.loopstart = loopstart;
    h.looplen = looplen == 0 ? 2 : looplen;
    h.volume = volume;
    h.finetune = finetune;
    wave[s] = w;
  }
  // Note by name ("C-2", "A#3"): its period at finetune 0; "---" none.
  static int period(const char *note) {
    static const char *names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note[0] == '-') return 0;
    for (int k = 0; k < 12; k++)
      if (note[0] == names[k][0] && note[1] == names[k][1])
        return pt_periods[0][24 + 12 * (note[2] - '1') + k];
    return 0;
  }
  void cell(int row, int ch, int s, const char *note, int cmd, int par, int pattern = 0) {
    m.cell(pattern, row, ch, s, period(note), cmd, par);
  }
  // Ends the song after row: a jump back to order 0 (the song repeats there).
  void end_after(int row, int pattern = 0) { m.cell(pattern, row, 3, 0, 0, 0xB, 0); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b = timer >= 0 ? m.fifteen_sample_bytes(timer) : m.bytes();
    size_t at = (timer >= 0 ? st_mod_header_size : pt_mod_header_size) + m.cells.size();
    for (int s = 1; s <= (timer >= 0 ? 15 : 31); s++) {
      if (wave[s])
        for (int k = 0; k < m.samples[s].length; k++) b[at + k] = uint8_t(wave_byte(wave[s], k));
      at += size_t(m.samples[s].length);
    }
    return b;
  }
};

std::string temp_dir() { return ::temp_dir("pt_reference"); }

std::string write_file(const std::string &name, const std::vector<uint8_t> &bytes) {
  return write_file_in(temp_dir(), name, bytes);
}

// ---- Rendering ----------------------------------------------------------------
// modplay's protracker reading, nearest neighbour, downmixed (left plus right:
// twice the mono mix, whatever the separation).
std::vector<double> render_modplay(const std::string &path) {
  module_file f;
  EXPECT_EQ(read_module(path, f), "");
  if (!load_module(f, reading{reading_kind::protracker, 100, false}, 0)) {
    ADD_FAILURE() << path << " does not load";
    return {};
  }
  render_state st;
  std::vector<double> pcm;
  int16_t block[2 * 4096];
  while (!st.ended) {
    const int n = render_some(st, block, 4096);
    for (int k = 0; k < n; k++) pcm.push_back(double(block[2 * k]) + block[2 * k + 1]);
  }
  return pcm;
}

std::vector<double> render_openmpt(const std::string &path) {
  const std::string wav = path + ".openmpt.wav";
  const std::string cmd =
      "openmpt123 --batch --quiet --samplerate 44100 --channels 1 --no-float --filter 1 --ramping 0 "
      "--ctl render.resampler.emulate_amiga=0 --repeat 0 --force -o " +
      wav + " " + path + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<int16_t> pcm;
  int rate;
  std::string error;
  EXPECT_TRUE(read_wav(wav, pcm, rate, error)) << error;
  std::vector<double> out(pcm.begin(), pcm.end());
  out.resize(out.size() > size_t(openmpt_tail) ? out.size() - openmpt_tail : 0);
  return out;
}

// ---- Measures -----------------------------------------------------------------
// RMS of each tick-long window.
std::vector<double> envelope(const std::vector<double> &pcm) {
  std::vector<double> env;
  for (size_t k = 0; k + tick882 <= pcm.size(); k += tick882) {
    double s = 0;
    for (size_t j = k; j < k + tick882; j++) s += pcm[j] * pcm[j];
    env.push_back(std::sqrt(s / tick882));
  }
  return env;
}

// Loudness: the reference's envelope scaled to ours by least squares, then
// the largest distance of one tick from ours relative to our loudest tick.
// The reference glides from one tick's volume to the next over the tick, so
// a tick of it counts as equal anywhere between our previous tick and this one.
double loudness_error(const std::vector<double> &a, const std::vector<double> &b, double &scale) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, bb = 0, peak = 0;
  for (size_t k = 0; k < n; k++) ab += a[k] * b[k], bb += b[k] * b[k], peak = std::max(peak, a[k]);
  scale = bb > 0 ? ab / bb : 0;
  double worst = 0;
  for (size_t k = 0; k < n; k++) {
    const double lo = std::min(a[k], k ? a[k - 1] : a[k]), hi = std::max(a[k], k ? a[k - 1] : a[k]);
    const double r = scale * b[k];
    worst = std::max(worst, r < lo ? lo - r : r > hi ? r - hi : 0.0);
  }
  return peak > 0 ? worst / peak : (worst > 0 ? 1 : 0);
}

// Per tick: ours and the scaled reference's, where they differ (failure text).
std::string envelopes_side_by_side(const std::vector<double> &a, const std::vector<double> &b, double scale) {
  std::string s = "tick: modplay / reference, where they differ\n";
  for (size_t k = 0; k < std::min(a.size(), b.size()); k++) {
    if (std::fabs(a[k] - scale * b[k]) < 0.02 * (a[k] + 1) ||
        (k && std::fabs(a[k - 1] - scale * b[k]) < 0.02 * (a[k] + 1)))
      continue;
    char line[80];
    std::snprintf(line, sizeof line, "%4zu: %8.0f %8.0f\n", k, a[k], scale * b[k]);
    s += line;
  }
  return s;
}

void fft(std::vector<std::complex<double>> &x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> u(1);
      for (size_t j = 0; j < len / 2; j++, u *= w) {
        const std::complex<double> a = x[i + j], b = x[i + j + len / 2] * u;
        x[i + j] = a + b;
        x[i + j + len / 2] = a - b;
      }
    }
  }
}

constexpr size_t spectrum_window = 4096;
constexpr double spectrum_top = 6000;  // Hz
constexpr size_t spectrum_band = 3;    // bins of 10.8 Hz

// Magnitude spectrum of each window (Hann), DC left out.
std::vector<std::vector<double>> spectra(const std::vector<double> &pcm) {
  std::vector<std::vector<double>> out;
  for (size_t k = 0; k + spectrum_window <= pcm.size(); k += spectrum_window) {
    std::vector<std::complex<double>> x(spectrum_window);
    for (size_t j = 0; j < spectrum_window; j++)
      x[j] = pcm[k + j] * (0.5 - 0.5 * std::cos(2 * M_PI * double(j) / spectrum_window));
    fft(x);
    // Bands of spectrum_band bins (32 Hz): the players' steps differ in
    // their last bits, which moves the high harmonics by a few Hz.
    // the last band may be short
    std::vector<double> mag((spectrum_window / 2 + spectrum_band - 1) / spectrum_band);
    for (size_t j = 1; j < spectrum_window / 2; j++) mag[j / spectrum_band] += std::abs(x[j]);
    out.push_back(mag);
  }
  return out;
}

// Spectrum: cosine similarity of the two magnitude spectra of each window up
// to spectrum_top Hz, averaged with the windows' loudness as weights (silent
// windows count nothing); 1 is the same spectrum throughout. Above that,
// resampling without interpolation fills the spectrum with images whose
// exact places follow the last bits of each player's step.
double spectrum_similarity(const std::vector<double> &a, const std::vector<double> &b) {
  const auto sa = spectra(a), sb = spectra(b);
  double sum = 0, weight = 0;
  for (size_t k = 0; k < std::min(sa.size(), sb.size()); k++) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t j = 0; j < size_t(spectrum_top / 44100 * spectrum_window) / spectrum_band; j++)
      ab += sa[k][j] * sb[k][j], aa += sa[k][j] * sa[k][j], bb += sb[k][j] * sb[k][j];
    const double w = std::sqrt(aa) + std::sqrt(bb) * 1e-9;
    if (aa == 0 && bb == 0) continue;
    sum += w * (aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0);
    weight += w;
  }
  return weight > 0 ? sum / weight : 1;
}

// Frequency (Hz) of the strongest line between lo and hi Hz in pcm[from, to),
// refined by the parabola through the peak and its neighbours.
double peak_frequency(const std::vector<double> &pcm, size_t from, size_t to, double lo, double hi) {
  size_t n = 1;
  while (n * 2 <= to - from) n *= 2;
  std::vector<std::complex<double>> x(n);
  for (size_t j = 0; j < n; j++)
    x[j] = pcm[from + j] * (0.5 - 0.5 * std::cos(2 * M_PI * double(j) / double(n)));
  fft(x);
  const double bin = 44100.0 / double(n);
  size_t best = size_t(lo / bin);
  for (size_t j = size_t(lo / bin); j <= size_t(hi / bin) && j + 1 < n / 2; j++)
    if (std::abs(x[j]) > std::abs(x[best])) best = j;
  const double l = std::log(std::abs(x[best - 1]) + 1e-9), c = std::log(std::abs(x[best]) + 1e-9),
               r = std::log(std::abs(x[best + 1]) + 1e-9);
  return (double(best) + 0.5 * (l - r) / (l - 2 * c + r)) * bin;
}

// ---- The behaviours -------------------------------------------------------------
// Finetune rows 0..15 as test names: 0..7, then m8..m1 for -8..-1.
const char *const finetune_names[16] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",
                                        "m8", "m7", "m6", "m5", "m4", "m3", "m2", "m1"};

struct behaviour {
  std::string name;
  std::function<void(fixture &)> build;
  // Where the reference player is known to hear it otherwise: why. The
  // measures are printed, not judged.
  const char *differs = nullptr;
};
// Test names show the case's name, not its bytes.
void PrintTo(const behaviour &c, std::ostream *os) { *os << c.name; }

// A looped 16-byte square on sample 1 (finetune 0), a looped 32-byte saw on
// sample 2, a one-shot 8-byte square on sample 3.
void standard_samples(fixture &f) {
  f.sample(1, 4096, 0, 4096, 1);
  f.sample(2, 4096, 0, 4096, 2, 32);
  f.sample(3, 3000, 0, 0, 3);
  f.sample(4, 256, 0, 256, 1);           // a short loop: swaps are heard soon
  f.sample(6, 4096, 0, 4096, 2, 40, 7);  // saw, finetune +7
  f.sample(7, 16384, 0, 0, 4);           // one-shot, the position shows
}

std::vector<behaviour> all_behaviours() {
  std::vector<behaviour> all = {
      // ---- Ticks
      {"vibrato_skips_the_first_tick",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0x4, 0x8F);
         for (int r = 1; r < 4; r++) f.cell(r, 0, 0, "---", 0x4, 0x00);
         f.end_after(3);
       }},
      {"vibrato_ramp_down_falls_in_pitch",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0xE, 0x41);
         for (int r = 1; r < 6; r++) f.cell(r, 0, 0, "---", 0x4, r == 1 ? 0x4F : 0x00);
         f.end_after(5);
       }},
      {"vibrato_restarts_on_notes_unless_e44",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0x4, 0x6F);
         f.cell(1, 0, 1, "C-2", 0x4, 0x00);  // position back to 0
         f.cell(2, 0, 1, "C-2", 0xE, 0x44);
         f.cell(3, 0, 1, "C-2", 0x4, 0x6F);
         f.cell(4, 0, 1, "C-2", 0x4, 0x00);  // the position goes on
         f.end_after(4);
       }},
      {"tremolo_skips_the_first_tick",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0xC, 0x20);
         for (int r = 1; r < 4; r++) f.cell(r, 0, 0, "---", 0x7, r == 1 ? 0x48 : 0x00);
         f.end_after(3);
       }},
      {"tempo_changes_after_the_first_tick",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0xA, 0x04);  // down 4 a tick: every tick heard
         f.cell(1, 0, 1, "E-2", 0xA, 0x04);
         f.cell(1, 1, 0, "---", 0xF, 0x40);  // tempo 64
         f.cell(2, 0, 1, "G-2", 0xA, 0x04);
         f.cell(2, 1, 0, "---", 0xF, 0xC0);  // tempo 192
         f.cell(3, 0, 1, "C-3", 0xA, 0x04);
         f.end_after(3);
       }},
      {"tempo_on_the_first_row_and_every_row",
       [](fixture &f) {
         standard_samples(f);
         static const int tempos[] = {0x40, 0xC0, 0x21, 0xFF, 0x7D, 0x96};
         for (int r = 0; r < 6; r++) {
           f.cell(r, 0, 1, "C-2", 0xA, 0x04);  // down 4 a tick: every tick heard
           f.cell(r, 1, 0, "---", 0xF, tempos[r]);
         }
         f.end_after(5);
       }},
      // ---- Periods
      {"arpeggio_past_the_top_plays_0_then_the_lowest_notes",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "A-3", 0x0, 0x12);  // A#3, B-3
         f.cell(1, 0, 1, "A#3", 0x0, 0x12);  // B-3, then one past the top
         f.cell(2, 0, 1, "B-3", 0x0, 0x13);  // past the top by 1 and by 3
         f.cell(3, 0, 1, "B-3", 0x0, 0x7C);
         f.end_after(3);
       }},
      // ---- Flow
      {"row_delay_on_a_break_skips_the_target_row",
       [](fixture &f) {
         standard_samples(f);
         f.m.songlen = 2;
         f.m.order[1] = 0;
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(1, 0, 0, "---", 0xE, 0xE2);
         f.cell(1, 1, 0, "---", 0xD, 0x04);  // to row 4 of the next position...
         f.cell(4, 0, 2, "C-2", 0, 0);       // ...which the row delay skips
         f.cell(5, 0, 1, "G-2", 0, 0);
         f.cell(6, 0, 3, "C-3", 0, 0);
         f.end_after(7);
       }},
      {"row_delay_repeats_fine_slides_note_delays_and_restarts_the_tick_count",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(0, 1, 3, "G-2", 0, 0);
         f.cell(1, 0, 0, "---", 0xE, 0x18);  // fine slide up 8, on every repetition
         f.cell(1, 1, 0, "---", 0xE, 0x94);  // retrigger every 4 ticks: 0 and 4 of each
         f.cell(1, 2, 2, "E-2", 0xE, 0xD2);  // note delay 2, on every repetition
         f.cell(1, 3, 0, "---", 0xE, 0xE3);  // the row plays 4 times
         f.cell(2, 0, 0, "---", 0xE, 0xA4);
         f.end_after(3);
       }},
      {"position_jump_cancels_a_break_to_its_left",
       [](fixture &f) {
         standard_samples(f);
         f.m.songlen = 2;
         f.m.order[1] = 0;
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(1, 0, 0, "---", 0xD, 0x16);  // row 16...
         f.cell(1, 1, 0, "---", 0xB, 0x01);  // ...cancelled: order 1 row 0
         f.cell(16, 0, 2, "C-3", 0, 0);
         f.end_after(17);
       }},
      {"pattern_break_keeps_the_loop_counter",
       [](fixture &f) {
         f = fixture(2);
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(1, 0, 0, "---", 0xE, 0x62);  // loop counter 2...
         f.cell(1, 1, 0, "---", 0xD, 0x00);  // ...left by a break
         f.cell(0, 1, 2, "G-2", 0, 0, 1);
         f.cell(1, 0, 0, "---", 0xE, 0x63, 1);  // counts on from 2: row 0 once more
         f.cell(2, 1, 1, "E-2", 0, 0, 1);
         f.end_after(3, 1);
       },
       "the reference lets the loop win over a break on its row (the row's two passes "
       "more, then the break), where the break leaves at once with the counter left at 2 "
       "(asserted tick by tick in "
       "ProTrackerReplayer.a_pattern_break_beside_a_loop_end_leaves_and_keeps_the_counter)"},
      // ---- Retrigger
      {"retrigger_on_tick_0_only_without_a_note",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 3, "C-2", 0xE, 0x93);
         f.cell(1, 0, 0, "---", 0xE, 0x92);
         f.cell(2, 0, 0, "---", 0xE, 0x95);
         f.cell(3, 0, 3, "G-1", 0xE, 0x94);
         f.end_after(3);
       }},
      // ---- Note delay
      {"note_delay_takes_volume_and_sample_at_once",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(2, 0, 2, "G-2", 0xE, 0xD3);  // sample 2's volume now, its loop at the loop end
         f.end_after(3);
       }},
      {"note_delay_past_the_speed_sounds_on_the_next_row",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(1, 0, 0, "G-2", 0xE, 0xD8);  // never on this row (speed 6)
         f.cell(3, 0, 1, "C-2", 0, 0);
         f.cell(4, 0, 0, "E-2", 0xE, 0xD6);
         f.cell(5, 0, 0, "---", 0xC, 0x30);
         f.end_after(6);
       }},
      // ---- Sample swapping
      {"swap_between_looped_samples_at_the_loop_end",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(2, 0, 2, "---", 0, 0);
         f.cell(4, 0, 4, "---", 0, 0);
         f.end_after(5);
       }},
      {"swap_to_a_one_shot_stops_and_back_sounds_again",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(2, 0, 3, "---", 0, 0);
         f.cell(4, 0, 4, "---", 0, 0);
         f.end_after(5);  // the one-shot still plays at row 4: the looped sample follows it
       }},
      {"swap_after_a_one_shot_ended",
       [](fixture &f) {
         standard_samples(f);
         f.sample(5, 512, 0, 0, 3);  // a short one-shot
         f.cell(0, 0, 5, "C-2", 0, 0);
         f.cell(2, 0, 4, "---", 0, 0);
         f.end_after(3);  // ended at row 2: the channel stays silent
       }},
      {"swap_beside_a_tone_portamento_after_a_one_shot_ended",
       [](fixture &f) {
         standard_samples(f);
         f.sample(5, 512, 0, 0, 3);  // a short one-shot
         f.cell(0, 0, 5, "C-2", 0, 0);
         f.cell(2, 0, 4, "C-2", 0x3, 0x01);  // the note does not start: the loop follows the silent word
         f.end_after(3);
       }},
      // ---- Modules of other trackers
      {"pc_made_notes_above_b3_play_as_written",
       [](fixture &f) {
         standard_samples(f);
         const char *tune[] = {"C-3", "C-4", "E-4", "G-4", "B-4", "G-4", "E-4", "C-4"};
         for (int r = 0; r < 8; r++) f.cell(2 * r, 0, 1, tune[r], 0, 0);
         f.cell(0, 1, 2, "C-2", 0, 0);
         f.end_after(15);
       }},
      {"six_channels_change_tempo_at_once",
       [](fixture &f) {
         f = fixture(2, 6, "6CHN");
         standard_samples(f);
         f.cell(0, 4, 0, "---", 0xF, 0x61, 0);  // tempo 97 on each pattern's first row...
         f.cell(0, 4, 0, "---", 0xF, 0xC2, 1);  // ...and 194
         f.cell(1, 5, 0, "---", 0xF, 0x90, 0);  // tempo 144 on row 1
         for (int p = 0; p < 2; p++)
           for (int r = 0; r < 64; r += 4) f.cell(r, (r / 4) % 6 == 4 ? 0 : (r / 4) % 6, 3, "C-2", 0, 0, p);
       }},
      {"fifteen_sample_module_at_its_timer_and_speeds_with_loop_starts_in_bytes",
       [](fixture &f) {
         f.timer = 64;  // (240 - 64) x 122 counts of the CIA clock: 1334 samples a tick
         f.sample(1, 4096, 0, 4096, 1);
         // the loop from byte 1000, in the 4-byte cycles (word 1000 would be byte 2000, in the 8-byte ones)
         f.sample(2, 4096, 1000, 512, 4, 32);
         f.cell(0, 0, 1, "C-2", 0, 0);  // one channel: no beating between two voices' phases
         f.cell(16, 0, 2, "G-2", 0, 0);
         f.cell(32, 0, 2, "C-3", 0, 0);
         f.cell(48, 0, 1, "E-2", 0xC, 0x20);
         f.cell(8, 1, 0, "---", 0xF, 0x13);   // speed 3: the low nibble alone
         f.cell(40, 1, 0, "---", 0xE, 0xE3);  // no row delay in their trackers
       }},
      {"swap_through_an_empty_slot",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(2, 0, 9, "---", 0, 0);  // sample 9 is empty
         f.cell(4, 0, 4, "---", 0, 0);
         f.end_after(5);
       }},
      {"swap_with_retrigger_at_once_keeping_the_finetune",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(2, 0, 6, "---", 0xE, 0x93);
         f.end_after(3);
       },
       "the reference restarts the old sample at the new volume instead of swapping "
       "(asserted tick by tick in ProTrackerTicks retrigger_beside_a_sample_number_*)"},
      // ---- Portamento
      {"portamento_with_a_new_sample_takes_its_volume_and_finetune",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(1, 0, 6, "E-2", 0x3, 0x04);
         f.cell(2, 0, 0, "---", 0x3, 0x00);
         f.cell(3, 0, 0, "---", 0x5, 0x01);
         f.end_after(4);
       }},
      {"swap_without_portamento_keeps_the_finetune",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 4, "C-2", 0, 0);
         f.cell(1, 0, 6, "---", 0, 0);
         f.end_after(3);
       }},
      {"portamento_target_kept_by_notes_cleared_when_reached",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "C-2", 0, 0);
         f.cell(1, 0, 1, "G-2", 0x3, 0x02);  // not reached in this row
         f.cell(2, 0, 1, "A-2", 0, 0);       // a note: the target stays G-2
         f.cell(3, 0, 0, "---", 0x3, 0x08);  // slides down to G-2 and reaches it
         f.cell(4, 0, 0, "---", 0x1, 0x08);  // up
         f.cell(5, 0, 0, "---", 0x3, 0x08);  // no target left: stays
         f.end_after(6);
       }},
      // ---- Volume and offset
      {"volume_beside_an_instrument_is_kept_for_a_later_note",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 1, "---", 0xC, 0x20);
         f.cell(1, 0, 0, "C-2", 0, 0);
         f.cell(2, 0, 1, "---", 0xC, 0x08);
         f.cell(3, 0, 0, "E-2", 0, 0);
         f.end_after(4);
       }},
      {"offset_with_a_note_then_notes_without_a_sample",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 7, "C-2", 0x9, 0x08);
         f.cell(1, 0, 0, "C-2", 0, 0);
         f.cell(2, 0, 7, "C-2", 0, 0);
         f.cell(3, 0, 0, "C-2", 0x9, 0x00);  // 9xx memory
         f.cell(4, 0, 0, "C-2", 0, 0);
         f.end_after(5);
       }},
      {"offset_without_a_note_repeated",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 7, "C-2", 0, 0);
         f.cell(1, 0, 0, "---", 0x9, 0x10);
         f.cell(2, 0, 0, "---", 0x9, 0x10);
         f.cell(3, 0, 0, "C-2", 0, 0);
         f.cell(4, 0, 7, "---", 0x9, 0x08);
         f.cell(5, 0, 0, "C-2", 0, 0);
         f.end_after(6);
       }},
      {"offset_past_the_end",
       [](fixture &f) {
         standard_samples(f);
         f.cell(0, 0, 7, "C-2", 0x9, 0x50);  // past the 16384 bytes
         f.cell(2, 0, 4, "C-2", 0x9, 0x02);  // past a loop's end
         f.end_after(3);
       }},
  };
  // Slides to both ends of the range at every finetune.
  for (int fine = 0; fine < 16; fine++) {
    all.push_back(
        {std::string("slides_stop_at_the_range_ends_finetune_") + finetune_names[fine], [fine](fixture &f) {
           f.sample(1, 4096, 0, 4096, 1, 64, fine);
           f.cell(0, 0, 1, "A-3", 0x1, 0x20);
           f.cell(1, 0, 0, "---", 0x1, 0x08);
           f.cell(2, 0, 1, "D-1", 0x2, 0x30);
           f.cell(3, 0, 0, "---", 0x2, 0x08);
           f.cell(4, 0, 1, "B-3", 0xE, 0x1F);
           f.cell(5, 0, 1, "C-1", 0xE, 0x2F);
           f.end_after(5);
         }});
    // ProTracker stops every slide at 856 and 113 whatever the finetune; the
    // reference lets a negative finetune slide down to its own C-1 (up to 907).
    if (fine >= 8) all.back().differs = "slides down past 856 at a negative finetune";
  }
  return all;
}

class Reference : public ::testing::TestWithParam<behaviour> {
 protected:
  void SetUp() override { fx::fresh_mixing(); }
  // The case's module (with extra cells, if any) rendered by modplay and by
  // the reference.
  void render(const std::function<void(fixture &)> &extra = {}) {
    fixture f;
    GetParam().build(f);
    if (extra) extra(f);
    const std::string path = write_file(GetParam().name + ".mod", f.bytes());
    ours = render_modplay(path);
    ref = render_openmpt(path);
  }
  std::vector<double> ours, ref;
};

TEST_P(Reference, matches_openmpt_in_length_loudness_and_spectrum) {
  ULV_NEED_PROGRAM("openmpt123");
  const behaviour &b = GetParam();
  render();
  double scale;
  const double loud = loudness_error(envelope(ours), envelope(ref), scale);
  const double similarity = spectrum_similarity(ours, ref);
  const long diff = long(ours.size()) - long(ref.size());
  std::printf("| %-44s | %+6ld | %.3f | %.3f | %.2f |\n", b.name.c_str(), diff, loud, similarity, scale);
  if (b.differs) GTEST_SKIP() << "known difference: " << b.differs;
  EXPECT_LT(std::labs(diff), shortest_tick);
  EXPECT_LT(loud, 0.05) << envelopes_side_by_side(envelope(ours), envelope(ref), scale);
  // 0.93: at the highest notes the reference's pitch lies up to 0.4 % lower
  // (its step's precision), which moves the upper harmonics a band or so.
  EXPECT_GT(similarity, 0.93);
}

// ---- Pitch tick by tick ----------------------------------------------------------
// Where a period moves by a note or less the spectrum barely shows it, so
// these cases compare the pitch of every tick: tempo 32 (3445 samples a tick
// from the second tick on), sample 1 the 16-byte square, whose period is
// the clock / 16 / frequency.
std::vector<behaviour> pitch_cases() {
  std::vector<behaviour> all;
  // A tone portamento to B-3 at each negative finetune reaches that row's B-3.
  for (int fine = 8; fine < 16; fine++)
    all.push_back({std::string("portamento_to_b3_at_finetune_") + finetune_names[fine], [fine](fixture &f) {
                     f.sample(1, 16384, 0, 16384, 1, 64, fine);
                     f.cell(0, 0, 1, "F-3", 0, 0);
                     f.cell(1, 0, 0, "B-3", 0x3, 0x02);
                     for (int r = 2; r < 6; r++) f.cell(r, 0, 0, "---", 0x3, 0x00);
                     f.end_after(6);
                   }});
  // An arpeggio past the top: the row's closing 0, then the lowest notes of
  // the next row; past the last row (finetune -1) the reference's reading,
  // that row's own lowest notes, stands in.
  for (int fine : {15, 0, 7})
    all.push_back({std::string("arpeggio_past_the_top_at_finetune_") + finetune_names[fine],
                   [fine](fixture &f) {
                     f.sample(1, 16384, 0, 16384, 1, 64, fine);
                     f.cell(0, 0, 1, "B-3", 0x0, 0x2D);  // C-1 and B-1 of the next row
                     f.cell(1, 0, 1, "A-3", 0x0, 0x4F);  // the same from A-3
                     f.end_after(2);
                   },
                   fine == 15 ? nullptr
                              : "the reference reads past a row's closing 0 into that row again, where "
                                "ProTracker's table goes on into the next finetune's row (asserted tick "
                                "by tick in ProTrackerTicks, "
                                "arpeggio_past_b3_reads_the_closing_0_then_the_next_finetune_row)"});
  // Note delays: one that fires sends the note's period on its tick; one at
  // or past the speed never fires, and its note's period is heard only where
  // a later cell sends the period (here the empty row 2, row 4's tick 1 after
  // Cxx, and the retrigger on row 6).
  all.push_back({"note_delay_sends_its_period_when_it_fires", [](fixture &f) {
                   f.sample(1, 16384, 0, 16384, 1);
                   f.cell(0, 0, 1, "C-2", 0, 0);
                   f.cell(1, 0, 1, "G-2", 0xE, 0xD2);
                   f.cell(2, 0, 0, "E-2", 0xE, 0xD0);
                   f.cell(3, 0, 1, "C-3", 0xE, 0xD5);
                   f.end_after(4);
                 }});
  all.push_back({"note_delay_past_the_speed_then_the_next_rows",
                 [](fixture &f) {
                   f.sample(1, 16384, 0, 16384, 1);
                   f.cell(0, 0, 1, "C-2", 0, 0);
                   f.cell(1, 0, 1, "G-2", 0xE, 0xD6);
                   f.cell(3, 0, 1, "E-2", 0xE, 0xD8);
                   f.cell(4, 0, 0, "---", 0xC, 0x30);
                   f.cell(5, 0, 1, "F-2", 0xE, 0xD7);
                   f.cell(6, 0, 0, "---", 0xE, 0x93);
                   f.end_after(7);
                 },
                 "the reference sends a never-started note's period on its own row and on every row "
                 "after it; ProTracker only through a cell that sends the period (asserted in "
                 "ProTrackerTicks note_delay_past_the_speed_* and retrigger_without_a_note_*)"});
  // A row delay beside a break: the vibrato runs on each repetition's first tick.
  all.push_back(
      {"row_delay_with_a_break_runs_the_vibrato_on_each_repetition",
       [](fixture &f) {
         f.sample(1, 16384, 0, 16384, 1);
         f.cell(0, 0, 1, "C-2", 0x4, 0x6A);
         f.cell(1, 0, 0, "---", 0x4, 0x00);
         f.cell(1, 1, 0, "---", 0xE, 0xE3);
         f.cell(1, 3, 0, "---", 0xD, 0x03);
         f.cell(3, 0, 1, "G-2", 0, 0);  // skipped
         f.end_after(5);
       },
       "the reference leaves out the effects on a repetition's first tick, one vibrato step "
       "behind from then on (asserted in ProTrackerTicks row_delay_slides_on_a_repetitions_first_tick "
       "and row_delay_with_a_break_*)"});
  return all;
}

class ReferencePitch : public Reference {};

TEST_P(ReferencePitch, every_tick_plays_the_references_period) {
  ULV_NEED_PROGRAM("openmpt123");
  render([](fixture &f) { f.cell(0, 2, 0, "---", 0xF, 0x20); });  // tempo 32
  constexpr size_t tick = 110250 / 32;
  // The period heard in one tick (skipping the first 200 samples, where the
  // reference may still glide), 0 when silent.
  auto heard = [](const std::vector<double> &pcm, size_t at) {
    double e = 0;
    for (size_t k = at; k < at + tick; k++) e += pcm[k] * pcm[k];
    if (e < 1e3 * double(tick)) return 0.0;
    return 3546895.0 / 16 / peak_frequency(pcm, at + 200, at + tick, 100, 8000);
  };
  std::vector<std::pair<double, double>> periods;  // ours, the reference's
  for (size_t at = tick882; at + tick <= std::min(ours.size(), ref.size()); at += tick)
    periods.push_back({heard(ours, at), heard(ref, at)});
  // 0.6 %: the reference's pitch lies up to 0.4 % off at the highest notes.
  std::string table = "tick: modplay's period / the reference's, where they differ\n";
  int differ = 0;
  for (size_t t = 0; t < periods.size(); t++) {
    const auto [a, b] = periods[t];
    if (std::fabs(a - b) <= 0.006 * b + 0.01) continue;
    char line[80];
    std::snprintf(line, sizeof line, "%4zu: %6.1f %6.1f\n", t + 1, a, b);
    table += line;
    differ++;
  }
  if (GetParam().differs) {
    std::printf("%s", table.c_str());
    GTEST_SKIP() << "known difference: " << GetParam().differs;
  }
  EXPECT_EQ(differ, 0) << table;
  EXPECT_GT(periods.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(ProTracker, ReferencePitch, ::testing::ValuesIn(pitch_cases()),
                         [](const testing::TestParamInfo<behaviour> &i) { return i.param.name; });

// E5x: the reference player does not get it right, so the pitch is checked
// against the format's period table directly: a note after E5x without a
// note plays at the new finetune's period, and a tone portamento after E5x
// heads for the note at the new finetune.
TEST_F(Reference, finetune_without_a_note_sets_the_pitch_of_later_notes_and_targets) {
  fixture f;
  standard_samples(f);
  f.cell(0, 0, 1, "C-2", 0, 0);
  f.cell(1, 0, 0, "---", 0xE, 0x57);  // finetune +7, no note
  f.cell(2, 0, 0, "D-2", 0, 0);       // at finetune +7
  f.cell(3, 0, 0, "---", 0xE, 0x5D);  // finetune -3
  f.cell(4, 0, 0, "F-2", 0x3, 0xFF);  // slides to F-2 at finetune -3 in one tick
  f.cell(5, 0, 0, "---", 0, 0);
  f.end_after(5);
  const std::vector<double> pcm = render_modplay(write_file("finetune.mod", f.bytes()));
  const size_t row = 6 * tick882;
  struct {
    size_t row;
    int finetune_row, note;  // index into pt_periods
  } cases[] = {{0, 0, 24 + 12}, {2, 7, 24 + 14}, {4, 13, 24 + 17}, {5, 13, 24 + 17}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.row);
    // 16-byte cycle: the note's frequency is the byte rate / 16.
    const double expected = 3546895.0 / pt_periods[c.finetune_row][c.note] / 16;
    const double heard =
        peak_frequency(pcm, c.row * row + tick882 * 2, (c.row + 1) * row, expected * 0.8, expected * 1.2);
    EXPECT_NEAR(heard / expected, 1.0, 0.002) << heard << " Hz, expected " << expected;
  }
}

// A PC tracker's module (6CHN) at finetune -3: the notes above B-1 play the
// B-1 octave's period halved per octave in quarter periods (C-2 437.5, A#2
// 245.5, C-3 218.75, C-4 109.25), where ProTracker's table has 437, 245,
// 219 and 109 (0.1 to 0.2 % off). Each note held 16 rows; its frequency in
// both renders agrees to 0.02 %, and with the quarter period's.
TEST_F(Reference, pc_notes_above_b1_at_a_finetune_play_the_references_fractional_periods) {
  ULV_NEED_PROGRAM("openmpt123");
  fixture f(1, 6, "6CHN");
  f.sample(1, 4096, 0, 4096, 2, 64, 13);  // 32-byte saw, finetune -3
  struct {
    const char *note;
    double period;  // Amiga periods
  } cases[] = {{"C-2", 437.5}, {"A#2", 245.5}, {"C-3", 218.75}, {"C-4", 109.25}};
  for (int k = 0; k < 4; k++) f.cell(16 * k, 0, 1, cases[k].note, 0, 0);
  const std::string path = write_file("pc_fractions.mod", f.bytes());
  const std::vector<double> ours = render_modplay(path), ref = render_openmpt(path);
  const size_t note = 16 * 6 * tick882;
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(cases[k].note);
    const double expected = 3546895.0 / cases[k].period / 32;
    const size_t from = size_t(k) * note + 2 * tick882, to = size_t(k + 1) * note;
    ASSERT_LE(to, std::min(ours.size(), ref.size()));
    const double a = peak_frequency(ours, from, to, expected * 0.9, expected * 1.1);
    const double b = peak_frequency(ref, from, to, expected * 0.9, expected * 1.1);
    EXPECT_NEAR(a / b, 1.0, 0.0002) << a << " Hz, the reference " << b << " Hz";
    EXPECT_NEAR(a / expected, 1.0, 0.0002) << a << " Hz, expected " << expected;
  }
}

// Removes the files the tests wrote (PT_REFERENCE_KEEP=1 keeps them to listen).
class TempCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!std::getenv("PT_REFERENCE_KEEP")) std::filesystem::remove_all(temp_dir());
  }
};
const auto *const cleanup = ::testing::AddGlobalTestEnvironment(new TempCleanup);

INSTANTIATE_TEST_SUITE_P(ProTracker, Reference, ::testing::ValuesIn(all_behaviours()),
                         [](const testing::TestParamInfo<behaviour> &i) { return i.param.name; });

}  // namespace
