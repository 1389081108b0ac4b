// The 17-point transform without its zero frequency, and its inverse, by
// Rader's algorithm: the generator 3 of the units modulo 17 turns the 16 x
// 16 matrix omega^(n k) into a length-16 cyclic convolution, 16 columns (one
// per lane) at a time.
#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/convolution16.h"
#include "BIGxSMALL/tables.h"

namespace {

namespace bx = sntrup::bigxsmall;
namespace tables = sntrup::bigxsmall::tables;
constexpr int kRowStride = 96;

}  // namespace

// Forward: row n - 1 (n = 1..16) is x_n, position a is x_(3^-a); output
// position b is X_(3^b) = sum_a x_(3^-a) omega^(3^(b-a)).  Output within
// 17836: the next step (the twist of the split) accepts any int16.
extern "C" void BIGxSMALL___asm_rader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw,
                                                  const int16_t *twc, const int16_t *c) {
  bx::table_convolution<tables::kForwardIn, tables::kForwardOut, kRowStride, false>(out, in, tw, twc, c);
}

// Inverse: position a is input row 3^a - 1, output position b row
// 3^-(b+1) - 1, so that output row n - 1 = sum_k in row k - 1 * u(n k).
// Output within 7749, below 2*4591 as the product's result must be.
extern "C" void BIGxSMALL___asm_irader17_truncated(int16_t *out, const int16_t *in, const int16_t *tw,
                                                   const int16_t *twc, const int16_t *c) {
  bx::table_convolution<tables::kInverseIn, tables::kInverseOut, kRowStride, true>(out, in, tw, twc, c);
}

extern "C" void BIGxSMALL____asm_rader17_truncated(int16_t *, const int16_t *, const int16_t *, const int16_t *,
                                                   const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_rader17_truncated")));
extern "C" void BIGxSMALL____asm_irader17_truncated(int16_t *, const int16_t *, const int16_t *, const int16_t *,
                                                    const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_irader17_truncated")));
