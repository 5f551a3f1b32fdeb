// Instrument synthesis. Every sound is computed here from oscillators,
// filtered noise and envelopes; nothing is sampled from a recording.
//
// Rates: a sample played at note index n advances demo_amiga_clock /
// period(n) bytes per second, the rate of the demo's mixer (sound/mixing.h). Drums are rendered at the rate
// of the note they are triggered with (their base note). Pitched sounds are written as whole cycles of P
// bytes, so their pitch follows the note: P = 32 sounds MIDI key k at note
// index k - 24, P = 128 at index k, P = 256 at index k + 12 (1 % flat, the
// same for all of them).
#include "synth.h"

#include <cmath>

#include "gen.h"
#include "sound/mixing.h"

const uint16_t period_row0[84] = {
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524, 1440, 1356,
    1280, 1208, 1140, 1076, 1016, 960,  906,  856,  808,  762,  720,  678,  640,  604,  570,  538,  508,
    480,  453,  428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,
    180,  170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,
    67,   63,   60,   56,   53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28};

namespace {

constexpr int hit_note = 57;  // A-3, period 127: 27928 Hz, room for hats
constexpr int low_note = 45;  // A-2, period 254: 13964 Hz, for long low sounds

double rate_of(int note) { return demo_amiga_clock / period_row0[note]; }

// Two-pole state-variable filter (Chamberlin); cutoff in Hz, q = damping.
struct svf {
  double low = 0, band = 0;
  double f = 0, q = 1;
  void tune(double cutoff, double rate, double damping) {
    f = 2.0 * psin(pi * cutoff / rate);
    if (f > 1.2) f = 1.2;
    q = damping;
  }
  // Returns high pass; low and band are left in the members.
  double run(double x) {
    low += f * band;
    const double high = x - low - q * band;
    band += f * high;
    return high;
  }
};

// Soft saturation, odd and memoryless: keeps loops periodic.
double soft(double x) {
  if (x > 1.5) return 1.0;
  if (x < -1.5) return -1.0;
  return x - x * x * x * (4.0 / 27.0);
}

// Scales to the given peak (out of 127) and rounds; byte 0 forced to 0.
std::vector<int8_t> to_bytes(const std::vector<double> &v, double peak) {
  double m = 1e-9;
  for (double x : v) m = std::fabs(x) > m ? std::fabs(x) : m;
  std::vector<int8_t> out(v.size() + (v.size() & 1));
  for (size_t i = 0; i < v.size(); i++) {
    double s = std::floor(v[i] / m * peak + 0.5);
    if (s > 127) s = 127;
    if (s < -127) s = -127;
    out[i] = int8_t(s);
  }
  if (!out.empty()) out[0] = 0;
  return out;
}

// Fades the last n values to 0 so a one-shot ends without a click.
void fade_tail(std::vector<double> &v, size_t n) {
  if (n > v.size()) n = v.size();
  for (size_t i = 0; i < n; i++) v[v.size() - 1 - i] *= double(i) / double(n);
}

synth_sample hit(const std::string &name, std::vector<double> v, double peak, int note) {
  fade_tail(v, 64);
  synth_sample s;
  s.name = name;
  s.data = to_bytes(v, peak);
  s.base_note = note;
  return s;
}

// ---- drums and effects ---------------------------------------------------

synth_sample kick() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 0.42));
  rng g(11);
  double ph = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double f = 44.0 + 120.0 * pexp(-t * 28.0) + 40.0 * pexp(-t * 200.0);
    ph += 2 * pi * f / r;
    const double body = psin(ph) * pexp(-t * 6.5) * (t < 0.002 ? t / 0.002 : 1.0);
    const double click = g.noise() * pexp(-t * 500.0) * 0.35;
    v[i] = soft(1.4 * body + click);
  }
  return hit("kick", v, 124, hit_note);
}

synth_sample clap() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 0.30));
  rng g(23);
  svf bp;
  bp.tune(1300.0, r, 0.7);
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    // Three short bursts then the room tail.
    double env = 0;
    for (int b = 0; b < 3; b++) {
      const double tb = t - 0.011 * b;
      if (tb >= 0) env += pexp(-tb * 180.0) * (b == 2 ? 1.0 : 0.8);
    }
    if (t > 0.022) env += 0.55 * pexp(-(t - 0.022) * 16.0);
    bp.run(g.noise());
    v[i] = bp.band * env;
  }
  return hit("clap", v, 118, hit_note);
}

