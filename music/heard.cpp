#include "music/heard.h"

#include <chrono>

#include "sound/mixing.h"  // output_rate

namespace {

// floor(a * output_rate / 1000000) for microseconds a of either sign:
// samples in a stretch of time.
int64_t samples_in_us(int64_t us) {
  const int64_t scaled = us * output_rate;
  return scaled >= 0 ? scaled / 1000000 : -((-scaled + 999999) / 1000000);
}

}  // namespace

int64_t heard_sample_from(const mzx_block *blocks, int count, uint32_t mixed, uint32_t now_us,
                          int32_t delay_us) {
  if (count <= 0) return -int64_t(output_rate);
  int64_t best = INT64_MIN;
  for (int k = 0; k < count; k++) {
    // Time since the block's first sample began to be heard (negative while
    // it is still on its way), modulo 2^32 microseconds.
    const int64_t since_us = int64_t(int32_t(now_us - blocks[k].end_us)) - delay_us;
    const int64_t guess = int64_t(blocks[k].first_sample) + samples_in_us(since_us);
    if (guess > best) best = guess;
  }
  return best < int64_t(mixed) ? best : int64_t(mixed);
}

int64_t heard_clock::at(int32_t ahead_us) {
  mzx_block blocks[heard_blocks];
  const int count = mzx_recent_blocks(blocks, heard_blocks);
  const int64_t guess =
      heard_sample_from(blocks, count, mzx_samples_mixed(), heard_now_us() + uint32_t(ahead_us), delay_us);
  if (guess > last) last = guess;  // never back
  return last;
}

uint32_t heard_now_us() {
  using namespace std::chrono;
  return uint32_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
