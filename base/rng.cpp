// Additive-feedback generator: r[i] = r[i-3] + r[i-31] (mod 2^32), output
// r[i] >> 1 (31 bits). The 31 words are filled from the seed by the
// multiplicative congruential generator x * 16807 mod (2^31 - 1), and the first
// 310 results are thrown away.
#include "base/rng.h"

// ---- State -----------------------------------------------------------------
static uint32_t rng_state[31];   // the last 31 words, as a ring
static int32_t rng_front = 3;    // ring index of r[i-3]'s successor slot
static int32_t rng_rear = 0;     // ring index of r[i-31]'s slot
static bool rng_seeded = false;  // false until the first draw or ulv_srand
// ----------------------------------------------------------------------------

static constexpr int32_t rng_deg = 31;       // words of state
static constexpr int32_t rng_sep = 3;        // distance of the second tap
static constexpr int32_t rng_discard = 310;  // 10 * rng_deg warm-up results

static uint32_t rng_step() {
  // The new word replaces the front one: front + rear, wrapping mod 2^32.
  const uint32_t value = rng_state[rng_front] += rng_state[rng_rear];
  rng_front = (rng_front + 1) % rng_deg;
  rng_rear = (rng_rear + 1) % rng_deg;
  return value >> 1;  // truncation: the lowest bit is the least random
}

void ulv_srand(uint32_t seed) {
  if (seed == 0) seed = 1;
  rng_state[0] = seed;
  // x * 16807 mod (2^31 - 1) by Schrage's method (127773 = m / 16807,
  // 2836 = m % 16807), so nothing overflows 32 bits. The seed enters as a
  // signed 32-bit word: seeds from 2^31 up start from a negative value.
  int32_t word = static_cast<int32_t>(seed);
  for (int32_t i = 1; i < rng_deg; i++) {
    const int32_t hi = word / 127773;  // division truncates toward zero
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    rng_state[i] = static_cast<uint32_t>(word);
  }
  rng_front = rng_sep;
  rng_rear = 0;
  for (int32_t i = 0; i < rng_discard; i++) rng_step();
  rng_seeded = true;
}

int32_t ulv_rand() {
  if (!rng_seeded) ulv_srand(1);
  return static_cast<int32_t>(rng_step());
}

void ulv_rand_reset() { ulv_srand(1); }
