// The protracker reading of the module format: a replayer of its own beside
// the demo's (music/demo_player.cpp), for the module player, behind the
// player interface (music/replayer.h). It plays a module parse_module
// parsed (music/loader.h: the song tables, the unpacked patterns and the
// sample bytes) on the period table pt_periods, and drives the voices of
// sound/amiga_mixer.h, which change sample at a loop's end by themselves as
// the Amiga does. Neither the demo's mixer nor its replayer is involved.
// make_reading (music/reading.h) sets it up and hands it out.
//
// It keeps the state ProTracker 2 keeps per channel (where a note starts and
// how long it plays before its loop, the loop, the wanted period of a tone
// portamento, ...) and applies every effect on the ticks ProTracker does.
// Lines tagged "protracker:" are behaviours particular to ProTracker that a
// module written with it relies on.
//
// Thread rules: protracker_init on the thread that loads, before playing;
// the player on the thread that renders.
#pragma once
#include <cstdint>

#include "sound/mixing.h"  // output_rate

struct parsed_module;

// One channel's state. Sample bytes are pointers into the module's bytes.
struct protracker_channel {
  // The cell of the current row.
  int cell_sample = 0;  // 0: none
  int cell_note = 84;   // note index 0..83, 84: none
  int cmd = 0, par = 0;
  // Instrument, as the last sample number set it (and 9xx moved it).
  int sample = 0;                 // 0: none given yet
  const int8_t *start = nullptr;  // where a note starts playing
  uint32_t length = 0;            // bytes it plays from there before the repeat
  const int8_t *loop = nullptr;   // the repeat block: loop, or "no loop" (2 bytes)
  uint32_t replen = 0;            // bytes
  int finetune = 0;               // finetune row 0..15
  int volume = 0;                 // 0..64
  // Pitch, in quarter periods (Amiga period x 4, 2 fraction bits): the PC
  // trackers' rules play periods between the whole ones (see note_period in
  // protracker_reading.cpp); by the others they are whole (multiples of 4).
  int quarters = 0;     // period of the note, moved by slides
  int wanted = 0;       // tone-portamento target, 0: none
  int porta_speed = 0;  // whole periods a tick
  int glissando = 0;
  // Oscillators: command memory (speed << 4 | depth), position, waveforms.
  int vib_cmd = 0, vib_pos = 0, trem_cmd = 0, trem_pos = 0;
  int wave_control = 0;              // bits 0-3 vibrato (E4x), 4-7 tremolo (E7x)
  int offset = 0;                    // 9xx memory, 256-byte units
  int loop_row = 0, loop_count = 0;  // E6x
};

// The rules a module plays by, after the tracker that made it.
//  amiga: ProTracker's on the Amiga. Notes C-1..B-3 (what it can write),
//         slides stop at periods 113 and 856, a period below 113 plays at
//         113 (the sound chip goes no faster), arpeggios past B-3 read on
//         through its period table, a new tempo counts from the next tick.
//  pc:    the PC trackers' (FastTracker, TakeTracker and their kind, which
//         wrote the xCHN and xxCH ids and notes outside those octaves).
//         Notes as written, C-0..B-5 of the period table, slides within
//         that table's ends, every period at its own speed, a new tempo from
//         the tick that sets it. At a finetune other than 0 the notes above
//         B-1 play the B-1 octave's period halved per octave in quarter
//         periods (C-2 437.5 and C-3 218.75 at finetune -3, not 437 and 219).
//  soundtracker: the Amiga's, as the trackers before ProTracker played a
//         15-sample module: Fxx sets the speed to its low nibble alone (no
//         tempo command yet; 0 does nothing), Exy commands do nothing (they
//         had only the filter), the tick paced by the module's timer byte.
enum class tracker_rules { amiga, pc, soundtracker };
struct rules_evidence {
  tracker_rules rules = tracker_rules::amiga;
  const char *why = "";  // the evidence, a few words
};
// The rules module m (parsed from bytes whose format id, at byte 1080, is
// id) was made for: pc for an id only PC trackers write (2CHN, 4CHN, 6CHN,
// 8CHN, 10CH..32CH) and for a note outside C-1..B-3 in any stored pattern
// (a period below 113 or above 856, which ProTracker cannot write); amiga
// otherwise (M.K., M!K!, FLT4, FLT8, OCTA with every note in range).
rules_evidence tracker_rules_of(const uint8_t *id, const parsed_module &m);

// Resets the player for module m (order position 0 next; m must stay put
// while it plays) and all voices of the mixer (output at `rate` Hz), to play
// it by rules at tempo 125; timer_tick, when not 0, is the length of a tick
// in output samples that a 15-sample module's timer sets instead, until a
// tempo command.
void protracker_init(const parsed_module &m, tracker_rules rules = tracker_rules::amiga,
                     int32_t timer_tick = 0, int32_t rate = output_rate);
// The player on the module protracker_init was given: a tick lasts rate x
// 5 / (2 x tempo) output samples (integer division; 110250 / tempo at
// 44100 Hz, 882 at tempo 125),
// the tempo in force when the tick began (by the PC trackers' rules, when
// it ended); the stereo mixer's amiga_mix mixes it over the module's
// channels.
class module_replayer;
module_replayer &protracker_reading();
// Program-start state: no module, every channel cleared (tests).
void protracker_reset();
const protracker_channel &protracker_channel_state(int ch);  // tests
