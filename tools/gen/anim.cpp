// The seven one-bit animations. Each frame is a small scene of lit 3D
// primitives (ellipsoids and capsules) rasterised with a depth buffer,
// shaded with one light and ordered-dithered to black and white.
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

// Light from the upper left, in front.
const vec3 light = {-0.48, -0.56, 0.675};

struct canvas {
  std::vector<double> depth = std::vector<double>(W * H, -1e9);
  std::vector<double> shade = std::vector<double>(W * H, 0.0);

  void plot(int x, int y, double z, vec3 n, double albedo) {
    const size_t i = size_t(y) * W + size_t(x);
    if (z <= depth[i]) return;
    depth[i] = z;
    const double len = psqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    double lambert = (n.x * light.x + n.y * light.y + n.z * light.z) / (len > 0 ? len : 1);
    if (lambert < 0) lambert = 0;
    shade[i] = albedo * (0.12 + 0.88 * lambert);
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
                         {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                         {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                         {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

void dither_into(const canvas &cv, uint8_t *frame) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const double s = cv.shade[size_t(y) * W + size_t(x)];
      if (s * 64.0 > bayer[y & 7][x & 7] + 0.5) frame[y * 40 + x / 8] |= uint8_t(1u << (x & 7));
    }
}

// ---- shared subjects ---------------------------------------------------------

// A face: head ellipsoid, hair cap, ears, brows, eyes, nose and mouth placed
// on the head and turned with it. mouth_open 0..1 drops the jaw.
struct face_pose {
  vec3 centre;
  double size;         // head half-height in pixels
  double yaw, pitch, roll;
  double mouth_open;   // 0..1
  double brow_lift;    // 0..1
  bool beard;
};

void face(canvas &cv, const face_pose &f) {
  const vec3 c = f.centre;
  const double s = f.size;
  auto at = [&](double x, double y, double z) {
    return rotate({c.x + x * s, c.y + y * s, c.z + z * s}, c, f.yaw, f.pitch, f.roll);
  };
  // Neck and shoulders stay upright under the head.
  cv.capsule({c.x, c.y + 0.7 * s, c.z - 0.2 * s}, {c.x, c.y + 1.3 * s, c.z - 0.2 * s}, 0.38 * s, 0.75);
  cv.capsule({c.x - 1.3 * s, c.y + 1.75 * s, c.z - 0.4 * s}, {c.x + 1.3 * s, c.y + 1.75 * s, c.z - 0.4 * s},
             0.5 * s, 0.6);
  // Skull and jaw: the jaw is a second ellipsoid that drops when speaking.
  cv.ellipsoid(c, 0.78 * s, 1.0 * s, 0.85 * s, 0.95);
  const double drop = f.mouth_open * 0.16;
  const vec3 jaw = at(0, 0.42 + drop, 0.12);
  cv.ellipsoid(jaw, 0.62 * s, 0.5 * s, 0.62 * s, 0.9);
  // Hair: a darker cap over the back and top.
  const vec3 hair = at(0, -0.32, -0.18);
  cv.ellipsoid(hair, 0.8 * s, 0.72 * s, 0.78 * s, 0.35);
  // Ears at the sides.
  cv.ellipsoid(at(-0.78, 0.05, -0.05), 0.12 * s, 0.22 * s, 0.12 * s, 0.85);
  cv.ellipsoid(at(0.78, 0.05, -0.05), 0.12 * s, 0.22 * s, 0.12 * s, 0.85);
  // Eye sockets (dark), eyeballs, brows.
  for (int side = -1; side <= 1; side += 2) {
    cv.ellipsoid(at(0.3 * side, -0.05, 0.72), 0.16 * s, 0.1 * s, 0.08 * s, 0.05);
    cv.sphere(at(0.3 * side, -0.05, 0.74), 0.06 * s, 1.0);
    const double lift = 0.06 * f.brow_lift;
    cv.capsule(at(0.16 * side, -0.26 - lift, 0.76), at(0.46 * side, -0.22 - lift * 0.5, 0.68), 0.05 * s, 0.2);
  }
  // Nose and mouth.
  cv.capsule(at(0, -0.02, 0.84), at(0, 0.25, 0.98), 0.09 * s, 1.0);
  const vec3 m = at(0, 0.5 + drop * 0.6, 0.74);
  cv.ellipsoid(m, 0.24 * s, (0.035 + 0.14 * f.mouth_open) * s, 0.06 * s, 0.02);
  if (f.beard) {
    cv.ellipsoid(at(0, 0.72 + drop, 0.45), 0.45 * s, 0.35 * s, 0.35 * s, 0.45);
  }
}

// A standing figure built from capsules, joint angles in radians measured
// from straight down (positive turns the limb forward, to +x).
struct figure_pose {
  double x, foot_y;  // ground point between the feet
  double scale;      // pixels per body unit (a body is about 8 units tall)
  double lean;       // torso angle from vertical
  double head_tilt;
  double hip[2], knee[2];      // legs: 0 back/left, 1 front/right
  double shoulder[2], elbow[2];
  double side;       // 0 = seen from the side, 1 = from the front
  double topple;     // the whole body turned about the ground point (radians, + falls to +x)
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
  const double hip_h = (pcos(p.hip[0]) * leg + pcos(p.hip[0] + p.knee[0]) * shin +
                        pcos(p.hip[1]) * leg + pcos(p.hip[1] + p.knee[1]) * shin) * 0.5;
  j.pelvis = {p.x, p.foot_y - hip_h * s - 0.15 * s, 0};
  for (int k = 0; k < 2; k++) {
    const double off = p.side * (k == 0 ? -0.45 : 0.45) * s;
    const double z = (1 - p.side) * (k == 0 ? -0.3 : 0.3) * s;
    j.hip[k] = {j.pelvis.x + off, j.pelvis.y, z};
    j.knee[k] = limb(j.hip[k], p.hip[k], leg, 0, s);
    j.foot[k] = limb(j.knee[k], p.hip[k] + p.knee[k], shin, 0, s);
  }
  j.neck = {j.pelvis.x + psin(p.lean) * torso * s, j.pelvis.y - pcos(p.lean) * torso * s, 0};
  j.head = {j.neck.x + psin(p.lean + p.head_tilt) * 0.75 * s, j.neck.y - pcos(p.lean + p.head_tilt) * 0.75 * s,
            0.1 * s};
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
    vec3 *all[] = {&j.head, &j.neck, &j.pelvis, &j.hand[0], &j.hand[1], &j.elbow[0], &j.elbow[1],
                   &j.foot[0], &j.foot[1], &j.knee[0], &j.knee[1], &j.hip[0], &j.hip[1],
                   &j.shoulder[0], &j.shoulder[1]};
    for (vec3 *q : all) *q = rotate(*q, g, 0, 0, p.topple);
  }
  // Far limbs are hidden by the depth buffer; draw all.
  for (int k = 0; k < 2; k++) {
    const double a = k == 0 ? albedo * 0.7 : albedo;
    cv.capsule(j.hip[k], j.knee[k], 0.36 * s, a);
    cv.capsule(j.knee[k], j.foot[k], 0.3 * s, a);
    cv.capsule(j.foot[k], {j.foot[k].x + 0.5 * s * (1 - p.side), j.foot[k].y, j.foot[k].z}, 0.2 * s, a);
    cv.capsule(j.shoulder[k], j.elbow[k], 0.28 * s, a);
    cv.capsule(j.elbow[k], j.hand[k], 0.24 * s, a);
    cv.sphere(j.hand[k], 0.27 * s, a);
  }
  cv.capsule(j.pelvis, j.neck, 0.62 * s, albedo);
  cv.capsule(j.shoulder[0], j.shoulder[1], 0.34 * s, albedo);
  cv.sphere(j.head, 0.6 * s, albedo);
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
    cv.capsule({hub.x, hub.y, 18}, {hub.x + pcos(sa) * (rwheel - 10), hub.y + psin(sa) * (rwheel - 10), 18}, 5, 0.8);
  }
  cv.sphere({hub.x, hub.y, 20}, 11, 0.9);
  const vec3 pin = {hub.x + pcos(a) * 34, hub.y + psin(a) * 34, 26};
  // The ram: a heavy block on the right, its height from the crank.
  const double lift = (1 - psin(a)) * 0.5;           // 0 down .. 1 up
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
    for (int k = 0; k < 10; k++)
      cv.sphere({228 + g.noise() * 70, 150 - g.uniform() * 40, 40}, 2.5, 1.0);
  }
  cv.capsule({0, 188, -40}, {320, 188, -40}, 4, 0.5);  // floor
}

