// The files of the command line one after another: each read and checked,
// then described (--info), rendered (--wav, --raw) or played through SDL
// audio with the status line and the keys.
#include "tools/modplay/playlist.h"

#include <SDL.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "music/loader.h"
#include "tools/modplay/device.h"
#include "tools/modplay/output.h"
#include "tools/modplay/term.h"

namespace {

// ---- State of the playing path (SDL) ---------------------------------------
render_state playing;  // the module the device plays; the callback's only data

int device_channels = 1;  // of the open device: 2 for the protracker reading in stereo

// Where the line about each render goes: stdout, unless the render goes there.
FILE *report_to = stdout;

void audio_callback(void *, Uint8 *stream, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(stream);
  const int n = len / (2 * device_channels);  // frames
  const int done = render_some(playing, out, n);
  std::memset(out + size_t(done) * device_channels, 0,
              size_t(n - done) * 2 * device_channels);  // silence after the song's end
}

// The reading the command line asks for.
reading reading_of(const play_options &o) {
  return reading{o.kind, o.separation, o.linear, o.mono, o.tracker, o.rate, o.gain};
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A render or a play of one song from order position `start`, as the
// command line asks: its passes and its time limit.
void prepare(render_state &st, const play_options &o, int start) {
  st.start = start;
  st.loop = o.loop;
  st.repeats = o.repeat;
  st.limit = o.time_limit * o.rate / 1000;
  st.passes = 0;
  st.pass_from = 0;
  st.ended = false;
  st.played = 0;
  st.ticks = 0;
  st.position = start;
  st.row = 0;
}

// The songs of the file to play, by their first order positions, and the
// index of the first of them among all the file's songs; an error text when
// the command line names a song the file does not have.
struct song_choice {
  std::vector<int> starts;
  int first_index = 0;
  int songs = 1;         // songs in the file (1 when not looked for)
  std::vector<int> all;  // every song's first order position (when looked for)
};

std::string choose_songs(const module_file &m, const play_options &o, bool live, song_choice &c) {
  c = song_choice{};
  c.starts = {o.start};
  // The songs are looked for when asked, and when playing live (the keys
  // switch between them); a default render needs none of it.
  if (!o.subsong_given && !live) return "";
  c.all = find_songs(m, reading_of(o)).first;
  c.songs = int(c.all.size());
  if (!o.subsong_given) {
    // The song a --start falls in, for the status line.
    for (int k = 0; k < c.songs; k++)
      if (c.all[size_t(k)] <= o.start) c.first_index = k;
    return "";
  }
  if (o.all_songs) {
    c.starts = c.all;
    return "";
  }
  if (o.subsong >= c.songs)
    return "no song " + std::to_string(o.subsong) + ": it has " + std::to_string(c.songs) + " (0.." +
           std::to_string(c.songs - 1) + ")";
  c.starts = {c.all[size_t(o.subsong)]};
  c.first_index = o.subsong;
  return "";
}

// What the playing of a song ended with.
enum class after { next, quit, next_file, previous_file, next_song, previous_song };

status_info current_status(const module_file &m, const song_length &len, bool paused, int song, int songs,
                           int rate, bool fit) {
  status_info s;
  s.name = base_name(m.path);
  s.positions = song_order_positions();
  s.position = playing.position.load();
  s.row = playing.row.load();
  s.song = song;
  s.songs = songs;
  s.total = len.samples;
  s.elapsed = playing.played.load();
  if ((playing.loop || playing.repeats > 1) && s.total > 0) s.elapsed %= s.total;
  s.rate = rate;
  s.paused = paused;
  s.width = fit ? terminal_width() : 0;
  return s;
}

// Draws the screen over the one drawn before (`drawn` lines, the cursor on
// its last), fitted to the terminal as it is now; returns the lines drawn.
int draw_screen(const module_file &m, const song_length &len, const play_options &o, bool paused, bool help,
                int song, int songs, int drawn) {
  screen_info s;
  s.status = current_status(m, len, paused, song, songs, o.rate, true);
  s.title = m.title;
  s.format = format_line(m, reading_of(o));
  s.help = help;
  const int rows = terminal_rows();
  if (rows >= 3) {
    SDL_LockAudio();  // a snapshot of the audio thread's player
    const playing_view v = view_playing(m.fifteen ? 4 : pt_channels_for_id(&m.bytes[pt_mod_id_at]));
    SDL_UnlockAudio();
    s.speed = v.speed;
    s.tempo = v.tempo;
    for (int c = 0; c < v.channels; c++)
      s.channels.push_back(
          {v.ch[c].level, v.ch[c].sample, v.ch[c].sample > 0 ? m.names[v.ch[c].sample] : ""});
  }
  const std::vector<std::string> lines = format_screen(s, rows);
  std::string out = drawn > 1 ? "\x1b[" + std::to_string(drawn - 1) + "A" : "";
  for (size_t k = 0; k < lines.size(); k++)
    out += "\r" + lines[k] + (k + 1 < lines.size() ? "\x1b[K\n" : "\x1b[J");  // the last clears what is below
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return int(lines.size());
}

// Plays the song from order position `start` to its end on the open
// device, or until a key ends it.
after play(const module_file &m, const song_length &len, const play_options &o, int start, int song,
           int songs, bool keys, bool show) {
  SDL_LockAudio();
  if (!load_module(m, reading_of(o), start)) {  // play_file checked it loads
    SDL_UnlockAudio();
    return after::next;
  }
  prepare(playing, o, start);
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
  bool paused = false, help = false;
  after ending = after::next;
  bool leave = false;
  int drawn = 0;  // lines of the screen on the terminal, the cursor on the last
  while (!playing.ended && !leave) {
    if (keys) {
      fd_set in;
      FD_ZERO(&in);
      FD_SET(STDIN_FILENO, &in);
      timeval wait{0, 50000};  // 50 ms: the status line's refresh
      if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, &wait) > 0) {
        char buf[64];
        const int n = int(read(STDIN_FILENO, buf, sizeof buf));
        for (int at = 0, used = 0; at < n && !leave; at += used) {
          const key_action key = read_key(buf + at, n - at, used);
          switch (key) {
            case key_pause:
              paused = !paused;
              SDL_PauseAudio(paused);
              break;
            case key_quit: ending = after::quit, leave = true; break;
            case key_next_file: ending = after::next_file, leave = true; break;
            case key_previous_file: ending = after::previous_file, leave = true; break;
            case key_next_song: ending = after::next_song, leave = true; break;
            case key_previous_song: ending = after::previous_song, leave = true; break;
            case key_next:
            case key_previous: {
              SDL_LockAudio();
              if (!step_position(playing, key == key_next ? 1 : -1, len))
                playing.ended = true;  // past the last: next file
              SDL_UnlockAudio();
              break;
            }
            case key_forward:
            case key_back: {
              SDL_LockAudio();
              const int64_t step = int64_t(o.rate) * seek_seconds;
              seek_to(playing, m, reading_of(o), playing.played.load() + (key == key_forward ? step : -step));
              SDL_UnlockAudio();
              break;
            }
            case key_help: help = !help; break;
            case key_none: break;
          }
        }
      }
    } else {
      SDL_Delay(50);
    }
    if (show) drawn = draw_screen(m, len, o, paused, help, song, songs, drawn);
  }
  if (ending == after::next) SDL_Delay(100);  // the last block reaches the speaker
  SDL_PauseAudio(1);
  // The screen gives way to one line for the file, as without a terminal.
  if (show) std::printf("%s\r\x1b[J", drawn > 1 ? ("\x1b[" + std::to_string(drawn - 1) + "A").c_str() : "");
  std::printf("%s\n", format_status(current_status(m, len, false, song, songs, o.rate, show)).c_str());
  return ending;
}

