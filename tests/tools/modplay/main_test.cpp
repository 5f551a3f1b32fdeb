// The whole module player program: its command line, and the files it plays
// or renders one after another, run as a separate process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
  for (const char *option : {"--wav", "--start", "--loop", "--info", "--reading", "--as-demo", "--tracker", "--raw",
                             "--rate", "--gain", "--time", "--repeat", "--subsong", "--playlist", "--shuffle"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(ModplayProgram, wrong_command_lines_fail_with_status_2) {
  for (const char *args : {"", "--bogus x.mod", "--start", "--start -1 x.mod", "--start 1x x.mod",
                           "--loop --wav o.wav x.mod", "--tracker x.mod", "--tracker amigo x.mod",
                           "--tracker PC x.mod", "--as-demo --tracker pc x.mod"}) {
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
      {"--reading demo --tracker pc", 2, "modplay: --reading demo plays by the demo's own rules: no --tracker"},
      {"--as-demo --separation 50", 2, "modplay: --as-demo plays mono with nearest neighbour: no --separation"},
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
  const run_result r = run("--wav " + wav + " " + shortfile + " " + good + " " + temp_dir() +
                           "/dir.mod " + temp_dir() + "/nothere.mod " + truncated + " " + good);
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

}  // namespace
