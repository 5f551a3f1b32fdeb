// ulvenrak-capture: renders the demo offline to video, sound and pictures.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/timeline.h"
#include "tools/capture/fail.h"
#include "tools/capture/ffmpeg.h"
#include "tools/capture/outputs.h"
#include "tools/capture/progress.h"
#include "tools/capture/raw.h"
#include "tools/capture/render.h"
#include "tools/capture/sheet.h"
#include "tools/capture/y4m.h"
#include "tools/common/png.h"
#include "tools/common/wav.h"

namespace {

// The end position 2548 is written out here and in two messages below, so a change of
// demo_end_position has to be carried to all three.
const char *const usage =
    "Usage: ulvenrak-capture [options]\n"
    "Renders the demo offline, frame-exact, from its data files: those in data/ under\n"
    "the working directory when it holds tehas2.mod, else the installed ones\n"
    "(share/games/ulvenrak/data beside the program's bin/ folder).\n"
    "\n"
    "  --data DIR           read the data files from DIR instead\n"
    "  --video OUT.mp4      H.264 video with AAC sound (needs the ffmpeg program)\n"
    "  --scale N            enlarge each pixel to NxN in --video and --y4m (default 1)\n"
    "  --preset NAME        x264 speed for --video, ultrafast .. veryslow (default medium:\n"
    "                       the smallest file; veryfast takes half the time)\n"
    "  --y4m OUT.y4m        uncompressed YUV4MPEG2 video, 25 frames a second\n"
    "  --wav OUT.wav        the sound, 44100 Hz mono 16-bit\n"
    "  --frame POS OUT.png  the screen at song position POS (repeatable)\n"
    "  --sheet OUT.png      a contact sheet: every scene, each picture labelled\n"
    "  --raw OUT            every frame's 8-bit picture, then its sound (- for stdout)\n"
    "  --digest             print the SHA-256 of the --raw stream (with or without --raw)\n"
    "  -h, --help           this text\n"
    "\n"
    "Outputs can be combined. Song position = order * 100 + row; the demo ends at 2548.\n";

struct frame_request {
  int32_t position;
  std::string path;
};

// x264's presets, fastest first.
const char *const x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// An empty path means that output was not asked for; parse refuses a command line that leaves them
// all unset with neither --frame nor --digest.
struct options {
  std::string video, y4m, wav, sheet, raw;
  std::string data;               // folder of the data files; empty: found as the usage says
  std::string preset = "medium";  // x264 preset of --video
  bool digest = false;
  int scale = 1;
  std::vector<frame_request> frames;
};

// True only when the whole string is a decimal number from lo to hi, both included: with 1 to 16,
// "8" passes, while "", "8x" and "17" fail. strtol reports overflow through errno, which it does
// not clear, hence the reset. out is written on failure too, so it counts only after true.
bool parse_int(const char *s, long lo, long hi, long &out) {
  char *end;
  errno = 0;
  out = std::strtol(s, &end, 10);
  return *s && !*end && errno == 0 && out >= lo && out <= hi;
}

options parse(int argc, char **argv) {
  options o;
  // Takes the argument after the option and moves i onto it, so that the loop does not read it as
  // an option itself. A value may begin with a dash, as --raw - needs.
  auto value = [&](int &i) -> const char * {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a value", 2);
    return argv[++i];
  };
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    long n;
    // Help ends the run as soon as it is reached, so a mistake in a later argument goes
    // unreported.
    if (a == "-h" || a == "--help") {
      std::fputs(usage, stdout);
      std::exit(0);
    } else if (a == "--video") {
      o.video = value(i);
    } else if (a == "--y4m") {
      o.y4m = value(i);
    } else if (a == "--wav") {
      o.wav = value(i);
    } else if (a == "--sheet") {
      o.sheet = value(i);
    } else if (a == "--raw") {
      o.raw = value(i);
    } else if (a == "--data") {
      o.data = value(i);
      if (o.data.empty()) fail("--data takes a folder", 2);
    } else if (a == "--digest") {
      o.digest = true;
    } else if (a == "--scale") {
      if (!parse_int(value(i), 1, 16, n)) fail("--scale takes a whole number from 1 to 16", 2);
      o.scale = int(n);
    } else if (a == "--preset") {
      o.preset = value(i);
      if (std::find(std::begin(x264_presets), std::end(x264_presets), o.preset) == std::end(x264_presets))
        fail(
            "--preset takes one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, "
            "veryslow, placebo; not '" +
                o.preset + "'",
            2);
    } else if (a == "--frame") {
      if (!parse_int(value(i), 0, demo_end_position, n))
        fail("--frame takes a song position from 0 to 2548", 2);
      // The second value() call moves i once more: in --frame 1200 a.png the first call took 1200
      // and this one takes a.png.
      o.frames.push_back({int32_t(n), value(i)});
    } else {
      fail("unknown option '" + a + "'", 2);
    }
  }
  if (o.video.empty() && o.y4m.empty() && o.wav.empty() && o.sheet.empty() && o.frames.empty() &&
      o.raw.empty() && !o.digest)
    fail("nothing to do: give at least one of --video, --y4m, --wav, --frame, --sheet, --raw, --digest", 2);
  // The digest line would land on the same stream as the frames and break the raw layout.
  if (o.raw == "-" && o.digest) fail("--digest prints on standard output: use it without --raw -", 2);
  return o;
}

