// The software mixer: voice state, period to step, offsets, latching, the
// mixing loops and both output conversions.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/sd.h"

namespace {

// Rate at which period 4 gives a step of exactly 1 byte per output sample
// (3546836 / (4 x 886709) = 1), period 2 exactly 2 and period 1 exactly 4.
constexpr int exact_rate = 886709;

class Mixer : public ::testing::Test {
 protected:
  int8_t bytes[64];  // byte k = k
  void SetUp() override {
    sd_reset_table();
    sd_mix_reset_all();
    sd_mix_init(44100);
    sd_mix_setfunctions();
    for (int k = 0; k < 64; k++) bytes[k] = int8_t(k);
  }
  // Voice 0 playing `data` from slot 1 at volume 64, main volume 64.
  void voice0(int8_t *data, uint32_t length, uint32_t loopstart, uint32_t loopend, int looped,
              int rate = exact_rate, int period = 4) {
    sd_mix_init(rate);
    sd_setmainvolume(64);
    sd_getsample(1, data, length, loopstart, loopend, looped);
    sd_selectchannel(0);
    sd_setsample(1);
    sd_setvolume(64);
    sd_setamigaperiod(period);
  }
  // count 16-bit samples of one run.
  std::vector<int16_t> run(int count) {
    std::vector<int16_t> out(size_t(count) + 1, 0x5555);
    sd_mix_mono(out.data(), count, 1);
    out.pop_back();
    return out;
  }
  // The bytes that produced a run of gain-129 output (volume 64, main 64).
  static std::vector<int> bytes_of(const std::vector<int16_t> &out) {
    std::vector<int> b;
    for (int16_t s : out) b.push_back(s / 129);
    return b;
  }
};

TEST_F(Mixer, init_resets_voices_and_slots_but_keeps_main_volume_and_active_count) {
  sd_getsample(3, bytes, 10, 0, 0, 0);
  sd_mix_init(22050);
  EXPECT_EQ(sd_mix_get_rate(), 22050);
  EXPECT_EQ(sd_mix_get_mainvolume(), 63);
  EXPECT_EQ(sd_mix_get_activechannels(), 4);
  for (int i = 0; i < 32; i++) {
    SCOPED_TRACE(i);
    for (const sd_mix_voice *v : {&sd_mix_requested(i), &sd_mix_played(i)}) {
      EXPECT_EQ(v->panning, 127);
      EXPECT_EQ(v->stepchanged, 1);
      EXPECT_EQ(v->poschanged, 1);
      EXPECT_EQ(v->data, nullptr);
      EXPECT_EQ(v->volume, 0);
      EXPECT_EQ(v->pos, 0u);
      EXPECT_EQ(v->step, 0);
      EXPECT_EQ(v->length, 0u);
    }
    EXPECT_EQ(mix_samples[i].data, nullptr);
    EXPECT_EQ(mix_samples[i].length, 0u);
  }
}

TEST_F(Mixer, amiga_period_gives_the_32_32_step) {
  struct {
    int period;
    int32_t step;
    uint32_t stepfrac;
  } cases[] = {
      {428, 0, 0x301B1E00},  // 3546836 / (428 x 44100) = 0.18791...
      {57, 1, 0x69376F00},   // 1.41100...
      {0, 0, 0},             // the voice stands still
  };
  sd_selectchannel(5);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.period);
    sd_setamigaperiod(c.period);
    EXPECT_EQ(sd_mix_requested(5).step, c.step);
    EXPECT_EQ(sd_mix_requested(5).stepfrac, c.stepfrac);
    EXPECT_EQ(sd_mix_requested(5).stepchanged, 1);
  }
}

