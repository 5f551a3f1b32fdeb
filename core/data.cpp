// Loading of the eleven data files.
#include "core/data.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/loader.h"

uint8_t *musakki, *dd, *na_eka, *na_toka, *onnettomuus, *paa, *siunaus, *ukko, *ratas, *kooste,
    *ulvenrak;
size_t musakki_size;

// Minimum sizes: a one-bit frame is 8000 bytes; the gear texture 256x256;
// the strips use the first 47 rows of 448 bytes; the end picture 320x192.
const data_file data_files[data_file_count] = {
    {"data/tehas2.mod", &musakki, 1084},
    {"data/dd.raw", &dd, 80 * 8000},
    {"data/na_eka.raw", &na_eka, 40 * 8000},
    {"data/na_toka.raw", &na_toka, 40 * 8000},
    {"data/onnettomuus.raw", &onnettomuus, 80 * 8000},
    {"data/paa.raw", &paa, 40 * 8000},
    {"data/siunaus.raw", &siunaus, 40 * 8000},
    {"data/ukko.raw", &ukko, 40 * 8000},
    {"data/ratas.raw", &ratas, 256 * 256},
    {"data/kooste.raw", &kooste, 448 * 47},
    {"data/ulvenrak.raw", &ulvenrak, 320 * 192},
};

namespace {

// Reads one file whole into a fresh block. Returns the block or null after
// printing one line on stderr that names the file and the reason.
uint8_t *load_file(const data_file &f, size_t *size_out) {
  FILE *fp = std::fopen(f.path, "rb");
  if (!fp) {
    std::fprintf(stderr, "%s: %s\n", f.path,
                 errno == ENOENT ? "missing" : (std::string("unreadable: ") + std::strerror(errno)).c_str());
    return nullptr;
  }
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: unreadable: %s\n", f.path,
                 S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
    std::fclose(fp);
    return nullptr;
  }
  long size = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0) size = std::ftell(fp);
  if (size < 0 || std::fseek(fp, 0, SEEK_SET) != 0) {
    std::fprintf(stderr, "%s: unreadable: not a regular file\n", f.path);
    std::fclose(fp);
    return nullptr;
  }
  // One spare byte keeps malloc(0) from returning null for an empty file.
  uint8_t *block = static_cast<uint8_t *>(std::malloc(size_t(size) + 1));
  if (!block) {
    std::fprintf(stderr, "%s: out of memory for %ld bytes\n", f.path, size);
    std::fclose(fp);
    return nullptr;
  }
  size_t got = std::fread(block, 1, size_t(size), fp);
  bool read_error = std::ferror(fp) != 0;
  std::fclose(fp);
  if (read_error || got != size_t(size)) {
    std::fprintf(stderr, "%s: unreadable: read %zu of %ld bytes\n", f.path, got, size);
    std::free(block);
    return nullptr;
  }
  size_t need = f.min_size;
  if (f.global == &musakki && size_t(size) >= need) need = pt_module_size(block, size_t(size));
  if (size_t(size) < need) {
    std::fprintf(stderr, "%s: too short: needs %zu bytes, has %ld\n", f.path, need, size);
    std::free(block);
    return nullptr;
  }
  *size_out = size_t(size);
  return block;
}

}  // namespace

int32_t readall() {
  int32_t failures = 0;
  for (const data_file &f : data_files) {
    size_t size = 0;
    *f.global = load_file(f, &size);
    if (!*f.global) {
      failures++;
      continue;
    }
    if (f.global == &musakki) musakki_size = size;
  }
  return failures;
}

void data_reset() {
  for (const data_file &f : data_files) {
    std::free(*f.global);
    *f.global = nullptr;
  }
  musakki_size = 0;
}
