// The output sample being heard, estimated on the live side from the blocks
// the audio callback recorded (mzx_recent_blocks). Main thread.
//
// The device plays at the output rate from the moment it gets its first
// block, and stops only when it runs out of blocks. So a block's first
// sample cannot be heard before the callback that mixed it returned: at any
// time t at most first + rate x (t - end) samples have been heard, for every
// block. The tightest of these bounds is what is heard: at the start the
// device's queue is empty and the first block plays at once; a later block
// comes while the queue still holds earlier ones (its bound is looser); and
// after the queue ran dry (an underrun) the first block after the gap again
// plays at once (its bound is the new tightest one). A callback that runs
// late makes no bound tighter unless the queue did run dry.
//
// The other way round, a driver asks for a block only when its queue has
// room for one: when a callback returns, at most the queue's depth is still
// to be heard, so at least first + samples - depth samples have been heard
// and more follow at the output rate. The depth is what the driver asked for
// at the start in one burst, callback after callback, before it had to wait
// for room (SDL's PulseAudio driver: three blocks). While the device plays
// on, this lower bound is the closer one (the first bound is loose while
// the server fills its buffer before it starts); where the two disagree
// (after an underrun) the first one holds.
//
// Where the sound server tells how much of its stream has been heard
// (music/heard_server.h), its word takes the lower bound's place: the
// callbacks show how deep the driver's queue is only to within a block
// (whether the burst filled it or left room for most of one more), and not
// what the server's sink adds after it. The first bound still holds.
//
// What the device adds after the sound server (its own buffer, where it does
// not tell the server) cannot be seen: delay_us, 0 unless the user gives it.
#pragma once
#include <cstdint>

#include "music/mzx.h"

struct heard_clock {
  int32_t delay_us = 0;       // the device's delay after the queue, microseconds
  bool anchored = false;      // a block has been seen
  int64_t anchor = 0;         // bound on the samples heard at anchor_us, in 1/1000000 samples
  uint32_t anchor_us = 0;     // microseconds (wrapping), the blocks' clock
  int64_t lower = INT64_MIN;  // least samples heard at anchor_us, in 1/1000000 samples
  int64_t depth = 0;          // the queue's depth in samples: the start-up burst
  bool paced = false;         // a callback has waited for room: the burst is over
  uint32_t last_end_us = 0;   // end_us of the newest block added
  int64_t next_first = 0;     // first_sample of the next block not yet added
  int64_t last = INT64_MIN;   // the last sample given: never steps back
  bool has_word = false;      // the sound server has told what is heard
  int64_t word = 0;           // samples heard at word_us, by the server's word
  uint32_t word_us = 0;       // microseconds, the blocks' clock

  // The server's word: `heard` samples had been heard at at_us. A newer word
  // replaces the last; a word older than word_life_us is not used.
  static constexpr int32_t word_life_us = 1000000;
  void serve(uint32_t at_us, int64_t heard);

  // Tightens the bounds with the newest blocks, newest first (blocks seen
  // before may come again). The lower bound is taken from these alone.
  void add(const mzx_block *blocks, int count);
  // The sample heard at now_us: the closer bound (the server's word in place
  // of the lower bound where there is one) delay_us earlier, never more than
  // `mixed` (nothing is heard that was not mixed: the sound has stalled) and
  // never less than the last one given. One second before sample 0 while no
  // block has been seen.
  int64_t estimate(uint32_t now_us, uint32_t mixed);
  // The same, live: the callback's newest blocks, the sample heard ahead_us
  // from now.
  int64_t at(int32_t ahead_us);
};

// Microseconds of a steady clock, wrapping (the blocks' clock on a live
// device: mix_clock_us = heard_now_us).
uint32_t heard_now_us();
