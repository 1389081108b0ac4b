// Reduction modulo 4591 of the 32-bit products of the reciprocal's scalar
// steps, without a division or a branch.
#ifndef SNTRUP_INVSNTRUP761_WIDE_REDUCE_H
#define SNTRUP_INVSNTRUP761_WIDE_REDUCE_H

#include <cstdint>

namespace sntrup::invsntrup761 {

inline constexpr int32_t kQ = 4591;

// wide_reduce: the representative of x modulo 4591 in -2295..2295, for
// |x| <= 2295^2 (a product of two centred values).  228/2^20 and 58470/2^28
// approximate 1/4591: the first step leaves t within -9180..13771 (about
// -2q..3q), the rounded second one centres it.  (A test checks every x in
// range.)
constexpr int32_t wide_reduce(int32_t x) {
  const int32_t t = x - kQ * ((228 * x) >> 20);
  return t - kQ * ((58470 * t + (1 << 27)) >> 28);
}

static_assert(wide_reduce(2295 * 2295) == 1148 && wide_reduce(-2295 * 2295) == -1148 && 2295 * 2295 % kQ == 1148);
static_assert(wide_reduce(2295) == 2295 && wide_reduce(2296) == -2295 && wide_reduce(0) == 0);

}  // namespace sntrup::invsntrup761

#endif
