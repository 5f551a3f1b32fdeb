// The SDL audio device: opens SDL audio with mix_newhand as its callback and
// fills the hook table.
#pragma once
#include <SDL.h>

// Returns 1 when the device is open and the hooks are installed, 0 when SDL
// refused (sd_errorstr then reads "SDL audio error" and no hook is touched).
// The second and third arguments are ignored. Rates from 44100 Hz up request
// signed 16-bit little-endian mono, lower rates unsigned 8-bit; 2048 samples
// per block.
int sd_dsp16_init(int rate, int unused1, int unused2);

// After a sound device failed to open: prints "PROGRAM: WHAT (SDL's
// reason); playing silently" on stderr, closes SDL's audio, switches SDL to
// its dummy audio driver (no sound, the callback still called at the
// device's pace) and starts the audio subsystem again. Returns whether it
// started; the caller then opens its device once more.
bool sd_fall_back_to_dummy(const char *program, const char *what);

// Whether SDL's audio driver is one that nothing is heard from (its dummy
// driver: the callback runs at the device's pace into nowhere).
bool sd_dsp16_silent();

// Whether SDL's and the sound libraries' own messages (ALSA's "ALSA lib ...
// Unknown PCM default" lines when there is no sound card, for one) reach
// stderr while the sound device starts: off unless ULVENRAK_VERBOSE is set
// to anything but "" or "0", or a program's --verbose turns it on.
void sd_set_verbose(bool on);
bool sd_verbose();

// SDL_InitSubSystem(SDL_INIT_AUDIO) and SDL_OpenAudio with stderr sent to
// /dev/null unless sd_verbose(): the program's own message says what failed
// (SDL_GetError keeps SDL's reason). Main thread, before any other thread
// writes to stderr.
int sd_audio_subsystem_init();
int sd_open_audio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained);

// The request last handed to SDL_OpenAudio (tests).
const SDL_AudioSpec &sd_dsp16_request();
// Program-start state: rate 44100, empty request (tests).
void sd_dsp16_reset();
