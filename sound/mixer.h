// The software mixer: 32 voices with requested and playing state, 32 sample
// slots, mono mixing into a 32-bit accumulator.
// Thread rules: registration runs on the main thread before the device is
// unpaused; afterwards hooks and mixing alternate on the audio thread.
#pragma once
#include <cstdint>

struct mix_sample {
  int8_t *data;        // signed 8-bit sample bytes, not owned
  uint32_t length;     // bytes
  uint32_t loopstart;  // byte index
  uint32_t loopend;    // highest byte index a looping voice plays
  int looped;          // non-zero when the sample loops
};
extern mix_sample mix_samples[32];

struct sd_mix_voice {
  int8_t *data;
  int volume;          // 0..64 from the module, up to 255 from Cxx
  uint32_t posfrac;    // 0.32 fraction of the play position
  uint32_t pos;        // integer byte index of the play position
  uint32_t stepfrac;   // 0.32 fraction of the step per output sample
  int32_t step;        // integer part of the step
  uint32_t loopstart, loopend;
  int looped;
  uint32_t length;
  int panning;         // stored, not used by the mono mix
  int stepchanged;     // step written and not yet latched
  int poschanged;      // position written and not yet latched
};

void sd_mix_init(int rate);
void sd_mix_setfunctions();
// Mixes count samples (at most 20480) at output; mode non-zero: signed
// 16-bit, 0: unsigned 8-bit.
void sd_mix_mono(void *output, int count, int mode);

// Read access for tests and tools.
const sd_mix_voice &sd_mix_requested(int voice);
const sd_mix_voice &sd_mix_played(int voice);
int sd_mix_get_mainvolume();
int sd_mix_get_activechannels();
int sd_mix_get_rate();
// Program-start state: voices and slots zero, no voice selected, rate 44100,
// main volume 63, 4 active channels (tests).
void sd_mix_reset_all();
