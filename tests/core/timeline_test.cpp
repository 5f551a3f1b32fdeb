#include "core/timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/data.h"
#include "core/palette.h"
#include "effects/effects.h"

namespace {

// Animation data in which frame f shows its own number in the bits of its
// first byte (pixels 0-7 of row 0) and the animation's mark in its second
// byte, so the picture tells which animation and frame were drawn.
std::vector<uint8_t> numbered_frames(int frames, uint8_t mark) {
  std::vector<uint8_t> v(size_t(frames) * 8000, 0);
  for (int f = 0; f < frames; f++) {
    v[size_t(f) * 8000] = uint8_t(f);
    v[size_t(f) * 8000 + 1] = mark;
  }
  return v;
}

// The frame number that draw_video left in buf.
int drawn_frame() {
  int f = 0;
  for (int k = 0; k < 8; k++) f |= (buf[k] ? 1 : 0) << k;
  return f;
}
int drawn_mark() {
  int m = 0;
  for (int k = 0; k < 8; k++) m |= (buf[8 + k] ? 1 : 0) << k;
  return m;
}

class TimelineTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> anim80 = numbered_frames(80, 0x80), anim40 = numbered_frames(40, 0x40),
                       ukko_frames = numbered_frames(40, 0x06), paa_frames = numbered_frames(40, 0x04),
                       siunaus_frames = numbered_frames(40, 0x05), texture = std::vector<uint8_t>(65536, 9),
                       sheet = std::vector<uint8_t>(448 * 47, 3), end_picture = std::vector<uint8_t>(61440);

  void SetUp() override {
    dd = onnettomuus = anim80.data();
    na_eka = na_toka = anim40.data();
    ukko = ukko_frames.data();
    paa = paa_frames.data();
    siunaus = siunaus_frames.data();
    ratas = texture.data();
    kooste = sheet.data();
    for (size_t i = 0; i < end_picture.size(); i++) end_picture[i] = uint8_t(i * 7);
    ulvenrak = end_picture.data();
    video_reset();
    stripes_reset();
    filter_reset();
    init_effects();
    make_palette(1, 0);
  }
  void TearDown() override {
    dd = onnettomuus = na_eka = na_toka = ukko = paa = siunaus = ratas = kooste = ulvenrak = nullptr;
  }

  timeline_state state;
  int32_t t = 0;
  // Computes the next frame at position p, 40 ms after the previous one.
  void frame(int32_t p) {
    t += 2;
    compute_frame(state, p, t, frame_video_steps(state, t));
  }
};

TEST_F(TimelineTest, each_scene_shows_its_buffer_at_its_boundaries) {
  struct {
    int32_t p;
    const uint8_t *shown;
  } cases[] = {
      {0, buf2},   {347, buf2},  {348, buf2},  {399, buf2},  {400, buf2}, {599, buf2},  {600, buf},
      {699, buf},  {700, buf2},  {799, buf2},  {800, buf},   {1147, buf}, {1148, buf2}, {1199, buf2},
      {1200, buf}, {1399, buf},  {1400, buf2}, {1599, buf2}, {1600, buf}, {1999, buf},  {2000, buf},
      {2199, buf}, {2200, buf2}, {2399, buf2}, {2400, buf},  {2547, buf},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p);
    frame(c.p);
    EXPECT_EQ(shown_buffer, c.shown);
    EXPECT_FALSE(state.quit_requested);
  }
}

TEST_F(TimelineTest, animations_by_scene) {
  struct {
    int32_t p;
    int mark;
  } cases[] = {{0, 0x80}, {348, 0x40}, {400, 0x80}, {600, 0x40}, {1400, 0x05}, {2000, 0x06}, {2032, 0x04}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p);
    frame(c.p);
    EXPECT_EQ(drawn_mark(), c.mark);
  }
}

TEST_F(TimelineTest, palette_sequence_and_switches_happen_once) {
  // Entry 121: grey level 121 under the ramp, 16 under the hard contrast.
  const uint16_t ramp = 0x7BCF, hard = 0x1082;
  struct {
    int32_t p;
    uint16_t entry121;
  } cases[] = {{199, ramp},
               {200, hard},
               {399, hard},
               {400, ramp},
               {800, hard},
               {1200, ramp},
               // going back does not repeat a one-time switch
               {200, ramp},
               {800, ramp}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p);
    frame(c.p);
    EXPECT_EQ(screen_palette[121], c.entry121);
  }
}

TEST_F(TimelineTest, hard_contrast_needs_a_frame_on_exactly_200) {
  frame(199);
  frame(201);  // the frame rate skipped row 0 of order 2
  EXPECT_EQ(screen_palette[121], 0x7BCF);
}

