// Writes the seed corpora of the fuzz targets: small modules built here (the
// effects that steer the song: loops, jumps, breaks, speed 0, delays) and,
// when given, the demo's generated module.
// Usage: make_seeds OUT_DIR [DEMO_MODULE]
// Writes OUT_DIR/replay, OUT_DIR/songend and OUT_DIR/data, one file per seed
// in each, with the option bytes each target reads in front.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/fixtures.h"

namespace {

// A sample of 64 bytes with a loop, and notes on every channel of row 0.
fx::module base(int channels, int patterns) {
  fx::module m(channels, patterns);
  m.samples[1] = {64, 0, 48, 16, 32, -1};
  m.samples[2] = {32, 3, 64, 0, 0, -1};
  m.songlen = patterns;
  for (int p = 0; p < patterns; p++) {
    m.order[p] = uint8_t(p);
    for (int ch = 0; ch < channels; ch++) m.cell(p, 0, ch, 1 + (ch & 1), 428, 0, 0);
  }
  return m;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> modules() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  {
    fx::module m = base(4, 2);           // a plain song with the channel effects
    m.cell(0, 1, 0, 1, 214, 0x0, 0x37);  // arpeggio
    m.cell(0, 2, 1, 0, 0, 0x1, 0x04);    // slide up
    m.cell(0, 3, 2, 2, 856, 0x3, 0x08);  // tone portamento
    m.cell(0, 4, 3, 0, 0, 0x4, 0x48);    // vibrato
    m.cell(0, 5, 0, 0, 0, 0xE, 0x47);    // random vibrato waveform
    m.cell(0, 6, 1, 1, 320, 0x9, 0x01);  // sample offset
    m.cell(0, 7, 2, 0, 0, 0xA, 0x0F);    // volume slide
    m.cell(0, 8, 3, 1, 240, 0x7, 0x44);  // tremolo
    m.cell(1, 0, 0, 0, 0, 0xE, 0x93);    // retrigger
    m.cell(1, 1, 1, 0, 0, 0xE, 0xD2);    // note delay
    m.cell(1, 2, 2, 0, 0, 0xF, 0x40);    // tempo 64
    out.push_back({"plain", m.bytes()});
  }
  {
    fx::module m = base(4, 1);  // nested pattern loops
    m.cell(0, 0, 0, 0, 0, 0xE, 0x60);
    m.cell(0, 2, 1, 0, 0, 0xE, 0x60);
    m.cell(0, 3, 1, 0, 0, 0xE, 0x62);
    m.cell(0, 5, 0, 0, 0, 0xE, 0x63);
    out.push_back({"pattern_loops", m.bytes()});
  }
  {
    fx::module m = base(4, 2);  // a jump back: position 1 goes to 0
    m.cell(1, 4, 0, 0, 0, 0xB, 0x00);
    out.push_back({"jump_back", m.bytes()});
  }
  {
    fx::module m = base(6, 1);  // speed 0 after a break into row 10
    m.cell(0, 1, 0, 0, 0, 0xD, 0x10);
    m.cell(0, 10, 5, 0, 0, 0xF, 0x00);
    out.push_back({"speed_zero", m.bytes()});
  }
  {
    fx::module m = base(8, 2);  // pattern delays and fine slides, 8 channels
    std::memcpy(m.id, "8CHN", 4);
    m.cell(0, 1, 7, 0, 0, 0xE, 0xE3);
    m.cell(0, 2, 6, 0, 0, 0xE, 0x12);
    m.cell(0, 3, 5, 0, 0, 0xE, 0xA4);
    m.cell(1, 4, 4, 0, 0, 0x8, 0x80);
    m.restart = 1;
    out.push_back({"delays_8ch", m.bytes()});
  }
  {
    fx::module m = base(32, 1);  // the widest format
    std::memcpy(m.id, "32CH", 4);
    m.cell(0, 63, 31, 0, 0, 0xC, 0x7F);
    out.push_back({"wide_32ch", m.bytes()});
  }
  {
    fx::module m = base(4, 1);  // notes above B-3 and a slide past them: the PC trackers' rules
    m.cell(0, 0, 0, 1, 107, 0x1, 0x20);
    m.cell(0, 1, 1, 1, 57, 0x0, 0xC7);
    m.cell(0, 2, 2, 1, 113, 0x3, 0xFF);
    m.cell(0, 3, 3, 0, 0, 0xF, 0x90);
    out.push_back({"pc_notes", m.bytes()});
  }
  for (int timer : {120, 64}) {  // 15-sample modules: the default timer and a slow one
    fx::module m = base(4, 2);
    m.samples[2] = {600, 0, 64, 301, 200, -1};  // no finetune; the loop start in bytes in this layout
    m.cell(0, 0, 0, 2, 428, 0x0, 0x37);
    m.cell(1, 5, 1, 1, 856, 0x2, 0x03);
    out.push_back({"fifteen_samples_" + std::to_string(timer), m.fifteen_sample_bytes(timer)});
  }
  return out;
}

void write(const std::string &path, const std::vector<uint8_t> &prefix, const std::vector<uint8_t> &body) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(prefix.data()), std::streamsize(prefix.size()));
  f.write(reinterpret_cast<const char *>(body.data()), std::streamsize(body.size()));
  if (!f) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR [DEMO_MODULE]\n");
    return 2;
  }
  const std::string out = argv[1];
  auto list = modules();
  if (argc == 3) {
    std::ifstream f(argv[2], std::ios::binary);
    std::vector<uint8_t> demo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (demo.empty()) {
      std::fprintf(stderr, "make_seeds: cannot read %s\n", argv[2]);
      return 1;
    }
    list.push_back({"demo", demo});
  }
  for (const char *d : {"", "/replay", "/songend", "/data"}) mkdir((out + d).c_str(), 0755);
  for (const auto &[name, bytes] : list) {
    // Both readings; from the start, and from position 1 with a jump to 0.
    write(out + "/replay/" + name + "_format", {0xFF, 0x00, 0xFF, 0x00}, bytes);
    write(out + "/replay/" + name + "_demo", {0xFE, 0x81, 0x20, 0x00}, bytes);
    write(out + "/replay/" + name + "_format_pc", {0xFF, 0x00, 0xFF, 0x80}, bytes);
    write(out + "/songend/" + name + "_format", {0x00, 0x00}, bytes);
    write(out + "/songend/" + name + "_demo_loop", {0x07, 0x00}, bytes);
    // Every file at its layout's size, a frame in the middle of the demo.
    std::vector<uint8_t> tree;
    for (int i = 0; i < 11; i++) tree.insert(tree.end(), {4, uint8_t(17 * i)});
    tree.insert(tree.end(), {0x04, 0xB0});  // position 1200
    write(out + "/data/" + name, tree, bytes);
  }
  return 0;
}
