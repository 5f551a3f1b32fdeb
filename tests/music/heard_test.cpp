// What is heard: the callback's history of which output sample starts which
// song position, and the live estimate of the sample being heard.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "music/heard.h"
#include "music/record_ring.h"

namespace {

class History : public ::testing::Test {
 protected:
  std::vector<uint8_t> storage;
  void SetUp() override {
    fx::fresh();
    sd_reset_table();
    mzx_init_nodevice();
  }
  void TearDown() override {
    mix_clock_us = nullptr;
    mzx_reset();
  }
  // One order at speed 1: tick k plays row k, so its position is k (k < 64).
  void load_rows() {
    fx::module m(4, 1);
    m.cell(0, 0, 0, 0, 0, 0xF, 1);
    storage = m.bytes();
    ASSERT_EQ(mzx_get(storage.data(), storage.size()), 1);
  }
  void blocks(int count, int samples) {
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int k = 0; k < count; k++)
      mix_newhand(nullptr, reinterpret_cast<uint8_t *>(out.data()), samples * 2);
  }
};

TEST_F(History, each_sample_maps_to_the_row_its_tick_plays) {
  load_rows();
  EXPECT_EQ(mzx_position_at(0), -37);  // before any tick: the reset position
  blocks(3, 2048);                     // 6144 samples: ticks 0..6 started (6 at 5292)
  EXPECT_EQ(mzx_samples_mixed(), 6144u);
  const struct {
    int64_t sample;
    int32_t position;
  } cases[] = {
      {0, 0}, {881, 0},           // tick 0: samples 0..881
      {882, 1}, {1763, 1},        // tick 1
      {2047, 2}, {2048, 2},       // tick 2 crosses the first block's end
      {5291, 5}, {5292, 6},       // tick 6, the last one started
      {6143, 6}, {100000, 6},     // past what is mixed: the last tick started
      {-1, 0},                    // before the first tick kept: the oldest
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(mzx_position_at(c.sample), c.position);
  }
}

TEST_F(History, keeps_the_last_128_ticks) {
  load_rows();
  blocks(100, 2048);  // 204800 samples: 233 ticks started, rows wrap at 64
  const int64_t newest = 232, oldest = newest - int64_t(mzx_history_ticks) + 1;  // tick 105
  EXPECT_EQ(mzx_position_at(newest * 882), int32_t(newest % 64));
  EXPECT_EQ(mzx_position_at(oldest * 882 + 1), int32_t(oldest % 64));
  EXPECT_EQ(mzx_position_at(0), int32_t(oldest % 64));  // older than kept: the oldest kept
}

TEST_F(History, blocks_are_recorded_only_with_a_clock_newest_first) {
  load_rows();
  blocks(2, 1024);
  mzx_block got[4];
  EXPECT_EQ(mzx_recent_blocks(got, 4), 0);  // offline: no clock, no records
  static uint32_t fake_us;
  fake_us = 1000;
  mix_clock_us = [] { return fake_us += 23220; };
  blocks(3, 1024);
  ASSERT_EQ(mzx_recent_blocks(got, 4), 3);
  EXPECT_EQ(got[0].first_sample, 4096u);
  EXPECT_EQ(got[0].samples, 1024u);
  EXPECT_EQ(got[0].end_us, 1000u + 3 * 23220);
  EXPECT_EQ(got[2].first_sample, 2048u);
  EXPECT_EQ(mzx_recent_blocks(got, 1), 1);
  mzx_reset();
  EXPECT_EQ(mzx_recent_blocks(got, 4), 0);
  EXPECT_EQ(mzx_samples_mixed(), 0u);
}

// Blocks of 1024 samples (23220 us); the newest first.
TEST(HeardSample, largest_guess_of_the_blocks_wins_and_never_past_the_mixed) {
  const mzx_block steady[] = {{200000, 3072, 1024}, {176780, 2048, 1024}, {153560, 1024, 1024}};
  const mzx_block late_newest[] = {{210000, 3072, 1024}, {176780, 2048, 1024}};
  const mzx_block wrapped[] = {{4294967000u, 1024, 1024}};  // the us clock wraps 296 us later
  const struct {
    const char *what;
    const mzx_block *blocks;
    int count;
    uint32_t mixed, now_us;
    int32_t delay_us;
    int64_t expected;
  } cases[] = {
      {"no block yet: a second before the first sample", nullptr, 0, 0, 0, 0, -44100},
      {"the newest block's first sample, just heard", steady, 3, 4096, 200000, 0, 3072},
      {"10 ms later: 441 samples on", steady, 3, 4096, 210000, 0, 3072 + 441},
      {"46439 us of delay: two blocks back", steady, 3, 4096, 200000, 46439, 3072 - 2048},
      {"still on its way: below the block", steady, 3, 4096, 200000, 10000, 3072 - 441},
      {"past everything mixed: the sound stalls there", steady, 3, 4096, 400000, 0, 4096},
      {"a late callback loses to the one before it", late_newest, 2, 4096, 210000, 0,
       2048 + (210000 - 176780) * 44100 / 1000000},
      {"microseconds wrap", wrapped, 1, 2048, 10000, 0, 1024 + (10000 + 296) * 44100 / 1000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(heard_sample_from(c.blocks, c.count, c.mixed, c.now_us, c.delay_us), c.expected);
  }
}

// A writer pushes records whose three words belong together while readers
// check every record they get: none is ever half one record, half another.
TEST(CallbackThreads, history_records_are_never_torn) {
  static record_ring<8> ring;  // small, so the writer laps the readers often
  ring.clear();
  constexpr uint32_t records = 2000000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (uint32_t i = 0; i < records; i++) ring.push(i, i * 3u, ~i);
    done = true;
  });
  long read = 0, torn = 0;
  do {
    const uint32_t count = ring.count();
    for (uint32_t k = 0; k < 8 && k < count; k++) {
      record_ring<8>::record r;
      if (!ring.read(count - 1 - k, r)) continue;  // lapped: the reader learns it
      read++;
      if (r[0] != count - 1 - k || r[1] != r[0] * 3u || r[2] != ~r[0]) torn++;
    }
  } while (!done);
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << read;
  EXPECT_GT(read, 0);
}

}  // namespace
