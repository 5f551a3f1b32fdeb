// ulvenrak-capture: renders the demo offline to video, sound and pictures.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/timeline.h"
#include "tools/capture/raw.h"
#include "tools/capture/render.h"
#include "tools/common/png.h"
#include "tools/common/wav.h"

extern char **environ;

namespace {

const char *const usage =
    "Usage: ulvenrak-capture [options]\n"
    "Renders the demo offline, frame-exact, from the folder that holds data/.\n"
    "\n"
    "  --video OUT.mp4      H.264 video with AAC sound (needs the ffmpeg program)\n"
    "  --scale N            enlarge each pixel to NxN in --video and --y4m (default 1)\n"
    "  --preset NAME        x264 speed for --video, ultrafast .. veryslow (default medium:\n"
    "                       the smallest file; veryfast takes half the time)\n"
    "  --y4m OUT.y4m        uncompressed YUV4MPEG2 video, 25 frames a second\n"
    "  --wav OUT.wav        the sound, 44100 Hz mono 16-bit\n"
    "  --frame POS OUT.png  the screen at song position POS (repeatable)\n"
    "  --sheet OUT.png      a contact sheet: every scene, each picture labelled\n"
    "  --raw OUT            every frame's 8-bit picture, then its sound (- for stdout)\n"
    "  --digest             print the SHA-256 of the --raw stream (with or without --raw)\n"
    "  -h, --help           this text\n"
    "\n"
    "Outputs can be combined. Song position = order * 100 + row; the demo ends at 2548.\n";

// Positions on the contact sheet: at least two per scene.
const int32_t sheet_positions[] = {100,  250,  360,  390,  420,  560,  620,  720,  850,  1020,
                                   1160, 1230, 1310, 1360, 1420, 1520, 1620, 1700, 1850, 2010,
                                   2040, 2210, 2420, 2548};

struct frame_request {
  int32_t position;
  std::string path;
};

// x264's presets, fastest first.
const char *const x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

struct options {
  std::string video, y4m, wav, sheet, raw;
  std::string preset = "medium";  // x264 preset of --video
  bool digest = false;
  int scale = 1;
  std::vector<frame_request> frames;
};

[[noreturn]] void fail(const std::string &message, int status = 1) {
  std::fprintf(stderr, "ulvenrak-capture: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'ulvenrak-capture --help'.\n");
  std::exit(status);
}

bool parse_int(const char *s, long lo, long hi, long &out) {
  char *end;
  errno = 0;
  out = std::strtol(s, &end, 10);
  return *s && !*end && errno == 0 && out >= lo && out <= hi;
}

options parse(int argc, char **argv) {
  options o;
  auto value = [&](int &i) -> const char * {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a value", 2);
    return argv[++i];
  };
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    long n;
    if (a == "-h" || a == "--help") {
      std::fputs(usage, stdout);
      std::exit(0);
    } else if (a == "--video") {
      o.video = value(i);
    } else if (a == "--y4m") {
      o.y4m = value(i);
    } else if (a == "--wav") {
      o.wav = value(i);
    } else if (a == "--sheet") {
      o.sheet = value(i);
    } else if (a == "--raw") {
      o.raw = value(i);
    } else if (a == "--digest") {
      o.digest = true;
    } else if (a == "--scale") {
      if (!parse_int(value(i), 1, 16, n)) fail("--scale takes a whole number from 1 to 16", 2);
      o.scale = int(n);
    } else if (a == "--preset") {
      o.preset = value(i);
      if (std::find(std::begin(x264_presets), std::end(x264_presets), o.preset) == std::end(x264_presets))
        fail("--preset takes one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, "
             "veryslow, placebo; not '" + o.preset + "'", 2);
    } else if (a == "--frame") {
      if (!parse_int(value(i), 0, demo_end_position, n))
        fail("--frame takes a song position from 0 to 2548", 2);
      o.frames.push_back({int32_t(n), value(i)});
    } else {
      fail("unknown option '" + a + "'", 2);
    }
  }
  if (o.video.empty() && o.y4m.empty() && o.wav.empty() && o.sheet.empty() && o.frames.empty() &&
      o.raw.empty() && !o.digest)
    fail("nothing to do: give at least one of --video, --y4m, --wav, --frame, --sheet, --raw, --digest", 2);
  if (o.raw == "-" && o.digest) fail("--digest prints on standard output: use it without --raw -", 2);
  return o;
}

