// The output sample being heard, estimated on the live side from the blocks
// the audio callback recorded (mzx_recent_blocks): a block's first sample is
// heard a fixed output delay after the callback that mixed it returned, and
// the samples after it follow at the output rate. Main thread.
#pragma once
#include <cstdint>

#include "music/mzx.h"

// Blocks the estimate looks at: the newest 16 (0.37 s of 1024-sample
// blocks, 0.74 s of 2048-sample ones).
constexpr int heard_blocks = 16;

// The output sample heard at now_us (same clock as the blocks' end_us,
// wrapping), given that a block's first sample is heard delay_us after its
// end_us. Each block gives one guess; a callback that ran late (a busy
// machine, a driver that wakes it in bursts) gives a guess too small and
// none gives one too large, so the largest wins. Never more than `mixed`
// (nothing is heard that was not mixed: the sound has stalled). blocks are
// newest first; with none, one second before sample 0.
int64_t heard_sample_from(const mzx_block *blocks, int count, uint32_t mixed, uint32_t now_us,
                          int32_t delay_us);

// A live clock of the heard sample that never steps back: a new guess below
// the last one (the sound stalled, or a late callback) holds the last one.
struct heard_clock {
  int32_t delay_us = 0;       // output delay, microseconds
  int64_t last = INT64_MIN;   // the last sample given
  // The sample heard ahead_us from now, from the callback's live records.
  int64_t at(int32_t ahead_us);
};

// Microseconds of a steady clock, wrapping (the blocks' clock on a live
// device: mix_clock_us = heard_now_us).
uint32_t heard_now_us();
