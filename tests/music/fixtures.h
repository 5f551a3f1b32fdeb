// Test fixtures for the music system: a module built in code, and hooks that
// record every call the loader and the player make, tick by tick.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "music/demo_player.h"
#include "music/loader.h"
#include "music/module_writer.h"
#include "music/mzx.h"
#include "music/reading.h"
#include "sound/sd.h"

namespace fx {

// ---- A module in the file format -------------------------------------------
struct sample_header {
  int length = 0;     // bytes (even)
  int finetune = 0;   // header byte
  int volume = 64;    // header byte
  int loopstart = 0;  // bytes (even)
  int looplen = 0;    // bytes (even)
  int fill = -1;      // every byte this value when 0..255, else s, s+1, ...
};

struct module {
  char id[5] = "M.K.";
  int channels = 4;
  int songlen = 1;
  int restart = 0;
  uint8_t order[128] = {};
  int patterns = 1;            // stored in the file: 0..patterns-1
  sample_header samples[32];   // 1..31
  std::vector<uint8_t> cells;  // file cells, patterns x 64 x channels x 4

  explicit module(int channels_ = 4, int patterns_ = 1) : channels(channels_), patterns(patterns_) {
    cells.assign(size_t(patterns) * pt_pattern_bytes(channels), 0);
  }
  // A cell as the file stores it: sample 0..255, period 0..4095.
  void cell(int pattern, int row, int ch, int sample, int period, int cmd, int par) {
    pt_write_cell(&cells[pt_cell_at(pattern, row, ch, channels)], sample, period, cmd, par);
  }
  // The whole file; sample s's bytes are s, s+1, s+2, ... (mod 128).
  std::vector<uint8_t> bytes() const {
    pt_module_parts m;
    m.title = "test module";
    for (int s = 1; s <= pt_mod_samples; s++) {
      const sample_header &sh = samples[s];
      pt_module_sample &x = m.samples[s];
      x.header.length = uint32_t(sh.length);
      x.header.finetune = uint8_t(sh.finetune);
      x.header.volume = uint8_t(sh.volume);
      x.header.loopstart = uint32_t(sh.loopstart);
      x.header.looplen = uint32_t(sh.looplen);
      for (int k = 0; k < sh.length; k++) x.data.push_back(int8_t(sh.fill >= 0 ? sh.fill : (s + k) & 127));
    }
    m.songlen = songlen;
    m.restart = restart;
    std::memcpy(m.order, order, pt_mod_order_size);
    std::memcpy(m.id, id, pt_mod_id_size);
    m.patterns = cells;
    return pt_write_module(m);
  }
  // The same module in the 15-sample layout of the Soundtrackers: samples
  // 1..15, no format id, the timer byte where the restart position was,
  // loop starts counted in bytes (channels must be 4).
  std::vector<uint8_t> fifteen_sample_bytes(int timer) const {
    const std::vector<uint8_t> full = bytes();
    std::vector<uint8_t> b(full.begin(), full.begin() + 470);  // title, sample headers 1..15
    for (int s = 1; s <= 15; s++) {
      uint8_t *loop = &b[20 + 30 * size_t(s - 1) + 26];  // big-endian word: bytes
      loop[0] = uint8_t(samples[s].loopstart >> 8);
      loop[1] = uint8_t(samples[s].loopstart);
    }
    b.push_back(uint8_t(songlen));
    b.push_back(uint8_t(timer));
    b.insert(b.end(), order, order + 128);
    b.insert(b.end(), cells.begin(), cells.end());
    size_t at = pt_mod_header_size + cells.size();  // sample 1's bytes in the 31-sample file
    for (int s = 1; s <= 15; s++) {
      b.insert(b.end(), full.begin() + long(at), full.begin() + long(at) + samples[s].length);
      at += size_t(samples[s].length);
    }
    return b;
  }
};

// ---- Recording hooks --------------------------------------------------------
enum kind { sel, smp, per, vol, pan, ofs, getsample, active };

struct call {
  int tick;
  kind k;
  int value;
  int channel;  // the channel selected when the call was made (-1 none)
  bool operator==(const call &o) const { return k == o.k && value == o.value && channel == o.channel; }
};

struct registration {
  int slot;
  const int8_t *data;
  uint32_t length, loopstart, loopend;
  int looped;
};

inline std::vector<call> calls;
inline std::vector<registration> registrations;
inline int tick = 0;
inline int selected = -1;

inline void rec(kind k, int v) { calls.push_back({tick, k, v, selected}); }

inline void install_recorder() {
  sd_reset_table();
  calls.clear();
  registrations.clear();
  tick = 0;
  selected = -1;
  sd_getsample = [](int slot, int8_t *d, uint32_t len, uint32_t ls, uint32_t le, int looped) {
    registrations.push_back({slot, d, len, ls, le, looped});
    rec(getsample, slot);
    return 1;
  };
  sd_selectchannel = [](int c) {
    selected = c;
    rec(sel, c);
  };
  sd_setsample = [](int s) { rec(smp, s); };
  sd_setamigaperiod = [](int p) {
    rec(per, p);
    return 1;
  };
  sd_setvolume = [](int v) { rec(vol, v); };
  sd_setpanning = [](int p) { rec(pan, p); };
  sd_setoffset = [](uint32_t o) {
    rec(ofs, int(o));
    return 1;
  };
  sd_setmainvolume = [](int) {};
  sd_setactivechannels = [](int c) { rec(active, c); };
}

// Program-start state of the whole music system with recording hooks.
inline void fresh() {
  music_reset();
  install_recorder();
}

// Program-start state with the real mixer behind the hooks and no device,
// as the module player renders.
inline void fresh_mixing() {
  music_reset();
  mzx_init_nodevice();
}

// Loads m (kept alive in storage) and resets the player; clears the record.
inline bool load(const module &m, std::vector<uint8_t> &storage) {
  storage = m.bytes();
  if (!pt_takemod(storage.data(), storage.size())) return false;
  pt_init();
  calls.clear();
  return true;
}

// Runs n ticks, numbering them from the current tick.
inline void play(int n) {
  for (int k = 0; k < n; k++) {
    pt_play();
    tick++;
  }
}

// Per tick 0..ticks-1: the last value of kind k sent to channel ch, or -1.
inline std::vector<int> sent(kind k, int ch, int ticks) {
  std::vector<int> out(size_t(ticks), -1);
  for (const call &c : calls)
    if (c.k == k && c.channel == ch && c.tick < ticks) out[size_t(c.tick)] = c.value;
  return out;
}

// The calls made on tick t for channel ch (after its selection), as text:
// "smp 1, vol 64, ..." — the selection itself is left out.
inline std::string cell_calls(int t, int ch) {
  static const char *names[] = {"sel", "smp", "per", "vol", "pan", "ofs", "getsample", "active"};
  std::string s;
  for (const call &c : calls) {
    if (c.tick != t || c.channel != ch || c.k == sel) continue;
    if (!s.empty()) s += ", ";
    s += std::string(names[c.k]) + " " + std::to_string(c.value);
  }
  return s;
}

}  // namespace fx
