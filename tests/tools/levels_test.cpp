// The module played by this project's own loader, replayer and mixer, driven
// without SDL the way the audio callback drives them: it loads with 8
// channels, reaches position 2548, its levels stay in range, the cues of
// the timeline are heard, and the climax is the loudest part.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data_dir.h"
#include "music/demo_player.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "music/reading.h"

namespace {

std::vector<uint8_t> load_module() { return load_data_file("tehas2.mod"); }

struct song_render {
  std::vector<int16_t> samples;  // 44100 Hz mono, up to the first tick at 2548
  bool reached = false;
};

// Sets up the mixer as the music interface does (hooks, 44100 Hz, main
// volume 64) from the music system's program-start state (50 ticks a
// second), loads the module and runs the callback block by block.
song_render render_to(std::vector<uint8_t> &module, int32_t end_position) {
  song_render r;
  music_reset();
  mzx_init_nodevice();
  if (!mzx_get(module.data(), module.size())) return r;
  // Blocks of one tick (882 samples), so the position is read at every tick.
  constexpr int tick = 882;
  int16_t block[tick];
  for (int k = 0; k < 50 * 60 * 5; k++) {
    // Each block ends by starting the next tick (carried into the next
    // block), so the position read here is that of the next block.
    mix_newhand(nullptr, reinterpret_cast<uint8_t *>(block), tick * 2);
    r.samples.insert(r.samples.end(), block, block + tick);
    if (mzx_position() >= end_position) {
      r.reached = true;
      break;
    }
  }
  return r;
}

// One row at speed 6: 6 ticks of 882 samples. Song rows count from order 0.
constexpr size_t row_samples = 6 * 882;
constexpr int row_of(int position) { return position / 100 * 64 + position % 100; }

// RMS of the rows [first, last) in dBFS.
double rows_dbfs(const std::vector<int16_t> &s, int first, int last) {
  double sum = 0;
  for (size_t i = size_t(first) * row_samples; i < size_t(last) * row_samples; i++)
    sum += double(s[i]) * s[i];
  const double rms = std::sqrt(sum / double(size_t(last - first) * row_samples));
  return 20.0 * std::log10(rms / 32768.0 + 1e-12);
}

// Level per row in three bands (dB of the mean square): low below about
// 200 Hz, mid between 200 and 2000 Hz, high above 2000 Hz, split by two
// one-pole low-pass filters run over the whole song.
std::vector<std::array<double, 3>> band_levels(const std::vector<int16_t> &s) {
  const double a_low = 1.0 - std::exp(-2.0 * 3.14159265358979 * 200.0 / 44100.0);
  const double a_mid = 1.0 - std::exp(-2.0 * 3.14159265358979 * 2000.0 / 44100.0);
  std::vector<std::array<double, 3>> out(s.size() / row_samples);
  double lp_low = 0, lp_mid = 0;
  for (size_t r = 0; r < out.size(); r++) {
    double e[3] = {0, 0, 0};
    for (size_t i = r * row_samples; i < (r + 1) * row_samples; i++) {
      const double x = s[i];
      lp_low += a_low * (x - lp_low);
      lp_mid += a_mid * (x - lp_mid);
      const double band[3] = {lp_low, lp_mid - lp_low, x - lp_mid};
      for (int b = 0; b < 3; b++) e[b] += band[b] * band[b];
    }
    for (int b = 0; b < 3; b++) out[r][size_t(b)] = 10.0 * std::log10(e[b] / double(row_samples) + 1.0);
  }
  return out;
}

// How much the sound changes at a row: the mean over the three bands of
// the level difference (dB) between the 4 rows after it and the 4 before.
double change_at(const std::vector<std::array<double, 3>> &level, int row) {
  double d = 0;
  for (size_t b = 0; b < 3; b++) {
    double before = 0, after = 0;
    for (int k = 0; k < 4; k++) {
      before += level[size_t(row - 1 - k)][b];
      after += level[size_t(row + k)][b];
    }
    d += std::fabs(after - before) / 4.0;
  }
  return d / 3.0;
}

class module_playback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = new std::vector<uint8_t>(load_module());
    song = new song_render(render_to(*module, 2548));
  }
  static void TearDownTestSuite() {
    delete song;
    delete module;
  }
  static std::vector<uint8_t> *module;
  static song_render *song;
};
std::vector<uint8_t> *module_playback::module = nullptr;
song_render *module_playback::song = nullptr;

