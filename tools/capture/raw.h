// The raw output of a capture: everything the engine computes, frame after
// frame, for comparing builds byte for byte (natively and under node).
//
// Layout, for each captured frame k in order, with nothing before, between
// or after the frames:
//   picture_size (61440) bytes: the 8-bit picture the frame shows, 192 rows
//                               of 320 grey levels, top row first (the
//                               shown work buffer, before the palette);
//   samples_per_frame (1764) samples: the frame's sound, 44100 Hz mono,
//                               signed 16-bit little-endian (3528 bytes).
// So a frame is raw_frame_bytes (64968) bytes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "core/timeline.h"
#include "tools/capture/digest.h"
#include "tools/capture/render.h"

constexpr size_t raw_frame_bytes = picture_size + samples_per_frame * 2;

// Writes the raw stream to a file ("-" for standard output) and/or hashes it.
class raw_sink {
 public:
  // `path` empty: no file; `digest` false: no hash. Fails (message in
  // error()) when the file cannot be created. Messages call the file `name`
  // (`path` when `name` is empty).
  raw_sink(const std::string &path, bool digest, const std::string &name = "");
  ~raw_sink();
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }
  // Frame k: call from render_frames' show(k, ...), when shown_buffer holds
  // frame k's picture.
  void frame(const capture_sound &sound, size_t k);
  // Flushes and closes the file. False (message in error()) on a write error.
  bool finish();
  // The SHA-256 of the whole stream as 64 lower-case hex digits (after
  // finish, with digest true).
  const std::string &digest() const { return hex_; }

 private:
  void put(const uint8_t *data, size_t size);
  std::string path_, error_, hex_;
  FILE *fp_ = nullptr;
  std::unique_ptr<stream_sha256> hash_;
};
