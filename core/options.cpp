#include "core/options.h"

#include <cstring>

uint32_t video_flags_for(int argc, const char *const *argv) {
  bool fullscreen = false;
  // Exactly one argument "-w" toggles...
  if (argc == 2 && argv[1] && std::strcmp(argv[1], "-w") == 0) fullscreen = !fullscreen;
  // ...and so does a program name whose last character is 'w'.
  if (argc >= 1 && argv && argv[0]) {
    size_t n = std::strlen(argv[0]);
    if (n > 0 && argv[0][n - 1] == 'w') fullscreen = !fullscreen;
  }
  return fullscreen ? video_flags_fullscreen : video_flags_window;
}
