#include "tools/capture/render.h"

#include <cstring>

#include "core/data.h"
#include "core/palette.h"
#include "core/showing.h"
#include "core/timeline.h"
#include "music/loader.h"
#include "music/mzx.h"

namespace {

timeline_state frame_state;   // the live loop's timeline state
int32_t frame_time;           // demo_time of the last frame, 20 ms units
capture_screen screen;        // cleared once, like the live screen
bool screen_current = false;  // screen holds the last computed frame

}  // namespace

std::string capture_setup() {
  if (showing_load() != 0) return "Problem loading datas";
  // No device: the mixer alone at 44100 Hz; mzx_rate 50, as mzx_start(50) sets it.
  if (!showing_begin(false)) return std::string("data/tehas2.mod: ") + pt_errorstr;
  return "";
}

bool render_sound(capture_sound &out, int32_t end_position, size_t max_frames) {
  // A callback for 0 samples runs the first tick, so the position read
  // before each frame is that of the tick starting at the frame's first
  // sample; a frame of two whole ticks then ends with the next tick run.
  uint8_t none[2];
  mix_newhand(nullptr, none, 0);
  for (size_t k = 0; k < max_frames; k++) {
    const int32_t p = mzx_position();
    out.positions.push_back(p);
    const size_t at = out.samples.size();
    out.samples.resize(at + samples_per_frame);
    mix_newhand(nullptr, reinterpret_cast<uint8_t *>(out.samples.data() + at), samples_per_frame * 2);
    if (p >= end_position) return true;
  }
  return false;
}

void frames_begin() {
  // The effects' own state, the work buffers and the palette as at the
  // start of a showing; with the random sequence where capture_setup left
  // it, a replay after a second setup in one process starts like the first.
  showing_picture_reset();
  frame_state = timeline_state{};
  frame_time = 0;
  std::memset(screen.pixels, 0, sizeof screen.pixels);
  screen_current = false;
}

void frames_compute(int32_t position) {
  frame_time += 2;  // 40 ms a frame
  compute_frame(frame_state, position, frame_time, frame_video_steps(frame_state, frame_time));
  screen_current = false;
}

const capture_screen &frames_screen() {
  if (!screen_current) {
    const screen_target target{screen.pixels, screen_width * 2, 0xF800, 0x07E0, 0x001F};
    convert_buffer(shown_buffer, target, screen_palette);
    screen_current = true;
  }
  return screen;
}

const capture_screen &frames_next(int32_t position) {
  frames_compute(position);
  return frames_screen();
}

void frames_picture(capture_picture &out) {
  std::memcpy(out.pixels, shown_buffer, sizeof out.pixels);
  std::memcpy(out.palette, screen_palette, sizeof out.palette);
}

void rgb565_to_rgb(uint16_t p, uint8_t rgb[3]) {
  const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  rgb[0] = uint8_t(r << 3 | r >> 2);
  rgb[1] = uint8_t(g << 2 | g >> 4);
  rgb[2] = uint8_t(b << 3 | b >> 2);
}

void screen_rgb(const capture_screen &s, int scale, std::vector<uint8_t> &out) {
  const int w = 320 * scale;
  out.resize(size_t(w) * 240 * scale * 3);
  for (int y = 0; y < 240; y++) {
    uint8_t *row = &out[size_t(y) * scale * w * 3];
    for (int x = 0; x < 320; x++) {
      uint8_t rgb[3];
      rgb565_to_rgb(s.pixels[y * 320 + x], rgb);
      for (int k = 0; k < scale; k++) std::memcpy(row + (size_t(x) * scale + k) * 3, rgb, 3);
    }
    for (int k = 1; k < scale; k++) std::memcpy(row + size_t(k) * w * 3, row, size_t(w) * 3);
  }
}
