// The project's generator against the C library's rand() where that is
// glibc's: the same values for the default seed and for chosen seeds.
#include "base/rng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

TEST(Rng, values_stay_within_zero_and_rand_max) {
  ulv_srand(7);
  for (int i = 0; i < 100000; i++) {
    const int32_t v = ulv_rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, ulv_rand_max);
  }
}

TEST(Rng, the_same_seed_gives_the_same_sequence_and_zero_acts_as_one) {
  int32_t first[100];
  ulv_srand(1);
  for (int32_t &v : first) v = ulv_rand();
  ulv_srand(0);
  for (int i = 0; i < 100; i++) ASSERT_EQ(ulv_rand(), first[i]) << "draw " << i;
}

#if defined(__GLIBC__)
TEST(Rng, draws_what_glibc_rand_draws_for_a_million_values_per_seed) {
  // Seeds around the signed 32-bit edge start the fill from a negative word.
  const uint32_t seeds[] = {1u, 0u, 2u, 12345u, 2147483647u, 2147483648u, 4294967295u};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    ulv_srand(seed);
    for (int i = 0; i < 1000000; i++) ASSERT_EQ(ulv_rand(), std::rand()) << "draw " << i;
  }
}

TEST(Rng, known_first_values_of_the_default_seed) {
  // glibc's first draws without srand (seed 1).
  ulv_srand(1);
  const int32_t expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
  for (int32_t e : expected) EXPECT_EQ(ulv_rand(), e);
}
#endif
