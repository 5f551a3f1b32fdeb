// The files of the command line one after another: each read and checked,
// then described (--info), rendered (--wav) or played through SDL audio with
// the status line and the keys.
#include "tools/modplay/playlist.h"

#include <SDL.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "music/loader.h"
#include "tools/common/wav.h"
#include "tools/modplay/device.h"
#include "tools/modplay/term.h"

namespace {

// ---- State of the playing path (SDL) ---------------------------------------
render_state playing;  // the module the device plays; the callback's only data

int device_channels = 1;  // of the open device: 2 for the protracker reading in stereo

void audio_callback(void *, Uint8 *stream, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(stream);
  const int n = len / (2 * device_channels);  // frames
  const int done = render_some(playing, out, n);
  std::memset(out + size_t(done) * device_channels, 0,
              size_t(n - done) * 2 * device_channels);  // silence after the song's end
}

// The reading the command line asks for.
reading reading_of(const play_options &o) { return reading{o.kind, o.separation, o.linear, o.mono, o.tracker}; }

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

status_info current_status(const module_file &m, const song_length &len, bool paused) {
  status_info s;
  s.name = base_name(m.path);
  s.positions = song_order_positions();
  s.position = playing.position.load();
  s.row = playing.row.load();
  s.total = len.samples;
  s.elapsed = playing.played.load();
  if (playing.loop && s.total > 0) s.elapsed %= s.total;
  s.paused = paused;
  return s;
}

// Plays the module to its end on the open device. Returns false when the
// user quit.
bool play(const module_file &m, const song_length &len, const play_options &o, bool keys, bool show) {
  SDL_LockAudio();
  if (!load_module(m, reading_of(o), o.start)) {  // play_file checked it loads
    SDL_UnlockAudio();
    return true;
  }
  playing.loop = o.loop;
  playing.start = o.start;
  playing.ended = false;
  playing.played = 0;
  playing.ticks = 0;
  playing.position = o.start;
  playing.row = 0;
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
  bool paused = false, quit = false;
  while (!playing.ended && !quit) {
    if (keys) {
      fd_set in;
      FD_ZERO(&in);
      FD_SET(STDIN_FILENO, &in);
      timeval wait{0, 50000};  // 50 ms: the status line's refresh
      if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, &wait) > 0) {
        char buf[64];
        const int n = int(read(STDIN_FILENO, buf, sizeof buf));
        for (int at = 0, used = 0; at < n; at += used) {
          const key_action key = read_key(buf + at, n - at, used);
          switch (key) {
            case key_pause:
              paused = !paused;
              SDL_PauseAudio(paused);
              break;
            case key_quit:
              quit = true;
              break;
            case key_next:
            case key_previous: {
              SDL_LockAudio();
              if (!step_position(playing, key == key_next ? 1 : -1, len))
                playing.ended = true;  // past the last: next file
              SDL_UnlockAudio();
              break;
            }
            case key_none:
              break;
          }
        }
      }
    } else {
      SDL_Delay(50);
    }
    if (show) {
      std::printf("\r%s\x1b[K", format_status(current_status(m, len, paused)).c_str());
      std::fflush(stdout);
    }
  }
  if (!quit) SDL_Delay(100);  // the last block reaches the speaker
  SDL_PauseAudio(1);
  std::printf("%s%s\n", show ? "\r" : "", format_status(current_status(m, len, false)).c_str());
  return !quit;
}

// Renders the module to its end, appending it to the open WAV file. Returns
// false when writing failed.
bool render(const module_file &m, const play_options &o, SNDFILE *wav) {
  render_state st;
  st.start = o.start;
  if (!load_module(m, reading_of(o), o.start)) return true;  // play_file checked it loads
  const int channels = output_channels();
  int16_t block[16384];
  while (!st.ended) {
    const int n = render_some(st, block, int(std::size(block)) / channels) * channels;
    if (sf_write_short(wav, block, n) != n) return false;
  }
  std::printf("%s: %lld samples, %lld ticks, %.2f s\n", m.path.c_str(),
              static_cast<long long>(st.played.load()), static_cast<long long>(st.ticks),
              double(st.played.load()) / output_rate);
  return true;
}

// Where the files go: the device (playing_live, with keys and the status
// line when there is a terminal), the WAV file, or --info's text.
struct output {
  bool playing_live = false;
  bool keys = false, show = false;
  SNDFILE *wav = nullptr;  // --wav: 44100 Hz, 16-bit, written as it renders
};

// One file of the command line. Returns false when the files after it are
// not to be played (the user quit, or the WAV file could not be written);
// status becomes 1 when the file could not be played.
bool play_file(const std::string &path, const play_options &o, const output &out, int &status) {
  module_file m;
  const std::string error = read_module(path, m);
  if (!error.empty()) {
    std::fprintf(stderr, "modplay: %s: %s\n", m.path.c_str(), error.c_str());
    status = 1;
    return true;
  }
  const int songlen = song_positions(m);
  if (songlen == 0) {
    std::fprintf(stderr, "modplay: %s: its song length is 0\n", m.path.c_str());
    status = 1;
    return true;
  }
  if (o.start >= songlen) {
    std::fprintf(stderr, "modplay: %s: --start %d is past its %d order positions\n", m.path.c_str(),
                 o.start, songlen);
    status = 1;
    return true;
  }
  // The loader has the last word (the checks above read only the header).
  if (out.playing_live) SDL_LockAudio();
  const bool loads = load_module(m, reading_of(o), o.start);
  if (out.playing_live) SDL_UnlockAudio();
  if (!loads) {
    std::fprintf(stderr, "modplay: %s: cannot be loaded: %s\n", m.path.c_str(), load_error());
    status = 1;
    return true;
  }
  if (out.wav) {
    if (render(m, o, out.wav)) return true;
    std::fprintf(stderr, "modplay: %s: %s\n", o.wav.c_str(), sf_strerror(out.wav));
    status = 1;
    return false;
  }
  // The length pass loads the module into the player the audio callback
  // reads: with the device open it runs under the device's lock (pausing
  // does not wait for a callback in progress).
  if (out.playing_live) SDL_LockAudio();
  const song_length len = measure_song(m, reading_of(o), o.start);  // for the total time
  if (out.playing_live) SDL_UnlockAudio();
  if (o.info) {
    std::fputs(module_info(m, len, reading_of(o), measure_songs(m, reading_of(o))).c_str(), stdout);
    return true;
  }
  return play(m, len, o, out.keys, out.show);
}

}  // namespace

int play_files(const play_options &o) {
  const int channels = channels_of(reading_of(o));
  output out;
  out.playing_live = o.wav.empty() && !o.info;
  device_channels = channels;
  if (out.playing_live && !open_device(channels, audio_callback)) return 1;
  out.keys = out.playing_live && raw_terminal();
  out.show = out.playing_live && isatty(STDOUT_FILENO);
  if (!o.wav.empty()) {
    out.wav = open_wav_for_writing(o.wav, output_rate, channels);
    if (!out.wav) {
      std::fprintf(stderr, "modplay: %s: %s\n", o.wav.c_str(), sf_strerror(nullptr));
      return 1;
    }
  }
  int status = 0;
  for (const std::string &path : o.files)
    if (!play_file(path, o, out, status)) break;
  if (out.wav && sf_close(out.wav) != 0) {
    std::fprintf(stderr, "modplay: %s: cannot finish the file\n", o.wav.c_str());
    status = 1;
  }
  restore_terminal();
  if (out.playing_live) SDL_Quit();
  return status;
}
