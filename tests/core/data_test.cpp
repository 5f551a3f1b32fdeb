/*
 * Builds small data folders on disk, runs the loader over them and compares what has to agree: the
 * failure count it returns, its lines on stderr and the global pointers it sets. The later tests
 * hand files, pipes, devices and raw descriptors straight to the bounded reader. Fixture files are
 * changed through relative names such as data/dd.raw, so a scoped_dir must be alive while they are
 * used. Loaded data is global, so each loader test ends with data_reset.
 */
#include "core/data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "scoped_dir.h"

namespace {

struct readall_case {
  const char *name;
  // Entries here and in shorten must equal a data_files path in full, data/ included:
  // write_data_dir compares whole strings, so a misspelt one changes nothing.
  std::vector<std::string> skip;
  std::vector<std::string> shorten;
  bool no_data_dir;
  int32_t failures;
  std::vector<std::string> stderr_lines;  // each must appear
};

// Keeps test names readable in ctest's list.
void PrintTo(const readall_case &c, std::ostream *os) { *os << c.name; }

class ReadallTest : public ::testing::TestWithParam<readall_case> {
 protected:
  // Runs even after a failed assertion, so that the next case does not start from this one's
  // loader state.
  void TearDown() override { data_reset(); }
};

TEST_P(ReadallTest, counts_failures_and_names_each_file) {
  const readall_case &c = GetParam();
  scoped_dir dir;
  if (!c.no_data_dir) fixture::write_data_dir(dir.path(), fixture::looping_module(), c.skip, c.shorten);
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), c.failures);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const std::string &line : c.stderr_lines) EXPECT_NE(err.find(line), std::string::npos) << err;
  // One line per failed file, nothing for the good ones; one line in all
  // for a folder that is not there.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.no_data_dir ? 1 : c.failures) << err;
  // A failed file must leave its global null: with two of the eleven missing, nine pointers are
  // set. A short file that was reported but kept would show here.
  int loaded = 0;
  for (const data_file &f : data_files) loaded += *f.global != nullptr;
  EXPECT_EQ(loaded, data_file_count - c.failures);
}

// The 2108 bytes are the 1084-byte header of a 31-sample ProTracker module plus one pattern: 64
// rows of 4 channels at 4 bytes, 1024. Shortened files lose just their last byte. The lambda puts
// the case name into the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadallTest,
    ::testing::Values(
        readall_case{"all_present", {}, {}, false, 0, {}},
        readall_case{"one_missing", {"data/ukko.raw"}, {}, false, 1, {"data/ukko.raw: missing"}},
        readall_case{"module_and_dd_missing",
                     {"data/tehas2.mod", "data/dd.raw"},
                     {},
                     false,
                     2,
                     {"data/tehas2.mod: missing", "data/dd.raw: missing"}},
        readall_case{
            "no_data_directory", {}, {}, true, 11, {"data/: no such folder under the working directory"}},
        readall_case{"animation_one_byte_short",
                     {},
                     {"data/paa.raw"},
                     false,
                     1,
                     {"data/paa.raw: too short: needs 320000 bytes, has 319999"}},
        readall_case{"module_shorter_than_its_patterns",
                     {},
                     {"data/tehas2.mod"},
                     false,
                     1,
                     {"data/tehas2.mod: too short: needs 2108 bytes, has 2107"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Readall, loads_files_longer_than_their_layout_whole) {
  scoped_dir dir;
  fixture::write_data_dir(dir.path(), fixture::looping_module());
  FILE *fp = std::fopen("data/kooste.raw", "ab");
  std::fputs("extra", fp);
  std::fclose(fp);
  EXPECT_EQ(readall(), 0);
  // The layout takes 448 * 47 = 21056 bytes, indexes 0 to 21055, and the fixture writes exactly
  // that many, so the first appended byte lands at index 21056.
  EXPECT_EQ(kooste[448 * 47], 'e');
  EXPECT_EQ(musakki_size, 2108u);
  data_reset();
}

TEST(Readall, rejects_an_empty_file_and_a_directory_in_place_of_a_file) {
  scoped_dir dir;
  // Both files are left out to free their names, one for a file of no bytes and one for a
  // directory; the first fails on its size, the second on being read.
  fixture::write_data_dir(dir.path(), fixture::looping_module(), {"data/ratas.raw", "data/dd.raw"});
  std::fclose(std::fopen("data/ratas.raw", "wb"));
  std::filesystem::create_directory("data/dd.raw");
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("data/ratas.raw: too short: needs 65536 bytes, has 0"), std::string::npos) << err;
  EXPECT_NE(err.find("data/dd.raw: unreadable"), std::string::npos) << err;
  EXPECT_EQ(ratas, nullptr);
  data_reset();
}

// Another folder replaces data/ under the working directory, and the
// messages name the files there; data_reset goes back to data/.
TEST(Readall, reads_another_folder_when_one_is_set_and_data_again_after_reset) {
  scoped_dir dir;
  fixture::write_data_dir(dir.path(), fixture::looping_module(), {"data/ukko.raw"});
  // The rename leaves no data/ behind: a loader that ignored the set folder would fail all eleven
  // files, and the second readall can show that the default is back.
  std::filesystem::rename("data", "elsewhere");
  data_set_folder(dir.path() + "/elsewhere");
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, dir.path() + "/elsewhere/ukko.raw: missing\n");
  EXPECT_NE(musakki, nullptr);
  EXPECT_EQ(musakki_size, 2108u);
  data_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), 11);  // no data/ here
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "data/: no such folder under the working directory\n");
  EXPECT_FALSE(data_folder_exists());
  data_reset();
}

