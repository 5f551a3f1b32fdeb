// The software mixer: 32 voices, each with a requested state (written by the
// channel hooks) and a playing state (latched from it at the start of every
// mixing run and advanced by the mixing loops), 32 sample slots, mono mixing
// into a 32-bit accumulator with clipping to 16-bit or 8-bit output.
//
// Thread rules: sd_mix_init, sd_getsample, sd_setmainvolume and
// sd_setactivechannels run on the main thread while the audio device is
// paused. Afterwards the channel hooks and sd_mix_mono are called only from
// the audio callback, alternately, never at the same time: nothing is locked.
#include "sound/mixer.h"

#include <cmath>
#include <cstring>

#include "base/fp.h"
#include "sound/mixing.h"
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
mix_sample mix_samples[32];  // slots 1..31 used by the module loader
namespace {
sd_mix_voice sd_mix_voices[32];   // requested state, written by the hooks
sd_mix_voice sd_mix_playing[32];  // playing state, written by latch and loops
sd_mix_voice *sd_mix_current;     // voice of the last sd_selectchannel, null at start
int sd_mix_rate = 44100;          // output rate in Hz
int sd_mix_mainvolume = 63;       // 0..252
int sd_mix_activechannels = 4;    // voices 0..count-1 are latched and mixed
int32_t sd_mix_buffer[20480];     // accumulator of one run, signed 32-bit

constexpr int max_run = 20480;  // samples one run may mix

void sd_mix_resetvoice(sd_mix_voice &v) {
  std::memset(&v, 0, sizeof v);
  v.panning = 127;
  v.stepchanged = 1;
  v.poschanged = 1;
}

void sd_mix_resetsample(mix_sample &s) { std::memset(&s, 0, sizeof s); }

// ---- Channel hooks ----------------------------------------------------------
int sd_mix_getsample(int slot, int8_t *data, uint32_t length, uint32_t loopstart, uint32_t loopend,
                     int looped) {
  mix_sample &s = mix_samples[slot];
  s.data = data;
  s.length = length;
  s.loopstart = loopstart;
  s.loopend = loopend;
  s.looped = looped;
  return 1;
}

void sd_mix_selectchannel(int channel) { sd_mix_current = &sd_mix_voices[channel]; }

// The setters below do nothing while no channel has been selected (mended:
// a setter before any sd_selectchannel would otherwise dereference null).
void sd_mix_setsample(int slot) {
  sd_mix_voice *v = sd_mix_current;
  if (!v) return;
  const mix_sample &s = mix_samples[slot];
  v->data = s.data;
  v->length = s.length;
  v->loopstart = s.loopstart;
  v->loopend = s.loopend;
  v->looped = s.looped;
}

// step = demo_amiga_clock / (period x rate) bytes per output sample, as 32.32.
int sd_mix_setamigaperiod(int period) {
  sd_mix_voice *v = sd_mix_current;
  if (!v) return 1;
  if (period == 0) {
    v->step = 0;
    v->stepfrac = 0;
    v->stepchanged = 1;
    return 1;
  }
  const double q = fp_div(
      demo_amiga_clock,
      double(period) * double(sd_mix_rate));  // portable: rounded once (base/fp.h); the product is exact
  double whole;
  double frac = std::modf(q, &whole);
  v->step = (int32_t(demo_amiga_clock) / period) / sd_mix_rate;  // two truncating divisions
  // quirk: 24 significant fraction bits (frac x 2^24, truncated), the low 8
  // bits of the 0.32 fraction always 0.
  v->stepfrac = uint32_t(int32_t(frac * demo_step_one)) << (pos_frac_bits - demo_step_bits);
  v->stepchanged = 1;
  return 1;
}

void sd_mix_setvolume(int volume) {
  if (sd_mix_current) sd_mix_current->volume = volume;
}

void sd_mix_setpanning(int panning) {
  if (sd_mix_current) sd_mix_current->panning = panning;
}

int sd_mix_setoffset(uint32_t offset) {
  sd_mix_voice *v = sd_mix_current;
  if (!v) return 1;
  if (v->loopend < offset) v->looped = 0;  // past the loop: play to the end and stop
  if (offset < v->length) {                // at or past the end: position unchanged
    v->pos = offset;
    v->posfrac = 0;
    v->poschanged = 1;
  }
  return 1;
}

void sd_mix_setmainvolume(int volume) { sd_mix_mainvolume = volume < 253 ? volume : 252; }

void sd_mix_setactivechannels(int count) { sd_mix_activechannels = count; }

// ---- Mixing -----------------------------------------------------------------
// Takes the requested record of voice i into the playing record; position and
// step only when a hook changed them since the last latch.
void sd_mix_latch(int i) {
  sd_mix_voice &req = sd_mix_voices[i];
  sd_mix_voice &play = sd_mix_playing[i];
  const uint32_t pos = play.pos, posfrac = play.posfrac, stepfrac = play.stepfrac;
  const int32_t step = play.step;
  play = req;
  if (req.poschanged) {
    req.poschanged = 0;
  } else {
    play.pos = pos;
    play.posfrac = posfrac;
  }
  if (req.stepchanged) {
    req.stepchanged = 0;
  } else {
    play.step = step;
    play.stepfrac = stepfrac;
  }
  play.poschanged = 0;
  play.stepchanged = 0;
}

// Position and step as one 32.32 number: integer bytes in the high word.
// Adding two of them modulo 2^64 is exactly "posfrac += stepfrac, pos += step
// plus the carry" of the two-word form.
inline uint64_t fix_pos(const sd_mix_voice &v) { return byte_pos(v.pos) | v.posfrac; }
inline uint64_t fix_step(const sd_mix_voice &v) { return byte_pos(uint32_t(v.step)) | v.stepfrac; }
inline void store_pos(sd_mix_voice &v, uint64_t p) {
  v.pos = pos_byte(p);
  v.posfrac = uint32_t(p);
}

// ---- Mixing loops -------------------------------------------------------
// Every loop below computes exactly what one step per output sample does:
//   p += s; (wrap or stop at the sample's end); acc[n] += g * data[p >> 32]
// but splits the run at the voice's next loop end or sample end, so that the
// inner loop tests nothing but the count. Store: the first voice of a run
// writes the accumulator instead of adding, which saves clearing it.

// k plain steps from p by s, none wrapping: acc[0..k-1] (+)= g * data[pos].
template <bool Store>
inline uint64_t mix_run(int32_t *acc, const int8_t *data, uint64_t p, uint64_t s, int32_t g, int k) {
  auto step = [&](int n) {
    p += s;
    const int32_t x = g * data[pos_byte(p)];
    if (Store)
      acc[n] = x;
    else
      acc[n] += x;
  };
  int n = 0;
  for (; n + 4 <= k; n += 4) step(n), step(n + 1), step(n + 2), step(n + 3);  // unrolled
  for (; n < k; n++) step(n);
  return p;
}

// acc[0..k-1] (+)= x: a voice that stands still.
template <bool Store>
inline void mix_constant(int32_t *acc, int32_t x, int k) {
  if (Store)
    for (int n = 0; n < k; n++) acc[n] = x;
  else if (x != 0)
    for (int n = 0; n < k; n++) acc[n] += x;
}

// Loops shorter than this (bytes) wrap so often that splitting costs more
// than testing every step.
constexpr uint32_t short_loop = 64;

// Looping voice. Past the loop end it goes back to loopstart + 1 with the
// fraction kept and the overshoot dropped (quirk: kept on purpose, it is how
// this mixer loops; ProTracker restarts at loopstart). A byte at or past the sample's length reads as 0
// instead of whatever follows the sample in memory (mended: the loader registers loop end = start + length,
// so a loop that runs to the sample's last byte would read the byte just after the sample).
template <bool Store>
void sd_mix_addlooped(sd_mix_voice &v, int32_t g, int count) {
  uint64_t p = fix_pos(v);
  const uint64_t s = fix_step(v);
  const uint32_t loopend = v.loopend, length = v.length;
  const uint64_t restart = byte_pos(v.loopstart + 1);
  const int8_t *data = v.data;
  int32_t *acc = sd_mix_buffer;
  auto put = [acc](int n, int32_t x) {
    if (Store)
      acc[n] = x;
    else
      acc[n] += x;
  };
  if (v.loopstart >= loopend || loopend - v.loopstart < short_loop) {
    // Short or inverted loops: every step tested.
    for (int n = 0; n < count; n++) {
      p += s;
      if (pos_byte(p) > loopend) p = restart | uint32_t(p);  // quirk: overshoot dropped
      const uint32_t at = pos_byte(p);
      put(n, at < length ? g * data[at] : 0);
    }
    store_pos(v, p);
    return;
  }
  const uint64_t limit = byte_pos(uint64_t(loopend) + 1);  // first 32.32 position past the loop
  const uint64_t readable = byte_pos(length);              // first 32.32 position past the sample
  int n = 0;
  while (n < count) {
    // Steps before the next wrap: first those on the sample's bytes, then
    // those past its end (a loop end beyond the length), which read 0.
    const int k = steps_below(p, s, limit, count - n);
    const int on_sample = steps_below(p, s, readable, k);
    p = mix_run<Store>(acc + n, data, p, s, g, on_sample);
    n += on_sample;
    if (k > on_sample) {
      mix_constant<Store>(acc + n, 0, k - on_sample);
      p += uint64_t(k - on_sample) * s;
      n += k - on_sample;
    }
    if (n == count) break;
    p = restart | uint32_t(p + s);  // the wrapping step; quirk: overshoot dropped
    const uint32_t at = pos_byte(p);
    put(n, at < length ? g * data[at] : 0);
    n++;
  }
  store_pos(v, p);
}

// One-shot voice: at the end it stands on byte 0 with step 0 and keeps adding
// g x data[0] (quirk: kept on purpose, samples conventionally start with
// silence).
template <bool Store>
void sd_mix_addoneshot(sd_mix_voice &v, int32_t g, int count) {
  uint64_t p = fix_pos(v);
  uint64_t s = fix_step(v);
  const uint64_t limit = byte_pos(v.length);  // first 32.32 position past the end
  const int8_t *data = v.data;
  int32_t *acc = sd_mix_buffer;
  int n = 0;
  if (s != 0) {
    const int k = steps_below(p, s, limit, count);
    p = mix_run<Store>(acc, data, p, s, g, k);
    n = k;
    if (n < count) {  // the step that reaches the end: pos 0, fraction kept
      p = uint32_t(p + s);
      s = 0;
    }
  } else if (p >= limit) {  // standing past the end: the first step goes to 0
    p = uint32_t(p);
  }
  // Standing still (step 0): the same byte for the rest of the run.
  if (n < count) mix_constant<Store>(acc + n, g * data[pos_byte(p)], count - n);
  store_pos(v, p);
  if (s == 0) {
    v.step = 0;
    v.stepfrac = 0;
  }
}

// One more bit of headroom than the 16-bit output: shift by 9, not 8.
void sd_mix_out8(uint8_t *out, int count) {
  for (int n = 0; n < count; n++) {
    int32_t x = sd_mix_buffer[n] >> 9;
    if (x >= 127) x = 127;
    if (x < -128) x = -128;
    out[n] = uint8_t(x + 128);
  }
}

}  // namespace

