// The demo's replayer: replay sequencer and channel effects. pt_play
// advances the module by one tick: row timing, then per channel the cell's
// sample and note on the first tick of a row and the effect's first-tick or
// other-tick handler. It talks to the mixer only through the sd_ hooks. pt_init runs on the main thread
// before the audio device is unpaused; pt_play only on the audio thread.
#include "music/demo_player.h"

#include <cstdlib>
#include <cstring>

#include "base/rng.h"
#include "music/loader.h"
#include "music/tables.h"
#include "sound/sd.h"

// ---- State ----------------------------------------------------------------
std::atomic<int32_t> pt_songpos;   // order position, -1 after pt_init
std::atomic<int32_t> pt_rowcount;  // row 0..63 (63 after pt_init)
std::atomic<int32_t> pt_position;  // pt_songpos x 100 + pt_rowcount, published after both
int32_t pt_vbcount;                // tick within the row
int32_t pt_vbtempo;                // speed, ticks per row; 0 stops the row timing
int32_t pt_bpmtempo = 125;         // tempo value of Fxx >= 32
int32_t pt_firstline;              // start row of the next order position (Dxy)

int32_t pt_cursample[32], pt_curvol[32], pt_curperiod[32], pt_curtarget[32], pt_curnote[32], pt_curfine[32],
    pt_pan[32], pt_pattdelay[32];
// Panning nibble per channel, 7 9 9 7 repeated; E8y rewrites it, pt_init
// does not restore it.
uint8_t pt_defaultpan[32] = {7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
                             7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7};

