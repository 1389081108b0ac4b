// The transform-based 768-by-768 products modulo 4591 of the reciprocal in Rq.
#include <cstdint>

#include "speed.h"

// Times whole 768-coefficient products and then the transforms and the small product beneath them.
// The prefix is defined before the header is included so that the header sees it. The product rows
// write to product, while the remaining rows share points, so what one leaves there is what the
// next one finds.
#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/mult768.h"

namespace {

alignas(32) int16_t operands[4][768], product[1536], points[3072];

}  // namespace

SPEED_GROUP(mult768) {
  // The 811 * k offset makes the four operands differ, and the remainder is centred in
  // -2295..2295. At i = 0 the operands start with -2295, -1484, -673 and 138.
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 768; ++i) operands[k][i] = int16_t((i * 1237 + 811 * k) % 4591 - 2295);
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64_2", [] {
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64_2(product, operands[0], operands[1],
                                                                           operands[2], operands[3]);
    speed::keep(product[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64", [] {
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64(product, operands[0], operands[1]);
    speed::keep(product[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_fft48_64", [] {
    // Input and output are separate here, so each call transforms the same operand. The inverse
    // row that follows has no input of its own and works on whatever points holds, which is all
    // zeros if the filters skip this row.
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex_fft48_64(points, operands[0]);
    speed::keep(points[0]);
  });
  // In place call after call: the values leave the bounds, the time does not.
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_unfft48_64_scale64", [] {
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex_unfft48_64_scale64(points);
    speed::keep(points[0]);
  });
  s.measure("crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult64_nega_over4096_x16", [] {
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult64_nega_over4096_x16(points, operands[0],
                                                                                   operands[1]);
    speed::keep(points[0]);
  });
}
