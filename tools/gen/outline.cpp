// The lettering's integer rasteriser (see outline.h).
#include "outline.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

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
void fill_glyph(const glyph_raster &g, bytes &pic, int width, int height, int grey) {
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
  const int c1 = int(std::min<int64_t>(width - 1, floor_div(x_max, px)));
  const int r0 = int(std::max<int64_t>(0, floor_div(y_min, px)));
  const int r1 = int(std::min<int64_t>(height - 1, floor_div(y_max, px)));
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
      uint8_t &p = pic[size_t(r) * size_t(width) + size_t(c)];
      p = uint8_t((p * (255 - a) + grey * a) / 255);
    }
  }
}

}  // namespace

void fill_outline(const FT_Outline &outline, const outline_place &at, bytes &pic, int width, int height,
                  int grey) {
  glyph_raster g{at.units_per_em, at.pixel_size, at.pen_x2, at.baseline_x2, {}};
  trace_outline(outline, g);
  fill_glyph(g, pic, width, height, grey);
}
