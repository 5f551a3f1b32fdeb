// modplay: plays or renders ProTracker-family modules (2 to 32 channels)
// and 15-sample Soundtracker modules: by default in the protracker reading
// (by the rules of the tracker that made them, in stereo); with --reading
// demo (--as-demo) in the demo reading, on the demo's own replayer and mono
// mixer. This file reads the command line; playlist.cpp plays the files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/data.h"
#include "tools/modplay/playlist.h"
#include "tools/modplay/session.h"

namespace {

// Turns the command line into one play_options record and hands it to play_files, which does all
// the playing and rendering. The text here goes to stdout for --help and to stderr after a usage
// error. main reads the arguments from left to right and checks each value as it comes, but tests
// which options exclude one another only once all are read, so their order doesn't matter for
// that.
const char usage_text[] =
    "usage: modplay [options] FILE.mod|FOLDER...\n"
    "Plays ProTracker modules (M.K. and its relatives, 2 to 32 channels) one after\n"
    "another through the sound device, once each, with a status line that fits\n"
    "the terminal. A FOLDER plays the modules in it (files named *.mod or mod.*)\n"
    "in name order, its subfolders among them.\n"
    "Keys: space pauses, q or Escape quits, right and left arrows go to the next\n"
    "and previous order position, up and down arrows 10 s on and back, n and p to\n"
    "the next and previous file, > and < to the next and previous song, h or ?\n"
    "lists the keys.\n"
    "options:\n"
    "  --wav OUT.wav  render every FILE, one after another, into OUT.wav (16-bit,\n"
    "                 stereo; mono with --mono or --reading demo) as fast as\n"
    "                 possible, without a sound device; - is standard output (a pipe\n"
    "                 or device gets the same WAV, its sizes counted in advance)\n"
    "  --raw OUT      the same as headerless signed 16-bit little-endian samples,\n"
    "                 left and right interleaved; - is standard output\n"
    "  --rate HZ      output rate, 8000..192000 (default 44100)\n"
    "  --gain DB      gain on the mix before clipping, -48..24 dB (default 0)\n"
    "  --time SECONDS stop each song after that long (playing and rendering)\n"
    "  --repeat N     play each song N times, 1..1000: after its end it goes on where\n"
    "                 it comes back to (default 1)\n"
    "  --start N      start at order position N (0 is the first); the song ends where\n"
    "                 the song that reaches N would end\n"
    "  --subsong N|all  play song N of the order list (0, the default, is the song\n"
    "                 from order position 0), or every song in turn; --info lists them\n"
    "  --playlist FILE  play the files FILE lists, one path a line (relative to its\n"
    "                 folder; lines starting with # are skipped, M3U's among them)\n"
    "  --shuffle      play the files in a random order\n"
    "  --loop         play on past the song's end (not with --wav or --raw)\n"
    "  --info         print title, format, channels, samples, order list, the songs\n"
    "                 and their lengths; play nothing\n"
    "  --separation PERCENT  stereo separation: 0 mono, 100 channels 1 and 4 hard\n"
    "                 left, 2 and 3 hard right, as on the Amiga (default 70)\n"
    "  --interpolation nearest|linear  how samples are resampled (default linear)\n"
    "  --mono         one output channel, the mean of the left and right ones (it\n"
    "                 clips only where stereo would)\n"
    "  --tracker auto|amiga|pc  whose rules a module plays by: amiga as ProTracker\n"
    "                 (notes C-1..B-3, periods 113..856, a new tempo from the next\n"
    "                 tick), pc as the PC trackers (notes as written, every period\n"
    "                 at its own speed, a new tempo at once); auto (the default)\n"
    "                 takes pc for a module with a PC tracker's id (2CHN, 4CHN, 6CHN,\n"
    "                 8CHN, 10CH..32CH) or notes outside C-1..B-3, amiga otherwise\n"
    "  --reading protracker|demo  how modules play: protracker (the default) as\n"
    "                 ProTracker plays them, by the rules of --tracker, in stereo;\n"
    "                 demo exactly as the demo plays them: its replayer, mono,\n"
    "                 nearest neighbour, 44100 Hz, ticks of 882 samples whatever the\n"
    "                 tempo (Fxx from 32), fine slides E1y/E2y/EAy/EBy by 1\n"
    "  --as-demo      short for --reading demo\n"
    "  --help         this text\n"
    "FILE - reads a module from standard input. A file without a format id that\n"
    "holds a 15-sample (Soundtracker) module plays as one: loop starts in bytes,\n"
    "byte 471 setting the tick's timer, Fxx the speed alone (its low nibble), no\n"
    "Exy; --tracker amiga or pc plays it by those rules instead. Modules of other\n"
    "trackers (XM, S3M, IT, STM, MTM, 669, MED, OKT, DBM, AHX and more) are named\n"
    "and refused.\n"
    "A song ends when playback comes back to an order position and row already\n"
    "played (no pattern loop running), or after a row that sets speed 0; a song\n"
    "that never ends (loops that never finish) stops after 60 minutes, and --info\n"
    "gives that as its length. Each order position that no earlier song reaches\n"
    "starts a song of its own, which ends at a row an earlier song played.\n"
    "A FILE is read up to 7209982 bytes (the largest module and 1 MiB more); a\n"
    "larger file, device or pipe is refused, and so is a pipe silent for 10 s.\n"
    "A file that cannot be played gets one line on stderr; the others still play,\n"
    "and the exit status is then 1 (2 for a wrong command line).\n";

// The figures the usage text gives.
static_assert(file_read_limit == 7209982);
// The 60 minutes as a count of samples at output_rate, hence the rate times 3600.
static_assert(longest_song == int64_t(output_rate) * 60 * 60);
static_assert(file_idle_limit_ms == 10000);
static_assert(default_separation == 70);

// The same two figures are also spelled out in the error message of --rate in main, so a new range
// has to be entered there as well.
static_assert(lowest_rate == 8000 && highest_rate == 192000);
static_assert(seek_seconds == 10);

// Joins what and arg with nothing between them, so a message that is followed by an argument ends
// in its own space. Everything goes to stderr, which keeps stdout free for --wav - and --raw -.
// Returning 2 lets main write it as a return statement.
int usage_error(const char *what, const char *arg) {
  std::fprintf(stderr, "modplay: %s%s\n%s", what, arg, usage_text);
  return 2;
}

// A whole decimal number within lo..hi.
bool whole_number(const char *v, long lo, long hi, long &n) {
  char *end;
  // Base 10 whatever the prefix: "010" is 10, while "0x10" stops at the x and is refused below. n
  // is written even when the text is bad, so callers use it only after a true result.
  n = std::strtol(v, &end, 10);
  // The test of *v refuses an empty argument, which strtol would turn into 0 with nothing left
  // over; *end refuses trailing characters, as in "12x". A number too large for long comes back as
  // the largest or smallest long, which lies outside the ranges asked for here.
  return *v != 0 && *end == 0 && n >= lo && n <= hi;
}
// A decimal number within lo..hi.
bool real_number(const char *v, double lo, double hi, double &x) {
  char *end;
  x = std::strtod(v, &end);
  // strtod also reads "inf" and "nan"; isfinite turns both away. Exponents pass, so 1e1 is 10.
  return *v != 0 && *end == 0 && std::isfinite(x) && x >= lo && x <= hi;
}

}  // namespace

