// modplay: plays or renders ProTracker-family modules (2 to 32 channels):
// by default as ProTracker plays them, in stereo; with --as-demo on the
// demo's own replayer and mono mixer.
#include <SDL.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/data.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "music/player.h"
#include "tools/common/wav.h"
#include "tools/modplay/session.h"
#include "tools/modplay/term.h"

namespace {

const char usage_text[] =
    "usage: modplay [options] FILE.mod...\n"
    "Plays ProTracker modules (M.K. and its relatives, 2 to 32 channels) one after\n"
    "another through the sound device, once each, with a status line.\n"
    "Keys: space pauses, q or Escape quits, left and right arrows go to the\n"
    "previous and next order position.\n"
    "options:\n"
    "  --wav OUT.wav  render every FILE, one after another, into OUT.wav (44100 Hz,\n"
    "                 16-bit, stereo; mono with --mono or --as-demo) as fast as\n"
    "                 possible, without a sound device\n"
    "  --start N      start at order position N (0 is the first)\n"
    "  --loop         play on past the song's end (not with --wav)\n"
    "  --info         print title, format, channels, samples, order list and length;\n"
    "                 play nothing\n"
    "  --separation PERCENT  stereo separation: 0 mono, 100 channels 1 and 4 hard\n"
    "                 left, 2 and 3 hard right, as on the Amiga (default 70)\n"
    "  --interpolation nearest|linear  how samples are resampled (default linear)\n"
    "  --mono         one output channel, the sum of the left and right ones\n"
    "  --as-demo      the demo's own reading: its replayer, mono, nearest\n"
    "                 neighbour, ticks of 882 samples whatever the tempo (Fxx from\n"
    "                 32), fine slides E1y/E2y/EAy/EBy by 1; without it, modules play\n"
    "                 as ProTracker plays them\n"
    "  --help         this text\n"
    "FILE - reads a module from standard input.\n"
    "A song ends when playback comes back to an order position and row already\n"
    "played (no pattern loop running), or after a row that sets speed 0; a song\n"
    "that never ends (loops that never finish) stops after 60 minutes, and --info\n"
    "gives that as its length.\n"
    "A FILE is read up to 7209982 bytes (the largest module and 1 MiB more); a\n"
    "larger file, device or pipe is refused, and so is a pipe silent for 10 s.\n"
    "A file that cannot be played gets one line on stderr; the others still play,\n"
    "and the exit status is then 1 (2 for a wrong command line).\n";

// The figures the usage text gives.
static_assert(file_read_limit == 7209982);
static_assert(longest_song == int64_t(output_rate) * 60 * 60);
static_assert(file_idle_limit_ms == 10000);

struct options {
  std::string wav;  // --wav output, empty for playing
  int start = 0;
  bool loop = false;
  bool info = false;
  bool accurate = true;
  int separation = default_separation;
  bool linear = true;
  bool mono = false;
  bool separation_given = false, interpolation_given = false;
  std::vector<std::string> files;
};

// ---- State of the playing path (SDL) ---------------------------------------
render_state playing;  // the module the device plays; the callback's only data

int device_channels = 1;  // of the open device: 2 for the format's reading

void audio_callback(void *, Uint8 *stream, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(stream);
  const int n = len / (2 * device_channels);  // frames
  const int done = render_some(playing, out, n);
  std::memset(out + size_t(done) * device_channels, 0,
              size_t(n - done) * 2 * device_channels);  // silence after the song's end
}

// Opens SDL audio at 44100 Hz, signed 16-bit, channels 1 or 2, 2048 frames a
// block, on the driver SDL chooses or, failing that, on its dummy driver
// (silent, same timing). Returns false when even that fails.
bool open_device(int channels) {
  device_channels = channels;
  SDL_AudioSpec want{};
  want.freq = output_rate;
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(channels);
  want.samples = 2048;
  want.callback = audio_callback;
  SDL_AudioSpec have;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && SDL_OpenAudio(&want, &have) == 0 &&
      have.freq == output_rate && have.format == AUDIO_S16SYS && have.channels == channels)
    return true;
  std::fprintf(stderr, "modplay: no sound device could be opened (%s); playing silently\n",
               SDL_GetError());
  SDL_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && SDL_OpenAudio(&want, nullptr) == 0) return true;
  std::fprintf(stderr, "modplay: SDL audio failed (%s); use --wav OUT.wav to render to a file\n",
               SDL_GetError());
  return false;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