// Renders the song from order position `start`, appending it to the
// output. Returns false when writing failed.
bool render(const module_file &m, const play_options &o, int start, const std::string &label,
            render_output &out) {
  render_state st;
  prepare(st, o, start);
  if (!load_module(m, reading_of(o), start)) return true;  // play_file checked it loads
  const int channels = output_channels();
  int16_t block[16384];
  while (!st.ended) {
    const int n = render_some(st, block, int(std::size(block)) / channels);
    if (!write_output(out, block, n)) return false;
  }
  std::fprintf(report_to, "%s: %lld samples, %lld ticks, %.2f s\n", label.c_str(),
               static_cast<long long>(st.played.load()), static_cast<long long>(st.ticks),
               double(st.played.load()) / o.rate);
  return true;
}

// Frames the song from `start` renders to, counted without mixing.
int64_t count_frames(const module_file &m, const play_options &o, int start) {
  render_state st;
  prepare(st, o, start);
  if (!load_module(m, reading_of(o), start)) return 0;
  int64_t frames = 0;
  while (!st.ended) frames += render_some(st, nullptr, 1 << 20);
  return frames;
}

// Where the files go: the device (playing_live, with keys and the status
// line when there is a terminal), the render output, or --info's text.
struct output {
  bool playing_live = false;
  bool keys = false, show = false;
  bool rendering = false;  // --wav or --raw
  render_output render;
};

