// What a player of whole modules (modplay) needs from a reading of a module,
// whichever replayer and mixer play it: the protracker reading's
// (protracker_reading.h) or the demo reading's (demo_reading.h). The player
// makes one with make_reading (reading.h) and then talks to it alone.
//
// Thread rules: every call on the thread that renders (SDL's audio thread
// under the device lock, or the renderer's own).
#pragma once
#include <cstdint>

#include "sound/mixing.h"  // output_rate: every reading's output, signed 16-bit

class module_replayer {
 public:
  virtual ~module_replayer() = default;
  // Plays one tick (its changes to the voices) and returns its length in
  // output samples.
  virtual int32_t tick() = 0;
  // Mixes the next `frames` output frames of the tick in progress into
  // `out`: `channels` 1 (mono) or 2 (left, right interleaved); the demo's
  // mixer is mono only.
  virtual void mix(int16_t *out, int frames, int channels) = 0;
  // The order position and row of the last tick (-1, -1 before the first,
  // and after jump() until the next tick).
  virtual void playing_row(int32_t &pos, int32_t &row) const = 0;
  // Rows entered so far, wrapping (a row that jumps to itself is entered
  // again; the ticks a row delay or speed 0 repeats enter none).
  virtual uint32_t rows_started() const = 0;
  // Ticks per row; 0 after F00.
  virtual int32_t speed() const = 0;
  // The tempo the ticks last by (a tick is 2.5 / tempo seconds), 32..255.
  virtual int32_t tempo() const = 0;
  // Plays on at speed s (1..31): the song-end check keeps a row that set
  // speed 0 at the speed before it.
  virtual void hold_speed(int32_t s) = 0;
  // True while a pattern loop (E6x) on some channel still has passes to play.
  virtual bool pattern_loop_active() const = 0;
  // Makes the next tick start row 0 of order position `pos` (0..127); pending
  // breaks, jumps and delays are dropped.
  virtual void jump(int32_t pos) = 0;
};
