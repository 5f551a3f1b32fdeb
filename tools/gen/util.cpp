// Portable math and file output of the generator.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gen.h"

#if defined(__i386__) && !defined(__SSE2_MATH__)
#include <fpu_control.h>
#endif

void use_double_rounding() {
#if defined(__i386__) && !defined(__SSE2_MATH__)
  // x87 keeps results in 80-bit registers with 64-bit significands; with the
  // precision control at 53 bits each +, -, *, / and square root rounds to a
  // double's significand, as SSE, ARM and WebAssembly do. (The exponent range
  // stays wider, which matters only below 1e-308, where nothing here goes.)
  fpu_control_t cw;
  _FPU_GETCW(cw);
  cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_DOUBLE);  // portable: x87 rounds like double
  _FPU_SETCW(cw);
#endif
}

double psin(double x) {
  // Reduce to -pi..pi, then to -pi/2..pi/2 by symmetry.
  const double two_pi = 2.0 * pi;
  double k = x / two_pi;
  long long n = (long long)(k >= 0 ? k + 0.5 : k - 0.5);
  x -= double(n) * two_pi;
  if (x > pi / 2) x = pi - x;
  if (x < -pi / 2) x = -pi - x;
  // Taylor series to x^15: error below 1e-12 on -pi/2..pi/2.
  const double x2 = x * x;
  double term = x, sum = x;
  for (int i = 1; i <= 7; i++) {
    term *= -x2 / double((2 * i) * (2 * i + 1));
    sum += term;
  }
  return sum;
}

double pcos(double x) { return psin(x + pi / 2); }

double pexp(double x) {
  if (x < -700) return 0.0;
  // e^x = (e^(x/2^k))^(2^k) with a short series for the small argument.
  int k = 0;
  while (x > 0.5 || x < -0.5) {
    x *= 0.5;
    k++;
  }
  double term = 1.0, sum = 1.0;
  for (int i = 1; i <= 12; i++) {
    term *= x / double(i);
    sum += term;
  }
  while (k-- > 0) sum *= sum;
  return sum;
}

double psqrt(double x) {
  // IEEE square root is correctly rounded on every conforming machine.
  return x <= 0 ? 0.0 : std::sqrt(x);
}

bool write_file(const std::string &path, const bytes &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "ulv_gen: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

bool write_pgm(const std::string &path, const uint8_t *pixels, int w, int h) {
  bytes out;
  char head[64];
  const int n = std::snprintf(head, sizeof head, "P5\n%d %d\n255\n", w, h);
  out.insert(out.end(), head, head + n);
  out.insert(out.end(), pixels, pixels + size_t(w) * size_t(h));
  return write_file(path, out);
}
