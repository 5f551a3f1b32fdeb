// 44100 Hz mono 16-bit WAV files through libsndfile.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

// Opens `path` for writing 16-bit WAV at `rate` Hz, mono or with `channels`
// interleaved channels, for callers that write as they render
// (sf_write_short, then sf_close). Null on failure, with the reason in
// sf_strerror(nullptr).
SNDFILE *open_wav_for_writing(const std::string &path, int rate = 44100, int channels = 1);

// Writes `samples` to `path`. Returns an empty string on success, else the
// reason (libsndfile's text).
std::string write_wav(const std::string &path, const int16_t *samples, size_t count, int rate = 44100);

// Reads a mono or multi-channel 16-bit WAV; channels are averaged to mono.
// Returns false (with the reason in error) when the file cannot be read.
bool read_wav(const std::string &path, std::vector<int16_t> &samples, int &rate, std::string &error);