// Fails early, before any rendering, when an output cannot be created.
void check_writable(const std::string &path) {
  if (path.empty()) return;
  FILE *fp = std::fopen(path.c_str(), "ab");
  if (!fp) fail("cannot write " + path + ": " + std::strerror(errno));
  std::fclose(fp);
}

bool on_path(const char *program) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// RGB24 of the screen, each pixel enlarged to scale x scale.
void screen_rgb(const capture_screen &s, int scale, std::vector<uint8_t> &out) {
  const int w = 320 * scale;
  out.resize(size_t(w) * 240 * scale * 3);
  for (int y = 0; y < 240; y++) {
    uint8_t *row = &out[size_t(y) * scale * w * 3];
    for (int x = 0; x < 320; x++) {
      uint8_t rgb[3];
      rgb565_to_rgb(s.pixels[y * 320 + x], rgb);
      for (int k = 0; k < scale; k++) std::memcpy(row + (size_t(x) * scale + k) * 3, rgb, 3);
    }
    for (int k = 1; k < scale; k++) std::memcpy(row + size_t(k) * w * 3, row, size_t(w) * 3);
  }
}

// YUV4MPEG2 writer, 4:2:0, BT.601 limited range.
class y4m_writer {
 public:
  y4m_writer(const std::string &path, int scale) : scale_(scale) {
    fp_ = std::fopen(path.c_str(), "wb");
    if (!fp_) fail("cannot write " + path + ": " + std::strerror(errno));
    std::setvbuf(fp_, nullptr, _IOFBF, 1 << 20);
    std::fprintf(fp_, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", 320 * scale, 240 * scale);
    for (uint32_t p = 0; p < 65536; p++) {
      uint8_t c[3];
      rgb565_to_rgb(uint16_t(p), c);
      const double r = c[0], g = c[1], b = c[2];
      lut_y_[p] = uint8_t(16.5 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
      lut_u_[p] = uint8_t(128.5 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
      lut_v_[p] = uint8_t(128.5 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    }
    path_ = path;
    for (int x = 0; x < 160 * scale; x++) chroma_col_.push_back(2 * x / scale);
  }
  void frame(const capture_screen &s) {
    const int w = 320 * scale_, h = 240 * scale_, cw = w / 2, ch = h / 2;
    plane_.resize(size_t(w) * h + 2 * size_t(cw) * ch);
    uint8_t *yp = plane_.data(), *up = yp + size_t(w) * h, *vp = up + size_t(cw) * ch;
    // Luma: one screen row widened to w, then repeated for scale rows.
    for (int y = 0; y < 240; y++) {
      const uint16_t *src = &s.pixels[y * 320];
      uint8_t *row = yp + size_t(y) * scale_ * w;
      if (scale_ == 1)
        luma_row<1>(src, row);
      else if (scale_ == 2)
        luma_row<2>(src, row);
      else
        for (int x = 0, o = 0; x < 320; x++)
          for (int k = 0; k < scale_; k++) row[o++] = lut_y_[src[x]];
      for (int k = 1; k < scale_; k++) std::memcpy(row + size_t(k) * w, row, size_t(w));
    }
    // Chroma: the screen pixel under the top-left of each 2x2 block.
    for (int y = 0; y < ch; y++) {
      const uint16_t *src = &s.pixels[(2 * y / scale_) * 320];
      for (int x = 0; x < cw; x++) {
        const uint16_t p = src[chroma_col_[size_t(x)]];
        up[size_t(y) * cw + x] = lut_u_[p];
        vp[size_t(y) * cw + x] = lut_v_[p];
      }
    }
    std::fputs("FRAME\n", fp_);
    std::fwrite(plane_.data(), 1, plane_.size(), fp_);
  }
  void close() {
    if (std::fclose(fp_) != 0) fail("cannot write " + path_ + ": " + std::strerror(errno));
  }

 private:
  // One screen row of 320 pixels as luma, each pixel S times.
  template <int S>
  void luma_row(const uint16_t *src, uint8_t *row) const {
    for (int x = 0; x < 320; x++)
      for (int k = 0; k < S; k++) row[S * x + k] = lut_y_[src[x]];
  }

  FILE *fp_;
  int scale_;
  std::string path_;
  std::vector<uint8_t> plane_;
  std::vector<int> chroma_col_;  // screen column of each chroma sample
  uint8_t lut_y_[65536], lut_u_[65536], lut_v_[65536];
};

// Runs a y4m_writer on a thread of its own, so that converting and writing
// the frames overlaps with computing the next ones. Frames keep their order;
// the output is the same bytes as without the thread.
class y4m_thread {
 public:
  y4m_thread(const std::string &path, int scale)
      : writer_(std::make_unique<y4m_writer>(path, scale)), thread_([this] { run(); }) {}
  void frame(const capture_screen &s) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < max_queued; });
    queue_.push_back(s);
    ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      ready_.notify_one();
    }
    thread_.join();
    writer_->close();
  }

