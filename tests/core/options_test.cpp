/*
 * Runs tables of command lines through the option reader, then tables of display sizes through the
 * choice of video mode, which takes the flags and scale the reader produces. Two readings are
 * pinned down: without a known option, only a lone -w and the program name count and other
 * arguments are ignored; with one, -w counts anywhere and an unknown argument is an error. In the
 * tables with an error column, a row that expects an error has its other results left uncompared.
 */
#include "core/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct flags_case {
  // The program name comes first, as in main, but no null pointer follows the last entry, so the
  // code under test must stop at argc.
  std::vector<const char *> argv;
  uint32_t expected;
};

// Two conditions each flip the mode: a name ending in w, and -w as the only argument. One of them
// gives full screen; none or both give the window. The match is exact, so -W does not count.
TEST(VideoFlags, each_switch_toggles_full_screen) {
  const flags_case cases[] = {
      {{"ulvenrak"}, video_flags_window},
      {{"ulvenrak", "-w"}, video_flags_fullscreen},
      {{"ulvenrakw"}, video_flags_fullscreen},
      {{"ulvenrakw", "-w"}, video_flags_window},      // both cancel
      {{"ulvenrak", "-w", "x"}, video_flags_window},  // two arguments: the name decides
      {{"ulvenrakw", "-w", "x"}, video_flags_fullscreen},
      {{"ulvenrak", "-x"}, video_flags_window},
      {{"ulvenrak", "-W"}, video_flags_window},
      {{""}, video_flags_window},                  // empty name
      {{"./bin/w/ulvenrak"}, video_flags_window},  // only the last character counts
  };
  for (const flags_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.argv[0] << " with " << c.argv.size() - 1 << " arguments");
    EXPECT_EQ(video_flags_for(int(c.argv.size()), c.argv.data()), c.expected);
  }
  // The count has to be checked before argv[0] is read, or this call would follow a null pointer.
  EXPECT_EQ(video_flags_for(0, nullptr), video_flags_window);  // no program name at all
}

struct options_case {
  std::vector<const char *> argv;
  uint32_t flags;
  // 0 means that no --scale was given, which is free for that use because the option accepts only
  // 1 to 8.
  int32_t scale;
  bool help;
  bool error;
};

// The argument x shows both readings: alone it is ignored, but after --scale 2 it is an error. A
// value must be a number to its last character, so 2x is refused rather than read as 2.
TEST(DemoOptions, scale_and_help_join_the_switches_and_anything_else_is_an_error) {
  const options_case cases[] = {
      // Without the new options, exactly the old reading (others ignored).
      {{"ulvenrak"}, video_flags_window, 0, false, false},
      {{"ulvenrak", "-w"}, video_flags_fullscreen, 0, false, false},
      {{"ulvenrak", "-w", "x"}, video_flags_window, 0, false, false},
      {{"ulvenrakw", "x"}, video_flags_fullscreen, 0, false, false},
      // With them, "-w" toggles wherever it stands.
      {{"ulvenrak", "--scale", "3"}, video_flags_window, 3, false, false},
      {{"ulvenrak", "--scale=8"}, video_flags_window, 8, false, false},
      {{"ulvenrak", "-w", "--scale", "2"}, video_flags_fullscreen, 2, false, false},
      {{"ulvenrak", "--scale", "2", "-w"}, video_flags_fullscreen, 2, false, false},
      {{"ulvenrakw", "--scale", "2"}, video_flags_fullscreen, 2, false, false},
      {{"ulvenrakw", "-w", "--scale", "2"}, video_flags_window, 2, false, false},  // both cancel
      {{"ulvenrak", "--help"}, video_flags_window, 0, true, false},
      {{"ulvenrak", "-w", "-h"}, video_flags_fullscreen, 0, true, false},
      // Wrong values and strangers beside the options.
      {{"ulvenrak", "--scale"}, video_flags_window, 0, false, true},
      {{"ulvenrak", "--scale", "0"}, video_flags_window, 0, false, true},
      {{"ulvenrak", "--scale", "9"}, video_flags_window, 0, false, true},
      {{"ulvenrak", "--scale", "2x"}, video_flags_window, 0, false, true},
      {{"ulvenrak", "--scale=", "2"}, video_flags_window, 0, false, true},
      {{"ulvenrak", "--scale", "2", "x"}, video_flags_window, 0, false, true},
  };
  for (const options_case &c : cases) {
    std::string line;
    for (const char *a : c.argv) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const demo_options o = parse_demo_options(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (c.error) continue;
    EXPECT_EQ(o.flags, c.flags);
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.help, c.help);
  }
}