synth_sample snare() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 0.26));
  rng g(37);
  svf hp;
  hp.tune(1800.0, r, 1.0);
  double ph = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double f = 185.0 + 60.0 * pexp(-t * 40.0);
    ph += 2 * pi * f / r;
    const double tone = psin(ph) * pexp(-t * 22.0);
    const double rattle = hp.run(g.noise()) * pexp(-t * 13.0);
    v[i] = soft(0.9 * tone + 0.8 * rattle);
  }
  return hit("snare", v, 118, hit_note);
}

// Six square oscillators at inharmonic ratios, the classic metallic cluster.
double metal_cluster(double t, double base) {
  static const double ratio[6] = {1.0, 1.4827, 1.8006, 2.5465, 2.6304, 3.8968};
  double s = 0;
  for (double k : ratio) {
    const double p = t * base * k;
    s += (p - std::floor(p)) < 0.5 ? 1.0 : -1.0;
  }
  return s / 6.0;
}

synth_sample hat(const std::string &name, double seconds, double decay, double peak) {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * seconds));
  rng g(name.size() * 7 + 3);
  svf hp1, hp2;
  hp1.tune(6500.0, r, 0.9);
  hp2.tune(7500.0, r, 0.9);
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double x = 0.6 * metal_cluster(t, 540.0) + 0.7 * g.noise();
    const double env = pexp(-t * decay) * (t < 0.0008 ? t / 0.0008 : 1.0);
    v[i] = hp2.run(hp1.run(x)) * env;
  }
  return hit(name, v, peak, hit_note);
}

synth_sample crash() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 1.7));
  rng g(51);
  svf hp;
  hp.tune(3500.0, r, 0.8);
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double x = 0.5 * metal_cluster(t, 410.0) + 0.5 * metal_cluster(t, 593.0) + g.noise();
    v[i] = hp.run(x) * (0.35 + 0.65 * pexp(-t * 14.0)) * pexp(-t * 2.2);
  }
  return hit("crash", v, 110, hit_note);
}

// A struck steel beam: inharmonic modes, each with its own decay.
synth_sample metal() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 1.3));
  rng g(61);
  static const double ratio[6] = {1.0, 2.32, 3.87, 5.12, 7.31, 9.6};
  static const double decay[6] = {3.0, 4.5, 6.0, 8.0, 12.0, 18.0};
  static const double amp[6] = {1.0, 0.8, 0.6, 0.5, 0.35, 0.25};
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    double s = 0;
    for (int k = 0; k < 6; k++) s += amp[k] * psin(2 * pi * 330.0 * ratio[k] * t) * pexp(-t * decay[k]);
    s += g.noise() * pexp(-t * 300.0) * 0.8;
    v[i] = soft(s * 0.7);
  }
  return hit("metal", v, 120, hit_note);
}

// A dry mechanical click: a noise tick and a short high ping.
synth_sample tick() {
  const double r = rate_of(hit_note);
  std::vector<double> v(size_t(r * 0.09));
  rng g(71);
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    v[i] = g.noise() * pexp(-t * 700.0) + 0.8 * psin(2 * pi * 2100.0 * t) * pexp(-t * 60.0);
  }
  return hit("tick", v, 115, hit_note);
}

synth_sample impact() {
  const double r = rate_of(low_note);
  std::vector<double> v(size_t(r * 2.2));
  rng g(83);
  svf lp;
  lp.tune(900.0, r, 0.8);
  double ph = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double f = 38.0 + 90.0 * pexp(-t * 9.0);
    ph += 2 * pi * f / r;
    lp.run(g.noise());
    const double boom = psin(ph) * pexp(-t * 1.6);
    const double crack = lp.low * (0.25 + pexp(-t * 25.0)) * pexp(-t * 2.0);
    v[i] = soft(1.3 * boom + 1.2 * crack);
  }
  return hit("impact", v, 124, low_note);
}

// Sixteen rows long at speed 6 (1.92 s): noise and a saw sweeping up.
synth_sample riser() {
  const double r = rate_of(hit_note);
  const double len = 1.92;
  std::vector<double> v(size_t(r * len));
  rng g(97);
  svf bp;
  double ph = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double u = t / len;  // 0..1
    bp.tune(300.0 * pexp(u * 3.3), r, 0.35);
    bp.run(g.noise());
    ph += 120.0 * pexp(u * 2.3) / r;
    const double saw = 2.0 * (ph - std::floor(ph)) - 1.0;
    v[i] = (bp.band * 1.2 + 0.35 * saw) * (0.05 + 0.95 * u * u);
  }
  return hit("riser", v, 112, hit_note);
}