 private:
  static constexpr size_t max_queued = 16;
  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return !queue_.empty() || done_; });
      if (queue_.empty()) return;
      const capture_screen s = queue_.front();
      queue_.pop_front();
      room_.notify_one();
      lock.unlock();
      writer_->frame(s);
    }
  }
  std::unique_ptr<y4m_writer> writer_;  // large: three 64 KB tables
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<capture_screen> queue_;
  bool done_ = false;
  std::thread thread_;
};

// ffmpeg reading RGB24 frames on a pipe and the sound from a WAV file.
class ffmpeg_writer {
 public:
  ffmpeg_writer(const std::string &out, const std::string &wav, int scale, const std::string &preset) {
    const std::string size = std::to_string(320 * scale) + "x" + std::to_string(240 * scale);
    // Paths go through the file: protocol so that no name is taken for an
    // option or another protocol.
    const std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", "25",
        "-i", "pipe:0", "-i", "file:" + wav, "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-preset", preset, "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "file:" + out};
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    int rc = posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) fail(std::string("cannot start ffmpeg: ") + std::strerror(rc));
    fp_ = fdopen(fds[1], "wb");
  }
  void frame(const std::vector<uint8_t> &rgb) {
    if (std::fwrite(rgb.data(), 1, rgb.size(), fp_) != rgb.size()) broken_ = true;
  }
  bool finish() {
    if (std::fclose(fp_) != 0) broken_ = true;
    int status = 0;
    waitpid(pid_, &status, 0);
    return !broken_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = 0;
  FILE *fp_ = nullptr;
  bool broken_ = false;
};

// Digits 0-9 in 5x7 pixels, one byte per row, bit 4 leftmost.
const uint8_t digit_font[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},     {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},    {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},      {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12}};