TEST_F(Mixer, main_volume_is_clamped_to_252) {
  struct {
    int in, stored;
  } cases[] = {{252, 252}, {253, 252}, {300, 252}, {64, 64}, {0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    sd_setmainvolume(c.in);
    EXPECT_EQ(sd_mix_get_mainvolume(), c.stored);
  }
}

TEST_F(Mixer, offset_past_the_loop_end_turns_looping_off_and_past_the_length_keeps_position) {
  struct {
    uint32_t offset;
    int looped;
    uint32_t pos;
    int poschanged;
  } cases[] = {
      {10, 1, 10, 1},  // equal to loopend: loop kept
      {11, 0, 11, 1},  // one past loopend: plays to the end and stops
      {32, 0, 0, 0},   // equal to length: position untouched
      {40, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    sd_mix_init(44100);
    sd_getsample(1, bytes, 32, 4, 10, 1);
    sd_selectchannel(2);
    sd_setsample(1);
    sd_mix_mono(nullptr, 0, 1);  // latch clears the change flags
    sd_setoffset(c.offset);
    EXPECT_EQ(sd_mix_requested(2).looped, c.looped);
    EXPECT_EQ(sd_mix_requested(2).pos, c.pos);
    EXPECT_EQ(sd_mix_requested(2).poschanged, c.poschanged);
  }
}

TEST_F(Mixer, setters_before_any_channel_selection_do_nothing) {
  sd_mix_reset_all();
  sd_mix_setfunctions();
  sd_setsample(1);
  sd_setvolume(40);
  sd_setpanning(3);
  EXPECT_EQ(sd_setamigaperiod(428), 1);
  EXPECT_EQ(sd_setoffset(5), 1);
  for (int i = 0; i < 32; i++) {
    EXPECT_EQ(sd_mix_requested(i).volume, 0);
    EXPECT_EQ(sd_mix_requested(i).step, 0);
  }
}

TEST_F(Mixer, gain_follows_volume_and_main_volume) {
  struct {
    int volume, main, gain;
  } cases[] = {{64, 64, 129}, {64, 63, 127}, {64, 252, 510}, {1, 64, 2}, {255, 252, 2032}};
  int8_t ones[16];
  std::memset(ones, 1, sizeof ones);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.main);
    voice0(ones, 16, 0, 8, 1);
    sd_setvolume(c.volume);
    sd_setmainvolume(c.main);
    EXPECT_EQ(run(3), (std::vector<int16_t>{int16_t(c.gain), int16_t(c.gain), int16_t(c.gain)}));
  }
}

TEST_F(Mixer, full_scale_voice_and_four_voices_clip) {
  int8_t loud[16];
  std::memset(loud, 127, sizeof loud);
  voice0(loud, 16, 0, 8, 1);
  EXPECT_EQ(run(4), std::vector<int16_t>(4, 16383));  // 129 x 127
  for (int i = 1; i < 4; i++) {
    sd_selectchannel(i);
    sd_setsample(1);
    sd_setvolume(64);
    sd_setamigaperiod(4);
  }
  EXPECT_EQ(run(4), std::vector<int16_t>(4, 32767));  // 65532 clipped
  uint8_t out8[4];
  sd_mix_mono(out8, 4, 0);
  for (uint8_t b : out8) EXPECT_EQ(b, 255);  // 65532 >> 9 = 127
}

TEST_F(Mixer, conversions_clip_and_shift) {
  // One voice of constant bytes gives accumulator g x byte exactly.
  struct {
    int volume, main, byte;
    int32_t acc;
    int16_t out16;
    uint8_t out8;
  } cases[] = {
      {170, 247, 49, 65023, 32767, 254},   // g 1327: 65023 >> 9 = 126
      {150, 211, -70, -70000, -32768, 0},  // g 1000: -137 clamped to -128
      {64, 64, -128, -16512, -16512, 95},  // -16512 >> 9 = -33
      {64, 64, 0, 0, 0, 128},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.acc);
    int8_t fill[16];
    std::memset(fill, c.byte, sizeof fill);
    voice0(fill, 16, 0, 8, 1);
    sd_setvolume(c.volume);
    sd_setmainvolume(c.main);
    EXPECT_EQ(run(1)[0], c.out16);
    uint8_t b = 0x55;
    sd_mix_mono(&b, 1, 0);
    EXPECT_EQ(b, c.out8);
  }
}

TEST_F(Mixer, silence_is_zero_in_16_bit_and_128_in_8_bit) {
  sd_setactivechannels(0);
  EXPECT_EQ(run(5), std::vector<int16_t>(5, 0));
  sd_setactivechannels(4);
  uint8_t out8[5];
  sd_mix_mono(out8, 5, 0);
  for (uint8_t b : out8) EXPECT_EQ(b, 128);
}

TEST_F(Mixer, run_of_zero_samples_latches_and_writes_nothing) {
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(7);
  int16_t guard = 0x1234;
  sd_mix_mono(&guard, 0, 1);
  EXPECT_EQ(guard, 0x1234);
  EXPECT_EQ(sd_mix_played(0).pos, 7u);
  EXPECT_EQ(sd_mix_requested(0).poschanged, 0);
  EXPECT_EQ(sd_mix_requested(0).stepchanged, 0);
}