// A file read and checked for playing, or why it cannot be played.
struct checked_file {
  module_file m;
  std::string error;
  song_choice songs;
};

checked_file check_file(const play_entry &e, const play_options &o, const output &out) {
  checked_file c;
  module_file &m = c.m;
  std::string error = e.error.empty() ? read_module(e.path, m) : e.error;
  if (!e.error.empty()) m.path = e.path;
  if (!e.from.empty()) m.path += " (" + e.from + ")";  // "a.mod (in list.m3u line 3)"
  if (error.empty() && song_positions(m) == 0) error = "its song length is 0";
  if (error.empty() && o.start >= song_positions(m))
    error = "--start " + std::to_string(o.start) + " is past its " + std::to_string(song_positions(m)) +
            " order positions";
  if (error.empty()) {
    // The loader has the last word (the checks above read only the header).
    if (out.playing_live) SDL_LockAudio();
    const bool loads = load_module(m, reading_of(o), 0);
    if (!loads) error = std::string("cannot be loaded: ") + load_error();
    if (loads) error = choose_songs(m, o, out.playing_live, c.songs);
    if (out.playing_live) SDL_UnlockAudio();
  }
  c.error = error;
  return c;
}

// One file. Returns what comes next: the next file, the previous one, or
// an end of the whole run (the user quit, or the output could not be
// written); status becomes 1 when the file could not be played.
after play_file(const play_entry &e, const play_options &o, output &out, int &status,
                const checked_file *given = nullptr) {
  const checked_file c = given ? *given : check_file(e, o, out);
  const module_file &m = c.m;
  if (!c.error.empty()) {
    std::fprintf(stderr, "modplay: %s: %s\n", m.path.c_str(), c.error.c_str());
    status = 1;
    return after::next;
  }
  const std::vector<int> &starts = c.songs.starts;
  if (out.rendering) {
    for (size_t k = 0; k < starts.size(); k++) {
      std::string label = m.path;
      if (o.subsong_given)
        label += " (song " + std::to_string(c.songs.first_index + int(k)) + " of " +
                 std::to_string(c.songs.songs) + ")";
      if (!render(m, o, starts[k], label, out.render)) {
        std::fprintf(stderr, "modplay: %s: %s\n", o.wav.empty() ? o.raw.c_str() : o.wav.c_str(),
                     out.render.error.c_str());
        status = 1;
        return after::quit;
      }
    }
    return after::next;
  }
  if (o.info) {
    const song_length len = measure_song(m, reading_of(o), o.start);
    std::fputs(module_info(m, len, reading_of(o), measure_songs(m, reading_of(o))).c_str(), stdout);
    return after::next;
  }
  // Live: the songs chosen one after another, and the keys move between
  // all of the file's songs.
  int song = c.songs.first_index;
  std::vector<int> queue = starts;
  for (size_t k = 0; k < queue.size();) {
    const int start = queue[k];
    // The length pass loads the module into the player the audio callback
    // reads: with the device open it runs under the device's lock (pausing
    // does not wait for a callback in progress).
    SDL_LockAudio();
    const song_length len = measure_song(m, reading_of(o), start);  // for the total time
    SDL_UnlockAudio();
    const after a = play(m, len, o, start, song, c.songs.songs, out.keys, out.show);
    if (a == after::next_song || a == after::previous_song) {
      const int to = song + (a == after::next_song ? 1 : -1);
      if (to >= c.songs.songs) return after::next;  // past the last song: the next file
      song = std::max(to, 0);                       // before the first: the first again
      // With --subsong all the songs after it follow; else it alone.
      queue.assign(c.songs.all.begin() + song,
                   o.all_songs ? c.songs.all.end() : c.songs.all.begin() + song + 1);
      k = 0;
      continue;
    }
    if (a != after::next) return a;
    k++;
    song++;
  }
  return after::next;
}

