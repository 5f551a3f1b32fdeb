// The demo reading behind the player interface (see demo_reading.h).
#include "music/demo_reading.h"

#include "music/demo_player.h"
#include "music/mzx.h"
#include "sound/mixer.h"

namespace {

class demo_adapter final : public module_replayer {
 public:
  int32_t tick() override {
    pt_play();
    return mzx_tick_samples();
  }
  // Mixing a tick in pieces gives the same samples as mixing it at once: the
  // voices change only in pt_play.
  void mix(int16_t *out, int frames, int) override { sd_mix_mono(out, frames, 1); }
  void playing_row(int32_t &pos, int32_t &row) const override { pt_playing_row(pos, row); }
  uint32_t rows_started() const override { return pt_rows_started(); }
  int32_t speed() const override { return pt_vbtempo; }
  int32_t tempo() const override { return 125; }  // its ticks last 882 samples whatever Fxx says
  void hold_speed(int32_t s) override { pt_vbtempo = s; }
  bool pattern_loop_active() const override { return pt_pattern_loop_active(); }
  void jump(int32_t pos) override { pt_jump(pos); }
};

}  // namespace

module_replayer &demo_reading() {
  static demo_adapter adapter;
  return adapter;
}
