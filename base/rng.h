// The project's one pseudo-random generator. It draws exactly the sequence of
// the C library's rand() on glibc (the 31-word additive-feedback generator,
// default seed 1), so that every build, whatever its C library, computes the
// same strips, ball field and random waveform as the native demo.
//
// Not thread-safe: main thread only (the effects and pt_init).
#pragma once

#include <cstdint>

inline constexpr int32_t ulv_rand_max = 2147483647;  // largest value ulv_rand returns

// Next value, 0..ulv_rand_max.
int32_t ulv_rand();

// Restarts the sequence from a seed, as srand() does (seed 0 acts as 1). The
// sequence before any call to this is that of seed 1.
void ulv_srand(uint32_t seed);

// Back to the sequence of an unseeded start (seed 1), the same as
// ulv_srand(1). Called wherever a showing of the demo or a module starts
// (showing_begin, so the live demo, the page and the capture; the module
// player; tests), so that the strips, the ball field and the random waveform
// draw the same values on every showing in one process as at an unseeded
// start.
void ulv_rand_reset();