bool module_name(const std::string &name) {
  std::string n = name;
  for (char &ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return (n.size() > 4 && n.compare(n.size() - 4, 4, ".mod") == 0) || n.rfind("mod.", 0) == 0;
}

// The modules under a folder, in name order, recursively.
void add_folder(const std::string &dir, std::vector<play_entry> &to) {
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> found;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    found.push_back(*it);
  if (ec) {
    to.push_back({dir, "", ec.message()});
    return;
  }
  std::sort(found.begin(), found.end(),
            [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
  for (const auto &f : found) {
    std::error_code e2;
    if (f.is_directory(e2))
      add_folder(f.path().string(), to);
    else if (module_name(f.path().filename().string()))
      to.push_back({f.path().string(), "", ""});
  }
}

void add_path(const std::string &path, const std::string &from, std::vector<play_entry> &to) {
  std::error_code ec;
  if (path == "-" || !std::filesystem::is_directory(path, ec)) {
    to.push_back({path, from, ""});
    return;
  }
  const size_t before = to.size();
  add_folder(path, to);
  if (to.size() == before) to.push_back({path, from, "a folder with no modules (*.mod, mod.*) in it"});
}

}  // namespace

std::vector<play_entry> files_to_play(const play_options &o) {
  std::vector<play_entry> entries;
  for (const play_options::source &src : o.files) {
    if (!src.playlist) {
      add_path(src.path, "", entries);
      continue;
    }
    std::ifstream in(src.path);
    if (!in) {
      entries.push_back({src.path, "", std::string("cannot read the playlist: ") + std::strerror(errno)});
      continue;
    }
    const std::filesystem::path folder = std::filesystem::path(src.path).parent_path();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      number++;
      if (!line.empty() && line.back() == '\r') line.pop_back();  // written on DOS
      const size_t from = line.find_first_not_of(" \t");
      if (from == std::string::npos || line[from] == '#') continue;
      line = line.substr(from, line.find_last_not_of(" \t") + 1 - from);
      const std::string path = line[0] == '/' || folder.empty() ? line : (folder / line).string();
      add_path(path, "in " + src.path + " line " + std::to_string(number), entries);
    }
  }
  if (o.shuffle) {
    std::random_device seed;
    std::shuffle(entries.begin(), entries.end(), std::mt19937(seed()));
  }
  return entries;
}

int play_files(const play_options &o) {
  const int channels = channels_of(reading_of(o));
  const std::vector<play_entry> entries = files_to_play(o);
  output out;
  out.playing_live = o.wav.empty() && o.raw.empty() && !o.info;
  out.rendering = !o.wav.empty() || !o.raw.empty();
  device_channels = channels;
  if (out.playing_live && !open_device(channels, audio_callback, o.rate)) return 1;
  out.keys = out.playing_live && raw_terminal();
  out.show = out.playing_live && isatty(STDOUT_FILENO);
  if (out.show) hide_cursor();
  int status = 0;
  // A WAV stream states its length first: every file is read and counted
  // before the first sample is written.
  std::vector<checked_file> checked;
  int64_t frames = 0;
  if (!o.wav.empty() && needs_counted_wav(o.wav)) {
    for (const play_entry &e : entries) {
      checked.push_back(check_file(e, o, out));
      if (checked.back().error.empty())
        for (int start : checked.back().songs.starts) frames += count_frames(checked.back().m, o, start);
    }
  }
  if (out.rendering) {
    const std::string &name = o.wav.empty() ? o.raw : o.wav;
    if (!open_output(out.render, name, o.wav.empty(), o.rate, channels, frames)) {
      std::fprintf(stderr, "modplay: %s: %s\n", name.c_str(), out.render.error.c_str());
      return 1;
    }
    if (out.render.on_stdout) {
      report_to = stderr;        // standard output holds the render alone
      signal(SIGPIPE, SIG_IGN);  // a reader that stops: a write error, reported
    }
  }
  for (size_t k = 0; k < entries.size();) {
    const after a = play_file(entries[k], o, out, status, checked.empty() ? nullptr : &checked[k]);
    if (a == after::quit) break;
    if (a == after::previous_file)
      k = k > 0 ? k - 1 : 0;
    else
      k++;
  }
  if (out.rendering && !close_output(out.render)) {
    std::fprintf(stderr, "modplay: %s: %s\n", out.render.name.c_str(), out.render.error.c_str());
    status = 1;
  }
  restore_terminal();
  if (out.playing_live) SDL_Quit();
  return status;
}
