// The SDL side of the screen output.
#pragma once
#include <SDL.h>

#include "core/palette.h"

// The surface as a conversion target for the 320x240 screen enlarged `scale`
// times (1..8) and centred; a surface too small for that scale gets the
// largest that fits, and one smaller than 320x240 gets scale 0 (draw nothing).
screen_target screen_target_of(SDL_Surface *surface, int32_t scale = 1);

// Clears the whole surface to black (the border is never written again).
void clear_screen(SDL_Surface *surface);

// One conversion pass: shown_buffer through the current palette into screen
// rows 24-215, on 16-bit or 32-bit surfaces, then flip.
void present(SDL_Surface *surface, int32_t scale = 1);
