// Module loader: reads the song header into the song tables, unpacks every
// pattern in place into cells whose note is an index into pt_periods, and
// registers the samples with the mixer through the hooks. Main thread only,
// before the audio device is unpaused.
#include "music/loader.h"

#include <cstring>

#include "music/tables.h"
#include "sound/sd.h"

namespace {

// ProTracker's published periods for notes 24..59 (three octaves, C-1..B-3
// in its naming), one row per finetune: rows 0..7 finetune 0..+7, rows 8..15
// finetune -8..-1.
constexpr uint16_t pt_basic_periods[16][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 340,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// Every row the same way: notes 0..11 = notes 24..35 x 4, notes 12..23 =
// notes 24..35 x 2, notes 24..59 as published, notes 60..71 = notes 48..59 / 2
// and notes 72..83 = notes 48..59 / 4 (both truncated), entry 84 = entry 83.
// Row 0 so gives 3424..28; the table spans 27 (rows 3..7, entry 83) to 3628
// (row 8, entry 0).
constexpr auto build_periods() {
  struct table {
    uint16_t p[16][85];
  } t{};
  for (int f = 0; f < 16; f++) {
    const uint16_t *b = pt_basic_periods[f];
    for (int k = 0; k < 12; k++) {
      t.p[f][k] = uint16_t(b[k] * 4);
      t.p[f][12 + k] = uint16_t(b[k] * 2);
      t.p[f][60 + k] = uint16_t(b[24 + k] / 2);
      t.p[f][72 + k] = uint16_t(b[24 + k] / 4);
    }
    for (int k = 0; k < 36; k++) t.p[f][24 + k] = b[k];
    t.p[f][84] = t.p[f][83];
  }
  return t;
}
constexpr auto pt_period_table = build_periods();

// ---- Byte reader --------------------------------------------------------------
uint8_t *rb_src;  // first byte of the module
int32_t rb_ofs;   // byte offset from rb_src

uint8_t rb_byte() { return rb_src[rb_ofs++]; }
int32_t rb_word() {
  int32_t w = rb_src[rb_ofs] * 256 + rb_src[rb_ofs + 1];
  rb_ofs += 2;
  return w;
}
void rb_skip(int32_t n) { rb_ofs += n; }

// Rewrites 64 x `channels` cells in place: sample number, note index, command,
// parameter.
void pt_unpackpattern(uint8_t *cell, int32_t channels) {
  const uint16_t *row0 = pt_periods[0];
  for (int32_t c = 0; c < pt_mod_rows * channels; c++, cell += pt_mod_cell_size) {
    const uint8_t b0 = cell[0], b1 = cell[1], b2 = cell[2];
    const int period = (b0 & 15) * 256 + b1;
    int sample = (b0 & 0xF0) | (b2 >> 4);
    // A sample number above 31 has no slot: the cell acts as if it named no
    // sample (mended: the per-sample tables hold 32 entries).
    if (sample > 31) sample = 0;
    const int note = period_note(row0, pt_notes, period);  // between two entries the higher note
    cell[0] = uint8_t(sample);
    cell[1] = uint8_t(note);  // 84 for 0 and every period below 28
    cell[2] = b2 & 15;
  }
}

}  // namespace

const uint16_t (&pt_periods)[16][85] = pt_period_table.p;

// ---- Song tables (index 0 of the per-sample tables stays 0) ------------------
int32_t pt_slen[32], pt_svol[32], pt_loops[32], pt_loope[32];  // bytes; volume 0..64
uint8_t pt_finetune[32];                                       // 0..15, row of pt_periods
uint8_t pt_songlen;                                            // order positions played, 0..128
int32_t pt_repstart;                                           // order position after the last, 0..126
uint8_t pt_order[128];                                         // pattern number per order position
char pt_modid[5];                                              // format id and a 0
int32_t pt_channels;                                           // 2..32, 0 when no module is loaded
uint8_t pt_lastpattern;                                        // highest of all 128 order entries
uint8_t *pt_patterns[256];  // unpacked patterns 0..pt_lastpattern in the module
const char *pt_errorstr = "";

const char *parse_module(uint8_t *module, size_t size, parsed_module &m) {
  m = parsed_module{};
  if (size < pt_mod_header_size) return "pt_takemod error: module header is truncated!";
  rb_src = module;
  // The reader walks the header field by field in the order modformat.h
  // lists them.
  rb_ofs = int32_t(pt_mod_sample_headers_at);  // the title is not read
  for (int s = 1; s <= pt_mod_samples; s++) {
    module_sample &h = m.samples[s];
    rb_skip(int32_t(pt_sh_name_size));
    h.length = uint32_t(2 * rb_word());
    h.finetune = rb_byte() & 15;  // the high nibble is ignored
    const int v = rb_byte();
    h.volume = uint8_t(v <= 64 ? v : 64);
    h.loopstart = uint32_t(2 * rb_word());
    h.looplen = uint32_t(2 * rb_word());
  }
  const int len = rb_byte();
  // A song length above 128 is cut to 128 (mended: the order list holds 128
  // positions).
  m.songlen = uint8_t(len <= 128 ? len : 128);
  const int r = rb_byte();
  m.restart = r < 127 ? r : 0;
  for (size_t k = 0; k < pt_mod_order_size; k++) m.order[k] = rb_byte();

  const int32_t channels = pt_channels_for_id(module + pt_mod_id_at);
  if (channels == 0) return "pt_takemod error: unknown module type!";
  const int last = pt_highest_pattern(module);

  // mended: a module that ends before its patterns or sample data do is
  // rejected before anything is rewritten. A module longer than it needs is
  // fine (real files often carry trailing bytes).
  const size_t pattern_bytes = pt_pattern_bytes(channels);
  if (size < pt_mod_header_size + (size_t(last) + 1) * pattern_bytes)
    return "pt_takemod error: patterns are truncated!";
  if (size < pt_module_size(module, size)) return "pt_takemod error: sample data is truncated!";

  rb_ofs = int32_t(pt_mod_header_size);
  for (int k = 0; k <= last; k++) {
    uint8_t *cells = rb_src + rb_ofs;
    pt_unpackpattern(cells, channels);
    m.patterns[k] = cells;
    rb_skip(int32_t(pattern_bytes));
  }
  for (int s = 1; s <= pt_mod_samples; s++) {
    module_sample &h = m.samples[s];
    if (h.length == 0) continue;
    h.data = reinterpret_cast<const int8_t *>(rb_src + rb_ofs);
    rb_skip(int32_t(h.length));
  }
  m.channels = channels;
  return "";
}

int pt_takemod(uint8_t *module, size_t size) {
  static parsed_module m;
  pt_channels = 0;
  const char *error = parse_module(module, size, m);
  if (size < pt_mod_header_size) {  // mended: nothing is read from a cut header
    pt_errorstr = error;
    return 0;
  }
  // The header's tables, also for a module rejected after them.
  for (int s = 1; s <= pt_mod_samples; s++) {
    const module_sample &h = m.samples[s];
    pt_slen[s] = int32_t(h.length);
    pt_finetune[s] = h.finetune;
    pt_svol[s] = h.volume;
    pt_loops[s] = int32_t(h.loopstart);
    pt_loope[s] = int32_t(h.looplen);  // a length, not an end
  }
  pt_songlen = m.songlen;
  pt_repstart = m.restart;
  std::memcpy(pt_order, m.order, sizeof pt_order);
  std::memcpy(pt_modid, module + pt_mod_id_at, pt_mod_id_size);
  pt_modid[4] = 0;
  if (*error) {
    // The highest pattern is known once the id is (a rejected id leaves it).
    if (pt_channels_for_id(module + pt_mod_id_at) != 0) pt_lastpattern = uint8_t(pt_highest_pattern(module));
    pt_errorstr = error;
    return 0;
  }
  pt_lastpattern = uint8_t(pt_highest_pattern(module));
  for (int k = 0; k <= pt_lastpattern; k++) pt_patterns[k] = const_cast<uint8_t *>(m.patterns[k]);
  for (int s = 1; s <= pt_mod_samples; s++) {
    const module_sample &h = m.samples[s];
    if (h.length == 0) continue;
    // Loop bytes past the sample's end are passed as read; the mixer never
    // reads outside the sample.
    sd_getsample(s, const_cast<int8_t *>(h.data), h.length, h.loopstart, h.loopstart + h.looplen,
                 h.looplen > 2 ? 1 : 0);
  }
  pt_channels = m.channels;
  sd_setactivechannels(pt_channels);
  return 1;
}

void pt_loader_reset() {
  std::memset(pt_slen, 0, sizeof pt_slen);
  std::memset(pt_svol, 0, sizeof pt_svol);
  std::memset(pt_loops, 0, sizeof pt_loops);
  std::memset(pt_loope, 0, sizeof pt_loope);
  std::memset(pt_finetune, 0, sizeof pt_finetune);
  std::memset(pt_order, 0, sizeof pt_order);
  std::memset(pt_modid, 0, sizeof pt_modid);
  std::memset(pt_patterns, 0, sizeof pt_patterns);
  pt_songlen = 0;
  pt_repstart = 0;
  pt_channels = 0;
  pt_lastpattern = 0;
  pt_errorstr = "";
}
