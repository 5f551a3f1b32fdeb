#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data.h"
#include "fixture.h"
#include "scoped_dir.h"

namespace {

struct readall_case {
  const char *name;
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
  // One line per failed file, nothing for the good ones.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.failures) << err;
  int loaded = 0;
  for (const data_file &f : data_files) loaded += *f.global != nullptr;
  EXPECT_EQ(loaded, data_file_count - c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadallTest,
    ::testing::Values(
        readall_case{"all_present", {}, {}, false, 0, {}},
        readall_case{"one_missing", {"data/ukko.raw"}, {}, false, 1, {"data/ukko.raw: missing"}},
        readall_case{"module_and_dd_missing",
                     {"data/tehas2.mod", "data/dd.raw"}, {}, false, 2,
                     {"data/tehas2.mod: missing", "data/dd.raw: missing"}},
        readall_case{"no_data_directory", {}, {}, true, 11, {"data/ulvenrak.raw: missing"}},
        readall_case{"animation_one_byte_short", {}, {"data/paa.raw"}, false, 1,
                     {"data/paa.raw: too short: needs 320000 bytes, has 319999"}},
        readall_case{"module_shorter_than_its_patterns", {}, {"data/tehas2.mod"}, false, 1,
                     {"data/tehas2.mod: too short: needs 2108 bytes, has 2107"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Readall, loads_files_longer_than_their_layout_whole) {
  scoped_dir dir;
  fixture::write_data_dir(dir.path(), fixture::looping_module());
  FILE *fp = std::fopen("data/kooste.raw", "ab");
  std::fputs("extra", fp);
  std::fclose(fp);
  EXPECT_EQ(readall(), 0);
  EXPECT_EQ(kooste[448 * 47], 'e');
  EXPECT_EQ(musakki_size, 2108u);
  data_reset();
}

TEST(Readall, rejects_an_empty_file_and_a_directory_in_place_of_a_file) {
  scoped_dir dir;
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

}  // namespace
