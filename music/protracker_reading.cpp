// The protracker reading of the module format (see protracker_reading.h).
// One tick per call of its player's tick: on a row's first tick each channel
// takes its cell (sample, note) and runs the first-tick part of its effect;
// on the other ticks, and on the first tick of each repetition of a row
// delay, the running part. Behaviours particular to ProTracker 2 are tagged
// "protracker:" on their line.
#include "music/protracker_reading.h"

#include <algorithm>

#include "music/loader.h"
#include "music/replayer.h"
#include "music/tables.h"
#include "sound/amiga_mixer.h"

// ---- State ----------------------------------------------------------------
namespace {
const parsed_module no_module;           // nothing to play (channels 0)
const parsed_module *song = &no_module;  // the module protracker_init was given
protracker_channel channels[32];
int32_t songpos;                  // order position of the next row to start
int32_t pattpos;                  // row 0..63 of the next row to start
int32_t counter;                  // tick within the row, 0 = first
int32_t row_speed = 6;            // ticks per row; 0 after F00 (the song stops)
int32_t tempo = 125;              // Fxx >= 32: a tick lasts 110250 / tempo samples
int32_t timer_tick;               // samples of a tick a 15-sample module's timer sets; 0: by the tempo
int32_t play_rate = output_rate;  // Hz of the output the ticks are counted in
tracker_rules rules = tracker_rules::amiga;
int32_t break_row;                         // Dxx / E6x: row the next position (or the loop) starts at
bool break_flag;                           // E6x: go to break_row within the pattern
bool jump_flag;                            // Bxx / Dxx: go to the next order position after this tick
int32_t delay_rows;                        // EEx: row repetitions asked for on this row (x + 1)
int32_t delay_left;                        // repetitions of the current row still to play
int32_t played_pos = -1, played_row = -1;  // order position and row last entered
uint32_t rows_entered;                     // rows entered so far (not a row delay's repeats), wrapping

// The repeat of a sample without a loop: two zero bytes (see take_sample).
constexpr int8_t silent_word[2] = {0, 0};

constexpr int notes_pt = 36;  // C-1..B-3, the note range of the format
constexpr int first_pt = 24;  // their note indices in pt_periods: 24..59
constexpr int row_len = 37;   // a row of the format's period table: 36 notes and a 0
// Ends of a slide (1xx, 2xx, E1x, E2x) by the Amiga's rules: periods 113
// (B-3) and 856 (C-1) of finetune 0, whatever the channel's finetune. A
// slide at finetune -8 cannot reach its own C-1 (907) and one at +7 stops
// above its own B-3 (108). By the PC trackers' rules: B-5 (28) and C-0
// (3424) of finetune 0, the ends of the notes they write.
constexpr int period_top = 113;
constexpr int period_bottom = 856;
constexpr int pc_period_top = 28;
constexpr int pc_period_bottom = 3424;
// Quarter periods a whole period holds: the channels' pitch is kept in
// quarter periods (Amiga period x 4, 2 fraction bits).
constexpr int quarter = 4;
int slide_top() { return quarter * (rules == tracker_rules::pc ? pc_period_top : period_top); }
int slide_bottom() { return quarter * (rules == tracker_rules::pc ? pc_period_bottom : period_bottom); }

// Entry k of the format's period table read as one array of 16 rows of 37
// (36 notes from C-1 to B-3 and a 0 after them), as an arpeggio reads past a
// row's end into the next row. Past the last row (finetune -1, up to 15
// entries) ProTracker reads whatever its program keeps after the table,
// which its documented behaviour does not give: that row's own first notes
// stand in, as the reference player plays them.
int flat_period(int k) {
  if (k >= 16 * row_len) k -= row_len;
  const int f = k / row_len, i = k % row_len;
  return i == notes_pt ? 0 : pt_periods[f][first_pt + i];
}

// The PC trackers' periods in quarter periods, one row of 84 notes per
// finetune row. At finetune 0 the period table's own (whole) periods; at
// any other the notes above B-1 take the period of their note in the
// C-1..B-1 octave in quarters, halved once per octave above it and
// truncated to a quarter (C-2 437.5, C-3 218.75, C-4 109.25 at finetune -3,
// where the table has ProTracker's whole 437 and 219 and their halves), as
// the PC trackers compute them; the two octaves below C-1 are the table's
// (whole periods either way).
auto build_pc_quarters() {
  struct table {
    uint16_t q[16][pt_notes];  // quarter periods, 14512 at most (row 8, note 0)
  } t{};
  for (int f = 0; f < 16; f++) {
    for (int n = 0; n < pt_notes; n++) {
      const int octave = (n - first_pt) / 12;  // 1..4 above B-1
      t.q[f][n] = f != 0 && n >= first_pt + 12
                      ? uint16_t((pt_periods[f][first_pt + n % 12] * quarter) >> octave)
                      : uint16_t(pt_periods[f][n] * quarter);
    }
  }
  return t;
}
const auto pc_quarters = build_pc_quarters();

// Period of note index n on finetune row f, in quarter periods. By the
// Amiga's rules notes outside C-1..B-3 take the nearest end of that range
// (ProTracker has no others), on its table; by the PC trackers' they play as
// written, C-0..B-5, on theirs (pc_quarters).
int note_period(int f, int n) {
  if (rules == tracker_rules::pc) return pc_quarters.q[f][std::clamp(n, 0, pt_notes - 1)];
  return quarter * pt_periods[f][first_pt + std::clamp(n - first_pt, 0, notes_pt - 1)];
}

// PC trackers: the note of finetune row f that period q (quarter periods)
// reaches (between two notes the higher), 0..83, and the period k notes above
// it, at most B-5, in quarter periods.
int pc_note(int f, int q) { return std::min(period_note(pc_quarters.q[f], pt_notes, q), pt_notes - 1); }
int pc_period_above(int f, int q, int k) {
  return pc_quarters.q[f][std::min(pc_note(f, q) + k, pt_notes - 1)];
}

// Row of the format's period table where a period (quarter periods, whole
// by the Amiga's rules) falls: the first entry, from the lowest pitch, that
// it is at least (36 when below every note).
int period_index(int f, int q) { return period_note(&pt_periods[f][first_pt], notes_pt, q / quarter); }

void set_period_hw(int ch, int q) { amiga_set_quarter_period(ch, q); }
void set_volume_hw(int ch, int v) { amiga_set_volume(ch, v); }

// Starts the channel's note: its start block now, its repeat afterwards.
void trigger(int ch) {
  const protracker_channel &c = channels[ch];
  amiga_start(ch, {c.start, c.length});
  amiga_set_repeat(ch, {c.loop, c.replen});
}

// E9x and EDx: the note again from where notes start (9xx included), at the
// channel's own period. protracker: the restart writes the repeat's pointer and then
// its length as a long word, whose second half is the channel's period, so a
// vibrato's or arpeggio's offset still sounding is gone from then on.
void restart(int ch) {
  trigger(ch);
  set_period_hw(ch, channels[ch].quarters);
}

// ---- Effects ----------------------------------------------------------------
void slide_up(int ch, int by) {
  protracker_channel &c = channels[ch];
  c.quarters -= by * quarter;
  if (c.quarters < slide_top()) c.quarters = slide_top();  // protracker: 113 at every finetune
  set_period_hw(ch, c.quarters);
}

void slide_down(int ch, int by) {
  protracker_channel &c = channels[ch];
  c.quarters += by * quarter;
  if (c.quarters > slide_bottom())
    c.quarters = slide_bottom();  // protracker: 856 at every finetune, also from a note below it
  set_period_hw(ch, c.quarters);
}

void volume_slide(int ch, int par) {
  protracker_channel &c = channels[ch];
  if (par >> 4)
    c.volume = std::min(c.volume + (par >> 4), 64);
  else
    c.volume = std::max(c.volume - (par & 15), 0);
  set_volume_hw(ch, c.volume);
}

// The target of a tone portamento towards note n.
void set_tone_porta(int ch, int n) {
  protracker_channel &c = channels[ch];
  if (rules == tracker_rules::pc) {  // the note's own period on the channel's finetune
    c.wanted = note_period(c.finetune, n);
    if (c.wanted == c.quarters) c.wanted = 0;
    return;
  }
  // protracker: the note's period at finetune 0 is looked up in the channel's
  // finetune row, one note lower for the negative finetunes. A note above
  // every note of the row finds the row's closing 0, so B-3 at a negative
  // finetune is that row's own B-3, and at finetune 0 and above a target
  // of 0 (no slide).
  const int raw = pt_periods[0][std::min(n, pt_notes - 1)];
  int i = period_index(c.finetune, raw * quarter);
  if ((c.finetune & 8) && i > 0) i--;
  c.wanted = quarter * flat_period(c.finetune * row_len + i);
  if (c.wanted == c.quarters) c.wanted = 0;  // protracker: already there: no target
}

void tone_porta_slide(int ch) {
  protracker_channel &c = channels[ch];
  if (c.wanted == 0) return;  // protracker: reaching the target clears it, 1xx/2xx then stay
  // Towards the target from whichever side the period now lies (a new
  // note since the target was set may have put it on the other side).
  if (c.quarters > c.wanted) {
    c.quarters -= c.porta_speed * quarter;
    if (c.quarters <= c.wanted) c.quarters = c.wanted, c.wanted = 0;
  } else {
    c.quarters += c.porta_speed * quarter;
    if (c.quarters >= c.wanted) c.quarters = c.wanted, c.wanted = 0;
  }
  int q = c.quarters;
  if (c.glissando && rules == tracker_rules::pc)  // rounded to the note at or above it in pitch
    q = pc_period_above(c.finetune, q, 0);
  else if (c.glissando)  // the same, within C-1..B-3 (the row's 0 above B-3)
    q = quarter * flat_period(c.finetune * row_len + period_index(c.finetune, q));
  set_period_hw(ch, q);
}

// Amplitude 0..255 of a waveform (E4x/E7x low two bits: 0 sine, 1 ramp
// down, 2 and 3 square) at position pos (0..255, 4 units a step, the upper
// half negative). The ramp's half is read from sign_pos: 0, 8 .. 248 while
// it is below 128 (added to the period: the pitch falls), then 255, 247 .. 7
// (taken off: the pitch jumps up and falls again).
int wave_amplitude(int wave, int pos, int sign_pos) {
  const int k = (pos >> 2) & 31;
  switch (wave & 3) {
    case 0: return sine_half[k];
    case 1: return (sign_pos & 0x80) ? 255 - k * 8 : k * 8;
    default: return 255;  // protracker: the random waveform plays as the square
  }
}

void vibrato_apply(int ch) {
  protracker_channel &c = channels[ch];
  // Whole periods, around the channel's period (which keeps its fraction).
  const int a = quarter * (wave_amplitude(c.wave_control, c.vib_pos, c.vib_pos) * (c.vib_cmd & 15) >> 7);
  set_period_hw(ch, (c.vib_pos & 0x80) ? c.quarters - a : c.quarters + a);
  c.vib_pos = (c.vib_pos + ((c.vib_cmd >> 2) & 0x3C)) & 255;  // speed x 4 per tick
}

void tremolo_apply(int ch) {
  protracker_channel &c = channels[ch];
  // protracker: the ramp's direction follows the vibrato's position, not the tremolo's
  const int a = wave_amplitude(c.wave_control >> 4, c.trem_pos, c.vib_pos) * (c.trem_cmd & 15) >> 6;
  const int v = (c.trem_pos & 0x80) ? c.volume - a : c.volume + a;
  set_volume_hw(ch, std::clamp(v, 0, 64));
  c.trem_pos = (c.trem_pos + ((c.trem_cmd >> 2) & 0x3C)) & 255;
}

// Speed (x) and depth (y) memories: a 0 nibble keeps the last one.
int oscillator_memory(int mem, int par) {
  if (par & 15) mem = (mem & 0xF0) | (par & 15);
  if (par & 0xF0) mem = (mem & 0x0F) | (par & 0xF0);
  return mem;
}

void arpeggio(int ch) {
  const protracker_channel &c = channels[ch];
  const int t = counter % 3;
  if (t == 0) {
    set_period_hw(ch, c.quarters);
    return;
  }
  const int x = t == 1 ? c.par >> 4 : c.par & 15;
  if (rules == tracker_rules::pc) {  // x notes up, at most B-5
    set_period_hw(ch, pc_period_above(c.finetune, c.quarters, x));
    return;
  }
  const int i = period_index(c.finetune, c.quarters);
  // protracker: past B-3 the next entry is the row's closing 0 (the voice stands
  // still), then the lowest notes of the next finetune row, as they lie in
  // ProTracker's table (the reference player goes back to the same row's).
  set_period_hw(ch, quarter * flat_period(c.finetune * row_len + i + x));
}

void sample_offset(int ch) {
  protracker_channel &c = channels[ch];
  if (c.par) c.offset = c.par;  // 9xx memory
  const uint32_t off = uint32_t(c.offset) * 256;
  // protracker: the offset moves where notes start until the next sample number
  // (so a 9xx with a note moves it twice: see play_cell).
  if (off < c.length) {
    c.length -= off;
    c.start += off;
  } else {
    c.length = 2;  // protracker: past the end: one word, then the repeat
  }
}

void retrigger(int ch) {
  const protracker_channel &c = channels[ch];
  const int x = c.par & 15;
  if (x == 0) return;
  if (counter == 0 && c.cell_note < pt_notes) return;  // protracker: the note itself has just started
  if (counter % x != 0) return;
  restart(ch);
}

// Extended commands Exy, on every tick they are run; most act on tick 0.
void e_commands(int ch) {
  protracker_channel &c = channels[ch];
  const int y = c.par & 15;
  switch (c.par >> 4) {
    case 0x1:  // fine slide up
      if (counter == 0) slide_up(ch, y);
      break;
    case 0x2:  // fine slide down
      if (counter == 0) slide_down(ch, y);
      break;
    case 0x3:  // glissando
      c.glissando = y;
      break;
    case 0x4:  // vibrato waveform
      c.wave_control = (c.wave_control & 0xF0) | y;
      break;
    case 0x5:  // finetune: later notes and tone-portamento targets use it
      c.finetune = y;
      break;
    case 0x6:  // pattern loop
      if (counter != 0) break;
      if (y == 0) {
        c.loop_row = pattpos;
      } else {
        if (c.loop_count == 0)
          c.loop_count = y;
        else if (--c.loop_count == 0)
          break;
        break_row = c.loop_row;
        break_flag = true;
      }
      break;
    case 0x7:  // tremolo waveform
      c.wave_control = (c.wave_control & 0x0F) | (y << 4);
      break;
    case 0x9:  // retrigger
      retrigger(ch);
      break;
    case 0xA:  // fine volume up
      if (counter == 0) c.volume = std::min(c.volume + y, 64), set_volume_hw(ch, c.volume);
      break;
    case 0xB:  // fine volume down
      if (counter == 0) c.volume = std::max(c.volume - y, 0), set_volume_hw(ch, c.volume);
      break;
    case 0xC:  // note cut: the channel's volume becomes 0
      if (counter == y) c.volume = 0, set_volume_hw(ch, 0);
      break;
    case 0xD:  // note delay
      // protracker: checked on every run, so it also fires on each repetition of a
      // row delay; a delay at or past the speed never fires here (the next
      // row's first tick then sends the period to the playing sample).
      if (counter == y && c.cell_note < pt_notes) restart(ch);
      break;
    case 0xE:  // row delay: the row plays x + 1 times
      if (counter == 0 && delay_left == 0) delay_rows = y + 1;
      break;
    default:  // E0 filter, E8, EF: not played
      break;
  }
}

// First-tick part of the effects (after the cell's sample and note).
void first_tick_effect(int ch) {
  protracker_channel &c = channels[ch];
  switch (c.cmd) {
    case 0x9: sample_offset(ch); break;
    case 0xB:  // position jump
      songpos = c.par - 1;
      break_row = 0;  // protracker: cancels a pattern break to its left
      jump_flag = true;
      break;
    case 0xD: {  // pattern break, parameter as two decimal digits
      const int row = (c.par >> 4) * 10 + (c.par & 15);
      break_row = row > 63 ? 0 : row;
      jump_flag = true;
      break;
    }
    case 0xE: e_commands(ch); break;
    case 0xF:  // speed, or tempo from 32
      if (c.par == 0) {
        row_speed = 0;  // the song stops
      } else if (c.par < 32) {
        row_speed = c.par;
        counter = 0;
      } else {
        // From the next tick on, also on the song's first row: ProTracker
        // writes the tempo into the timer's latch, and the count already
        // running (started at the old tempo) ends this tick first.
        tempo = c.par;
        timer_tick = 0;
      }
      break;
    case 0xC:  // set volume
      c.volume = std::min(c.par, 64);
      set_volume_hw(ch, c.volume);
      break;
    default: set_period_hw(ch, c.quarters); break;
  }
}

// Running part of the effects: ticks after the first, and the first tick of
// each repetition of a row delay.
void running_effect(int ch) {
  protracker_channel &c = channels[ch];
  if (c.cmd == 0 && c.par == 0) {
    set_period_hw(ch, c.quarters);
    return;
  }
  switch (c.cmd) {
    case 0x0: arpeggio(ch); return;
    case 0x1: slide_up(ch, c.par); return;
    case 0x2: slide_down(ch, c.par); return;
    case 0x3:
      if (c.par) c.porta_speed = c.par;
      tone_porta_slide(ch);
      return;
    case 0x4:
      c.vib_cmd = oscillator_memory(c.vib_cmd, c.par);
      vibrato_apply(ch);
      return;
    case 0x5:
      tone_porta_slide(ch);
      volume_slide(ch, c.par);
      return;
    case 0x6:
      vibrato_apply(ch);
      volume_slide(ch, c.par);
      return;
    case 0xE: e_commands(ch); return;
    default: break;
  }
  set_period_hw(ch, c.quarters);  // protracker: the others put the note's period back
  if (c.cmd == 0x7) {
    c.trem_cmd = oscillator_memory(c.trem_cmd, c.par);
    tremolo_apply(ch);
  } else if (c.cmd == 0xA) {
    volume_slide(ch, c.par);
  }
}

// Takes sample number s: where its notes start, its loop, finetune, volume.
void take_sample(int ch, int s) {
  protracker_channel &c = channels[ch];
  const module_sample &slot = song->samples[s];
  const bool was_empty = c.sample != 0 && c.start == nullptr;
  c.sample = s;
  c.finetune = slot.finetune;
  c.volume = slot.volume;
  set_volume_hw(ch, c.volume);                     // protracker: the volume at once, also without a note
  if (slot.data == nullptr || slot.length == 0) {  // an empty slot: nothing to play
    c.start = c.loop = nullptr;
    c.length = c.replen = 0;
    return;
  }
  const uint32_t len = slot.length;
  const uint32_t rs = slot.loopstart, rl = slot.looplen;
  c.start = slot.data;
  if (rl > 2 && rs < len) {  // a loop, kept inside the sample
    c.replen = std::min(rl, len - rs);
    c.loop = slot.data + rs;
    // protracker: with a loop that does not start at 0 a note plays only up to the
    // loop's end, never the bytes after it.
    if (rs != 0)
      c.length = rs + c.replen;
    else
      c.length = len;
  } else {
    // protracker: no loop: the sample's first two bytes repeat, and ProTracker clears
    // them when it loads a one-shot, so the repeat is silent. The module's
    // bytes stay as loaded (the demo reading plays them): a zero word
    // stands in for them.
    c.loop = silent_word;
    c.replen = 2;
    c.length = len;
  }
  // Back from an empty slot: the new sample starts at once.
  if (was_empty) trigger(ch);
}

// A row's first tick for channel ch: the cell's sample, note and effect.
void play_cell(int ch, const uint8_t *cell) {
  protracker_channel &c = channels[ch];
  // protracker: the period goes back to the channel's own (what vibrato and
  // arpeggio added is gone) here only after an empty cell; otherwise the
  // new cell's note or effect sends it, and 9xx, Bxx, Cxx, Dxx, Exy and Fxx
  // without a note do not (see first_tick_effect).
  const bool was_empty = c.cell_sample == 0 && c.cell_note >= pt_notes && c.cmd == 0 && c.par == 0;
  if (was_empty) set_period_hw(ch, c.quarters);
  set_volume_hw(ch, c.volume);  // what tremolo added is gone
  c.cell_sample = cell[0] <= 31 ? cell[0] : 0;
  c.cell_note = cell[1];
  c.cmd = cell[2];
  c.par = cell[3];
  if (rules == tracker_rules::soundtracker) {
    if (c.cmd == 0xF) c.par &= 15;  // st: the speed is the parameter's low nibble (no tempo command yet)
    // st: no Exy but the filter, and a speed of 0 does nothing: such cells
    // play as if they named no effect.
    if (c.cmd == 0xE || (c.cmd == 0xF && c.par == 0)) c.cmd = c.par = 0;
  }
  if (c.cell_sample) take_sample(ch, c.cell_sample);
  if (c.cell_note >= pt_notes) {
    first_tick_effect(ch);
    return;
  }
  if (c.cmd == 0xE && (c.par >> 4) == 0x5) c.finetune = c.par & 15;  // E5x applies to its note
  if (c.cmd == 0x3 || c.cmd == 0x5) {                                // tone portamento: a target, no new note
    set_tone_porta(ch, c.cell_note);
    first_tick_effect(ch);
    return;
  }
  if (c.cmd == 0x9) first_tick_effect(ch);  // protracker: the offset applies before the note starts...
  c.quarters = note_period(c.finetune, c.cell_note);
  if (c.cmd == 0xE && (c.par >> 4) == 0xD) {  // note delay: started on a later tick
    first_tick_effect(ch);
    return;
  }
  if (!(c.wave_control & 0x04)) c.vib_pos = 0;  // E4x/E7x below 4: restart the waveforms
  if (!(c.wave_control & 0x40)) c.trem_pos = 0;
  trigger(ch);
  set_period_hw(ch, c.quarters);
  first_tick_effect(ch);  // ...and once more after it: 9xx moves the start twice
}

void next_position() {
  pattpos = break_row;
  break_row = 0;
  jump_flag = false;
  songpos = (songpos + 1) & 127;
  if (songpos >= song->songlen) songpos = song->restart < song->songlen ? song->restart : 0;
}

void new_row() {
  rows_entered++;
  if (songpos < 0 || songpos >= song->songlen) songpos = 0;
  played_pos = songpos;
  played_row = pattpos;
  const uint8_t *line = song->patterns[song->order[songpos]] + size_t(song->channels) * size_t(pattpos) * 4;
  for (int ch = 0; ch < song->channels; ch++) play_cell(ch, line + 4 * ch);
  // protracker: every channel's repeat is set at the end of every row, so a sample
  // number without a note is heard when the playing block ends...
  for (int ch = 0; ch < song->channels; ch++) {
    // protracker: ...but not on a channel whose one-shot has ended (it repeats the
    // silent word) from a sample number alone: ProTracker keeps that channel
    // silent until a note. A cell with a note (also one that a tone
    // portamento keeps from starting) sets the repeat there too, so the new
    // sample's loop follows the silent word.
    const protracker_channel &c = channels[ch];
    if (amiga_voice_state(ch).playing.data == silent_word && c.cell_note >= pt_notes) continue;
    amiga_set_repeat(ch, {c.loop, c.replen});
  }
}
}  // namespace