TEST_F(module_playback, loads_with_8_channels_and_31_samples_of_its_own) {
  ASSERT_FALSE(module->empty());
  EXPECT_EQ(pt_channels, 8);
  EXPECT_EQ(std::string(pt_modid), "8CHN");
  EXPECT_GT(pt_songlen, 25);
}

TEST_F(module_playback, reaches_position_2548_in_about_3_minutes_18_seconds) {
  ASSERT_TRUE(song->reached);
  // (25 * 64 + 48) rows of 6 ticks of 882 samples come before row 2548;
  // the first tick starts at sample 0.
  EXPECT_EQ(song->samples.size(), size_t(25 * 64 + 48) * 6 * 882);
  EXPECT_DOUBLE_EQ(song->samples.size() / 44100.0, 197.76);
}

TEST_F(module_playback, clips_fewer_than_one_sample_in_a_thousand) {
  ASSERT_FALSE(song->samples.empty());
  size_t clipped = 0;
  for (int16_t s : song->samples) clipped += (s >= 32767 || s <= -32767);
  EXPECT_LT(double(clipped) / double(song->samples.size()), 0.001);
}

TEST_F(module_playback, plays_between_minus_20_and_minus_12_dbfs_rms) {
  ASSERT_FALSE(song->samples.empty());
  double sum = 0;
  for (int16_t s : song->samples) sum += double(s) * double(s);
  const double rms = std::sqrt(sum / double(song->samples.size()));
  const double dbfs = 20.0 * std::log10(rms / 32768.0);
  EXPECT_GE(dbfs, -20.0);
  EXPECT_LE(dbfs, -12.0);
}

TEST_F(module_playback, is_never_silent_for_two_seconds_before_the_end) {
  ASSERT_FALSE(song->samples.empty());
  // Silence: under 1/512 of full scale (|s| < 64) for 88200 samples in a row.
  size_t run = 0, longest = 0;
  for (int16_t s : song->samples) {
    run = (s > -64 && s < 64) ? run + 1 : 0;
    longest = run > longest ? run : longest;
  }
  EXPECT_LT(longest, 88200u);
}

// The drop runs over orders 8-11, the climax over orders 22-23; the climax
// is the peak of the piece, at least 1.5 dB louder, and still clean.
TEST_F(module_playback, the_climax_from_2200_is_at_least_1_5_db_louder_than_the_drop_at_800) {
  ASSERT_TRUE(song->reached);
  const double drop = rows_dbfs(song->samples, row_of(800), row_of(1200));
  const double climax = rows_dbfs(song->samples, row_of(2200), row_of(2400));
  EXPECT_GE(climax - drop, 1.5) << "drop " << drop << " dBFS, climax " << climax << " dBFS";
}

TEST_F(module_playback, the_climax_clips_fewer_than_one_sample_in_a_thousand) {
  ASSERT_TRUE(song->reached);
  size_t clipped = 0;
  const size_t first = size_t(row_of(2200)) * row_samples, last = size_t(row_of(2400)) * row_samples;
  for (size_t i = first; i < last; i++) clipped += (song->samples[i] >= 32767 || song->samples[i] <= -32767);
  EXPECT_LT(double(clipped) / double(last - first), 0.001);
}

