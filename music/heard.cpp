#include "music/heard.h"

#include "base/steady_clock.h"
#include "music/heard_server.h"
#include "sound/mixing.h"  // output_rate

namespace {

constexpr int64_t micro = 1000000;  // the bound's fraction: 1/1000000 sample

// floor(a / micro) for a of either sign.
int64_t whole_samples(int64_t a) { return a >= 0 ? a / micro : -((-a + micro - 1) / micro); }

}  // namespace

void heard_clock::add(const mzx_block *blocks, int count) {
  for (int k = count - 1; k >= 0; k--) {  // oldest first
    const mzx_block &b = blocks[k];
    if (!anchored) {
      anchored = true;
      anchor = int64_t(b.first_sample) * micro;
      anchor_us = b.end_us;
    }
    // Times differ by far less than 2^31 us.
    const int64_t until_end_us = int64_t(int32_t(b.end_us - anchor_us));
    const int64_t bound = int64_t(b.first_sample) * micro - until_end_us * output_rate;  // at anchor_us
    if (bound < anchor) anchor = bound;
    if (int64_t(b.first_sample) < next_first) continue;  // seen before
    next_first = int64_t(b.first_sample) + b.samples;
    // A callback within half a block's time of the last one did not wait
    // for room: still the burst.
    const bool waited =
        next_first > b.samples &&
        int64_t(int32_t(b.end_us - last_end_us)) * output_rate * 2 >= int64_t(b.samples) * micro;
    if (waited) paced = true;
    if (!paced) depth = next_first;
    last_end_us = b.end_us;
  }
  lower = INT64_MIN;
  for (int k = 0; k < count; k++) {
    const mzx_block &b = blocks[k];
    const int64_t until_end_us = int64_t(int32_t(b.end_us - anchor_us));
    const int64_t least = (int64_t(b.first_sample) + b.samples - depth) * micro - until_end_us * output_rate;
    if (least > lower) lower = least;
  }
}

void heard_clock::serve(uint32_t at_us, int64_t heard) {
  has_word = true;
  word = heard;
  word_us = at_us;
}

int64_t heard_clock::estimate(uint32_t now_us, uint32_t mixed) {
  if (!anchored) return last > -int64_t(output_rate) ? last : -int64_t(output_rate);
  // Carry both bounds to now, so that later times stay close to them.
  const int64_t moved = int64_t(int32_t(now_us - anchor_us)) * output_rate;
  anchor += moved;
  if (lower != INT64_MIN) lower += moved;  // INT64_MIN: no block in the last add
  anchor_us = now_us;
  int64_t least = lower;
  const int64_t word_age_us = int64_t(int32_t(now_us - word_us));
  if (has_word && word_age_us < word_life_us && word_age_us > -word_life_us)
    least = word * micro + word_age_us * output_rate;
  const int64_t closer = least < anchor ? least : anchor;
  int64_t heard = whole_samples(closer - int64_t(delay_us) * output_rate);
  if (heard > int64_t(mixed)) heard = int64_t(mixed);
  if (heard > last) last = heard;  // never back
  return last;
}

int64_t heard_clock::at(int32_t ahead_us) {
  mzx_block blocks[mzx_history_blocks];
  const uint32_t mixed = mzx_samples_mixed();  // before the blocks: never less than they hold
  const int count = mzx_recent_blocks(blocks, int(mzx_history_blocks));
  add(blocks, count);
  server_word w;
  if (heard_server_latest(w)) serve(w.at_us, w.heard);
  return estimate(heard_now_us() + uint32_t(ahead_us), mixed);
}

uint32_t heard_now_us() { return steady_now_us(); }
