// The three grey pictures: the gear texture, the strip emblems and the end
// picture. Grey levels are palette indices; under the hard-contrast palette
// 0..120 show black and 136..255 white, so the strips keep clear of 121..135.
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>
#include FT_FREETYPE_H

#include "gen.h"
#include "outline.h"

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
    if (u < 0.15)
      h = u / 0.15;
    else if (u < 0.45)
      h = 1;
    else if (u < 0.6)
      h = (0.6 - u) / 0.15;
    else
      h = 0;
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
inside_fn polygon(const std::vector<double> &pts) {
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
  paint(
      s, t,
      [=](double x, double y) {
        const double dx = x - cx, dy = y - cy, r = psqrt(dx * dx + dy * dy);
        double u = patan2(dy, dx) / (2 * pi) * 8;
        u -= std::floor(u);
        const double outer = u < 0.5 ? 19 : 15;
        return r < outer && r > 6;
      },
      ink);
  paint(s, t, ring(cx, cy, 9, 11), dark);
}

void emblem_chimney(bytes &s, int t) {
  paint(s, t, polygon({24, 44, 40, 44, 37, 14, 27, 14}), ink);                    // tapering stack
  paint(s, t, box(32, 13, 7, 2, 0), ink);                                         // cap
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
  paint(s, t, box(32, 39, 16, 3, 0), ink);      // foot
  paint(s, t, box(30, 15.5, 22, 0.6, 0), 150);  // the bright face of the anvil
  // Sparks above.
  paint(s, t, circle(24, 8, 1.6), ink);
  paint(s, t, circle(31, 5, 1.4), ink);
  paint(s, t, circle(38, 8, 1.8), ink);
}

void emblem_face(bytes &s, int t) {
  paint(
      s, t,
      [](double x, double y) {
        const double u = (x - 32) / 15, v = (y - 23.5) / 19;
        return u * u + v * v < 1;
      },
      ink);
  paint(s, t, circle(26, 19, 2.6), dark);
  paint(s, t, circle(38, 19, 2.6), dark);
  paint(s, t, box(32, 25, 1.2, 4, 0), 160);  // nose
  paint(
      s, t,
      [](double x, double y) {  // a downturned mouth
        const double u = (x - 32) / 7, v = y - 33 - 3 * u * u;
        return std::fabs(u) < 1 && v < 0 && v > -1.6;
      },
      dark);
}

void emblem_eye(bytes &s, int t) {
  // Almond: the intersection of two large circles.
  paint(
      s, t,
      [](double x, double y) {
        const double a = (x - 32) * (x - 32) + (y - 8) * (y - 8);
        const double b = (x - 32) * (x - 32) + (y - 39) * (y - 39);
        return a < 26 * 26 && b < 26 * 26;
      },
      ink);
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
  void (*emblems[7])(bytes &, int) = {emblem_cog,  emblem_chimney, emblem_hammer,   emblem_anvil,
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

// Draws centred text at the run's pixel size from the font's outlines in
// font units, blending towards grey; (dx, dy) moves it by whole pixels. The
// pixels depend on the font file alone (outline.h).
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
  int64_t pen_x2 = (EW * 2 * em - width) / 2 + dx * 2 * em;
  const int64_t baseline_x2 = (t.baseline + dy) * 2 * em;
  for (const char *c = t.text; *c; c++) {
    if (FT_Load_Char(face, FT_ULong((unsigned char)*c), load)) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    fill_outline(face->glyph->outline, {em, t.pixel_size, pen_x2, baseline_x2}, pic, EW, EH, t.grey);
    pen_x2 += int64_t(face->glyph->advance.x) * 2 * t.pixel_size;
  }
  return true;
}

// The factory skyline along the bottom: roofs and chimneys as dark shapes.
void skyline(bytes &pic) {
  struct block {
    int x0, x1, top;
  };
  const block blocks[] = {{0, 46, 160},    {46, 58, 118},  {58, 110, 150},  {110, 118, 104}, {118, 170, 165},
                          {170, 214, 146}, {214, 222, 96}, {222, 262, 156}, {262, 270, 124}, {270, 320, 158}};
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

// ---- icon ----------------------------------------------------------------------

bytes make_icon(const bytes &end, int size) {
  // The end picture centred on a black 320x320 square, which is shrunk to
  // size x size by area averaging: icon pixel (i, j) covers square columns
  // [i * 320 / size, (i + 1) * 320 / size), and each square pixel counts by
  // its overlap with that span. Overlaps are in units of 1/size of a pixel,
  // so the sums are exact integers and the division rounds to nearest.
  constexpr int side = EW, top = (EW - EH) / 2;  // picture rows 64..255 of the square
  auto overlap = [size](int out, int in) {       // 1/size units
    const int lo = std::max(out * side, in * size), hi = std::min((out + 1) * side, (in + 1) * size);
    return std::max(0, hi - lo);
  };
  bytes rgb(size_t(size) * size_t(size) * 3);
  for (int oy = 0; oy < size; oy++)
    for (int ox = 0; ox < size; ox++) {
      uint64_t sum = 0;
      for (int y = oy * side / size; y < side && y * size < (oy + 1) * side; y++) {
        const int wy = overlap(oy, y);
        if (y < top || y >= top + EH) continue;  // black band
        for (int x = ox * side / size; x < side && x * size < (ox + 1) * side; x++)
          sum += uint64_t(wy) * uint64_t(overlap(ox, x)) * end[size_t((y - top) * EW + x)];
      }
      const uint64_t area = uint64_t(side) * side;  // size^2 units per icon pixel, times (side/size)^2
      const uint8_t grey = uint8_t((sum + area / 2) / area);
      uint8_t *p = &rgb[(size_t(oy) * size_t(size) + size_t(ox)) * 3];
      p[0] = p[1] = p[2] = grey;
    }
  return rgb;
}