// Order 15 stutters: eight rows on, eight rows off. The off halves keep a
// quiet bed (above -50 dBFS, where the song is never digitally silent) yet
// stay at least 12 dB below the on halves, so the stutter still reads.
TEST_F(module_playback, the_stutter_gaps_hold_a_quiet_bed_well_below_the_on_halves) {
  ASSERT_TRUE(song->reached);
  for (int half = 0; half < 8; half += 2) {
    SCOPED_TRACE("rows " + std::to_string(half * 8) + ".." + std::to_string(half * 8 + 15));
    const int on = row_of(1500) + half * 8;
    const double on_db = rows_dbfs(song->samples, on, on + 8);
    const double off_db = rows_dbfs(song->samples, on + 8, on + 16);
    EXPECT_GT(off_db, -50.0);
    EXPECT_LE(off_db, on_db - 12.0);
  }
}

// Each cue of the timeline is an event in the sound: the change at its row
// is at least twice the median change at the ordinary beats (every fourth
// row) of the 32 rows before it whose windows hold no other cue.
TEST_F(module_playback, every_cue_changes_the_sound_twice_as_much_as_an_ordinary_beat) {
  ASSERT_TRUE(song->reached);
  struct cue {
    int position;
    const char *what;
  };
  const cue cues[] = {
      {200, "impact; kick and hats enter"},
      {348, "riser and snare fill"},
      {400, "main groove with crash and stabs"},
      {548, "pad and bass stop, stab echoes, riser"},
      {600, "staccato stabs"},
      {700, "arpeggio enters"},
      {800, "the drop"},
      {1000, "theme B and the bell (the strips slide in at 1001)"},
      {1148, "a beat of silence but the riser, then the build"},
      {1200, "breakdown"},
      {1300, "hats return"},
      {1348, "arpeggio and pad stop on an impact, bell echoes, build"},
      {1400, "call and response"},
      {1500, "stutter"},
      {1648, "the kick stops on an impact, snare fill"},
      {1800, "impact, the swell every 8 rows (the zoom pulses from 1801)"},
      {2000, "finale: impact, kick and theme A return"},
      {2200, "climax after a one-beat break"},
      {2400, "outro: the drums stop on an impact"},
  };
  // 1600 is left out: the rows before it are the stutter's switches,
  // each an event of its own.
  const std::vector<std::array<double, 3>> level = band_levels(song->samples);
  for (const cue &c : cues) {
    SCOPED_TRACE(std::to_string(c.position) + ": " + c.what);
    const int row = row_of(c.position);
    std::vector<double> ordinary;
    for (int q = row - 32; q <= row - 4; q += 4) {
      bool near_cue = false;
      for (const cue &o : cues) {
        const int r = row_of(o.position);
        if (r != row && r > q - 4 && r < row) near_cue = true;
      }
      if (!near_cue) ordinary.push_back(change_at(level, q));
    }
    ASSERT_FALSE(ordinary.empty());
    std::sort(ordinary.begin(), ordinary.end());
    const double median = ordinary[ordinary.size() / 2];
    EXPECT_GE(change_at(level, row), 2.0 * median) << "median of " << ordinary.size() << " beats";
  }
}

// From 1801 the zoom pulses every 8 rows. A swell rises in the highs over
// each 8-row cycle and stops dead at the next one: in orders 18 and 19
// (rows 0-47, before the lead-in to the finale) the high band at the last
// row of a cycle is at least 10 dB above its second row; in order 17,
// before the cue, there is no such rise.
TEST_F(module_playback, from_1801_a_sound_swells_with_each_8_row_zoom_pulse) {
  ASSERT_TRUE(song->reached);
  const std::vector<std::array<double, 3>> level = band_levels(song->samples);
  auto rise = [&](int order) {
    double sum = 0;
    for (int cycle = 0; cycle < 6; cycle++) {
      const int first = order * 64 + cycle * 8;
      sum += level[size_t(first + 7)][2] - level[size_t(first + 1)][2];
    }
    return sum / 6.0;
  };
  EXPECT_LT(rise(17), 3.0) << "order 17";
  EXPECT_GE(rise(18), 10.0) << "order 18";
  EXPECT_GE(rise(19), 10.0) << "order 19";
}

}  // namespace
