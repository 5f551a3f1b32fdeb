// Where modplay's renders go (see output.h).
#include "tools/modplay/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/common/wav.h"

namespace {
void put16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Writes `frames` frames to the stream, little-endian whatever the host.
bool put_samples(render_output &out, const int16_t *samples, int64_t frames) {
  uint8_t bytes[8192];
  // Counted in samples, not frames: a stereo frame is two. The buffer takes 4096 samples at a
  // time, so 5000 stereo frames go out as 4096, 4096 and 1808 samples.
  const size_t total = size_t(frames) * size_t(out.channels);
  for (size_t at = 0; at < total;) {
    const size_t n = std::min(total - at, sizeof bytes / 2);
    for (size_t k = 0; k < n; k++) put16(bytes + 2 * k, uint16_t(samples[at + k]));
    if (std::fwrite(bytes, 2, n, out.stream) != n) {
      out.error = std::strerror(errno);
      return false;
    }
    at += n;
  }
  return true;
}

// Compares device and inode rather than names, so a path to the file the shell redirected standard
// output to is recognised too. A name that does not exist yet gives false.
bool same_file_as_stdout(const std::string &name) {
  struct stat a, b;
  return stat(name.c_str(), &a) == 0 && fstat(STDOUT_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}
}  // namespace

bool needs_counted_wav(const std::string &name) {
  if (name == "-") return true;
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;  // a new file
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
}

void wav_header(uint8_t *to, int rate, int channels, int64_t frames) {
  const int64_t data = frames * channels * 2;
  // Both sizes test data + 36, so they switch to 0xFFFFFFFF together: 4294967258 data bytes still
  // fit, 4294967260 do not.
  const uint32_t data_size = data + 36 > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(data);
  // The RIFF size leaves out its own 8 bytes of id and size: 44 - 8 = 36 header bytes, plus the
  // data.
  const uint32_t riff_size = data + 36 > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(data + 36);
  std::copy_n("RIFF", 4, to);  // chunk ids: 4 bytes, no terminator
  put32(to + 4, riff_size);
  std::copy_n("WAVEfmt ", 8, to + 8);
  put32(to + 16, 16);  // fmt chunk size
  put16(to + 20, 1);   // PCM
  put16(to + 22, uint32_t(channels));
  put32(to + 24, uint32_t(rate));
  put32(to + 28, uint32_t(rate * channels * 2));  // bytes per second
  put16(to + 32, uint32_t(channels * 2));         // bytes per frame
  put16(to + 34, 16);                             // bits per sample
  std::copy_n("data", 4, to + 36);
  put32(to + 40, data_size);
}

bool open_output(render_output &out, const std::string &name, bool raw, int rate, int channels,
                 int64_t frames) {
  // Overwrites the old handles without closing them, so an output in use must go through
  // close_output first.
  out = render_output{};
  out.name = name;
  out.raw = raw;
  out.rate = rate;
  out.channels = channels;
  out.on_stdout = name == "-" || same_file_as_stdout(name);
  if (!raw && !needs_counted_wav(name)) {
    out.wav = open_wav_for_writing(name, rate, channels);
    if (!out.wav) out.error = sf_strerror(nullptr);
    // The file may have been made only now: check again what it is.
    out.on_stdout = out.on_stdout || same_file_as_stdout(name);
    return out.wav != nullptr;
  }
  out.stream = name == "-" ? stdout : std::fopen(name.c_str(), "wb");
  if (!out.stream) {
    out.error = std::strerror(errno);
    return false;
  }
  if (raw) return true;
  out.counted = true;
  out.promised = frames;
  uint8_t header[44];
  wav_header(header, rate, channels, frames);
  if (std::fwrite(header, 1, sizeof header, out.stream) != sizeof header) {
    out.error = std::strerror(errno);
    return false;
  }
  return true;
}

bool write_output(render_output &out, const int16_t *samples, int64_t frames) {
  if (out.wav) {
    // sf_write_short counts single samples, so frames are multiplied by the channels.
    const sf_count_t n = sf_count_t(frames) * out.channels;
    if (sf_write_short(out.wav, samples, n) != n) {
      out.error = sf_strerror(out.wav);
      return false;
    }
    out.written += frames;
    return true;
  }
  // Frames past the promise are dropped and the call still succeeds: with 1000 promised and 900
  // written, a block of 300 adds 100. Raw output has no limit.
  if (out.counted) frames = std::min(frames, out.promised - out.written);
  if (!put_samples(out, samples, frames)) return false;
  out.written += frames;
  return true;
}

bool close_output(render_output &out) {
  bool ok = true;
  if (out.wav) {
    if (sf_close(out.wav) != 0) {
      out.error = "cannot finish the file";
      ok = false;
    }
    out.wav = nullptr;
  }
  if (out.stream) {
    static const int16_t silence[4096] = {};
    while (ok && out.counted && out.written < out.promised) {
      // The silence buffer holds 4096 samples, or 2048 stereo frames: a stereo stream 5000 frames
      // short gets 2048, 2048 and 904.
      const int64_t n = std::min<int64_t>(out.promised - out.written, 4096 / out.channels);
      ok = put_samples(out, silence, n);
      out.written += n;
    }
    // stdio buffers writes, so a full disk or a closed pipe may show only here. Testing ok last
    // flushes even after a failure, yet keeps the first error's text.
    if (std::fflush(out.stream) != 0 && ok) {
      out.error = std::strerror(errno);
      ok = false;
    }
    // Standard output belongs to the process and stays open; the flush above is its last check.
    if (out.stream != stdout && std::fclose(out.stream) != 0 && ok) {
      out.error = std::strerror(errno);
      ok = false;
    }
    out.stream = nullptr;
  }
  return ok;
}
