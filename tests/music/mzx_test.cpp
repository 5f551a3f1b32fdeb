// The music interface and the audio callback: ticks placed at exact sample
// positions, the carry between blocks, and the song position.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "fixtures.h"

namespace {

constexpr int block = 2048;  // samples per callback block

class Callback : public ::testing::Test {
 protected:
  std::vector<uint8_t> storage;
  int16_t out[block];
  void SetUp() override { fx::fresh_mixing(); }
  void TearDown() override { music_reset(); }  // 50 ticks a second again
  void block_of(int samples = block) { mix_newhand(nullptr, reinterpret_cast<uint8_t *>(out), samples * 2); }
  // A module at speed 1 (a row per tick) whose rows alternate between a
  // looping sample of constant bytes 100 at volume 64 (output 129 x 100)
  // and volume 0, starting loud on row 0.
  void load_alternating(int songlen = 1) {
    fx::module m(4, songlen);
    m.songlen = songlen;
    for (int k = 0; k < songlen; k++) m.order[k] = uint8_t(k);
    m.samples[1] = {64, 0, 64, 0, 64, 100};
    m.cell(0, 0, 0, 1, 428, 0xF, 1);
    for (int p = 0; p < songlen; p++)
      for (int r = (p == 0 ? 1 : 0); r < 64; r++) m.cell(p, r, 0, 0, 0, 0xC, (r & 1) ? 0 : 64);
    storage = m.bytes();
    ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
    mzx_rate = 50;
  }
};

constexpr int16_t loud = 129 * 100;

TEST_F(Callback, first_blocks_carry_598_then_314) {
  load_alternating();
  block_of();
  EXPECT_EQ(mix_carry, 598);  // 882 + 882 + 284
  EXPECT_EQ(mzx_position(), 2);
  // Tick 0 loud on samples 0..881, tick 1 silent on 882..1763, tick 2 loud.
  EXPECT_EQ(out[0], loud);
  EXPECT_EQ(out[881], loud);
  EXPECT_EQ(out[882], 0);
  EXPECT_EQ(out[1763], 0);
  EXPECT_EQ(out[1764], loud);
  EXPECT_EQ(out[2047], loud);
  block_of();
  EXPECT_EQ(mix_carry, 314);  // 598 + 882 + 568
  EXPECT_EQ(mzx_position(), 4);
  EXPECT_EQ(out[597], loud);  // the rest of tick 2
  EXPECT_EQ(out[598], 0);     // tick 3 ends at sample 1480
  EXPECT_EQ(out[1479], 0);
  EXPECT_EQ(out[1480], loud);
}

TEST_F(Callback, block_441_ends_on_a_tick_boundary_and_carries_a_whole_tick) {
  load_alternating(17);  // 17 x 64 rows: no wrap within 1025 ticks
  for (int k = 0; k < 441; k++) block_of();
  // 903168 samples = 1024 ticks of 882; the 1025th tick has begun with a
  // 0-sample mix.
  EXPECT_EQ(mix_carry, 882);
  EXPECT_EQ(mzx_position(), 1600);  // tick 1024: order 16, row 0
  EXPECT_EQ(out[2047], 0);          // tick 1023 (odd row) is silent
  block_of();
  EXPECT_EQ(out[0], loud);  // tick 1024 (even row) fills the next block's start
  EXPECT_EQ(out[881], loud);
  EXPECT_EQ(out[882], 0);
}

TEST_F(Callback, without_a_module_the_callback_mixes_silence) {
  block_of();
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(mix_carry, 598);
  EXPECT_EQ(mzx_position(), 0);
}

TEST_F(Callback, a_tick_longer_than_the_block_carries_over_whole_blocks) {
  // 20 ticks a second: 44100 / 20 = 2205 samples, longer than a block.
  fx::module m(4, 1);
  m.samples[1] = {64, 0, 64, 0, 64, 100};
  m.cell(0, 0, 0, 1, 428, 0, 0);
  m.cell(0, 0, 1, 0, 0, 0xF, 1);
  storage = m.bytes();
  ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
  mzx_rate = 20;
  block_of();
  EXPECT_EQ(mix_carry, 2205 - 2048);
  EXPECT_EQ(mzx_position(), 0);
  block_of();  // 157 samples of tick 0, then ticks of 2205
  EXPECT_EQ(mix_carry, 2205 - (2048 - 157));
  EXPECT_EQ(mzx_position(), 1);
}

TEST_F(Callback, song_position_reads_minus_37_then_rows_and_orders) {
  fx::module m(4, 14);
  m.songlen = 14;
  for (int k = 0; k < 14; k++) m.order[k] = uint8_t(k);
  m.cell(0, 0, 3, 0, 0, 0xF, 1);
  m.cell(13, 10, 0, 0, 0, 0xB, 0x05);
  storage = m.bytes();
  ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
  EXPECT_EQ(mzx_position(), -37);
  pt_play();
  EXPECT_EQ(mzx_position(), 0);
  for (int k = 0; k < 12 * 64 + 63; k++) pt_play();
  EXPECT_EQ(mzx_position(), 1263);
  for (int k = 0; k < 1 + 10; k++) pt_play();  // order 13, row 10
  EXPECT_EQ(mzx_position(), 463);              // the row holding B05: order 4, row 63
  pt_play();
  EXPECT_EQ(mzx_position(), 500);
}

TEST_F(Callback, failed_load_leaves_the_position_at_0) {
  fx::module m;
  std::memcpy(m.id, "NONE", 4);
  storage = m.bytes();
  EXPECT_EQ(mzx_get(storage.data(), storage.size()), 0);
  EXPECT_STREQ(pt_errorstr, "pt_takemod error: unknown module type!");
  block_of();
  EXPECT_EQ(mzx_position(), 0);
}

// The audio thread writes the song position while the main thread reads it
// (worth running under ThreadSanitizer).
TEST(CallbackThreads, position_is_read_while_another_thread_plays) {
  fx::fresh_mixing();
  fx::module m(4, 2);
  m.songlen = 2;
  m.order[1] = 1;
  m.samples[1] = {64, 0, 64, 0, 64, 100};
  m.cell(0, 0, 0, 1, 428, 0xF, 1);
  std::vector<uint8_t> storage = m.bytes();
  ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
  std::atomic<bool> done{false}, reading{false};
  std::thread audio([&] {
    while (!reading) std::this_thread::yield();  // overlap with the reads below
    int16_t buf[block];
    for (int k = 0; k < 200; k++) mix_newhand(nullptr, reinterpret_cast<uint8_t *>(buf), sizeof buf);
    done = true;
  });
  int reads = 0;
  bool in_range = true;
  reading = true;
  do {  // at least one read, even if the audio thread is done first
    const int32_t p = mzx_position();
    // -37 before the first tick, then rows 0..63 of orders 0 and 1.
    in_range = in_range && (p == -37 || (p >= 0 && p <= 163 && p % 100 < 64));
    reads++;
  } while (!done);
  audio.join();
  EXPECT_TRUE(in_range);
  EXPECT_GT(reads, 0);
}

// A writer steps through order changes, one every tick, while a reader
// checks that every position it reads is one the song passes. Even orders
// play pattern 0 from row 0, whose D20 on row 0 breaks to row 20 of the next
// order; odd orders play pattern 1 from row 20, whose D00 there breaks to
// row 0. So the song passes only p00 and p63 (the break's row) for even p,
// p20 and p63 for odd p; order and row read separately at an order change
// give the old order with the new row (a p20 for even p, a p00 for odd p),
// which it never passes.
TEST(CallbackThreads, position_read_across_order_changes_is_never_torn) {
  fx::fresh_mixing();
  constexpr int orders = 128;
  fx::module m(4, 2);
  m.songlen = orders;
  for (int k = 0; k < orders; k++) m.order[k] = uint8_t(k & 1);
  m.cell(0, 0, 0, 0, 0, 0xF, 1);     // speed 1: every tick a row, every row an order
  m.cell(0, 0, 1, 0, 0, 0xD, 0x20);  // even: row 0 -> next order, row 20
  m.cell(1, 20, 0, 0, 0, 0xF, 1);
  m.cell(1, 20, 1, 0, 0, 0xD, 0x00);  // odd: row 20 -> next order, row 0
  std::vector<uint8_t> storage = m.bytes();
  ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);

