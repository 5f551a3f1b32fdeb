// The files of modplay's command line, played through the sound device or
// rendered into one WAV file, one after another.
#pragma once
#include <string>
#include <vector>

#include "tools/modplay/session.h"

// The command line, as main read it.
struct play_options {
  std::string wav;  // --wav output, empty for playing
  int start = 0;
  bool loop = false;
  bool info = false;
  reading_kind kind = reading_kind::protracker;  // the reading: --reading, --as-demo
  int separation = default_separation;
  bool linear = true;
  bool mono = false;                                   // one output channel
  tracker_choice tracker = tracker_choice::automatic;  // --tracker
  bool separation_given = false, interpolation_given = false, tracker_given = false;
  std::vector<std::string> files;
};

// Plays (or with --info describes, or with --wav renders) every file of o in
// turn. A file that cannot be played gets one line on stderr and the others
// still play. Returns the exit status: 0, or 1 when a file failed, the
// sound device or the output file could not be used.
int play_files(const play_options &o);
