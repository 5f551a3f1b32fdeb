// The demo's reading of a module behind the player interface: its replayer
// (demo_player.h, one pt_play a tick) and its mono mixer (sound/mixer.h), on the
// module mzx_get loaded. Ticks last 44100 / mzx_rate samples.
#pragma once
#include "music/replayer.h"

module_replayer &demo_replayer();
