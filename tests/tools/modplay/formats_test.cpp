// Other trackers' formats named by their signatures, and a MOD kept a MOD
// whatever its first bytes say.
#include "tools/modplay/formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/modplay/modplay_fixture.h"
#include "tools/modplay/session.h"

namespace {

using namespace modplay_test;

// 2000 zero bytes with `text` written at `at`.
std::vector<uint8_t> signed_file(size_t at, const std::string &text, size_t size = 2000) {
  std::vector<uint8_t> b(size, 0);
  std::memcpy(b.data() + at, text.data(), text.size());
  return b;
}

TEST(ModplayFormats, each_format_is_named_by_its_own_signature) {
  struct {
    size_t at;
    std::string text;
    const char *name;  // null: none
  } cases[] = {
      {0, "Extended Module: ", "an XM module (FastTracker 2)"},
      {0, "IMPM", "an IT module (Impulse Tracker)"},
      {44, "SCRM", "an S3M module (Scream Tracker 3)"},
      {0, "SCRM", nullptr},  // S3M's id belongs at byte 44
      {20, std::string("!Scream!\x1A\x02", 10), "an STM module (Scream Tracker 2)"},
      {20, std::string("!Scream!\x1A\x01", 10), nullptr},  // type 1: a song without samples
      {0, std::string("MTM\x10", 4), "an MTM module (MultiTracker)"},
      {0, "if", "a 669 module (Composer 669)"},
      {0, "JN", "a 669 module (Composer 669)"},
      {0, "MMD0", "an MED module (MED/OctaMED)"},
      {0, "MMD3", "an MED module (OctaMED Soundstudio)"},
      {0, "OKTASONG", "an OKT module (Oktalyzer)"},
      {0, "DBM0", "a DBM module (DigiBooster Pro)"},
      {0, std::string("THX\0", 4), "an AHX module (AHX 1)"},
      {0, std::string("THX\1", 4), "an AHX module (AHX 2)"},
      {0, "PK\x03\x04", "a zip archive"},
      {0, "just some text", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> b = signed_file(c.at, c.text);
    const char *got = other_format(b.data(), b.size());
    if (c.name == nullptr)
      EXPECT_EQ(got, nullptr) << got;
    else
      EXPECT_STREQ(got, c.name);
  }
}

TEST(ModplayFormats, weak_and_cut_signatures_are_not_taken) {
  // 669's two letters with a header whose counts cannot be 669's (200
  // samples), and files too short to hold the signature they start.
  std::vector<uint8_t> b = signed_file(0, "if");
  b[0x6E] = 200;
  EXPECT_EQ(other_format(b.data(), b.size()), nullptr);
  const std::vector<uint8_t> cut_xm = signed_file(0, "Extended Mod", 12);
  EXPECT_EQ(other_format(cut_xm.data(), cut_xm.size()), nullptr);
  const std::vector<uint8_t> cut_s3m = signed_file(44, "SCR", 47);
  EXPECT_EQ(other_format(cut_s3m.data(), cut_s3m.size()), nullptr);
  EXPECT_EQ(other_format(nullptr, 0), nullptr);
}

class ModplayRefusal : public ::testing::Test {
 protected:
  void SetUp() override { fx::fresh_mixing(); }
};

TEST_F(ModplayRefusal, another_format_is_refused_by_name_even_when_short_or_named_mod) {
  struct {
    std::vector<uint8_t> bytes;
    const char *name;
  } cases[] = {
      {signed_file(0, "Extended Module: "), "an XM module (FastTracker 2)"},
      {signed_file(0, "IMPM", 4), "an IT module (Impulse Tracker)"},  // shorter than a MOD header
      {signed_file(0, "MMD1", 600), "an MED module (OctaMED)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    module_file m;
    const std::string error = read_module(write_file("other.mod", c.bytes), m);
    EXPECT_EQ(error, std::string(c.name) +
                         "; modplay plays ProTracker modules (M.K. and its relatives, 2 to 32 channels) and "
                         "15-sample Soundtracker modules");
  }
}

TEST_F(ModplayRefusal, a_mod_is_a_mod_whatever_its_first_bytes_say) {
  // A title that starts as an XM's signature does, over an M.K. module.
  fx::module m = tiny();
  std::vector<uint8_t> b = m.bytes();
  std::memcpy(b.data(), "Extended Module: ", 17);
  module_file f;
  EXPECT_EQ(read_module(write_file("titled.xm", b), f), "");
  EXPECT_EQ(f.title, "Extended Module:");
}

}  // namespace