int main(int argc, char **argv) {
  play_options o;
  // Read only while o.kind is demo, so a later --reading protracker needn't clear it.
  const char *demo_given = "";  // how the command line asked for the demo reading
  // Options with a value advance a themselves, so the loop's own step then moves past the value.
  for (int a = 1; a < argc; a++) {
    const std::string arg = argv[a];
    // Takes effect where it stands: a bad option before it still ends with status 2, and what
    // follows it is not looked at.
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "--separation" || arg == "--interpolation") {
      // The next argument is the value whatever it begins with. That lets --gain -6 through, and
      // also means that --wav --loop names an output file "--loop".
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      if (arg == "--interpolation") {
        if (std::strcmp(v, "nearest") != 0 && std::strcmp(v, "linear") != 0)
          return usage_error("--interpolation takes nearest or linear, not ", v);
        o.linear = std::strcmp(v, "linear") == 0;
        // Records that the option was given, even with its default value, for the check against
        // the demo reading after the loop.
        o.interpolation_given = true;
      } else {
        long n;
        if (!whole_number(v, 0, 100, n)) return usage_error("--separation takes 0..100, not ", v);
        o.separation = int(n);
        o.separation_given = true;
      }
    } else if (arg == "--reading") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const std::string v = argv[++a];
      // Compared with reading_name's own spelling, while the error message below repeats the two
      // words by hand.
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
      // Set for auto too, so --tracker auto is refused with the demo reading just as amiga and pc
      // are.
      o.tracker_given = true;
    } else if (arg == "--wav" || arg == "--raw" || arg == "--start" || arg == "--rate" || arg == "--gain" ||
               arg == "--time" || arg == "--repeat" || arg == "--subsong" || arg == "--playlist") {
      if (a + 1 >= argc) return usage_error("missing value after ", argv[a]);
      const char *v = argv[++a];
      long n;
      double x;
      if (arg == "--wav") {
        o.wav = v;
      } else if (arg == "--raw") {
        o.raw = v;
      } else if (arg == "--playlist") {
        // true marks a playlist and false a plain FILE; both go into the same list, so they keep
        // their order on the command line.
        o.files.push_back({v, true});
      } else if (arg == "--start") {
        if (!whole_number(v, 0, 127, n)) return usage_error("--start takes 0..127, not ", v);
        o.start = int(n);
        o.start_given = true;
      } else if (arg == "--rate") {
        if (!whole_number(v, lowest_rate, highest_rate, n))
          return usage_error("--rate takes 8000..192000 Hz, not ", v);
        o.rate = int(n);
        o.rate_given = true;
      } else if (arg == "--gain") {
        if (!real_number(v, -48, 24, x)) return usage_error("--gain takes -48..24 dB, not ", v);
        // Decibels to an amplitude factor, in units where gain_one is a gain of 1: 0 dB gives
        // gain_one itself, -6 dB about 0.501 of it and 24 dB about 15.85 times it.
        o.gain = int32_t(std::lround(gain_one * std::pow(10.0, x / 20)));
        o.gain_given = true;
      } else if (arg == "--time") {
        if (!real_number(v, 0.001, 24 * 3600, x))
          return usage_error("--time takes 0.001..86400 seconds, not ", v);
        // Kept in whole milliseconds. The lower bound of 0.001 s becomes 1, so a limit that was
        // given never rounds to 0.
        o.time_limit = std::llround(x * 1000);
      } else if (arg == "--repeat") {
        if (!whole_number(v, 1, 1000, n)) return usage_error("--repeat takes 1..1000, not ", v);
        o.repeat = int(n);
      } else {  // --subsong
        o.subsong_given = true;
        // The word is tried first; anything else must be a number, and n is used only once
        // whole_number has accepted it.
        if (std::strcmp(v, "all") == 0)
          o.all_songs = true;
        else if (whole_number(v, 0, 127, n))
          o.subsong = int(n);
        else
          return usage_error("--subsong takes 0..127 or all, not ", v);
      }
    } else if (arg == "--loop") {
      o.loop = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--mono") {
      o.mono = true;
    } else if (arg == "--shuffle") {
      o.shuffle = true;
    } else if (arg == "--as-demo") {
      o.kind = reading_kind::demo;
      // Kept so that a later refusal quotes the option the user typed; otherwise this equals
      // --reading demo.
      demo_given = "--as-demo";
    } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
      return usage_error("unknown option ", argv[a]);
    } else {
      o.files.push_back({arg, false});
    }
  }
  // A playlist counts as a file here, even if it turns out to list nothing.
  if (o.files.empty()) return usage_error("no module file given", "");
  // A looping song has no end, so a rendered file would have none either.
  if (o.loop && !o.wav.empty()) return usage_error("--loop cannot be used with --wav", "");
  if (o.loop && !o.raw.empty()) return usage_error("--loop cannot be used with --raw", "");
  // --repeat 1 is the default and passes along with --loop.
  if (o.loop && o.repeat > 1) return usage_error("--loop cannot be used with --repeat", "");
  if (!o.wav.empty() && !o.raw.empty()) return usage_error("--wav cannot be used with --raw", "");
  // Both choose where playback begins. The flags are compared, not the values, so --start 0 with
  // --subsong 0 is refused too.
  if (o.start_given && o.subsong_given) return usage_error("--start cannot be used with --subsong", "");
  // A std::string so that + can build the messages below; each temporary lives until usage_error
  // has returned, which keeps its c_str() valid for the call.
  const std::string demo = demo_given;
  // When both options were given, only --separation is named.
  if (o.kind == reading_kind::demo && (o.separation_given || o.interpolation_given))
    return usage_error((demo + " plays mono with nearest neighbour: no ").c_str(),
                       o.separation_given ? "--separation" : "--interpolation");
  if (o.kind == reading_kind::demo && o.tracker_given)
    return usage_error((demo + " plays by the demo's own rules: no ").c_str(), "--tracker");
  // Refused even where the value would change nothing, as with --rate 44100 or --gain 0.
  if (o.kind == reading_kind::demo && (o.rate_given || o.gain_given))
    return usage_error((demo + " plays as the demo does, at 44100 Hz and its own level: no ").c_str(),
                       o.rate_given ? "--rate" : "--gain");
  // From here the exit status is whatever play_files returns.
  return play_files(o);
}
