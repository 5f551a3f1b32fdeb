// Module loader: ProTracker MOD family, 2 to 32 channels, 31 samples.
#pragma once
#include <cstddef>
#include <cstdint>

#include "music/modformat.h"  // the file layout, format ids and module size

constexpr int pt_notes = 84;  // note indices 0..83; 84 means no note
// Amiga periods [finetune row][note]: rows 0..7 finetune 0..+7, rows 8..15
// finetune -8..-1; notes 0..83 from the lowest pitch up, entry 84 repeats
// entry 83. Values 27..3628.
extern const uint16_t (&pt_periods)[16][85];

extern int32_t pt_slen[32], pt_svol[32], pt_loops[32], pt_loope[32];
extern uint8_t pt_finetune[32];
extern uint8_t pt_songlen;
extern int32_t pt_repstart;
extern uint8_t pt_order[128];
extern char pt_modid[5];
extern int32_t pt_channels;
extern uint8_t pt_lastpattern;
// 256 entries (one per possible order byte), so that an order entry above 127
// still names a pattern slot; only 0..pt_lastpattern are set.
extern uint8_t *pt_patterns[256];
extern const char *pt_errorstr;

// One module as the loader parsed it, for any replayer: the song tables, the
// unpacked pattern cells and views of the sample bytes, all inside the
// module's own bytes (which must stay put while it plays).
struct module_sample {
  const int8_t *data = nullptr;  // the sample's bytes, null when length is 0
  uint32_t length = 0;           // bytes
  uint32_t loopstart = 0;        // bytes, as the header gives it (may lie past the end)
  uint32_t looplen = 0;          // bytes, as the header gives it; 2 or less: no loop
  uint8_t finetune = 0;          // 0..15, row of pt_periods
  uint8_t volume = 0;            // 0..64
};
struct parsed_module {
  int32_t channels = 0;     // 2..32; 0 when parsing failed
  uint8_t songlen = 0;      // order positions played, 0..128
  int32_t restart = 0;      // order position after the last, 0..126
  uint8_t order[128] = {};  // pattern number per order position
  // Per pattern number (any order byte): 64 rows x channels cells of 4
  // bytes (sample 0..31, note index 0..84 into pt_periods, command, parameter);
  // null past the highest pattern the order list names.
  const uint8_t *patterns[256] = {};
  module_sample samples[32];  // 1..31
};

// Parses the module in place (patterns unpacked to note indices, as
// pt_takemod does) into m. Returns an empty string, or the reason it is
// rejected (then m.channels is 0 and no byte has been rewritten). No hook is
// called: the demo's path is pt_takemod.
const char *parse_module(uint8_t *module, size_t size, parsed_module &m);

// The demo's loader over parse_module: the song tables above from the parsed
// module, and its samples registered through the hooks. Returns 1 on success, 0 on an
// unknown id or a module shorter than its header implies (size is the
// module's length in bytes). On failure pt_channels is 0 (the player then
// does nothing), pt_errorstr names the reason, no byte of the module has been
// rewritten and no hook has been called; the sample tables, pt_songlen,
// pt_repstart, pt_order and pt_modid then hold the rejected module's header
// (they are read before the id and the sizes are checked), except after a
// cut header, from which nothing is read.
// Bounded on load: a song length above 128 is cut to 128; a cell's sample
// number above 31 reads as no sample.
int pt_takemod(uint8_t *module, size_t size);

// Every song table back to zero, pt_errorstr empty (tests).
void pt_loader_reset();
