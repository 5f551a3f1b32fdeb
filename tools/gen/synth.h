// The instruments of the module, synthesised as signed 8-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct synth_sample {
  std::string name;          // the name the score uses
  std::vector<int8_t> data;  // even length; byte 0 is 0 (a finished one-shot voice rests on it)
  int loop_start = 0;        // bytes, even
  int loop_len = 0;          // bytes, even; 0 = one-shot
  // Pitched samples: note index = MIDI key + note_shift. Hits: the note
  // index at which the sample sounds as designed.
  int note_shift = 0;
  int base_note = 0;
  bool pitched = false;
};

// All instruments in sample-number order (sample 1 first).
std::vector<synth_sample> make_samples();

// ProTracker periods of finetune 0 for note indices 0..83.
extern const uint16_t period_row0[84];
