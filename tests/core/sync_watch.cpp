// Watches the demo as a viewer would and measures how far its picture runs
// ahead of the sound being heard.
//
//   sync_watch FRAMEBUFFER X Y SCALE SECONDS -- RECORDER... -- PROGRAM...
//   sync_watch FRAMEBUFFER @GEOMETRY SECONDS -- RECORDER... -- PROGRAM...
//
// FRAMEBUFFER is the X server's screen as a file (Xvfb -fbdir, XWD format,
// 16 or 32 bits per pixel), X Y the screen pixel where the picture's top
// left pixel (screen row 24 of the demo) is shown, SCALE its enlargement
// (screen pixels a demo pixel, each way; one of them is looked at).
// @GEOMETRY instead names a file in which the program writes "X Y SCALE"
// once it knows where its picture is (a page, after its layout): the screen
// is not looked at before the file holds the three numbers, so the program
// writes it whole (under another name, then renamed).
// RECORDER is a command writing what the sound server plays, 44100 Hz mono
// signed 16-bit little-endian, to its standard output (parec on a sink's
// monitor). PROGRAM is started after the recorder, in a process group of
// its own, and the whole group is killed once SECONDS of the song have
// been heard (or when this program stops early), so that what it started
// (a browser's processes) ends with it.
//
// Each picture is taken when it appears in the framebuffer (looked at every
// millisecond) and identified by what it shows: the offline capture's frame
// whose picture it equals (the capture's render loop, run here, from data/
// in the working folder). The sound is identified in the same way: the
// recording is aligned sample by sample to the capture's sound, and each
// recorded sample is timed by when it arrived (the earliest arrivals fix the
// timing, as a late read only delays a chunk; the sink's clock may run a
// little fast or slow against this machine's, so the timing is the line
// under all arrivals through the earliest of each half of the recording). Frame k of
// the capture begins at its sample 1764k; the lead of a picture is the time
// that sample is heard minus the time the picture appeared (positive: the
// picture is early).
//
// To look at a run: SYNC_WATCH_LOG=FILE writes each picture seen (the
// capture frame heard then, known or not) and each identified one's frame,
// lead, and when it was shown and its sound heard (wall clock, ms);
// SYNC_WATCH_RECORDING=FILE keeps the recording.
//
// Prints the count of pictures identified and the lead's median, 95th
// percentile of its size and maximum, in ms. Exit status 0 when at least
// half of the capture's frames in those seconds were seen, the median lies
// within +-20 ms and the 95th percentile of the size within 40 ms; 1
// otherwise, 2 on a usage or set-up error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/palette.h"
#include "tools/capture/render.h"

namespace {

constexpr int rate = 44100;

// The program's process group once it runs (0 before): killed whole on
// every way out.
volatile sig_atomic_t program_group = 0;

void kill_program() {
  if (program_group > 0) kill(-pid_t(program_group), SIGKILL);
}

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "sync_watch: %s\n", what.c_str());
  kill_program();
  std::exit(2);
}

// Stopped from outside (Ctrl-C, a test's time bound): the program's group
// goes too.
void on_signal(int sig) {
  kill_program();
  signal(sig, SIG_DFL);
  raise(sig);
}

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The wall clock less now_s() (s): the log gives wall-clock times, to set
// beside what a program logs with its own clock.
double wall_minus_steady() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() - now_s();
}

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The X server's screen file, mapped: where pixel (x, y) is and what RGB565
// value it shows (32-bit pixels cut to their top 5, 6 and 5 bits).
struct framebuffer {
  const uint8_t *pixels = nullptr;
  uint32_t width = 0, height = 0, bits = 0, line = 0;
  void open(const char *path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) die(std::string("cannot open ") + path);
    struct stat st;
    fstat(fd, &st);
    void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) die(std::string("cannot map ") + path);
    const uint8_t *h = static_cast<const uint8_t *>(map);
    // XWD header: header size, ..., width (4), height (5), ..., bits per
    // pixel (11), bytes per line (12), ..., colour count (19); all big-endian.
    const uint32_t header = be32(h), colours = be32(h + 76);
    width = be32(h + 16);
    height = be32(h + 20);
    bits = be32(h + 44);
    line = be32(h + 48);
    if (bits != 16 && bits != 32) die("the screen is neither 16 nor 32 bits per pixel");
    pixels = h + header + colours * 12;
  }
  uint16_t rgb565(uint32_t x, uint32_t y) const {
    const uint8_t *p = pixels + size_t(y) * line + size_t(x) * (bits / 8);
    if (bits == 16) return uint16_t(p[0] | p[1] << 8);
    const uint32_t v = uint32_t(p[0]) | p[1] << 8 | p[2] << 16;  // B, G, R
    return uint16_t(((v >> 19) & 31) << 11 | ((v >> 10) & 63) << 5 | ((v >> 3) & 31));
  }
};

