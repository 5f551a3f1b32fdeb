// What is heard: the callback's history of which output sample starts which
// song position, and the live estimate of the sample being heard.
#include "music/heard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "music/heard_server.h"
#include "music/record_ring.h"

namespace {

class History : public ::testing::Test {
 protected:
  std::vector<uint8_t> storage;
  void SetUp() override { fx::fresh_mixing(); }
  void TearDown() override {
    mix_clock_us = nullptr;
    music_reset();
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
      {0, 0},    {881, 0},     // tick 0: samples 0..881
      {882, 1},  {1763, 1},    // tick 1
      {2047, 2}, {2048, 2},    // tick 2 crosses the first block's end
      {5291, 5}, {5292, 6},    // tick 6, the last one started
      {6143, 6}, {100000, 6},  // past what is mixed: the last tick started
      {-1, 0},                 // before the first tick kept: the oldest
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

// Blocks of 1024 samples (23220 us at 44100 Hz), the first mixed at
// 1000000 us; 441 samples are 10 ms.
TEST(HeardClock, the_tightest_bound_of_the_blocks_is_what_is_heard) {
  const struct {
    const char *what;
    std::vector<mzx_block> blocks;
    int32_t delay_us;
    uint32_t now_us, mixed;
    int64_t expected;
  } cases[] = {
      {"no block yet: a second before the first sample", {}, 0, 1000000, 0, -44100},
      {"the first block plays as its callback returns", {{1000000, 0, 1024}}, 0, 1000000, 1024, 0},
      {"10 ms later", {{1000000, 0, 1024}}, 0, 1010000, 1024, 441},
      {"past everything mixed: the sound stalls there", {{1000000, 0, 1024}}, 0, 1100000, 1024, 1024},
      // Three callbacks back to back: a queue 3072 samples deep, and at
      // least 0 samples heard when the third returned.
      {"a start-up burst fills the queue: the lower bound follows the last block",
       {{1000200, 2048, 1024}, {1000100, 1024, 1024}, {1000000, 0, 1024}},
       0,
       1010000,
       3072,
       (1010000 - 1000200) * 44100 / 1000000},
      // Two back to back (depth 2048), then one that waited: block 1 says at
      // least 0 heard at 1000100.
      {"a late callback with the queue still holding more: the earlier block's bound",
       {{1040000, 2048, 1024}, {1000100, 1024, 1024}, {1000000, 0, 1024}},
       0,
       1050000,
       3072,
       int64_t(1050000 - 1000100) * 44100 / 1000000},
      {"after the queue ran dry the next block plays as it comes",
       {{1100000, 1024, 1024}, {1000000, 0, 1024}},
       0,
       1110000,
       2048,
       1024 + 441},
      {"the device's own delay", {{1000000, 0, 1024}}, 10000, 1020000, 1024, 441},
      {"before the device's delay has passed", {{1000000, 0, 1024}}, 10000, 1000000, 1024, -441},
      {"microseconds wrap", {{4294967000u, 0, 1024}}, 0, 10000, 1024, (10000 + 296) * 44100 / 1000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    heard_clock clock;
    clock.delay_us = c.delay_us;
    clock.add(c.blocks.data(), int(c.blocks.size()));
    EXPECT_EQ(clock.estimate(c.now_us, c.mixed), c.expected);
  }
}

TEST(HeardClock, never_steps_back_when_a_tighter_bound_comes_late) {
  heard_clock clock;
  // Block 1 waited (23 ms): a queue of one block; 30 ms after the first
  // block, 1323 samples heard (the first block's bound).
  const mzx_block first[] = {{1023000, 1024, 1024}, {1000000, 0, 1024}};
  clock.add(first, 2);
  EXPECT_EQ(clock.estimate(1030000, 2048), 1323);
  // The queue had run dry: a block after a gap shows less heard.
  const mzx_block late[] = {{1080000, 2048, 1024}};
  clock.add(late, 1);
  EXPECT_EQ(clock.estimate(1040000, 3072), 1323);        // held, not back
  EXPECT_EQ(clock.estimate(1090000, 3072), 2048 + 441);  // on from the new bounds
}

// The sound server's answers, turned into words: the latency is taken off
// what had been mixed, at the midpoint of the request and the answer.
TEST(HeardServer, an_answer_gives_a_word_only_when_it_can_be_placed) {
  const struct {
    const char *what;
    uint32_t sent_us, mixed_sent, answered_us, mixed_answered;
    uint64_t latency_us;
    bool word;
    uint32_t at_us;
    int64_t heard;
  } cases[] = {
      {"70 ms queued: 3087 samples still to come", 1000000, 44100, 1000400, 44100, 70000, true, 1000200,
       44100 - 3087},
      {"no latency: all mixed is heard", 1000000, 4096, 1000000, 4096, 0, true, 1000000, 4096},
      {"more queued than mixed: before the first sample", 1000000, 1024, 1000100, 1024, 100000, true, 1000050,
       1024 - 4410},
      {"a block mixed while the server answered", 1000000, 44100, 1000400, 45124, 70000, false, 0, 0},
      {"an answer slower than 4 ms", 1000000, 44100, 1004001, 44100, 70000, false, 0, 0},
      {"an answer of exactly 4 ms", 1000000, 44100, 1004000, 44100, 0, true, 1002000, 44100},
      {"microseconds wrap", 4294967000u, 512, 704, 512, 0, true, 4294967000u + 1000 / 2, 512},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    server_word w{};
    ASSERT_EQ(heard_server_word(c.sent_us, c.mixed_sent, c.answered_us, c.mixed_answered, c.latency_us, w),
              c.word);
    if (!c.word) continue;
    EXPECT_EQ(w.at_us, c.at_us);
    EXPECT_EQ(w.heard, c.heard);
  }
}

// Words 200 ms apart (8820 samples at 44100 Hz), oldest first.
TEST(HeardServer, the_least_heard_of_the_last_words_counts) {
  const struct {
    const char *what;
    std::vector<server_word> words;
    server_word expected;
  } cases[] = {
      {"one word", {{1000000, 5000}}, {1000000, 5000}},
      {"steady words agree: the newest",
       {{1000000, 5000}, {1200000, 13820}, {1400000, 22640}},
       {1400000, 22640}},
      {"one word counted a block not yet given to the server",
       {{1000000, 5000}, {1200000, 13820 + 1024}, {1400000, 22640}},
       {1400000, 22640}},
      {"the newest did so: an older one carried forward",
       {{1000000, 5000}, {1200000, 13820}, {1400000, 22640 + 2048}},
       {1400000, 22640}},
      {"a stall: the newest says less, and counts at once",
       {{1000000, 5000}, {1200000, 13820}, {1400000, 22640 - 4410}},
       {1400000, 22640 - 4410}},
      {"microseconds wrap", {{4294867296u, 5000}, {100000, 13820}}, {100000, 13820}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const server_word got = least_heard(c.words.data(), c.words.size());
    EXPECT_EQ(got.at_us, c.expected.at_us);
    EXPECT_EQ(got.heard, c.expected.heard);
  }
}

// The server's word in place of the lower bound: blocks of 1024 samples, a
// burst of two (the callbacks' lower bound says 0 heard at 1000100), and a
// word that the queue is deeper than the burst showed.
TEST(HeardClock, the_servers_word_takes_the_lower_bounds_place) {
  const mzx_block blocks[] = {{1040000, 2048, 1024}, {1000100, 1024, 1024}, {1000000, 0, 1024}};
  const int64_t by_blocks = int64_t(1050000 - 1000100) * 44100 / 1000000;
  const struct {
    const char *what;
    bool word;
    uint32_t word_us;
    int64_t word_heard;
    int32_t delay_us;
    uint32_t now_us, mixed;
    int64_t expected;
  } cases[] = {
      {"no word: the callbacks' bounds", false, 0, 0, 0, 1050000, 3072, by_blocks},
      {"a word, carried forward", true, 1040000, 1000, 0, 1050000, 3072, 1000 + 441},
      {"a word older than a second is not used", true, 40000, 1000, 0, 1050000, 3072, by_blocks},
      {"a word past the first bound: the sound stalled after it", true, 1000000, 2900, 0, 1100000, 3072,
       3072},
      {"the device's own delay comes on top", true, 1040000, 1000, 10000, 1060000, 3072, 1000 + 441},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    heard_clock clock;
    clock.delay_us = c.delay_us;
    clock.add(blocks, 3);
    if (c.word) clock.serve(c.word_us, c.word_heard);
    EXPECT_EQ(clock.estimate(c.now_us, c.mixed), c.expected);
  }
}

// Without a server to answer, asking starts or not, gives no word and stops
// cleanly.
TEST(HeardServer, no_server_no_word) {
  const char *was = std::getenv("PULSE_SERVER");
  const std::string saved = was ? was : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/ulvenrak-test-socket", 1);
  heard_server_start();
  server_word w{};
  EXPECT_FALSE(heard_server_latest(w));
  heard_server_stop();
  EXPECT_FALSE(heard_server_latest(w));
  if (was)
    setenv("PULSE_SERVER", saved.c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
}

// A writer pushes records whose three words belong together while readers
// check every record they get: none is ever half one record, half another.
TEST(CallbackThreads, history_records_are_never_torn) {
  static record_ring<8> ring;  // small, so the writer laps the readers often
  ring.clear();
  constexpr uint32_t records = 2000000;
  std::atomic<bool> reading{false}, done{false};
  std::thread writer([&] {
    while (!reading) std::this_thread::yield();  // overlap with the reads below
    for (uint32_t i = 0; i < records; i++) ring.push(i, i * 3u, ~i);
    done = true;
  });
  long read = 0, torn = 0;
  auto read_newest = [&] {
    const uint32_t count = ring.count();
    for (uint32_t k = 0; k < 8 && k < count; k++) {
      record_ring<8>::record r;
      if (!ring.read(count - 1 - k, r)) continue;  // lapped: the reader learns it
      read++;
      if (r[0] != count - 1 - k || r[1] != r[0] * 3u || r[2] != ~r[0]) torn++;
    }
  };
  reading = true;
  while (!done) read_newest();
  writer.join();
  read_newest();  // the writer has stopped: the last 8 records are whole
  EXPECT_EQ(torn, 0) << "of " << read;
  EXPECT_GT(read, 0);
}

}  // namespace
