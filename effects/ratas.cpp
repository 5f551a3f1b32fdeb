// Gears: up to eleven textured discs, a centre gear with an inner and an outer
// ring of five, arriving every 25 time units with a damped bounce and turning
// in step, neighbours in opposite directions.
#include <cmath>
#include <cstdint>

#include "base/fp.h"
#include "core/data.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// Disc of radius 32 around (32, 32), boundary included: 1 inside, 0 outside.
// The texture is the loader's global `ratas` (256x256 bytes, 0 transparent),
// read at call time.
static uint8_t mask[64 * 64];
// ----------------------------------------------------------------------------

static constexpr double quarter_turn = 1.5707963267948966;   // pi/2
static constexpr double angle_offset = 0.15707963267948966;  // pi/20

void ratas_init() {
  for (int32_t r = 0; r < 64; r++)
    for (int32_t q = 0; q < 64; q++)
      mask[r * 64 + q] = (r - 32) * (r - 32) + (q - 32) * (q - 32) <= 1024 ? 1 : 0;
}

// Draws one gear whose 64x64 box has its top-left corner at (x - 32, y - 32),
// turned by `turn` radians. Columns are not clipped: every x of the table
// keeps the box inside columns 30..311.
static void ratas_disc(uint8_t *frame, int32_t x, int32_t y, double turn) {
  // Texels that the box's top-left and top-right corners sample: a square of
  // half-diagonal 180 texels around (128, 128), each a double rounded to
  // single precision. Every operation rounds once (base/fp.h), on x87 too.
  const double back = fp_sub(turn, quarter_turn);                            // portable: rounded once
  const float cu = fp_float(fp_add(fp_mul(std::cos(turn), 180.0), 128.0));   // portable: each step rounded
  const float sv = fp_float(fp_add(fp_mul(std::sin(turn), 180.0), 128.0));   // portable: each step rounded
  const float cu2 = fp_float(fp_add(fp_mul(std::cos(back), 180.0), 128.0));  // portable: each step rounded
  const float sv2 = fp_float(fp_add(fp_mul(std::sin(back), 180.0), 128.0));  // portable: each step rounded
  // 16.16 texel steps per box pixel: the corner-to-corner difference (texels
  // across 64 pixels) x 1024, which is x 65536 / 64; differences in single
  // precision, products in double (exact: 24 by at most 16 significant
  // bits), truncated toward zero. Each difference is rounded to a float
  // before the product, as every machine but x87 does by itself.
  // along a row
  const int32_t du =
      static_cast<int32_t>(static_cast<double>(fp_float(cu2 - cu)) * 1024.0);  // portable: rounded once
  const int32_t dv =
      static_cast<int32_t>(static_cast<double>(fp_float(sv2 - sv)) * 1024.0);  // portable: rounded once
  // Down a column the factor is 1023.984375 (65535/64), not 1024, kept on
  // purpose: 64 rows step one 65536th short of the full side.
  const float cu_side = fp_float(fp_float(256.0f - cu2) - cu);  // portable: two float steps, each rounded
  const float sv_side = fp_float(fp_float(256.0f - sv2) - sv);  // portable: two float steps, each rounded
  const int32_t eu = static_cast<int32_t>(static_cast<double>(cu_side) * 1023.984375);
  const int32_t ev = static_cast<int32_t>(static_cast<double>(sv_side) * 1023.984375);
  // 16.16 start, single precision (exact: a power of two)
  const int32_t ua = static_cast<int32_t>(cu * 65536.0f);
  const int32_t va = static_cast<int32_t>(sv * 65536.0f);

  const uint8_t *texture = ratas;
  for (int32_t r = 0; r < 64; r++) {
    const int32_t row = y - 32 + r;
    if (row < 0 || row > 191) continue;
    int32_t u = ua + r * eu, v = va + r * ev;
    uint8_t *out = frame + row * 320 + (x - 32);
    const uint8_t *m = mask + r * 64;
    for (int32_t q = 0; q < 64; q++) {
      if (m[q]) {
        const uint8_t t = texture[(v >> 16) * 256 + (u >> 16)];  // arithmetic shifts
        if (t) out[q] |= t;
      }
      u += du;
      v += dv;
    }
  }
}

