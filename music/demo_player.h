// The demo's replayer (the pt_ code): replay sequencer and channel effects,
// one tick per pt_play call, on the audio thread; reaches the mixer only
// through the sd_ hooks. The module player plays it as the demo reading
// (music/reading.h).
//
// Where this replayer departs from ProTracker on purpose (each marked
// "quirk:" on its line in demo_player.cpp and sound/mixer.cpp):
//  - ticks last 882 samples whatever the tempo (F20..FFF); F00 stops the row
//    timing instead of the song;
//  - E1y/E2y and EAy/EBy move by 1 whatever y;
//  - slides are limited to the table's periods 27..3628, not 113..856;
//  - E4y/E7y set one waveform shared by every channel;
//  - vibrato depth x waveform is divided by 127 (ProTracker: 128), tremolo's
//    likewise (ProTracker: 64);
//  - 9xx does not remember its last parameter (900 is offset 0);
//  - Cxx above 64 is kept, not limited to 64;
//  - a sample number beside EDx (note delay) takes its volume on the first
//    tick, while the note waits;
//  - 5xx is never rounded to notes by the glissando switch;
//  - EEy keeps a counter per channel;
//  - E9y without a note does nothing;
//  - the mixer: a voice at volume 0 stands still; a loop wraps to loopstart + 1
//    and drops the overshoot; a one-shot sample stands on its byte 0; steps
//    keep 24 fraction bits.
#pragma once
#include <atomic>
#include <cstdint>

// Order position and row: written by the audio thread (pt_play; pt_init,
// pt_jump and mzx_get before it runs or with the device locked).
extern std::atomic<int32_t> pt_songpos;
extern std::atomic<int32_t> pt_rowcount;
// The pair as one word for other threads: pt_songpos x 100 + pt_rowcount,
// stored by the same writer after both, once a tick and at every reset, so
// that a reader (mzx_position on the main thread) never combines the order
// position of one row with the row of another.
extern std::atomic<int32_t> pt_position;
// Stores pt_songpos x 100 + pt_rowcount into pt_position. Writer only.
void pt_publish_position();

extern int32_t pt_vbcount;    // tick within the row, 0 = first tick
extern int32_t pt_vbtempo;    // speed, ticks per row
extern int32_t pt_bpmtempo;   // tempo value of Fxx >= 32, 32..255
extern int32_t pt_firstline;  // row the next order position starts at

// Per-channel state, indexed by channel 0..31.
extern int32_t pt_cursample[32];   // sample last given, 0..31
extern int32_t pt_curvol[32];      // volume 0..64 (up to 255 after Cxx)
extern int32_t pt_curperiod[32];   // Amiga period, moved by slides
extern int32_t pt_curtarget[32];   // tone-portamento target period
extern int32_t pt_curnote[32];     // note index 0..83 of the last note started
extern int32_t pt_curfine[32];     // finetune row 0..15
extern int32_t pt_pan[32];         // panning value 0..255
extern int32_t pt_pattdelay[32];   // pattern-delay counter (EEy)
extern uint8_t pt_defaultpan[32];  // panning nibble per channel (7, 9, 9, 7, ...)

// Resets the player for the module pt_takemod loaded: order position -1,
// row 63, speed 6, tempo 125, tick 5, so the first pt_play starts row 0 of
// order position 0. Fills the ramp and random waveforms (draws from ulv_rand).
void pt_init();
// One tick. Calls no hook when no module is loaded (pt_channels 0).
int pt_play();
// Tools (players, renderers); the demo never calls these.
// The order position and row being played (-1, -1 before the first tick);
// unlike pt_songpos and pt_rowcount, not rewritten by B, D and E6y during
// their row. Same thread as pt_play.
void pt_playing_row(int32_t &pos, int32_t &row);
// Rows started since program start, counting each time a row is entered
// (also a row that jumps to itself), not the ticks a pattern delay or speed 0
// repeats; wraps. Same thread as pt_play.
uint32_t pt_rows_started();
// True while a pattern loop (E6y) on some channel still has passes to play:
// a row reached again in that state is the loop, not the song repeating.
bool pt_pattern_loop_active();
// Makes the next pt_play start row 0 of order position `pos` (0..127; at or
// past the song length it continues at the restart position, as at the end
// of the order list): pending breaks and pattern delays are dropped, speed 0
// becomes 6 again. Call with the audio device locked.
void pt_jump(int32_t pos);
// Program-start state, including the panning nibbles and glissando
// switches (tests).
void pt_reset();