// FNV-1a over the 320x192 picture's RGB565 values.
uint64_t hash_picture(const uint16_t *px) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < screen_width * picture_rows; i++) {
    h = (h ^ px[i]) * 1099511628211ull;
  }
  return h;
}

// The recorder's output, with the arrival time of each chunk.
struct recording {
  std::mutex lock;
  std::vector<int16_t> samples;
  struct arrival {
    double n, early;
  };  // samples so far, arrival - n / rate
  std::vector<arrival> arrivals;
  std::atomic<size_t> count{0};
  // When each sample was heard: base + n / rate + drift x n, the line under
  // every arrival through the earliest one of each half (by samples) of the
  // recording; drift 0 over less than 2 s.
  double base = 0, drift = 0;
  void fit() {
    const double half = double(samples.size()) / 2;
    arrival a{0, 1e300}, b{0, 1e300};
    for (const arrival &x : arrivals) {
      arrival &side = x.n < half ? a : b;
      if (x.early < side.early) side = x;
    }
    if (b.early == 1e300 || b.n - a.n < 2.0 * rate) b = a;
    drift = b.n > a.n ? (b.early - a.early) / (b.n - a.n) : 0;
    base = 1e300;
    for (const arrival &x : arrivals) base = std::min(base, x.early - drift * x.n);
  }
  double time_of(double n) const { return base + n / rate + drift * n; }
  double sample_at(double t) const { return (t - base) / (1.0 / rate + drift); }
};

// Starts argv; stdout_fd: where its standard output is read (nullptr: this
// program's); own_group: in a process group of its own, whose id is its pid
// (set on both sides of the fork, so that it holds before either goes on).
pid_t spawn(std::vector<char *> argv, int *stdout_fd, bool own_group = false) {
  int fds[2];
  if (stdout_fd && pipe(fds) != 0) die("pipe");
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    if (own_group) setpgid(0, 0);
    if (stdout_fd) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  if (own_group) setpgid(pid, pid);
  if (stdout_fd) {
    close(fds[1]);
    *stdout_fd = fds[0];
  }
  return pid;
}

// Where the picture is on the screen: its top-left pixel and enlargement.
struct geometry {
  uint32_t x = 0, y = 0, scale = 0;
};

