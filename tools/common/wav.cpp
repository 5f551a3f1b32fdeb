/*
 * Moves 16-bit samples between memory and WAV files through libsndfile, mixing down to mono on
 * reading.
 */
#include "tools/common/wav.h"

SNDFILE *open_wav_for_writing(const std::string &path, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  return sf_open(path.c_str(), SFM_WRITE, &info);
}

std::string write_wav(const std::string &path, const int16_t *samples, size_t count, int rate) {
  SNDFILE *f = open_wav_for_writing(path, rate);
  if (!f) return sf_strerror(nullptr);
  sf_count_t written = sf_write_short(f, samples, sf_count_t(count));
  // A short count means the write failed; its text is copied before sf_close frees the handle.
  std::string error = written == sf_count_t(count) ? "" : sf_strerror(f);
  if (sf_close(f) != 0 && error.empty()) error = "cannot finish the file";
  return error;
}

bool read_wav(const std::string &path, std::vector<int16_t> &samples, int &rate, std::string &error) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    error = sf_strerror(nullptr);
    return false;
  }
  // A frame holds one sample per channel, so 1000 stereo frames need 2000 values.
  std::vector<int16_t> frames(size_t(info.frames) * size_t(info.channels));
  sf_count_t got = sf_readf_short(f, frames.data(), info.frames);
  sf_close(f);
  samples.resize(size_t(got));
  for (sf_count_t i = 0; i < got; i++) {
    int32_t sum = 0;
    for (int c = 0; c < info.channels; c++) sum += frames[size_t(i) * size_t(info.channels) + size_t(c)];
    // The 32-bit sum has room for several full-scale channels, and the division truncates towards
    // zero: stereo -3 and -4 give -7 / 2 = -3.
    samples[size_t(i)] = int16_t(sum / info.channels);
  }
  rate = info.samplerate;
  return true;
}
