// Fuzz target: the data loader on a tree of files built from the input, then
// the module it loaded through the music interface and one frame of the
// timeline at a chosen position.
//
// Input: 11 pairs of bytes (kind, amount), one per data file in loading
// order, 2 bytes of song position for the frame, then the module's bytes.
//   kind % 8: 0 missing, 1 a directory, 2 a symbolic link to itself, 3 empty,
//             4 the layout's size, 5 amount x 64 bytes short of it,
//             6 amount x 64 bytes longer, 7 a dangling symbolic link.
//   The module file (the first) holds the rest of the input: kinds 4..6
//   give it as it stands, cut by `amount` bytes, or with `amount` zeros added.
//   Raw files are filled with their amount byte.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/timeline.h"
#include "music/mzx.h"
#include "music/reading.h"

namespace {

void remove_path(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    rmdir(path);
  else
    unlink(path);
}

void write_file(const char *path, const uint8_t *bytes, size_t n, size_t extra_zeros) {
  FILE *f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (n) std::fwrite(bytes, 1, n, f);
  static const uint8_t zeros[256] = {};
  for (size_t k = 0; k < extra_zeros; k += sizeof zeros)
    std::fwrite(zeros, 1, std::min(sizeof zeros, extra_zeros - k), f);
  std::fclose(f);
}

}  // namespace

// Works in a folder of this process's own that holds data/ (the loader reads
// paths relative to the working directory); libFuzzer has read its corpus
// and option paths by now.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static std::string folder = (std::filesystem::temp_directory_path() / "ulv-fuzz-data-XXXXXX").string();
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
  std::atexit([] {  // the folder goes with the process (fork mode starts one per job)
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  mzx_init_nodevice();
  init_effects();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t head = 2 * data_file_count + 2;
  if (size < head) return 0;
  mkdir("data", 0755);
  const uint8_t *module = data + head;
  const size_t module_size = size - head;
  std::vector<uint8_t> fill;
  // A raw file made as for the previous input is left in place (writing the
  // 3.6 MB of pictures every time would be most of the run).
  static int last_made[data_file_count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < data_file_count; i++) {
    const char *path = data_files[i].path;
    const int kind = data[2 * i] % 8;
    const size_t amount = data[2 * i + 1];
    const int made = i == 0 ? -1 : kind * 256 + int(amount);
    if (made >= 0 && made == last_made[i]) continue;
    last_made[i] = made;
    remove_path(path);
    const size_t layout = data_files[i].min_size;
    const bool is_module = i == 0;
    switch (kind) {
      case 0: break;
      case 1: mkdir(path, 0755); break;
      case 2:
        if (symlink(path + 5, path) != 0) std::abort();  // data/x -> x, itself
        break;
      case 3: write_file(path, nullptr, 0, 0); break;
      case 7:
        if (symlink("no-such-file", path) != 0) std::abort();
        break;
      default: {
        size_t n = is_module ? module_size : layout;
        if (kind == 5) n -= std::min(n, is_module ? amount : amount * 64);
        const size_t extra = kind == 6 ? (is_module ? amount : amount * 64) : 0;
        if (is_module) {
          write_file(path, module, n, extra);
        } else {
          fill.assign(n, uint8_t(amount));
          write_file(path, fill.data(), n, extra);
        }
      }
    }
  }

  const int32_t failures = readall();
  if (failures < 0 || failures > data_file_count) std::abort();
  if (failures == 0) {
    // The previous input's module is freed: voices and slots start empty.
    music_reset();
    mzx_init_nodevice();
    if (mzx_get(musakki, musakki_size)) {
      static int16_t out[2048];
      for (int k = 0; k < 8; k++) mix_newhand(nullptr, reinterpret_cast<uint8_t *>(out), sizeof out);
    }
    const int32_t position = (data[2 * data_file_count] * 256 + data[2 * data_file_count + 1]) % 2600;
    timeline_state state;
    compute_frame(state, position, 2, 1);
  }
  data_reset();
  return 0;
}
