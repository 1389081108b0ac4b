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
#include "ntt_plans.h"

namespace {

using namespace sntrup;
using namespace sntrup::recip;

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
  // The halves' twiddles through an opaque pointer: with the table in
  // sight the compiler folds the uniform ones and rebuilds every broadcast
  // (and turns some products into shifts) on the busy vector ports.
  const ChunkTwiddles *twiddles = t.forward;
  asm("" : "+r"(twiddles));
  for (int c = 0; c < 6; c += 2) {
    int16_t *const chunk[2] = {x + 128 * c, x + 128 * c + 128};
    const ChunkTwiddles *const tw[2] = {&twiddles[0], &twiddles[1]};
    forward_chunks<kShape768, plan, 2>(chunk, tw, m);
  }
}
template <int inputs, const Prime &pr, const Tables768 &t>
void ntt768_reps(int16_t *x, int reps) {
  for (int r = 0; r < reps; ++r, x += 768) ntt768<inputs, pr, t>(x, x);
}

// The radix-3 pass inverted at positions P .. P + 15: 3 times the inputs,
// or 3 f times them if scaled (y[0] then comes unreduced and is multiplied
// by f).  out: |.| <= 3 mul(2^15): y0 and z1, z2 are reduced or products.
template <bool scaled>
[[gnu::always_inline]] inline void inverse_radix3(int16_t *x, int P, i16x16 (&y)[3], const Tables768 &t,
                                                  const Arith &m) {
  i16x16 z1, z2;
  if constexpr (scaled) {
    y[0] = m.mul(y[0], t.fy0);
    z1 = m.mul(y[1], t.fpos1[P / 16]);
    z2 = m.mul(y[2], t.fpos2[P / 16]);
  } else {
    y[0] = m.reduce(y[0]);
    z1 = m.mul(y[1], t.ipos1[P / 16]);
    z2 = m.mul(y[2], t.ipos2[P / 16]);
  }
  i16x16 u = m.mul(z1 - z2, t.irho);
  store16(x + P, y[0] + z1 + z2);
  store16(x + P + 256, y[0] - z2 + u);
  store16(x + P + 512, y[0] - z1 - u);
}

// 768 times the inverse of the transform at src, into x (src may be x);
// with scaled, times the product layer's factor f too.
template <const Prime &pr, const Tables768 &t, const Plan &plan = Plans768<pr>::inverse, bool scaled = false>
void invntt768(int16_t *x, const int16_t *src) {
  const Arith m(t.a);
  const ChunkTwiddles *twiddles = t.inverse;  // opaque, as in ntt768
  asm("" : "+r"(twiddles));
  for (int c = 0; c < 6; ++c) {
    int16_t *const chunk[1] = {x + 128 * c};
    const int16_t *const from[1] = {src + 128 * c};
    const ChunkTwiddles *const tw[1] = {&twiddles[c & 1]};
    inverse_chunks<kShape768, plan, 1>(chunk, from, tw, m);
  }
  for (int v = 0; v < 8; ++v) {
    i16x16 lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
      i16x16 s = load16(x + 256 * j + 16 * v), d = load16(x + 256 * j + 128 + 16 * v);
      lo[j] = s + d;
      hi[j] = s - d;
    }
    inverse_radix3<scaled>(x, 16 * v, lo, t, m);
    inverse_radix3<scaled>(x, 16 * v + 128, hi, t, m);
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
  void CRYPTO_NAMESPACE(ntt768_768_from_##p)(int16_t * x, const int16_t *a) { ntt768<768, kP768_##p, qdata768_##p>(x, a); } \
  void CRYPTO_NAMESPACE(ntt768_512_from_##p)(int16_t * x, const int16_t *a) { ntt768<512, kP768_##p, qdata768_##p>(x, a); } \
  void CRYPTO_NAMESPACE(ntt768_256_from_##p)(int16_t * x, const int16_t *a) { ntt768<256, kP768_##p, qdata768_##p>(x, a); } \
  void CRYPTO_NAMESPACE(invntt768_##p)(int16_t * x, int reps) { invntt768_reps<kP768_##p, qdata768_##p>(x, reps); }  \
  void CRYPTO_NAMESPACE(invntt768_crt_##p)(int16_t * x, const int16_t *y) { invntt768<kP768_##p, qdata768_##p, Plans768<kP768_##p>::layer_inverse, true>(x, y); } \
  void CRYPTO_NAMESPACE(pointwise768_##p)(int16_t * a, const int16_t *b) { pointwise768<qdata768_##p>(a, b); }

extern "C" {
SNTRUP_NTT768(769)
SNTRUP_NTT768(7681)
SNTRUP_NTT768(10753)
}
