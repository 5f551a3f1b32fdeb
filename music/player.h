// Replay sequencer and channel effects: one tick per pt_play call, on the
// audio thread; reaches the mixer only through the sd_ hooks.
#pragma once
#include <atomic>
#include <cstdint>

// Order position and row: written by the audio thread on row changes, read
// by the main thread through mzx_position (relaxed; the pair is not read as
// a unit).
extern std::atomic<int32_t> pt_songpos;
extern std::atomic<int32_t> pt_rowcount;

extern int32_t pt_vbcount;   // tick within the row, 0 = first tick
extern int32_t pt_vbtempo;   // speed, ticks per row
extern int32_t pt_bpmtempo;  // tempo value of Fxx >= 32 (recorded only)

void pt_init();
int pt_play();
