// One module file in the player: reading and checking it, what --info shows,
// the song's length, and rendering it tick by tick without any device,
// through one of the two readings of music/reading.h behind the player
// interface of music/replayer.h: the protracker reading (its own replayer
// with the stereo mixer of sound/amiga_mixer.h), or the demo reading (the
// demo's replayer and mono mixer).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "music/reading.h"      // reading_kind, tracker_rules, output_rate
#include "music/songend.h"      // song_end_rows
#include "sound/amiga_mixer.h"  // gain_one

// Which tracker's rules the protracker reading plays a module by
// (music/protracker_reading.h): as the module's own evidence says, or as
// the command line forces.
enum class tracker_choice { automatic, amiga, pc };

// How a module is played. The demo reading plays mono with nearest
// neighbour by the demo's own rules: the other fields are the protracker
// reading's.
struct reading {
  reading_kind kind = reading_kind::protracker;
  int separation = default_separation;  // stereo separation in percent, 0 mono .. 100 hard
  bool linear = true;                   // linear interpolation; false: nearest
  bool mono = false;                    // one output channel: the mean of both sides
  tracker_choice tracker = tracker_choice::automatic;
  int rate = output_rate;   // Hz of the output, 8000..192000
  int32_t gain = gain_one;  // 16.16 gain on the mix before clipping
};
// Longest song rendered or measured when it never comes back to a played row
// (a pattern loop left unfinished by a jump): 60 minutes of samples.
constexpr int64_t longest_song = int64_t(output_rate) * 60 * 60;
// The same at another output rate.
constexpr int64_t longest_song_at(int rate) { return int64_t(rate) * 60 * 60; }
// Output rates the protracker reading plays at, in Hz.
constexpr int lowest_rate = 8000, highest_rate = 192000;

struct module_file {
  std::string path;
  std::vector<uint8_t> bytes;  // the whole file, as read; a 15-sample module widened to 31
  std::string title;           // printable, trailing blanks removed
  std::string names[32];       // sample names 1..31, the same way
  bool fifteen = false;        // read as a 15-sample (Soundtracker) module
  int timer = 0;               // its timer byte (music/modformat.h), 0..255
  int32_t timer_tick = 0;      // samples of a tick the timer byte sets, 0: tempo 125
  rules_evidence evidence;     // the rules its own evidence names
};

// Reads `path` ("-": standard input, unless it is a terminal) and checks it is
// a loadable module. Reads at most file_read_limit bytes, also from a device
// or a pipe, and gives up on one that is silent for file_idle_limit_ms.
// Returns an empty string, or what is wrong in a few words ("is a
// directory", "more than ... bytes, larger than any module", "no data for
// 10 s", "not a module: ...", "unknown format id ...", "truncated: ...", the
// system's reason for an unreadable file). m.path is path, or "standard
// input". A file without a format id that passes the 15-sample checks is
// read as a 15-sample module, its bytes widened to the 31-sample layout.
std::string read_module(const std::string &path, module_file &m);
// The checks of read_module on m.bytes as they stand; fills in the title,
// the sample names and the tracker's evidence on success (and widens a
// 15-sample module).
std::string check_module(module_file &m);

// Order positions the song of a checked module plays: its song length byte,
// at most 128.
int song_positions(const module_file &m);

// The songs of a module's order list. Song 0 starts at order position 0;
// every later song starts at the lowest order position that no earlier song
// reaches (plays a row of). A song plays on until it comes to a row already
// played, by itself or by a song before it (or stops at F00): a Bxx jump
// into an earlier song's rows ends it there, as general players end it.
struct song_list {
  std::vector<int> first;             // order position each song starts at, ascending
  std::vector<int64_t> samples;       // each song's length
  std::vector<song_end_rows> before;  // the rows the songs before each one play
  int owner[128];                     // the first song that reaches each order position, -1 none
};
song_list find_songs(const module_file &m, const reading &how);

// Makes the chosen reading of a copy of m.bytes (make_reading, music/reading.h:
// the mixer and the replayer reset, any hooks it needs installed), then
// places the player so that its next tick starts order position start. A
// start plays as part of the song that first reaches it (find_songs): its
// end comes where that song would end, never in a song already heard (the
// rows of the songs before it, and of that song before `start`, count as
// played). The copy lives until the next load. Returns false
// when the loader rejects the bytes (load_error says why); render_some then
// mixes nothing and measure_song gives a length of 0.
[[nodiscard]] bool load_module(const module_file &m, const reading &how, int start);
[[nodiscard]] inline bool load_module(const module_file &m, reading_kind kind, int start) {
  return load_module(m, reading{kind}, start);
}
// Why the last load_module failed, in a few words.
const char *load_error();
// Order positions of the loaded module's song (0..128).
int song_order_positions();
// Output channels of a reading: 2 (left, right interleaved) for the
// protracker reading in stereo, 1 for it in mono and for the demo reading.
inline int channels_of(const reading &how) {
  return how.kind == reading_kind::protracker && !how.mono ? 2 : 1;
}
// The same for the loaded module's reading.
int output_channels();

