// The hook table and the SDL audio device (run with SDL's dummy driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "music/mzx.h"
#include "sound/mixer.h"
#include "sound/sd.h"
#include "sound/sdl_device.h"

namespace {

// False as soon as one hook is set, so a half-filled table fails both this and all_hooks_set;
// neither is the negation of the other.
bool all_hooks_null() {
  return !sd_init && !sd_start && !sd_stop && !sd_shutdown && !sd_secondhand && !sd_getsample &&
         !sd_selectchannel && !sd_setsample && !sd_setamigaperiod && !sd_setvolume && !sd_setpanning &&
         !sd_setoffset && !sd_setmainvolume && !sd_setactivechannels;
}

bool all_hooks_set() {
  return sd_init && sd_start && sd_stop && sd_shutdown && sd_secondhand && sd_getsample && sd_selectchannel &&
         sd_setsample && sd_setamigaperiod && sd_setvolume && sd_setpanning && sd_setoffset &&
         sd_setmainvolume && sd_setactivechannels;
}

// The hook table, the mixer and the SDL device are global to the process, so SetUp resets the
// first two and TearDown closes the device; no test depends on what ran before it.
class Device : public ::testing::Test {
 protected:
  // Driver name in force when the test began, kept so that TearDown can undo refuse_opens.
  std::string driver;
  void SetUp() override {
    // Headless: SDL's dummy driver unless the run names another one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Cannot be null here: the setenv above, with overwrite 0, fills the variable only where it
    // was unset.
    driver = std::getenv("SDL_AUDIODRIVER");
    sd_reset_table();
    sd_mix_reset_all();
    sd_dsp16_reset();
  }
  void TearDown() override {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  }
  // Makes the next open fail: SDL knows no driver of that name.
  static void refuse_opens() {
    // SDL reads SDL_AUDIODRIVER when its audio subsystem starts, so a running one must be shut
    // down before the new name counts.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  }
};

TEST_F(Device, only_the_dummy_driver_is_silent) {
  ASSERT_EQ(sd_dsp16_init(44100, 0, 0), 1);
  EXPECT_EQ(sd_dsp16_silent(), driver == "dummy");
}

TEST_F(Device, table_starts_null_with_empty_texts) {
  EXPECT_TRUE(all_hooks_null());
  EXPECT_STREQ(sd_devicename, "");
  EXPECT_STREQ(sd_errorstr, "");
}

TEST_F(Device, open_at_44100_requests_signed_16_bit_mono_blocks_of_2048) {
  ASSERT_EQ(sd_dsp16_init(44100, 0, 0), 1);
  const SDL_AudioSpec &r = sd_dsp16_request();
  EXPECT_EQ(r.freq, 44100);
  EXPECT_EQ(r.format, AUDIO_S16LSB);
  EXPECT_EQ(r.channels, 1);
  EXPECT_EQ(r.samples, 2048);
  EXPECT_EQ(r.callback, &mix_newhand);
  EXPECT_EQ(r.userdata, nullptr);
  EXPECT_TRUE(all_hooks_set());
  EXPECT_STREQ(sd_devicename, "SDL audio");
  EXPECT_STREQ(sd_errorstr, "");
}

// 44099 and 44100 sit on either side of the switch, pinning it to the exact rate.
TEST_F(Device, rates_below_44100_request_unsigned_8_bit) {
  struct {
    int rate;
    Uint16 format;
  } cases[] = {{44099, AUDIO_U8}, {22050, AUDIO_U8}, {44100, AUDIO_S16LSB}, {48000, AUDIO_S16LSB}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_EQ(sd_dsp16_init(c.rate, 0, 0), 1);
    EXPECT_EQ(sd_dsp16_request().freq, c.rate);
    EXPECT_EQ(sd_dsp16_request().format, c.format);
    // Frees SDL's single legacy device so that the next rate is opened afresh.
    SDL_CloseAudio();
  }
}

TEST_F(Device, refused_open_sets_the_error_text_and_no_hook) {
  refuse_opens();
  EXPECT_EQ(sd_dsp16_init(44100, 0, 0), 0);
  EXPECT_STREQ(sd_errorstr, "SDL audio error");
  EXPECT_STREQ(sd_devicename, "");
  EXPECT_TRUE(all_hooks_null());
}

// 48000 and volume 33 are set before the hook runs, so the rate read back must be the one opened
// and the volume 0 must come from the reset.
TEST_F(Device, init_hook_resets_the_mixer_at_the_device_rate) {
  ASSERT_EQ(sd_dsp16_init(48000, 0, 0), 1);
  sd_selectchannel(0);
  sd_setvolume(33);
  sd_init();
  EXPECT_EQ(sd_mix_get_rate(), 48000);
  EXPECT_EQ(sd_mix_requested(0).volume, 0);
}

TEST_F(Device, start_stop_and_secondhand_change_nothing) {
  ASSERT_EQ(sd_dsp16_init(44100, 0, 0), 1);
  sd_init();
  sd_selectchannel(1);
  sd_setvolume(20);
  sd_start();
  sd_stop();
  sd_secondhand();
  EXPECT_EQ(sd_mix_requested(1).volume, 20);
  // SDL opens this device paused, and sd_start leaves it so.
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
}

TEST_F(Device, failed_music_init_still_lets_the_player_reach_a_mixer) {
  refuse_opens();
  EXPECT_EQ(mzx_init(), 0);
  EXPECT_EQ(sd_init, nullptr);  // no device hooks
  // ASSERT rather than EXPECT: the calls below go through these pointers, and a null one would
  // crash the whole run.
  ASSERT_NE(sd_selectchannel, nullptr);
  ASSERT_NE(sd_getsample, nullptr);
  sd_selectchannel(0);
  sd_setvolume(10);
  EXPECT_EQ(sd_mix_requested(0).volume, 10);
  EXPECT_EQ(sd_mix_get_mainvolume(), 64);
}

TEST_F(Device, music_init_after_a_failed_one_opens_and_resets_the_mixer) {
  refuse_opens();
  EXPECT_EQ(mzx_init(), 0);
  // Undoes refuse_opens by hand, in the same order: subsystem down first, then a driver name that
  // the second mzx_init can open.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(mzx_init(), 1);
  EXPECT_TRUE(all_hooks_set());
  EXPECT_EQ(sd_mix_get_mainvolume(), 64);
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
}

}  // namespace