TEST(Readall, names_a_set_folder_that_is_not_there_once) {
  scoped_dir dir;
  data_set_folder(dir.path() + "/nowhere");
  EXPECT_FALSE(data_folder_exists());
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), data_file_count);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.path() + "/nowhere/: no such folder\n");
  data_reset();
}

}  // namespace

namespace {

// ---- Bounded reading -------------------------------------------------------

TEST(Readall, refuses_a_pipe_a_device_and_a_file_past_the_read_limit_without_waiting) {
  // Before: opening a named pipe waited for a writer for ever, and a device
  // was read to its end.
  scoped_dir dir;
  // ukko.raw and paa.raw are left out because mkfifo and symlink fail on a name already taken;
  // dd.raw must exist, since it is grown below.
  fixture::write_data_dir(dir.path(), fixture::looping_module(), {"data/ukko.raw", "data/paa.raw"});
  ASSERT_EQ(mkfifo("data/ukko.raw", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "data/paa.raw"), 0);
  std::filesystem::resize_file("data/dd.raw", file_read_limit + 1);  // sparse: nothing written
  testing::internal::CaptureStderr();
  EXPECT_EQ(readall(), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("data/ukko.raw: unreadable: not a regular file\n"), std::string::npos) << err;
  EXPECT_NE(err.find("data/paa.raw: unreadable: not a regular file\n"), std::string::npos) << err;
  EXPECT_NE(err.find("data/dd.raw: too large: more than 7209982 bytes\n"), std::string::npos) << err;
  data_reset();
}

TEST(ReadBounded, reads_files_pipes_and_devices_up_to_the_limit) {
  scoped_dir dir;
  const std::vector<uint8_t> hundred(100, 7);
  FILE *fp = std::fopen("hundred", "wb");
  std::fwrite(hundred.data(), 1, hundred.size(), fp);
  std::fclose(fp);
  std::filesystem::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  struct {
    const char *path;
    size_t limit;
    bool regular_only;
    read_status status;
    int error;
    size_t bytes;
  } cases[] = {
      {"hundred", 100, true, read_status::ok, 0, 100},       // exactly the limit
      {"hundred", 99, false, read_status::too_large, 0, 0},  // one byte past it
      {"missing", 100, false, read_status::cannot_open, ENOENT, 0},
      {"folder", 100, false, read_status::is_directory, 0, 0},
      {"/dev/zero", 4096, true, read_status::not_regular, 0, 0},
      {"/dev/zero", 4096, false, read_status::too_large, 0, 0},  // endless: stops at 4097 bytes
      {"/dev/null", 4096, false, read_status::ok, 0, 0},
      {"fifo", 4096, true, read_status::not_regular, 0, 0},  // no writer: not waited for
      {"fifo", 4096, false, read_status::stalled, 0, 0},     // no writer, no byte within 0 ms
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
    // Starts with three bytes in it, so a size of 0 afterwards proves that the reader emptied it,
    // even where it read nothing.
    std::vector<uint8_t> out(3, 1);
    // The -1 means no descriptor, so the path is opened; the 0 before out is the wait in
    // milliseconds, which ends the stalled case at once.
    const read_outcome r = read_bounded(c.path, -1, c.limit, c.regular_only, 0, out);
    EXPECT_EQ(int(r.status), int(c.status));
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(out.size(), c.bytes);
  }
}

TEST(ReadBounded, reads_a_descriptor_to_its_end_and_gives_up_on_a_silent_one) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "module", 6), 6);
  std::vector<uint8_t> out;
  // The writer still open and nothing more in the pipe: silent.
  EXPECT_EQ(int(read_bounded("pipe", fds[0], 100, false, 0, out).status), int(read_status::stalled));
  // The stalled call has already drained the first six bytes; had it not, or were out appended to,
  // the final text would be modulemodule.
  ASSERT_EQ(write(fds[1], "module", 6), 6);
  // Closing the last write end turns the empty pipe into end of file; left open, the second read
  // would stall like the first.
  close(fds[1]);
  EXPECT_EQ(int(read_bounded("pipe", fds[0], 100, false, 0, out).status), int(read_status::ok));
  EXPECT_EQ(std::string(out.begin(), out.end()), "module");
  close(fds[0]);
}

TEST(ReadBounded, a_descriptor_that_cannot_be_examined_is_an_error_not_a_guess) {
  // Before: a failed fstat went on to read the uninitialised stat buffer.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With both ends closed fds[0] is a stale number, which fstat answers with EBADF. Opening
  // anything before the call could give that number out again and make it valid.
  close(fds[0]);
  close(fds[1]);
  std::vector<uint8_t> out;
  const read_outcome r = read_bounded("closed", fds[0], 100, false, 0, out);
  EXPECT_EQ(int(r.status), int(read_status::read_error));
  EXPECT_EQ(r.error, EBADF);
}

}  // namespace