void sd_mix_init(int rate) {
  sd_mix_rate = rate;
  for (int i = 0; i < 32; i++) {
    sd_mix_resetvoice(sd_mix_voices[i]);
    sd_mix_resetvoice(sd_mix_playing[i]);
  }
  for (mix_sample &s : mix_samples) sd_mix_resetsample(s);
}

void sd_mix_setfunctions() {
  sd_getsample = sd_mix_getsample;
  sd_selectchannel = sd_mix_selectchannel;
  sd_setsample = sd_mix_setsample;
  sd_setamigaperiod = sd_mix_setamigaperiod;
  sd_setvolume = sd_mix_setvolume;
  sd_setpanning = sd_mix_setpanning;
  sd_setoffset = sd_mix_setoffset;
  sd_setmainvolume = sd_mix_setmainvolume;
  sd_setactivechannels = sd_mix_setactivechannels;
}

void sd_mix_mono(void *output, int count, int mode) {
  const int active = sd_mix_activechannels;
  for (int i = 0; i < active; i++) sd_mix_latch(i);
  if (count > max_run) count = max_run;  // the caller's contract; never write past the buffer
  if (count < 0) count = 0;
  const uint32_t m = uint32_t(sd_mix_mainvolume);
  bool written = false;  // the accumulator holds this run's first voice
  for (int i = 0; i < active; i++) {
    sd_mix_voice &v = sd_mix_playing[i];
    // quirk: a silent voice stands still; its position does not move.
    if (v.length == 0 || v.volume == 0) continue;
    const int32_t g = voice_gain(uint32_t(v.volume), m);
    if (!v.looped)
      written ? sd_mix_addoneshot<false>(v, g, count) : sd_mix_addoneshot<true>(v, g, count);
    else
      written ? sd_mix_addlooped<false>(v, g, count) : sd_mix_addlooped<true>(v, g, count);
    written = true;
  }
  if (!written) std::memset(sd_mix_buffer, 0, sizeof(int32_t) * size_t(count));
  if (mode)
    clip16(sd_mix_buffer, static_cast<int16_t *>(output), count);
  else
    sd_mix_out8(static_cast<uint8_t *>(output), count);
}

const sd_mix_voice &sd_mix_requested(int voice) { return sd_mix_voices[voice]; }
const sd_mix_voice &sd_mix_played(int voice) { return sd_mix_playing[voice]; }
int sd_mix_get_mainvolume() { return sd_mix_mainvolume; }
int sd_mix_get_activechannels() { return sd_mix_activechannels; }
int sd_mix_get_rate() { return sd_mix_rate; }

void sd_mix_reset_all() {
  for (int i = 0; i < 32; i++) {
    std::memset(&sd_mix_voices[i], 0, sizeof(sd_mix_voice));
    std::memset(&sd_mix_playing[i], 0, sizeof(sd_mix_voice));
  }
  for (mix_sample &s : mix_samples) sd_mix_resetsample(s);
  sd_mix_current = nullptr;
  sd_mix_rate = 44100;
  sd_mix_mainvolume = 63;
  sd_mix_activechannels = 4;
}
