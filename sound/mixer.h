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
  int volume;         // 0..64 from the module, up to 255 from Cxx
  uint32_t posfrac;   // 0.32 fraction of the play position
  uint32_t pos;       // integer byte index of the play position
  uint32_t stepfrac;  // 0.32 fraction of the step per output sample
  int32_t step;       // integer part of the step
  uint32_t loopstart, loopend;
  int looped;
  uint32_t length;
  int panning;      // stored, not used by the mono mix
  int stepchanged;  // step written and not yet latched
  int poschanged;   // position written and not yet latched
};

// Resets every voice and slot for output at rate Hz; keeps the main volume
// and the active count.
void sd_mix_init(int rate);
// Installs the nine channel hooks into the sd_ table.
void sd_mix_setfunctions();
// Latches the active voices, then mixes `count` samples (0..20480) at
// `output`; `mode` non-zero: signed 16-bit, 0: unsigned 8-bit (x >> 9, + 128). A looping
// voice plays up to and including loopend, then loopstart + 1 .. loopend; a
// one-shot voice stops on byte 0. No voice reads outside its sample: a byte
// at or past the length (a loop that reaches the sample's end) plays as 0.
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
