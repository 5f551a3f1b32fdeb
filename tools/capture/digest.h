// SHA-256 of a byte stream, computed by a library at hand: nettle in the
// native build, node's crypto module in the build that runs under node.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class stream_sha256 {
 public:
  stream_sha256();
  ~stream_sha256();
  stream_sha256(const stream_sha256 &) = delete;
  stream_sha256 &operator=(const stream_sha256 &) = delete;
  void update(const uint8_t *data, size_t size);
  // Ends the stream: 64 lower-case hex digits. Call once.
  std::string finish();

 private:
  struct state;
  std::unique_ptr<state> state_;
};
