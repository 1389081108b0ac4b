// One iteration of the Rq reciprocal's loop, piece by piece and whole: a
// 128-step matrix jump, the four forward transforms of its record (u and v
// with their x^128 term, 129 coefficients; q and r, 128) and the two
// windowed inverses of the pair, as the driver calls them.
//
// Each piece alone is timed with its code and data warm (a call before the
// timed ones), the three in sequence as the loop runs them, so that each
// piece starts after the other two have passed through the caches.  The
// four samples of a round are taken one after the other and the rounds
// repeated, so that a burst of noise hits all four alike; the rows give the
// medians, and the penalty row the median over rounds of whole - (sum of
// the pieces alone): the cycles the loop loses to refetching its code and
// data on every iteration.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpucycles.h"
#include "speed.h"

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/dft765.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/jumps.h"

namespace {

constexpr int kJump = 128;
alignas(32) int16_t f[kJump], g[kJump], record[6 * kJump], top[2][kJump + 16];
alignas(32) int16_t spectra[4][sntrup::dft765::kSpectrum], window[2][kJump];

void jump() { speed::keep(CRYPTO_NAMESPACE(jump128divsteps_matrix)(1, f, g, record)); }
void forwards() {
  CRYPTO_NAMESPACE(dft765_forward_scaled)(spectra[0], top[0], kJump + 1);
  CRYPTO_NAMESPACE(dft765_forward_scaled)(spectra[1], top[1], kJump + 1);
  CRYPTO_NAMESPACE(dft765_forward_scaled)(spectra[2], record + 2 * kJump, kJump);
  CRYPTO_NAMESPACE(dft765_forward_scaled)(spectra[3], record + 3 * kJump, kJump);
  speed::keep(spectra[3][0]);
}
// A public position that moves like the driver's, 128 j mod 765.
int at = 0;
void inverses() {
  at = (at + kJump) % sntrup::dft765::kPoints;
  CRYPTO_NAMESPACE(dft765_inverse_window)(window[0], spectra[0], at);
  CRYPTO_NAMESPACE(dft765_inverse_window)(window[1], spectra[1], at);
  speed::keep(window[1][0]);
}
void iteration() {
  jump();
  forwards();
  inverses();
}

// Ticks per call of `calls` calls of fn, after one untimed call when warm.
double per_call(void (*fn)(), int calls, bool warm) {
  if (warm) fn();
  const long long t0 = cpucycles_amd64cpuinfo();
  for (int i = 0; i < calls; ++i) fn();
  return double(cpucycles_amd64cpuinfo() - t0) / calls;
}

double median(std::vector<double> d) {
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  return d[d.size() / 2];
}

}  // namespace

SPEED_GROUP(rq_recip_insitu) {
  if (!s.wants("one reciprocal iteration")) return;
  for (int i = 0; i < kJump; ++i) {
    f[i] = int16_t((i * 1237) % 4591 - 2295);
    g[i] = int16_t((i * 2411 + 7) % 4591 - 2295);
  }
  for (int k = 0; k < 4; ++k) jump(), forwards(), inverses();
  for (int i = 0; i < kJump; ++i) top[0][i] = record[i], top[1][i] = record[kJump + i];
  constexpr int kRounds = 401, kCalls = 4;
  std::vector<double> a(kRounds), b(kRounds), c(kRounds), d(kRounds), penalty(kRounds);
  for (int r = 0; r < kRounds; ++r) {
    a[r] = per_call(jump, kCalls, true);
    b[r] = per_call(forwards, kCalls, true);
    c[r] = per_call(inverses, kCalls, true);
    d[r] = per_call(iteration, kCalls, false);
    penalty[r] = d[r] - (a[r] + b[r] + c[r]);
  }
  s.record("one reciprocal iteration: (a) jump128divsteps_matrix alone", median(a));
  s.record("one reciprocal iteration: (b) 4 x dft765_forward_scaled alone", median(b));
  s.record("one reciprocal iteration: (c) 2 x dft765_inverse_window alone", median(c));
  s.record("one reciprocal iteration: (d) a, b, c in sequence", median(d));
  s.record("one reciprocal iteration: d - (a + b + c), the in-situ penalty", median(penalty));
}