TEST_F(TimelineTest, scene_4_reverses_once_per_qualifying_row) {
  struct {
    int32_t p;
    int32_t mode;
  } cases[] = {{608, 2}, {608, 0}, {608, 0}, {609, 0}, {612, 2}, {651, 0}, {652, 2},
               {653, 0}, {656, 0}, {656, 0}, {660, 0}, {700, 2}, {700, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p);
    frame(c.p);
    EXPECT_EQ(state.video_mode, c.mode);
  }
}

TEST_F(TimelineTest, scene_3_restarts_on_rows_0_16_and_32) {
  frame(405);
  frame(405);
  EXPECT_EQ(drawn_frame(), 2);
  for (int32_t row : {416, 416, 432, 448}) {
    SCOPED_TRACE(row);
    frame(row);
    EXPECT_EQ(state.video_mode, row == 448 ? 0 : 1);
  }
  EXPECT_EQ(drawn_frame(), 2);  // restarted to 1 at 432, moved on at 448
}

TEST_F(TimelineTest, scene_9_keeps_reversing_when_scene_4_left_a_reversal) {
  frame(608);  // reversing frame, the last of scene 4
  std::vector<int> seen;
  for (int i = 0; i < 4; i++) {
    frame(2001);
    seen.push_back(drawn_frame());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(TimelineTest, scene_9_plays_on_after_a_plain_scene_4_frame) {
  frame(608);
  frame(609);
  std::vector<int> seen;
  for (int i = 0; i < 3; i++) {
    frame(2001);
    seen.push_back(drawn_frame());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimelineTest, scene_7_moves_only_on_its_rows) {
  struct {
    int32_t p;
    int frame_after;
  } cases[] = {{1400, 0}, {1415, 0}, {1416, 1}, {1439, 2}, {1440, 2},  // below 1500: rows 16-39
               {1500, 3}, {1507, 4}, {1508, 4}, {1516, 5}, {1524, 5}, {1548, 6}, {1556, 6}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p);
    frame(c.p);
    EXPECT_EQ(drawn_frame(), c.frame_after);
  }
}

TEST_F(TimelineTest, scene_8_turn_clock_swings_without_jumps_and_drop_clock_jumps_once) {
  frame(1599);  // scene 7 sets both clock origins to t = 2
  std::vector<int32_t> turn, drop;
  for (int32_t p : {1600, 1631, 1632, 1647}) {
    frame(p);
    turn.push_back(state.gear_turn_time);
    drop.push_back(state.gear_drop_time);
  }
  // Turn clock: +2 a frame (one per unit) on rows 0-31, -2 on rows 32-63,
  // continuing from where it stood; drop clock: t minus its origin.
  EXPECT_EQ(turn, (std::vector<int32_t>{2, 4, 2, 0}));
  EXPECT_EQ(drop, (std::vector<int32_t>{2, 4, 6, 8}));
  t += 300;     // about the length of the scene's first 48 rows
  frame(1648);  // the drop clock jumps back by 150 units, once
  EXPECT_EQ(state.gear_drop_time, 312 - 2 - 150);
  EXPECT_EQ(state.gear_turn_time, 10 - 312);  // row 48: running backward
  frame(1700);
  EXPECT_EQ(state.gear_drop_time, 314 - 2 - 150);
  EXPECT_EQ(state.gear_turn_time, 10 - 312 + 2);  // row 0: forward again, no jump
}

TEST_F(TimelineTest, end_picture_then_quit) {
  frame(2400);
  EXPECT_EQ(std::memcmp(buf, end_picture.data(), 61440), 0);
  frame(2547);
  EXPECT_FALSE(state.quit_requested);
  frame(2548);
  EXPECT_TRUE(state.quit_requested);
  EXPECT_EQ(shown_buffer, buf);
  EXPECT_EQ(std::memcmp(buf, end_picture.data(), 61440), 0);
}

TEST(FrameClock, frames_are_due_after_two_units_and_steps_drop_the_remainder) {
  struct {
    int32_t gap, steps;
  } cases[] = {{2, 1}, {3, 1}, {4, 2}, {5, 3}, {50, 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gap);
    timeline_state s;
    s.last_frame_time = 100;
    EXPECT_FALSE(frame_due(s, 101));
    EXPECT_TRUE(frame_due(s, 100 + c.gap));
    EXPECT_EQ(frame_video_steps(s, 100 + c.gap), c.steps);
  }
  timeline_state first;
  EXPECT_FALSE(frame_due(first, 1));
  EXPECT_TRUE(frame_due(first, 2));  // the first frame comes at demo_time 2
  EXPECT_EQ(frame_video_steps(first, 2), 1);
}

}  // namespace