// The geometry file's three numbers; false while it is missing or not whole.
bool read_geometry(const char *path, geometry &g) {
  FILE *f = std::fopen(path, "r");
  if (!f) return false;
  long x, y, scale;
  const bool whole = std::fscanf(f, "%ld %ld %ld", &x, &y, &scale) == 3;
  std::fclose(f);
  if (!whole) return false;
  if (x < 0 || y < 0 || scale < 1 || scale > 64)
    die(std::string(path) + ": no picture geometry (X Y SCALE): " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(scale));
  g = {uint32_t(x), uint32_t(y), uint32_t(scale)};
  return true;
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char **argv) {
  const char *usage =
      "usage: sync_watch FRAMEBUFFER (X Y SCALE | @GEOMETRY) SECONDS -- RECORDER... -- PROGRAM...";
  if (argc < 3) die(usage);
  framebuffer fb;
  fb.open(argv[1]);
  geometry at;
  const char *geometry_file = nullptr;  // where the program writes the geometry (nullptr: given here)
  int i = 2;
  if (argv[i][0] == '@') {
    geometry_file = argv[i++] + 1;
  } else {
    if (argc < 5) die(usage);
    at = {uint32_t(std::atoi(argv[2])), uint32_t(std::atoi(argv[3])), uint32_t(std::atoi(argv[4]))};
    i = 5;
  }
  if (i >= argc) die(usage);
  const double seconds = std::atof(argv[i++]);
  std::vector<char *> recorder, program;
  if (i >= argc || std::strcmp(argv[i++], "--") != 0) die("expected -- before the recorder");
  while (i < argc && std::strcmp(argv[i], "--") != 0) recorder.push_back(argv[i++]);
  for (i++; i < argc; i++) program.push_back(argv[i]);
  if (recorder.empty() || program.empty()) die("no recorder or no program");
  auto check_geometry = [&](const geometry &g) {
    if (g.x + 320 * g.scale > fb.width || g.y + 192 * g.scale > fb.height)
      die("the picture (" + std::to_string(320 * g.scale) + "x" + std::to_string(192 * g.scale) + " at " +
          std::to_string(g.x) + "," + std::to_string(g.y) + ") lies off the " + std::to_string(fb.width) +
          "x" + std::to_string(fb.height) + " screen");
  };
  if (geometry_file) {
    // A file left from an earlier run would place the picture before the
    // program has said where it is.
    if (access(geometry_file, F_OK) == 0)
      die(std::string(geometry_file) + " is there before the program started");
  } else {
    check_geometry(at);
  }

  // The capture: its sound and the hash of every frame's picture.
  const std::string setup = capture_setup();
  if (!setup.empty()) die(setup);
  capture_sound sound;
  const size_t frames = size_t(seconds * 25) + 25;
  render_sound(sound, 1 << 30, frames);
  std::map<uint64_t, std::vector<size_t>> frame_of;  // picture hash -> capture frames, in order
  render_frames(sound, [&](size_t k, const capture_screen &s) {
    frame_of[hash_picture(s.pixels + picture_top * screen_width)].push_back(k);
  });

  // The recorder, read on a thread of its own.
  recording rec;
  int rec_fd = -1;
  const pid_t rec_pid = spawn(recorder, &rec_fd);
  std::thread reader([&] {
    std::vector<uint8_t> chunk(8192);
    size_t odd = 0;  // a byte left over from the last read
    uint8_t carry = 0;
    for (;;) {
      const ssize_t n = read(rec_fd, chunk.data() + odd, chunk.size() - odd);
      const double t = now_s();
      if (n <= 0) break;
      if (odd) chunk[0] = carry;
      const size_t bytes = size_t(n) + odd;
      std::lock_guard<std::mutex> g(rec.lock);
      for (size_t b = 0; b + 1 < bytes; b += 2) rec.samples.push_back(int16_t(chunk[b] | chunk[b + 1] << 8));
      odd = bytes & 1;
      carry = chunk[bytes - 1];
      rec.arrivals.push_back({double(rec.samples.size()), t - double(rec.samples.size()) / rate});
      rec.count = rec.samples.size();
    }
  });

  // The recorder's stream asks the sink for its small latency: the program
  // starts once the recorder delivers, so that the sink plays at that
  // latency from the program's first sound on.
  while (rec.count == 0) {
    int status;
    if (waitpid(rec_pid, &status, WNOHANG) == rec_pid) die("the recorder ended before it recorded anything");
    std::this_thread::yield();
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, on_signal);
  const pid_t pid = spawn(program, nullptr, true);
  program_group = pid;
  // Watch the screen until the song has been heard for `seconds` (counted
  // from the recording's first sound) or the program has ended.
  struct seen {
    double t;
    uint64_t hash;
  };
  std::vector<seen> pictures;
  std::vector<uint16_t> px(size_t(screen_width) * picture_rows), last(px.size(), 0xFFFF);
  size_t first_sound = 0;                  // recorded sample where the sound begins (0: not yet)
  bool placed = geometry_file == nullptr;  // the picture's place is known
  for (;;) {
    const double t = now_s();
    if (!placed && read_geometry(geometry_file, at)) {
      check_geometry(at);
      placed = true;
    }
    if (placed) {
      for (int y = 0; y < picture_rows; y++)
        for (int x = 0; x < screen_width; x++)
          px[size_t(y) * screen_width + x] =
              fb.rgb565(at.x + uint32_t(x) * at.scale, at.y + uint32_t(y) * at.scale);
      if (px != last) {
        pictures.push_back({t, hash_picture(px.data())});
        last = px;
      }
    }
    if (!first_sound) {
      std::lock_guard<std::mutex> g(rec.lock);
      for (size_t n = 0; n < rec.samples.size(); n++)
        if (rec.samples[n] != 0) {
          first_sound = n + 1;
          break;
        }
    } else if (double(rec.count) > double(first_sound) + seconds * rate) {
      break;
    }
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      die("the program ended (status " + std::to_string(status) +
          ") before the song had been heard that long");
    poll(nullptr, 0, 1);  // the sampling period: one look a millisecond
  }
  // SIGKILL: SDL turns SIGTERM into a window close, which the demo ignores.
  kill_program();
  waitpid(pid, nullptr, 0);
  program_group = 0;
  kill(rec_pid, SIGTERM);
  reader.join();
  rec.fit();
  waitpid(rec_pid, nullptr, 0);

  // Align the recording with the capture's sound, 0.1 s at a time: each
  // piece is where the same samples (within 1) are found, from 64 samples
  // before the last piece's place to 2 s after it (a gap in the sound, an
  // underrun, only delays what follows). The first piece is looked for
  // around the first sound, from a piece before it: a sound server may
  // start a new stream by rewriting what its sink had mixed ahead, which
  // the monitor had already passed on, so the song's first samples can be
  // missing from the recording.
  const std::vector<int16_t> &r = rec.samples;
  // SYNC_WATCH_RECORDING: the recording as it came, raw.
  if (const char *keep = std::getenv("SYNC_WATCH_RECORDING")) {
    if (FILE *f = std::fopen(keep, "wb")) {
      std::fwrite(r.data(), sizeof r[0], r.size(), f);
      std::fclose(f);
    }
  }
  size_t w0 = 0;
  while (w0 < sound.samples.size() && sound.samples[w0] == 0) w0++;
  constexpr size_t piece = rate / 10;
  auto matches = [&](size_t w, long off) {
    for (size_t n = w; n < w + piece; n++) {
      const long m = long(n) + off;
      if (m < 0 || size_t(m) >= r.size() || std::abs(r[size_t(m)] - sound.samples[n]) > 1) return false;
    }
    return true;
  };
  auto loud = [&](size_t w) {
    size_t count = 0;
    for (size_t n = w; n < w + piece; n++) count += std::abs(sound.samples[n]) > 64;
    return count > piece / 4;
  };
  const size_t sound_end = std::min(sound.samples.size(), size_t(seconds * rate)) - piece;
  std::vector<long> offset_of;  // per piece from w0
  long off = long(first_sound) - 1 - long(w0) - long(piece), gaps = 0, lost = 0;
  double gap_ms = 0;
  for (size_t w = w0; w < sound_end; w += piece) {
    if (loud(w)) {
      long found = LONG_MIN;
      for (long d = off - 64; d <= off + 2 * rate && found == LONG_MIN; d++)
        if (matches(w, d)) found = d;
      if (found == LONG_MIN) {
        lost++;
      } else {
        if (!offset_of.empty() && found > off + 64) {
          gaps++;
          gap_ms += double(found - off) * 1000 / rate;
        }
        off = found;
      }
    }
    offset_of.push_back(off);
  }
  std::printf(
      "sound: the recording holds the capture's sound in %zu pieces of 0.1 s, %ld not found, "
      "%ld gaps of %.0f ms in all; the sink's clock runs %+.0f ppm fast against this machine's\n",
      offset_of.size(), lost, gaps, gap_ms, -rec.drift * rate * 1e6);
  if (lost * 10 > long(offset_of.size())) die("the recorded sound is not the capture's sound");
  auto offset_at = [&](size_t sample) {
    const size_t j = sample < w0 ? 0 : std::min(offset_of.size() - 1, (sample - w0) / piece);
    return offset_of[j];
  };

  // Each picture: the capture frame that shows the same, looked for within
  // 1 s of the frame whose sound is heard when the picture appears. A
  // picture that stays for several frames is the first of them; one that
  // the capture shows at two separate times within that second (an
  // animation passing the same frame twice) cannot be told by what it shows
  // and is left out, and so is one shown again after it was identified.
  std::vector<double> leads;
  const size_t end_frame = size_t(seconds * 25);
  size_t unknown = 0, ambiguous = 0;
  long last_k = -1;
  FILE *log = std::getenv("SYNC_WATCH_LOG") ? std::fopen(std::getenv("SYNC_WATCH_LOG"), "w") : nullptr;
  const double wall = wall_minus_steady();
  for (const seen &p : pictures) {
    // The capture's sample heard at p.t (the recording's sample there, less
    // the offset of the piece it lies in).
    const double m = rec.sample_at(p.t);
    const double s0 = std::max(0.0, m - double(offset_of.front()));
    const double heard_frame = (m - double(offset_at(size_t(s0)))) / samples_per_frame;
    auto it = frame_of.find(p.hash);
    if (log) std::fprintf(log, "%.2f %s\n", heard_frame, it == frame_of.end() ? "unknown" : "known");
    if (it == frame_of.end()) {
      unknown++;
      continue;
    }
    long k = -1;
    int runs = 0;
    const std::vector<size_t> &f = it->second;
    for (size_t j = 0; j < f.size(); j++) {
      if (std::fabs(double(f[j]) - heard_frame) > 25) continue;
      if (j > 0 && f[j] == f[j - 1] + 1 && std::fabs(double(f[j - 1]) - heard_frame) <= 25) continue;
      runs++;
      k = long(f[j]);
    }
    if (runs != 1) {
      ambiguous += runs > 1;
      continue;
    }
    if (k <= last_k || size_t(k) >= end_frame) continue;
    last_k = k;
    const double heard =
        rec.time_of(double(k * samples_per_frame + offset_at(size_t(k) * samples_per_frame)));
    leads.push_back((heard - p.t) * 1000);
    if (log)
      std::fprintf(log, "  frame %ld lead %.1f ms shown %.1f heard %.1f (wall clock, ms)\n", k, leads.back(),
                   (p.t + wall) * 1000, (heard + wall) * 1000);
  }
  std::vector<double> sizes;
  for (double l : leads) sizes.push_back(std::fabs(l));
  const size_t want = end_frame / 2;  // of them at least half told apart and seen
  if (leads.empty()) {
    std::printf("no picture identified (%zu pictures, %zu unknown, %zu ambiguous)\n", pictures.size(),
                unknown, ambiguous);
    return 1;
  }
  const double median = percentile(leads, 0.5), p95 = percentile(sizes, 0.95);
  const double max = *std::max_element(leads.begin(), leads.end());
  const double min = *std::min_element(leads.begin(), leads.end());
  std::printf(
      "pictures: %zu identified of %zu capture frames in %.0f s (%zu pictures seen, %zu unknown, "
      "%zu ambiguous)\n",
      leads.size(), end_frame, seconds, pictures.size(), unknown, ambiguous);
  std::printf(
      "lead of the picture over the heard sound: median %.1f ms, p95 of size %.1f ms, max %.1f ms, min %.1f "
      "ms\n",
      median, p95, max, min);
  const bool ok = leads.size() >= want && std::fabs(median) <= 20 && p95 <= 40;
  if (!ok)
    std::printf("FAIL: needs at least %zu pictures identified, |median| <= 20 ms, p95 <= 40 ms\n", want);
  return ok ? 0 : 1;
}
