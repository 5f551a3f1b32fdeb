// Every test program runs headless: SDL gets its dummy video and audio
// drivers unless the run names others (classic SDL 1.2 would otherwise pick a
// text-mode video driver without a display).
#include <cstdlib>

namespace {

const int headless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return 0;
}();

}  // namespace
