// The three grey pictures: the gear texture, the strip emblems and the end
// picture. Grey levels are palette indices; under the hard-contrast palette
// 0..120 show black and 136..255 white, so the strips keep clear of 121..135.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gen.h"

namespace {

// atan2 from a fixed polynomial (error about 1e-5 rad), independent of libm.
double patan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  if (ax == 0 && ay == 0) return 0;
  const double a = ax > ay ? ay / ax : ax / ay;
  const double s = a * a;
  double r = a * (0.9998660 + s * (-0.3302995 + s * (0.1801410 + s * (-0.0851330 + s * 0.0208351))));
  if (ay > ax) r = pi / 2 - r;
  if (x < 0) r = pi - r;
  return y < 0 ? -r : r;
}

int clamp255(double v) {
  const int i = int(std::floor(v + 0.5));
  return i < 0 ? 0 : i > 255 ? 255 : i;
}

// ---- the gear ---------------------------------------------------------------

struct gear_shape {
  int teeth = 14;
  double root = 108, tip = 126;  // radii of the tooth roots and tips (texels)
  double rim_inner = 84;
  double hub = 30, bore = 9;
  int spokes = 5;
  double spoke_half_width = 11;
};

// Inside test of the gear at offset (dx, dy) from the centre texel.
bool gear_inside(const gear_shape &g, double dx, double dy) {
  const double r = psqrt(dx * dx + dy * dy);
  if (r > g.tip) return false;
  if (r <= g.bore) return false;
  // Keyway: a notch in the bore towards +y.
  if (std::fabs(dx) < 3.5 && dy > 0 && r < g.bore + 4) return false;
  if (r <= g.hub) return true;
  const double a = patan2(dy, dx);
  if (r >= g.rim_inner) {
    // Tooth profile: trapezoid over one tooth pitch (0..1): flank, top, flank, gap.
    double u = a / (2 * pi) * g.teeth;
    u -= std::floor(u);
    double h;
    if (u < 0.15) h = u / 0.15;
    else if (u < 0.45) h = 1;
    else if (u < 0.6) h = (0.6 - u) / 0.15;
    else h = 0;
    return r <= g.root + (g.tip - g.root) * h;
  }
  // Between hub and rim: spokes only.
  for (int k = 0; k < g.spokes; k++) {
    const double sa = 2 * pi * k / g.spokes;
    const double along = dx * pcos(sa) + dy * psin(sa);
    const double across = -dx * psin(sa) + dy * pcos(sa);
    const double w = g.spoke_half_width * (1.0 - 0.3 * (r - g.hub) / (g.rim_inner - g.hub));
    if (along > 0 && std::fabs(across) < w) return true;
  }
  return false;
}

}  // namespace