// Eight rows long at speed 6 (0.96 s) less a little: filtered noise and a
// low D drone that swell from nothing and stop dead, so a hit every eight
// rows pumps in time with the zoom it accompanies.
synth_sample swell() {
  const double r = rate_of(hit_note);
  const double len = 0.92;
  std::vector<double> v(size_t(r * len));
  rng g(103);
  svf bp;
  double ph = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i) / r;
    const double u = t / len;  // 0..1
    bp.tune(500.0 * pexp(u * 2.2), r, 0.5);
    bp.run(g.noise());
    ph += 2 * pi * 73.4 / r;  // D2
    const double drone = psin(ph) + 0.5 * psin(2 * ph) + 0.3 * psin(3 * ph);
    v[i] = soft((1.1 * bp.band + 0.7 * drone) * u * u * u);
  }
  return hit("swell", v, 118, hit_note);
}

// ---- pitched sounds --------------------------------------------------------

// Adds a sine of `cycles` whole cycles per `period` bytes from byte 0 on.
void add_partial(std::vector<double> &v, double cycles, double period, double amp) {
  for (size_t i = 0; i < v.size(); i++) v[i] += amp * psin(2 * pi * cycles * double(i) / period);
}

synth_sample looped(const std::string &name, const std::vector<double> &v, int loop_start, int loop_len,
                    int note_shift, double peak) {
  // One byte past the loop is read by the mixer (loop end inclusive) and
  // must repeat the loop start: the buffer carries loop_len + 2 bytes.
  synth_sample s;
  s.name = name;
  s.data = to_bytes(v, peak);
  s.loop_start = loop_start;
  s.loop_len = loop_len;
  s.note_shift = note_shift;
  s.pitched = true;
  return s;
}

// Plucked bass: a saw with a sub, its upper harmonics dying away over the
// attack; the tail is the frozen spectrum, looped. P = 256.
// drive = 0.8 for the plain bass; the climax's bass is driven harder into
// the saturation, for more upper harmonics at the same peak.
synth_sample bass(const std::string &name, double drive) {
  const int P = 256, attack = P * 14, loop = P * 2;
  std::vector<double> v(size_t(attack + loop + 2));
  for (int k = 1; k <= 28; k++) {
    for (size_t i = 0; i < v.size(); i++) {
      const double t = double(i < size_t(attack) ? i : attack) / double(P);  // in cycles
      double a = (1.0 / k) * (0.12 + 0.88 * pexp(-t * 0.045 * k));
      if (k == 1) a *= 1.6;
      v[i] += a * psin(2 * pi * k * double(i) / P);
    }
  }
  for (double &x : v) x = soft(x * drive);
  return looped(name, v, attack, loop, 12, 122);
}

// A chord as whole-number frequency ratios (minor 10:12:15, major 4:5:6) in
// a loop of L bytes, each tone doubled one cycle per loop higher for a slow
// chorus. The root has 128-byte cycles (P = 128).
std::vector<double> chord(const int ratio[3], int denom, int loops_of_root, int harmonics, bool dark,
                          bool detune, size_t length) {
  const int L = 128 * loops_of_root;
  std::vector<double> v(length);
  for (int n = 0; n < 3; n++) {
    const int cycles = loops_of_root * ratio[n] / denom;  // tone cycles per L
    for (int h = 1; h <= harmonics; h++) {
      // Harmonic h at 1/h (bright) or 1/h^1.5 (dark).
      const double amp = dark ? 1.0 / (h * psqrt(h)) : 1.0 / h;
      if (double(cycles * h) / L > 0.42) break;
      add_partial(v, cycles * h, L, amp);
      if (detune) add_partial(v, (cycles + 1) * h, L, amp * 0.8);
    }
  }
  // A quiet octave below the root for weight.
  // Whole loops, so that the partial loops seamlessly.
  add_partial(v, loops_of_root / 2, L, 0.7);  // NOLINT(bugprone-integer-division)
  return v;
}

const int minor_ratio[3] = {10, 12, 15};
const int major_ratio[3] = {4, 5, 6};

synth_sample pad(const std::string &name, const int ratio[3]) {
  const int loops = 80, L = 128 * loops, attack = 3072;
  std::vector<double> v = chord(ratio, ratio[0], loops, 6, true, true, size_t(attack + L + 2));
  for (int i = 0; i < attack; i++) v[size_t(i)] *= double(i) / attack;
  return looped(name, v, attack, L, 0, 116);
}

