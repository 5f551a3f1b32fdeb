// stream_sha256 through nettle.
#include <nettle/sha2.h>

#include "tools/capture/digest.h"

// Held by unique_ptr in digest.h, so only this file needs nettle's headers.
struct stream_sha256::state {
  sha256_ctx ctx;
};

stream_sha256::stream_sha256() : state_(std::make_unique<state>()) { sha256_init(&state_->ctx); }
stream_sha256::~stream_sha256() = default;

void stream_sha256::update(const uint8_t *data, size_t size) { sha256_update(&state_->ctx, size, data); }

std::string stream_sha256::finish() {
  uint8_t d[SHA256_DIGEST_SIZE];
  sha256_digest(&state_->ctx, sizeof d, d);
  static const char hexdigits[] = "0123456789abcdef";
  std::string out;
  // The high nibble goes first: byte 0x3A becomes the characters 3 and a, and the 32 bytes give 64
  // digits.
  for (uint8_t b : d) {
    out += hexdigits[b >> 4];
    out += hexdigits[b & 15];
  }
  return out;
}