// onnettomuus: a steel beam breaks loose from the crane and swings down; it
// strikes the worker, who falls backwards to the ground.
void scene_onnettomuus(canvas &cv, int f) {
  const double t = f / 79.0;
  // Crane arm and cable along the top.
  cv.capsule({0, 10, -60}, {140, 10, -60}, 6, 0.45);
  // The beam swings about its pivot on the cable: -80 degrees (high) to +15.
  const vec3 pivot = {100, 14, 0};
  double ang = -1.45 + 1.95 * ease(t * 1.6);
  if (t > 0.625) ang += 0.12 * psin(2 * pi * (t - 0.625) * 3.0);  // sways on after the blow
  const double drop = 40 * smooth((t - 0.45) * 3.0);  // slips down after the hit
  const vec3 a = {pivot.x, pivot.y + drop, 10};
  const vec3 b = {pivot.x + psin(ang) * 130, pivot.y + drop + pcos(ang) * 130, 10};
  cv.capsule(pivot, a, 2, 0.6);
  cv.capsule(a, b, 9, 0.95);
  cv.capsule({a.x + 3, a.y + 3, 16}, {b.x + 3, b.y + 3, 16}, 4, 0.5);
  // The worker, struck at about t = 0.55, topples backwards about his feet.
  const double hit = ease((t - 0.5) * 2.4);
  figure_pose p{};
  p.x = 164 + 10 * hit;
  p.foot_y = 186;
  p.scale = 18;
  p.lean = 0.5 * hit;
  p.head_tilt = -0.5 * hit;
  p.topple = 1.45 * hit;
  p.hip[0] = -0.05 - 0.3 * hit;
  p.hip[1] = 0.05 + 0.5 * hit;
  p.knee[0] = p.knee[1] = -0.2 * hit;
  p.shoulder[0] = -0.3 - 1.8 * hit;
  p.shoulder[1] = 0.4 + 1.6 * hit;
  p.elbow[0] = p.elbow[1] = -0.5;
  p.side = 0;
  figure(cv, p, 0.9);
  // Debris thrown up at the impact.
  if (t > 0.5) {
    rng g(77);
    for (int k = 0; k < 14; k++) {
      const double vx = g.noise() * 90, vy = -40 - g.uniform() * 80;
      const double tt = (t - 0.5) * 2.2;
      const double y = 150 + vy * tt + 160 * tt * tt;
      if (y < 188) cv.sphere({164 + vx * tt, y, 30}, 2 + g.uniform() * 3, 1.0);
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
  face(cv, p);
}

// ukko: an old man, bent over, walks to the right with a stick.
void scene_ukko(canvas &cv, int f) {
  const double t = f / 40.0;
  const double ph = 2 * pi * t * 2;  // two strides
  figure_pose p{};
  p.x = 90 + 130 * t;
  p.foot_y = 184;
  p.scale = 20;
  p.lean = 0.45 + 0.04 * psin(2 * ph);
  p.head_tilt = 0.35;
  p.hip[0] = 0.35 * psin(ph);
  p.hip[1] = -0.35 * psin(ph);
  p.knee[0] = -0.35 * (0.5 + 0.5 * pcos(ph));
  p.knee[1] = -0.35 * (0.5 - 0.5 * pcos(ph));
  p.shoulder[0] = -0.2 - 0.2 * psin(ph);
  p.shoulder[1] = 0.9 + 0.15 * psin(ph);  // the arm with the stick
  p.elbow[0] = 0.4;
  p.elbow[1] = -0.7;
  p.side = 0;
  const joints j = figure(cv, p, 0.9);
  // Hat brim and crown.
  cv.capsule({j.head.x - 14, j.head.y - 6, 6}, {j.head.x + 16, j.head.y - 9, 6}, 3, 0.4);
  cv.ellipsoid({j.head.x + 1, j.head.y - 14, 4}, 11, 8, 10, 0.35);
  // Beard and the long coat tail.
  cv.ellipsoid({j.head.x + 8, j.head.y + 8, 12}, 6, 8, 5, 1.0);
  cv.capsule(j.pelvis, {j.pelvis.x - 14, j.pelvis.y + 30, -4}, 12, 0.55);
  cv.floor(182, 0.55);
  // The stick: from the hand to the ground ahead, planted every stride.
  const vec3 tip = {j.hand[1].x + 18 + 10 * pcos(ph), 186, 14};
  cv.capsule({j.hand[1].x, j.hand[1].y - 8, 14}, tip, 2.6, 1.0);
}

// siunaus: a robed figure raises both hands in blessing and looks up; rays
// appear behind the head.
void scene_siunaus(canvas &cv, int f) {
  const double t = 0.8 * (f / 39.0) + 0.2 * smooth(f / 39.0);
  const double sway = psin(2 * pi * f / 39.0 * 2.0);
  figure_pose p{};
  p.x = 160 + 3 * sway;
  p.foot_y = 186;
  p.scale = 19;
  p.lean = 0;
  p.head_tilt = 0;
  p.hip[0] = -0.06;
  p.hip[1] = 0.06;
  p.side = 1;
  // Arms: along the body at t = 0, up and out at t = 1 (angles from down).
  p.shoulder[0] = -(0.2 + 2.5 * t);
  p.shoulder[1] = 0.2 + 2.5 * t;
  p.elbow[0] = -(0.2 + 0.3 * t);
  p.elbow[1] = 0.2 + 0.3 * t;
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
                 {j.head.x + pcos(a) * r1, j.head.y + psin(a) * r1, -80}, 2.5, 0.9);
  }
  cv.ellipsoid({j.head.x, j.head.y, -70}, 26 + 6 * t, 26 + 6 * t, 2, 0.25 + 0.3 * t);  // halo
}

}  // namespace

int animation_frames(const std::string &name) {
  return (name == "dd" || name == "onnettomuus") ? 80 : 40;
}

bytes make_animation(const std::string &name) {
  const int frames = animation_frames(name);
  bytes out(size_t(frames) * 8000, 0);
  for (int f = 0; f < frames; f++) {
    canvas cv;
    if (name == "dd") scene_dd(cv, f);
    else if (name == "onnettomuus") scene_onnettomuus(cv, f);
    else if (name == "na_eka") scene_na_eka(cv, f);
    else if (name == "na_toka") scene_na_toka(cv, f);
    else if (name == "paa") scene_paa(cv, f);
    else if (name == "ukko") scene_ukko(cv, f);
    else scene_siunaus(cv, f);
    dither_into(cv, out.data() + size_t(f) * 8000);
  }
  return out;
}
