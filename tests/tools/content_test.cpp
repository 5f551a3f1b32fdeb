// The data files the generator wrote into build/data/: sizes, the animation
// rules, the module's structure, and the pictures' transparent areas.
#include <gtest/gtest.h>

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

std::vector<uint8_t> load(const std::string &name) { return load_data_file(name); }

struct sized_file {
  const char *name;
  size_t size;
};

// Sizes from the layouts: animations frames x 8000, the gear 256 x 256, the
// strips 448 x 47, the end picture 320 x 192.
const sized_file raw_files[] = {
    {"dd.raw", 80 * 8000},       {"onnettomuus.raw", 80 * 8000}, {"na_eka.raw", 40 * 8000},
    {"na_toka.raw", 40 * 8000},  {"paa.raw", 40 * 8000},         {"siunaus.raw", 40 * 8000},
    {"ukko.raw", 40 * 8000},     {"ratas.raw", 65536},           {"kooste.raw", 448 * 47},
    {"ulvenrak.raw", 320 * 192},
};

TEST(data_files, every_raw_file_has_the_size_of_its_layout) {
  for (const sized_file &f : raw_files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(load(f.name).size(), f.size);
  }
}

// ---- animations ----------------------------------------------------------------

int white_pixels(const uint8_t *frame) {
  int n = 0;
  for (int i = 0; i < 192 * 40; i++)
    for (int b = 0; b < 8; b++) n += (frame[i] >> b) & 1;
  return n;
}

int differing_pixels(const uint8_t *a, const uint8_t *b) {
  int n = 0;
  for (int i = 0; i < 192 * 40; i++)
    for (int k = 0; k < 8; k++) n += ((a[i] ^ b[i]) >> k) & 1;
  return n;
}

const sized_file animations[] = {{"dd.raw", 80},      {"onnettomuus.raw", 80}, {"na_eka.raw", 40},
                                 {"na_toka.raw", 40}, {"paa.raw", 40},         {"siunaus.raw", 40},
                                 {"ukko.raw", 40}};

TEST(animations, white_covers_5_to_70_percent_of_every_frame) {
  for (const sized_file &a : animations) {
    const std::vector<uint8_t> data = load(a.name);
    ASSERT_EQ(data.size(), a.size * 8000) << a.name;
    for (size_t f = 0; f < a.size; f++) {
      SCOPED_TRACE(std::string(a.name) + " frame " + std::to_string(f));
      const double share = white_pixels(&data[f * 8000]) / double(320 * 192);
      EXPECT_GE(share, 0.05);
      EXPECT_LE(share, 0.70);
    }
  }
}

TEST(animations, consecutive_frames_differ_visibly) {
  for (const sized_file &a : animations) {
    const std::vector<uint8_t> data = load(a.name);
    ASSERT_EQ(data.size(), a.size * 8000) << a.name;
    for (size_t f = 1; f < a.size; f++) {
      SCOPED_TRACE(std::string(a.name) + " frame " + std::to_string(f));
      // At least 0.2 % of the picture (123 pixels) changes from frame to frame.
      EXPECT_GE(differing_pixels(&data[(f - 1) * 8000], &data[f * 8000]), 123);
    }
  }
}

// The accident ends with the man on the ground: all of him, his head too,
// lies inside the picture. Above the floor (rows 184 on) nothing lit may
// come within 8 pixels of the right edge, where a body falling to the right
// would be cut off.
TEST(animations, the_fallen_worker_lies_inside_the_picture) {
  const std::vector<uint8_t> data = load("onnettomuus.raw");
  ASSERT_EQ(data.size(), 80u * 8000u);
  for (size_t f = 0; f < 80; f++) {
    int near_edge = 0;
    for (int y = 0; y < 184; y++)
      for (int x = 312; x < 320; x++) near_edge += (data[f * 8000 + size_t(y * 40 + x / 8)] >> (x % 8)) & 1;
    EXPECT_EQ(near_edge, 0) << "frame " << f;
  }
}

TEST(animations, the_unshown_rows_192_to_199_are_empty) {
  for (const sized_file &a : animations) {
    const std::vector<uint8_t> data = load(a.name);
    ASSERT_EQ(data.size(), a.size * 8000) << a.name;
    int set = 0;
    for (size_t f = 0; f < a.size; f++)
      for (int i = 192 * 40; i < 8000; i++) set += data[f * 8000 + size_t(i)] != 0;
    EXPECT_EQ(set, 0) << a.name;
  }
}

// ---- gear, strips, end picture -------------------------------------------------------

TEST(gear, is_transparent_outside_radius_127_and_in_the_bore) {
  const std::vector<uint8_t> g = load("ratas.raw");
  ASSERT_EQ(g.size(), 65536u);
  int outside_set = 0;
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) {
      const int d2 = (u - 128) * (u - 128) + (v - 128) * (v - 128);
      if (d2 > 127 * 127 && g[size_t(v * 256 + u)] != 0) outside_set++;
    }
  EXPECT_EQ(outside_set, 0);
  EXPECT_EQ(g[128 * 256 + 128], 0) << "the bore at the centre is a hole";
}