struct latency_case {
  std::vector<const char *> argv;
  int32_t ms;  // -1: not given
  bool error;
};

// 0 ms is a valid request, so an absent option needs a value of its own, -1. Both ends of the
// range are tested from either side: 0 and 5000 pass, -1 and 5001 are errors.
TEST(DemoOptions, audio_latency_takes_whole_ms_up_to_5000) {
  const latency_case cases[] = {
      {{"ulvenrak"}, -1, false},
      {{"ulvenrak", "--audio-latency", "0"}, 0, false},
      {{"ulvenrak", "--audio-latency", "80"}, 80, false},
      {{"ulvenrak", "--audio-latency=5000"}, 5000, false},
      {{"ulvenrak", "-w", "--audio-latency", "40", "--scale", "2"}, 40, false},
      {{"ulvenrak", "--audio-latency"}, -1, true},
      {{"ulvenrak", "--audio-latency", "5001"}, -1, true},
      {{"ulvenrak", "--audio-latency", "-1"}, -1, true},
      {{"ulvenrak", "--audio-latency", "20ms"}, -1, true},
      {{"ulvenrak", "--audio-latency="}, -1, true},
  };
  for (const latency_case &c : cases) {
    std::string line;
    for (const char *a : c.argv) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const demo_options o = parse_demo_options(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (!c.error) {
      EXPECT_EQ(o.audio_latency_ms, c.ms);
    }
  }
}

// With -w and --verbose there are two arguments, yet -w still counts, unlike in -w x, because
// --verbose is a known option. For the same reason --loud is an error here, while --verbose=1,
// which matches no option, is ignored and leaves the old reading in force.
TEST(DemoOptions, verbose_is_an_option_that_leaves_the_switches_alone) {
  const struct {
    std::vector<const char *> argv;
    bool verbose;
    uint32_t flags;
    bool error;
  } cases[] = {
      {{"ulvenrak"}, false, video_flags_window, false},
      {{"ulvenrak", "--verbose"}, true, video_flags_window, false},
      {{"ulvenrak", "-w", "--verbose"}, true, video_flags_fullscreen, false},
      {{"ulvenrakw", "--verbose"}, true, video_flags_fullscreen, false},
      // Not an option: ignored, as any argument is without one.
      {{"ulvenrak", "--verbose=1"}, false, video_flags_window, false},
      {{"ulvenrak", "--verbose", "--loud"}, false, video_flags_window, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argv.back());
    const demo_options o = parse_demo_options(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (c.error) continue;
    EXPECT_EQ(o.verbose, c.verbose);
    EXPECT_EQ(o.flags, c.flags);
  }
}

// Names are matched in lower case only, and a repeated option overrides the earlier one. A
// missing, empty or unknown name is an error and does not fall back to automatic.
TEST(DemoOptions, audio_names_the_sound_device_and_defaults_to_auto) {
  const struct {
    std::vector<const char *> argv;
    sd_device audio;
    bool error;
  } cases[] = {
      {{"ulvenrak"}, sd_device::automatic, false},
      {{"ulvenrak", "--audio", "auto"}, sd_device::automatic, false},
      {{"ulvenrak", "--audio", "pipewire"}, sd_device::pipewire, false},
      {{"ulvenrak", "--audio=pulse"}, sd_device::pulse, false},
      {{"ulvenrak", "-w", "--audio", "sdl"}, sd_device::sdl, false},
      {{"ulvenrak", "--audio", "sdl", "--audio", "pulse"}, sd_device::pulse, false},  // the last one
      {{"ulvenrak", "--audio"}, sd_device::automatic, true},
      {{"ulvenrak", "--audio", "alsa"}, sd_device::automatic, true},
      {{"ulvenrak", "--audio", "PULSE"}, sd_device::automatic, true},
      {{"ulvenrak", "--audio="}, sd_device::automatic, true},
  };
  for (const auto &c : cases) {
    std::string line;
    for (const char *a : c.argv) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const demo_options o = parse_demo_options(int(c.argv.size()), c.argv.data());
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (!c.error) {
      EXPECT_EQ(o.audio, c.audio);
    }
  }
}

// The range is the option's, but there is no error to report: text that would be refused on the
// command line gives -1, the same as an unset variable.
TEST(DemoOptions, latency_from_the_environment_is_read_as_the_option_is) {
  const struct {
    const char *text;
    int32_t ms;
  } cases[] = {{nullptr, -1}, {"", -1},   {"0", 0},    {"120", 120}, {"5000", 5000},
               {"5001", -1},  {"-3", -1}, {"1.5", -1}, {"x", -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    EXPECT_EQ(audio_latency_from_env(c.text), c.ms);
  }
}

struct mode_case {
  bool fullscreen;
  int32_t scale;  // 0: no --scale
  bool has_320x240;
  int32_t desktop_w, desktop_h;
  video_mode expected;
};

// The desktop scale is the smaller of width / 320 and height / 240 in whole numbers, at most 8.
// For 1366x768 that is min(4, 3) = 3; for 7680x4320 it is min(24, 18) = 18, cut to 8. For 300x200
// it is 0, so the plain 320x240 mode is used. The mode keeps the full desktop size: at 1920x1080
// the 1280x960 picture leaves 320 pixels at each side and 60 above and below.
TEST(VideoMode, window_and_full_screen_sizes) {
  const mode_case cases[] = {
      // A window: 320N x 240N, whatever the display.
      {false, 0, false, 1920, 1080, {320, 240, 1, video_flags_window}},
      {false, 3, false, 1920, 1080, {960, 720, 3, video_flags_window}},
      {false, 8, false, 0, 0, {2560, 1920, 8, video_flags_window}},
      // Full screen with --scale N: that mode.
      {true, 2, false, 1920, 1080, {640, 480, 2, video_flags_fullscreen}},
      // Full screen without: the real 320x240 mode first...
      {true, 0, true, 1920, 1080, {320, 240, 1, video_flags_fullscreen}},
      // ...else the desktop with the largest whole scale, centred...
      {true, 0, false, 1920, 1080, {1920, 1080, 4, video_flags_fullscreen}},
      {true, 0, false, 1366, 768, {1366, 768, 3, video_flags_fullscreen}},
      {true, 0, false, 800, 600, {800, 600, 2, video_flags_fullscreen}},
      {true, 0, false, 7680, 4320, {7680, 4320, 8, video_flags_fullscreen}},  // at most 8
      // ...else 320x240 as always.
      {true, 0, false, 0, 0, {320, 240, 1, video_flags_fullscreen}},
      {true, 0, false, 300, 200, {320, 240, 1, video_flags_fullscreen}},
  };
  for (const mode_case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fullscreen ? "full screen" : "window") << " scale " << c.scale
                                    << " desktop " << c.desktop_w << "x" << c.desktop_h);
    // Only flags and scale are set; the other options keep their defaults, so the expected modes
    // must not depend on them.
    demo_options o;
    o.flags = c.fullscreen ? video_flags_fullscreen : video_flags_window;
    o.scale = c.scale;
    const video_mode m = choose_video_mode(o, c.has_320x240, c.desktop_w, c.desktop_h);
    EXPECT_EQ(m.width, c.expected.width);
    EXPECT_EQ(m.height, c.expected.height);
    EXPECT_EQ(m.scale, c.expected.scale);
    EXPECT_EQ(m.flags, c.expected.flags);
  }
}

}  // namespace
