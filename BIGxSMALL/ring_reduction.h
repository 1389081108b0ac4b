// The last step of the big-by-small product: the 1536 coefficients of
// 1751 f g reduced modulo x^761 - x - 1 and multiplied by 1751^-1.
#ifndef SNTRUP_BIGXSMALL_RING_REDUCTION_H
#define SNTRUP_BIGXSMALL_RING_REDUCTION_H

#include <cstdint>

#include "BIGxSMALL/lanes.h"
#include "common/modular.h"

namespace sntrup::bigxsmall {

inline constexpr int kRingP = 761, kRingPadded = 768;
// 1684 * 2^-16 = 1751^-1 modulo q.
inline constexpr int16_t kUnfactor = 1684;
static_assert(sntrup::modular::companion(kUnfactor, kQ) == -22868);

// h_i within 2*4591 (the product's bound): x^761 = x + 1 gives
// r_0 = h_0 + h_761 and r_i = h_i + h_(i+760) + h_(i+761); deg h <= 1520,
// so one step suffices.  The sums stay within 3*9181, the results
// mont(r, 1684) within 3*9181*1684/2^16 + 2297 < 4591; Centred maps them to
// -2295..2295.  h_0..h_767 are written (h_761..h_767 are not part of the
// result); every read of h_760.. happens before the loop writes h_752..h_767.
inline constexpr int64_t kProductBound = 2 * kQ - 1;
static_assert(3 * kProductBound <= kInt16 && mont_bound(3 * kProductBound, kUnfactor) < kQ);
template <bool Centred>
BIGXSMALL_INLINE void reduce_ring(int16_t *h) {
  const Modulus m = modulus();
  const i16x16 w = sntrup::broadcast16(kUnfactor), wc = sntrup::broadcast16(sntrup::modular::companion(kUnfactor, kQ));
  const i16x16 half_up = sntrup::broadcast16(int16_t((kQ + 1) / 2));
  h[0] = int16_t(h[0] - h[kRingP - 1]);
  for (int i = 0; i < kRingPadded; i += 16) {
    i16x16 v = mont(load16(h + i) + load16(h + i + kRingP - 1) + load16(h + i + kRingP), w, wc, m);
    if (Centred) {
      v = v + (sntrup::mask_negative(v) & m.q);
      v = v - sntrup::andnot(sntrup::mask_negative(v - half_up), m.q);
    }
    store16(h + i, v);
  }
}

}  // namespace sntrup::bigxsmall

#endif