namespace {
const uint8_t *pt_lineptr;  // channel 0's cell of the current row
int32_t pt_linepos = -1;    // order position of the row pt_lineptr points to
int32_t pt_linerow = -1;    // and its row 0..63 (unlike pt_songpos and
                            // pt_rowcount, not rewritten by B, D and E6y)
uint32_t pt_rowserial;      // rows entered since program start (wraps)

int32_t pt_tporta[32];                          // tone-portamento speed (period units per tick)
int32_t pt_glissando[32];                       // E3y: non-zero rounds 3xx to notes
int32_t pt_vibc[32], pt_vibd[32], pt_vibs[32];  // vibrato position 0..63, depth, speed
int32_t pt_trmc[32], pt_trmd[32], pt_trms[32];  // tremolo position 0..63, 2 x depth, speed
int32_t pt_pattloopstart[32], pt_pattloop[32];  // E6y start row and counter

constexpr int32_t period_min = 27;    // smallest period of pt_periods
constexpr int32_t period_max = 3628;  // largest period of pt_periods

// One full cycle each, amplitude up to 255. The sine: the shared half cycle,
// then the same negated.
struct full_cycle {
  int16_t v[64];
};
constexpr full_cycle sine_cycle() {
  full_cycle c{};
  for (int k = 0; k < 32; k++) c.v[k] = sine_half[k], c.v[k + 32] = int16_t(-sine_half[k]);
  return c;
}
constexpr full_cycle pt_sine = sine_cycle();
const int16_t *const pt_sinetable = pt_sine.v;
constexpr int16_t pt_squaretable[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256};
int16_t pt_ramptable[64];  // 255 - 8k: 255 down to -249
int16_t pt_randtable[64];  // (ulv_rand() mod 511) - 256: -256..254
const int16_t *const pt_waveforms[4] = {pt_sinetable, pt_ramptable, pt_squaretable, pt_randtable};
const int16_t *pt_vibratotable = pt_sinetable;  // shared by every channel
const int16_t *pt_tremolotable = pt_sinetable;  // shared by every channel

constexpr uint8_t pt_defaultpan_start[4] = {7, 9, 9, 7};

// Period of note n on channel i's finetune row. n above 84 (arpeggio adds up
// to 15 to note 83) reads entry 84, the shortest period of the row (mended:
// the row has 85 entries).
int32_t note_period(int i, int32_t n) {
  if (n > pt_notes) n = pt_notes;
  return pt_periods[pt_curfine[i]][n];
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- Shared pieces of the handlers ----------------------------------------------
// Axy: up by x when the parameter is 16 or more (y ignored), else down by y.
void volume_slide(int i, int par) {
  if (par >= 16)
    pt_curvol[i] += par >> 4;
  else
    pt_curvol[i] -= par & 15;
  pt_curvol[i] = clamp(pt_curvol[i], 0, 64);
  sd_setvolume(pt_curvol[i]);
}

// Moves the period toward the target by the stored speed, stopping on it.
void tone_slide(int i) {
  int32_t &p = pt_curperiod[i];
  const int32_t target = pt_curtarget[i];
  if (p < target) {
    p += pt_tporta[i];
    if (p > target) p = target;
  } else if (p > target) {
    p -= pt_tporta[i];
    if (p < target) p = target;
  }
}

// The last entry of the row (85 entries, from the lowest pitch) that is at
// least p: the period rounded down in pitch to a note; the first entry when
// p lies above all of them. The entry before the first one below p.
int32_t glissando_period(int i, int32_t p) {
  const uint16_t *row = pt_periods[pt_curfine[i]];
  const int k = period_note(row, pt_notes + 1, p - 1) - 1;
  return row[k < 0 ? 0 : k];
}

// Sends the period plus the vibrato waveform; the period itself stays.
void vibrato(int i) {
  // Swing in periods: waveform (-256..255) x depth (0..15) / 127, truncated
  // toward 0; quirk: divided by 127 where ProTracker shifts by 7 (/128).
  const int32_t d = pt_vibratotable[pt_vibc[i]] * pt_vibd[i] / 127;
  // Never below 1 (mended: at the smallest periods the swing would send 0 or
  // a negative period).
  const int32_t p = pt_curperiod[i] + d;
  sd_setamigaperiod(p < 1 ? 1 : p);
  pt_vibc[i] = (pt_vibc[i] + pt_vibs[i]) & 63;
}

void tremolo(int i) {
  // Swing in volume steps: waveform (-256..255) x 2 x depth (0..30) / 127,
  // truncated toward 0; quirk: /127 where ProTracker shifts by 6 (/64).
  const int32_t d = pt_tremolotable[pt_trmc[i]] * pt_trmd[i] / 127;
  pt_trmc[i] = (pt_trmc[i] + pt_trms[i]) & 63;
  sd_setvolume(clamp(pt_curvol[i] + d, 0, 64));
}

// Starts note n from byte 0 with the channel's volume (E9y, EDy).
void restart_note(int i, int32_t n) {
  pt_curperiod[i] = note_period(i, n);
  sd_setvolume(pt_curvol[i]);
  sd_setamigaperiod(pt_curperiod[i]);
  sd_setoffset(0);
}

// Effect code: the command 0x0..0xF, or 0xE0..0xEF for command E with x.
int effect_of(int cmd, int par) { return cmd == 0xE ? 0xE0 | (par >> 4) : cmd; }

// ---- First tick of a row -------------------------------------------------------
void first_tick(int i, int effect, int par) {
  const int x = par >> 4, y = par & 15;
  switch (effect) {
    case 0x0:  // arpeggio: the base note
      if (par) sd_setamigaperiod(note_period(i, pt_curnote[i]));
      break;
    case 0x8:  // set panning
      pt_pan[i] = par;
      sd_setpanning(par);
      break;
    case 0x9:  // sample offset, 256 bytes per unit, also without a note
      // quirk: 900 means offset 0; the last parameter is not remembered.
      sd_setoffset(uint32_t(par) * 256);
      break;
    case 0xB:  // position jump: the next row change lands on order xx
      pt_rowcount.store(63, std::memory_order_relaxed);
      pt_songpos.store(par - 1, std::memory_order_relaxed);
      break;
    case 0xC:  // set volume
      // quirk: above 64 stored and sent unchanged, not limited to 64.
      pt_curvol[i] = par;
      sd_setvolume(par);
      break;
    case 0xD: {  // pattern break: parameter read as two decimal digits
      const int32_t row = 10 * x + y;
      pt_rowcount.store(63, std::memory_order_relaxed);
      // A row above 63 goes to row 0 of the next position (mended: a pattern
      // has 64 rows).
      pt_firstline = row > 63 ? 0 : row;
      break;
    }
    case 0xF:  // speed below 32, tempo from 32
      // quirk: F00 stops the row timing (every tick a first tick), not the song;
      // the tempo is kept but never changes the tick length.
      if (par < 32)
        pt_vbtempo = par;
      else
        pt_bpmtempo = par;
      break;
    case 0xE1:  // fine slide up
      // quirk: by 1 whatever y.
      if (pt_curperiod[i] > period_min) {
        pt_curperiod[i] -= 1;
        sd_setamigaperiod(pt_curperiod[i]);
      }
      break;
    case 0xE2:  // fine slide down
      if (pt_curperiod[i] < period_max) {
        pt_curperiod[i] += 1;
        sd_setamigaperiod(pt_curperiod[i]);
      }
      break;
    case 0xE3:  // glissando switch
      pt_glissando[i] = y;
      break;
    case 0xE4:  // vibrato waveform
      // quirk: one waveform shared by every channel, not one per channel.
      if (y < 4) pt_vibc[i] = 0;
      pt_vibratotable = pt_waveforms[y & 3];
      break;
    case 0xE5:  // set finetune row
      pt_curfine[i] = y;
      break;
    case 0xE6:  // pattern loop
      if (y == 0) {
        pt_pattloopstart[i] = pt_rowcount.load(std::memory_order_relaxed);
      } else {
        bool back;
        if (pt_pattloop[i] == 0) {  // first time here: y more passes
          pt_pattloop[i] = y;
          back = true;
        } else {
          back = --pt_pattloop[i] > 0;
        }
        // The row change adds 1: the loop's start row comes next.
        if (back) pt_rowcount.store(pt_pattloopstart[i] - 1, std::memory_order_relaxed);
      }
      break;
    case 0xE7:  // tremolo waveform
      // quirk: one waveform shared by every channel, not one per channel.
      if (y < 4) pt_trmc[i] = 0;
      pt_tremolotable = pt_waveforms[y & 3];
      break;
    case 0xE8:  // panning nibble; pt_pan stays
      pt_defaultpan[i] = uint8_t(y);
      sd_setpanning(y * 16);
      break;
    case 0xEA:  // fine volume up
      // quirk: by 1 whatever y (also EBy).
      if (pt_curvol[i] < 64) {
        pt_curvol[i] += 1;
        sd_setvolume(pt_curvol[i]);
      }
      break;
    case 0xEB:  // fine volume down
      if (pt_curvol[i] > 0) {
        pt_curvol[i] -= 1;
        sd_setvolume(pt_curvol[i]);
      }
      break;
    case 0xEE:  // pattern delay, counted down at the row changes
      // quirk: a counter per channel; any channel's counter holds the row.
      pt_pattdelay[i] = y;
      break;
    default:  // 1..7, A: other ticks only; E0, E9, EC, ED, EF: nothing here
      break;
  }
}

// ---- Other ticks of a row ------------------------------------------------------
void other_tick(int i, int effect, int par, int note) {
  const int x = par >> 4, y = par & 15;
  switch (effect) {
    case 0x0:  // arpeggio: note, note + x, note + y
      if (par) {
        const int t = pt_vbcount % 3;
        const int32_t n = pt_curnote[i] + (t == 0 ? 0 : t == 1 ? x : y);
        sd_setamigaperiod(note_period(i, n));
      }
      break;
    case 0x1:  // slide up
      pt_curperiod[i] -= par;
      // quirk: limited to the table's 27..3628, not ProTracker's 113..856.
      if (pt_curperiod[i] < period_min) pt_curperiod[i] = period_min;
      sd_setamigaperiod(pt_curperiod[i]);
      break;
    case 0x2:  // slide down
      pt_curperiod[i] += par;
      if (pt_curperiod[i] > period_max) pt_curperiod[i] = period_max;
      sd_setamigaperiod(pt_curperiod[i]);
      break;
    case 0x3:  // tone portamento
      if (par) pt_tporta[i] = par;
      tone_slide(i);
      sd_setamigaperiod(pt_glissando[i] ? glissando_period(i, pt_curperiod[i]) : pt_curperiod[i]);
      break;
    case 0x4:  // vibrato
      if (y) pt_vibd[i] = y;
      if (x) pt_vibs[i] = x;
      vibrato(i);
      break;
    case 0x5:  // tone portamento with the stored speed and volume slide
      // quirk: never rounded to notes by the glissando switch.
      tone_slide(i);
      sd_setamigaperiod(pt_curperiod[i]);
      volume_slide(i, par);
      break;
    case 0x6:  // vibrato with the stored speed and depth, and volume slide
      vibrato(i);
      volume_slide(i, par);
      break;
    case 0x7:  // tremolo
      if (y) pt_trmd[i] = 2 * y;
      if (x) pt_trms[i] = x;
      tremolo(i);
      break;
    case 0xA:  // volume slide
      volume_slide(i, par);
      break;
    case 0xE9:  // retrigger every y ticks
      if (y != 0 && pt_vbcount % y == 0) {
        if (note < pt_notes) restart_note(i, note);  // quirk: without a note, nothing
      }
      break;
    case 0xEC:  // note cut at tick y (at the row's last tick when y >= speed)
      if (pt_vbcount == y || (pt_vbcount == pt_vbtempo - 1 && y >= pt_vbtempo)) sd_setvolume(0);
      break;
    case 0xED:  // note delay: start the held-back note at tick y
      if (note < pt_notes && (pt_vbcount == y || (pt_vbcount == pt_vbtempo - 1 && y >= pt_vbtempo))) {
        pt_curnote[i] = note;
        restart_note(i, note);
      }
      break;
    default:  // the rest act on the first tick only
      break;
  }
}

// Row change: the next row, or the next order position at pt_firstline.
void next_row() {
  int32_t row = pt_rowcount.load(std::memory_order_relaxed) + 1;
  int32_t pos = pt_songpos.load(std::memory_order_relaxed);
  if (uint32_t(row) >= 64) {
    row = pt_firstline;
    pt_firstline = 0;
    pos++;
    if (uint32_t(pos) >= pt_songlen) {
      pos = pt_repstart;
    }
    pt_songpos.store(pos, std::memory_order_relaxed);
  } else if (uint32_t(pos) >= pt_songlen) {
    // mended: a position jump (Bxx) whose row change a pattern loop (E6y to
    // its right on the same row) took back inside the pattern leaves the
    // position at the jump's target - 1, which may lie outside the order
    // list (-1 for B00, up to 254): B00 goes to position 0, any other to
    // where the end of the list goes.
    pos = pos < 0 ? 0 : pt_repstart;
    pt_songpos.store(pos, std::memory_order_relaxed);
  }
  pt_rowcount.store(row, std::memory_order_relaxed);
  // pos is 0..127 here: below pt_songlen (at most 128) or pt_repstart (below 127).
  pt_lineptr = pt_patterns[pt_order[pos]] + size_t(pt_channels) * size_t(row) * 4;
  pt_linepos = pos;
  pt_linerow = row;
  pt_rowserial++;
}

// Advances the tick counter and, at the end of a row, the row. Returns false
// when the tick is a row-change tick eaten by a pattern delay: then nothing
// else happens in it. Speed 0 stops the timing: every tick is a first tick.
bool row_timing() {
  if (pt_vbtempo == 0) return true;
  pt_vbcount++;
  if (uint32_t(pt_vbcount) < uint32_t(pt_vbtempo)) return true;
  pt_vbcount = 0;
  bool delayed = false;  // the counters of all channels run down together
  for (int j = 0; j < pt_channels; j++) {
    if (pt_pattdelay[j] > 0) {
      pt_pattdelay[j]--;
      delayed = true;
    }
  }
  if (delayed) return false;
  next_row();
  return true;
}

}  // namespace

void pt_init() {
  for (int i = 0; i < 32; i++) {
    pt_curtarget[i] = pt_tporta[i] = pt_cursample[i] = pt_curvol[i] = pt_curnote[i] = 0;
    pt_curperiod[i] = pt_curfine[i] = 0;
    pt_trmc[i] = pt_trmd[i] = pt_trms[i] = pt_vibc[i] = pt_vibd[i] = pt_vibs[i] = 0;
    pt_pattloopstart[i] = pt_pattloop[i] = pt_pattdelay[i] = 0;
  }
  pt_songpos.store(-1, std::memory_order_relaxed);
  pt_rowcount.store(63, std::memory_order_relaxed);
  pt_publish_position();
  pt_vbtempo = 6;
  pt_bpmtempo = 125;
  pt_vbcount = 5;
  pt_firstline = 0;
  pt_linepos = pt_linerow = -1;
  pt_vibratotable = pt_sinetable;
  pt_tremolotable = pt_sinetable;
  for (int k = 0; k < 64; k++) {
    const int r = ulv_rand();
    pt_ramptable[k] = int16_t(255 - 8 * k);
    pt_randtable[k] = int16_t(r % 511 - 256);
  }
}

int pt_play() {
  // No module: nothing moves and no hook is called, so the song position
  // stays where mzx_get left it.
  if (pt_channels == 0) return 0;
  if (!row_timing()) return 0;
  for (int i = 0; i < pt_channels; i++) {
    const uint8_t *cell = pt_lineptr + 4 * i;
    const int s = cell[0], n = cell[1], cmd = cell[2], par = cell[3];
    const int effect = effect_of(cmd, par);
    sd_selectchannel(i);
    if (pt_vbcount != 0) {
      other_tick(i, effect, par, n);
      continue;
    }
    if (s != 0) {  // sample: default volume and panning
      // quirk: taken at once, also beside EDx (note delay), whose note waits.
      pt_pan[i] = pt_defaultpan[i] * 16;
      pt_cursample[i] = s;
      pt_curvol[i] = pt_svol[s];
      if (cmd == 0xC) {  // Cxx sets the volume itself
        sd_setpanning(pt_pan[i]);
      } else if (cmd == 0x8) {  // 8xx sets the panning itself
        sd_setvolume(pt_svol[s]);
      } else {
        sd_setvolume(pt_svol[s]);
        sd_setpanning(pt_pan[i]);
      }
      sd_setsample(s);
    }
    if (n < pt_notes) {  // note, with the finetune of the channel's current sample
      const int f = pt_finetune[pt_cursample[i]];
      const int32_t p = pt_periods[f][n];
      pt_curfine[i] = f;
      pt_curtarget[i] = p;
      if (cmd != 0x3 && cmd != 0x5) {  // tone portamento only sets the target
        if (effect == 0xED) continue;  // note delay: started on a later tick
        pt_curperiod[i] = p;
        sd_setamigaperiod(p);
        if (cmd != 0x9) sd_setoffset(0);  // 9xx sets the offset itself
        pt_curnote[i] = n;
      }
    }
    first_tick(i, effect, par);
  }
  // Only now, with the row change and this row's B, D and E6y all done: a
  // reader sees the position between two ticks, never half of one.
  pt_publish_position();
  return 0;
}

void pt_publish_position() {
  pt_position.store(
      pt_songpos.load(std::memory_order_relaxed) * 100 + pt_rowcount.load(std::memory_order_relaxed),
      std::memory_order_relaxed);
}

uint32_t pt_rows_started() { return pt_rowserial; }

void pt_playing_row(int32_t &pos, int32_t &row) {
  pos = pt_linepos;
  row = pt_linerow;
}

bool pt_pattern_loop_active() {
  for (int i = 0; i < pt_channels; i++)
    if (pt_pattloop[i] > 0) return true;
  return false;
}

void pt_jump(int32_t pos) {
  if (pt_vbtempo == 0) pt_vbtempo = 6;  // speed 0 would never reach the row change
  pt_vbcount = pt_vbtempo - 1;          // the next tick is a row change
  pt_firstline = 0;
  for (int i = 0; i < 32; i++) pt_pattdelay[i] = pt_pattloop[i] = 0;
  pt_songpos.store(pos - 1, std::memory_order_relaxed);
  pt_rowcount.store(63, std::memory_order_relaxed);
  pt_publish_position();
}

void pt_reset() {
  pt_init();
  pt_songpos.store(0, std::memory_order_relaxed);
  pt_rowcount.store(0, std::memory_order_relaxed);
  pt_publish_position();
  pt_vbcount = 0;
  pt_vbtempo = 0;
  pt_lineptr = nullptr;
  for (int i = 0; i < 32; i++) {
    pt_pan[i] = 0;
    pt_glissando[i] = 0;
    pt_defaultpan[i] = pt_defaultpan_start[i & 3];
  }
}
