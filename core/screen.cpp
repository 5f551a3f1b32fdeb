#include "core/screen.h"

#include <algorithm>
#include <cstring>

#include "core/timeline.h"

screen_target screen_target_of(SDL_Surface *surface, int32_t scale) {
  const SDL_PixelFormat *f = surface->format;
  screen_target target{surface->pixels, surface->pitch, f->Rmask, f->Gmask, f->Bmask};
  target.bytes_per_pixel = f->BytesPerPixel;
  // The largest scale up to the one asked for that fits the surface; 0 when
  // not even 320x240 fits, and then nothing is drawn.
  target.scale = std::min({scale, surface->w / screen_width, surface->h / screen_height});
  if (target.scale < 1) {
    target.scale = 0;
    return target;
  }
  target.left = (surface->w - screen_width * target.scale) / 2;  // centred, in pixels
  target.top = (surface->h - screen_height * target.scale) / 2;
  return target;
}

void clear_screen(SDL_Surface *surface) {
  SDL_LockSurface(surface);
  uint8_t *row = static_cast<uint8_t *>(surface->pixels);
  const size_t row_bytes = size_t(surface->w) * surface->format->BytesPerPixel;
  for (int y = 0; y < surface->h; y++, row += surface->pitch) std::memset(row, 0, row_bytes);
  SDL_UnlockSurface(surface);
}

void present(SDL_Surface *surface, int32_t scale) {
  SDL_LockSurface(surface);  // result ignored: a failed lock only costs this picture
  const screen_target target = screen_target_of(surface, scale);
  // The palette is rebuilt in the surface's format on every pass, so palette
  // switches cost nothing.
  if (target.scale == 0) {
    // A surface smaller than the screen: nothing to draw into.
  } else if (target.bytes_per_pixel == 2) {
    uint16_t pal[256];
    palette_for_target(target, pal);
    convert_buffer(shown_buffer, target, pal);
  } else if (target.bytes_per_pixel == 4) {
    uint32_t pal[256];
    palette_for_target(target, pal);
    convert_buffer(shown_buffer, target, pal);
  }
  SDL_UnlockSurface(surface);
  SDL_Flip(surface);
}
