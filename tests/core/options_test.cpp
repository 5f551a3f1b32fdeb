#include <gtest/gtest.h>

#include <vector>

#include "core/options.h"

namespace {

struct flags_case {
  std::vector<const char *> argv;
  uint32_t expected;
};

TEST(VideoFlags, each_switch_toggles_full_screen) {
  const flags_case cases[] = {
      {{"ulvenrak"}, video_flags_window},
      {{"ulvenrak", "-w"}, video_flags_fullscreen},
      {{"ulvenrakw"}, video_flags_fullscreen},
      {{"ulvenrakw", "-w"}, video_flags_window},           // both cancel
      {{"ulvenrak", "-w", "x"}, video_flags_window},        // two arguments: the name decides
      {{"ulvenrakw", "-w", "x"}, video_flags_fullscreen},
      {{"ulvenrak", "-x"}, video_flags_window},
      {{"ulvenrak", "-W"}, video_flags_window},
      {{""}, video_flags_window},                           // empty name
      {{"./bin/w/ulvenrak"}, video_flags_window},           // only the last character counts
  };
  for (const flags_case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.argv[0] << " with " << c.argv.size() - 1 << " arguments");
    EXPECT_EQ(video_flags_for(int(c.argv.size()), c.argv.data()), c.expected);
  }
  EXPECT_EQ(video_flags_for(0, nullptr), video_flags_window);  // no program name at all
}

}  // namespace