// A grid of half-size screens, each with its position written below it.
class contact_sheet {
 public:
  static constexpr int cols = 4, thumb_w = 160, thumb_h = 120, label_h = 14, pad = 4;
  static constexpr int cell_w = thumb_w + pad, cell_h = thumb_h + label_h;
  explicit contact_sheet(size_t count)
      : rows_(int((count + cols - 1) / cols)),
        width_(cols * cell_w + pad),
        rgb_(size_t(width_) * (rows_ * cell_h + pad) * 3, 40) {}
  void add(size_t index, int32_t position, const capture_screen &s) {
    const int x0 = pad + int(index % cols) * cell_w, y0 = pad + int(index / cols) * cell_h;
    for (int y = 0; y < thumb_h; y++)
      for (int x = 0; x < thumb_w; x++) {
        uint32_t sum[3] = {0, 0, 0};  // 2x2 average
        for (int k = 0; k < 4; k++) {
          uint8_t c[3];
          rgb565_to_rgb(s.pixels[(2 * y + k / 2) * 320 + 2 * x + k % 2], c);
          for (int j = 0; j < 3; j++) sum[j] += c[j];
        }
        uint8_t *p = &rgb_[(size_t(y0 + y) * width_ + x0 + x) * 3];
        for (int j = 0; j < 3; j++) p[j] = uint8_t(sum[j] / 4);
      }
    const std::string text = std::to_string(position);
    for (size_t i = 0; i < text.size(); i++)
      for (int r = 0; r < 7; r++)
        for (int c = 0; c < 5; c++)
          if (digit_font[text[i] - '0'][r] & (16 >> c)) {
            uint8_t *p = &rgb_[(size_t(y0 + thumb_h + 4 + r) * width_ + x0 + int(i) * 7 + c) * 3];
            p[0] = 255, p[1] = 220, p[2] = 90;
          }
  }
  std::string save(const std::string &path) const {
    return write_png(path, rgb_.data(), width_, rows_ * cell_h + pad);
  }

 private:
  int rows_, width_;
  std::vector<uint8_t> rgb_;
};

// Progress on stderr: a bar redrawn every second of the demo on a terminal;
// otherwise, for long work (lines = true), one line at every tenth of the
// frames. With --video the frames wait for the encoder, so this is the
// encoding's progress too.
class progress {
 public:
  progress(size_t total, bool lines) : total_(total), tty_(isatty(2)), lines_(lines), start_(clock::now()) {}
  void update(size_t done, int32_t position) {
    const double secs = std::chrono::duration<double>(clock::now() - start_).count();
    const double speed = secs > 0 ? done / double(capture_fps) / secs : 0;
    if (!tty_) {
      if (!lines_) return;
      if (done * 10 / total_ != (done - 1) * 10 / total_)
        std::fprintf(stderr, "ulvenrak-capture: %3zu %% of the frames, position %d, %.0fx real time\n",
                     done * 100 / total_, position, speed);
      return;
    }
    if (done % 25 != 0 && done != total_) return;
    const int filled = int(30 * done / total_);
    std::fprintf(stderr, "\r[%-30s] frame %zu/%zu  position %4d  %.0fx real time ",
                 std::string(size_t(filled), '#').c_str(), done, total_, position, speed);
    if (done == total_) std::fputc('\n', stderr);
  }

 private:
  using clock = std::chrono::steady_clock;
  size_t total_;
  bool tty_, lines_;
  clock::time_point start_;
};

