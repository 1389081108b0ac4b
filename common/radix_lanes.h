// The 16-lane vectors as lanes of the radix steps (common/radix.h): the
// operations the steps use beyond common/vector16.h.
#ifndef SNTRUP_COMMON_RADIX_LANES_H
#define SNTRUP_COMMON_RADIX_LANES_H

#include <immintrin.h>

#include <cstdint>

#include "common/radix.h"
#include "common/vector16.h"

namespace sntrup::radix {

template <>
[[gnu::always_inline]] inline i16x16 splat<i16x16>(int16_t c) {
  return broadcast16(c);
}

// Shift left, bits shifted out of the lane lost.
template <int n>
[[gnu::always_inline]] inline i16x16 shift_left(i16x16 a) {
  static_assert(0 <= n && n < 16);
  return {_mm256_slli_epi16(a.v, n)};
}

}  // namespace sntrup::radix

#endif
