// Other trackers' formats by their signatures (see formats.h).
#include "tools/modplay/formats.h"

#include <cstring>

namespace {

// `text` at byte `at`, inside the file.
bool has(const uint8_t *p, size_t size, size_t at, const char *text, size_t n) {
  return size >= at + n && std::memcmp(p + at, text, n) == 0;
}

// Scream Tracker 2: a tracker name of printable bytes at 20..27, then 0x1A
// and the file type 2 (a module).
bool stm(const uint8_t *p, size_t size) {
  if (size < 48 || p[28] != 0x1A || p[29] != 2) return false;
  for (size_t k = 20; k < 28; k++)
    if (p[k] < 32 || p[k] > 126) return false;
  return true;
}

// Composer 669 ("if") and UNIS 669 ("JN"): two letters say little, so the
// header's counts must fit too: at most 64 samples and 128 patterns, a loop
// order below 128.
bool six_six_nine(const uint8_t *p, size_t size) {
  if (!has(p, size, 0, "if", 2) && !has(p, size, 0, "JN", 2)) return false;
  return size >= 0x1F1 && p[0x6E] <= 64 && p[0x6F] <= 128 && p[0x70] < 128;
}

}  // namespace

const char *other_format(const uint8_t *p, size_t size) {
  struct signature {
    size_t at;
    const char *text;
    size_t n;
    const char *name;
  };
  static const signature signatures[] = {
      {0, "Extended Module: ", 17, "an XM module (FastTracker 2)"},
      {0, "IMPM", 4, "an IT module (Impulse Tracker)"},
      {44, "SCRM", 4, "an S3M module (Scream Tracker 3)"},
      {0, "MTM\x10", 4, "an MTM module (MultiTracker)"},
      {0, "MMD0", 4, "an MED module (MED/OctaMED)"},
      {0, "MMD1", 4, "an MED module (OctaMED)"},
      {0, "MMD2", 4, "an MED module (OctaMED Professional)"},
      {0, "MMD3", 4, "an MED module (OctaMED Soundstudio)"},
      {0, "MED\x04", 4, "an MED module (MED 2)"},
      {0, "OKTASONG", 8, "an OKT module (Oktalyzer)"},
      {0, "DBM0", 4, "a DBM module (DigiBooster Pro)"},
      {0, "DIGI Booster module", 19, "a DIGI module (DigiBooster 1)"},
      {0, "THX\0", 4, "an AHX module (AHX 1)"},
      {0, "THX\1", 4, "an AHX module (AHX 2)"},
      {0, "HVL", 3, "an HVL module (HivelyTracker)"},
      {44, "PTMF", 4, "a PTM module (PolyTracker)"},
      {0, "FAR\xFE", 4, "an FAR module (Farandole Composer)"},
      {0, "MAS_UTrack_V00", 14, "a ULT module (UltraTracker)"},
      {0, "MO3", 3, "an MO3 module (compressed by MO3)"},
      {0, "PSM ", 4, "a PSM module (Epic MegaGames MASI)"},
      {0, "MThd", 4, "a MIDI file"},
      {0, "PK\3\4", 4, "a zip archive"},
      {0, "\x1F\x8B", 2, "a gzip archive"},
  };
  for (const signature &s : signatures)
    if (has(p, size, s.at, s.text, s.n)) return s.name;
  if (stm(p, size)) return "an STM module (Scream Tracker 2)";
  if (six_six_nine(p, size)) return "a 669 module (Composer 669)";
  return nullptr;
}