bytes make_gear() {
  const gear_shape g;
  constexpr int N = 256;
  std::vector<int> mask(N * N);
  for (int v = 0; v < N; v++)
    for (int u = 0; u < N; u++) mask[size_t(v * N + u)] = gear_inside(g, u - 128.0, v - 128.0) ? 1 : 0;
  // Distance to the nearest edge (chamfer 3-4, two passes), for the bevels.
  std::vector<int> dist(N * N);
  for (int i = 0; i < N * N; i++) dist[size_t(i)] = mask[size_t(i)] ? 9999 : 0;
  auto at = [&](int u, int v) -> int & { return dist[size_t(v * N + u)]; };
  for (int v = 1; v < N - 1; v++)
    for (int u = 1; u < N - 1; u++) {
      int &d = at(u, v);
      d = std::min({d, at(u - 1, v) + 3, at(u, v - 1) + 3, at(u - 1, v - 1) + 4, at(u + 1, v - 1) + 4});
    }
  for (int v = N - 2; v > 0; v--)
    for (int u = N - 2; u > 0; u--) {
      int &d = at(u, v);
      d = std::min({d, at(u + 1, v) + 3, at(u, v + 1) + 3, at(u + 1, v + 1) + 4, at(u - 1, v + 1) + 4});
    }
  // Height: a 5-texel bevel rising from each edge, plus a raised rim and
  // hub; smoothed twice with a 3x3 box so the chamfer steps do not show.
  std::vector<double> hf(N * N, 0.0);
  for (int v = 0; v < N; v++)
    for (int u = 0; u < N; u++) {
      const double d = at(u, v) / 3.0;
      const double dx = u - 128.0, dy = v - 128.0, r = psqrt(dx * dx + dy * dy);
      double h = d < 5 ? d / 5 : 1;
      if (r >= g.rim_inner - 2 || r <= g.hub + 2) h += 0.6 * (d < 8 ? d / 8 : 1);
      hf[size_t(v * N + u)] = h * 6.0;
    }
  for (int pass = 0; pass < 2; pass++) {
    std::vector<double> sm(hf);
    for (int v = 1; v < N - 1; v++)
      for (int u = 1; u < N - 1; u++) {
        double sum = 0;
        for (int dv = -1; dv <= 1; dv++)
          for (int du = -1; du <= 1; du++) sum += hf[size_t((v + dv) * N + u + du)];
        sm[size_t(v * N + u)] = sum / 9.0;
      }
    hf.swap(sm);
  }
  auto height = [&](int u, int v) { return hf[size_t(v * N + u)]; };
  bytes out(N * N, 0);
  rng noise(4242);
  std::vector<double> rings(200);
  for (double &x : rings) x = noise.noise();
  for (int v = 1; v < N - 1; v++)
    for (int u = 1; u < N - 1; u++) {
      if (!mask[size_t(v * N + u)]) continue;
      const double nx = height(u - 1, v) - height(u + 1, v), ny = height(u, v - 1) - height(u, v + 1);
      const double len = psqrt(nx * nx + ny * ny + 4.0);
      const double lambert = (nx * -0.55 + ny * -0.55 + 2.0 * 0.63) / len;  // light from the upper left
      const double dx = u - 128.0, dy = v - 128.0, r = psqrt(dx * dx + dy * dy);
      const double a = patan2(dy, dx);
      // Turned metal: fine rings by radius and a broad highlight across the face.
      const double brushed = 10.0 * rings[size_t(int(r * 1.5)) % rings.size()];
      const double sheen = 38.0 * pcos(2.0 * (a + 0.8));
      const double base = (r >= g.rim_inner - 2 || r <= g.hub + 2) ? 150 : 120;
      out[size_t(v * N + u)] = uint8_t(std::max(1, clamp255(base * lambert * 1.15 + brushed + sheen + 10)));
    }
  return out;
}

// ---- strip emblems ------------------------------------------------------------

namespace {

constexpr int TW = 64, TH = 47, SW = 448;
constexpr int ink = 235, dark = 28, frame_grey = 170;

using inside_fn = std::function<bool(double, double)>;

// Paints the shape in one tile with 4x4 supersampled coverage.
void paint(bytes &sheet, int tile, const inside_fn &inside, int grey) {
  for (int y = 0; y < TH; y++)
    for (int x = 0; x < TW; x++) {
      int hits = 0;
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++)
          if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) hits++;
      if (!hits) continue;
      uint8_t &p = sheet[size_t(y * SW + tile * TW + x)];
      p = uint8_t((p * (16 - hits) + grey * hits) / 16);
    }
}

