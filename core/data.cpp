// Loading of the eleven data files.
#include "core/data.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

uint8_t *musakki, *dd, *na_eka, *na_toka, *onnettomuus, *paa, *siunaus, *ukko, *ratas, *kooste, *ulvenrak;
size_t musakki_size;
// Where the files are read from: empty for data/ under the working directory.
static std::string data_folder;

// Minimum sizes: the module its header (which then gives the whole size,
// pt_module_size); a one-bit frame is 8000 bytes; the gear texture 256x256;
// the strips use the first 47 rows of 448 bytes; the end picture 320x192.
const data_file data_files[data_file_count] = {
    {"data/tehas2.mod", &musakki, pt_mod_header_size},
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

// Reads one file whole into a fresh block of its exact size (one spare byte,
// so that malloc(0) never returns null for an empty file). Returns the block
// or null after printing one line on stderr that names the file and the
// reason. Only regular files are read, at most file_read_limit bytes.
uint8_t *load_file(const data_file &f, size_t *size_out) {
  // f.path less its "data/" prefix under another folder.
  const std::string path = data_folder.empty() ? std::string(f.path) : data_folder + "/" + (f.path + 5);
  std::vector<uint8_t> bytes;
  const read_outcome r = read_bounded(path.c_str(), -1, file_read_limit, true, file_idle_limit_ms, bytes);
  std::string why;
  switch (r.status) {
    case read_status::ok: break;
    case read_status::cannot_open:
      why = r.error == ENOENT ? "missing" : std::string("unreadable: ") + std::strerror(r.error);
      break;
    case read_status::is_directory: why = "unreadable: is a directory"; break;
    case read_status::not_regular:
    case read_status::stalled: why = "unreadable: not a regular file"; break;
    case read_status::too_large:
      why = "too large: more than " + std::to_string(file_read_limit) + " bytes";
      break;
    case read_status::read_error: why = std::string("unreadable: ") + std::strerror(r.error); break;
  }
  if (!why.empty()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return nullptr;
  }
  const size_t size = bytes.size();
  size_t need = f.min_size;
  if (f.global == &musakki && size >= need) need = pt_module_size(bytes.data(), size);
  if (size < need) {
    std::fprintf(stderr, "%s: too short: needs %zu bytes, has %zu\n", path.c_str(), need, size);
    return nullptr;
  }
  uint8_t *block = static_cast<uint8_t *>(std::malloc(size + 1));
  if (!block) {
    std::fprintf(stderr, "%s: out of memory for %zu bytes\n", path.c_str(), size);
    return nullptr;
  }
  if (size) std::memcpy(block, bytes.data(), size);
  *size_out = size;
  return block;
}

}  // namespace

read_outcome read_bounded(const char *path, int fd, size_t limit, bool regular_only, int idle_ms,
                          std::vector<uint8_t> &out) {
  out.clear();
  const bool own = fd < 0;
  if (own) {
    // Non-blocking, so that opening a pipe does not wait for a writer.
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {read_status::cannot_open, errno};
  }
  read_outcome result;
  struct stat st;
  if (fstat(fd, &st) != 0) {  // mended: st is read only after a successful fstat
    result = {read_status::read_error, errno};
  } else if (S_ISDIR(st.st_mode)) {
    result = {read_status::is_directory, 0};
  } else if (regular_only && !S_ISREG(st.st_mode)) {
    result = {read_status::not_regular, 0};
  } else if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) {
    result = {read_status::too_large, 0};
  } else {
    if (S_ISREG(st.st_mode)) out.reserve(size_t(st.st_size));
    uint8_t chunk[65536];
    // A regular file is always ready; only pipes and devices are waited
    // for, and given up after idle_ms without data. (The web build's file
    // system has no poll at all.)
    const bool wait = !S_ISREG(st.st_mode);
    for (;;) {
      if (wait) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, idle_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
          result = {read_status::read_error, errno};
          break;
        }
        if (ready == 0) {
          result = {read_status::stalled, 0};
          break;
        }
      }
      // Up to one byte past the limit: enough to know the input is larger.
      const size_t room = limit + 1 - out.size();
      const ssize_t n = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) {
        result = {read_status::read_error, errno};
        break;
      }
      if (n == 0) break;  // end of file
      out.insert(out.end(), chunk, chunk + n);
      if (out.size() > limit) {
        result = {read_status::too_large, 0};
        break;
      }
    }
  }
  if (own) close(fd);
  if (result.status != read_status::ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return result;
}

bool data_folder_exists() {
  struct stat st;
  return stat(data_folder.empty() ? "data" : data_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t readall() {
  if (!data_folder_exists()) {
    // One line for the folder rather than one "missing" line per file.
    const std::string folder = data_folder.empty() ? "data" : data_folder;
    std::fprintf(stderr, "%s/: no such folder%s\n", folder.c_str(),
                 data_folder.empty() ? " under the working directory" : "");
    return data_file_count;
  }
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

void data_set_folder(const std::string &folder) { data_folder = folder; }

void data_reset() {
  for (const data_file &f : data_files) {
    std::free(*f.global);
    *f.global = nullptr;
  }
  musakki_size = 0;
  data_folder.clear();
}
