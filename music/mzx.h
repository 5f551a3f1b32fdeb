// Music interface and the audio callback.
// Calling order: mzx_init, mzx_get, mzx_start, then mzx_position as often as
// wanted (main thread). mix_newhand runs on SDL's audio thread, or is called
// directly by an offline renderer with any buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/sd.h"  // mix_newhand

extern int32_t mzx_rate;   // ticks per second
extern int32_t mix_carry;  // samples of the current tick still to mix

// Opens the sound device at 44100 Hz (paused): a stream of the demo's own
// where sd_device_choice wants one and it opens (sound/own_device.h), else
// the SDL audio device; resets the mixer, main volume 64. Returns 1 on
// success; 0 when no device can be opened (or the own device asked for by
// name did not), in which case the mixer's channel hooks are installed
// anyway (as mzx_init_nodevice) so the loader and player can run without
// calling a null hook.
int mzx_init();
// The mixer alone at 44100 Hz with its channel hooks and main volume 64, no
// device: for offline rendering and for running without sound.
void mzx_init_nodevice();
// Loads the module in place (size: its length in bytes) and resets the
// player. Returns 0 when the loader rejects it (pt_errorstr says why); the
// song position then stays 0.
int mzx_get(uint8_t *module, size_t size);
// Sets the tick rate (22..44100, not checked) under the device's lock and
// unpauses the device.
void mzx_start(int rate);
// pt_songpos x 100 + pt_rowcount as one word (the pair as it stands
// between two ticks, never torn); -37 before the first tick.
int32_t mzx_position();
// mix_newhand, the SDL audio callback, is declared with the hook table
// (sound/sd.h), where the device takes it from; it is defined here
// (music/mzx_callback.cpp).
// Samples of the tick pt_play has just started: 44100 / mzx_rate.
int32_t mzx_tick_samples();
// mzx_rate 50, no carry, no samples mixed and an empty history.
void mzx_reset();

// ---- What is heard: the callback's history --------------------------------
// Output samples are counted from the first one mix_newhand writes after
// mzx_reset, in 32 bits (wrapping after 27 hours at 44100 Hz). The audio
// thread alone writes the history; any thread reads it, without a lock and
// never torn.

// Ticks kept: 128 ticks of 882 samples, 2.56 s of output.
constexpr uint32_t mzx_history_ticks = 128;
// Blocks kept with the time the callback finished them.
constexpr uint32_t mzx_history_blocks = 32;

// Samples mix_newhand has written since mzx_reset.
uint32_t mzx_samples_mixed();
// The song position of the tick that output sample `sample` lies in: the
// position pt_play left for the last tick starting at or before it. A sample
// older than the history gets the oldest tick kept; before any tick,
// mzx_position().
int32_t mzx_position_at(int64_t sample);

// One block as the callback finished it.
struct mzx_block {
  uint32_t end_us;        // mix_clock_us() when the callback returned
  uint32_t first_sample;  // output sample the block starts with
  uint32_t samples;       // its length
};
// Clock for the block records, microseconds (wrapping). Null: no records
// are kept (offline rendering). The live device sets it.
extern uint32_t (*mix_clock_us)();
// The newest blocks, newest first, at most max of them; returns how many.
int mzx_recent_blocks(mzx_block *out, int max);
