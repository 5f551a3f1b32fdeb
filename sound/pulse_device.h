// The own device on a PulseAudio server (see own_device.h): a corked
// playback stream of the demo's own, filled with whole 2048-sample blocks as
// the server asks for them. Its word: the stream's time as the server
// reports it to its owner, asked for every pulse_word_every_us.
#pragma once
#include <cstdint>

#include "sound/own_device.h"

constexpr uint32_t pulse_word_every_us = 100000;

// Connects a corked stream of signed 16-bit mono at `rate` Hz and waits for
// the server's first timing answer (at most timeout_ms); words go to `keep`.
// With only_pipewire, declines a server that is not PipeWire's
// (pipewire-pulse): on PulseAudio itself SDL's device is told the latency
// by the server and keeps to it (music/heard_server.h).
bool sd_pa_init(int rate, int timeout_ms, own_word_sink keep, bool only_pipewire);
void sd_pa_lock();
void sd_pa_unlock();
void sd_pa_pause(int pause);
void sd_pa_close();
