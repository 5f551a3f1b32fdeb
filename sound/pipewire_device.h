// The own device on PipeWire (see own_device.h): a pw_stream of the demo's
// own. Its word: what the stream has been handed, less what it still
// queues, less the graph's delay to the device.
#pragma once
#include <cstdint>

#include "sound/own_device.h"

// Connects a paused stream of signed 16-bit mono at `rate` Hz and waits
// until its format is agreed (at most timeout_ms); words go to `keep`. The
// last argument is the PulseAudio device's (ignored).
bool sd_pw_init(int rate, int timeout_ms, own_word_sink keep, bool);
void sd_pw_lock();
void sd_pw_unlock();
void sd_pw_pause(int pause);
void sd_pw_close();
