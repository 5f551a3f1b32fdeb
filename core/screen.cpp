#include "core/screen.h"

#include <cstring>

#include "core/timeline.h"

screen_target screen_target_of(SDL_Surface *surface) {
  const SDL_PixelFormat *f = surface->format;
  return {surface->pixels, surface->pitch, f->Rmask, f->Gmask, f->Bmask};
}

void clear_screen(SDL_Surface *surface) {
  SDL_LockSurface(surface);
  uint8_t *row = static_cast<uint8_t *>(surface->pixels);
  for (int y = 0; y < screen_height; y++, row += surface->pitch) std::memset(row, 0, screen_width * 2);
  SDL_UnlockSurface(surface);
}

void present(SDL_Surface *surface) {
  SDL_LockSurface(surface);  // result ignored: a failed lock only costs this picture
  const screen_target target = screen_target_of(surface);
  uint16_t pal[256];
  palette_for_target(target, pal);  // 256 entries a pass: palette switches cost nothing
  convert_buffer(shown_buffer, target, pal);
  SDL_UnlockSurface(surface);
  SDL_Flip(surface);
}
