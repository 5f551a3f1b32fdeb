// The module file format (ProTracker MOD family: 2 to 32 channels, 31
// samples), written down once: where each field of the header lies, what a
// sample header holds, the format ids and the size a module's own header
// implies. Every multi-byte number is a big-endian 16-bit word; lengths and
// loop points are stored in words (2 bytes).
//
// File layout (byte offsets from the first byte):
//      0   20 bytes  song title, zero-padded text
//     20   31 x 30   sample headers 1..31 (layout below)
//    950    1        song length: order positions played
//    951    1        restart position
//    952  128        order list: a pattern number per order position
//   1080    4        format id ("M.K.", "8CHN", ...)
//   1084             patterns 0..P, P the highest of all 128 order entries,
//                    each 64 rows x channels cells of 4 bytes
//   then             sample data of samples 1..31 in order, signed 8-bit,
//                    each its header's length (a sample of length 0 takes
//                    no bytes)
//
// Sample header (30 bytes, sample s at 20 + 30 x (s - 1)):
//      0   22 bytes  name, zero-padded text
//     22    word     length in words
//     24    1        finetune in the low nibble (0..7, 8..15 = -8..-1)
//     25    1        volume 0..64
//     26    word     loop (repeat) start in words
//     28    word     loop (repeat) length in words; 1 or less: no loop
//
// The layout and the sample-header reader and writer are inline here, so
// that the content generator writes modules with them without the engine's
// library; the format ids and the size check are in modformat.cpp.
//
// Pattern cell in the file (4 bytes):
//   byte 0: bits 7-4 sample number bits 7-4, bits 3-0 period bits 11-8
//   byte 1: period bits 7-0
//   byte 2: bits 7-4 sample number bits 3-0, bits 3-0 effect command
//   byte 3: effect parameter
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- The header -------------------------------------------------------------
constexpr size_t pt_mod_title_size = 20;          // bytes, at offset 0
constexpr size_t pt_mod_sample_headers_at = 20;   // the first of 31 sample headers
constexpr int pt_mod_samples = 31;                // sample numbers 1..31
constexpr size_t pt_mod_sample_header_size = 30;  // bytes per sample header
constexpr size_t pt_mod_songlen_at = 950;         // 1 byte
constexpr size_t pt_mod_restart_at = 951;         // 1 byte
constexpr size_t pt_mod_order_at = 952;           // 128 bytes
constexpr size_t pt_mod_order_size = 128;         // order positions
constexpr size_t pt_mod_id_at = 1080;             // 4 bytes
constexpr size_t pt_mod_id_size = 4;
constexpr size_t pt_mod_header_size = 1084;  // the patterns start here
static_assert(pt_mod_sample_headers_at + pt_mod_samples * pt_mod_sample_header_size == pt_mod_songlen_at);
static_assert(pt_mod_order_at + pt_mod_order_size == pt_mod_id_at);
static_assert(pt_mod_id_at + pt_mod_id_size == pt_mod_header_size);

// ---- Patterns ---------------------------------------------------------------
constexpr int pt_mod_rows = 64;         // rows per pattern
constexpr size_t pt_mod_cell_size = 4;  // bytes per cell, one cell per channel and row

// Bytes of one pattern of `channels` channels (256 per channel).
constexpr size_t pt_pattern_bytes(int channels) {
  return size_t(pt_mod_rows) * size_t(channels) * pt_mod_cell_size;
}

// Writes a cell as the file stores it: sample number 0..255, Amiga period
// 0..4095 (0: no note), effect command 0..15 and its parameter.
inline void pt_write_cell(uint8_t *cell, int sample, int period, int cmd, int param) {
  cell[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 15));
  cell[1] = uint8_t(period & 255);
  cell[2] = uint8_t(((sample & 15) << 4) | (cmd & 15));
  cell[3] = uint8_t(param);
}

// ---- A sample header --------------------------------------------------------
constexpr size_t pt_sh_name_size = 22;  // name at offset 0 of the header
constexpr size_t pt_sh_length_at = 22;  // word: length in words
constexpr size_t pt_sh_finetune_at = 24;
constexpr size_t pt_sh_volume_at = 25;
constexpr size_t pt_sh_loopstart_at = 26;  // word: loop start in words
constexpr size_t pt_sh_looplen_at = 28;    // word: loop length in words

// Byte offset of sample s's header (s = 1..31).
constexpr size_t pt_sample_header_at(int s) {
  return pt_mod_sample_headers_at + pt_mod_sample_header_size * size_t(s - 1);
}

// A sample header's numbers, lengths converted to bytes; the two single
// bytes as stored (the loader keeps only the finetune's low nibble and
// reads a volume above 64 as 64).
struct pt_sample_header {
  uint32_t length = 0;     // bytes, 0..131070
  uint8_t finetune = 0;    // stored byte
  uint8_t volume = 0;      // stored byte, 0..64 in a well-formed module
  uint32_t loopstart = 0;  // bytes
  uint32_t looplen = 0;    // bytes; 2 or less: no loop
};

