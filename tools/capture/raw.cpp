/*
 * Turns each captured frame into bytes, the picture and then its sound, and passes the same bytes
 * to a file, a hash or both. All of them go through put, which records the first write error and
 * carries on. The caller learns of it from finish, which also closes the file and completes the
 * hash.
 */
#include "tools/capture/raw.h"

#include <cerrno>
#include <cstring>

raw_sink::raw_sink(const std::string &path, bool digest, const std::string &name)
    : path_(name.empty() ? path : name) {
  if (digest) hash_ = std::make_unique<stream_sha256>();
  if (path.empty()) return;
  fp_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!fp_) {
    error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    return;
  }
  std::setvbuf(fp_, nullptr, _IOFBF, 1 << 20);
}

raw_sink::~raw_sink() {
  if (fp_ && fp_ != stdout) std::fclose(fp_);
}

void raw_sink::put(const uint8_t *data, size_t size) {
  if (fp_ && std::fwrite(data, 1, size, fp_) != size && error_.empty())
    error_ = "cannot write " + path_ + ": " + std::strerror(errno);
  if (hash_) hash_->update(data, size);
}

void raw_sink::frame(const capture_sound &sound, size_t k) {
  put(shown_buffer, picture_size);
  // Little-endian whatever the host's byte order.
  uint8_t le[samples_per_frame * 2];
  const int16_t *s = &sound.samples[k * samples_per_frame];
  for (int i = 0; i < samples_per_frame; i++) {
    // The unsigned copy keeps the bit pattern: -2 becomes 0xFFFE and is stored as FE, FF.
    const uint16_t v = uint16_t(s[i]);
    le[2 * i] = uint8_t(v & 0xFF);
    le[2 * i + 1] = uint8_t(v >> 8);
  }
  put(le, sizeof le);
}

bool raw_sink::finish() {
  if (fp_) {
    // Standard output is flushed here too: a runtime may not flush it at exit.
    const bool bad = fp_ == stdout ? std::fflush(fp_) != 0 : std::fclose(fp_) != 0;
    if (bad && error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    // Keeps the destructor from closing the file a second time.
    fp_ = nullptr;
  }
  if (hash_) hex_ = hash_->finish();
  return error_.empty();
}
