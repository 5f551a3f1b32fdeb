// modplay: plays or renders ProTracker-family modules (2 to 32 channels)
// and 15-sample Soundtracker modules: by default in the protracker reading
// (by the rules of the tracker that made them, in stereo); with --reading
// demo (--as-demo) in the demo reading, on the demo's own replayer and mono
// mixer. This file reads the command line; playlist.cpp plays the files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/data.h"
#include "tools/modplay/playlist.h"
#include "tools/modplay/session.h"

namespace {

const char usage_text[] =
    "usage: modplay [options] FILE.mod...\n"
    "Plays ProTracker modules (M.K. and its relatives, 2 to 32 channels) one after\n"
    "another through the sound device, once each, with a status line.\n"
    "Keys: space pauses, q or Escape quits, left and right arrows go to the\n"
    "previous and next order position.\n"
    "options:\n"
    "  --wav OUT.wav  render every FILE, one after another, into OUT.wav (44100 Hz,\n"
    "                 16-bit, stereo; mono with --mono or --reading demo) as fast\n"
    "                 as possible, without a sound device\n"
    "  --start N      start at order position N (0 is the first)\n"
    "  --loop         play on past the song's end (not with --wav)\n"
    "  --info         print title, format, channels, samples, order list and length;\n"
    "                 play nothing\n"
    "  --separation PERCENT  stereo separation: 0 mono, 100 channels 1 and 4 hard\n"
    "                 left, 2 and 3 hard right, as on the Amiga (default 70)\n"
    "  --interpolation nearest|linear  how samples are resampled (default linear)\n"
    "  --mono         one output channel, the sum of the left and right ones\n"
    "  --tracker auto|amiga|pc  whose rules a module plays by: amiga as ProTracker\n"
    "                 (notes C-1..B-3, periods 113..856, a new tempo from the next\n"
    "                 tick), pc as the PC trackers (notes as written, every period\n"
    "                 at its own speed, a new tempo at once); auto (the default)\n"
    "                 takes pc for a module with a PC tracker's id (2CHN, 4CHN, 6CHN,\n"
    "                 8CHN, 10CH..32CH) or notes outside C-1..B-3, amiga otherwise\n"
    "  --reading protracker|demo  how modules play: protracker (the default) as\n"
    "                 ProTracker plays them, by the rules of --tracker, in stereo;\n"
    "                 demo exactly as the demo plays them: its replayer, mono,\n"
    "                 nearest neighbour, ticks of 882 samples whatever the tempo\n"
    "                 (Fxx from 32), fine slides E1y/E2y/EAy/EBy by 1\n"
    "  --as-demo      short for --reading demo\n"
    "  --help         this text\n"
    "FILE - reads a module from standard input. A file without a format id that\n"
    "holds a 15-sample (Soundtracker) module plays as one: loop starts in bytes,\n"
    "byte 471 setting the tick's timer, Fxx the speed alone (its low nibble), no\n"
    "Exy; --tracker amiga or pc plays it by those rules instead.\n"
    "A song ends when playback comes back to an order position and row already\n"
    "played (no pattern loop running), or after a row that sets speed 0; a song\n"
    "that never ends (loops that never finish) stops after 60 minutes, and --info\n"
    "gives that as its length.\n"
    "A FILE is read up to 7209982 bytes (the largest module and 1 MiB more); a\n"
    "larger file, device or pipe is refused, and so is a pipe silent for 10 s.\n"
    "A file that cannot be played gets one line on stderr; the others still play,\n"
    "and the exit status is then 1 (2 for a wrong command line).\n";

// The figures the usage text gives.
static_assert(file_read_limit == 7209982);
static_assert(longest_song == int64_t(output_rate) * 60 * 60);
static_assert(file_idle_limit_ms == 10000);
static_assert(default_separation == 70);

int usage_error(const char *what, const char *arg) {
  std::fprintf(stderr, "modplay: %s%s\n%s", what, arg, usage_text);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  play_options o;
  const char *demo_given = "";  // how the command line asked for the demo reading
  for (int a = 1; a < argc; a++) {
    const std::string arg = argv[a];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "--separation" || arg == "--interpolation") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      if (arg == "--interpolation") {
        if (std::strcmp(v, "nearest") != 0 && std::strcmp(v, "linear") != 0)
          return usage_error("--interpolation takes nearest or linear, not ", v);
        o.linear = std::strcmp(v, "linear") == 0;
        o.interpolation_given = true;
      } else {
        char *end;
        const long n = std::strtol(v, &end, 10);
        if (*v == 0 || *end != 0 || n < 0 || n > 100)
          return usage_error("--separation takes 0..100, not ", v);
        o.separation = int(n);
        o.separation_given = true;
      }
    } else if (arg == "--reading") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const std::string v = argv[++a];
      if (v == reading_name(reading_kind::protracker))
        o.kind = reading_kind::protracker;
      else if (v == reading_name(reading_kind::demo))
        o.kind = reading_kind::demo, demo_given = "--reading demo";
      else
        return usage_error("--reading takes protracker or demo, not ", argv[a]);
    } else if (arg == "--tracker") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const std::string v = argv[++a];
      if (v == "auto")
        o.tracker = tracker_choice::automatic;
      else if (v == "amiga")
        o.tracker = tracker_choice::amiga;
      else if (v == "pc")
        o.tracker = tracker_choice::pc;
      else
        return usage_error("--tracker takes auto, amiga or pc, not ", argv[a]);
      o.tracker_given = true;
    } else if (arg == "--wav" || arg == "--start") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      if (arg == "--wav") {
        o.wav = v;
      } else {
        char *end;
        const long n = std::strtol(v, &end, 10);
        if (*v == 0 || *end != 0 || n < 0 || n > 127) return usage_error("--start takes 0..127, not ", v);
        o.start = int(n);
      }
    } else if (arg == "--loop") {
      o.loop = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--mono") {
      o.mono = true;
    } else if (arg == "--as-demo") {
      o.kind = reading_kind::demo;
      demo_given = "--as-demo";
    } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
      return usage_error("unknown option ", argv[a]);
    } else {
      o.files.push_back(arg);
    }
  }
  if (o.files.empty()) return usage_error("no module file given", "");
  if (o.loop && !o.wav.empty()) return usage_error("--loop cannot be used with --wav", "");
  const std::string demo = demo_given;
  if (o.kind == reading_kind::demo && (o.separation_given || o.interpolation_given))
    return usage_error((demo + " plays mono with nearest neighbour: no ").c_str(),
                       o.separation_given ? "--separation" : "--interpolation");
  if (o.kind == reading_kind::demo && o.tracker_given)
    return usage_error((demo + " plays by the demo's own rules: no ").c_str(), "--tracker");
  return play_files(o);
}