inside_fn circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
}
inside_fn ring(double cx, double cy, double r0, double r1) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d >= r0 * r0 && d < r1 * r1;
  };
}
// Rectangle with centre, half sizes and rotation (radians).
inside_fn box(double cx, double cy, double hw, double hh, double angle) {
  const double c = pcos(angle), s = psin(angle);
  return [=](double x, double y) {
    const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    return std::fabs(u) < hw && std::fabs(v) < hh;
  };
}
// Convex or concave polygon, even-odd rule.
inside_fn polygon(std::vector<double> pts) {
  return [=](double x, double y) {
    bool in = false;
    const size_t n = pts.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

void emblem_cog(bytes &s, int t) {
  const double cx = 32, cy = 23.5;
  paint(s, t, [=](double x, double y) {
    const double dx = x - cx, dy = y - cy, r = psqrt(dx * dx + dy * dy);
    double u = patan2(dy, dx) / (2 * pi) * 8;
    u -= std::floor(u);
    const double outer = u < 0.5 ? 19 : 15;
    return r < outer && r > 6;
  }, ink);
  paint(s, t, ring(cx, cy, 9, 11), dark);
}

void emblem_chimney(bytes &s, int t) {
  paint(s, t, polygon({24, 44, 40, 44, 37, 14, 27, 14}), ink);  // tapering stack
  paint(s, t, box(32, 13, 7, 2, 0), ink);                        // cap
  for (int k = 0; k < 4; k++) paint(s, t, box(32, 20 + 7 * k, 8, 0.6, 0), dark);  // bands
  // Smoke drifting up and right, puffs growing.
  paint(s, t, circle(36, 8, 4), 150);
  paint(s, t, circle(43, 6, 5), 150);
  paint(s, t, circle(52, 5, 6), 150);
  paint(s, t, box(32, 45.5, 22, 1.5, 0), ink);  // ground
}

void emblem_hammer(bytes &s, int t) {
  const double a = -0.7;
  paint(s, t, box(34, 26, 3, 19, a), 200);  // handle
  const double hx = 34 + 15 * psin(-a) * -1, hy = 26 - 15 * pcos(a);
  paint(s, t, box(hx, hy, 12, 5.5, a), ink);  // head across the handle
  paint(s, t, box(hx, hy, 12, 1, a), dark);
}

void emblem_anvil(bytes &s, int t) {
  paint(s, t, polygon({8, 14, 52, 14, 56, 18, 44, 22, 40, 28, 44, 36, 20, 36, 24, 28, 20, 22, 12, 20}), ink);
  paint(s, t, box(32, 39, 16, 3, 0), ink);  // foot
  paint(s, t, box(30, 15.5, 22, 0.6, 0), 150);  // the bright face of the anvil
  // Sparks above.
  paint(s, t, circle(24, 8, 1.6), ink);
  paint(s, t, circle(31, 5, 1.4), ink);
  paint(s, t, circle(38, 8, 1.8), ink);
}

void emblem_face(bytes &s, int t) {
  paint(s, t, [](double x, double y) {
    const double u = (x - 32) / 15, v = (y - 23.5) / 19;
    return u * u + v * v < 1;
  }, ink);
  paint(s, t, circle(26, 19, 2.6), dark);
  paint(s, t, circle(38, 19, 2.6), dark);
  paint(s, t, box(32, 25, 1.2, 4, 0), 160);  // nose
  paint(s, t, [](double x, double y) {       // a downturned mouth
    const double u = (x - 32) / 7, v = y - 33 - 3 * u * u;
    return std::fabs(u) < 1 && v < 0 && v > -1.6;
  }, dark);
}

void emblem_eye(bytes &s, int t) {
  // Almond: the intersection of two large circles.
  paint(s, t, [](double x, double y) {
    const double a = (x - 32) * (x - 32) + (y - 8) * (y - 8);
    const double b = (x - 32) * (x - 32) + (y - 39) * (y - 39);
    return a < 26 * 26 && b < 26 * 26;
  }, ink);
  paint(s, t, circle(32, 23.5, 9), 90);
  paint(s, t, circle(32, 23.5, 4.5), 0);
  paint(s, t, circle(29, 20.5, 1.8), 255);
  for (int k = -2; k <= 2; k++) paint(s, t, box(32 + 9 * k, 7 - std::fabs(k) * 1.2, 0.8, 3, 0.25 * k), ink);
}

void emblem_lightning(bytes &s, int t) {
  paint(s, t, polygon({38, 2, 18, 26, 30, 26, 22, 45, 46, 18, 33, 18, 42, 2}), ink);
}

}  // namespace

bytes make_strips() {
  bytes s(size_t(SW) * TH, 0);
  void (*emblems[7])(bytes &, int) = {emblem_cog,  emblem_chimney, emblem_hammer,  emblem_anvil,
                                      emblem_face, emblem_eye,     emblem_lightning};
  for (int t = 0; t < 7; t++) {
    // Dark plate with a light frame, so the tiles read as plates when sliding.
    for (int y = 0; y < TH; y++)
      for (int x = 0; x < TW; x++) {
        const bool edge = x < 2 || x >= TW - 2 || y < 2 || y >= TH - 2;
        s[size_t(y * SW + t * TW + x)] = uint8_t(edge ? frame_grey : dark + (y * 20) / TH);
      }
    emblems[t](s, t);
  }
  return s;
}

// ---- end picture -------------------------------------------------------------

namespace {

constexpr int EW = 320, EH = 192;

struct text_run {
  const char *text;
  int pixel_size;
  int baseline;  // row
  int grey;
};

// The lettering is drawn from the font's outlines by the integer rasteriser
// below; FreeType only reads the outlines, in font units (FT_LOAD_NO_SCALE),
// which are the integers stored in the font file. Every later step is exact
// integer arithmetic, so the pixels depend on the font file alone: not on the
// machine, nor on the FreeType version or build (whose hinting and
// anti-aliasing compute with the machine's long, 32 or 64 bits, and came out
// one grey level apart on 32-bit machines).

// Subsamples per pixel along each axis (coverage from 16 x 16 = 256 points),
// and segments per quadratic arc.
constexpr int64_t samples = 16, arc_steps = 8;

struct edge {
  int64_t x0, y0, x1, y1;  // in raster units (see glyph_raster), never horizontal
};

int64_t floor_div(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// Raster units: a pixel is 2 * em * samples * arc_steps^2 units, where em is
// the font's units per em. Doubled font units keep the implied on-curve
// midpoints between two arc controls whole; the samples factor puts every
// sample point on a whole unit, arc_steps^2 every point of a flattened arc.
struct glyph_raster {
  int64_t em, size;             // font units per em, pixels per em
  int64_t pen_x2, baseline_x2;  // pen and baseline in half-units of 1/em pixel (1 px = 2 * em)
  std::vector<edge> edges;

  int64_t pixel() const { return 2 * em * samples * arc_steps * arc_steps; }
  // A coordinate in doubled font units (y up) to raster units divided by
  // arc_steps^2 (y down).
  int64_t x_of(int64_t fx2) const { return (pen_x2 + fx2 * size) * samples; }
  int64_t y_of(int64_t fy2) const { return (baseline_x2 - fy2 * size) * samples; }
  void line(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t w = arc_steps * arc_steps;
    add(x_of(ax) * w, y_of(ay) * w, x_of(bx) * w, y_of(by) * w);
  }
  // Quadratic arc a-c-b in arc_steps straight pieces: the point at t = i/n is
  // ((n-i)^2 a + 2i(n-i) c + i^2 b) / n^2, whole in raster units.
  void arc(int64_t ax, int64_t ay, int64_t cx, int64_t cy, int64_t bx, int64_t by) {
    const int64_t n = arc_steps;
    int64_t px = x_of(ax) * n * n, py = y_of(ay) * n * n;
    for (int64_t i = 1; i <= n; i++) {
      const int64_t wa = (n - i) * (n - i), wc = 2 * i * (n - i), wb = i * i;
      const int64_t qx = wa * x_of(ax) + wc * x_of(cx) + wb * x_of(bx);
      const int64_t qy = wa * y_of(ay) + wc * y_of(cy) + wb * y_of(by);
      add(px, py, qx, qy);
      px = qx;
      py = qy;
    }
  }
  void add(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (y0 != y1) edges.push_back({x0, y0, x1, y1});
  }
};

// The outline of the glyph loaded in font units into `g`: TrueType contours
// of on-curve points and quadratic controls; two controls in a row imply the
// on-curve point midway.
void trace_outline(const FT_Outline &o, glyph_raster &g) {
  int first = 0;
  for (int c = 0; c < o.n_contours; c++) {
    const int last = o.contours[c], n = last - first + 1;
    auto px = [&](int k) { return int64_t(o.points[first + (k % n)].x) * 2; };
    auto py = [&](int k) { return int64_t(o.points[first + (k % n)].y) * 2; };
    auto on = [&](int k) { return FT_CURVE_TAG(o.tags[first + (k % n)]) == FT_CURVE_TAG_ON; };
    // Start on an on-curve point, or midway between the first two controls.
    int k0 = 0;
    while (k0 < n && !on(k0)) k0++;
    int64_t sx, sy;
    if (k0 < n) {
      sx = px(k0);
      sy = py(k0);
    } else {
      k0 = 0;
      sx = (px(0) + px(1)) / 2;
      sy = (py(0) + py(1)) / 2;
    }
    int64_t cx = sx, cy = sy;
    for (int k = k0 + 1; k <= k0 + n; k++) {
      if (on(k)) {
        g.line(cx, cy, px(k), py(k));
        cx = px(k);
        cy = py(k);
        continue;
      }
      // A control: the arc ends at the next on-curve point, or midway to
      // the next control; the contour's start closes it.
      const int64_t qx = px(k), qy = py(k);
      int64_t ex, ey;
      if (k == k0 + n) {
        ex = sx;
        ey = sy;
      } else if (on(k + 1)) {
        ex = px(k + 1);
        ey = py(k + 1);
        k++;
      } else {
        ex = (px(k) + px(k + 1)) / 2;
        ey = (py(k) + py(k + 1)) / 2;
      }
      g.arc(cx, cy, qx, qy, ex, ey);
      cx = ex;
      cy = ey;
    }
    if (cx != sx || cy != sy) g.line(cx, cy, sx, sy);
    first = last + 1;
  }
}

// Fills the glyph's edges by the non-zero rule and blends each pixel towards
// grey by its covered share of samples x samples points (0..255).
void fill_glyph(const glyph_raster &g, bytes &pic, int grey) {
  if (g.edges.empty()) return;
  const int64_t px = g.pixel();
  int64_t x_min = g.edges[0].x0, x_max = x_min, y_min = g.edges[0].y0, y_max = y_min;
  for (const edge &e : g.edges) {
    x_min = std::min({x_min, e.x0, e.x1});
    x_max = std::max({x_max, e.x0, e.x1});
    y_min = std::min({y_min, e.y0, e.y1});
    y_max = std::max({y_max, e.y0, e.y1});
  }
  const int c0 = int(std::max<int64_t>(0, floor_div(x_min, px)));
  const int c1 = int(std::min<int64_t>(EW - 1, floor_div(x_max, px)));
  const int r0 = int(std::max<int64_t>(0, floor_div(y_min, px)));
  const int r1 = int(std::min<int64_t>(EH - 1, floor_div(y_max, px)));
  if (c0 > c1 || r0 > r1) return;
  const int64_t w = arc_steps * arc_steps, half_sample = g.em * w, step = 2 * half_sample;  // raster units
  std::vector<int> hits(size_t(c1 - c0 + 1));
  std::vector<std::pair<int64_t, int>> crossings;
  for (int r = r0; r <= r1; r++) {
    std::fill(hits.begin(), hits.end(), 0);
    for (int64_t i = 0; i < samples; i++) {
      const int64_t sy = r * px + half_sample + i * step;
      // Where each edge crosses this sample row (whole unit at or left of
      // the exact crossing) and which way it winds; an edge holds its upper
      // end, not its lower one, so a vertex counts once.
      crossings.clear();
      for (const edge &e : g.edges) {
        const bool down = e.y0 <= sy && sy < e.y1, up = e.y1 <= sy && sy < e.y0;
        if (!down && !up) continue;
        const int64_t x = e.x0 + floor_div((sy - e.y0) * (e.x1 - e.x0), e.y1 - e.y0);
        crossings.push_back({x, down ? 1 : -1});
      }
      std::sort(crossings.begin(), crossings.end());
      // A sample right of the crossing (sx > exact x, that is sx > the whole
      // unit left of it) is past it.
      size_t next = 0;
      int winding = 0;
      for (int c = c0; c <= c1; c++)
        for (int64_t j = 0; j < samples; j++) {
          const int64_t sx = c * px + half_sample + j * step;
          while (next < crossings.size() && crossings[next].first < sx) winding += crossings[next++].second;
          if (winding != 0) hits[size_t(c - c0)]++;
        }
    }
    for (int c = c0; c <= c1; c++) {
      const int n = hits[size_t(c - c0)];
      const int a = int((n * 255 + samples * samples / 2) / (samples * samples));  // coverage 0..255, rounded
      if (!a) continue;
      uint8_t &p = pic[size_t(r * EW + c)];
      p = uint8_t((p * (255 - a) + grey * a) / 255);
    }
  }
}

// Draws centred text at the run's pixel size from the font's outlines,
// blending towards grey; (dx, dy) moves it by whole pixels.
bool draw_text(FT_Face face, bytes &pic, const text_run &t, int dx, int dy) {
  const int64_t em = face->units_per_EM;
  if (em <= 0) return false;
  const FT_Int32 load = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING;
  // Advances in font units; the text's width in half-units of 1/em pixel.
  int64_t width = 0;
  for (const char *c = t.text; *c; c++) {
    if (FT_Load_Char(face, FT_ULong((unsigned char)*c), load)) return false;
    width += int64_t(face->glyph->advance.x) * 2 * t.pixel_size;
  }
  glyph_raster g{em, t.pixel_size, (EW * 2 * em - width) / 2 + dx * 2 * em, (t.baseline + dy) * 2 * em, {}};
  for (const char *c = t.text; *c; c++) {
    if (FT_Load_Char(face, FT_ULong((unsigned char)*c), load)) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    g.edges.clear();
    trace_outline(face->glyph->outline, g);
    fill_glyph(g, pic, t.grey);
    g.pen_x2 += int64_t(face->glyph->advance.x) * 2 * t.pixel_size;
  }
  return true;
}

// The factory skyline along the bottom: roofs and chimneys as dark shapes.
void skyline(bytes &pic) {
  struct block {
    int x0, x1, top;
  };
  const block blocks[] = {{0, 46, 160},    {46, 58, 118},  {58, 110, 150}, {110, 118, 104},
                          {118, 170, 165}, {170, 214, 146}, {214, 222, 96}, {222, 262, 156},
                          {262, 270, 124}, {270, 320, 158}};
  for (const block &b : blocks)
    for (int y = b.top; y < EH; y++)
      for (int x = b.x0; x < b.x1; x++) pic[size_t(y * EW + x)] = 14;
  // Saw-tooth roofs on two halls.
  for (int x = 118; x < 170; x++) {
    const int h = 8 - (x - 118) % 13 * 8 / 13;
    for (int y = 165 - h; y < 165; y++) pic[size_t(y * EW + x)] = 14;
  }
  // Lit windows.
  for (int x = 4; x < 316; x += 9)
    for (int y = 172; y < 186; y += 7) {
      const unsigned h = unsigned(x * 7 + y * 13) % 5;
      if (h < 2 && pic[size_t(y * EW + x)] == 14)
        for (int k = 0; k < 3; k++) pic[size_t(y * EW + x + k)] = pic[size_t((y + 1) * EW + x + k)] = 70;
    }
}

}  // namespace

bytes make_end_picture(const std::string &font_path) {
  bytes pic(size_t(EW) * EH);
  // Night sky: dark at the top, a little lighter towards the horizon.
  for (int y = 0; y < EH; y++)
    for (int x = 0; x < EW; x++) pic[size_t(y * EW + x)] = uint8_t(6 + y * 34 / EH);
  // Smoke from the tallest chimneys, faint.
  rng g(99);
  for (int k = 0; k < 40; k++) {
    const double t = k / 40.0;
    const double cx = 218 + 70 * t + 6 * g.noise(), cy = 92 - 50 * t, r = 4 + 14 * t;
    for (int y = int(cy - r); y <= int(cy + r); y++)
      for (int x = int(cx - r); x <= int(cx + r); x++) {
        if (x < 0 || x >= EW || y < 0 || y >= EH) continue;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
          uint8_t &p = pic[size_t(y * EW + x)];
          p = uint8_t(p + (p < 52 ? 2 : 0));
        }
      }
  }
  skyline(pic);
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib)) return {};
  if (FT_New_Face(lib, font_path.c_str(), 0, &face)) {
    std::fprintf(stderr, "ulv_gen: cannot open the font %s\n", font_path.c_str());
    FT_Done_FreeType(lib);
    return {};
  }
  const text_run title = {"ULVENRAK", 50, 78, 240};
  const text_run credit = {"by Vok & Morvellan", 17, 112, 190};
  bool ok = draw_text(face, pic, {title.text, title.pixel_size, title.baseline, 0}, 2, 3);  // shadow
  ok = ok && draw_text(face, pic, title, 0, 0);
  ok = ok && draw_text(face, pic, credit, 0, 0);
  // A thin rule between title and credits.
  for (int x = 96; x < 224; x++) pic[size_t(90 * EW + x)] = 120;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!ok) return {};
  return pic;
}
