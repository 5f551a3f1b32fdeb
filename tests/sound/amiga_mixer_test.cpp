// The module player's stereo mixer: levels of one voice, the mono sum, and
// the vector passes against the plain loops on random voices.
#include "sound/amiga_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double paula = 3546895.0;  // Hz x period

// The period that steps `bytes_per_sample` sample bytes per output sample.
int period_for(double bytes_per_sample) { return int(paula / (bytes_per_sample * rate) + 0.5); }

// Restores the defaults for the next test.
struct AmigaMixer : ::testing::Test {
  void TearDown() override {
    amiga_set_vector_passes(true);
    amiga_set_gain(gain_one);
    amiga_set_layout(100, false);
    amiga_reset(rate);
  }
};

struct level_case {
  int separation;
  bool linear;
  int channels;
  int voice;            // 0 and 3 are on the left, 1 and 2 on the right
  int volume;           // 0..64
  int16_t left, right;  // expected level of a constant sample of 100
};

// A voice holding one value: every output sample is value x side gain. The
// gain at volume 64 is 129 (volume 32: 64); the voice's own side gets
// (100 + separation) / 200 of it, the other side the rest.
TEST_F(AmigaMixer, a_constant_voice_sounds_at_its_gain_on_each_side) {
  const level_case cases[] = {
      {100, false, 2, 0, 64, 12900, 0},                                // hard left
      {100, false, 2, 1, 64, 0, 12900},                                // hard right
      {100, true, 2, 3, 64, 12900, 0},                                 // channel 4 is on the left
      {100, false, 2, 2, 32, 0, 6400},                                 // half volume
      {0, false, 2, 0, 64, 6400, 6500},                                // mono: 64 own, 65 other
      {70, true, 2, 1, 64, 2000, 10900},                               // 129 x 170 / 200 = 109 own, 20 other
      {70, false, 1, 0, 64, 6450, 6450},                               // mono output: the mean of both sides
      {70, true, 1, 2, 64, 6450, 6450},  {100, false, 2, 0, 0, 0, 0},  // volume 0 is silent
  };
  static std::vector<int8_t> flat(4000, 100);
  for (const level_case &c : cases) {
    amiga_reset(rate);
    amiga_set_layout(c.separation, c.linear);
    amiga_start(c.voice, {flat.data(), uint32_t(flat.size())});
    amiga_set_period(c.voice, period_for(0.5));
    amiga_set_volume(c.voice, c.volume);
    int16_t out[2 * 64];
    amiga_mix(out, 64, c.channels, 4);
    for (int k = 0; k < 64; k++) {
      if (c.channels == 2) {
        ASSERT_EQ(out[2 * k], c.left) << "separation " << c.separation << " voice " << c.voice;
        ASSERT_EQ(out[2 * k + 1], c.right) << "separation " << c.separation << " voice " << c.voice;
      } else {
        ASSERT_EQ(out[k], c.left) << "mono, voice " << c.voice;
      }
    }
  }
}

// Linear interpolation halfway between 0 and 64 (8.8: 32 x 256) gives
// 129 x 32; nearest neighbour holds each byte.
TEST_F(AmigaMixer, linear_interpolation_lands_between_the_bytes) {
  static int8_t ramp[200];
  for (int i = 0; i < 200; i++) ramp[i] = int8_t(i % 2 == 0 ? 0 : 64);
  for (bool lin : {false, true}) {
    amiga_reset(rate);
    amiga_set_layout(100, lin);
    amiga_start(0, {ramp, 200});
    amiga_set_period(0, period_for(0.5));  // half a byte a sample
    amiga_set_volume(0, 64);
    // The exact step is a hair off 0.5 byte: read the positions back.
    int16_t out[2 * 16];
    amiga_mix(out, 16, 2, 1);
    const uint64_t step = amiga_voice_state(0).step;
    for (int k = 0; k < 16; k++) {
      const uint64_t pos = step * uint64_t(k + 1);  // advance, then read
      const uint32_t at = uint32_t(pos >> 32);
      const int32_t a = ramp[at], b = ramp[at + 1], f = int32_t((pos >> 24) & 255);
      const int32_t want = lin ? (129 * (a * 256 + (b - a) * f)) >> 8 : 129 * a;
      ASSERT_EQ(out[2 * k], want) << (lin ? "linear" : "nearest") << " sample " << k;
    }
  }
}

