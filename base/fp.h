// Floating-point arithmetic that gives the same bits on every machine.
//
// On 32-bit x86 without SSE (the x87 unit, Debian's i386) the compiler keeps
// float and double results in 80-bit registers and rounds them to their type
// only when it stores them, if ever; a result stored later is rounded twice.
// A value truncated to an integer can then come out one apart from the value
// that x86-64, ARM and WebAssembly compute, which round every operation once.
// Where a float or double result reaches a truncation, the engine computes it
// with these functions, each of which rounds its exact result once:
//
// - double products, sums and differences through fma, which rounds once by
//   definition (the C library's fma is exact on every machine, in hardware or
//   in software) and hands its result back as a double;
// - double quotients and square roots: the machine's result, stored as a
//   double (at most one unit in the last place off), then corrected with the
//   exact remainder that fma gives;
// - float values: stored through a volatile float, which the compiler must
//   keep; an x87 register holds the exact sum, difference or product of two
//   floats (or its rounding far below a float's last place), so the one
//   rounding is the one every other machine makes.
//
// On machines that round every operation once these give exactly the
// results of the plain operators.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// a * b, a + b, a - b, rounded once to double.
inline double fp_mul(double a, double b) { return std::fma(a, b, 0.0); }
inline double fp_add(double a, double b) { return std::fma(a, 1.0, b); }
inline double fp_sub(double a, double b) { return std::fma(a, 1.0, -b); }

// The value stored as a double (rounded, possibly twice on x87).
inline double fp_stored(double x) {
  volatile double v = x;
  return v;
}

// x stored as a float: one rounding from a double, or from the exact result of
// one float operation.
inline float fp_float(double x) {
  volatile float v = static_cast<float>(x);
  return v;
}
inline float fp_float(float x) {
  volatile float v = x;
  return v;
}

// True when the last bit of x's significand is 1 (for the tie rule).
inline bool fp_odd(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits & 1;
}

// a / b rounded once (to nearest, ties to even), for finite a and b != 0
// whose quotient is a normal number. q is at most one unit off, so the exact
// quotient lies between q and its neighbour on the side the exact remainder
// a - q*b points to; it rounds to the neighbour when the remainder is more
// than half the gap times b (both exact: the gap is a power of two).
inline double fp_div(double a, double b) {
  const double q = fp_stored(a / b);
  const double r = std::fma(-q, b, a);
  if (r == 0) return q;
  const double next = std::nextafter(q, (r > 0) == (b > 0) ? HUGE_VAL : -HUGE_VAL);
  const double half = fp_mul(std::fabs(fp_sub(next, q)) * 0.5, std::fabs(b));
  const double ar = std::fabs(r);
  return ar > half || (ar == half && fp_odd(q)) ? next : q;
}

// The square root of x >= 0 rounded once. s is at most one unit off; with
// r = x - s*s exact and g the gap to the neighbour, the root lies past the
// midpoint above s when r > s*g, below the one beneath s when -r >= s*g
// (the midpoint's square exceeds s*s + s*g by g*g/4, less than a unit of
// s*g; a root is never exactly a midpoint).
inline double fp_sqrt(double x) {
  const double s = fp_stored(std::sqrt(x));
  if (s == 0) return s;
  const double r = std::fma(-s, s, x);
  if (r > 0) {
    const double up = std::nextafter(s, HUGE_VAL);
    return r > fp_mul(s, fp_sub(up, s)) ? up : s;
  }
  if (r < 0) {
    const double down = std::nextafter(s, 0.0);
    return -r >= fp_mul(s, fp_sub(s, down)) ? down : s;
  }
  return s;
}
