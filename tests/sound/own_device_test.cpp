/*
 * Checks which of the demo's own sound outputs, PipeWire and PulseAudio, are tried for a device
 * choice and an SDL_AUDIODRIVER value, and that choosing SDL opens neither. The first test passes
 * both inputs as arguments and leaves the environment alone; the second drives the init and open
 * calls through the global device choice.
 */
#include "sound/own_device.h"

#include <gtest/gtest.h>

#include "sound/sd.h"

namespace {

TEST(OwnDevice, each_is_tried_when_chosen_or_when_auto_and_sdl_is_not_asked_to_be_silent) {
  const struct {
    sd_device choice;
    const char *driver;  // SDL_AUDIODRIVER, null: unset
    bool pipewire, pulse;
  } cases[] = {
      {sd_device::automatic, nullptr, true, true},
      {sd_device::automatic, "pulse", true, true},
      {sd_device::automatic, "alsa", true, true},  // SDL's way to a server is not the demo's
      {sd_device::automatic, "pipewire", true, true},
      {sd_device::automatic, "dummy", false, false},  // silence asked for
      {sd_device::automatic, "disk", false, false},
      {sd_device::pipewire, "dummy", true, false},  // an explicit choice wins
      {sd_device::pulse, nullptr, false, true},
      {sd_device::sdl, nullptr, false, false},
      {sd_device::sdl, "pulse", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << int(c.choice) << ", SDL_AUDIODRIVER "
                                    << (c.driver ? c.driver : "unset"));
    EXPECT_EQ(sd_own_wanted(sd_device::pipewire, c.choice, c.driver), c.pipewire);
    EXPECT_EQ(sd_own_wanted(sd_device::pulse, c.choice, c.driver), c.pulse);
  }
}

TEST(OwnDevice, none_opens_when_only_sdl_is_chosen_and_the_table_stays_as_it_was) {
  // Starts from a reset table, so the null sd_init and empty name below show that the refused init
  // filled in nothing.
  sd_reset_table();
  sd_device_choice = sd_device::sdl;
  EXPECT_EQ(sd_own_init(44100), 0);
  EXPECT_FALSE(sd_own_open());
  EXPECT_EQ(sd_init, nullptr);
  EXPECT_STREQ(sd_devicename, "");
  uint32_t at_us = 0;
  int64_t heard = 0;
  EXPECT_FALSE(sd_own_heard(at_us, heard));
  sd_own_close();  // nothing open: nothing to do
  // The choice is global and outlives the test. The checks above are EXPECTs, which carry on after
  // a failure, so this line still runs.
  sd_device_choice = sd_device::automatic;
}

}  // namespace
