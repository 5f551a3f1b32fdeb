// The demo's own sound devices: a playback stream of its own on PipeWire
// (sound/pipewire_device.cpp) or on a PulseAudio server (PulseAudio itself or
// PipeWire's pipewire-pulse; sound/pulse_device.cpp), whose callback is
// mix_newhand, as on the SDL device. They are there for what SDL 1.2 cannot
// tell: only a stream's owner learns how much of it has been heard
// (pipewire-pulse answers 0 for the latency of another client's stream, a
// stream through PipeWire's ALSA plugin or SDL 2's PipeWire driver is no
// server stream at all, and pipewire-pulse's own timing moves in whole
// graph cycles, so PipeWire is asked first).
//
// mzx_init opens one in place of the SDL device where it is chosen and opens
// (sd_device_choice); mzx_start unpauses it, the frame loop reads what is
// heard (sd_own_heard) and the program closes it at the end (sd_own_close).
// Main thread, but for mix_newhand, which runs on the device's own thread.
#pragma once
#include <cstdint>

// Which sound device mzx_init opens. automatic: PipeWire where its daemon
// answers and the stream connects, else PipeWire's PulseAudio server where
// it answers and reports the stream's timing, else SDL's (on PulseAudio
// itself the server tells SDL's device its latency); none of the own ones when
// SDL_AUDIODRIVER asks for silence ("dummy" or "disk"). pipewire, pulse:
// that one or none. sdl: the SDL device only. Set before mzx_init.
enum class sd_device { automatic, pipewire, pulse, sdl };
extern sd_device sd_device_choice;

// Whether mzx_init tries the own device `kind` (pipewire or pulse), by the
// choice and SDL_AUDIODRIVER (driver: its value, or null when unset).
bool sd_own_wanted(sd_device kind, sd_device choice, const char *driver);

// How long a device may take to connect and report its timing.
constexpr int sd_own_open_timeout_ms = 2000;

// Opens the first own device wanted that opens (sd_device_choice): a paused signed 16-bit mono
// stream at `rate` Hz on the server the environment names (never starting
// one), and fills the device half of the hook table as sd_dsp16_init does
// (sd_devicename "PipeWire" or "PulseAudio"). Returns 1 when open; 0 with
// the table unchanged when none is wanted or none opened.
int sd_own_init(int rate);
bool sd_own_open();
// The device's lock, under which mix_newhand runs (SDL_LockAudio's role).
void sd_own_lock();
void sd_own_unlock();
// pause 0: the stream plays, asking mix_newhand for sound; 1: it stops.
void sd_own_pause(int pause);
// The device's word on what is heard: `heard` output samples (counted from
// the first one mix_newhand wrote) had been heard at at_us, microseconds of
// steady_now_us(). The newest word; false before the first one after the
// device opened.
bool sd_own_heard(uint32_t &at_us, int64_t &heard);
// Stops the stream and the device's thread; nothing is called after it.
// Does nothing when no own device is open.
void sd_own_close();

// How a device hands its words on (from its own thread).
using own_word_sink = void (*)(uint32_t at_us, int64_t heard);