// The big-endian word at p, and writing one (v 0..65535).
constexpr unsigned pt_word(const uint8_t *p) { return unsigned(p[0]) << 8 | p[1]; }
inline void pt_put_word(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// Sample s's header (s = 1..31) of a module of at least pt_mod_header_size
// bytes.
inline pt_sample_header pt_read_sample_header(const uint8_t *module, int s) {
  const uint8_t *p = module + pt_sample_header_at(s);
  pt_sample_header h;
  h.length = 2 * pt_word(p + pt_sh_length_at);
  h.finetune = p[pt_sh_finetune_at];
  h.volume = p[pt_sh_volume_at];
  h.loopstart = 2 * pt_word(p + pt_sh_loopstart_at);
  h.looplen = 2 * pt_word(p + pt_sh_looplen_at);
  return h;
}
// Writes sample s's header numbers, lengths in bytes halved to words (an odd
// byte count loses its last byte); the name is left as it is.
inline void pt_write_sample_header(uint8_t *module, int s, const pt_sample_header &h) {
  uint8_t *p = module + pt_sample_header_at(s);
  pt_put_word(p + pt_sh_length_at, h.length / 2);
  p[pt_sh_finetune_at] = h.finetune;
  p[pt_sh_volume_at] = h.volume;
  pt_put_word(p + pt_sh_loopstart_at, h.loopstart / 2);
  pt_put_word(p + pt_sh_looplen_at, h.looplen / 2);
}
// Sample s's 22-byte name field (not zero-terminated when it is full).
inline const uint8_t *pt_sample_name(const uint8_t *module, int s) { return module + pt_sample_header_at(s); }

// ---- Format ids and sizes ---------------------------------------------------
// Channel count for a 4-byte format id, 0 when it is not a known id.
int pt_channels_for_id(const uint8_t *id);

// The highest of all 128 order entries (the song length does not limit it):
// the file stores patterns 0 up to it.
int pt_highest_pattern(const uint8_t *module);

// Bytes a module needs according to its own header: patterns and sample data
// included. Returns pt_mod_header_size when `size` is below that or the id
// is unknown. Used by the data loader to reject truncated files.
size_t pt_module_size(const uint8_t *module, size_t size);

// Largest module the format describes: the header, 256 patterns (an order
// byte names 0..255) of 32 channels, 31 samples of 65535 words. 6161406 bytes.
constexpr size_t pt_largest_module =
    pt_mod_header_size + 256 * pt_pattern_bytes(32) + size_t(pt_mod_samples) * 2 * 65535;
static_assert(pt_largest_module == 6161406);

// ---- 15-sample modules ------------------------------------------------------
// The layout of the trackers before ProTracker (Ultimate Soundtracker and the
// Soundtrackers after it): the fields above with 15 sample headers and no
// format id, always 4 channels, the patterns from byte 600. Byte 471, where
// ProTracker keeps the restart position, sets the Amiga's CIA timer that
// paces the ticks: (240 - value) x 122 counts of its 709379 Hz clock, the
// values 0 and 120 meaning the 50 Hz default (tempo 125). A sample's loop
// start is counted in bytes, its length and loop length in words.
constexpr int st_mod_samples = 15;
constexpr size_t st_mod_songlen_at = 470;
constexpr size_t st_mod_timer_at = 471;
constexpr size_t st_mod_order_at = 472;
constexpr size_t st_mod_header_size = 600;  // the patterns start here
static_assert(pt_mod_sample_headers_at + st_mod_samples * pt_mod_sample_header_size == st_mod_songlen_at);
static_assert(st_mod_order_at + pt_mod_order_size == st_mod_header_size);

// Why `module` (`size` bytes) is not a 15-sample module, in a few words; an
// empty string when it is one. Strict, since such a file has no id: text
// fields without control bytes; every sample at most 64 KiB, volume 0..64,
// no finetune; a song length of 1..128 and every order
// entry below 64; every cell's sample number 0..15 and its period 0 or one
// of C-1..B-3 at some finetune (108..907); patterns and sample data all
// there.
const char *st_module_problem(const uint8_t *module, size_t size);

// The 31-sample layout ("M.K.") of a 15-sample module st_module_problem
// accepted: sample headers 16..31 empty, loop starts halved to words (an odd
// byte offset rounds down), restart position 0, the timer byte dropped (see
// st_tick_samples). Patterns and sample data as they are.
std::vector<uint8_t> st_widen(const uint8_t *module, size_t size);

// Output samples of a tick at rate Hz that a 15-sample module's timer byte
// sets, truncated; 0 for the default (tempo 125): bytes 0 and 120, and 240
// and above, which give the timer no count.
int32_t st_tick_samples(uint8_t timer, int32_t rate);
