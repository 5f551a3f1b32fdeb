// The demo reading behind the player interface: the demo's replayer
// (demo_player.h, one pt_play a tick) and its mono mixer (sound/mixer.h), on
// the module mzx_get loaded. Ticks last 44100 / mzx_rate samples.
// make_reading (reading.h) sets it up and hands it out.
#pragma once
#include "music/replayer.h"

module_replayer &demo_reading();
