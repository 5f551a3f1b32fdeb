// 44100 Hz mono 16-bit WAV files through libsndfile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes the samples to path. Returns an empty string on success, else the
// reason (libsndfile's text).
std::string write_wav(const std::string &path, const int16_t *samples, size_t count,
                      int rate = 44100);

// Reads a mono or multi-channel 16-bit WAV; channels are averaged to mono.
// Returns false (with the reason in error) when the file cannot be read.
bool read_wav(const std::string &path, std::vector<int16_t> &samples, int &rate, std::string &error);
