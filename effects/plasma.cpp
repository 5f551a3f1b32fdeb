// Plasma: a sum of two drifting waves at half resolution (160x96 cells of
// 2x2 pixels), each cell two lookups in a 256-entry wave table.
#include <cmath>
#include <cstdint>

#include "base/fp.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// sin_table[i] = 31*(cos(14*i*K) + sin(17*i*K)) + 63, K = pi/256, truncated:
// 2..124, so the sum of two entries stays below 256.
static int32_t sin_table[256];
// ----------------------------------------------------------------------------

static constexpr double step_k = 0.01227184630308513;  // pi/256

void init_plasma() {
  for (int32_t i = 0; i < 256; i++)
    sin_table[i] = static_cast<int32_t>(fp_add(  // portable: every operation rounded once (base/fp.h)
        fp_mul(31.0, fp_add(std::cos(fp_mul(14 * i, step_k)), std::sin(fp_mul(17 * i, step_k)))), 63.0));
}

void plasma(uint8_t *frame, int32_t time) {
  const double t = time;
  // Index steps in 8.8 (1/256 table entry).
  // Every operation rounded once (base/fp.h).
  // first index, per cell
  const uint32_t ga =
      static_cast<uint32_t>(fp_mul(fp_add(std::sin(fp_mul(t, 0.02)), 1.0), 410.0));  // portable: rounded once
  // first index, per cell row
  const uint32_t ra =
      static_cast<uint32_t>(fp_mul(fp_add(std::sin(fp_mul(t, 0.05)), 1.0), 228.0));  // portable: rounded once
  // second index, per cell
  const uint32_t gb =
      static_cast<uint32_t>(fp_mul(fp_add(std::sin(fp_mul(t, 0.05)), 1.0), 22.0));  // portable: rounded once
  // Accumulators in 8.8, unsigned so that a long run wraps instead of
  // overflowing; only bits 8..15 are used.
  const uint32_t ut = static_cast<uint32_t>(time);
  for (uint32_t r = 0; r < 96; r++) {
    uint32_t a = ut * 256 + r * ra;
    uint32_t b = ut * 512 + r * 512;
    uint8_t *row0 = frame + r * 640;
    uint8_t *row1 = row0 + 320;
    for (int32_t j = 0; j < 160; j++) {
      const uint8_t v = static_cast<uint8_t>(sin_table[(a >> 8) & 255] + sin_table[(b >> 8) & 255]);
      row0[2 * j] = row0[2 * j + 1] = v;
      row1[2 * j] = row1[2 * j + 1] = v;
      a += ga;
      b += gb;
    }
  }
}
