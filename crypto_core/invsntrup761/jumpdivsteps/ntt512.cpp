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
#include "ntt_plans.h"

namespace {

using namespace sntrup;
using namespace sntrup::recip;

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
  for (int c = 0; c < 4; c += 2) {
    int16_t *const chunk[2] = {x + 128 * c, x + 128 * c + 128};
    const ChunkTwiddles *const tw[2] = {&t.forward[c], &t.forward[c + 1]};
    forward_chunks<kShape512, Plans512<pr>::forward, 2>(chunk, tw, m);
  }
}

// The inverse of the transform at src into x (src may be x), scaled by the
// constants of pass 1 inverted (1/512 and w^-128/512 for the exact inverse).
template <const Prime &pr, const Tables512 &t, const Plan &plan = Plans512<pr>::inverse>
void invntt512(int16_t *x, const int16_t *src, const Constant &scale, const Constant &scale_w) {
  const Arith m(t.a);
  for (int c = 0; c < 4; ++c) {
    int16_t *const chunk[1] = {x + 128 * c};
    const int16_t *const from[1] = {src + 128 * c};
    const ChunkTwiddles *const tw[1] = {&t.inverse[c]};
    inverse_chunks<kShape512, plan, 1>(chunk, from, tw, m);
  }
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

// The inverse times a residue `factor` (public), for inputs of the product
// layer (within Plans512::layer_input): the scale constants
// factor/512 and factor w^-128/512 in Montgomery form, formed here.
template <const Prime &pr, const Tables512 &t>
void invntt512_times(int16_t *x, const int16_t *src, int16_t factor) {
  int64_t f = modular::reduce(int64_t(factor) * modular::inverse(512, pr.p), pr.p);
  int64_t fw = f * modular::power(pr.w, 512 - 128, pr.p) % pr.p;
  LaneConstant scale = uniform_lanes(f, pr.p), scale_w = uniform_lanes(fw, pr.p);
  invntt512<pr, t, Plans512<pr>::layer_inverse>(x, src, lanes(scale), lanes(scale_w));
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
