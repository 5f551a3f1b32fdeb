// Where modplay's renders go: a WAV file, a WAV stream (a pipe, a device or
// standard output), or raw samples, one file's render after another.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Signed 16-bit, interleaved when stereo, at `rate` Hz.
struct render_output {
  std::string name;        // as given; "-" is standard output
  bool raw = false;        // headerless samples, little-endian
  int rate = 44100;        // Hz
  int channels = 1;        // 1 or 2
  SNDFILE *wav = nullptr;  // a WAV file that can be rewound: libsndfile fills in its sizes at the end
  FILE *stream = nullptr;  // raw, or a WAV stream: its sizes written first
  bool counted = false;    // a WAV stream: its header promised `promised` frames
  int64_t promised = 0;    // frames the header of a WAV stream gives
  int64_t written = 0;     // frames written so far
  bool on_stdout = false;  // writes to standard output: messages go to stderr
  std::string error;       // why the last call failed
};

// True when a WAV to `name` has to state its sizes before its samples:
// standard output ("-"), a pipe, a socket or a device.
bool needs_counted_wav(const std::string &name);

// Opens `name` for a render: raw, or a WAV. A WAV stream (needs_counted_wav)
// gets its 44-byte header now, stating `frames` frames (the renders to come,
// counted in advance); a WAV file states them when it is closed. Returns
// false with the reason in out.error.
bool open_output(render_output &out, const std::string &name, bool raw, int rate, int channels,
                 int64_t frames);
// Appends `frames` frames. A WAV stream takes no more than its header
// promised. Returns false when writing failed (out.error says why).
bool write_output(render_output &out, const int16_t *samples, int64_t frames);
// Finishes the output: a WAV stream short of its promise is filled with
// silence, so that what follows its header always matches it. Returns false
// when that fails.
bool close_output(render_output &out);

// The 44-byte header of a 16-bit PCM WAV with `frames` frames: RIFF and data
// sizes in bytes, or 0xFFFFFFFF where they do not fit in 32 bits (the
// convention of WAV streams of unknown length).
void wav_header(uint8_t *to, int rate, int channels, int64_t frames);
