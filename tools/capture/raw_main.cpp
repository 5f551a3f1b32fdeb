// ulvenrak-capture for builds without the file writers (the node build): the
// render loop alone, with --raw and --digest, run from the folder that holds
// data/. The same stream and digest as the full tool.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/timeline.h"
#include "tools/capture/raw.h"
#include "tools/capture/render.h"

namespace {

const char *const usage =
    "Usage: ulvenrak-capture [--raw OUT] [--digest]\n"
    "Renders the demo offline, frame-exact, from the folder that holds data/.\n"
    "\n"
    "  --raw OUT   every frame's 8-bit picture, then its sound (- for stdout)\n"
    "  --digest    print the SHA-256 of the --raw stream (with or without --raw)\n"
    "  -h, --help  this text\n";

int fail(const std::string &message, int status = 1) {
  std::fprintf(stderr, "ulvenrak-capture: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'ulvenrak-capture --help'.\n");
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  std::string raw_path;
  bool digest = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(usage, stdout);
      std::fflush(stdout);
      return 0;
    } else if (a == "--raw" && i + 1 < argc) {
      raw_path = argv[++i];
    } else if (a == "--digest") {
      digest = true;
    } else {
      return fail(a == "--raw" ? "--raw needs a value" : "unknown option '" + a + "'", 2);
    }
  }
  if (raw_path.empty() && !digest) return fail("nothing to do: give --raw or --digest", 2);
  if (raw_path == "-" && digest) return fail("--digest prints on standard output: use it without --raw -", 2);

  raw_sink raw(raw_path, digest);
  if (!raw.ok()) return fail(raw.error());
  const std::string err = capture_setup();
  if (!err.empty()) return fail(err);
  capture_sound sound;
  if (!render_sound(sound, demo_end_position, size_t(30) * 60 * capture_fps))
    return fail("data/tehas2.mod: the song does not reach position 2548 within 30 minutes");
  render_pictures(sound, [&](size_t k) { raw.frame(sound, k); });
  if (!raw.finish()) return fail(raw.error());
  if (digest) std::printf("%s\n", raw.digest().c_str());
  std::fflush(stdout);  // not flushed at exit by every runtime
  return 0;
}
