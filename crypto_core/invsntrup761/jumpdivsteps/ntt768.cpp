// The 768-point transforms of the reciprocal modulo 769, 7681 and 10753.
//
// Forward: a radix-3 pass with the cube root rho = w^256 puts
// a(w^j x) mod x^256 - 1 into third j (the 3-point transform of the inputs
// at i, i + 256, i + 512, value j times w^(j i)); in the same pass each
// third takes its first layer (x^256 - 1 into x^128 -+ 1, no twiddle).
// Each half of a third then goes through the chunk kernel.  The _512 and
// _256 forms drop the absent inputs from the radix-3 pass.  The inverse
// runs the chunks inverted and the pass inverted, without dividing by 768.
#include <cstdint>

#include "common/vector16.h"
#include "ntt.h"
#include "ntt_chunk.h"

namespace {

using namespace sntrup;
using namespace sntrup::recip;

constexpr int32_t kOperand = 4590;

constexpr int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }

// The largest outputs of the radix-3 pass and first layer for operands of
// `inputs` coefficients (|.| <= 4590).
constexpr int32_t radix3_bound(const Bounds &b, int inputs) {
  int32_t y0 = inputs / 256 * kOperand;
  int32_t y12 = b.mul(kOperand);                                           // _256: a0 w^(j i)
  if (inputs == 512) y12 = b.mul(2 * kOperand + b.mul(kOperand));          // a0 - a1 - rho a1
  if (inputs == 768) y12 = b.mul(2 * kOperand + b.mul(2 * kOperand));      // a0 - a2 + rho (a1 - a2)
  return 2 * max(y0, y12);
}

template <const Prime &pr>
struct Plans768 {
  static constexpr Bounds b = bounds(pr);
  static constexpr Plan forward768 = forward_plan(kShape768, b, radix3_bound(b, 768), 2 * pr.p - 1);
  static constexpr Plan forward512 = forward_plan(kShape768, b, radix3_bound(b, 512), 2 * pr.p - 1);
  static constexpr Plan forward256 = forward_plan(kShape768, b, radix3_bound(b, 256), 2 * pr.p - 1);
  // The inverse pass after the chunks sums pairs of chunk outputs (the
  // third-0 sums then reduced) and adds two products to each.
  static constexpr int32_t limit() { return kInt16 / 2; }
  static_assert(b.barrett + 2 * b.mul(2 * limit()) <= kInt16);
  static constexpr Plan inverse = inverse_plan(kShape768, b, 32768, limit());
  static_assert(radix3_bound(b, 768) <= kInt16 && 2 * kOperand + b.mul(2 * kOperand) <= kInt16);
  static_assert(forward768.ok && forward512.ok && forward256.ok && inverse.ok);
  static_assert(forward768.out < 2 * pr.p && forward512.out < 2 * pr.p && forward256.out < 2 * pr.p);
};

// The radix-3 pass at the 16 positions i = P .. P + 15 for the inputs
// present (inputs = 768, 512 or 256 coefficients): y[j] = value j.
template <int inputs>
[[gnu::always_inline]] inline void radix3(const int16_t *x, int P, const Tables768 &t, const Arith &m, i16x16 (&y)[3]) {
  i16x16 a0 = load16(x + P);
  if constexpr (inputs == 256) {
    y[0] = a0;
    y[1] = m.mul(a0, t.pos1[P / 16]);
    y[2] = m.mul(a0, t.pos2[P / 16]);
  } else if constexpr (inputs == 512) {
    i16x16 a1 = load16(x + P + 256);
    i16x16 r = m.mul(a1, t.rho);
    y[0] = a0 + a1;
    y[1] = m.mul(a0 + r, t.pos1[P / 16]);
    y[2] = m.mul(a0 - a1 - r, t.pos2[P / 16]);
  } else {
    i16x16 a1 = load16(x + P + 256), a2 = load16(x + P + 512);
    i16x16 r = m.mul(a1 - a2, t.rho);
    y[0] = a0 + a1 + a2;
    y[1] = m.mul(a0 - a2 + r, t.pos1[P / 16]);
    y[2] = m.mul(a0 - a1 - r, t.pos2[P / 16]);
  }
}

