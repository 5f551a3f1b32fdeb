// The music interface's audio callback and song position, without a device:
// its state, mzx_init_nodevice, mzx_get, mzx_position, the history of which
// output sample starts which position, and the audio callback mix_newhand, which interleaves replay
// ticks with mixing so that every tick starts at an exact output sample.
// Nothing here calls SDL, so offline renderers link it without SDL audio.
// mzx_get runs on the main thread, mix_newhand on SDL's audio thread (or in
// the caller's own loop); they share only the song position (pt_position,
// the published pair pt_songpos and pt_rowcount).
#include "music/demo_player.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "music/record_ring.h"
#include "sound/mixer.h"
#include "sound/mixing.h"  // output_rate: the device's rate
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
int32_t mzx_rate = 50;                 // ticks per second (22..44100 for 2048-sample blocks)
int32_t mix_carry;                     // samples of the tick in progress still to mix, 0 at start
uint32_t (*mix_clock_us)() = nullptr;  // block records' clock; null: none kept

namespace {
// Written by the audio thread (mix_newhand) only:
uint32_t mix_total;                          // samples written since mzx_reset
std::atomic<uint32_t> mix_total_published;   // the same, for other threads
record_ring<mzx_history_ticks> mix_ticks;    // {first sample, song position, 0} per tick
record_ring<mzx_history_blocks> mix_blocks;  // {end time us, first sample, samples} per block
}  // namespace

// 44100 / mzx_rate (882 at 50), integer division.
int32_t mzx_tick_samples() { return output_rate / mzx_rate; }

void mzx_init_nodevice() {
  sd_mix_init(output_rate);
  sd_mix_setfunctions();
  sd_setmainvolume(64);
}

int mzx_get(uint8_t *module, size_t size) {
  pt_rowcount.store(0, std::memory_order_relaxed);
  pt_songpos.store(0, std::memory_order_relaxed);
  pt_publish_position();
  if (!pt_takemod(module, size)) return 0;  // pt_errorstr says why
  pt_init();                                // position -37 until the first tick
  return 1;
}

int32_t mzx_position() {
  // mended: one word, stored by the writer after both halves, never torn
  // (read separately, an order change 2463 -> 2500 could read as 2563,
  // past the demo's end).
  return pt_position.load(std::memory_order_relaxed);
}

namespace {

// The block [mix_total, mix_total + n) is written: count it and, on a live
// device, record when.
void mix_block_done(int n) {
  const uint32_t first = mix_total;
  mix_total += uint32_t(n);
  mix_total_published.store(mix_total, std::memory_order_release);
  if (mix_clock_us) mix_blocks.push(mix_clock_us(), first, uint32_t(n));
}

}  // namespace

void mix_newhand(void *, uint8_t *stream, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(stream);
  const int n = len / 2;  // samples in the block
  int pos = 0;            // samples written so far
  if (mix_carry != 0) {   // finish the tick the previous block started
    if (mix_carry > n) {  // only a tick longer than the block (mzx_rate below 22)
      sd_mix_mono(out, n, 1);
      mix_carry -= n;
      mix_block_done(n);
      return;
    }
    sd_mix_mono(out, mix_carry, 1);
    pos = mix_carry;
  }
  for (;;) {
    pt_play();
    // The tick starting at output sample mix_total + pos plays this position.
    mix_ticks.push(mix_total + uint32_t(pos), uint32_t(mzx_position()), 0);
    const int t = mzx_tick_samples();
    if (pos + t <= n) {  // the whole tick fits
      sd_mix_mono(out + pos, t, 1);
      pos += t;
      continue;
    }
    // The tick runs past the block's end: mix what fits (possibly 0 samples,
    // when the block ended on a tick boundary) and carry the rest.
    const int r = n - pos;
    sd_mix_mono(out + pos, r, 1);
    mix_carry = t - r;
    mix_block_done(n);
    return;
  }
}

void mzx_reset() {
  mzx_rate = 50;
  mix_carry = 0;
  mix_total = 0;
  mix_total_published.store(0, std::memory_order_release);
  mix_ticks.clear();
  mix_blocks.clear();
}

uint32_t mzx_samples_mixed() { return mix_total_published.load(std::memory_order_acquire); }

int32_t mzx_position_at(int64_t sample) {
  const uint32_t count = mix_ticks.count();
  int32_t oldest = mzx_position();
  for (uint32_t k = 0; k < mzx_history_ticks && k < count; k++) {
    record_ring<mzx_history_ticks>::record r;
    if (!mix_ticks.read(count - 1 - k, r)) break;  // overwritten meanwhile: older ones too
    oldest = int32_t(r[1]);
    if (int64_t(r[0]) <= sample) return oldest;
  }
  return oldest;
}

int mzx_recent_blocks(mzx_block *out, int max) {
  const uint32_t count = mix_blocks.count();
  int got = 0;
  for (uint32_t k = 0; int(k) < max && k < mzx_history_blocks && k < count; k++) {
    record_ring<mzx_history_blocks>::record r;
    if (!mix_blocks.read(count - 1 - k, r)) break;
    out[got++] = mzx_block{r[0], r[1], r[2]};
  }
  return got;
}
