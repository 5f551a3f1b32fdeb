// Tables and look-ups both replayers use: the vibrato and tremolo sine, and
// the scan of a row of the period table pt_periods (loader.h).
#pragma once
#include <cstdint>

// One half cycle of the vibrato and tremolo sine, amplitude 0..255
// (255 x sin(pi x k / 32), rounded as the trackers' table has it); the other
// half is the same with the sign flipped.
constexpr uint8_t sine_half[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                   224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                   212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The first of the `count` periods of `row` (a row of pt_periods from the
// lowest pitch up, periods falling) that `period` reaches, `period` >=
// `row[k]`: the note a period plays, between two notes the higher one.
// `count` when it is below every one of them.
inline int period_note(const uint16_t *row, int count, int period) {
  int k = 0;
  while (k < count && period < row[k]) k++;
  return k;
}
