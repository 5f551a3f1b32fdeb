// The uncompressed video output: YUV4MPEG2 frames converted and written on a
// thread of their own.
#pragma once
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/palette.h"
#include "tools/capture/fail.h"
#include "tools/capture/render.h"

// YUV4MPEG2 writer, 4:2:0, BT.601 limited range.
class y4m_writer {
 public:
  // Writes to the file `path`, called `name` in messages (the output it will
  // become); a file that cannot be opened ends the program with a message.
  y4m_writer(const std::string &path, const std::string &name, int scale)
      : y4m_writer(open_or_fail(path, name), name, scale) {}
  // Writes to an open stream (the pipe to an encoder), called `name` in
  // messages, and closes it at the end.
  y4m_writer(FILE *fp, const std::string &name, int scale) : fp_(fp), scale_(scale) {
    std::setvbuf(fp_, nullptr, _IOFBF, 1 << 20);
    std::fprintf(fp_, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", 320 * scale, 240 * scale);
    path_ = name;
    for (int x = 0; x < 160 * scale; x++) chroma_col_.push_back(2 * x / scale);
  }
  // One frame from its 8-bit picture and palette: each palette entry's
  // RGB565 colour converted once a frame, the border black (RGB565 0), as
  // the screen shows it.
  void frame(const capture_picture &pic) {
    uint8_t y_of[256], u_of[256], v_of[256], border_y, border_u, border_v;
    for (int i = 0; i < 256; i++) yuv_of(pic.palette[i], y_of[i], u_of[i], v_of[i]);
    yuv_of(0, border_y, border_u, border_v);
    const int w = 320 * scale_, h = 240 * scale_, cw = w / 2, ch = h / 2;
    plane_.resize(size_t(w) * h + 2 * size_t(cw) * ch);
    uint8_t *yp = plane_.data(), *up = yp + size_t(w) * h, *vp = up + size_t(cw) * ch;
    // Luma: one screen row widened to w, then repeated for scale rows.
    for (int y = 0; y < 240; y++) {
      uint8_t *row = yp + size_t(y) * scale_ * w;
      const uint8_t *src = picture_row(pic, y);
      if (src == nullptr)
        std::memset(row, border_y, size_t(w));
      else if (scale_ == 1)
        luma_row<1>(src, y_of, row);
      else if (scale_ == 2)
        luma_row<2>(src, y_of, row);
      else
        for (int x = 0, o = 0; x < 320; x++)
          for (int k = 0; k < scale_; k++) row[o++] = y_of[src[x]];
      for (int k = 1; k < scale_; k++) std::memcpy(row + size_t(k) * w, row, size_t(w));
    }
    // Chroma: the screen pixel under the top-left of each 2x2 block.
    const int *col = chroma_col_.data();
    for (int y = 0; y < ch; y++) {
      const uint8_t *src = picture_row(pic, 2 * y / scale_);
      uint8_t *u = up + size_t(y) * cw, *v = vp + size_t(y) * cw;
      if (src == nullptr) {
        std::memset(u, border_u, size_t(cw));
        std::memset(v, border_v, size_t(cw));
        continue;
      }
      for (int x = 0; x < cw; x++) {
        const uint8_t i = src[col[x]];
        u[x] = u_of[i];
        v[x] = v_of[i];
      }
    }
    std::fputs("FRAME\n", fp_);
    std::fwrite(plane_.data(), 1, plane_.size(), fp_);
  }
  y4m_writer(const y4m_writer &) = delete;
  y4m_writer &operator=(const y4m_writer &) = delete;
  // Closes an output that was not finished.
  ~y4m_writer() {
    if (fp_) std::fclose(fp_);
  }
  // Flushes and closes the output; false when any write failed (errno
  // says why).
  bool finish() {
    const bool failed = std::fflush(fp_) != 0 || std::ferror(fp_) != 0;
    const int saved = errno;
    FILE *fp = fp_;
    fp_ = nullptr;
    if (std::fclose(fp) != 0 || failed) {
      if (failed) errno = saved;
      return false;
    }
    return true;
  }
  void close() {
    if (!finish()) fail("cannot write " + path_ + ": " + std::strerror(errno));
  }

 private:
  static FILE *open_or_fail(const std::string &path, const std::string &name) {
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp) fail("cannot write " + name + ": " + std::strerror(errno));
    return fp;
  }
  // BT.601 limited-range Y, U and V of an RGB565 colour.
  static void yuv_of(uint16_t p, uint8_t &y, uint8_t &u, uint8_t &v) {
    uint8_t c[3];
    rgb565_to_rgb(p, c);
    const double r = c[0], g = c[1], b = c[2];
    y = uint8_t(16.5 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
    u = uint8_t(128.5 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
    v = uint8_t(128.5 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
  }
  // The picture's row at screen row y, null on the border.
  static const uint8_t *picture_row(const capture_picture &pic, int y) {
    if (y < picture_top || y >= picture_top + picture_rows) return nullptr;
    return &pic.pixels[(y - picture_top) * 320];
  }
  // One picture row of 320 pixels as luma, each pixel S times.
  template <int S>
  static void luma_row(const uint8_t *src, const uint8_t *y_of, uint8_t *row) {
    static_assert(320 % 4 == 0);
    for (int x = 0; x < 320; x += 4) {  // unrolled by 4
      const uint8_t a = y_of[src[x]], b = y_of[src[x + 1]], c = y_of[src[x + 2]], d = y_of[src[x + 3]];
      for (int k = 0; k < S; k++) {
        row[S * x + k] = a;
        row[S * (x + 1) + k] = b;
        row[S * (x + 2) + k] = c;
        row[S * (x + 3) + k] = d;
      }
    }
  }

  FILE *fp_;
  int scale_;
  std::string path_;
  std::vector<uint8_t> plane_;
  std::vector<int> chroma_col_;  // screen column of each chroma sample
};

// Runs a y4m_writer on a thread of its own, so that converting and writing
// the frames overlaps with computing the next ones. Frames keep their order;
// the output is the same bytes as without the thread.
class y4m_thread {
 public:
  y4m_thread(const std::string &path, const std::string &name, int scale)
      : writer_(std::make_unique<y4m_writer>(path, name, scale)), thread_([this] { run(); }) {}
  y4m_thread(FILE *fp, const std::string &name, int scale)
      : writer_(std::make_unique<y4m_writer>(fp, name, scale)), thread_([this] { run(); }) {}
  // Queues the frame the capture has just computed (frames_picture),
  // waiting while the ring is full.
  void frame() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ < ring_.size(); });
    const size_t slot = (first_ + queued_) % ring_.size();
    lock.unlock();
    frames_picture(ring_[slot]);  // a free slot: the writer does not read it
    lock.lock();
    queued_++;
    ready_.notify_one();
  }
  y4m_thread(const y4m_thread &) = delete;
  y4m_thread &operator=(const y4m_thread &) = delete;
  // Without finish or close (a run that stops early): writes the queued
  // frames, stops the thread and closes the output, reporting nothing.
  ~y4m_thread() {
    if (thread_.joinable()) drain();
  }
  // Writes the queued frames and closes the output: false when a write
  // failed.
  bool finish() {
    drain();
    return writer_->finish();
  }
  // The same; a failed write ends the program with a message.
  void close() {
    drain();
    writer_->close();
  }

 private:
  // Lets the writer finish the queued frames and waits for it.
  void drain() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      ready_.notify_one();
    }
    thread_.join();
  }
  // The writer takes the oldest queued slot, writes it in place and only
  // then frees it: one producer, one consumer, no copies.
  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return queued_ > 0 || done_; });
      if (queued_ == 0) return;
      const capture_picture &pic = ring_[first_];
      lock.unlock();
      writer_->frame(pic);
      lock.lock();
      first_ = (first_ + 1) % ring_.size();
      queued_--;
      room_.notify_one();
    }
  }
  std::unique_ptr<y4m_writer> writer_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<capture_picture> ring_ = std::vector<capture_picture>(16);  // frames in flight
  size_t first_ = 0, queued_ = 0;                                         // oldest queued slot, slots queued
  bool done_ = false;
  std::thread thread_;
};
