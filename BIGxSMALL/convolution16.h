// The length-16 cyclic convolution with a fixed sequence w given in slot
// form (its residues modulo the factors of x^16 - 1, pre-divided by the
// factors of the unscaled recombination, in Montgomery form): the
// arithmetic of the Rader kernels and of the precompute kernel, which differ
// in the rows they read and write.
#ifndef SNTRUP_BIGXSMALL_CONVOLUTION16_H
#define SNTRUP_BIGXSMALL_CONVOLUTION16_H

#include <array>
#include <cstdint>

#include "BIGxSMALL/lanes.h"

namespace sntrup::bigxsmall {

using RowOrder = std::array<int8_t, 16>;

// Bounds, for inputs within 4590: the residues (split16) times the table's
// slots (at most 2295), each product reduced once; the recombination.
inline constexpr int64_t kConvIn = 4590;
inline constexpr int64_t kConvP8 = reduce_bound(negacyclic_sum_bound(8, 2 * kConvIn, kMultiplier));
inline constexpr int64_t kConvP4 = reduce_bound(negacyclic_sum_bound(4, split_r4(kConvIn), kMultiplier));
inline constexpr int64_t kConvP2 = reduce_bound(negacyclic_sum_bound(2, kSplitR2, kMultiplier));
inline constexpr int64_t kConvP1 = mont_bound(kSplitR1, kMultiplier);
inline constexpr int64_t kConvLow = combine_low_bound(kConvP1, kConvP2, kConvP4);
inline constexpr int64_t kConvOut = kConvLow + kConvP8;               // unreduced
inline constexpr int64_t kConvOutReduced = kBarrettBound + kConvP8;  // low part Barrett-reduced
static_assert(negacyclic_sum_bound(8, 2 * kConvIn, kMultiplier) <= kInt32);
static_assert(kConvLow <= kInt16 && kConvOut == 17836 && kConvOutReduced == 7749);

// out position b = sum_a in position a * w_((b - a) mod 16), position a read
// from row In[a] and written to row Out[b], rows Stride elements apart.
// Reduced: the output within 7749, else within 17836.
template <const RowOrder &In, const RowOrder &Out, int Stride, bool Reduced>
BIGXSMALL_INLINE void table_convolution(int16_t *out, const int16_t *in, const int16_t *tw, const int16_t *twc,
                                        const int16_t *c) {
  const Modulus m = modulus(c);
  i16x16 x[16];
#pragma GCC unroll 16
  for (int a = 0; a < 16; ++a) x[a] = load16(in + Stride * In[a]);
  const Residues16 r = split16<kConvIn>(x, m);

  Residues16 p;
  p.r1p = mont(r.r1p, load16(tw), load16(twc), m);
  p.r1m = mont(r.r1m, load16(tw + 16), load16(twc + 16), m);
  i16x16 w[8];
#pragma GCC unroll 8
  for (int i = 0; i < 2; ++i) w[i] = load16(tw + 16 * (2 + i));
  negacyclic_product<2, true>(p.r2, r.r2, w, m);
#pragma GCC unroll 8
  for (int i = 0; i < 4; ++i) w[i] = load16(tw + 16 * (4 + i));
  negacyclic_product<4, true>(p.r4, r.r4, w, m);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) w[i] = load16(tw + 16 * (8 + i));
  negacyclic_product<8, true>(p.r8, r.r8, w, m);

  i16x16 y[16];
  combine16<Reduced>(y, p, m);
#pragma GCC unroll 16
  for (int b = 0; b < 16; ++b) store16(out + Stride * Out[b], y[b]);
}

}  // namespace sntrup::bigxsmall

#endif