// A second of mixing moves the voice by the chip's rate: paula / period
// bytes. Periods below 113 play at 113 (the audio DMA fetches one word a
// scan line), period 0 at 65536.
TEST_F(AmigaMixer, periods_below_113_play_at_113_and_0_at_65536) {
  struct {
    int period;
    double bytes;  // moved in one second
  } cases[] = {{428, paula / 428}, {113, paula / 113}, {112, paula / 113},
               {50, paula / 113},  {1, paula / 113},   {0, paula / 65536}};
  static std::vector<int8_t> data(40000, 1);
  static int16_t out[2 * rate];
  for (const auto &c : cases) {
    SCOPED_TRACE(c.period);
    amiga_reset(rate);
    amiga_start(0, {data.data(), uint32_t(data.size())});
    amiga_set_repeat(0, {data.data(), uint32_t(data.size())});
    amiga_set_period(0, c.period);
    amiga_mix(out, rate, 2, 1);
    EXPECT_NEAR(double(amiga_voice_state(0).pos >> 32), c.bytes, 1.0);
    EXPECT_EQ(amiga_voice_state(0).period, c.period);  // the value given is kept
  }
}

// A period in quarter periods moves the voice by paula x 4 / quarters bytes
// a second, with the same limits; a whole period given in quarters steps
// exactly as given whole, and the voice keeps its whole part.
TEST_F(AmigaMixer, quarter_periods_step_between_the_whole_ones) {
  struct {
    int32_t quarters;
    double bytes;  // moved in one second
    int whole;     // the voice's period field
  } cases[] = {{1750, paula * 4 / 1750, 437}, {875, paula * 4 / 875, 218}, {1751, paula * 4 / 1751, 437},
               {451, paula / 113, 112},       {0, paula / 65536, 0},       {-1, 0.0, -1}};
  static std::vector<int8_t> data(40000, 1);
  static int16_t out[2 * rate];
  for (const auto &c : cases) {
    SCOPED_TRACE(c.quarters);
    amiga_reset(rate);
    amiga_start(0, {data.data(), uint32_t(data.size())});
    amiga_set_repeat(0, {data.data(), uint32_t(data.size())});
    amiga_set_quarter_period(0, c.quarters);
    amiga_mix(out, rate, 2, 1);
    EXPECT_NEAR(double(amiga_voice_state(0).pos >> 32), c.bytes, 1.0);
    EXPECT_EQ(amiga_voice_state(0).period, c.whole);
    EXPECT_EQ(amiga_voice_state(0).quarters, c.quarters);
  }
  for (int p : {0, 1, 113, 428, 856, 3424, 65535}) {
    SCOPED_TRACE(p);
    amiga_set_period(0, p);
    const uint64_t whole = amiga_voice_state(0).step;
    amiga_set_quarter_period(0, 4 * p);
    EXPECT_EQ(amiga_voice_state(0).step, whole);
  }
}