namespace {
struct gear {
  int32_t start;  // drop_time at which it starts to arrive
  int32_t x;      // column of the box centre
  double y0;      // resting row
  double a;       // first swing: + rises from below, - drops from above
};
}  // namespace

// Angle of gear k in radians at turn time t: 0.02 rad per unit, the centre
// and the outer ring one way, the inner ring the other; offsets are pi/20 and
// multiples of 2*pi/5, summed in this order.

static double gear_angle(int32_t k, double t) {
  // Every product and sum rounded once (base/fp.h).
  switch (k) {
    case 0: return fp_mul(t, 0.02);                         // portable: rounded once
    case 1: return fp_add(fp_mul(t, -0.02), angle_offset);  // portable: rounded once
    case 2:
      return fp_add(fp_add(fp_mul(t, -0.02), angle_offset), 1.2566370614359172);  // portable: rounded once
    case 3:
      return fp_add(fp_add(fp_mul(t, -0.02), angle_offset), 2.5132741228718345);  // portable: rounded once
    case 4:
      return fp_add(fp_add(fp_mul(t, -0.02), angle_offset), 3.7699111843077517);  // portable: rounded once
    case 5:
      return fp_add(fp_add(fp_mul(t, -0.02), angle_offset), 5.026548245743669);  // portable: rounded once
    case 6: return fp_add(fp_mul(t, 0.02), angle_offset);                        // portable: rounded once
    case 7: return fp_sub(fp_mul(t, 0.02), 1.0995574287564276);                  // portable: rounded once
    case 8: return fp_sub(fp_mul(t, 0.02), 2.356194490192345);                   // portable: rounded once
    case 9: return fp_sub(fp_mul(t, 0.02), 3.612831551628262);                   // portable: rounded once
    default:
      return fp_sub(fp_add(fp_mul(t, 0.02), angle_offset), 5.026548245743669);  // portable: rounded once
  }
}

// Inner ring 60 px and outer ring 120 px from (160, 96), at 0, 72, 144, 216
// and 288 degrees clockwise from the right; columns truncated, rows exact.
static const gear gears[11] = {
    {0, 160, 96.0, 300.0},
    {25, 220, 96.0, -600.0},
    {50, 178, 153.06339097770922, -600.0},
    {75, 111, 131.2671151375484, -600.0},
    {100, 111, 60.73288486245162, -600.0},
    {125, 178, 38.93660902229078, -600.0},
    {150, 280, 96.0, 600.0},
    {175, 197, 210.12678195541844, 600.0},
    {200, 62, 166.53423027509677, 600.0},
    {225, 62, 25.46576972490324, 600.0},
    {250, 197, -18.126781955418437, 600.0},
};

int32_t ratas_row(int32_t gear_index, int32_t drop_time) {
  const gear &g = gears[gear_index];
  const double d = static_cast<double>(drop_time - g.start);
  // Damped bounce: starts at y0 + a, swings around y0 and settles on it.
  // Every operation rounded once before the truncation (base/fp.h).
  const double swing =
      fp_div(fp_mul(std::cos(fp_mul(d, 0.05)), g.a), fp_add(fp_mul(d, 0.5), 1.0));  // portable: rounded once
  return static_cast<int32_t>(fp_add(swing, g.y0));                                 // portable: rounded once
}

void ratas_osa(uint8_t *frame, int32_t drop_time, int32_t turn_time) {
  if (drop_time < 0) drop_time = 0;  // outside the contract; keeps the bounce finite
  const double t = turn_time;
  for (int32_t k = 0; k < 11; k++) {
    if (k > 0 && gears[k].start > drop_time) break;  // gear 1 is always drawn
    ratas_disc(frame, gears[k].x, ratas_row(k, drop_time), gear_angle(k, t));
  }
}
