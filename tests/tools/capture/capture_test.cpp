// The offline renderer on the demo's own data: timing, scene boundaries, end.
#include <gtest/gtest.h>

#include <cstring>

#include "core/data.h"
#include "core/palette.h"
#include "core/timeline.h"
#include "music/demo_player.h"
#include "music/mzx.h"
#include "tools/capture/render.h"
#include "tools/capture/y4m.h"

namespace {

// One render of the whole demo, shared by the tests (they only read it).
class CaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string err = capture_setup();
    ASSERT_EQ(err, "");
    ASSERT_TRUE(render_sound(sound, demo_end_position, 30 * 60 * capture_fps));
  }
  static capture_sound sound;
};
capture_sound CaptureTest::sound;

TEST_F(CaptureTest, sound_covers_every_frame_and_stops_at_the_end_position) {
  ASSERT_GE(sound.positions.size(), 2u);
  EXPECT_EQ(sound.samples.size(), sound.positions.size() * samples_per_frame);
  EXPECT_EQ(sound.positions.front(), 0);  // the first frame hears the first tick
  EXPECT_GE(sound.positions.back(), demo_end_position);
  EXPECT_LT(sound.positions[sound.positions.size() - 2], demo_end_position);
  for (size_t k = 1; k < sound.positions.size(); k++)
    ASSERT_GE(sound.positions[k], sound.positions[k - 1]) << "frame " << k;
}

TEST_F(CaptureTest, sound_length_matches_the_ticks_up_to_the_end_position) {
  // Count the ticks again with a fresh player: the first tick that plays
  // position 2548 is tick n; the capture ends with the frame whose first tick
  // is the first even tick at or after n, that frame included.
  data_reset();
  ASSERT_EQ(capture_setup(), "");
  int n = 0;
  for (;; n++) {
    pt_play();
    if (mzx_position() >= demo_end_position) break;
    ASSERT_LT(n, 200000);
  }
  const size_t frames = size_t(n + 1) / 2 + 1;
  EXPECT_EQ(sound.positions.size(), frames);
  EXPECT_EQ(sound.samples.size(), frames * 1764);
}

TEST_F(CaptureTest, palette_switches_on_the_first_frame_at_200_and_the_end_picture_is_shown_as_stored) {
  // Order 1 ends with row 63 (position 163); order 2 starts at 200.
  bool seen_before = false, seen200 = false, seen_end = false;
  size_t k = 0;
  render_frames(sound, [&](size_t i, const capture_screen &s) {
    k = i;
    const int32_t p = sound.positions[i];
    if (p < 200 && i + 1 < sound.positions.size() && sound.positions[i + 1] == 200) {
      seen_before = true;
      EXPECT_EQ(screen_palette[121], 0x7BCF) << "grey ramp at " << p;
    }
    if (p == 200) {
      seen200 = true;
      EXPECT_EQ(screen_palette[121], 0x1082) << "hard contrast at 200";
    }
    if (p >= 2547 && !seen_end) {
      seen_end = true;
      uint16_t ramp[256];
      for (int v = 0; v < 256; v++) ramp[v] = uint16_t(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3));
      for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
          const uint16_t want = (y < 24 || y >= 216) ? 0 : ramp[ulvenrak[(y - 24) * 320 + x]];
          ASSERT_EQ(s.pixels[y * 320 + x], want) << "x " << x << " y " << y;
        }
    }
  });
  EXPECT_TRUE(seen_before);
  EXPECT_TRUE(seen200);
  EXPECT_TRUE(seen_end);
  EXPECT_EQ(k + 1, sound.positions.size());
}

TEST_F(CaptureTest, a_second_setup_replays_the_same_strips_and_ball_field) {
  // Each setup restarts the random generator, so the strips and the ball
  // field (and with them every later frame of a test) never depend on what
  // ran before.
  capture_sound some;  // the strips from their start, then the ball screen
  for (int32_t p = 1001; p < 1064; p++) some.positions.push_back(p);
  for (int32_t p = 1200; p < 1216; p++) some.positions.push_back(p);
  auto replay = [&] {
    data_reset();
    EXPECT_EQ(capture_setup(), "");
    std::vector<uint16_t> frames;
    render_frames(some, [&](size_t, const capture_screen &s) {
      frames.insert(frames.end(), std::begin(s.pixels), std::end(s.pixels));
    });
    return frames;
  };
  const std::vector<uint16_t> first = replay();
  const std::vector<uint16_t> second = replay();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

// A run that stops before closing its Y4M output (an error elsewhere) must
// not end the program: the writer thread stops, and the output is closed
// with what was queued.
TEST(Y4mThread, destroyed_without_close_stops_its_thread_and_closes_the_output) {
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  ASSERT_NE(fp, nullptr);
  { y4m_thread unclosed(fp, "memory", 2); }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, size), "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg\n");
  std::free(text);
}

}  // namespace