TEST_F(Mixer, position_advances_before_the_byte_is_read) {
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(0);
  EXPECT_EQ(bytes_of(run(4)), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{5, 6}));  // carried from run to run
}

TEST_F(Mixer, looping_voice_wraps_to_the_byte_after_loop_start) {
  struct {
    int period;  // 4: step 1, 1: step 4
    uint32_t offset;
    std::vector<int> bytes;
  } cases[] = {
      {4, 9, {5, 6, 7, 8, 9, 5, 6}},  // at loopend: next reads loopstart + 1
      {1, 8, {5, 9, 5, 9}},           // several bytes past: overshoot dropped
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.period);
    voice0(bytes, 32, 4, 9, 1, exact_rate, c.period);
    sd_setoffset(c.offset);
    EXPECT_EQ(bytes_of(run(int(c.bytes.size()))), c.bytes);
  }
}

TEST_F(Mixer, loop_to_the_samples_end_reads_nothing_past_it) {
  // Loop end 16 = length: the byte just past the sample plays as 0 and the
  // loop keeps its length of 12 bytes (5..16).
  voice0(bytes, 16, 4, 16, 1);
  sd_setoffset(13);
  EXPECT_EQ(bytes_of(run(6)), (std::vector<int>{14, 15, 0, 5, 6, 7}));
}

TEST_F(Mixer, loop_beyond_the_sample_never_reads_outside_it) {
  voice0(bytes, 16, 20, 40, 1);  // loop entirely past the sample's bytes
  sd_setoffset(14);
  EXPECT_EQ(bytes_of(run(5)), (std::vector<int>{15, 0, 0, 0, 0}));
}

TEST_F(Mixer, one_shot_voice_ends_on_byte_zero_and_stays_there) {
  int8_t data[8] = {3, 10, 20, 30, 40, 50, 60, 70};
  voice0(data, 8, 0, 0, 0);
  sd_setoffset(7);
  EXPECT_EQ(bytes_of(run(3)), (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(sd_mix_played(0).step, 0);
  EXPECT_EQ(sd_mix_played(0).stepfrac, 0u);
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{3, 3}));
  sd_setamigaperiod(4);  // a new step restarts it from byte 0
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{10, 20}));
}

TEST_F(Mixer, two_offsets_before_one_latch_take_the_later) {
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(3);
  sd_setoffset(20);
  EXPECT_EQ(bytes_of(run(1)), (std::vector<int>{21}));
}

TEST_F(Mixer, sample_alone_plays_new_bytes_from_the_old_position) {
  int8_t other[32];
  for (int k = 0; k < 32; k++) other[k] = int8_t(100 - k);
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(0);
  run(3);  // position 3
  sd_getsample(2, other, 32, 0, 0, 0);
  sd_setsample(2);
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{96, 95}));
}

TEST_F(Mixer, volume_alone_keeps_position_and_step) {
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(0);
  run(2);
  sd_setvolume(32);  // gain 64
  std::vector<int16_t> out = run(2);
  EXPECT_EQ(out, (std::vector<int16_t>{64 * 3, 64 * 4}));
}

TEST_F(Mixer, silent_voice_keeps_its_position) {
  voice0(bytes, 32, 0, 0, 0);
  sd_setoffset(0);
  run(2);
  sd_setvolume(0);
  for (int k = 0; k < 5; k++) run(100);
  sd_setvolume(64);
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{3, 4}));
}

TEST_F(Mixer, voices_past_the_active_count_wait) {
  sd_mix_init(exact_rate);
  sd_setmainvolume(64);
  sd_getsample(1, bytes, 32, 0, 0, 0);
  sd_setactivechannels(1);
  sd_selectchannel(1);
  sd_setsample(1);
  sd_setvolume(64);
  sd_setamigaperiod(4);
  sd_setoffset(10);
  EXPECT_EQ(run(2), std::vector<int16_t>(2, 0));
  EXPECT_EQ(sd_mix_requested(1).poschanged, 1);  // not latched yet
  sd_setactivechannels(2);
  EXPECT_EQ(bytes_of(run(2)), (std::vector<int>{11, 12}));
}