// The song's length from order position start with the loaded module's
// reading: samples and ticks up to its end (song end as general players see
// it), and the sample at which each order position's first row played starts
// (-1 when never reached). Runs the replayer without mixing; reload the
// module before playing it.
struct song_length {
  int64_t samples = 0;
  int64_t ticks = 0;
  int64_t position_start[128];
};
song_length measure_song(const module_file &m, const reading &how, int start);
inline song_length measure_song(const module_file &m, reading_kind kind, int start) {
  return measure_song(m, reading{kind}, start);
}

// The rules the protracker reading plays m by with that choice.
tracker_rules rules_for(const module_file &m, tracker_choice choice);

// Each song of find_songs with its length, as --info lists them.
struct song_summary {
  int first = 0;        // order position it starts at
  int64_t samples = 0;  // its length (measure_song from there)
};
std::vector<song_summary> measure_songs(const module_file &m, const reading &how);

// --info text for a module loaded by read_module, its length measured with
// how; with its songs (measure_songs) when given.
std::string module_info(const module_file &m, const song_length &len, const reading &how,
                        const std::vector<song_summary> &songs = {});
inline std::string module_info(const module_file &m, const song_length &len, reading_kind kind) {
  return module_info(m, len, reading{kind});
}

// Playing state of the loaded module, shared between the thread that renders
// (SDL's audio thread, under the device lock) and the main thread.
struct render_state {
  bool loop = false;               // play on past the song's end
  int repeats = 1;                 // passes of the song to play (without loop), at least 1
  int64_t limit = 0;               // samples to play at most, 0: no limit
  int passes = 0;                  // song ends met so far
  int64_t pass_from = 0;           // sample the pass in progress began at
  int start = 0;                   // order position a --loop restart goes to
  std::atomic<bool> ended{false};  // the song is over; render_some mixes nothing more
  std::atomic<int64_t> played{0};  // samples mixed so far (or the jump target's time)
  int64_t ticks = 0;               // ticks started, the first included, the end's excluded
  std::atomic<int> position{0};    // order position and row of the last tick
  std::atomic<int> row{0};         // that belongs to the song
};

// Mixes up to `count` frames of the loaded module into `out` (`count` x
// output_channels() samples) and returns how many it mixed: fewer than `count`
// only when the song ended. With `out` null it only counts them (the replayer
// runs, the mixer does not): what a render would give, without its cost.
// After the song's end a pass starts again where the song comes back to
// (its loop), until st.repeats passes have played (or forever with
// st.loop); a pass stops at longest_song; st.limit cuts the whole render
// at that many frames.
int render_some(render_state &st, int16_t *out, int count);

// Moves the playback by that many order positions from the one playing, or
// from the one a jump has just asked for (the arrow keys); call with the
// device locked. Returns false when that is past the song's order list.
bool step_position(render_state &st, int by, const song_length &len);
// What the screen shows of the module playing: its speed and tempo, and
// for each channel of the protracker reading the sample it plays and how
// loud: volume (0..64) x the largest byte of the next 50 ms of the sample
// (0..128) / 128, 0 when silent. Call with the device locked; up to
// `channels` entries of `ch` (none in the demo reading).
struct channel_view {
  int level = 0;   // 0..64
  int sample = 0;  // 1..31, 0: none
};
struct playing_view {
  int speed = 6, tempo = 125;
  int channels = 0;  // entries of ch filled
  channel_view ch[32];
};
playing_view view_playing(int channels);

// "M.K., 4 channels, amiga rules" for the screen: the format and how it
// plays.
std::string format_line(const module_file &m, const reading &how);

// Seconds the up and down keys move the playback by.
constexpr int seek_seconds = 10;
// Moves the playback of module m, loaded with how, to `target` samples from
// the start of its render (at least 0): on by mixing the samples between
// into a scratch buffer (every voice where it would be), back by loading
// the module again and doing the same from its start. Past the end the
// song ends. Call with the device locked.
void seek_to(render_state &st, const module_file &m, const reading &how, int64_t target);

// Moves the playback to order position `pos` (the next tick starts it; the
// position and row of `st` read `pos` and 0 from now); call with the device
// locked. Returns false when `pos` is past the song's order list.
bool jump_position(render_state &st, int pos, const song_length &len);
