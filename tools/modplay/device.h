// modplay's sound device: SDL audio at 44100 Hz (or the rate asked for), signed 16-bit, one or two
// channels, whatever format the hardware really has (SDL converts).
#pragma once
#include <SDL.h>

// Opens SDL audio at `rate` Hz, signed 16-bit, `channels` 1 or 2, 2048 frames a
// block, with callback, on the driver SDL chooses; SDL converts to the
// device's own rate, format and channel count. Failing that, on SDL's dummy
// driver (silent, same timing). Returns false when even that fails. The
// device starts paused.
bool open_device(int channels, void (*callback)(void *, Uint8 *, int), int rate = 44100);

// The call that opens the device (SDL_OpenAudio; tests put their own).
extern int (*modplay_open_audio)(SDL_AudioSpec *want, SDL_AudioSpec *have);