// The output of `path` (none when empty), created under its temporary name
// before any rendering so that one that cannot be written fails at once.
std::unique_ptr<output_file> stage(const std::string &path) {
  // Null stands for an output that was not asked for; the commit loops at the end of main skip it.
  return path.empty() ? nullptr : std::make_unique<output_file>(path);
}

// The installed data files: share/games/ulvenrak/data beside the folder that
// holds this program (PREFIX/bin/ulvenrak-capture reads PREFIX/share/...).
// Empty when there is no such folder, as in a build folder.
std::string installed_data() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // The first parent_path drops the program's name, the second its folder:
  // /usr/bin/ulvenrak-capture leads to /usr/share/games/ulvenrak/data.
  const std::filesystem::path dir = exe.parent_path().parent_path() / "share/games/ulvenrak/data";
  return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

// Where the data files are read from: --data; else data/ under the working
// directory when it holds the module (as in a build folder); else the
// installed ones; else data/ after all, whose loading then names what is
// missing.
void choose_data_folder(const options &o) {
  std::error_code ec;
  // The folder of --data is taken without a look inside; a wrong one shows when capture_setup
  // fails in main.
  if (!o.data.empty()) {
    data_set_folder(o.data);
  } else if (!std::filesystem::exists("data/tehas2.mod", ec)) {
    const std::string installed = installed_data();
    if (!installed.empty()) data_set_folder(installed);
  }
}

// The sound for the encoder, in the temporary folder; removed when the run
// ends, also when it fails.
std::string temp_wav() {
  const char *dir = std::getenv("TMPDIR");
  std::string t = std::string(dir && *dir ? dir : "/tmp") + "/ulvenrak-capture-XXXXXX.wav";
  // mkstemps replaces the six X's in t itself and keeps the last 4 characters, ".wav". It also
  // creates the file, which reserves the name; write_wav later opens it by that name, so the
  // descriptor is not needed.
  int fd = mkstemps(t.data(), 4);
  if (fd < 0) fail("cannot make a temporary file: " + std::string(std::strerror(errno)));
  close(fd);
  // The name is captured by copy, since the step outlives this function. Steps run only on a
  // failure or a stop, so a successful run has to remove the file itself.
  fail_cleanup().push_back([t] { std::remove(t.c_str()); });
  return t;
}

}  // namespace

