// The score compiler: reads the tracker-like text of score/tehas2.score and
// writes a ProTracker module ("8CHN": 8 channels, 31 sample headers) with the
// synthesised instruments of synth.cpp.
//
// Score language (one statement a line, '#' after a blank starts a comment):
//   channels N            channel count: 4 ("M.K."), 6 or 8
//   restart N             order position the song loops back to
//   volume NAME V         default volume of an instrument (its sample header)
//   drum C NAME [VOL]     character C in a hit string plays instrument NAME
//   def NAME TOKENS...    a named token sequence, used as $NAME
//   pattern NAME ... end  a pattern: lines "CH: TOKENS" (channel 0..N-1)
//   order NAME...         appends patterns to the order list
// Tokens of a channel line, each taking rows from the current row on:
//   @NAME      the instrument of the following notes ("pad" and "stab" pick
//              their minor or major chord sample from the note, e.g. Dm3, BbM3)
//   lN         default length in rows of notes and rests
//   vN         default volume 0..64 of the following notes
//   D3 Bb2 F#4 a note (MIDI octave numbers: C4 is middle C), with optional
//              /N length, :V volume, ,XYZ effect (hex command and parameter);
//              a '+' after the effect repeats it on every row of the note
//   _          no note, only an effect: _/4,A02+
//   .          rest (nothing written); ./N for N rows
//   ^          cut: volume 0 (C00)
//   "x..o"     hit string: one row per character, '.' is empty
//   [ ... ]N   the tokens in brackets N times
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gen.h"
#include "music/module_writer.h"
#include "synth.h"

namespace {

struct cell {
  int sample = 0;  // 0 = none
  int note = -1;   // note index 0..83, -1 = none
  int cmd = 0, param = 0;
  bool has_fx = false;
};

struct pattern {
  std::string name;
  std::vector<cell> cells;  // 64 rows x channels
};

struct drum_key {
  int sample;  // 1-based
  int volume;
};

struct compiler {
  std::vector<synth_sample> samples;
  std::map<std::string, int> sample_index;  // name -> sample number
  std::map<char, drum_key> drums;
  std::map<std::string, std::string> defs;
  std::vector<pattern> patterns;
  std::map<std::string, int> pattern_index;
  std::vector<int> order;
  int channels = 8;
  int restart = 0;
  std::vector<int> volumes = std::vector<int>(32, 64);  // header volume per sample number
  std::string file;
  int line_no = 0;
  bool failed = false;

  void error(const std::string &msg) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line_no, msg.c_str());
    failed = true;
  }
};

