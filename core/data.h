// Data files: the module and ten headerless raw pictures and animations,
// each read whole into one malloc'd block at start-up and never freed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/modformat.h"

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
  const char *path;  // "data/NAME", relative to the working directory
  uint8_t **global;  // where readall() stores the block
  size_t min_size;   // bytes the layout needs (module: header only)
};
// The eleven files in loading order.
extern const data_file data_files[data_file_count];

// Loads all eleven files, always trying every one. Returns the number that
// failed: missing, unreadable, or shorter than their layout needs. Each
// failure is reported on stderr as one line naming the file and the reason;
// a folder that does not exist, as one line naming the folder (every file
// then counts as failed).
int32_t readall();

// Whether the folder the files are read from exists (data/ under the working
// directory, or the one data_set_folder gave).
bool data_folder_exists();

// Reads the files from folder (its own path, e.g. "/usr/share/games/ulvenrak/data")
// instead of data/ under the working directory; an empty folder restores
// data/. The demo never calls it; the capture tool's --data does.
void data_set_folder(const std::string &folder);

// Frees every block, sets the pointers back to null and the folder back to
// data/ (tests only; the demo never frees its data).
void data_reset();

// ---- Bounded reading of outside files --------------------------------------
// No file from outside is read past this many bytes: the largest module plus
// 1 MiB of trailing bytes (real modules carry some); every raw data file is
// far smaller. 7209982 bytes.
constexpr size_t file_read_limit = pt_largest_module + (size_t(1) << 20);
// A pipe or device that gives no byte for this long is given up (ms).
constexpr int file_idle_limit_ms = 10000;

enum class read_status {
  ok,
  cannot_open,  // open failed (error: errno)
  is_directory,
  not_regular,  // a device, pipe or socket where only a regular file will do
  too_large,    // more than the limit (a regular file is not read at all)
  stalled,      // a pipe or device gave no byte for idle_ms
  read_error,   // fstat, poll or read failed (error: errno)
};
struct read_outcome {
  read_status status = read_status::ok;
  int error = 0;  // errno for cannot_open and read_error
};

// Reads `path` (or, when `fd` is 0 or more, that open descriptor, `path` then
// only names it) whole into `out`, never more than `limit` + 1 bytes, in
// bounded time: a regular file larger than `limit` is refused before reading;
// a device, pipe or terminal is read up to its end, refused once it passes
// `limit` or when it gives nothing for `idle_ms`. With `regular_only`,
// anything but a regular file is refused without reading. A pipe without a
// writer is opened without waiting. A descriptor passed in is left open.
read_outcome read_bounded(const char *path, int fd, size_t limit, bool regular_only, int idle_ms,
                          std::vector<uint8_t> &out);
