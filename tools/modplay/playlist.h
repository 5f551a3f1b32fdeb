// The files of modplay's command line, played through the sound device or
// rendered into one WAV or raw output, one after another.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/modplay/session.h"

// The command line, as main read it.
struct play_options {
  std::string wav;  // --wav output ("-": standard output), empty for playing
  std::string raw;  // --raw output ("-": standard output)
  int start = 0;
  bool start_given = false;
  bool loop = false;
  bool info = false;
  reading_kind kind = reading_kind::protracker;  // the reading: --reading, --as-demo
  int separation = default_separation;
  bool linear = true;
  bool mono = false;                                   // one output channel
  tracker_choice tracker = tracker_choice::automatic;  // --tracker
  bool separation_given = false, interpolation_given = false, tracker_given = false;
  int rate = output_rate;   // --rate, Hz
  int32_t gain = gain_one;  // --gain, 16.16
  bool rate_given = false, gain_given = false;
  int64_t time_limit = 0;  // --time, in milliseconds; 0: none
  int repeat = 1;          // --repeat: passes of each song
  int subsong = 0;         // --subsong N
  bool all_songs = false;  // --subsong all
  bool subsong_given = false;
  bool shuffle = false;  // --shuffle
  // Modules and folders of modules, in command-line order; a --playlist
  // file stands in for the paths it lists.
  struct source {
    std::string path;
    bool playlist = false;
  };
  std::vector<source> files;
};

// One file to play, and where it was named: "" for the command line, or
// "PLAYLIST line N".
struct play_entry {
  std::string path;
  std::string from;
  std::string error;  // why it cannot be played before it is read ("" to read it)
};
// The files of o in the order they play: a folder's modules (files named
// *.mod or mod.*, any case) in name order, its subfolders' among them by
// their names; a playlist's lines (one path a line, relative to the
// playlist's folder; blank lines and lines starting with # skipped, M3U's
// #EXTM3U and #EXTINF among them); shuffled with shuffle. A folder or a
// playlist that cannot be read, or a folder named with no module in it,
// gives one entry of its own that fails with the reason.
std::vector<play_entry> files_to_play(const play_options &o);

// Plays (or with --info describes, or with --wav or --raw renders) every file
// of o in turn. A file that cannot be played gets one line on stderr and the
// others still play. Returns the exit status: 0, or 1 when a file failed,
// the sound device or the output could not be used.
int play_files(const play_options &o);