// A model of one voice, one output sample at a time, straight from the
// mixing rules: the position advances by the step, then a looping voice past
// its loop end goes back to loopstart + 1 (fraction kept), a one-shot voice
// at or past its end stands on byte 0; bytes at or past the length read 0.
struct model_voice {
  const int8_t *data;
  uint32_t length, loopstart, loopend;
  bool looped;
  int32_t gain;
  uint64_t p, s;  // 32.32 position and step
  int32_t next() {
    p += s;
    if (looped && uint32_t(p >> 32) > loopend) p = (uint64_t(loopstart + 1) << 32) | uint32_t(p);
    if (!looped && uint32_t(p >> 32) >= length) p = uint32_t(p), s = 0;
    const uint32_t at = uint32_t(p >> 32);
    return at < length ? gain * data[at] : 0;
  }
};

TEST_F(Mixer, runs_of_any_length_mix_as_one_sample_at_a_time_for_every_kind_of_voice) {
  // Voices of every kind at once: loops inside the sample, to its end, past
  // it, inverted and short, one-shots that end inside a run or stand at the
  // end already, fast and slow steps; many runs of odd lengths in a row.
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {  // 0..n-1, a fixed sequence
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::vector<std::vector<int8_t>> samples(32);
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    sd_mix_init(rnd(2) ? 44100 : exact_rate);  // whole steps land exactly on loop ends
    const int main_volume = int(rnd(253));
    sd_setmainvolume(main_volume);
    const int voices = 1 + int(rnd(8));
    sd_setactivechannels(voices);
    std::vector<model_voice> model;
    for (int c = 0; c < voices; c++) {
      std::vector<int8_t> &d = samples[size_t(c)];
      const uint32_t length = 1 + rnd(rnd(2) ? 3000 : 40);
      d.assign(length + 8, 0);
      for (uint32_t k = 0; k < length; k++) d[k] = int8_t(rnd(256) - 128);
      if (rnd(2)) d[0] = 0;                                      // the usual silent first byte
      for (uint32_t k = length; k < length + 8; k++) d[k] = 99;  // never heard
      uint32_t loopstart = rnd(length), loopend = loopstart + rnd(length - loopstart + 4);
      switch (rnd(5)) {
        case 0: loopend = loopstart + 1 + rnd(100); break;  // maybe short, maybe past the end
        case 1: loopend = length; break;                    // to the end, as the loader does
        case 2: std::swap(loopstart, loopend); break;       // inverted
        default: break;
      }
      const bool looped = rnd(4) != 0;
      sd_getsample(c + 1, d.data(), length, loopstart, loopend, looped);
      sd_selectchannel(c);
      sd_setsample(c + 1);
      const int volume = rnd(8) == 0 ? 0 : int(rnd(65));
      sd_setvolume(volume);
      const int periods[] = {1, 2, 4, 8, 113, 428, 856, 0};
      const int period = rnd(3) ? periods[rnd(8)] : int(100 + rnd(900));
      sd_setamigaperiod(period);
      const uint32_t offset = rnd(length + 2);
      sd_setoffset(offset);
      const sd_mix_voice &req = sd_mix_requested(c);
      model.push_back({d.data(), length, req.loopstart, req.loopend, req.looped != 0,
                       int32_t(((uint32_t(volume) * 255u * uint32_t(sd_mix_get_mainvolume())) >> 7) / 63u),
                       (uint64_t(req.pos) << 32) | req.posfrac,
                       (uint64_t(uint32_t(req.step)) << 32) | req.stepfrac});
    }
    for (int r = 0; r < 12; r++) {
      const int count = int(rnd(4) == 0 ? rnd(9) : rnd(3000));
      const std::vector<int16_t> out = run(count);
      for (int n = 0; n < count; n++) {
        int32_t x = 0;
        for (model_voice &m : model)
          if (m.length != 0 && m.gain != 0) x += m.next();
        const int16_t want = int16_t(x > 32767 ? 32767 : x < -32768 ? -32768 : x);
        ASSERT_EQ(out[size_t(n)], want) << "run " << r << " sample " << n;
      }
      for (int c = 0; c < voices; c++) {
        const model_voice &m = model[size_t(c)];
        if (m.length == 0 || m.gain == 0) continue;  // silent voices keep their position
        EXPECT_EQ(sd_mix_played(c).pos, uint32_t(m.p >> 32)) << "voice " << c;
        EXPECT_EQ(sd_mix_played(c).posfrac, uint32_t(m.p)) << "voice " << c;
      }
    }
  }
}

}  // namespace
