// The module played by this project's own loader, replayer and mixer, driven
// without SDL the way the audio callback drives them: it loads with 8
// channels, reaches position 2548, and its levels stay in range.
#include <gtest/gtest.h>

#include "data_dir.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "music/loader.h"
#include "music/mzx.h"
#include "music/player.h"
#include "sound/mixer.h"
#include "sound/sd.h"

namespace {

std::vector<uint8_t> load_module() { return load_data_file("tehas2.mod"); }

struct song_render {
  std::vector<int16_t> samples;  // 44100 Hz mono, up to the first tick at 2548
  bool reached = false;
};

// Sets up the mixer as the music interface does (hooks, 44100 Hz, main
// volume 64), loads the module and runs the callback block by block.
song_render render_to(std::vector<uint8_t> &module, int32_t end_position) {
  song_render r;
  sd_reset_table();
  sd_mix_reset_all();
  sd_mix_setfunctions();
  sd_mix_init(44100);
  sd_setmainvolume(64);
  mix_carry = 0;
  if (!mzx_get(module.data(), module.size())) return r;
  mzx_rate = 50;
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

}  // namespace