// The same period sent again keeps the step; a new fastest period or output
// rate steps it anew from the next period sent, even an unchanged one.
TEST_F(AmigaMixer, a_period_sent_again_after_a_new_floor_or_rate_steps_by_them) {
  auto step_for = [](double period, int hz) { return paula * 4294967296.0 / (period * hz); };
  amiga_reset(rate);
  amiga_set_fastest_period(113);
  amiga_set_quarter_period(0, 200);  // period 50: at 113
  EXPECT_NEAR(double(amiga_voice_state(0).step), step_for(113, rate), 1.0);
  amiga_set_fastest_period(1);
  amiga_set_quarter_period(0, 200);  // now at 50
  EXPECT_NEAR(double(amiga_voice_state(0).step), step_for(50, rate), 1.0);
  amiga_reset(2 * rate);
  amiga_set_quarter_period(0, 200);
  EXPECT_NEAR(double(amiga_voice_state(0).step), step_for(50, 2 * rate), 1.0);
  amiga_reset(rate);
  amiga_set_quarter_period(0, 0);  // 0 after a reset: 65536, not the reset's standing voice
  EXPECT_NEAR(double(amiga_voice_state(0).step), step_for(65536, rate), 1.0);
}

// Eight full voices (four on each side) clip at the 16-bit limits instead
// of wrapping: 4 x 129 x 127 on a side is past 32767.
TEST_F(AmigaMixer, loud_voices_clip_instead_of_wrapping) {
  static std::vector<int8_t> high(1000, 127), low(1000, -128);
  for (int channels : {1, 2}) {
    for (const std::vector<int8_t> *sample : {&high, &low}) {
      amiga_reset(rate);
      amiga_set_layout(100, true);
      for (int v = 0; v < 8; v++) {
        amiga_start(v, {sample->data(), 1000});
        amiga_set_period(v, period_for(0.3));
        amiga_set_volume(v, 64);
      }
      int16_t out[2 * 32];
      amiga_mix(out, 32, channels, 8);
      for (int k = 0; k < 32 * channels; k++) ASSERT_EQ(out[k], sample == &high ? 32767 : -32768);
    }
  }
}

// A random set of voices: short and long blocks, loops and "no loop"
// repeats, swaps, steps from far below to above a byte a sample.
struct scene {
  std::vector<std::vector<int8_t>> samples;
  struct voice_setup {
    int sample, start, length, rep_start, rep_length, period, volume;
  };
  std::vector<voice_setup> voices;
};

scene random_scene(std::mt19937 &rng, int voices) {
  scene s;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 4; i++) {
    std::vector<int8_t> data(size_t(pick(1, 3000)));
    for (int8_t &b : data) b = int8_t(pick(-128, 127));
    s.samples.push_back(data);
  }
  for (int v = 0; v < voices; v++) {
    scene::voice_setup u{};
    u.sample = pick(0, 3);
    const int size = int(s.samples[size_t(u.sample)].size());
    u.start = pick(0, size - 1);
    u.length = pick(1, size - u.start);
    const int kind = pick(0, 3);  // loop, "no loop", nothing, tiny loop
    u.rep_start = pick(0, size - 1);
    u.rep_length = kind == 0   ? pick(1, size - u.rep_start)
                   : kind == 1 ? std::min(2, size - u.rep_start)
                   : kind == 2 ? 0
                               : std::min(pick(1, 4), size - u.rep_start);
    u.period = pick(0, 9) == 0 ? 0 : pick(40, 1800);
    u.volume = pick(0, 64);
    s.voices.push_back(u);
  }
  return s;
}

std::vector<int16_t> mix_scene(const scene &s, int separation, bool linear, int channels, bool vector,
                               std::mt19937 pieces) {
  amiga_reset(rate);
  amiga_set_layout(separation, linear);
  amiga_set_vector_passes(vector);
  for (size_t v = 0; v < s.voices.size(); v++) {
    const scene::voice_setup &u = s.voices[v];
    const int8_t *d = s.samples[size_t(u.sample)].data();
    amiga_start(int(v), {d + u.start, uint32_t(u.length)});
    amiga_set_repeat(int(v), {u.rep_length ? d + u.rep_start : nullptr, uint32_t(u.rep_length)});
    amiga_set_period(int(v), u.period);
    amiga_set_volume(int(v), u.volume);
  }
  std::vector<int16_t> out;
  for (int done = 0; done < 9000;) {
    const int n = std::uniform_int_distribution<int>(1, 5000)(pieces);
    const size_t at = out.size();
    out.resize(at + size_t(n) * size_t(channels));
    amiga_mix(out.data() + at, n, channels, int(s.voices.size()));
    done += n;
    if (n % 3 == 0) {  // a restart from the repeat block between pieces
      const int v = n % int(s.voices.size());
      amiga_start(v, amiga_voice_state(v).repeat);
    }
  }
  return out;
}

