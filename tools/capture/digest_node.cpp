// stream_sha256 through node's crypto module (the build that runs under
// node); each digest is a Hash object kept in a table on the JS side.
#include <emscripten.h>

#include "tools/capture/digest.h"

// clang-format off
EM_JS(int, ulv_hash_new, (), {
  if (!Module.ulvHashes) Module.ulvHashes = [];
  Module.ulvHashes.push(require('crypto').createHash('sha256'));
  return Module.ulvHashes.length - 1;
});
EM_JS(void, ulv_hash_update, (int id, const uint8_t *data, size_t size), {
  Module.ulvHashes[id].update(HEAPU8.subarray(data, data + size));
});
EM_JS(void, ulv_hash_finish, (int id, char *out), {
  stringToUTF8(Module.ulvHashes[id].digest('hex'), out, 65);
  Module.ulvHashes[id] = null;
});
// clang-format on

struct stream_sha256::state {
  int id;
};

stream_sha256::stream_sha256() : state_(std::make_unique<state>(state{ulv_hash_new()})) {}
stream_sha256::~stream_sha256() = default;

void stream_sha256::update(const uint8_t *data, size_t size) { ulv_hash_update(state_->id, data, size); }

std::string stream_sha256::finish() {
  char hex[65];
  ulv_hash_finish(state_->id, hex);
  return std::string(hex, 64);
}
