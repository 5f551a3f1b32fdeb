#include "tools/modplay/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/data.h"
#include "music/loader.h"
#include "music/protracker_reading.h"
#include "music/songend.h"
#include "tools/modplay/formats.h"

// ---- State ----------------------------------------------------------------
namespace {
// The module being played: the loader unpacks patterns in place, and the
// reading's parsed module (or the demo mixer's slots) point into it, so it
// must stay put while it plays.
std::vector<uint8_t> loaded;
const char *load_failure = "";  // why the last load_module failed
reading how_loaded;             // the loaded module's reading
module_replayer *replayer;      // the reading's replayer and mixer; null until a load succeeds
int32_t carry;                  // samples of the tick in progress still to mix
bool loaded_ok;                 // the last load_module succeeded
int positions;                  // order positions of its song, 0..128
// find_songs' last answer, and the module and reading it was for.
std::vector<uint8_t> last_bytes;
reading last_how;
bool last_fifteen;
song_list last;

// The song's end: the rows played so far forgotten (after loading and jumps).
void songend_reset() { song_end_restart(moment_of(*replayer)); }

// The song-end verdict on the tick the replayer has just started; a row
// that set speed 0 plays on at the speed before it.
song_end_state songend_tick() {
  const song_end_verdict v = song_end_step(moment_of(*replayer));
  if (v.speed != replayer->speed()) replayer->hold_speed(v.speed);
  return v.state;
}

// The next tick starts order position `pos`; the tick in progress is dropped.
void jump_to(int32_t pos) {
  replayer->jump(pos);
  carry = 0;
}

// Text of a fixed-size name field: up to the first zero byte, unprintable
// bytes shown as '.', trailing blanks removed.
std::string field_text(const uint8_t *p, size_t n) {
  std::string s;
  for (size_t k = 0; k < n && p[k] != 0; k++) s += (p[k] >= 32 && p[k] < 127) ? char(p[k]) : '.';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Called after each tick the callback has started: counts it, or ends the
// song (or, with loop or passes still to play, goes on past its end).
bool tick_started(render_state &st) {
  song_end_state s = songend_tick();
  const bool too_long = st.played.load() - st.pass_from >= longest_song_at(how_loaded.rate);
  if (s == song_playing && too_long) s = song_repeats;  // a song that never ends: its pass is over
  if (s != song_playing) {
    st.passes++;
    if (!st.loop && st.passes >= st.repeats) {
      st.ended = true;
      return false;
    }
    st.pass_from = st.played.load();
    if (s == song_stopped) {  // after F00: from the start
      jump_to(st.start);
      songend_reset();
    } else {  // the song again from the row it came back to, which counts as played
      const song_moment now = moment_of(*replayer);
      song_end_restart(now.speed, now.rows_started - 1);
      songend_tick();
    }
  }
  st.ticks++;
  int32_t pos, row;
  replayer->playing_row(pos, row);
  st.position = pos;
  st.row = row;
  return true;
}

// Makes the reading of a fresh copy of m.bytes with its next tick at order
// position `start`; the song-end check forgets every row, or with `resume`
// keeps the rows it has seen played.
bool load_at(const module_file &m, const reading &how, int start, bool resume) {
  loaded = m.bytes;
  how_loaded = how;
  positions = 0;
  // A 15-sample module's timer gives its tick in samples at the output rate.
  const int32_t timer_tick =
      how.rate == output_rate ? m.timer_tick : st_tick_samples(uint8_t(m.timer), how.rate);
  const reading_setup setup{
      how.kind, rules_for(m, how.tracker), m.fifteen ? timer_tick : 0, how.separation, how.linear, how.rate};
  const made_reading made = make_reading(loaded.data(), loaded.size(), setup);
  replayer = made.player;
  load_failure = made.error;
  loaded_ok = replayer != nullptr;
  if (!loaded_ok) return false;
  amiga_set_gain(how.gain);
  positions = song_positions(m);
  jump_to(start);
  if (resume)
    song_end_resume(moment_of(*replayer));
  else
    songend_reset();
  return true;
}
}  // namespace

std::string read_module(const std::string &path, module_file &m) {
  m = module_file{};
  const bool from_stdin = path == "-";
  m.path = from_stdin ? "standard input" : path;
  if (from_stdin && isatty(STDIN_FILENO)) return "is a terminal; pipe a module into it";
  const read_outcome r = read_bounded(path.c_str(), from_stdin ? STDIN_FILENO : -1, file_read_limit, false,
                                      file_idle_limit_ms, m.bytes);
  switch (r.status) {
    case read_status::ok: break;
    case read_status::cannot_open:
    case read_status::read_error: return std::strerror(r.error);
    case read_status::is_directory: return "is a directory";
    case read_status::not_regular:  // not asked for
    case read_status::too_large:
      return "more than " + std::to_string(file_read_limit) + " bytes, larger than any module";
    case read_status::stalled: return "no data for " + std::to_string(file_idle_limit_ms / 1000) + " s";
  }
  return check_module(m);
}

int song_positions(const module_file &m) {
  return std::min<int>(m.bytes[pt_mod_songlen_at], int(pt_mod_order_size));
}

// What modplay plays, as a refusal of another format says it.
const char plays_text[] =
    "modplay plays ProTracker modules (M.K. and its relatives, 2 to 32 channels) and 15-sample "
    "Soundtracker modules";

std::string check_module(module_file &m) {
  const size_t size = m.bytes.size();
  // A ProTracker format id makes it a MOD whatever else it holds.
  const bool mod_id = size >= pt_mod_header_size && pt_channels_for_id(&m.bytes[pt_mod_id_at]) != 0;
  const bool fifteen = !mod_id && size >= pt_mod_header_size && *st_module_problem(m.bytes.data(), size) == 0;
  if (!mod_id && !fifteen) {
    if (const char *other = other_format(m.bytes.data(), size)) return std::string(other) + "; " + plays_text;
  }
  if (size < pt_mod_header_size)
    return "not a module: " + std::to_string(size) + " bytes, less than a module header (" +
           std::to_string(pt_mod_header_size) + ")";
  const uint8_t *id = &m.bytes[pt_mod_id_at];
  if (pt_channels_for_id(id) == 0 && *st_module_problem(m.bytes.data(), size) == 0) {
    m.fifteen = true;
    m.timer = m.bytes[st_mod_timer_at];
    m.timer_tick = st_tick_samples(uint8_t(m.timer), output_rate);
    m.bytes = st_widen(m.bytes.data(), size);
    return check_module(m);
  }
  if (pt_channels_for_id(id) == 0) {
    const bool printable = std::all_of(id, id + pt_mod_id_size, [](uint8_t c) { return c >= 32 && c < 127; });
    if (!printable) return "not a module: no format id at byte " + std::to_string(pt_mod_id_at);
    return "unknown format id \"" + std::string(reinterpret_cast<const char *>(id), pt_mod_id_size) + "\"";
  }
  const size_t needed = pt_module_size(m.bytes.data(), size);
  if (size < needed)
    return "truncated: " + std::to_string(size) + " bytes of the " + std::to_string(needed) +
           " its header describes";
  m.title = field_text(m.bytes.data(), pt_mod_title_size);
  for (int s = 1; s <= pt_mod_samples; s++)
    m.names[s] = field_text(pt_sample_name(m.bytes.data(), s), pt_sh_name_size);
  // The evidence of the tracker that made it, from the notes as the
  // reading's parser unpacks them (on a copy: it unpacks in place).
  std::vector<uint8_t> copy = m.bytes;
  parsed_module p;
  if (*parse_module(copy.data(), copy.size(), p) == 0)
    m.evidence = tracker_rules_of(&m.bytes[pt_mod_id_at], p);
  if (m.fifteen) m.evidence = {tracker_rules::soundtracker, "a 15-sample module"};
  return "";
}

tracker_rules rules_for(const module_file &m, tracker_choice choice) {
  switch (choice) {
    case tracker_choice::amiga: return tracker_rules::amiga;
    case tracker_choice::pc: return tracker_rules::pc;
    case tracker_choice::automatic: break;
  }
  return m.evidence.rules;
}

namespace {
// Runs the loaded module from its next tick without mixing, judging the song's
// end as playing does, and returns the samples of the song: up to its end,
// longest_song, or (stop_at >= 0) its first tick at order position stop_at,
// which it leaves uncounted. Marks in `owner` the order positions it plays
// that have none yet as song k's.
int64_t scan_song(int stop_at, int *owner = nullptr, int k = 0) {
  int64_t samples = 0;
  while (samples < longest_song_at(how_loaded.rate)) {
    const int32_t t = replayer->tick();
    int32_t pos, row;
    replayer->playing_row(pos, row);
    if (pos == stop_at) break;
    if (songend_tick() != song_playing) break;
    if (owner && pos >= 0 && pos < 128 && owner[pos] < 0) owner[pos] = k;
    samples += t;
  }
  return samples;
}

// The songs of find_songs, or (until >= 0) only those up to the one that
// reaches order position `until`.
song_list songs_up_to(const module_file &m, const reading &how, int until) {
  // The last answer again for the same module played the same way: a file
  // loads several times (checked, measured, played), and a module whose
  // songs never end takes up to 60 minutes of ticks for each.
  if (!last.first.empty() && m.bytes == last_bytes && m.fifteen == last_fifteen &&
      how.kind == last_how.kind && how.tracker == last_how.tracker && how.rate == last_how.rate)
    return last;
  song_list songs;
  std::fill(std::begin(songs.owner), std::end(songs.owner), -1);
  const int n = song_positions(m);
  for (int first = 0; first < n;) {
    const int k = int(songs.first.size());
    songs.first.push_back(first);
    songs.owner[first] = k;
    // Each song keeps the rows of the songs before it as played.
    if (!load_at(m, how, first, k > 0)) {
      songs.first.pop_back();
      break;
    }
    songs.before.push_back(song_end_rows_played());
    songs.samples.push_back(scan_song(-1, songs.owner, k));
    if (until >= 0 && until < 128 && songs.owner[until] >= 0) return songs;  // enough for a start there
    while (first < n && songs.owner[first] >= 0) first++;
  }
  last_bytes = m.bytes;
  last_how = how;
  last_fifteen = m.fifteen;
  last = songs;
  return songs;
}
}  // namespace

song_list find_songs(const module_file &m, const reading &how) { return songs_up_to(m, how, -1); }

bool load_module(const module_file &m, const reading &how, int start) {
  if (start == 0) return load_at(m, how, 0, false);  // the song from order 0: nothing before it
  const song_list songs = songs_up_to(m, how, start);
  const int k = start < 128 ? songs.owner[start] : -1;
  if (k < 0 || size_t(k) >= songs.first.size()) return load_at(m, how, start, false);
  // The rows the songs before song k play, and song k itself up to its
  // first tick at `start` (played without mixing), count as played; the
  // fresh copy below plays that tick.
  const int first = songs.first[size_t(k)];
  if (first != start) {
    if (!load_at(m, how, first, true)) return false;
    song_end_set_rows(songs.before[size_t(k)]);
    scan_song(start);
  } else {
    song_end_set_rows(songs.before[size_t(k)]);
  }
  return load_at(m, how, start, true);
}

int output_channels() { return channels_of(how_loaded); }

song_length measure_song(const module_file &m, const reading &how, int start) {
  song_length len;
  std::fill(std::begin(len.position_start), std::end(len.position_start), -1);
  if (!load_module(m, how, start)) return len;
  for (;;) {
    const int32_t ticklen = replayer->tick();
    if (songend_tick() != song_playing) break;
    int32_t pos, row;
    replayer->playing_row(pos, row);
    if (pos >= 0 && pos < 128 && len.position_start[pos] < 0) len.position_start[pos] = len.samples;
    len.samples += ticklen;
    len.ticks++;
    if (len.samples >= longest_song_at(how.rate)) break;
  }
  return len;
}

std::vector<song_summary> measure_songs(const module_file &m, const reading &how) {
  const song_list songs = find_songs(m, how);
  std::vector<song_summary> out;
  for (size_t k = 0; k < songs.first.size(); k++) out.push_back({songs.first[k], songs.samples[k]});
  return out;
}

std::string module_info(const module_file &m, const song_length &len, const reading &how,
                        const std::vector<song_summary> &songs) {
  const std::vector<uint8_t> &b = m.bytes;
  char line[200];
  std::string out;
  out += "file      " + m.path + "\n";
  out += "title     " + m.title + "\n";
  const uint8_t *id = &b[pt_mod_id_at];
  if (m.fifteen)
    std::snprintf(line, sizeof line,
                  "format    15 samples (Soundtracker, no id), 4 channels, timer %d (%s)\n", m.timer,
                  m.timer_tick ? (std::to_string(m.timer_tick) + " samples a tick").c_str() : "tempo 125");
  else
    std::snprintf(line, sizeof line, "format    %.4s, %d channels\n", reinterpret_cast<const char *>(id),
                  pt_channels_for_id(id));
  out += line;
  const char *rules_text[] = {
      "amiga: C-1..B-3, periods 113..856, a new tempo from the next tick",
      "pc: notes as written, every period at its speed, a new tempo at once",
      "soundtracker: the amiga rules, Fxx speed only, no Exy, ticks by the timer",
  };
  if (how.kind == reading_kind::protracker) {
    std::snprintf(line, sizeof line, "rules     %s (%s)\n", rules_text[int(rules_for(m, how.tracker))],
                  how.tracker == tracker_choice::automatic ? m.evidence.why : "--tracker");
    out += line;
  }
  std::snprintf(line, sizeof line, "length    %.2f s (%lld ticks, %s reading)\n",
                double(len.samples) / how.rate, static_cast<long long>(len.ticks), reading_name(how.kind));
  out += line;
  const int songlen = song_positions(m);
  std::snprintf(line, sizeof line, "orders    %d, restart %d:", songlen, b[pt_mod_restart_at]);
  out += line;
  for (int k = 0; k < songlen; k++) out += " " + std::to_string(b[pt_mod_order_at + size_t(k)]);
  out += "\n";
  if (!songs.empty()) {
    std::snprintf(line, sizeof line, "songs     %zu (number: first order position, length)\n", songs.size());
    out += line;
    for (size_t k = 0; k < songs.size(); k++) {
      std::snprintf(line, sizeof line, "  %2zu  %3d  %.2f s\n", k, songs[k].first,
                    double(songs[k].samples) / how.rate);
      out += line;
    }
  }
  out += "samples   number, name, length in bytes, volume, finetune, loop start + length\n";
  for (int s = 1; s <= pt_mod_samples; s++) {
    const pt_sample_header h = pt_read_sample_header(b.data(), s);
    if (h.length == 0 && m.names[s].empty()) continue;
    const int fine = h.finetune & 15;
    std::snprintf(line, sizeof line, "  %2d  %-22s %6u  %2d  %+d", s, m.names[s].c_str(), unsigned(h.length),
                  std::min<int>(h.volume, 64), fine < 8 ? fine : fine - 16);
    out += line;
    if (h.looplen > 2) out += "  " + std::to_string(h.loopstart) + " + " + std::to_string(h.looplen);
    out += "\n";
  }
  return out;
}

int render_some(render_state &st, int16_t *out, int count) {
  int done = 0;
  if (!loaded_ok) st.ended = true;
  const int channels = output_channels();
  while (done < count && !st.ended) {
    if (st.limit > 0 && st.played.load() >= st.limit) {
      st.ended = true;
      break;
    }
    if (carry == 0) {  // the next tick: its changes, then its samples
      carry = replayer->tick();
      if (!tick_started(st)) break;
    }
    int k = std::min<int>(carry, count - done);
    if (st.limit > 0) k = int(std::min<int64_t>(k, st.limit - st.played.load()));
    if (out) replayer->mix(out + size_t(done) * channels, k, channels);
    carry -= k;
    done += k;
    st.played += k;
  }
  return done;
}

const char *load_error() { return load_failure; }

int song_order_positions() { return positions; }

bool step_position(render_state &st, int by, const song_length &len) {
  return jump_position(st, st.position.load() + by, len);
}

bool jump_position(render_state &st, int pos, const song_length &len) {
  if (pos >= song_order_positions()) return false;
  if (pos < 0) pos = 0;
  jump_to(pos);
  songend_reset();
  if (len.position_start[pos] >= 0) st.played = len.position_start[pos];
  st.position = pos;  // until its first tick plays: a second key moves on from it
  st.row = 0;
  return true;
}

void seek_to(render_state &st, const module_file &m, const reading &how, int64_t target) {
  target = std::max<int64_t>(target, 0);
  if (target < st.played.load()) {
    if (!load_module(m, how, st.start)) return;
    st.passes = 0;
    st.pass_from = 0;
    st.played = 0;
    st.ticks = 0;
    st.ended = false;
  }
  static int16_t scratch[2 * 4096];  // frames of up to 2 channels, never listened to
  while (!st.ended && st.played.load() < target)
    render_some(st, scratch, int(std::min<int64_t>(4096, target - st.played.load())));
}

playing_view view_playing(int channels) {
  playing_view v;
  if (!loaded_ok) return v;
  v.speed = replayer->speed();
  v.tempo = replayer->tempo();
  if (how_loaded.kind != reading_kind::protracker) return v;
  v.channels = std::clamp(channels, 0, 32);
  for (int c = 0; c < v.channels; c++) {
    const amiga_voice &voice = amiga_voice_state(c);
    v.ch[c].sample = protracker_channel_state(c).sample;
    if (!voice.on || voice.silent || voice.playing.data == nullptr) continue;
    // The bytes the next 50 ms step over (32.32 steps), within the block.
    const uint64_t at = pos_byte(voice.pos);
    const uint64_t span = (voice.step * uint64_t(how_loaded.rate / 20)) >> 32;
    const uint64_t end = std::min<uint64_t>(voice.playing.length, at + span + 1);
    int peak = 0;
    for (uint64_t k = at; k < end; k++) peak = std::max(peak, std::abs(int(voice.playing.data[k])));
    v.ch[c].level = voice.volume * std::min(peak, 128) / 128;
  }
  return v;
}

std::string format_line(const module_file &m, const reading &how) {
  const uint8_t *id = &m.bytes[pt_mod_id_at];
  std::string s = m.fifteen ? std::string("15 samples, 4 channels")
                            : std::string(reinterpret_cast<const char *>(id), pt_mod_id_size) + ", " +
                                  std::to_string(pt_channels_for_id(id)) + " channels";
  if (how.kind == reading_kind::demo) return s + ", demo reading";
  const char *rules[] = {"amiga", "pc", "soundtracker"};
  return s + ", " + rules[int(rules_for(m, how.tracker))] + " rules";
}
