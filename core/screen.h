// The SDL side of the screen output.
#pragma once
#include <SDL.h>

#include "core/palette.h"

screen_target screen_target_of(SDL_Surface *surface);

// Clears all 240 rows of the surface to black (the border is never written again).
void clear_screen(SDL_Surface *surface);

// One conversion pass: shown_buffer through the current palette into rows
// 24-215, then flip.
void present(SDL_Surface *surface);
