// The whole module player program: its command line, and the files it plays
// or renders one after another, run as a separate process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/wav.h"
#include "tools/modplay/modplay_fixture.h"

namespace {

using namespace modplay_test;

// ---- The program -----------------------------------------------------------------

struct run_result {
  int status;
  std::string out, err;
};

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs modplay with args, stdin from /dev/null (not a terminal: no keys) or,
// with a pipe, from the output of the shell command given.
run_result run(const std::string &args, const std::string &audio_driver = "dummy",
               const std::string &pipe_from = "") {
  const std::string out = temp_dir() + "/out.txt", err = temp_dir() + "/err.txt";
  // SDL's dummy audio driver (real time, silent) for the playing path.
  const std::string cmd = (pipe_from.empty() ? "" : pipe_from + " | ") + "SDL_AUDIODRIVER=" + audio_driver +
                          " SDL_VIDEODRIVER=dummy " + std::string(MODPLAY_BIN) + " " + args +
                          (pipe_from.empty() ? " </dev/null" : "") + " >" + out + " 2>" + err;
  const int w = std::system(cmd.c_str());
  return {WIFEXITED(w) ? WEXITSTATUS(w) : -1, slurp(out), slurp(err)};
}

std::vector<std::string> lines(const std::string &s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

size_t wav_samples(const std::string &path) {
  std::vector<int16_t> pcm;
  int rate = 0;
  std::string error;
  EXPECT_TRUE(read_wav(path, pcm, rate, error)) << error;
  EXPECT_EQ(rate, 44100);
  return pcm.size();
}

TEST(ModplayProgram, help_prints_the_usage_and_succeeds) {
  const run_result r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: modplay [options] FILE.mod|FOLDER...", 0), 0u) << r.out;
  for (const char *option :
       {"--wav", "--start", "--loop", "--info", "--reading", "--as-demo", "--tracker", "--raw", "--rate",
        "--gain", "--time", "--repeat", "--subsong", "--playlist", "--shuffle"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(ModplayProgram, wrong_command_lines_fail_with_status_2) {
  for (const char *args :
       {"", "--bogus x.mod", "--start", "--start -1 x.mod", "--start 1x x.mod", "--loop --wav o.wav x.mod",
        "--tracker x.mod", "--tracker amigo x.mod", "--tracker PC x.mod", "--as-demo --tracker pc x.mod"}) {
    SCOPED_TRACE(args);
    const run_result r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("modplay: ", 0), 0u) << r.err;
  }
}

// --reading names the reading; --as-demo is its short form for the demo
// reading, refusing the same options.
TEST(ModplayProgram, reading_demo_is_what_as_demo_plays_and_refuses_the_same_options) {
  const std::string path = write_file("reading.mod", tiny().bytes());
  struct {
    const char *args;
    int status;
    const char *length;  // --info's length line, or the start of the error
  } cases[] = {
      {"--reading demo", 0, "length    7.68 s (384 ticks, demo reading)\n"},
      {"--as-demo", 0, "length    7.68 s (384 ticks, demo reading)\n"},
      {"--reading protracker", 0, "length    7.68 s (384 ticks, protracker reading)\n"},
      {"--as-demo --reading protracker", 0, "length    7.68 s (384 ticks, protracker reading)\n"},
      {"--reading protracker --as-demo", 0, "length    7.68 s (384 ticks, demo reading)\n"},
      {"--reading demo --separation 50", 2,
       "modplay: --reading demo plays mono with nearest neighbour: no --separation"},
      {"--reading demo --interpolation linear", 2,
       "modplay: --reading demo plays mono with nearest neighbour: no --interpolation"},
      {"--reading demo --tracker pc", 2,
       "modplay: --reading demo plays by the demo's own rules: no --tracker"},
      {"--as-demo --separation 50", 2,
       "modplay: --as-demo plays mono with nearest neighbour: no --separation"},
      {"--as-demo --tracker amiga", 2, "modplay: --as-demo plays by the demo's own rules: no --tracker"},
      {"--reading accurate", 2, "modplay: --reading takes protracker or demo, not accurate"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run(std::string("--info ") + c.args + " " + path);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0)
      EXPECT_NE(r.out.find(c.length), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.err.rfind(c.length, 0), 0u) << r.err;
  }
}

TEST(ModplayProgram, each_bad_file_gets_one_line_and_the_good_ones_still_render) {
  const std::string good = write_file("good.mod", tiny().bytes());
  const std::string shortfile = write_file("short.mod", std::vector<uint8_t>(10, 0));
  std::vector<uint8_t> cut = tiny().bytes();
  cut.resize(2000);
  const std::string truncated = write_file("cut.mod", cut);
  mkdir((temp_dir() + "/dir.mod").c_str(), 0755);
  const std::string wav = temp_dir() + "/bad.wav";
  const run_result r = run("--wav " + wav + " " + shortfile + " " + good + " " + temp_dir() + "/dir.mod " +
                           temp_dir() + "/nothere.mod " + truncated + " " + good);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> e = lines(r.err);
  ASSERT_EQ(e.size(), 4u) << r.err;
  EXPECT_EQ(e[0].rfind("modplay: " + shortfile + ": not a module", 0), 0u) << e[0];
  EXPECT_EQ(e[1], "modplay: " + temp_dir() + "/dir.mod: a folder with no modules (*.mod, mod.*) in it");
  EXPECT_EQ(e[2], "modplay: " + temp_dir() + "/nothere.mod: No such file or directory");
  EXPECT_EQ(e[3].rfind("modplay: " + truncated + ": truncated", 0), 0u) << e[3];
  EXPECT_EQ(wav_samples(wav), size_t(2 * 64 * row6));  // both good files, one after the other
}

TEST(ModplayProgram, an_unwritable_output_fails_before_rendering) {
  const std::string path = write_file("out_good.mod", tiny().bytes());
  const run_result r = run("--wav " + temp_dir() + "/no/such/dir/x.wav " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("modplay: " + temp_dir() + "/no/such/dir/x.wav: ", 0), 0u) << r.err;
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(ModplayProgram, an_unreadable_file_gets_the_systems_reason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const std::string path = write_file("locked.mod", tiny().bytes());
  chmod(path.c_str(), 0);
  const run_result r = run("--info " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "modplay: " + path + ": Permission denied\n");
}

TEST(ModplayProgram, info_prints_without_playing) {
  const std::string path = write_file("info2.mod", tiny().bytes());
  const run_result r = run("--info " + path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("length    7.68 s (384 ticks, protracker reading)\n"), std::string::npos) << r.out;
  const run_result d = run("--info --as-demo " + path);
  EXPECT_NE(d.out.find("length    7.68 s (384 ticks, demo reading)\n"), std::string::npos) << d.out;
}

TEST(ModplayProgram, a_dash_reads_the_module_from_standard_input) {
  const std::string path = write_file("stdin.mod", tiny().bytes());
  const run_result r = run("--info -", "dummy", "cat " + path);  // a pipe, not a file
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("file      standard input\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("length    7.68 s (384 ticks, protracker reading)\n"), std::string::npos) << r.out;
  const run_result z = run("--info -", "dummy", "cat /dev/zero");
  EXPECT_EQ(z.status, 1);
  EXPECT_EQ(z.err, "modplay: standard input: more than 7209982 bytes, larger than any module\n");
}

// The samples of a WAV as stored (interleaved), which must have `channels`.
std::vector<int16_t> wav_interleaved(const std::string &path, int channels) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) return {};
  EXPECT_EQ(info.channels, channels) << path;
  std::vector<int16_t> pcm(size_t(info.frames) * size_t(info.channels));
  EXPECT_EQ(sf_readf_short(f, pcm.data(), info.frames), info.frames);
  sf_close(f);
  return pcm;
}

// --mono writes one channel: each sample the mean of the stereo render's
// left and right ones, rounded down (a quiet module: nothing clips).
TEST(ModplayProgram, mono_writes_the_mean_of_both_sides_in_one_channel) {
  fx::module m = tiny();
  m.samples[1].looplen = 1000;    // sounds all through
  m.cell(0, 0, 1, 1, 320, 0, 0);  // a second voice, on the right
  m.cell(0, 8, 0, 1, 214, 0xC, 40);
  const std::string path = write_file("mono.mod", m.bytes());
  for (const std::string how : {"", "--interpolation nearest ", "--separation 100 "}) {
    SCOPED_TRACE(how);
    const std::string stereo_wav = temp_dir() + "/stereo.wav", mono_wav = temp_dir() + "/mono.wav";
    ASSERT_EQ(run(how + "--wav " + stereo_wav + " " + path).status, 0);
    ASSERT_EQ(run(how + "--mono --wav " + mono_wav + " " + path).status, 0);
    const std::vector<int16_t> stereo = wav_interleaved(stereo_wav, 2), mono = wav_interleaved(mono_wav, 1);
    ASSERT_EQ(stereo.size(), 2 * size_t(64 * row6));
    ASSERT_EQ(mono.size(), size_t(64 * row6));
    size_t heard = 0;
    for (size_t k = 0; k < mono.size(); k++) {
      ASSERT_EQ(mono[k], (stereo[2 * k] + stereo[2 * k + 1]) >> 1) << "sample " << k;
      heard += mono[k] != 0;
    }
    EXPECT_GT(heard, mono.size() / 2);
  }
}

TEST(ModplayProgram, start_renders_from_the_given_order_position) {
  // Two tunes in one file: orders 0 and 1 (back to 0 at the end), and order 2
  // on its own (back to 2).
  fx::module m = tiny(3, 3);
  m.cell(1, 63, 3, 0, 0, 0xB, 0);
  m.cell(2, 63, 3, 0, 0, 0xB, 2);
  const std::string path = write_file("three.mod", m.bytes());
  const std::string wav = temp_dir() + "/start.wav";
  EXPECT_EQ(run("--wav " + wav + " " + path).status, 0);
  EXPECT_EQ(wav_samples(wav), size_t(2 * 64 * row6));
  EXPECT_EQ(run("--start 2 --wav " + wav + " " + path).status, 0);
  EXPECT_EQ(wav_samples(wav), size_t(64 * row6));
  const run_result r = run("--start 3 --wav " + wav + " " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "modplay: " + path + ": --start 3 is past its 3 order positions\n");
  m.songlen = 0;
  const std::string empty = write_file("empty_song.mod", m.bytes());
  const run_result e = run("--wav " + wav + " " + empty);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "modplay: " + empty + ": its song length is 0\n");
}

TEST(ModplayProgram, as_demo_keeps_882_sample_ticks_where_the_default_follows_the_tempo) {
  fx::module m = tiny();
  m.samples[1].looplen = 1000;       // sounds all the way through
  m.cell(0, 0, 1, 0, 0, 0xF, 0x7D);  // tempo 125: 882 either way
  m.cell(0, 1, 0, 0, 0, 0xE, 0x13);  // fine slide up by 3 (by 1 as the demo)
  m.cell(0, 32, 1, 0, 0, 0xF, 250);  // tempo 250 from row 32: 441-sample ticks
  const std::string path = write_file("tempo.mod", m.bytes());
  const std::string wav = temp_dir() + "/tempo.wav", demo_wav = temp_dir() + "/tempo_demo.wav";
  const run_result a = run("--interpolation nearest --wav " + wav + " " + path);
  // 32 rows x 6 x (882 + 441), and row 32's first tick still 882 long.
  EXPECT_EQ(a.out, path + ": 254457 samples, 384 ticks, 5.77 s\n");
  const run_result d = run("--as-demo --wav " + demo_wav + " " + path);
  EXPECT_EQ(d.out, path + ": 338688 samples, 384 ticks, 7.68 s\n");
  // Row 0 sounds the same both ways; from row 1 the pitch differs.
  std::vector<int16_t> pa, pd;
  int rate;
  std::string error;
  ASSERT_TRUE(read_wav(wav, pa, rate, error) && read_wav(demo_wav, pd, rate, error));
  // The default is stereo: read back as the mean of left and right, which
  // without interpolation is half the demo's mono mix. The two readings'
  // mixers differ in the last bits of the step and in where a loop wraps, so
  // row 0 sounds alike (the same loudness) rather than the same to the byte.
  auto energy = [](const std::vector<int16_t> &p, int64_t from, int64_t to, int factor) {
    double e = 0;
    for (int64_t k = from; k < to; k++) e += double(factor * p[size_t(k)]) * (factor * p[size_t(k)]);
    return e;
  };
  EXPECT_NEAR(energy(pa, 0, row6, 2) / energy(pd, 0, row6, 1), 1.0, 0.02);
  EXPECT_FALSE(std::equal(pa.begin() + row6, pa.begin() + 32 * row6, pd.begin() + row6));
}

TEST(ModplayProgram, plays_through_sdl_to_the_end_without_a_terminal) {
  // Speed 1 and a jump back on row 1: two ticks of 882 samples.
  fx::module m = tiny();
  m.cell(0, 0, 1, 0, 0, 0xF, 1);
  m.cell(0, 1, 1, 0, 0, 0xB, 0);
  const std::string path = write_file("short_song.mod", m.bytes());
  const run_result r = run(path + " " + temp_dir() + "/absent.mod " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "modplay: " + temp_dir() + "/absent.mod: No such file or directory\n");
  const std::vector<std::string> o = lines(r.out);
  ASSERT_EQ(o.size(), 2u) << r.out;  // the last status line of each file played
  EXPECT_EQ(o[0].rfind("short_song.mod  ", 0), 0u) << o[0];
  EXPECT_NE(o[0].find("  0/1 row 1  "), std::string::npos) << o[0];  // the last row played
  EXPECT_NE(o[0].find("[####################]"), std::string::npos) << o[0];
}

TEST(ModplayProgram, without_a_sound_device_it_says_so_and_plays_silently) {
  fx::module m = tiny();
  m.cell(0, 0, 1, 0, 0, 0xF, 1);
  m.cell(0, 1, 1, 0, 0, 0xB, 0);
  const std::string path = write_file("silent.mod", m.bytes());
  const run_result r = run(path, "no_such_driver");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("modplay: no sound device could be opened ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("); playing silently\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.rfind("silent.mod  ", 0), 0u) << r.out;
}

// --tracker changes what a module with notes above B-3 sounds like; auto
// follows its evidence (such notes: the PC trackers' rules).
TEST(ModplayProgram, tracker_rules_change_how_notes_above_b3_sound) {
  fx::module m = tiny();
  m.cell(0, 0, 0, 1, 107, 0, 0);  // C-4
  const std::string path = write_file("high.mod", m.bytes());
  std::string hash[3];
  const char *choice[3] = {"auto", "amiga", "pc"};
  for (int k = 0; k < 3; k++) {
    const std::string wav = temp_dir() + "/high_" + choice[k] + ".wav";
    ASSERT_EQ(run(std::string("--tracker ") + choice[k] + " --wav " + wav + " " + path).status, 0);
    std::ifstream in(wav, std::ios::binary);
    hash[k] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(hash[0], hash[2]);
  EXPECT_NE(hash[1], hash[2]);
}

// ---- Output: standard output, pipes, raw, rate, gain, time, repeat -----------------

// Runs a shell command line (modplay is $M in it), headless; stdout and
// stderr kept apart, as bytes.
run_result shell(const std::string &line) {
  const std::string out = temp_dir() + "/sh_out.bin", err = temp_dir() + "/sh_err.txt";
  const std::string cmd = "export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy M=" + std::string(MODPLAY_BIN) +
                          "; (" + line + ") </dev/null >" + out + " 2>" + err;
  const int w = std::system(cmd.c_str());
  return {WIFEXITED(w) ? WEXITSTATUS(w) : -1, slurp(out), slurp(err)};
}

uint32_t le32(const std::string &b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string &b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// A module whose render is not a round number of blocks: tempo 100 from row 20.
std::string odd_length_module(const char *name) {
  fx::module m = tiny();
  m.samples[1].looplen = 1000;
  m.cell(0, 20, 1, 0, 0, 0xF, 100);
  return write_file(name, m.bytes());
}

// The WAV header read by hand: the PCM layout and sizes that match the
// bytes that follow it.
void expect_valid_wav(const std::string &b, int channels, int rate) {
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), channels);
  EXPECT_EQ(le32(b, 24), uint32_t(rate));
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
}

TEST(ModplayOutput, a_wav_to_standard_output_or_a_pipe_is_the_file_render_byte_for_byte) {
  const std::string a = odd_length_module("pipe_a.mod"), b = write_file("pipe_b.mod", tiny().bytes());
  const std::string files = a + " " + temp_dir() + "/pipe_missing.mod " + b;
  const std::string fifo = temp_dir() + "/wav.fifo";
  mkfifo(fifo.c_str(), 0600);
  for (const std::string how : {"", "--mono ", "--as-demo "}) {
    SCOPED_TRACE(how);
    const std::string file_wav = temp_dir() + "/pipe_file.wav";
    const run_result f = shell("$M " + how + "--wav " + file_wav + " " + files);
    ASSERT_EQ(f.status, 1) << f.err;  // the missing file
    const std::string expected = slurp(file_wav);
    expect_valid_wav(expected, how.empty() ? 2 : 1, 44100);
    const std::string got = temp_dir() + "/pipe_got.wav";
    struct {
      const char *name;
      std::string line;  // writes the WAV to `got`
      bool on_stdout;    // the WAV goes to modplay's standard output
    } cases[] = {
        {"standard output, a pipe", "$M " + how + "--wav - " + files + " | cat >" + got, true},
        {"standard output, a file", "$M " + how + "--wav - " + files + " >" + got, true},
        {"/dev/stdout, a file", "$M " + how + "--wav /dev/stdout " + files + " >" + got, true},
        {"a named pipe",
         "cat " + fifo + " >" + got + " & $M " + how + "--wav " + fifo + " " + files + "; wait", false},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      std::filesystem::remove(got);
      const run_result r = shell(c.line);
      const std::string wav = slurp(got);
      EXPECT_EQ(wav.size(), expected.size());
      EXPECT_TRUE(wav == expected);
      // Nothing but the WAV on standard output when it goes there: the
      // report lines join the missing file's line on stderr.
      const std::vector<std::string> e = lines(r.err), o = lines(r.out);
      const std::vector<std::string> &reports = c.on_stdout ? e : o;
      ASSERT_EQ(e.size(), c.on_stdout ? 3u : 1u) << r.err;
      ASSERT_EQ(reports.size(), c.on_stdout ? 3u : 2u) << r.out << r.err;
      EXPECT_EQ(reports[0].rfind(a + ": ", 0), 0u) << reports[0];
      EXPECT_EQ(reports.back().rfind(b + ": ", 0), 0u) << reports.back();
      const std::string missing = "modplay: " + temp_dir() + "/pipe_missing.mod: No such file or directory";
      EXPECT_NE(std::find(e.begin(), e.end(), missing), e.end());
    }
  }
}

TEST(ModplayOutput, raw_output_is_the_wav_data_without_its_header) {
  const std::string path = odd_length_module("raw.mod");
  const std::string wav = temp_dir() + "/raw.wav", raw = temp_dir() + "/raw.raw";
  ASSERT_EQ(shell("$M --wav " + wav + " " + path).status, 0);
  const std::string data = slurp(wav).substr(44);
  const run_result to_file = shell("$M --raw " + raw + " " + path);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_TRUE(slurp(raw) == data);
  EXPECT_EQ(to_file.out.rfind(path + ": ", 0), 0u) << to_file.out;  // the report line where it always goes
  const run_result piped = shell("$M --raw - " + path + " | cat");
  EXPECT_EQ(piped.status, 0);
  EXPECT_TRUE(piped.out == data);
  EXPECT_EQ(piped.err.rfind(path + ": ", 0), 0u) << piped.err;
}

TEST(ModplayOutput, the_rate_scales_ticks_and_the_header) {
  // 384 ticks at tempo 125: rate x 5 / 250 samples each.
  const std::string path = write_file("rate.mod", tiny().bytes());
  for (int rate : {8000, 22050, 44100, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    const std::string wav = temp_dir() + "/rate.wav";
    const run_result r = run("--rate " + std::to_string(rate) + " --wav " + wav + " " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = slurp(wav);
    expect_valid_wav(b, 2, rate);
    EXPECT_EQ((b.size() - 44) / 4, size_t(384) * size_t(rate * 5 / 250));
    EXPECT_NE(r.out.find(" 384 ticks, 7.68 s"), std::string::npos) << r.out;
  }
}

// The pitch follows the rate: a looped sample of 1000 bytes at period 428
// (8287 bytes a second) repeats every 0.1207 s whatever the rate, so the
// render at 88200 Hz taken every second sample is the render at 44100 Hz
// (nearest neighbour: the same bytes at the same times). The mixer steps
// before it reads: output sample k at 44100 Hz reads the position after
// k + 1 steps, the same time as sample 2k + 1 at 88200 Hz.
TEST(ModplayOutput, the_rate_keeps_the_pitch) {
  fx::module m = tiny();
  m.samples[1].looplen = 1000;
  const std::string path = write_file("pitch.mod", m.bytes());
  const std::string w1 = temp_dir() + "/p44.wav", w2 = temp_dir() + "/p88.wav";
  ASSERT_EQ(run("--interpolation nearest --mono --wav " + w1 + " " + path).status, 0);
  ASSERT_EQ(run("--interpolation nearest --mono --rate 88200 --wav " + w2 + " " + path).status, 0);
  const std::string a = slurp(w1).substr(44), b = slurp(w2).substr(44);
  ASSERT_EQ(b.size(), 2 * a.size());
  size_t same = 0, n = a.size() / 2;
  for (size_t k = 0; k < n; k++) same += le16(a, 2 * k) == le16(b, 4 * k + 2);
  // Step rounding differs in the last bits: all but a few boundary samples.
  EXPECT_GT(same, n * 99 / 100);
}

TEST(ModplayOutput, gain_scales_the_mix_before_clipping) {
  fx::module m = tiny();
  m.samples[1].looplen = 1000;
  const std::string path = write_file("gain.mod", m.bytes());
  const std::string w0 = temp_dir() + "/g0.wav", wg = temp_dir() + "/g.wav";
  ASSERT_EQ(run("--interpolation nearest --wav " + w0 + " " + path).status, 0);
  const std::string base = slurp(w0);
  struct {
    const char *db;
    int shift;  // the sample as a power of two of the plain render: -1 half, 1 double
  } cases[] = {{"-6.0206", -1}, {"6.0206", 1}, {"0", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.db);
    ASSERT_EQ(run(std::string("--interpolation nearest --gain ") + c.db + " --wav " + wg + " " + path).status,
              0);
    const std::string g = slurp(wg);
    ASSERT_EQ(g.size(), base.size());
    size_t heard = 0;
    for (size_t at = 44; at < g.size(); at += 2) {
      const int x = int16_t(le16(base, at)), y = int16_t(le16(g, at));
      ASSERT_EQ(y, c.shift < 0 ? x >> 1 : x * (1 << c.shift)) << "byte " << at;
      heard += x != 0;
    }
    EXPECT_GT(heard, (g.size() - 44) / 4);
  }
}

TEST(ModplayOutput, time_cuts_and_repeat_plays_again) {
  const std::string path = write_file("time.mod", tiny().bytes());  // 64 rows, then back to row 0
  struct {
    const char *args;
    int64_t frames;
  } cases[] = {
      {"--time 1.5", 66150},         {"--time 100", 64 * row6},  // the song is shorter
      {"--repeat 3", 3 * 64 * row6}, {"--repeat 3 --time 10", 441000}, {"--rate 8000 --time 2", 16000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const std::string wav = temp_dir() + "/time.wav";
    const run_result r = run(std::string(c.args) + " --wav " + wav + " " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(int64_t(slurp(wav).size() - 44) / 4, c.frames);
  }
}

TEST(ModplayOutput, bad_output_options_fail_with_status_2_and_say_why) {
  struct {
    const char *args;
    const char *message;
  } cases[] = {
      {"--rate 7999", "--rate takes 8000..192000 Hz, not 7999"},
      {"--rate 192001", "--rate takes 8000..192000 Hz, not 192001"},
      {"--rate 44.1k", "--rate takes 8000..192000 Hz, not 44.1k"},
      {"--gain 25", "--gain takes -48..24 dB, not 25"},
      {"--gain loud", "--gain takes -48..24 dB, not loud"},
      {"--time 0", "--time takes 0.001..86400 seconds, not 0"},
      {"--time -3", "--time takes 0.001..86400 seconds, not -3"},
      {"--repeat 0", "--repeat takes 1..1000, not 0"},
      {"--repeat 2 --loop", "--loop cannot be used with --repeat"},
      {"--raw - --wav x.wav", "--wav cannot be used with --raw"},
      {"--loop --raw x.raw", "--loop cannot be used with --raw"},
      {"--as-demo --rate 48000",
       "--as-demo plays as the demo does, at 44100 Hz and its own level: no --rate"},
      {"--as-demo --gain 3", "--as-demo plays as the demo does, at 44100 Hz and its own level: no --gain"},
      {"--subsong x", "--subsong takes 0..127 or all, not x"},
      {"--subsong -1", "--subsong takes 0..127 or all, not -1"},
      {"--start 1 --subsong 1", "--start cannot be used with --subsong"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run(std::string(c.args) + " x.mod");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(std::string("modplay: ") + c.message + "\n", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// ---- Songs -------------------------------------------------------------------------

TEST(ModplaySongs, subsong_renders_one_song_or_every_song_in_turn) {
  const std::string path = write_file("songs.mod", four_songs().bytes());
  struct {
    const char *args;
    std::vector<int> songs;  // rendered, in order
  } cases[] = {
      {"", {0}},
      {"--subsong 0", {0}},
      {"--subsong 1", {1}},
      {"--subsong 3", {3}},
      {"--subsong all", {0, 1, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const std::string wav = temp_dir() + "/songs.wav";
    const run_result r = run(std::string(c.args) + " --wav " + wav + " " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    int64_t frames = 0;
    const std::vector<std::string> o = lines(r.out);
    ASSERT_EQ(o.size(), c.songs.size()) << r.out;
    for (size_t k = 0; k < c.songs.size(); k++) {
      const int64_t n = four_songs_rows[c.songs[k]] * row6;
      frames += n;
      const std::string label = *c.args ? " (song " + std::to_string(c.songs[k]) + " of 4)" : "";
      EXPECT_EQ(o[k].rfind(path + label + ": " + std::to_string(n) + " samples", 0), 0u) << o[k];
    }
    EXPECT_EQ(int64_t(slurp(wav).size() - 44) / 4, frames);
  }
}

TEST(ModplaySongs, an_unknown_subsong_is_refused_for_that_file_and_the_rest_plays) {
  const std::string songs = write_file("songs4.mod", four_songs().bytes());
  const std::string single = write_file("single.mod", tiny().bytes());
  const std::string wav = temp_dir() + "/unknown_song.wav";
  const run_result r = run("--subsong 2 --wav " + wav + " " + single + " " + songs);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "modplay: " + single + ": no song 2: it has 1 (0..0)\n");
  EXPECT_EQ(int64_t(slurp(wav).size() - 44) / 4, four_songs_rows[2] * row6);
}

TEST(ModplaySongs, info_lists_every_song_with_its_length) {
  const std::string path = write_file("songs_info.mod", four_songs().bytes());
  const run_result r = run("--info " + path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("songs     4 (number: first order position, length)\n"
                       "   0    0  15.36 s\n"
                       "   1    2  1.32 s\n"
                       "   2    3  15.36 s\n"
                       "   3    5  7.68 s\n"),
            std::string::npos)
      << r.out;
}

TEST(ModplaySongs, a_start_inside_a_song_never_plays_into_a_song_already_heard) {
  // --start 1: order 1 of song 0, whose B00 leads back to order 0: it ends
  // there (before, it played order 0 as new and ended at order 1 again).
  const std::string path = write_file("songs_start.mod", four_songs().bytes());
  const std::string wav = temp_dir() + "/songs_start.wav";
  ASSERT_EQ(run("--start 1 --wav " + wav + " " + path).status, 0);
  EXPECT_EQ(int64_t(slurp(wav).size() - 44) / 4, 64 * row6);
}

// ---- Many files: folders, playlists, shuffle, other formats -----------------------

TEST(ModplayFiles, a_folder_plays_its_modules_in_name_order_recursively) {
  const std::string dir = temp_dir() + "/folder";
  std::filesystem::create_directories(dir + "/sub");
  std::filesystem::create_directories(dir + "/empty");
  const std::vector<uint8_t> song = tiny().bytes();
  for (const char *name : {"b.mod", "a.MOD", "mod.zed", "sub/c.mod"}) write_file_in(dir, name, song);
  write_file_in(dir, "notes.txt", {'h', 'i'});
  const run_result r = run("--wav " + temp_dir() + "/folder.wav " + dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> o = lines(r.out);
  const char *order[] = {"a.MOD", "b.mod", "mod.zed", "sub/c.mod"};
  ASSERT_EQ(o.size(), 4u) << r.out;
  for (size_t k = 0; k < 4; k++) EXPECT_EQ(o[k].rfind(dir + "/" + order[k] + ": ", 0), 0u) << o[k];
  const run_result e = run("--wav " + temp_dir() + "/folder.wav " + dir + "/empty");
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "modplay: " + dir + "/empty: a folder with no modules (*.mod, mod.*) in it\n");
}

TEST(ModplayFiles, a_playlist_plays_its_lines_and_names_a_missing_file_with_its_line) {
  const std::string dir = temp_dir() + "/lists";
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> song = tiny().bytes();
  write_file_in(dir, "one.mod", song);
  const std::string two = write_file("two.mod", song);  // elsewhere: by its full path
  const std::string list = dir + "/list.m3u";
  {
    std::ofstream l(list);
    l << "#EXTM3U\n#EXTINF:12,One\none.mod\n\n   # a comment\ngone.mod\r\n" << two << "\n";
  }
  const run_result r = run("--wav " + temp_dir() + "/list.wav --playlist " + list);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "modplay: " + dir + "/gone.mod (in " + list + " line 6): No such file or directory\n");
  const std::vector<std::string> o = lines(r.out);
  ASSERT_EQ(o.size(), 2u) << r.out;
  EXPECT_EQ(o[0].rfind(dir + "/one.mod (in " + list + " line 3): ", 0), 0u) << o[0];
  EXPECT_EQ(o[1].rfind(two + " (in " + list + " line 7): ", 0), 0u) << o[1];
  // A playlist that is not there: one line, and the files after it play.
  const run_result m = run("--wav " + temp_dir() + "/list.wav --playlist " + dir + "/none.m3u " + two);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err, "modplay: " + dir + "/none.m3u: cannot read the playlist: No such file or directory\n");
  EXPECT_EQ(lines(m.out).size(), 1u) << m.out;
}

TEST(ModplayFiles, shuffle_plays_the_same_files_in_some_order) {
  std::string files;
  std::vector<std::string> names;
  for (int k = 0; k < 6; k++) {
    names.push_back(write_file("shuffle" + std::to_string(k) + ".mod", tiny().bytes()));
    files += " " + names.back();
  }
  const run_result r = run("--shuffle --wav " + temp_dir() + "/shuffle.wav" + files);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> played;
  for (const std::string &l : lines(r.out)) played.push_back(l.substr(0, l.find(": ")));
  std::sort(played.begin(), played.end());
  EXPECT_EQ(played, names);
}

TEST(ModplayFiles, another_trackers_module_is_refused_by_name_and_the_rest_plays) {
  std::vector<uint8_t> xm(3000, 0);
  std::memcpy(xm.data(), "Extended Module: ", 17);
  const std::string other = write_file("really_an_xm.mod", xm);
  const std::string good = write_file("good_after.mod", tiny().bytes());
  const run_result r = run("--wav " + temp_dir() + "/other.wav " + other + " " + good);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "modplay: " + other +
                ": an XM module (FastTracker 2); modplay plays ProTracker modules (M.K. and its relatives, 2 "
                "to 32 channels) and 15-sample Soundtracker modules\n");
  EXPECT_EQ(lines(r.out).size(), 1u);
}

}  // namespace