rules_evidence tracker_rules_of(const uint8_t *id, const parsed_module &m) {
  static constexpr const char *amiga_ids[] = {"M.K.", "M!K!", "FLT4", "FLT8", "OCTA"};
  bool amiga_id = false;
  for (const char *a : amiga_ids) amiga_id = amiga_id || std::equal(a, a + 4, id);
  if (!amiga_id) return {tracker_rules::pc, "a PC tracker's format id"};
  for (const uint8_t *pattern : m.patterns) {
    if (pattern == nullptr) continue;
    for (size_t k = 0; k < pt_pattern_bytes(m.channels); k += pt_mod_cell_size) {
      const int n = pattern[k + 1];
      if (n < first_pt || (n >= first_pt + notes_pt && n < pt_notes))
        return {tracker_rules::pc, "notes outside C-1..B-3"};
    }
  }
  return {tracker_rules::amiga, "an Amiga tracker's format id, every note in C-1..B-3"};
}

namespace {
// Makes the next tick start row 0 of order position `pos`; pending breaks,
// jumps and delays are dropped.
void jump_to(int32_t pos) {
  if (row_speed == 0) row_speed = 6;
  counter = row_speed - 1;  // the next tick starts a row
  songpos = pos;
  pattpos = 0;
  break_row = 0;
  break_flag = jump_flag = false;
  delay_rows = delay_left = 0;
  for (protracker_channel &c : channels) c.loop_count = 0;
  played_pos = played_row = -1;
}
}  // namespace