TEST(gear, has_teeth_at_the_rim_and_holes_between_hub_and_rim) {
  const std::vector<uint8_t> g = load("ratas.raw");
  ASSERT_EQ(g.size(), 65536u);
  // Walk the circles of radius 122 (tooth tips) and 60 (between hub and
  // rim): both must alternate between metal and transparent several times.
  for (double r : {122.0, 60.0}) {
    SCOPED_TRACE(r);
    int changes = 0, metal = 0;
    bool prev = false;
    for (int k = 0; k <= 720; k++) {
      const double a = k * 3.14159265358979 / 360;
      const int u = 128 + int(r * __builtin_cos(a)), v = 128 + int(r * __builtin_sin(a));
      const bool m = g[size_t(v * 256 + u)] != 0;
      if (k > 0 && m != prev) changes++;
      metal += m;
      prev = m;
    }
    EXPECT_GE(changes, 8);
    EXPECT_GT(metal, 0);
  }
}

TEST(strips, the_seven_pictures_are_distinct) {
  const std::vector<uint8_t> s = load("kooste.raw");
  ASSERT_EQ(s.size(), 448u * 47u);
  for (int a = 0; a < 7; a++)
    for (int b = a + 1; b < 7; b++) {
      int differ = 0;
      for (int y = 0; y < 47; y++)
        for (int x = 0; x < 64; x++)
          differ += s[size_t(y * 448 + a * 64 + x)] != s[size_t(y * 448 + b * 64 + x)];
      EXPECT_GT(differ, 64 * 47 / 10) << "pictures " << a << " and " << b;
    }
}

TEST(end_picture, has_bright_lettering_on_a_dark_ground) {
  const std::vector<uint8_t> p = load("ulvenrak.raw");
  ASSERT_EQ(p.size(), 320u * 192u);
  int bright = 0, dark = 0;
  for (uint8_t v : p) {
    bright += v >= 200;
    dark += v < 64;
  }
  EXPECT_GT(bright, 2000) << "the title";
  EXPECT_GT(dark, 320 * 192 / 2) << "a quiet background";
}

// ---- the module ------------------------------------------------------------------------

TEST(module, is_an_8_channel_protracker_module_with_31_sample_headers) {
  const std::vector<uint8_t> m = load("tehas2.mod");
  ASSERT_GT(m.size(), pt_mod_header_size);
  EXPECT_EQ(std::string(m.begin() + pt_mod_id_at, m.begin() + pt_mod_header_size), "8CHN");
  size_t size = pt_mod_header_size + size_t(pt_highest_pattern(m.data()) + 1) * pt_pattern_bytes(8);
  int used = 0;
  for (int s = 1; s <= pt_mod_samples; s++) {
    SCOPED_TRACE(s);
    const pt_sample_header h = pt_read_sample_header(m.data(), s);
    const size_t len = h.length;
    EXPECT_LE(h.volume, 64) << "volume";
    if (len == 0) continue;
    used++;
    if (h.looplen > 2) {
      // The mixer plays the loop end byte itself: it must lie inside the sample.
      EXPECT_LT(h.loopstart + h.looplen, len);
    } else {
      // A finished one-shot voice rests on byte 0: it must be silent.
      EXPECT_EQ(m[size + 0], 0);
    }
    size += len;
  }
  EXPECT_GE(used, 7) << "kick, snare or clap, hat, bass, pad, lead, riser or impact";
  EXPECT_EQ(m.size(), size) << "patterns and sample data fill the file exactly";
}

// The demo's own replayer on the generated module, tick by tick (20 ms each
// at the demo's 50 ticks a second): it enters position 2548 (order 25, row
// 48) after 25 patterns and 48 rows of 6 ticks, and never meets a tempo
// command, which the demo would not follow.
TEST(module, reaches_position_2548_after_197_76_seconds_at_speed_6) {
  std::vector<uint8_t> m = load("tehas2.mod");
  ASSERT_GT(m.size(), pt_mod_header_size);
  music_reset();
  mzx_init_nodevice();
  ASSERT_TRUE(mzx_get(m.data(), m.size())) << pt_errorstr;
  pt_play();  // the first tick enters order 0, row 0: time 0
  ASSERT_EQ(mzx_position(), 0);
  long ticks = 0;
  while (mzx_position() != 2548 && ticks < 60L * 60 * 50) {
    pt_play();
    ticks++;
    ASSERT_EQ(pt_vbtempo, 6) << "speed changed at position " << mzx_position();
    ASSERT_EQ(pt_bpmtempo, 125) << "a tempo command at position " << mzx_position();
  }
  ASSERT_EQ(mzx_position(), 2548);
  EXPECT_EQ(ticks, (25 * 64 + 48) * 6);
  EXPECT_DOUBLE_EQ(ticks / 50.0, 197.76);
  music_reset();
}

TEST(module, every_note_lies_in_the_protracker_period_range) {
  const std::vector<uint8_t> m = load("tehas2.mod");
  ASSERT_GT(m.size(), pt_mod_header_size);
  const size_t patterns_end =
      pt_mod_header_size + size_t(pt_highest_pattern(m.data()) + 1) * pt_pattern_bytes(8);
  int notes = 0;
  for (size_t at = pt_mod_header_size; at < patterns_end; at += pt_mod_cell_size) {
    const int period = (m[at] & 15) * 256 + m[at + 1];
    if (period == 0) continue;
    notes++;
    EXPECT_GE(period, 113);
    EXPECT_LE(period, 856);
  }
  EXPECT_GT(notes, 1000);
}

}  // namespace
