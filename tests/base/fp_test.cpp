// The rounding helpers give the correctly rounded double (or float) result
// on every machine. Each case below is one that 80-bit x87 registers get
// wrong when a result is rounded twice (first to 64 significant bits, then
// to 53) or not at all before a truncation; on machines that round once the
// helpers agree with the plain operators, which the last test checks.
#include "base/fp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

// Bit patterns, so that a difference in the last place shows.
uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

enum class op { mul, add, div, sqrt };

double apply(op o, double a, double b) {
  switch (o) {
    case op::mul: return fp_mul(a, b);
    case op::add: return fp_add(a, b);
    case op::div: return fp_div(a, b);
    default: return fp_sqrt(a);
  }
}

// Exact results worked out with rational arithmetic; "twice" is what
// rounding to 64 bits and then to 53 gives.
struct rounding_case {
  const char *what;
  op o;
  double a, b;
  double correct;
};

const rounding_case cases[] = {
    // Exact product just above the midpoint of two doubles, which rounding
    // to 64 bits moves onto it (twice: ...ed24p+1).
    {"product, double rounding", op::mul, 0x1.606040b76f84ep+0, 0x1.f0f7e912309dap+0, 0x1.5607dd893ed25p+1},
    // 1 + 2^-53 + 2^-81: above the midpoint between 1 and its neighbour; 64
    // bits drop the 2^-81 and the tie goes to even, 1.0.
    {"sum, double rounding", op::add, 1.0, 0x1.0000001p-53, 0x1.0000000000001p+0},
    {"quotient, double rounding", op::div, 0x1.463ff50b73799p+0, 0x1.7c9d9cccba2b0p+0, 0x1.b6de1fb3f6a39p-1},
    {"square root, double rounding", op::sqrt, 0x1.cfe7cf5cd6600p+1, 0, 0x1.e75c1ee726147p+0},
    // Exact results less than half a unit below 3 or 5: they round to the
    // whole number, while an unrounded 80-bit value truncates to one less.
    {"product just under 3", op::mul, 0x1.aa2164ffc6087p+0, 0x1.cd613d8f16adfp+0, 3.0},
    {"quotient just under 3", op::div, 0x1.7ffffffffffffp+1, 0x1.fffffffffffffp-1, 3.0},
    {"square root just under 5", op::sqrt, 0x1.8ffffffffffffp+4, 0, 5.0},
    // Exact cases stay exact.
    {"exact quotient", op::div, 10.0, 4.0, 2.5},
    {"exact square root", op::sqrt, 144.0, 0, 12.0},
    {"square root of 0", op::sqrt, 0.0, 0, 0.0},
    {"negative quotient", op::div, -0x1.463ff50b73799p+0, 0x1.7c9d9cccba2b0p+0, -0x1.b6de1fb3f6a39p-1},
};

TEST(fp, rounds_each_result_once) {
  for (const rounding_case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bits(apply(c.o, c.a, c.b)), bits(c.correct));
  }
}

TEST(fp, truncation_sees_the_rounded_value) {
  EXPECT_EQ(static_cast<int32_t>(fp_mul(0x1.aa2164ffc6087p+0, 0x1.cd613d8f16adfp+0)), 3);
  EXPECT_EQ(static_cast<int32_t>(fp_div(0x1.7ffffffffffffp+1, 0x1.fffffffffffffp-1)), 3);
  EXPECT_EQ(static_cast<int32_t>(fp_sqrt(0x1.8ffffffffffffp+4)), 5);
}

TEST(fp, float_results_round_once_to_nearest_even) {
  // 1 - 2^-24 is a float; 1 + 2^-23 minus it is exact (3 * 2^-24). A float
  // sum that needs more than 24 bits rounds to even: 1 + 2^-24 -> 1.
  const float one = 1.0f, tiny = 0x1p-24f;
  EXPECT_EQ(fp_float(one + tiny), 1.0f);
  EXPECT_EQ(fp_float(0x1.000002p+0f - 0x1.fffffep-1f), 0x1.8p-23f);
  // A double rounds once to the nearest float, ties to even.
  EXPECT_EQ(fp_float(0x1.0000018p+0), 0x1.000002p+0f);  // above the midpoint
  EXPECT_EQ(fp_float(0x1.000001p+0), 1.0f);             // on it: to even
}

TEST(fp, equals_the_plain_operators_where_they_round_once) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
  GTEST_SKIP() << "x87 does not round the plain operators once";
#endif
  std::mt19937_64 gen(21);
  std::uniform_real_distribution<double> d(-1000.0, 1000.0);
  for (int i = 0; i < 100000; i++) {
    const double a = d(gen), b = d(gen);
    ASSERT_EQ(bits(fp_mul(a, b)), bits(a * b)) << a << " " << b;
    ASSERT_EQ(bits(fp_add(a, b)), bits(a + b)) << a << " " << b;
    ASSERT_EQ(bits(fp_sub(a, b)), bits(a - b)) << a << " " << b;
    ASSERT_EQ(bits(fp_div(a, b)), bits(a / b)) << a << " " << b;
    ASSERT_EQ(bits(fp_sqrt(std::fabs(a))), bits(std::sqrt(std::fabs(a)))) << a;
  }
}

}  // namespace