synth_sample stab(const std::string &name, const int ratio[3]) {
  const int loops = 20;
  std::vector<double> v = chord(ratio, ratio[0], loops, 12, false, false, 6400);
  for (size_t i = 0; i < v.size(); i++) v[i] *= pexp(-double(i) / 1500.0);
  synth_sample s = hit(name, v, 120, 0);
  s.pitched = true;  // one-shot, but played at the chord's pitch
  return s;
}

// Arpeggio pluck: a square whose brightness and level fall over the attack,
// then a quiet looped tail. P = 32.
synth_sample arp() {
  const int P = 32, attack = P * 96, loop = P * 4;
  std::vector<double> v(size_t(attack + loop + 2));
  for (int k = 1; k <= 13; k += 1) {
    const double base = (k % 2 == 1) ? 1.0 / k : 0.25 / k;
    for (size_t i = 0; i < v.size(); i++) {
      const double t = double(i < size_t(attack) ? i : attack) / double(P);
      const double a = base * pexp(-t * 0.012 * k);
      v[i] += a * psin(2 * pi * k * double(i) / P);
    }
  }
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i < size_t(attack) ? i : attack) / double(P);
    v[i] *= 0.3 + 0.7 * pexp(-t * 0.03);
  }
  return looped("arp", v, attack, loop, -24, 118);
}

// Lead: a 25 % pulse with a chorus copy one cycle per loop sharper. P = 32.
synth_sample lead() {
  const int P = 32, cyc = 128, L = P * cyc, attack = 256;
  std::vector<double> v(size_t(attack + L + 2));
  for (int k = 1; k <= 12; k++) {
    const double a = psin(pi * k * 0.25) / k;
    if (std::fabs(a) < 1e-9) continue;
    add_partial(v, cyc * k, L, a);
    add_partial(v, (cyc + 1) * k, L, a * 0.6);
  }
  for (int i = 0; i < attack; i++) v[size_t(i)] *= double(i) / attack;
  return looped("lead", v, attack, L, -24, 118);
}

// The climax lead: the same 25 % pulse doubled an octave higher by a
// brighter saw, both with a chorus copy. P = 32.
synth_sample lead_octave() {
  const int P = 32, cyc = 128, L = P * cyc, attack = 256;
  std::vector<double> v(size_t(attack + L + 2));
  for (int k = 1; k <= 12; k++) {
    const double a = psin(pi * k * 0.25) / k;
    if (std::fabs(a) < 1e-9) continue;
    add_partial(v, cyc * k, L, a);
    add_partial(v, (cyc + 1) * k, L, a * 0.6);
  }
  // The octave: six harmonics of 16-byte cycles (the sixth at 0.375 cycles a byte).
  for (int k = 1; k <= 6; k++) {
    add_partial(v, 2 * cyc * k, L, 0.55 / k);
    add_partial(v, (2 * cyc - 1) * k, L, 0.35 / k);
  }
  for (int i = 0; i < attack; i++) v[size_t(i)] *= double(i) / attack;
  return looped("leadx", v, attack, L, -24, 118);
}

// FM bell: carrier of 32-byte cycles, modulator at 3.5 times, decaying index.
synth_sample bell() {
  std::vector<double> v(24000);
  for (size_t i = 0; i < v.size(); i++) {
    const double t = double(i);
    const double index = 2.2 * pexp(-t / 5000.0) + 0.3;
    const double m = psin(2 * pi * 3.5 * t / 32.0);
    v[i] = psin(2 * pi * t / 32.0 + index * m) * pexp(-t / 7000.0);
  }
  synth_sample s = hit("bell", v, 118, 0);
  s.pitched = true;
  s.note_shift = -24;
  return s;
}

}  // namespace

std::vector<synth_sample> make_samples() {
  std::vector<synth_sample> all;
  all.push_back(kick());
  all.push_back(clap());
  all.push_back(snare());
  all.push_back(hat("hatc", 0.07, 70.0, 110));
  all.push_back(hat("hato", 0.45, 7.0, 110));
  all.push_back(crash());
  all.push_back(metal());
  all.push_back(tick());
  all.push_back(impact());
  all.push_back(riser());
  all.push_back(bass("bass", 0.8));
  all.push_back(pad("padmin", minor_ratio));
  all.push_back(pad("padmaj", major_ratio));
  all.push_back(stab("stabmin", minor_ratio));
  all.push_back(stab("stabmaj", major_ratio));
  all.push_back(arp());
  all.push_back(lead());
  all.push_back(bell());
  all.push_back(swell());
  all.push_back(lead_octave());
  all.push_back(bass("bassx", 1.25));
  return all;
}
