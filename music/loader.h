// Module loader: ProTracker MOD family, 2 to 32 channels, 31 samples.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int pt_notes = 84;  // note indices 0..83; 84 means no note
extern const uint16_t pt_periods[16][85];

extern int32_t pt_slen[32], pt_svol[32], pt_loops[32], pt_loope[32];
extern uint8_t pt_finetune[32];
extern uint8_t pt_songlen;
extern int32_t pt_repstart;
extern uint8_t pt_order[128];
extern char pt_modid[5];
extern int32_t pt_channels;
extern uint8_t pt_lastpattern;
extern uint8_t *pt_patterns[128];
extern const char *pt_errorstr;

// Channel count for a 4-byte format id, 0 when it is not a known id.
int pt_channels_for_id(const uint8_t *id);

// Bytes a module needs according to its own header: patterns and sample data
// included. Returns 1084 (the header) when size is below that or the id is
// unknown. Used by the data loader to reject truncated files.
size_t pt_module_size(const uint8_t *module, size_t size);

// Parses the module in place (patterns unpacked to note indices) and
// registers its samples through the hooks. Returns 1 on success, 0 on an
// unknown id or a module shorter than its header implies.
int pt_takemod(uint8_t *module, size_t size);
