// Shared pieces of the content generator: a portable random generator,
// math that gives the same bits everywhere, and the writers of each file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// xorshift32: the only source of randomness, so every run gives the same bytes.
struct rng {
  uint32_t state;
  explicit rng(uint32_t start) : state(start ? start : 1u) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double uniform() { return double(next() >> 8) * (1.0 / 16777216.0); }  // 0..1
  double noise() { return uniform() * 2.0 - 1.0; }                       // -1..1
};

// Sine and cosine by range reduction and a fixed polynomial: only +, -, *,
// so the result does not depend on the C library's libm.
double psin(double x);
double pcos(double x);
double pexp(double x);   // e^x by squaring of a short series
double psqrt(double x);  // Newton iteration from a bit-level guess
constexpr double pi = 3.14159265358979323846;
// Makes double arithmetic round as on every other machine on 32-bit x86
// without SSE (x87); nothing elsewhere. Called first by main: the generator
// uses only +, -, *, /, square roots and exact functions (floor, fabs).
void use_double_rounding();

// Writes a whole file; returns false and prints the reason on failure.
bool write_file(const std::string &path, const bytes &data);
// Writes an 8-bit grey picture as a binary PGM (previews for the eye only).
bool write_pgm(const std::string &path, const uint8_t *pixels, int w, int h);

// The generators. Each returns the complete file contents.
bytes make_module(const std::string &score_path, bool verbose);
bytes make_animation(const std::string &name);         // dd, na_eka, ... ukko
bytes make_gear();                                     // ratas.raw, 256x256
bytes make_strips();                                   // kooste.raw, 448x47
bytes make_end_picture(const std::string &font_path);  // ulvenrak.raw, 320x192
// The program's icon: the end picture shrunk into a `size` x `size` square
// (size 1..320), centred between black bands; RGB, rows top first.
bytes make_icon(const bytes &end, int size);

// Frame counts of the animations (80 for dd and onnettomuus, 40 otherwise).
int animation_frames(const std::string &name);
