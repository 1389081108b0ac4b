// Lane masks by residue modulo 3 for Good's permutation of a 1536-point
// product into three 512-point blocks: element i lives in block i mod 3 at
// position i mod 512.
#ifndef SNTRUP_MULTSNTRUP761_AVX800_RESIDUE_MASKS_H
#define SNTRUP_MULTSNTRUP761_AVX800_RESIDUE_MASKS_H

#include <cstdint>

#include "common/vector16.h"

namespace sntrup::good {

// m[r][k] selects the lanes l with r + l = k (mod 3): in a vector whose
// first element has index = r (mod 3), the lanes of the elements = k.
struct alignas(32) ResidueMasks {
  int16_t m[3][3][16];
};

constexpr ResidueMasks make_residue_masks() {
  ResidueMasks t{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 16; ++l) t.m[r][k][l] = int16_t((r + l) % 3 == k ? -1 : 0);
  return t;
}
inline constexpr ResidueMasks kResidueMasks = make_residue_masks();
static_assert(kResidueMasks.m[0][0][3] == -1 && kResidueMasks.m[1][2][1] == -1 && kResidueMasks.m[2][0][1] == -1 &&
              kResidueMasks.m[2][2][0] == -1 && kResidueMasks.m[0][1][0] == 0);

// b in the lanes a residue mask sets, a elsewhere: select() written as the
// blend itself.  GCC rewrites the blend intrinsic as a choice by the sign of
// each byte and, not knowing the mask's bytes come in equal pairs, computes
// that sign again with a comparison before every blend (in the reordering
// loops, a third more vector instructions than the blends themselves).
[[gnu::always_inline]] inline i16x16 choose(i16x16 mask, i16x16 a, i16x16 b) {
  i16x16 r;
  asm("vpblendvb %[m], %[b], %[a], %[r]" : [r] "=x"(r.v) : [a] "x"(a.v), [b] "x"(b.v), [m] "x"(mask.v));
  return r;
}

// The three masks of a vector, m[k] selecting its lanes of residue k,
// starting with the vector at element 0.  Since 16 = 1 (mod 3), lane l of
// the next vector has the residue lane l + 1 has here: next() rotates.
// The masks stay in registers, indexed only by constants.
struct RotatingMasks {
  i16x16 m[3];
  [[gnu::always_inline]] RotatingMasks()
      : m{load16(kResidueMasks.m[0][0]), load16(kResidueMasks.m[0][1]), load16(kResidueMasks.m[0][2])} {}
  [[gnu::always_inline]] void next() {
    i16x16 last = m[2];
    m[2] = m[1];
    m[1] = m[0];
    m[0] = last;
  }
};

}  // namespace sntrup::good

#endif
