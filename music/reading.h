// The two readings of a module, and the one way to make either: make_reading
// parses the module, sets up the reading's replayer and mixer and hands back
// the player interface of music/replayer.h that plays it.
//
//  protracker: the module as ProTracker 2 (or, by the module's evidence, the
//              tracker that made it) plays it: a replayer of its own
//              (music/protracker_reading.h) driving the stereo voices of
//              sound/amiga_mixer.h. The module player's default.
//  demo:       the module as the demo plays it: the demo's replayer
//              (music/demo_player.h, the pt_ code) reaching its mono mixer
//              (sound/mixer.h) through the sd_ hooks (music/demo_reading.h).
//
// Thread rules: make_reading and music_reset on the thread that loads, while
// nothing ticks or mixes (the device locked or paused); the player they hand
// back on the thread that renders.
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/protracker_reading.h"  // tracker_rules
#include "music/replayer.h"

enum class reading_kind { protracker, demo };

// The reading's name as the command line (--reading) and --info spell it:
// "protracker" or "demo".
const char *reading_name(reading_kind kind);

// Stereo separation of the protracker reading unless told otherwise, in
// percent (0 mono .. 100 hard left and right).
constexpr int default_separation = 70;

// Which reading, and how the protracker reading plays. The demo reading
// plays by the demo's own rules, mono, nearest neighbour, and ignores the rest.
struct reading_setup {
  reading_kind kind = reading_kind::protracker;
  tracker_rules rules = tracker_rules::amiga;
  int32_t timer_tick = 0;               // samples of a tick a 15-sample module's timer sets; 0: by the tempo
  int separation = default_separation;  // percent, 0..100
  bool linear = true;                   // linear interpolation; false: nearest
  int32_t rate = output_rate;           // Hz of the output (the demo reading: always output_rate)
};

struct made_reading {
  module_replayer *player = nullptr;  // null when the loader rejected the bytes
  const char *error = "";             // then why, in a few words (from the loader)
};

// Makes the reading how.kind of the module in module[0, size): parses it in
// place (the patterns are unpacked; the bytes must stay put and unchanged
// while it plays, until the next make_reading), resets the reading's mixer
// (every voice off; the demo reading also empties its sample slots, installs
// the sd_ hooks of the mixer with main volume 64, sets 50 ticks a second and
// restarts the random sequence its random waveform is drawn from) and its
// replayer. On success the player's next tick starts row 0 of order position
// 0. On failure no byte of the module has been rewritten and the player of
// the previous reading must not be used either.
made_reading make_reading(uint8_t *module, size_t size, const reading_setup &how);

// Program-start state of the whole music system and the sound it plays
// through: the loader's song tables, the demo's player (pt_reset), the
// music interface (mzx_reset), the protracker reading, the song-end check,
// the random sequence, both mixers (voices and slots; the demo's mixer at
// 44100 Hz, main volume 63), and the sd_ hook table with every hook null.
// For tests, so that test order never matters.
void music_reset();
