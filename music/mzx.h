// Music interface and the audio callback.
// Calling order: mzx_init, mzx_get, mzx_start, then mzx_position as often as
// wanted (main thread). mix_newhand runs on SDL's audio thread, or is called
// directly by an offline renderer with any buffer.
#pragma once
#include <cstddef>
#include <cstdint>

extern int32_t mzx_rate;   // ticks per second
extern int32_t mix_carry;  // samples of the current tick still to mix

// Opens the SDL audio device at 44100 Hz (paused), resets the mixer, main
// volume 64. Returns 1 on success; 0 when no device can be opened, in which
// case the mixer's channel hooks are installed anyway (as mzx_init_nodevice)
// so the loader and player can run without calling a null hook.
int mzx_init();
// The mixer alone at 44100 Hz with its channel hooks and main volume 64, no
// device: for offline rendering and for running without sound.
void mzx_init_nodevice();
// Loads the module in place (size: its length in bytes) and resets the
// player. Returns 0 when the loader rejects it (pt_errorstr says why); the
// song position then stays 0.
int mzx_get(uint8_t *module, size_t size);
// Sets the tick rate (22..44100, not checked) and unpauses the device.
void mzx_start(int rate);
// pt_songpos x 100 + pt_rowcount as one word (the pair as it stands
// between two ticks, never torn); -37 before the first tick.
int32_t mzx_position();
// SDL audio callback: fills len bytes of signed 16-bit mono samples,
// interleaving replay ticks with mixing at exact sample positions.
void mix_newhand(void *userdata, uint8_t *stream, int len);
// Samples of the tick pt_play has just started: 44100 / mzx_rate.
int32_t mzx_tick_samples();
// mzx_rate 50 and no carry (tests).
void mzx_reset();
