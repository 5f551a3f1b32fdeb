// Data files: the module and ten headerless raw pictures and animations,
// each read whole into one malloc'd block at start-up and never freed.
#pragma once
#include <cstddef>
#include <cstdint>

// One pointer per file, null until readall() has loaded it.
extern uint8_t *musakki;      // data/tehas2.mod, the tracker module
extern uint8_t *dd;           // animation 0, 80 one-bit frames
extern uint8_t *na_eka;       // animation 2, 40 frames
extern uint8_t *na_toka;      // animation 3, 40 frames
extern uint8_t *onnettomuus;  // animation 1, 80 frames
extern uint8_t *paa;          // animation 4, 40 frames
extern uint8_t *siunaus;      // animation 5, 40 frames
extern uint8_t *ukko;         // animation 6, 40 frames
extern uint8_t *ratas;        // gear texture, 256x256 bytes
extern uint8_t *kooste;       // strips picture, 448x47 bytes
extern uint8_t *ulvenrak;     // end picture, 320x192 bytes

// Size in bytes of the module as loaded (the module loader bounds its reads
// by it).
extern size_t musakki_size;

constexpr int data_file_count = 11;

struct data_file {
  const char *path;       // relative to the working directory
  uint8_t **global;       // where readall() stores the block
  size_t min_size;        // bytes the layout needs (module: header only)
};
// The eleven files in loading order.
extern const data_file data_files[data_file_count];

// Loads all eleven files, always trying every one. Returns the number that
// failed: missing, unreadable, or shorter than their layout needs. Each
// failure is reported on stderr as one line naming the file and the reason.
int32_t readall();

// Frees every block and sets the pointers back to null (tests only; the demo
// never frees its data).
void data_reset();
