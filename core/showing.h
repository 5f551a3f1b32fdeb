// A showing: the demo from its first sample and first frame on. The live
// demo makes one, the page one for every start, the capture one for every
// replay; all of them with these calls, in this order:
//
//   showing_load()            once: data files, the module as read, tables
//   (open the sound device, mzx_init, where there is one)
//   showing_begin(device)     for every showing, the first one included
//   (then the clock: mzx_start, or a loop that calls mix_newhand itself)
//
// so that every showing in one process computes the same pictures and sound
// as the first one of a fresh process. Main thread only, with the audio
// device paused (no callback may run during showing_begin). Nothing here
// calls SDL.
#pragma once
#include <cstdint>

// Loads the eleven data files (readall), keeps a copy of the module as read
// for the showings after the first, and builds the effects' tables
// (init_effects). Returns readall's count of failed files; the copy and the
// tables are made only when it is 0. Again after data_reset for a fresh load.
int32_t showing_load();

// Everything a showing changes, back to how a fresh start has it: the module
// bytes (the loader rewrites them in place), the effects' state, the work
// buffers, the palette, the mixer, the player, and the random sequence, then
// the module loaded again. device: SDL's audio device is open (mzx_init
// returned 1), so the mixer is reset through its hooks at the device's rate;
// otherwise the mixer runs alone (mzx_init_nodevice). Returns mzx_get's
// result: 0 when the loader rejects the module (pt_errorstr says why).
int showing_begin(bool device);

// The picture side of showing_begin alone: the effects' own state, the work
// buffers (zero, buf shown) and the palette as at start-up. Draws nothing
// from the random sequence.
void showing_picture_reset();