// Splits a line into tokens; a "..." string and [ ]N brackets stay tokens.
std::vector<std::string> tokenize(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      i++;
      continue;
    }
    if (s[i] == '"') {
      const size_t j = s.find('"', i + 1);
      const size_t end = j == std::string::npos ? s.size() : j + 1;
      out.push_back(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (s[i] == '[') {
      out.push_back("[");
      i++;
      continue;
    }
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '"' && s[j] != '[') j++;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Expands $macros and [ ... ]N repetitions into a flat token list.
bool expand(compiler &c, const std::vector<std::string> &in, std::vector<std::string> &out, int depth) {
  if (depth > 16) {
    c.error("definitions nest too deep");
    return false;
  }
  for (size_t i = 0; i < in.size(); i++) {
    const std::string &t = in[i];
    if (t[0] == '$') {
      auto d = c.defs.find(t.substr(1));
      if (d == c.defs.end()) {
        c.error("unknown definition " + t);
        return false;
      }
      if (!expand(c, tokenize(d->second), out, depth + 1)) return false;
    } else if (t == "[") {
      int level = 1;
      size_t j = i + 1;
      for (; j < in.size(); j++) {
        if (in[j] == "[") level++;
        if (in[j][0] == ']' && --level == 0) break;
      }
      if (j == in.size()) {
        c.error("unclosed [");
        return false;
      }
      const int times = in[j].size() > 1 ? std::atoi(in[j].c_str() + 1) : 1;
      std::vector<std::string> inner(in.begin() + long(i) + 1, in.begin() + long(j));
      std::vector<std::string> once;
      if (!expand(c, inner, once, depth + 1)) return false;
      for (int k = 0; k < times; k++) out.insert(out.end(), once.begin(), once.end());
      i = j;
    } else {
      out.push_back(t);
    }
  }
  return true;
}

// Parses "D3", "Bb2", "F#4", "Dm3", "BbM3": MIDI key and chord quality
// ('m', 'M' or 0). Returns false when the text is not a note.
bool parse_note(const std::string &s, size_t &pos, int &key, char &quality) {
  static const int pcs[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (pos >= s.size() || s[pos] < 'A' || s[pos] > 'G') return false;
  int pc = pcs[s[pos] - 'A'];
  pos++;
  if (pos < s.size() && s[pos] == '#')
    pc++, pos++;
  else if (pos < s.size() && s[pos] == 'b')
    pc--, pos++;
  quality = 0;
  if (pos < s.size() && (s[pos] == 'm' || s[pos] == 'M')) quality = s[pos++];
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
  const int octave = s[pos++] - '0';
  key = 12 * (octave + 1) + pc;
  return true;
}

struct channel_state {
  int row = 0;
  int length = 4;
  int volume = 64;
  int instrument = 0;   // sample number, 0 = none chosen
  std::string family;   // "pad"/"stab" pick by chord quality
  int cur_sample = 0;   // what the player holds for this channel
  int cur_volume = -1;  // -1 = unknown
};

int hexval(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// Tracks what the player's volume will be after an effect (speed 6).
void follow_volume(channel_state &st, int cmd, int param) {
  if (cmd == 0xC) st.cur_volume = param > 64 ? 64 : param;
  if (cmd == 0xA && st.cur_volume >= 0) {
    int v = st.cur_volume + ((param >> 4) ? 5 * (param >> 4) : -5 * (param & 15));
    st.cur_volume = v < 0 ? 0 : v > 64 ? 64 : v;
  }
  if (cmd == 0xE && (param >> 4) == 0xC) st.cur_volume = -1;  // cut: differs between players
  if (cmd == 0xE && ((param >> 4) == 0xA || (param >> 4) == 0xB)) st.cur_volume = -1;
}

// Writes one note event of `rows` rows.
void put_note(compiler &c, pattern &p, int ch, channel_state &st, int sample, int note, int volume, int rows,
              int cmd, int param, bool has_fx, bool repeat_fx) {
  if (st.row + rows > 64) {
    c.error("channel " + std::to_string(ch) + " runs past row 64");
    return;
  }
  cell &first = p.cells[size_t(st.row * c.channels + ch)];
  first.note = note;
  const bool same = sample == st.cur_sample && volume == st.cur_volume;
  if (note >= 0 && !same) {
    first.sample = sample;
    st.cur_sample = sample;
    st.cur_volume = c.volumes[size_t(sample)];
    if (volume != st.cur_volume) {
      first.cmd = 0xC;
      first.param = volume;
      first.has_fx = true;
      st.cur_volume = volume;
    }
  }
  if (has_fx) {
    if (first.has_fx && !repeat_fx) {
      c.error("a note needs both a volume and an effect on one row");
      return;
    }
    if (!first.has_fx) {
      first.cmd = cmd;
      first.param = param;
      first.has_fx = true;
      follow_volume(st, cmd, param);
    }
    if (repeat_fx)
      for (int r = 1; r < rows; r++) {
        cell &k = p.cells[size_t((st.row + r) * c.channels + ch)];
        k.cmd = cmd;
        k.param = param;
        k.has_fx = true;
        follow_volume(st, cmd, param);
      }
  }
  st.row += rows;
}

void compile_line(compiler &c, pattern &p, int ch, const std::vector<std::string> &tokens) {
  channel_state st;
  for (const std::string &t : tokens) {
    if (c.failed) return;
    if (t[0] == '@') {
      st.family = t.substr(1);
      st.instrument = 0;
      auto it = c.sample_index.find(st.family);
      if (it != c.sample_index.end()) {
        st.instrument = it->second;
        st.volume = c.volumes[size_t(it->second)];
        st.family.clear();
      } else if (st.family == "pad" || st.family == "stab") {
        st.volume = c.volumes[size_t(c.sample_index[st.family + "min"])];
      } else {
        c.error("unknown instrument " + t);
      }
    } else if (t[0] == 'l' && t.size() > 1 && std::isdigit((unsigned char)t[1])) {
      st.length = std::atoi(t.c_str() + 1);
    } else if (t[0] == 'v' && t.size() > 1 && std::isdigit((unsigned char)t[1])) {
      st.volume = std::atoi(t.c_str() + 1);
    } else if (t[0] == '"') {
      for (size_t i = 1; i + 1 < t.size(); i++) {
        const char ch_ = t[i];
        if (ch_ == '.' || ch_ == '-') {
          st.row++;
          continue;
        }
        auto d = c.drums.find(ch_);
        if (d == c.drums.end()) {
          c.error(std::string("no drum for '") + ch_ + "'");
          return;
        }
        const synth_sample &s = c.samples[size_t(d->second.sample - 1)];
        put_note(c, p, ch, st, d->second.sample, s.base_note, d->second.volume, 1, 0, 0, false, false);
      }
      if (st.row > 64) c.error("hit string runs past row 64");
    } else if (t == "^") {
      if (st.row >= 64) return c.error("cut past row 64");
      cell &k = p.cells[size_t(st.row * c.channels + ch)];
      k.cmd = 0xC;
      k.param = 0;
      k.has_fx = true;
      st.cur_volume = 0;
      st.row += 1;
    } else {
      // Note, rest or bare effect, with /len :vol ,fx[+] suffixes.
      size_t pos = 0;
      int key = -1;
      char quality = 0;
      bool rest = false, bare = false;
      if (t[0] == '.')
        rest = true, pos = 1;
      else if (t[0] == '_')
        bare = true, pos = 1;
      else if (!parse_note(t, pos, key, quality))
        return c.error("cannot read token " + t);
      int rows = st.length, volume = st.volume, cmd = 0, param = 0;
      bool has_fx = false, repeat_fx = false;
      while (pos < t.size()) {
        const char k = t[pos++];
        if (k == '/' || k == ':') {
          const int v = std::atoi(t.c_str() + pos);
          while (pos < t.size() && std::isdigit((unsigned char)t[pos])) pos++;
          (k == '/' ? rows : volume) = v;
        } else if (k == ',' && pos + 3 <= t.size()) {
          const int a = hexval(t[pos]), b = hexval(t[pos + 1]), d = hexval(t[pos + 2]);
          if (a < 0 || b < 0 || d < 0) return c.error("bad effect in " + t);
          cmd = a;
          param = b * 16 + d;
          has_fx = true;
          pos += 3;
          if (pos < t.size() && t[pos] == '+') repeat_fx = true, pos++;
        } else {
          return c.error("cannot read token " + t);
        }
      }
      if (cmd == 0xF && param >= 32) return c.error("Fxx of 32 or more is not used");
      if (rest) {
        if (st.row + rows > 64) return c.error("rest runs past row 64");
        st.row += rows;
        continue;
      }
      if (bare) {
        put_note(c, p, ch, st, 0, -1, volume, rows, cmd, param, has_fx, repeat_fx);
        continue;
      }
      int sample = st.instrument;
      if (!st.family.empty()) {
        if (quality == 0) return c.error("chord instrument needs m or M: " + t);
        sample = c.sample_index[st.family + (quality == 'm' ? "min" : "maj")];
      }
      if (sample == 0) return c.error("no instrument for " + t);
      const synth_sample &s = c.samples[size_t(sample - 1)];
      // Hits sound as designed at A4 and are transposed from there.
      const int note = s.pitched ? key + s.note_shift : s.base_note + key - 69;
      if (note < 24 || note > 59) return c.error("note out of the three-octave range: " + t);
      put_note(c, p, ch, st, sample, note, volume, rows, cmd, param, has_fx, repeat_fx);
    }
  }
}

bool parse_score(compiler &c, const std::string &text) {
  std::istringstream in(text);
  std::string line;
  pattern *cur = nullptr;
  while (std::getline(in, line)) {
    c.line_no++;
    // A comment starts with '#' at the line start or after a blank (C#4 is a note).
    for (size_t i = 0; i < line.size(); i++)
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    std::vector<std::string> t = tokenize(line);
    if (t.empty()) continue;
    if (cur) {
      if (t[0] == "end") {
        cur = nullptr;
        continue;
      }
      const std::string &head = t[0];
      if (head.back() != ':') {
        c.error("expected \"CH:\" or end");
        continue;
      }
      const int ch = std::atoi(head.c_str());
      if (ch < 0 || ch >= c.channels) {
        c.error("no such channel " + head);
        continue;
      }
      std::vector<std::string> body(t.begin() + 1, t.end()), flat;
      if (expand(c, body, flat, 0)) compile_line(c, *cur, ch, flat);
      continue;
    }
    if (t[0] == "channels" && t.size() == 2) {
      c.channels = std::atoi(t[1].c_str());
      if (c.channels != 4 && c.channels != 6 && c.channels != 8) c.error("channels must be 4, 6 or 8");
    } else if (t[0] == "volume" && t.size() == 3) {
      auto it = c.sample_index.find(t[1]);
      if (it == c.sample_index.end())
        c.error("unknown instrument " + t[1]);
      else
        c.volumes[size_t(it->second)] = std::atoi(t[2].c_str());
    } else if (t[0] == "restart" && t.size() == 2) {
      c.restart = std::atoi(t[1].c_str());
    } else if (t[0] == "drum" && (t.size() == 3 || t.size() == 4) && t[1].size() == 1) {
      auto it = c.sample_index.find(t[2]);
      if (it == c.sample_index.end())
        c.error("unknown instrument " + t[2]);
      else
        c.drums[t[1][0]] = {it->second,
                            t.size() == 4 ? std::atoi(t[3].c_str()) : c.volumes[size_t(it->second)]};
    } else if (t[0] == "def" && t.size() >= 2) {
      std::string body;
      // The name is searched after the word def: a name such as "e" is in it.
      const size_t at = line.find(t[1], line.find("def") + 3) + t[1].size();
      body = line.substr(at);
      c.defs[t[1]] = body;
    } else if (t[0] == "pattern" && t.size() == 2) {
      if (c.pattern_index.count(t[1])) c.error("pattern defined twice: " + t[1]);
      c.pattern_index[t[1]] = int(c.patterns.size());
      c.patterns.push_back({t[1], std::vector<cell>(size_t(64 * c.channels))});
      cur = &c.patterns.back();
    } else if (t[0] == "order") {
      for (size_t i = 1; i < t.size(); i++) {
        auto it = c.pattern_index.find(t[i]);
        if (it == c.pattern_index.end())
          c.error("unknown pattern " + t[i]);
        else
          c.order.push_back(it->second);
      }
    } else {
      c.error("cannot read statement " + t[0]);
    }
    if (c.failed) return false;
  }
  if (cur) c.error("pattern without end");
  if (c.order.empty() || c.order.size() > 128) c.error("the order list needs 1 to 128 entries");
  if (c.patterns.size() > 64) c.error("more than 64 patterns");
  if (c.restart < 0 || c.restart >= int(c.order.size())) c.error("restart outside the order list");
  return !c.failed;
}

bytes write_module(const compiler &c) {
  pt_module_parts m;
  m.title = "tehas2";
  for (int s = 1; s <= pt_mod_samples; s++) {
    pt_module_sample &out = m.samples[s];
    out.header.looplen = 2;  // one word: no loop
    if (size_t(s) <= c.samples.size()) {
      const synth_sample &x = c.samples[size_t(s - 1)];
      out.name = x.name;
      out.data = x.data;
      out.header.length = uint32_t(x.data.size());
      out.header.finetune = 0;
      out.header.volume = uint8_t(c.volumes[size_t(s)]);  // default volume
      if (x.loop_len) {
        out.header.loopstart = uint32_t(x.loop_start);
        out.header.looplen = uint32_t(x.loop_len);
      }
    }
  }
  m.songlen = int(c.order.size());
  m.restart = c.restart;
  for (size_t i = 0; i < c.order.size(); i++) m.order[i] = uint8_t(c.order[i]);
  std::memcpy(m.id, c.channels == 4 ? "M.K." : c.channels == 6 ? "6CHN" : "8CHN", pt_mod_id_size);
  // Every pattern up to the highest order entry is stored.
  int last = 0;
  for (int o : c.order) last = o > last ? o : last;
  for (int k = 0; k <= last; k++) {
    for (const cell &x : c.patterns[size_t(k)].cells) {
      const int period = x.note >= 0 ? period_row0[x.note] : 0;
      m.patterns.resize(m.patterns.size() + pt_mod_cell_size);
      pt_write_cell(&m.patterns[m.patterns.size() - pt_mod_cell_size], x.sample, period, x.cmd, x.param);
    }
  }
  return pt_write_module(m);
}

}  // namespace

bytes make_module(const std::string &score_path, bool verbose) {
  compiler c;
  c.file = score_path;
  c.samples = make_samples();
  for (size_t i = 0; i < c.samples.size(); i++) c.sample_index[c.samples[i].name] = int(i + 1);
  FILE *f = std::fopen(score_path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "ulv_gen: cannot read the score %s\n", score_path.c_str());
    return {};
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  if (!parse_score(c, text)) return {};
  bytes m = write_module(c);
  if (verbose) {
    std::fprintf(stderr, "module: %zu orders, %zu patterns, %zu samples, %zu bytes\n", c.order.size(),
                 c.patterns.size(), c.samples.size(), m.size());
  }
  return m;
}
