// The command line: "-w" and a program name ending in 'w' each toggle full
// screen.
#pragma once
#include <cstdint>

constexpr uint32_t video_flags_window = 0x00000001;      // SDL_HWSURFACE
constexpr uint32_t video_flags_fullscreen = 0x80000001;  // SDL_HWSURFACE | SDL_FULLSCREEN

uint32_t video_flags_for(int argc, const char *const *argv);