void protracker_init(const parsed_module &m, tracker_rules r, int32_t timer, int32_t rate) {
  song = &m;
  rules = r;
  play_rate = rate;
  for (protracker_channel &c : channels) c = protracker_channel{};
  amiga_reset(rate);
  // Periods below 113 play at 113 on the Amiga; the PC trackers play every
  // period the mixer can step at its own speed.
  amiga_set_fastest_period(r == tracker_rules::pc ? 1 : period_top);
  row_speed = 6;
  tempo = 125;
  timer_tick = timer;
  break_row = 0;
  break_flag = jump_flag = false;
  delay_rows = delay_left = 0;
  jump_to(0);
}

// Samples of a tick at tempo t (32..255): 2.5 / t seconds at the output
// rate, truncated; 882 at tempo 125 and 44100 Hz. A 15-sample module's
// timer stands in for the tempo until a tempo command.
int32_t tick_samples(int32_t t) { return timer_tick ? timer_tick : play_rate * 5 / (2 * t); }

namespace {

// The player interface on the state above.
class protracker_replayer final : public module_replayer {
 public:
  int32_t tick() override;
  void mix(int16_t *out, int frames, int channels) override {
    amiga_mix(out, frames, channels, song->channels);
  }
  void playing_row(int32_t &pos, int32_t &row) const override {
    pos = played_pos;
    row = played_row;
  }
  uint32_t rows_started() const override { return rows_entered; }
  int32_t speed() const override { return row_speed; }
  int32_t tempo() const override { return ::tempo; }
  void hold_speed(int32_t s) override { row_speed = s; }
  bool pattern_loop_active() const override {
    for (int ch = 0; ch < song->channels; ch++)
      if (channels[ch].loop_count > 0) return true;
    return false;
  }
  void jump(int32_t pos) override { jump_to(pos); }
};

int32_t protracker_replayer::tick() {
  int32_t length = tick_samples(::tempo);  // protracker: the tempo in force when the tick began
  if (song->channels == 0) return length;
  counter++;
  if (counter >= row_speed) {
    counter = 0;
    if (delay_left == 0) {
      new_row();
    } else {
      for (int ch = 0; ch < song->channels; ch++) running_effect(ch);  // protracker: a repeated row's tick 0
    }
    pattpos++;
    if (delay_rows) delay_left = delay_rows, delay_rows = 0;
    if (delay_left && --delay_left) pattpos--;  // the row again
    if (break_flag) {
      break_flag = false;
      pattpos = break_row;
      break_row = 0;
    }
    if (pattpos >= 64) next_position();
  } else {
    for (int ch = 0; ch < song->channels; ch++) running_effect(ch);
  }
  // protracker: a jump or break leaves after the row's first tick; with a row delay
  // the repetitions then move on from the target row, skipping it.
  if (jump_flag) next_position();
  // The PC trackers time a tick by the tempo its own row has just set.
  if (rules == tracker_rules::pc) length = tick_samples(::tempo);
  return length;
}

}  // namespace

module_replayer &protracker_reading() {
  static protracker_replayer replayer;
  return replayer;
}

void protracker_reset() {
  song = &no_module;
  rules = tracker_rules::amiga;
  for (protracker_channel &c : channels) c = protracker_channel{};
  songpos = pattpos = counter = 0;
  row_speed = 6;
  tempo = 125;
  timer_tick = 0;
  break_row = 0;
  break_flag = jump_flag = false;
  delay_rows = delay_left = 0;
  played_pos = played_row = -1;
  rows_entered = 0;
}

const protracker_channel &protracker_channel_state(int ch) { return channels[ch]; }
