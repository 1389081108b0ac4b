// The bound plans of the reciprocal's transforms: where each transform
// reduces, from the bounds of its inputs, and the bounds the product layer
// relies on (its inverse transforms take products and sums of two products
// of forward outputs, which the plans below bound at compile time).
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_PLANS_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_PLANS_H

#include <cstdint>

#include "common/modular.h"
#include "ntt_chunk.h"

namespace sntrup::recip {

constexpr int32_t kOperand = 4590;

constexpr int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }

// A pointwise product of two forward outputs (|.| <= f) is within
// mul_bound; the sum of two such, centred once (x - p sign(x) where
// |x| > (p-1)/2), within max((p-1)/2, 2 mul_bound - p) and must fit 16 bits
// before centring.  layer_bound: the largest value the product layer hands
// to an inverse transform.
constexpr int32_t layer_mul_bound(int32_t p, int32_t f) { return modular::montgomery_bound(f, f, p); }
constexpr int32_t layer_bound(int32_t p, int32_t f) {
  int32_t m = layer_mul_bound(p, f);
  return 2 * m > kInt16 ? -1 : max(m, max((p - 1) / 2, 2 * m - p));
}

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
  // The product layer's values: products and centred sums of two.
  static constexpr int32_t layer_input = layer_bound(pr.p, forward.out);
  static constexpr Plan layer_inverse = inverse_plan(kShape512, b, layer_input, kInt16 / 2);
  static_assert(layer_inverse.ok);
};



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
  static_assert(b.barrett + 2 * b.mul(2 * limit()) <= kInt16 && 3 * b.mul(kInt16) <= kInt16);
  static constexpr Plan inverse = inverse_plan(kShape768, b, 32768, limit());
  static_assert(radix3_bound(b, 768) <= kInt16 && 2 * kOperand + b.mul(2 * kOperand) <= kInt16);
  static_assert(forward768.ok && forward512.ok && forward256.ok && inverse.ok);
  static_assert(forward768.out < 2 * pr.p && forward512.out < 2 * pr.p && forward256.out < 2 * pr.p);
  static constexpr int32_t forward_out = max(forward768.out, max(forward512.out, forward256.out));
  static constexpr int32_t layer_input = layer_bound(pr.p, forward_out);
  static constexpr Plan layer_inverse = inverse_plan(kShape768, b, layer_input, limit());
  static_assert(layer_inverse.ok);
};


}  // namespace sntrup::recip

#endif
