// ulv_gen: writes the demo's eleven data files.
//   ulv_gen --out DIR --score FILE --font FILE [--preview DIR] [--verbose]
// or only icons made from the end picture, SIZE x SIZE pixels (repeatable):
//   ulv_gen --font FILE --icon SIZE OUT.png
// --preview also writes PGM pictures (contact sheets of the animations, the
// gear, the strips and the end picture) for looking at them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gen.h"
#include "tools/common/png.h"

namespace {

// Each name is used three ways: as the argument of make_animation, as the stem of the .raw file
// and as the stem of the preview.
const char *const animation_names[] = {"dd", "na_eka", "na_toka", "onnettomuus", "paa", "siunaus", "ukko"};

// A contact sheet: every fourth frame, 4 frames a row, at half size.
void preview_animation(const std::string &dir, const std::string &name, const bytes &anim) {
  const int frames = animation_frames(name);
  // Rounds up so that a last partial group of four still gets a cell: 80 frames give 20 cells in 4
  // rows, 40 give 10 cells in 2 rows.
  const int shown = (frames + 3) / 4;
  const int cols = 5, rows = (shown + cols - 1) / cols;
  const int w = 160 * cols, h = 96 * rows;
  bytes sheet(size_t(w) * h, 64);
  for (int k = 0; k < shown; k++) {
    // A frame takes 8000 bytes, 200 rows of 40 bytes at one bit per pixel. The sheet reads the
    // first 192 rows, two for each of its 96.
    const uint8_t *f = anim.data() + size_t(k * 4) * 8000;
    const int ox = (k % cols) * 160, oy = (k / cols) * 96;
    for (int y = 0; y < 96; y++)
      for (int x = 0; x < 160; x++) {
        int sum = 0;
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            const int px = 2 * x + dx, py = 2 * y + dy;
            // The lowest bit of a byte is its leftmost pixel: px = 10 reads bit 2 of byte 1.
            sum += (f[py * 40 + px / 8] >> (px % 8)) & 1;
          }
        sheet[size_t(oy + y) * w + ox + x] = uint8_t(sum * 255 / 4);
      }
  }
  write_pgm(dir + "/" + name + ".pgm", sheet.data(), w, h);
}

}  // namespace

int main(int argc, char **argv) {
  use_double_rounding();
  std::string out, score, font, preview;
  struct icon {
    int size;
    std::string path;
  };
  std::vector<icon> icons;
  bool verbose = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--verbose") {
      verbose = true;
    } else if (i + 1 < argc && a == "--out") {
      // A flag that comes last, without its value, fails the bounds test and ends in the
      // unknown-argument branch.
      out = argv[++i];
    } else if (i + 1 < argc && a == "--score") {
      score = argv[++i];
    } else if (i + 1 < argc && a == "--font") {
      font = argv[++i];
    } else if (i + 2 < argc && a == "--icon") {
      // Text that is not a number becomes 0 here, so the range check rejects it too.
      const int size = std::atoi(argv[++i]);
      if (size < 1 || size > 320) {
        std::fprintf(stderr, "ulv_gen: --icon takes a size from 1 to 320, not %s\n", argv[i]);
        return 2;
      }
      icons.push_back({size, argv[++i]});
    } else if (i + 1 < argc && a == "--preview") {
      preview = argv[++i];
    } else {
      std::fprintf(stderr, "ulv_gen: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  // Icon mode needs no score and ignores --preview. Giving --out as well as --icon falls through
  // to the usage message.
  if (!icons.empty() && out.empty() && !font.empty()) {
    const bytes end = make_end_picture(font);
    if (end.empty()) return 1;
    for (const icon &k : icons) {
      // The temporary icon lives until the whole statement ends, so its data pointer stays valid
      // during write_png.
      const std::string e = write_png(k.path, make_icon(end, k.size).data(), k.size, k.size);
      if (!e.empty()) {
        std::fprintf(stderr, "ulv_gen: cannot write %s: %s\n", k.path.c_str(), e.c_str());
        return 1;
      }
    }
    return 0;
  }
  if (out.empty() || score.empty() || font.empty() || !icons.empty()) {
    std::fprintf(stderr,
                 "usage: ulv_gen --out DIR --score FILE --font FILE [--preview DIR] [--verbose]\n"
                 "       ulv_gen --font FILE --icon SIZE OUT.png [--icon SIZE OUT.png]...\n");
    return 2;
  }
  std::error_code ec;
  // With an error code passed, a failure here does not throw; it shows later, when write_file
  // cannot open its file.
  std::filesystem::create_directories(out, ec);
  if (!preview.empty()) std::filesystem::create_directories(preview, ec);

  const bytes mod = make_module(score, verbose);
  if (mod.empty()) return 1;
  bool ok = write_file(out + "/tehas2.mod", mod);
  for (const char *name : animation_names) {
    const bytes anim = make_animation(name);
    // The write stands left of && so that it runs even after an earlier failure, while ok stays
    // false once cleared.
    ok = write_file(out + "/" + name + ".raw", anim) && ok;
    if (!preview.empty()) preview_animation(preview, name, anim);
  }
  const bytes gear = make_gear();
  const bytes strips = make_strips();
  const bytes end = make_end_picture(font);
  if (end.empty()) return 1;
  ok = write_file(out + "/ratas.raw", gear) && ok;
  ok = write_file(out + "/kooste.raw", strips) && ok;
  ok = write_file(out + "/ulvenrak.raw", end) && ok;
  if (!preview.empty()) {
    // Preview results are not checked, so they never change the exit status.
    write_pgm(preview + "/ratas.pgm", gear.data(), 256, 256);
    write_pgm(preview + "/kooste.pgm", strips.data(), 448, 47);
    write_pgm(preview + "/ulvenrak.pgm", end.data(), 320, 192);
  }
  return ok ? 0 : 1;
}
