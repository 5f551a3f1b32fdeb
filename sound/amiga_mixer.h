// The module player's mixer for its protracker reading: up to 32 voices that
// work as the Amiga's sound channels do. A voice plays a block of sample
// bytes (start, length) at a period; when the block ends it goes on with the
// block last given as its repeat (the loop, or another sample's loop after a
// sample swap), without any call from the replayer. Stereo in the Amiga's
// layout (channels 1 and 4 left, 2 and 3 right, repeating), with a
// separation from 0 (mono) to 100 (hard left and right), nearest or linear
// interpolation. The demo's mixer (sound/mixer.cpp) is not involved; what
// the two share (the clock, the gain, the clip) is in sound/mixing.h.
//
// Thread rules: everything runs on the thread that renders (SDL's audio
// thread under the device lock, or the renderer's thread); the voice calls
// and amiga_mix alternate and never overlap.
#pragma once
#include <cstdint>

constexpr int amiga_voices = 32;

// A block of signed 8-bit sample bytes; length 0 means none. A repeat block
// of 2 bytes or less is the format's "no loop" (the Amiga repeats two bytes
// that are normally silent): the voice goes on stepping through it in
// silence, so that a later swap to a looped sample is picked up.
struct amiga_block {
  const int8_t *data = nullptr;
  uint32_t length = 0;  // bytes
};

struct amiga_voice {
  amiga_block playing;          // block being played
  amiga_block repeat;           // block that follows when it ends
  uint64_t pos = 0;             // 32.32 byte position in the playing block
  uint64_t step = 0;            // 32.32 bytes per output sample
  int volume = 0;               // 0..64
  int period = 0;               // Amiga period last set, whole (of quarters, the whole part rounded down)
  int32_t quarters = 0;         // the same in quarter periods (Amiga period x 4): the step follows from it
  int32_t stepped = INT32_MIN;  // quarter period the step was computed for (INT32_MIN: none yet)
  bool on = false;              // sounding (stepping through its blocks)
  bool silent = false;          // the playing block is a "no loop" repeat: stepped, not heard
};

// All voices off, output mono or stereo at rate Hz (44100).
void amiga_reset(int rate);
// Output layout: separation 0..100 (percent), linear (true) or nearest
// interpolation. Kept across amiga_reset.
void amiga_set_layout(int separation, bool linear);

// Starts voice v on block b from its first byte now (the Amiga restarting a
// channel's DMA): b plays once, then the repeat block.
void amiga_start(int v, amiga_block b);
// Sets the block that follows when the playing one ends.
void amiga_set_repeat(int v, amiga_block b);
// Amiga period (amiga_pal_clock / period bytes per second), as the Amiga
// plays it: below the fastest period (113 unless set otherwise) at that
// one, 0 at 65536 (a crawl); the voice's period field keeps the value given.
void amiga_set_period(int v, int period);
// The same for a period in quarter periods (Amiga period x 4, 2 fraction
// bits), for players that play periods between the whole ones:
// amiga_set_period(v, p) is amiga_set_quarter_period(v, 4 x p). The fastest
// period and 0 as above; a negative period stands the voice still.
void amiga_set_quarter_period(int v, int32_t quarters);
// The fastest period voices play at (1..113): 113 as the Amiga's sound chip
// (the default; amiga_reset keeps it), lower for modules made for players
// without that limit. Applies from the next amiga_set_period.
void amiga_set_fastest_period(int period);
void amiga_set_volume(int v, int volume);

// Output gain in 16.16 fixed point on the mixed sums before they are
// clipped: gain_one leaves them as they are (the default; amiga_reset keeps
// it).
constexpr int gain_bits = 16;
constexpr int32_t gain_one = 1 << gain_bits;
void amiga_set_gain(int32_t gain);

// Mixes `frames` output frames of the first `voices` voices into `out`:
// signed 16-bit, interleaved left/right when `channels` is 2, mono (the
// mean of both sides, which never lies further from 0 than the louder of
// them) when 1; times the output gain. Clipped, not wrapped.
void amiga_mix(int16_t *out, int frames, int channels, int voices);

const amiga_voice &amiga_voice_state(int v);  // tests
// Program-start state: all voices off, output at 44100 Hz, gain_one,
// separation 100, nearest interpolation, fastest period 113, the vector passes on (tests).
void amiga_reset_all();
// Tests: false runs the plain loops that builds without SSE2 use; the output
// is the same either way.
void amiga_set_vector_passes(bool on);
