// What the reciprocal's driver and its updates share: the sizes, the layout
// of a jump's record, and the centring of sums modulo q.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_RECIP_COMMON_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_RECIP_COMMON_H

#include <cstdint>

#include "common/barrett4591.h"
#include "common/vector16.h"
#include "wide_reduce.h"

namespace sntrup::recip_driver {

constexpr int kP = 761;
constexpr int kQ = invsntrup761::kQ;
constexpr int kHalf = (kQ - 1) / 2;  // 2295: the centred range
constexpr int kN = 256;              // divsteps of a full jump, coefficients of a record entry
constexpr int kSteps = 2 * kP - 1;   // 1521

// A record of a jump of n steps: u, v, q, r, then f and g after the jump,
// n coefficients each.
enum Entry { kU = 0, kV = 1, kQe = 2, kR = 3, kF = 4, kG = 5 };
constexpr int kRecord = 6 * kN;
constexpr int entry(Entry e, int n = kN) { return e * n; }

[[gnu::always_inline]] inline i16x16 vq() { return broadcast16(int16_t(kQ)); }

// centre: x - q*sign(x) when |x| > 2295.  in: |x| <= 6886, out: |x| <= 2295.
[[gnu::always_inline]] inline i16x16 centre(i16x16 x) {
  const i16x16 half = broadcast16(kHalf);
  x = x - (mask_negative(half - x) & vq());
  return x + (mask_negative(x + half) & vq());
}

// The input range of centre, checked on its scalar form (the same two
// conditional steps): every |x| <= kCentreInput lands centred and congruent.
constexpr int kCentreInput = kQ + kHalf;
constexpr bool centre_covers(int bound) {
  for (int x = -bound; x <= bound; ++x) {
    int r = x > kHalf ? x - kQ : x;
    r = r < -kHalf ? r + kQ : r;
    if (r < -kHalf || r > kHalf || (x - r) % kQ != 0) return false;
  }
  return true;
}
static_assert(kCentreInput == 6886 && centre_covers(kCentreInput));
// The sums centre is given: a centred value plus a Barrett-7 value (a
// record's entries, the carries).
static_assert(kHalf + modular::kBarrett4591Range <= kCentreInput);

}  // namespace sntrup::recip_driver

#endif
