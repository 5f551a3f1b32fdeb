// The seven one-bit animations. Each frame is a small scene of lit 3D
// primitives (ellipsoids, turned ellipsoids and capsules) rasterised with a
// depth buffer, shaded with a key light and a rim light from behind, outlined
// where one part passes in front of another, and ordered-dithered to black
// and white.
//
// Frame layout: 200 rows of 40 bytes, bit 0 of a byte the leftmost pixel,
// a set bit white; rows 192..199 stay 0. Coordinates: x right, y down (pixels),
// z towards the viewer (pixels); the view is orthographic.
#include <cmath>
#include <vector>

#include "gen.h"

namespace {

constexpr int W = 320, H = 192;

struct vec3 {
  double x, y, z;
};
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A point rotated about a centre: yaw turns about the vertical axis, pitch
// about the horizontal one, roll in the picture plane (radians).
vec3 rotate(vec3 p, vec3 centre, double yaw, double pitch, double roll) {
  vec3 d = p - centre;
  double c = pcos(yaw), s = psin(yaw);
  d = {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
  c = pcos(pitch), s = psin(pitch);
  d = {d.x, d.y * c - d.z * s, d.y * s + d.z * c};
  c = pcos(roll), s = psin(roll);
  d = {d.x * c - d.y * s, d.x * s + d.y * c, d.z};
  return centre + d;
}

// Key light from the upper left, in front; rim light from the upper right,
// behind, which lights the edges turned away from the key.
const vec3 light = {-0.48, -0.56, 0.675};
const vec3 rim_light = {0.75, -0.45, -0.48};

// The 3x3 matrix of rotate(): columns are the turned unit axes.
struct mat3 {
  double m[3][3];
};
mat3 rotation(double yaw, double pitch, double roll) {
  const vec3 o = {0, 0, 0};
  const vec3 ax[3] = {rotate({1, 0, 0}, o, yaw, pitch, roll), rotate({0, 1, 0}, o, yaw, pitch, roll),
                      rotate({0, 0, 1}, o, yaw, pitch, roll)};
  mat3 r;
  for (int c = 0; c < 3; c++) {
    r.m[0][c] = ax[c].x;
    r.m[1][c] = ax[c].y;
    r.m[2][c] = ax[c].z;
  }
  return r;
}

struct canvas {
  std::vector<double> depth = std::vector<double>(W * H, -1e9);
  std::vector<double> shade = std::vector<double>(W * H, 0.0);

  void plot(int x, int y, double z, vec3 n, double albedo) {
    const size_t i = size_t(y) * W + size_t(x);
    if (z <= depth[i]) return;
    depth[i] = z;
    double len = psqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    len = len > 0 ? len : 1;
    double lambert = (n.x * light.x + n.y * light.y + n.z * light.z) / len;
    if (lambert < 0) lambert = 0;
    // The rim: strongest where the surface turns away from the viewer.
    double rim = (n.x * rim_light.x + n.y * rim_light.y + n.z * rim_light.z) / len + 0.35;
    const double edge = 1.0 - n.z / len;
    rim = rim > 0 ? rim * edge * edge : 0;
    const double s = albedo * (0.1 + 0.85 * lambert) + 0.45 * rim * (0.3 + 0.7 * albedo);
    shade[i] = s > 1 ? 1 : s;
  }

  // Ellipsoid with centre c and radii r (x, y, z before turning), turned by
  // yaw, pitch and roll like rotate(). Solves the ray along z per pixel.
  void turned_ellipsoid(vec3 c, vec3 r, double yaw, double pitch, double roll, double albedo) {
    const mat3 R = rotation(yaw, pitch, roll);
    // A = R diag(1/r^2) R^T: the quadric of the ellipsoid in view space.
    const double inv[3] = {1 / (r.x * r.x), 1 / (r.y * r.y), 1 / (r.z * r.z)};
    double A[3][3];
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        A[i][j] = 0;
        for (int k = 0; k < 3; k++) A[i][j] += R.m[i][k] * inv[k] * R.m[j][k];
      }
    const double big = r.x > r.y ? (r.x > r.z ? r.x : r.z) : (r.y > r.z ? r.y : r.z);
    const int x0 = int(std::floor(c.x - big)), x1 = int(std::ceil(c.x + big));
    const int y0 = int(std::floor(c.y - big)), y1 = int(std::ceil(c.y + big));
    for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < H; y++)
      for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < W; x++) {
        const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
        // A22 dz^2 + 2 b dz + k = 0; the root nearer the viewer.
        const double b = A[0][2] * dx + A[1][2] * dy;
        const double k = A[0][0] * dx * dx + A[1][1] * dy * dy + 2 * A[0][1] * dx * dy - 1;
        const double disc = b * b - A[2][2] * k;
        if (disc <= 0) continue;
        const double dz = (-b + psqrt(disc)) / A[2][2];
        const vec3 n = {A[0][0] * dx + A[0][1] * dy + A[0][2] * dz,
                        A[1][0] * dx + A[1][1] * dy + A[1][2] * dz,
                        A[2][0] * dx + A[2][1] * dy + A[2][2] * dz};
        plot(x, y, c.z + dz, n, albedo);
      }
  }

  // Ellipsoid with centre c and radii (rx, ry, rz), axes along the view.
  void ellipsoid(vec3 c, double rx, double ry, double rz, double albedo) {
    const int x0 = int(std::floor(c.x - rx)), x1 = int(std::ceil(c.x + rx));
    const int y0 = int(std::floor(c.y - ry)), y1 = int(std::ceil(c.y + ry));
    for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < H; y++)
      for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < W; x++) {
        const double u = (x + 0.5 - c.x) / rx, v = (y + 0.5 - c.y) / ry;
        const double q = u * u + v * v;
        if (q >= 1) continue;
        const double w = psqrt(1 - q);
        plot(x, y, c.z + w * rz, {u / rx, v / ry, w / rz}, albedo);
      }
  }
  void sphere(vec3 c, double r, double albedo) { ellipsoid(c, r, r, r, albedo); }

  // The ground: a plane seen from above the horizon, lighter towards the viewer.
  void floor(int top, double albedo) {
    for (int y = top; y < H; y++)
      for (int x = 0; x < W; x++) {
        const double near = double(y - top + 1) / double(H - top);
        plot(x, y, -1000, {0, -1.0, 0.5 + near}, albedo);
      }
  }

  // Capsule: the points within r of segment a-b (a rounded limb).
  void capsule(vec3 a, vec3 b, double r, double albedo) {
    const double x0 = (a.x < b.x ? a.x : b.x) - r, x1 = (a.x > b.x ? a.x : b.x) + r;
    const double y0 = (a.y < b.y ? a.y : b.y) - r, y1 = (a.y > b.y ? a.y : b.y) + r;
    const double dx = b.x - a.x, dy = b.y - a.y, dd = dx * dx + dy * dy;
    for (int y = int(std::floor(y0)) < 0 ? 0 : int(std::floor(y0)); y <= int(std::ceil(y1)) && y < H; y++)
      for (int x = int(std::floor(x0)) < 0 ? 0 : int(std::floor(x0)); x <= int(std::ceil(x1)) && x < W; x++) {
        const double px = x + 0.5, py = y + 0.5;
        double t = dd > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / dd : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const double cx = a.x + t * dx, cy = a.y + t * dy;
        const double ex = px - cx, ey = py - cy, e2 = ex * ex + ey * ey;
        if (e2 >= r * r) continue;
        const double h = psqrt(r * r - e2);
        plot(x, y, a.z + t * (b.z - a.z) + h, {ex, ey, h}, albedo);
      }
  }
};