// One polynomial from the coefficients at src into x (src may be x).
template <int inputs, const Prime &pr, const Tables768 &t>
void ntt768(int16_t *x, const int16_t *src) {
  constexpr const Plan &plan = inputs == 768 ? Plans768<pr>::forward768
                               : inputs == 512 ? Plans768<pr>::forward512
                                               : Plans768<pr>::forward256;
  const Arith m(t.a);
  for (int v = 0; v < 8; ++v) {
    i16x16 lo[3], hi[3];
    radix3<inputs>(src, 16 * v, t, m, lo);
    radix3<inputs>(src, 16 * v + 128, t, m, hi);
    for (int j = 0; j < 3; ++j) {
      store16(x + 256 * j + 16 * v, lo[j] + hi[j]);
      store16(x + 256 * j + 128 + 16 * v, lo[j] - hi[j]);
    }
  }
  for (int c = 0; c < 6; ++c) forward_chunk<kShape768, plan>(x + 128 * c, t.forward[c & 1], m);
}
template <int inputs, const Prime &pr, const Tables768 &t>
void ntt768_reps(int16_t *x, int reps) {
  for (int r = 0; r < reps; ++r, x += 768) ntt768<inputs, pr, t>(x, x);
}

// The radix-3 pass inverted at positions P .. P + 15: 3 times the inputs.
[[gnu::always_inline]] inline void inverse_radix3(int16_t *x, int P, const i16x16 (&y)[3], const Tables768 &t,
                                                  const Arith &m) {
  i16x16 z1 = m.mul(y[1], t.ipos1[P / 16]), z2 = m.mul(y[2], t.ipos2[P / 16]);
  i16x16 u = m.mul(z1 - z2, t.irho);
  store16(x + P, y[0] + z1 + z2);
  store16(x + P + 256, y[0] - z2 + u);
  store16(x + P + 512, y[0] - z1 - u);
}

// 768 times the inverse of the transform at src, into x (src may be x).
template <const Prime &pr, const Tables768 &t>
void invntt768(int16_t *x, const int16_t *src) {
  const Arith m(t.a);
  for (int c = 0; c < 6; ++c)
    inverse_chunk<kShape768, Plans768<pr>::inverse>(x + 128 * c, src + 128 * c, t.inverse[c & 1], m);
  for (int v = 0; v < 8; ++v) {
    i16x16 lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
      i16x16 s = load16(x + 256 * j + 16 * v), d = load16(x + 256 * j + 128 + 16 * v);
      lo[j] = s + d;
      hi[j] = s - d;
    }
    lo[0] = m.reduce(lo[0]);
    hi[0] = m.reduce(hi[0]);
    inverse_radix3(x, 16 * v, lo, t, m);
    inverse_radix3(x, 16 * v + 128, hi, t, m);
  }
}
template <const Prime &pr, const Tables768 &t>
void invntt768_reps(int16_t *x, int reps) {
  for (int r = 0; r < reps; ++r, x += 768) invntt768<pr, t>(x, x);
}

template <const Tables768 &t>
void pointwise768(int16_t *a, const int16_t *b) {
  elementwise_product(a, a, b, 768, Arith(t.a));
}

}  // namespace

#define SNTRUP_NTT768(p)                                                                                  \
  void CRYPTO_NAMESPACE(ntt768_##p)(int16_t * x, int reps) { ntt768_reps<768, kP768_##p, qdata768_##p>(x, reps); } \
  void CRYPTO_NAMESPACE(ntt768_512_##p)(int16_t * x, int reps) { ntt768_reps<512, kP768_##p, qdata768_##p>(x, reps); } \
  void CRYPTO_NAMESPACE(ntt768_256_##p)(int16_t * x, int reps) { ntt768_reps<256, kP768_##p, qdata768_##p>(x, reps); } \
  void CRYPTO_NAMESPACE(ntt768_512_from_##p)(int16_t * x, const int16_t *a) { ntt768<512, kP768_##p, qdata768_##p>(x, a); } \
  void CRYPTO_NAMESPACE(ntt768_256_from_##p)(int16_t * x, const int16_t *a) { ntt768<256, kP768_##p, qdata768_##p>(x, a); } \
  void CRYPTO_NAMESPACE(invntt768_##p)(int16_t * x, int reps) { invntt768_reps<kP768_##p, qdata768_##p>(x, reps); }  \
  void CRYPTO_NAMESPACE(invntt768_from_##p)(int16_t * x, const int16_t *y) { invntt768<kP768_##p, qdata768_##p>(x, y); } \
  void CRYPTO_NAMESPACE(pointwise768_##p)(int16_t * a, const int16_t *b) { pointwise768<qdata768_##p>(a, b); }

extern "C" {
SNTRUP_NTT768(769)
SNTRUP_NTT768(7681)
SNTRUP_NTT768(10753)
}