status_info current_status(const module_file &m, const song_length &len, bool paused) {
  status_info s;
  s.name = base_name(m.path);
  s.positions = pt_songlen;  // set by the loader before playing began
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
bool play(const module_file &m, const song_length &len, const options &o, bool keys, bool show) {
  SDL_LockAudio();
  load_module(m, reading{o.accurate, o.separation, o.linear, o.mono}, o.start);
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
              int32_t pos, row;
              SDL_LockAudio();
              pt_playing_row(pos, row);
              const int to = pos + (key == key_next ? 1 : -1);
              if (!jump_position(playing, to, len)) playing.ended = true;  // past the last: next file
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
bool render(const module_file &m, const options &o, SNDFILE *wav) {
  render_state st;
  st.start = o.start;
  load_module(m, reading{o.accurate, o.separation, o.linear, o.mono}, o.start);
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

int usage_error(const char *what, const char *arg) {
  std::fprintf(stderr, "modplay: %s%s\n%s", what, arg, usage_text);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  options o;
  for (int a = 1; a < argc; a++) {
    const std::string arg = argv[a];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "--separation" || arg == "--interpolation") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      if (arg == "--interpolation") {
        if (std::strcmp(v, "nearest") != 0 && std::strcmp(v, "linear") != 0)
          return usage_error("--interpolation takes nearest or linear, not ", v);
        o.linear = std::strcmp(v, "linear") == 0;
        o.interpolation_given = true;
      } else {
        char *end;
        const long n = std::strtol(v, &end, 10);
        if (*v == 0 || *end != 0 || n < 0 || n > 100) return usage_error("--separation takes 0..100, not ", v);
        o.separation = int(n);
        o.separation_given = true;
      }
    } else if (arg == "--wav" || arg == "--start") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      if (arg == "--wav") {
        o.wav = v;
      } else {
        char *end;
        const long n = std::strtol(v, &end, 10);
        if (*v == 0 || *end != 0 || n < 0 || n > 127) return usage_error("--start takes 0..127, not ", v);
        o.start = int(n);
      }
    } else if (arg == "--loop") {
      o.loop = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--mono") {
      o.mono = true;
    } else if (arg == "--as-demo") {
      o.accurate = false;
    } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
      return usage_error("unknown option ", argv[a]);
    } else {
      o.files.push_back(arg);
    }
  }
  if (o.files.empty()) return usage_error("no module file given", "");
  if (o.loop && !o.wav.empty()) return usage_error("--loop cannot be used with --wav", "");
  if (!o.accurate && (o.separation_given || o.interpolation_given))
    return usage_error("--as-demo plays mono with nearest neighbour: no ",
                       o.separation_given ? "--separation" : "--interpolation");
  const int channels = o.accurate && !o.mono ? 2 : 1;

  mzx_init_nodevice();  // the mixer's hooks; no device is opened through them
  const bool playing_live = o.wav.empty() && !o.info;
  if (playing_live && !open_device(channels)) return 1;
  const bool keys = playing_live && raw_terminal();
  const bool show = playing_live && isatty(STDOUT_FILENO);

  SNDFILE *wav = nullptr;  // --wav: 44100 Hz mono 16-bit, written as it renders
  if (!o.wav.empty()) {
    wav = open_wav_for_writing(o.wav, output_rate, channels);
    if (!wav) {
      std::fprintf(stderr, "modplay: %s: %s\n", o.wav.c_str(), sf_strerror(nullptr));
      return 1;
    }
  }
  int status = 0;
  for (const std::string &path : o.files) {
    module_file m;
    const std::string error = read_module(path, m);
    if (!error.empty()) {
      std::fprintf(stderr, "modplay: %s: %s\n", m.path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    const int songlen = std::min<int>(m.bytes[950], 128);
    if (songlen == 0) {
      std::fprintf(stderr, "modplay: %s: its song length is 0\n", m.path.c_str());
      status = 1;
      continue;
    }
    if (o.start >= songlen) {
      std::fprintf(stderr, "modplay: %s: --start %d is past its %d order positions\n", m.path.c_str(),
                   o.start, songlen);
      status = 1;
      continue;
    }
    if (wav) {
      if (!render(m, o, wav)) {
        std::fprintf(stderr, "modplay: %s: %s\n", o.wav.c_str(), sf_strerror(wav));
        status = 1;
        break;
      }
      continue;
    }
    // The length pass loads the module into the player the audio callback
    // reads: with the device open it runs under the device's lock (pausing
    // does not wait for a callback in progress).
    if (playing_live) SDL_LockAudio();
    const song_length len = measure_song(m, o.accurate, o.start);  // for the total time
    if (playing_live) SDL_UnlockAudio();
    if (o.info)
      std::fputs(module_info(m, len, o.accurate).c_str(), stdout);
    else if (!play(m, len, o, keys, show))
      break;
  }
  if (wav && sf_close(wav) != 0) {
    std::fprintf(stderr, "modplay: %s: cannot finish the file\n", o.wav.c_str());
    status = 1;
  }
  restore_terminal();
  if (playing_live) SDL_Quit();
  return status;
}