// 8x8 Bayer matrix: thresholds 0..63.
const int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                         {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                         {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                         {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// A pixel stays black where a neighbour lies more than outline_depth pixels
// nearer the viewer: a one-pixel contour where one part passes in front of
// another, which keeps limbs and features apart through the blur.
constexpr double outline_depth = 5.0;

void dither_into(const canvas &cv, uint8_t *frame) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const size_t i = size_t(y) * W + size_t(x);
      const double s = cv.shade[i];
      if (!(s * 64.0 > bayer[y & 7][x & 7] + 0.5)) continue;
      const double d = cv.depth[i] + outline_depth;
      if ((x > 0 && cv.depth[i - 1] > d) || (x + 1 < W && cv.depth[i + 1] > d) ||
          (y > 0 && cv.depth[i - W] > d) || (y + 1 < H && cv.depth[i + W] > d))
        continue;
      frame[y * 40 + x / 8] |= uint8_t(1u << (x & 7));
    }
}

// ---- shared subjects ---------------------------------------------------------

// A face: skull, jaw and chin, cheekbones, brow ridge, hair, ears, eyes with
// lids and pupils, brows, nose with nostrils, lips and teeth, all placed on
// the head and turned with it. mouth_open 0..1 drops the jaw.
struct face_pose {
  vec3 centre;
  double size;  // head half-height in pixels
  double yaw, pitch, roll;
  double mouth_open;  // 0..1
  double brow_lift;   // 0..1
  bool beard;
  bool bald;
  double look;  // pupils turned left (-1) .. right (1)
};

void face(canvas &cv, const face_pose &f) {
  const vec3 c = f.centre;
  const double s = f.size;
  auto at = [&](double x, double y, double z) {
    return rotate({c.x + x * s, c.y + y * s, c.z + z * s}, c, f.yaw, f.pitch, f.roll);
  };
  auto part = [&](double x, double y, double z, double rx, double ry, double rz, double albedo) {
    cv.turned_ellipsoid(at(x, y, z), {rx * s, ry * s, rz * s}, f.yaw, f.pitch, f.roll, albedo);
  };
  // Neck, collar and the shoulders of a coat stay upright under the head.
  cv.capsule({c.x, c.y + 0.6 * s, c.z - 0.2 * s}, {c.x, c.y + 1.3 * s, c.z - 0.2 * s}, 0.36 * s, 0.75);
  cv.capsule({c.x - 1.3 * s, c.y + 1.8 * s, c.z - 0.45 * s}, {c.x + 1.3 * s, c.y + 1.8 * s, c.z - 0.45 * s},
             0.52 * s, 0.45);
  for (int side = -1; side <= 1; side += 2) {
    cv.capsule({c.x + 0.38 * side * s, c.y + 1.15 * s, c.z - 0.05 * s},
               {c.x + 0.06 * side * s, c.y + 1.5 * s, c.z + 0.2 * s}, 0.1 * s, 1.0);  // shirt collar
    cv.capsule({c.x + 0.55 * side * s, c.y + 1.3 * s, c.z - 0.05 * s},
               {c.x + 0.2 * side * s, c.y + 2.2 * s, c.z + 0.15 * s}, 0.14 * s, 0.3);  // coat lapel
  }
  // Skull, cheekbones, brow ridge; the jaw and chin drop when speaking.
  const double drop = f.mouth_open * 0.22;
  part(0, -0.06, 0, 0.76, 0.92, 0.84, 0.95);
  part(0, 0.38 + drop, 0.1, 0.58, 0.48, 0.6, 0.92);
  part(0, 0.74 + drop, 0.46, 0.24, 0.17, 0.2, 0.95);
  for (int side = -1; side <= 1; side += 2) part(0.36 * side, 0.14, 0.55, 0.26, 0.19, 0.22, 0.95);
  part(0, -0.26, 0.6, 0.58, 0.13, 0.2, 0.95);
  if (!f.bald) {
    // Hair: a darker cap over the crown and the back, clear of the forehead.
    cv.turned_ellipsoid(at(0, -0.3, -0.14), {0.8 * s, 0.74 * s, 0.84 * s}, f.yaw, f.pitch - 0.45, f.roll,
                        0.3);
  }
  // Ears with a dark hollow.
  for (int side = -1; side <= 1; side += 2) {
    part(0.76 * side, 0.04, -0.04, 0.09, 0.24, 0.16, 0.85);
    part(0.8 * side, 0.06, -0.02, 0.05, 0.13, 0.08, 0.2);
  }
  // Eyes: dark socket, white eyeball, pupil, upper lid; brows above.
  for (int side = -1; side <= 1; side += 2) {
    part(0.3 * side, -0.06, 0.64, 0.18, 0.11, 0.1, 0.05);
    part(0.3 * side, -0.06, 0.69, 0.09, 0.075, 0.08, 1.0);
    part(0.3 * side + 0.035 * f.look, -0.05, 0.76, 0.042, 0.042, 0.03, 0.0);
    part(0.3 * side, -0.125, 0.7, 0.13, 0.055, 0.1, 0.8);
    const double lift = 0.07 * f.brow_lift;
    cv.capsule(at(0.14 * side, -0.27 - lift, 0.78), at(0.46 * side, -0.22 - lift * 0.5, 0.7), 0.065 * s,
               0.12);
  }
  // Nose: ridge, tip, nostril wings and dark nostrils.
  cv.capsule(at(0, -0.12, 0.8), at(0, 0.22, 0.97), 0.08 * s, 1.0);
  part(0, 0.24, 0.95, 0.1, 0.09, 0.09, 1.0);
  for (int side = -1; side <= 1; side += 2) {
    part(0.1 * side, 0.27, 0.86, 0.07, 0.06, 0.07, 0.9);
    part(0.055 * side, 0.31, 0.92, 0.035, 0.022, 0.03, 0.0);
  }
  // Mouth: the dark opening, teeth under the upper lip, the lips.
  const vec3 m = at(0, 0.5 + drop * 0.5, 0.74);
  cv.ellipsoid(m, 0.21 * s, (0.03 + 0.6 * drop) * s, 0.06 * s, 0.02);
  if (f.mouth_open > 0.25) cv.capsule(at(-0.13, 0.495, 0.77), at(0.13, 0.495, 0.77), 0.028 * s, 1.0);
  cv.capsule(at(-0.2, 0.47, 0.76), at(0.2, 0.47, 0.76), 0.045 * s, 0.65);
  cv.capsule(at(-0.17, 0.55 + drop, 0.74), at(0.17, 0.55 + drop, 0.74), 0.055 * s, 0.75);
  if (f.beard) {
    part(0, 0.7 + drop, 0.42, 0.5, 0.38, 0.36, 0.4);
    cv.capsule(at(-0.26, 0.43, 0.8), at(0.26, 0.43, 0.8), 0.06 * s, 0.4);  // moustache
  }
}

// A standing figure built from capsules, joint angles in radians measured
// from straight down (positive turns the limb forward, to +x).
struct figure_pose {
  double x, foot_y;  // ground point between the feet
  double scale;      // pixels per body unit (a body is about 8 units tall)
  double lean;       // torso angle from vertical
  double head_tilt;
  double hip[2], knee[2];  // legs: 0 back/left, 1 front/right
  double shoulder[2], elbow[2];
  double side;     // 0 = seen from the side, 1 = from the front
  double topple;   // the whole body turned about the ground point (radians, + falls to +x)
  double fingers;  // 0 = closed hands, 1 = open hands with the fingers spread
  bool bald;       // no hair cap (the old man's hat covers it)
};

struct joints {
  vec3 head, neck, pelvis, hand[2], elbow[2], foot[2], knee[2], hip[2], shoulder[2];
};

vec3 limb(vec3 from, double angle, double len, double side_off, double scale) {
  return {from.x + psin(angle) * len * scale + side_off, from.y + pcos(angle) * len * scale, from.z};
}

joints figure(canvas &cv, const figure_pose &p, double albedo) {
  joints j;
  const double s = p.scale;
  const double leg = 2.0, shin = 2.0, upper = 1.5, fore = 1.4, torso = 2.6;
  // Hips stand over the feet: the pelvis height follows the leg bend.
  const double hip_h = (pcos(p.hip[0]) * leg + pcos(p.hip[0] + p.knee[0]) * shin + pcos(p.hip[1]) * leg +
                        pcos(p.hip[1] + p.knee[1]) * shin) *
                       0.5;
  j.pelvis = {p.x, p.foot_y - hip_h * s - 0.15 * s, 0};
  for (int k = 0; k < 2; k++) {
    const double off = p.side * (k == 0 ? -0.45 : 0.45) * s;
    const double z = (1 - p.side) * (k == 0 ? -0.3 : 0.3) * s;
    j.hip[k] = {j.pelvis.x + off, j.pelvis.y, z};
    j.knee[k] = limb(j.hip[k], p.hip[k], leg, 0, s);
    j.foot[k] = limb(j.knee[k], p.hip[k] + p.knee[k], shin, 0, s);
  }
  j.neck = {j.pelvis.x + psin(p.lean) * torso * s, j.pelvis.y - pcos(p.lean) * torso * s, 0};
  j.head = {j.neck.x + psin(p.lean + p.head_tilt) * 0.75 * s,
            j.neck.y - pcos(p.lean + p.head_tilt) * 0.75 * s, 0.1 * s};
  for (int k = 0; k < 2; k++) {
    const double off = p.side * (k == 0 ? -0.9 : 0.9) * s;
    const double z = (1 - p.side) * (k == 0 ? -0.4 : 0.4) * s;
    j.shoulder[k] = {j.neck.x + off, j.neck.y + 0.15 * s, z};
    double a = p.shoulder[k];
    j.elbow[k] = limb(j.shoulder[k], a, upper, 0, s);
    j.hand[k] = limb(j.elbow[k], a + p.elbow[k], fore, 0, s);
  }
  if (p.topple != 0) {
    const vec3 g = {p.x, p.foot_y, 0};
    vec3 *all[] = {&j.head,     &j.neck,     &j.pelvis,  &j.hand[0],     &j.hand[1],
                   &j.elbow[0], &j.elbow[1], &j.foot[0], &j.foot[1],     &j.knee[0],
                   &j.knee[1],  &j.hip[0],   &j.hip[1],  &j.shoulder[0], &j.shoulder[1]};
    for (vec3 *q : all) *q = rotate(*q, g, 0, 0, p.topple);
  }
  const double body_roll = p.lean + p.topple;
  const double view_yaw = (1 - p.side) * pi / 2;  // the face looks to +x from the side
  // Far limbs are hidden by the depth buffer; draw all.
  for (int k = 0; k < 2; k++) {
    const double a = k == 0 ? albedo * 0.7 : albedo;
    cv.capsule(j.hip[k], j.knee[k], 0.36 * s, a);
    cv.capsule(j.knee[k], j.foot[k], 0.3 * s, a);
    cv.turned_ellipsoid({j.foot[k].x + 0.25 * s * (1 - p.side), j.foot[k].y + 0.05 * s, j.foot[k].z},
                        {0.45 * s - 0.2 * s * p.side, 0.2 * s, 0.24 * s}, 0, 0, p.topple, a * 0.6);  // shoe
    cv.capsule(j.shoulder[k], j.elbow[k], 0.28 * s, a);
    cv.capsule(j.elbow[k], j.hand[k], 0.24 * s, a);
    // Hand: a palm, and with fingers > 0 four fingers and a thumb spread
    // along the forearm.
    const double ux = j.hand[k].x - j.elbow[k].x, uy = j.hand[k].y - j.elbow[k].y;
    const double ul = psqrt(ux * ux + uy * uy) > 0 ? psqrt(ux * ux + uy * uy) : 1;
    if (p.fingers > 0) {
      cv.sphere(j.hand[k], 0.2 * s, a);
      const double base = ux / ul, basey = uy / ul;
      for (int n = 0; n < 5; n++) {
        // Spread angles of index .. little finger, then the thumb (turned inwards).
        static const double spread[5] = {-0.3, -0.1, 0.1, 0.3, 1.0};
        static const double length[5] = {0.55, 0.6, 0.55, 0.45, 0.4};
        const double ang = spread[n] * p.fingers * (k == 0 ? 1 : -1);
        const double c = pcos(ang), sn = psin(ang);
        const double dx = base * c - basey * sn, dy = base * sn + basey * c;
        const vec3 root = {j.hand[k].x + dx * 0.12 * s, j.hand[k].y + dy * 0.12 * s, j.hand[k].z};
        cv.capsule(root, {root.x + dx * length[n] * s, root.y + dy * length[n] * s, root.z}, 0.075 * s, a);
      }
    } else {
      cv.capsule(j.hand[k], {j.hand[k].x + ux / ul * 0.15 * s, j.hand[k].y + uy / ul * 0.15 * s, j.hand[k].z},
                 0.22 * s, a);
    }
  }
  // Torso: the trunk, a chest that is deep from the side and broad from the
  // front, a dark belt, the shoulders.
  cv.capsule(j.pelvis, j.neck, 0.55 * s, albedo);
  const vec3 chest = {j.pelvis.x + (j.neck.x - j.pelvis.x) * 0.68,
                      j.pelvis.y + (j.neck.y - j.pelvis.y) * 0.68, 0.05 * s};
  cv.turned_ellipsoid(chest, {(0.62 + 0.3 * p.side) * s, 0.78 * s, 0.7 * s}, 0, 0, body_roll, albedo);
  cv.turned_ellipsoid({j.pelvis.x, j.pelvis.y, 0}, {(0.58 + 0.1 * p.side) * s, 0.12 * s, 0.6 * s}, 0, 0,
                      body_roll, albedo * 0.3);
  cv.capsule(j.shoulder[0], j.shoulder[1], 0.34 * s, albedo);
  // Head: skull, jaw, hair cap, ear, brow, eye, nose, turned with the body.
  const double head_roll = body_roll + p.head_tilt;
  auto at = [&](double x, double y, double z) {
    return rotate({j.head.x + x * s, j.head.y + y * s, j.head.z + z * s}, j.head, view_yaw, 0, head_roll);
  };
  auto part = [&](double x, double y, double z, double rx, double ry, double rz, double al) {
    cv.turned_ellipsoid(at(x, y, z), {rx * s, ry * s, rz * s}, view_yaw, 0, head_roll, al);
  };
  cv.capsule(j.neck, at(0, 0.3, -0.05), 0.24 * s, albedo);
  part(0, -0.05, 0, 0.5, 0.6, 0.55, albedo);
  part(0, 0.28, 0.14, 0.4, 0.3, 0.4, albedo);
  if (!p.bald)
    cv.turned_ellipsoid(at(0, -0.2, -0.1), {0.54 * s, 0.5 * s, 0.55 * s}, view_yaw, -0.5, head_roll, 0.3);
  for (int side = -1; side <= 1; side += 2) {
    if (p.side < 0.5 && side > 0) continue;  // from the side only the near ear and eye show
    part(0.5 * side, 0.05, -0.02, 0.07, 0.17, 0.12, albedo * 0.85);                        // ear
    part(0.2 * side, -0.08, 0.48, 0.09, 0.06, 0.05, 0.0);                                  // eye
    cv.capsule(at(0.08 * side, -0.2, 0.52), at(0.32 * side, -0.17, 0.44), 0.05 * s, 0.1);  // brow
  }
  part(0, 0.1, 0.56, 0.08, 0.13, 0.1, albedo);  // nose
  return j;
}

double smooth(double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

// An ease that never stops: part linear, part smoothstep, so every frame moves.
double ease(double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return 0.6 * t + 0.4 * smooth(t);
}

// ---- the seven subjects ----------------------------------------------------

// dd: a drop hammer driven by a flywheel: the wheel turns, the connecting
// rod lifts the ram and the ram slams onto the anvil, twice per 80 frames.
void scene_dd(canvas &cv, int f) {
  const double a = 2 * pi * f / 40.0;  // crank angle
  const vec3 hub = {92, 70, 0};
  const double rwheel = 52;
  cv.ellipsoid(hub, rwheel, rwheel, 14, 0.55);  // flywheel disc
  cv.ellipsoid({hub.x, hub.y, 16}, rwheel - 12, rwheel - 12, 2, 0.12);
  for (int k = 0; k < 5; k++) {
    const double sa = a + k * 2 * pi / 5;
    cv.capsule({hub.x, hub.y, 18}, {hub.x + pcos(sa) * (rwheel - 10), hub.y + psin(sa) * (rwheel - 10), 18},
               5, 0.8);
  }
  cv.sphere({hub.x, hub.y, 20}, 11, 0.9);
  const vec3 pin = {hub.x + pcos(a) * 34, hub.y + psin(a) * 34, 26};
  // The ram: a heavy block on the right, its height from the crank.
  const double lift = (1 - psin(a)) * 0.5;  // 0 down .. 1 up
  const double ram_y = 150 - 95 * smooth(lift * 1.3);
  const vec3 ram = {228, ram_y, 0};
  cv.capsule(pin, {ram.x - 20, ram.y - 24, 10}, 6, 0.95);  // connecting rod
  cv.sphere(pin, 8, 1.0);
  cv.capsule({ram.x, ram.y - 120, -10}, {ram.x, ram.y - 30, -10}, 7, 0.6);  // piston rod
  cv.ellipsoid({ram.x, ram.y - 14, 0}, 34, 20, 22, 0.85);
  cv.capsule({ram.x - 30, 28, -30}, {ram.x - 30, 186, -30}, 5, 0.4);  // guide posts
  cv.capsule({ram.x + 30, 28, -30}, {ram.x + 30, 186, -30}, 5, 0.4);
  // Anvil and the workpiece, glowing on impact.
  cv.ellipsoid({228, 172, 0}, 46, 12, 30, 0.7);
  cv.capsule({208, 160, 8}, {248, 160, 8}, 6 - 3 * (lift < 0.05 ? 1 : 0), 1.0);
  if (lift < 0.08) {
    rng g(uint32_t(f) * 7919u + 13u);
    for (int k = 0; k < 10; k++) cv.sphere({228 + g.noise() * 70, 150 - g.uniform() * 40, 40}, 2.5, 1.0);
  }
  cv.capsule({0, 188, -40}, {320, 188, -40}, 4, 0.5);  // floor
}

// onnettomuus: a steel beam breaks loose from the crane and swings down; it
// strikes the worker, who falls backwards to the ground. The scene sits left
// of centre so that the fallen man lies whole inside the picture.
void scene_onnettomuus(canvas &cv, int f) {
  const double t = f / 79.0;
  const double ox = 120;  // the worker's ground point
  // Crane arm and cable along the top.
  cv.capsule({0, 10, -60}, {ox - 24, 10, -60}, 6, 0.45);
  // The beam swings about its pivot on the cable: -80 degrees (high) to +15.
  const vec3 pivot = {ox - 64, 14, 0};
  double ang = -1.45 + 1.95 * ease(t * 1.6);
  if (t > 0.625) ang += 0.12 * psin(2 * pi * (t - 0.625) * 3.0);  // sways on after the blow
  const double drop = 40 * smooth((t - 0.45) * 3.0);              // slips down after the hit
  const vec3 a = {pivot.x, pivot.y + drop, 10};
  const vec3 b = {pivot.x + psin(ang) * 130, pivot.y + drop + pcos(ang) * 130, 10};
  cv.capsule(pivot, a, 2, 0.6);
  cv.capsule(a, b, 9, 0.95);
  cv.capsule({a.x + 3, a.y + 3, 16}, {b.x + 3, b.y + 3, 16}, 4, 0.5);
  // The worker, struck at about t = 0.55, topples backwards about his feet.
  const double hit = ease((t - 0.5) * 2.4);
  // Before the blow he hears it coming: looks up and back, ducks and
  // throws his arms up over his head.
  const double alarm = ease(t * 2.0) * (1 - hit);
  figure_pose p{};
  p.x = ox + 10 * hit;
  p.foot_y = 186;
  p.scale = 17;
  p.lean = 0.5 * hit + 0.15 * alarm;
  p.head_tilt = -0.5 * hit - 0.45 * alarm;
  p.topple = 1.45 * hit;
  p.hip[0] = -0.05 - 0.3 * hit + 0.25 * alarm;
  p.hip[1] = 0.05 + 0.5 * hit + 0.35 * alarm;
  p.knee[0] = p.knee[1] = -0.2 * hit - 0.5 * alarm;
  p.shoulder[0] = -0.3 - 1.8 * hit + 2.6 * alarm;
  p.shoulder[1] = 0.4 + 1.6 * hit + 2.2 * alarm;
  p.elbow[0] = p.elbow[1] = -0.5 + 0.4 * alarm;
  p.side = 0;
  figure(cv, p, 0.9);
  // Debris thrown up at the impact.
  if (t > 0.5) {
    rng g(77);
    for (int k = 0; k < 14; k++) {
      const double vx = g.noise() * 90, vy = -40 - g.uniform() * 80;
      const double tt = (t - 0.5) * 2.2;
      const double y = 150 + vy * tt + 160 * tt * tt;
      if (y < 188) cv.sphere({ox + vx * tt, y, 30}, 2 + g.uniform() * 3, 1.0);
    }
  }
  cv.floor(184, 0.55);
}

// na_eka: the first face turns from the left profile to the right one,
// nodding slightly.
void scene_na_eka(canvas &cv, int f) {
  const double t = f / 39.0;
  face_pose p{};
  p.centre = {160, 82, 0};
  p.size = 62;
  p.yaw = -1.15 + 2.3 * ease(t);
  p.pitch = 0.2 * psin(2 * pi * t);
  p.roll = 0.08 * psin(2 * pi * t * 1.5);
  p.mouth_open = 0.1;
  p.brow_lift = 0.2;
  face(cv, p);
}

// na_toka: the second face looks at us and speaks: jaw, mouth and brows move.
void scene_na_toka(canvas &cv, int f) {
  const double t = f / 39.0;
  face_pose p{};
  p.centre = {160, 80, 0};
  p.size = 64;
  p.yaw = 0.3 * psin(2 * pi * t * 1.5 + 0.5);
  p.pitch = -0.05 + 0.08 * psin(2 * pi * t * 3.0 + 1.0);
  p.roll = -0.06 * psin(2 * pi * t);
  const double syll = psin(2 * pi * t * 4.0);
  p.mouth_open = 0.5 + 0.5 * syll;
  p.brow_lift = 0.5 + 0.5 * psin(2 * pi * t * 2.0);
  p.beard = true;
  face(cv, p);
}

// paa: a bald head turns from looking down-left to looking up-right.
void scene_paa(canvas &cv, int f) {
  const double t = f / 39.0;
  face_pose p{};
  p.centre = {160, 88, 0};
  p.size = 70;
  p.yaw = 1.3 * (ease(t) * 2 - 1);
  p.pitch = 0.35 * (1 - 2 * ease(t));
  p.roll = 0;
  p.mouth_open = 0.0;
  p.brow_lift = smooth(t);
  p.bald = true;
  p.look = 2 * ease(t) - 1;
  face(cv, p);
}

// ukko: an old man in a long coat, bent over, walks to the right with a
// stick. The stick is planted ahead and stays put while he leans on it
// (the body dips and the head nods onto it), then swings to the next step.
void scene_ukko(canvas &cv, int f) {
  const double t = f / 40.0;
  const double ph = 2 * pi * t * 2;  // two strides
  const double stride = 2 * t;       // 0..2
  const int k = int(stride);
  const double u = stride - k;                                   // 0..1 within the stride
  const double stance = 0.65;                                    // share of the stride the stick is planted
  const double weight = u < stance ? psin(pi * u / stance) : 0;  // 0..1 leaning on it
  figure_pose p{};
  p.x = 90 + 130 * t;
  p.foot_y = 184;
  p.scale = 20;
  p.lean = 0.45 + 0.04 * psin(2 * ph) + 0.06 * weight;
  p.head_tilt = 0.35 + 0.07 * psin(2 * ph) + 0.1 * weight;  // the head bobs with each step
  p.hip[0] = 0.35 * psin(ph);
  p.hip[1] = -0.35 * psin(ph);
  p.knee[0] = -0.35 * (0.5 + 0.5 * pcos(ph));
  p.knee[1] = -0.35 * (0.5 - 0.5 * pcos(ph));
  p.shoulder[0] = -0.2 - 0.2 * psin(ph);
  p.shoulder[1] = 0.9 + 0.15 * psin(ph) - 0.15 * weight;  // the arm with the stick
  p.elbow[0] = 0.4;
  p.elbow[1] = -0.7 + 0.2 * weight;
  p.side = 0;
  p.bald = true;
  const joints j = figure(cv, p, 0.9);
  const double s = p.scale;
  // The coat: from the shoulders to below the knees, five panels from back
  // to front; the hem swings a little behind the stride.
  const double lc = pcos(p.lean), ls = psin(p.lean);
  const double hem_swing = 4.0 * psin(ph - 0.9);
  for (int n = 0; n < 5; n++) {
    const double w = n / 4.0 - 0.5;  // -0.5 back .. 0.5 front
    const vec3 top = {j.neck.x + lc * w * 1.1 * s + ls * 0.3 * s, j.neck.y + ls * w * 1.1 * s + lc * 0.3 * s,
                      0.15 * s};
    const vec3 hem = {j.pelvis.x + w * 1.7 * s - 0.35 * s + hem_swing * (0.5 - w), j.pelvis.y + 2.3 * s,
                      0.15 * s};
    cv.capsule(top, hem, 0.42 * s, n == 4 ? 0.6 : 0.45);
  }
  cv.capsule({j.neck.x - 0.4 * s, j.neck.y - 0.1 * s, 0.2 * s},
             {j.neck.x + 0.3 * s, j.neck.y + 0.25 * s, 0.3 * s}, 0.3 * s, 0.55);  // turned-up collar
  // Hat brim and crown.
  cv.capsule({j.head.x - 14, j.head.y - 6, 6}, {j.head.x + 16, j.head.y - 9, 6}, 3, 0.4);
  cv.ellipsoid({j.head.x + 1, j.head.y - 14, 4}, 11, 8, 10, 0.35);
  // Beard.
  cv.ellipsoid({j.head.x + 8, j.head.y + 9, 12}, 6, 8, 5, 1.0);
  cv.floor(182, 0.55);
  // The stick: planted 70 pixels ahead of where the stride began, lifted
  // and carried to the next plant in the rest of the stride.
  const double plant = 90 + 65 * k + 70;
  const double lift = u < stance ? 0 : (u - stance) / (1 - stance);
  const vec3 tip = {plant + 65 * smooth(lift), 186 - 8 * psin(pi * lift), 14};
  const vec3 grip = {j.hand[1].x, j.hand[1].y - 4, 14};
  cv.capsule(grip, tip, 2.6, 1.0);
  cv.capsule(grip, {grip.x + 6, grip.y - 4, 14}, 2.6, 1.0);  // the crook
}

// siunaus: a robed figure raises both hands in blessing and looks up; rays
// appear behind the head.
void scene_siunaus(canvas &cv, int f) {
  const double t = 0.8 * (f / 39.0) + 0.2 * smooth(f / 39.0);
  const double sway = psin(2 * pi * f / 39.0 * 2.0);
  figure_pose p{};
  p.x = 160 + 3 * sway;
  p.foot_y = 186;
  p.scale = 18;
  p.lean = 0;
  p.head_tilt = 0;
  p.hip[0] = -0.06;
  p.hip[1] = 0.06;
  p.side = 1;
  // Arms: along the body at t = 0, raised up and out in a V at t = 1
  // (angles from down), the open hands clear of the head.
  p.shoulder[0] = -(0.2 + 2.0 * t);
  p.shoulder[1] = 0.2 + 2.0 * t;
  p.elbow[0] = -(0.2 + 0.2 * t);
  p.elbow[1] = 0.2 + 0.2 * t;
  p.fingers = 0.3 + 0.7 * t;  // the hands open as they rise
  const joints j = figure(cv, p, 0.85);
  // The robe: a wide cone of capsules from the shoulders to the feet.
  for (int k = -3; k <= 3; k++)
    cv.capsule({j.neck.x + k * 5, j.neck.y + 12, -6}, {160 + k * 16 - 4 * sway, 184, -6}, 12, 0.7);
  // Rays behind the head, growing with the gesture.
  for (int k = 0; k < 9; k++) {
    const double a = -pi / 2 + (k - 4) * 0.32;
    const double r0 = 30, r1 = 30 + 70 * t;
    if (t > 0.05)
      cv.capsule({j.head.x + pcos(a) * r0, j.head.y + psin(a) * r0, -80},
                 {j.head.x + pcos(a) * r1, j.head.y + psin(a) * r1, -80}, 2.0, 0.5);
  }
  cv.ellipsoid({j.head.x, j.head.y, -70}, 26 + 6 * t, 26 + 6 * t, 2, 0.25 + 0.3 * t);  // halo
}

}  // namespace

int animation_frames(const std::string &name) { return (name == "dd" || name == "onnettomuus") ? 80 : 40; }

bytes make_animation(const std::string &name) {
  const int frames = animation_frames(name);
  bytes out(size_t(frames) * 8000, 0);
  for (int f = 0; f < frames; f++) {
    canvas cv;
    if (name == "dd")
      scene_dd(cv, f);
    else if (name == "onnettomuus")
      scene_onnettomuus(cv, f);
    else if (name == "na_eka")
      scene_na_eka(cv, f);
    else if (name == "na_toka")
      scene_na_toka(cv, f);
    else if (name == "paa")
      scene_paa(cv, f);
    else if (name == "ukko")
      scene_ukko(cv, f);
    else
      scene_siunaus(cv, f);
    dither_into(cv, out.data() + size_t(f) * 8000);
  }
  return out;
}
