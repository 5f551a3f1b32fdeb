// The readings of a module and their one factory (see reading.h): what each
// reading needs set up before it plays, side by side.
#include "music/reading.h"

#include "base/rng.h"
#include "music/demo_player.h"
#include "music/demo_reading.h"
#include "music/heard_server.h"
#include "music/loader.h"
#include "music/mzx.h"
#include "music/songend.h"
#include "sound/amiga_mixer.h"
#include "sound/mixer.h"
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
namespace {
parsed_module parsed;  // the protracker reading's view of the module it plays
}  // namespace

const char *reading_name(reading_kind kind) { return kind == reading_kind::demo ? "demo" : "protracker"; }

made_reading make_reading(uint8_t *module, size_t size, const reading_setup &how) {
  if (how.kind == reading_kind::demo) {
    mzx_init_nodevice();  // the mixer's hooks, its voices and slots emptied, main volume 64
    mzx_reset();          // 50 ticks per second, no carry
    ulv_rand_reset();     // the same random waveform on every load
    if (!mzx_get(module, size)) return {nullptr, pt_errorstr};
    return {&demo_reading(), ""};
  }
  // The protracker reading parses the module for its own replayer; the
  // demo's loader, hooks and mixer take no part.
  const char *error = parse_module(module, size, parsed);
  if (*error != 0) return {nullptr, error};
  protracker_init(parsed, how.rules, how.timer_tick, how.rate);  // every voice off
  amiga_set_layout(how.separation, how.linear);
  return {&protracker_reading(), ""};
}

void music_reset() {
  pt_loader_reset();
  pt_reset();
  mzx_reset();
  protracker_reset();
  song_end_restart(6, 0);
  ulv_rand_reset();
  sd_mix_reset_all();
  amiga_reset_all();
  sd_reset_table();
  heard_server_stop();  // also forgets its words
}