  std::vector<bool> passed(orders * 100, false);  // by position
  for (int p = 0; p < orders; p++) {
    passed[size_t(p * 100 + (p % 2 ? 20 : 0))] = true;
    passed[size_t(p * 100 + 63)] = true;
  }
  constexpr long ticks = 2000000;  // as many order changes
  std::atomic<bool> started{false}, done{false};
  std::thread audio([&] {
    started = true;
    for (long k = 0; k < ticks; k++) pt_play();
    done = true;
  });
  while (!started) std::this_thread::yield();
  long reads = 0, wrong = 0;
  int32_t first_wrong = 0;
  do {
    const int32_t p = mzx_position();
    if (p != -37 && (p < 0 || p >= orders * 100 || !passed[size_t(p)])) {
      if (wrong++ == 0) first_wrong = p;
    }
    reads++;
  } while (!done);
  audio.join();
  EXPECT_EQ(wrong, 0) << "of " << reads << " reads; the first: " << first_wrong;
  EXPECT_EQ(mzx_position(), (ticks - 1) % orders * 100 + 63);  // the last tick's break row
}

// The demo's start-up through SDL's dummy audio driver: the audio thread
// plays until the song reaches its first row.
TEST(CallbackThreads, sdl_device_plays_until_the_first_row) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless unless the run names a driver
  music_reset();
  ASSERT_EQ(mzx_init(), 1);
  fx::module m(4, 1);
  m.samples[1] = {64, 0, 64, 0, 64, 100};
  m.cell(0, 0, 0, 1, 428, 0, 0);
  std::vector<uint8_t> storage = m.bytes();
  ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
  EXPECT_EQ(mzx_position(), -37);
  mzx_start(50);
  int32_t p;
  while ((p = mzx_position()) < 0) std::this_thread::yield();  // as the demo waits
  SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_GE(p, 0);
  EXPECT_LE(p, 100);
}

}  // namespace
