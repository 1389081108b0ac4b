// The 512-point transforms of the reciprocal modulo 7681, 10753 and 12289.
//
// Forward, for an operand in the lower half: pass 1 forms the residues
// modulo x^128 - 1, x^128 + 1, x^128 - w^128 and x^128 + w^128 (the first
// two layers, the zero upper half skipped) and stores them as the four
// quarters; each quarter then goes through the chunk kernel.  The inverse
// runs the chunks inverted and then pass 1 inverted, which also scales by
// 1/512.
#include <cstdint>

#include "common/vector16.h"
#include "ntt.h"
#include "ntt_chunk.h"

namespace {

using namespace sntrup;
using namespace sntrup::recip;

constexpr int32_t kOperand = 4590;

template <const Prime &pr>
struct Plans512 {
  static constexpr Bounds b = bounds(pr);
  // Pass 1 from |a| <= 4590: a +- b, a +- w^128 b.
  static constexpr int32_t pass1 = 2 * kOperand > kOperand + b.mul(kOperand) ? 2 * kOperand : kOperand + b.mul(kOperand);
  // Forward outputs below 2p.
  static constexpr Plan forward = forward_plan(kShape512, b, pass1, 2 * pr.p - 1);
  // The inverse chunk takes any int16; its outputs are summed in pairs by
  // pass 1 inverted before the scaling products.
  static constexpr Plan inverse = inverse_plan(kShape512, b, 32768, kInt16 / 2);
  // Pass 1 inverted: two scaled products, summed.
  static constexpr int32_t inverse_out = 2 * b.mul(kInt16);
  static_assert(forward.ok && forward.out < 2 * pr.p && inverse.ok && inverse_out < 2 * pr.p);
};

// Pass 1 of the forward transform: for the 16 columns at x + 16 v (inputs
// a = x[j], b = x[j + 128]) the four quarters x[j + 128 Q].  in: |.| <= 4590;
// out: |.| <= Plans512::pass1.
[[gnu::always_inline]] inline void forward_pass1(int16_t *x, const int16_t *src, int v, const Constant &w128,
                                                 const Arith &m) {
  i16x16 a = load16(src + 16 * v), b = load16(src + 128 + 16 * v);
  i16x16 t = m.mul(b, w128);
  store16(x + 16 * v, a + b);
  store16(x + 128 + 16 * v, a - b);
  store16(x + 256 + 16 * v, a + t);
  store16(x + 384 + 16 * v, a - t);
}

// Pass 1 inverted and scaled by 1/512: the chunks' outputs are within
// 2^14, so the pair sums fit; out: |.| <= Plans512::inverse_out.
[[gnu::always_inline]] inline void inverse_pass1(int16_t *x, int v, const Constant &scale, const Constant &scale_w,
                                                 const Arith &m) {
  i16x16 q0 = load16(x + 16 * v), q1 = load16(x + 128 + 16 * v);
  i16x16 q2 = load16(x + 256 + 16 * v), q3 = load16(x + 384 + 16 * v);
  i16x16 ulo = m.mul(q0 + q1, scale), uhi = m.mul(q0 - q1, scale);
  i16x16 dlo = m.mul(q2 + q3, scale), dhi = m.mul(q2 - q3, scale_w);
  store16(x + 16 * v, ulo + dlo);
  store16(x + 256 + 16 * v, ulo - dlo);
  store16(x + 128 + 16 * v, uhi + dhi);
  store16(x + 384 + 16 * v, uhi - dhi);
}

// One polynomial from the 256 coefficients at src into x (src may be x).
template <const Prime &pr, const Tables512 &t>
void ntt512_256(int16_t *x, const int16_t *src) {
  const Arith m(t.a);
  const Constant w128 = lanes(t.w128);
  for (int v = 0; v < 8; ++v) forward_pass1(x, src, v, w128, m);
  for (int c = 0; c < 4; ++c) forward_chunk<kShape512, Plans512<pr>::forward>(x + 128 * c, t.forward[c], m);
}

// The inverse of the transform at src into x (src may be x), scaled by the
// constants of pass 1 inverted (1/512 and w^-128/512 for the exact inverse).
template <const Prime &pr, const Tables512 &t>
void invntt512(int16_t *x, const int16_t *src, const Constant &scale, const Constant &scale_w) {
  const Arith m(t.a);
  for (int c = 0; c < 4; ++c)
    inverse_chunk<kShape512, Plans512<pr>::inverse>(x + 128 * c, src + 128 * c, t.inverse[c], m);
  for (int v = 0; v < 8; ++v) inverse_pass1(x, v, scale, scale_w, m);
}

template <const Prime &pr, const Tables512 &t>
void ntt512_256_reps(int16_t *x, int reps) {
  for (int r = 0; r < reps; ++r, x += 512) ntt512_256<pr, t>(x, x);
}
template <const Prime &pr, const Tables512 &t>
void invntt512_reps(int16_t *x, int reps) {
  const Constant scale = lanes(t.inv_scale), scale_w = lanes(t.inv_scale_w128);
  for (int r = 0; r < reps; ++r, x += 512) invntt512<pr, t>(x, x, scale, scale_w);
}

// The inverse times a residue `factor` (public): the scale constants
// factor/512 and factor w^-128/512 in Montgomery form, formed here.
template <const Prime &pr, const Tables512 &t>
void invntt512_times(int16_t *x, const int16_t *src, int16_t factor) {
  int64_t f = modular::reduce(int64_t(factor) * modular::inverse(512, pr.p), pr.p);
  int64_t fw = f * modular::power(pr.w, 512 - 128, pr.p) % pr.p;
  LaneConstant scale = uniform_lanes(f, pr.p), scale_w = uniform_lanes(fw, pr.p);
  invntt512<pr, t>(x, src, lanes(scale), lanes(scale_w));
}

}  // namespace

#define SNTRUP_NTT512(p)                                                                        \
  void CRYPTO_NAMESPACE(ntt512_256_##p)(int16_t * x, int reps) { ntt512_256_reps<kP512_##p, qdata512_##p>(x, reps); } \
  void CRYPTO_NAMESPACE(ntt512_256_from_##p)(int16_t * x, const int16_t *a) { ntt512_256<kP512_##p, qdata512_##p>(x, a); } \
  void CRYPTO_NAMESPACE(invntt512_##p)(int16_t * x, int reps) { invntt512_reps<kP512_##p, qdata512_##p>(x, reps); } \
  void CRYPTO_NAMESPACE(invntt512_times_##p)(int16_t * x, const int16_t *y, int16_t factor) {           \
    invntt512_times<kP512_##p, qdata512_##p>(x, y, factor);                                           \
  }

extern "C" {
SNTRUP_NTT512(7681)
SNTRUP_NTT512(10753)
SNTRUP_NTT512(12289)
}