// The vector passes compute exactly what the plain loops compute (which
// builds without SSE2, the web page among them, run).
TEST_F(AmigaMixer, vector_passes_equal_the_plain_loops) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 40; round++) {
    const scene s = random_scene(rng, 1 + round % 32);
    const int separation = round % 5 == 0 ? 0 : round % 5 == 1 ? 100 : int(rng() % 101);
    for (bool linear : {false, true}) {
      for (int channels : {1, 2}) {
        const std::mt19937 pieces(rng());
        const std::vector<int16_t> plain = mix_scene(s, separation, linear, channels, false, pieces);
        const std::vector<int16_t> vec = mix_scene(s, separation, linear, channels, true, pieces);
        ASSERT_EQ(plain, vec) << "round " << round << (linear ? " linear" : " nearest") << " channels "
                              << channels << " separation " << separation;
      }
    }
  }
}

// Mono output is the mean of the two sides of the stereo output, rounded
// down (quiet voices, so that nothing clips).
TEST_F(AmigaMixer, mono_is_the_mean_of_both_sides) {
  std::mt19937 rng(99);
  for (int round = 0; round < 10; round++) {
    scene s = random_scene(rng, 4);
    for (scene::voice_setup &u : s.voices) u.volume = std::min(u.volume, 16);
    for (bool linear : {false, true}) {
      const std::mt19937 pieces(rng());
      const std::vector<int16_t> stereo = mix_scene(s, 70, linear, 2, true, pieces);
      const std::vector<int16_t> mono = mix_scene(s, 70, linear, 1, true, pieces);
      ASSERT_EQ(stereo.size(), 2 * mono.size());
      for (size_t k = 0; k < mono.size(); k++)
        ASSERT_EQ(mono[k], (stereo[2 * k] + stereo[2 * k + 1]) >> 1) << "round " << round << " sample " << k;
    }
  }
}

// Four voices at full volume holding 127: each side gets 2 x 129 x 127 =
// 32766 whatever the separation (every voice's gain split between the
// sides), just inside 16 bits; mono, their mean, is the same and does not
// clip (the sum of the sides would be 65532).
TEST_F(AmigaMixer, mono_clips_only_where_stereo_does) {
  static std::vector<int8_t> loud(4000, 127);
  for (int separation : {0, 70, 100}) {
    for (bool linear : {false, true}) {
      SCOPED_TRACE(testing::Message() << "separation " << separation << (linear ? " linear" : " nearest"));
      int16_t stereo[2 * 64], mono[64];
      for (int channels : {2, 1}) {
        amiga_reset(rate);
        amiga_set_layout(separation, linear);
        for (int v = 0; v < 4; v++) {
          amiga_start(v, {loud.data(), uint32_t(loud.size())});
          amiga_set_period(v, period_for(0.5));
          amiga_set_volume(v, 64);
        }
        amiga_mix(channels == 2 ? stereo : mono, 64, channels, 4);
      }
      for (int k = 0; k < 64; k++) {
        ASSERT_EQ(stereo[2 * k], 32766);
        ASSERT_EQ(stereo[2 * k + 1], 32766);
        ASSERT_EQ(mono[k], 32766);
      }
    }
  }
}