std::string temp_wav() {
  const char *dir = std::getenv("TMPDIR");
  std::string t = std::string(dir && *dir ? dir : "/tmp") + "/ulvenrak-capture-XXXXXX.wav";
  int fd = mkstemps(t.data(), 4);
  if (fd < 0) fail("cannot make a temporary file: " + std::string(std::strerror(errno)));
  close(fd);
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  options o = parse(argc, argv);
  if (!o.video.empty() && !on_path("ffmpeg"))
    fail("--video needs the ffmpeg program, which is not installed; on Debian: sudo apt-get install ffmpeg "
         "(or use --y4m and --wav)");
  for (const std::string *p : {&o.video, &o.y4m, &o.wav, &o.sheet}) check_writable(*p);
  if (o.raw != "-") check_writable(o.raw);
  for (const frame_request &f : o.frames) check_writable(f.path);

  const std::string err = capture_setup();
  if (!err.empty()) fail(err);

  capture_sound sound;
  if (!render_sound(sound, demo_end_position, size_t(30) * 60 * capture_fps))
    fail("data/tehas2.mod: the song does not reach position 2548 within 30 minutes");

  if (!o.wav.empty()) {
    const std::string e = write_wav(o.wav, sound.samples.data(), sound.samples.size());
    if (!e.empty()) fail("cannot write " + o.wav + ": " + e);
  }

  std::string video_wav;
  std::unique_ptr<ffmpeg_writer> video;
  if (!o.video.empty()) {
    video_wav = temp_wav();
    const std::string e = write_wav(video_wav, sound.samples.data(), sound.samples.size());
    if (!e.empty()) fail("cannot write " + video_wav + ": " + e);
    signal(SIGPIPE, SIG_IGN);
    video = std::make_unique<ffmpeg_writer>(o.video, video_wav, o.scale, o.preset);
  }
  std::unique_ptr<y4m_thread> y4m;
  if (!o.y4m.empty()) y4m = std::make_unique<y4m_thread>(o.y4m, o.scale);

  // Which frame each picture output takes: the first whose position is at
  // least the one asked for.
  auto first_frame_at = [&](int32_t pos) {
    for (size_t k = 0; k < sound.positions.size(); k++)
      if (sound.positions[k] >= pos) return k;
    return sound.positions.size() - 1;
  };
  std::vector<size_t> frame_of;
  for (const frame_request &f : o.frames) frame_of.push_back(first_frame_at(f.position));
  const size_t sheet_count = sizeof sheet_positions / sizeof sheet_positions[0];
  std::vector<size_t> sheet_frame;
  for (int32_t pos : sheet_positions) sheet_frame.push_back(first_frame_at(pos));
  contact_sheet sheet(sheet_count);

  std::unique_ptr<raw_sink> raw;
  if (!o.raw.empty() || o.digest) {
    raw = std::make_unique<raw_sink>(o.raw, o.digest);
    if (!raw->ok()) fail(raw->error());
  }

  const bool pictures = video || y4m || raw || !o.frames.empty() || !o.sheet.empty();
  progress bar(sound.positions.size(), video != nullptr);
  std::vector<uint8_t> rgb;
  bool failed = false;
  if (pictures) render_frames(sound, [&](size_t k, const capture_screen &s) {
    if (video) {
      screen_rgb(s, o.scale, rgb);
      video->frame(rgb);
    }
    if (y4m) y4m->frame(s);
    if (raw) raw->frame(sound, k);
    for (size_t i = 0; i < o.frames.size(); i++)
      if (frame_of[i] == k) {
        screen_rgb(s, 1, rgb);
        const std::string e = write_png(o.frames[i].path, rgb.data(), 320, 240);
        if (!e.empty()) std::fprintf(stderr, "ulvenrak-capture: cannot write %s: %s\n", o.frames[i].path.c_str(), e.c_str()), failed = true;
      }
    if (!o.sheet.empty())
      for (size_t i = 0; i < sheet_count; i++)
        if (sheet_frame[i] == k) sheet.add(i, sound.positions[k], s);
    bar.update(k + 1, sound.positions[k]);
  });

  if (y4m) y4m->close();
  if (raw) {
    if (!raw->finish()) fail(raw->error());
    if (o.digest) std::printf("%s\n", raw->digest().c_str());
  }
  if (!o.sheet.empty()) {
    const std::string e = sheet.save(o.sheet);
    if (!e.empty()) fail("cannot write " + o.sheet + ": " + e);
  }
  if (video) {
    std::fprintf(stderr, "ulvenrak-capture: finishing %s\n", o.video.c_str());
    const bool ok = video->finish();
    std::remove(video_wav.c_str());
    if (!ok) fail("ffmpeg failed to write " + o.video);
  }
  return failed ? 1 : 0;
}
