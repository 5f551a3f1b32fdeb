// Offline rendering of the demo: the same frame function, effects, palette
// and audio callback as the live demo, with a simulated clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/palette.h"

constexpr int capture_fps = 25;
constexpr int samples_per_frame = 44100 / capture_fps;  // 1764 = two ticks of 882

// The sound of the whole demo and the song position of every output frame.
struct capture_sound {
  std::vector<int16_t> samples;    // 44100 Hz mono, samples_per_frame per frame
  std::vector<int32_t> positions;  // position of the tick heard at each frame's first sample
};

// Loads data/ from the working directory (showing_load) and begins a
// showing without a device (showing_begin): effects, mixer and player as at
// a fresh start. Call it before each replay (after data_reset on a second
// call). Returns an empty string or the reason for failure.
std::string capture_setup();

// Plays the song from its start until the first frame whose position is at
// least end_position (included), at most max_frames frames. Returns false
// when the song does not get there.
bool render_sound(capture_sound &out, int32_t end_position, size_t max_frames);

// The 320x240 RGB565 screen as the demo shows it, border included.
struct capture_screen {
  uint16_t pixels[240 * 320];
};

// A computed frame before the screen conversion: the 320x192 8-bit picture
// (shown at rows picture_top.. of the screen, black around it) and the
// RGB565 palette it is shown with.
struct capture_picture {
  uint8_t pixels[screen_width * picture_rows];
  uint16_t palette[256];
};

// Replays the frames: calls show(k, screen) for each frame k in order.
// Frame k is computed at demo_time 2 * (k + 1), 40 ms apart. The frames
// draw from the random generator: a second replay repeats the first only
// after a new capture_setup.
template <typename F>
void render_frames(const capture_sound &sound, F show);

// Replays the frames without converting them: calls show(k) for each frame
// k in order, which reads the frame through frames_screen (converted on the
// first call) or frames_picture.
template <typename F>
void render_pictures(const capture_sound &sound, F show);

// Internals of render_frames (one frame of the live loop).
void frames_begin();
void frames_compute(int32_t position);                // the next frame's picture and palette
const capture_screen &frames_screen();                // the frame converted to the screen
const capture_screen &frames_next(int32_t position);  // both
void frames_picture(capture_picture &out);            // a copy of the frame's picture and palette

template <typename F>
void render_pictures(const capture_sound &sound, F show) {
  frames_begin();
  for (size_t k = 0; k < sound.positions.size(); k++) {
    frames_compute(sound.positions[k]);
    show(k);
  }
}

template <typename F>
void render_frames(const capture_sound &sound, F show) {
  render_pictures(sound, [&](size_t k) { show(k, frames_screen()); });
}

// 8-bit RGB of an RGB565 pixel, each component widened with its top bits.
void rgb565_to_rgb(uint16_t p, uint8_t rgb[3]);

// RGB24 of the screen (for PNG files), each pixel enlarged to scale x scale.
void screen_rgb(const capture_screen &s, int scale, std::vector<uint8_t> &out);