// The cheap checks come first: options, then output files, then data, so that a mistake shows
// before the slow work. The whole sound is rendered before any picture, because it gives the song
// position of every frame, from which the frames for --frame and --sheet are chosen.
int main(int argc, char **argv) {
  catch_stop_signals();  // a stop removes the run's files as a failure does
  options o = parse(argc, argv);
  if (!o.video.empty() && !on_path("ffmpeg"))
    fail(
        "--video needs the ffmpeg program, which is not installed; on Debian: sudo apt-get install ffmpeg "
        "(or use --y4m and --wav)");
  // With --raw - nothing is staged: standard output has no temporary name, and raw_out stays null.
  const std::unique_ptr<output_file> video_out = stage(o.video), y4m_out = stage(o.y4m),
                                     wav_out = stage(o.wav), sheet_out = stage(o.sheet),
                                     raw_out = stage(o.raw == "-" ? "" : o.raw);
  std::vector<std::unique_ptr<output_file>> frame_out;
  // One entry for each request, in order, so a single index serves o.frames, frame_out and
  // frame_of.
  for (const frame_request &f : o.frames) frame_out.push_back(stage(f.path));

  choose_data_folder(o);
  const std::string err = capture_setup();
  // A missing folder gets a message of its own that says where the tool looked; otherwise the text
  // from capture_setup is shown.
  if (!err.empty() && !data_folder_exists())
    fail(o.data.empty()
             ? "no data folder: looked for data/ under the working directory and for the installed "
               "share/games/ulvenrak/data; pass --data DIR, or run it from the build folder (cd build)"
             : "no data folder " + o.data + "; --data takes the folder that holds tehas2.mod");
  if (!err.empty()) fail(err);

  capture_sound sound;
  // The limit is counted in frames, 30 * 60 * 25 = 45000, and ends the run for a song that never
  // gets to the end position.
  if (!render_sound(sound, demo_end_position, size_t(30) * 60 * capture_fps))
    fail("tehas2.mod: the song does not reach position 2548 within 30 minutes");
  stop_if_signalled();

  if (!o.wav.empty()) {
    const std::string e = write_wav(wav_out->temp(), sound.samples.data(), sound.samples.size());
    if (!e.empty()) fail("cannot write " + o.wav + ": " + e);
  }

  std::string video_wav;
  std::unique_ptr<ffmpeg_writer> video;
  if (!o.video.empty()) {
    // The sound has to be complete before the ffmpeg_writer is made, because its constructor
    // starts ffmpeg with this file as the second input.
    video_wav = temp_wav();
    const std::string e = write_wav(video_wav, sound.samples.data(), sound.samples.size());
    if (!e.empty()) fail("cannot write " + video_wav + ": " + e);
    // If ffmpeg ends early, a write to its pipe would by default kill this process with no
    // clean-up. With the signal ignored the write returns an error instead, and the run can end
    // through fail().
    signal(SIGPIPE, SIG_IGN);
    video = std::make_unique<ffmpeg_writer>(video_out->temp(), video_wav, o.scale, o.preset);
  }
  std::unique_ptr<y4m_thread> y4m;
  if (!o.y4m.empty()) y4m = std::make_unique<y4m_thread>(y4m_out->temp(), o.y4m, o.scale);

  // Which frame each picture output takes: the first whose position is at
  // least the one asked for.
  auto first_frame_at = [&](int32_t pos) {
    // With positions 100, 100, 101, a request for 100 gives frame 0 and one for 101 gives frame 2.
    for (size_t k = 0; k < sound.positions.size(); k++)
      if (sound.positions[k] >= pos) return k;
    // A --frame request does not get here: parse caps it at demo_end_position, which the last
    // frame has reached. The list has at least one entry, since render_sound returned true.
    return sound.positions.size() - 1;
  };
  std::vector<size_t> frame_of;
  for (const frame_request &f : o.frames) frame_of.push_back(first_frame_at(f.position));
  const size_t sheet_count = sizeof sheet_positions / sizeof sheet_positions[0];
  std::vector<size_t> sheet_frame;
  for (int32_t pos : sheet_positions) sheet_frame.push_back(first_frame_at(pos));
  contact_sheet sheet(sheet_count);

  std::unique_ptr<raw_sink> raw;
  if (!o.raw.empty() || o.digest) {
    // The sink writes to the temporary name but its messages use the name the user gave. Without a
    // staged file, o.raw is "-" or, for --digest alone, empty.
    raw = std::make_unique<raw_sink>(raw_out ? raw_out->temp() : o.raw, o.digest, o.raw);
    if (!raw->ok()) fail(raw->error());
  }

  // With --wav alone no output needs a picture, and the whole frame loop is skipped.
  const bool pictures = video || y4m || raw || !o.frames.empty() || !o.sheet.empty();
  progress bar(sound.positions.size(), video != nullptr);
  std::vector<uint8_t> rgb;
  bool failed = false;
  if (pictures)
    render_pictures(sound, [&](size_t k) {
      if (video) video->frame();
      if (y4m) y4m->frame();
      if (raw) raw->frame(sound, k);
      for (size_t i = 0; i < o.frames.size(); i++)
        if (frame_of[i] == k) {
          // Scale 1 whatever --scale says, to match the 320 by 240 given to write_png.
          // frames_screen converts a frame once and keeps the result, so a sheet picture of the
          // same frame costs no second conversion.
          screen_rgb(frames_screen(), 1, rgb);
          const std::string e = write_png(frame_out[i]->temp(), rgb.data(), 320, 240);
          if (!e.empty()) {  // the other outputs go on; the exit status says it
            std::fprintf(stderr, "ulvenrak-capture: cannot write %s: %s\n", o.frames[i].path.c_str(),
                         e.c_str());
            frame_out[i]->discard();
            // The null entry keeps the commit loop from renaming a file that discard may have
            // removed.
            frame_out[i].reset();
            failed = true;
          }
        }
      // The search goes on after a match, because two sheet positions can fall on the same frame
      // and each needs its picture.
      if (!o.sheet.empty())
        for (size_t i = 0; i < sheet_count; i++)
          if (sheet_frame[i] == k) sheet.add(i, sound.positions[k], frames_screen());
      // k counts from 0, so k + 1 reaches the total on the last frame, which is when the bar ends
      // its line.
      bar.update(k + 1, sound.positions[k]);
      stop_if_signalled();
    });
  stop_if_signalled();

  if (y4m) y4m->close();
  if (raw) {
    // The digest exists only after finish, so the order of these two steps matters.
    if (!raw->finish()) fail(raw->error());
    if (o.digest) std::printf("%s\n", raw->digest().c_str());
  }
  if (!o.sheet.empty()) {
    const std::string e = sheet.save(sheet_out->temp());
    if (!e.empty()) fail("cannot write " + o.sheet + ": " + e);
  }
  if (video) {
    std::fprintf(stderr, "ulvenrak-capture: finishing %s\n", o.video.c_str());
    // The result is held back until the stop check below: Ctrl-C in a terminal reaches ffmpeg too,
    // and its end would otherwise be reported as a failed encoding.
    const bool ok = video->finish();
    // Done before the two calls below, either of which may end the run, and whether or not the
    // encoding succeeded.
    std::remove(video_wav.c_str());
    stop_if_signalled();  // the encoder stopped by the same Ctrl-C
    if (!ok) fail("ffmpeg failed to write " + o.video);
  }
  // Everything is written: the outputs take their names.
  for (output_file *out : {wav_out.get(), y4m_out.get(), raw_out.get(), sheet_out.get(), video_out.get()})
    if (out) out->commit();
  for (const std::unique_ptr<output_file> &out : frame_out)
    if (out) out->commit();
  return failed ? 1 : 0;
}