// The output gain scales the sums before they are clipped: half and double
// of a voice holding 50 at volume 64, hard left: 129 x 50 = 6450.
TEST_F(AmigaMixer, the_output_gain_scales_before_clipping) {
  static std::vector<int8_t> flat(4000, 50);
  struct gain_case {
    int32_t gain;  // 16.16
    int channels;
    int16_t level;
  } const cases[] = {
      {gain_one, 2, 6450},                                 // 129 x 50, as it is
      {gain_one / 2, 2, 3225},                             // -6 dB
      {gain_one * 2, 2, 12900}, {gain_one * 8, 2, 32767},  // 51600 clipped
      {gain_one, 1, 3225},                                 // mono: the mean of 6450 and 0
      {gain_one * 2, 1, 6450},
  };
  for (const gain_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " channels " << c.channels);
    amiga_reset(rate);
    amiga_set_layout(100, false);
    amiga_set_gain(c.gain);
    amiga_start(0, {flat.data(), uint32_t(flat.size())});
    amiga_set_period(0, period_for(0.5));
    amiga_set_volume(0, 64);
    int16_t out[2 * 64];
    amiga_mix(out, 64, c.channels, 4);
    for (int k = 0; k < 64; k++) ASSERT_EQ(out[k * c.channels], c.level);
    if (c.channels == 2) {
      for (int k = 0; k < 64; k++) ASSERT_EQ(out[2 * k + 1], 0);
    }
  }
}

// The reason the mixer exists, one output sample at a time against a model
// of an Amiga channel: the playing block once, then its repeat over and
// over; a repeat given while a block plays takes over only at that block's
// end. Nearest interpolation, hard left, volume 64 (gain 129): an output
// sample is 129 x the byte the 32.32 position has just stepped onto.
TEST_F(AmigaMixer, a_block_plays_once_then_its_repeat_and_a_new_repeat_waits_for_the_blocks_end) {
  const int8_t start[6] = {10, 20, 30, 40, 50, 60};  // played once
  const int8_t loop[4] = {-1, -2, -3, -4};           // then repeated
  const int8_t swap[3] = {7, 8, 9};                  // given as the repeat part way through
  constexpr int swap_at = 20;                        // output sample at which it is given
  constexpr int frames = 60;
  for (double rate_of_bytes : {1.0, 0.37, 1.9}) {
    for (bool one_at_a_time : {true, false}) {
      SCOPED_TRACE(testing::Message() << rate_of_bytes << " bytes a sample, one at a time " << one_at_a_time);
      amiga_reset(rate);
      amiga_set_layout(100, false);
      amiga_start(0, {start, 6});
      amiga_set_repeat(0, {loop, 4});
      amiga_set_period(0, period_for(rate_of_bytes));
      amiga_set_volume(0, 64);
      const uint64_t step = amiga_voice_state(0).step;
      // The model: blocks in the order the Amiga reads them.
      const int8_t *block = start;
      uint32_t length = 6;
      const int8_t *next = loop;
      uint32_t next_length = 4;
      uint64_t pos = 0;
      std::vector<int16_t> expected, got;
      for (int k = 0; k < frames; k++) {
        if (k == swap_at) next = swap, next_length = 3;
        pos += step;
        while ((pos >> 32) >= length) {  // the block's end: its repeat, the overshoot kept
          pos -= uint64_t(length) << 32;
          block = next, length = next_length;
        }
        expected.push_back(int16_t(129 * block[pos >> 32]));
      }
      int16_t out[2 * frames];
      if (one_at_a_time) {
        for (int k = 0; k < frames; k++) {
          if (k == swap_at) amiga_set_repeat(0, {swap, 3});
          amiga_mix(out + 2 * k, 1, 2, 1);
        }
      } else {
        amiga_mix(out, swap_at, 2, 1);
        amiga_set_repeat(0, {swap, 3});
        amiga_mix(out + 2 * swap_at, frames - swap_at, 2, 1);
      }
      for (int k = 0; k < frames; k++) {
        got.push_back(out[2 * k]);
        EXPECT_EQ(out[2 * k + 1], 0) << k;  // hard left
      }
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
