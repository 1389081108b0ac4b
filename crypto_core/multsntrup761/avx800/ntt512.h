// The 512-point transforms modulo 7681 and 10753 of the NTT product, on
// batches of n polynomials of 512 int16 stored back to back, in place.
//
// Forward: element k of the result is congruent to sum_j f_j w^(e(k) j),
// w the root of order 512 of the table, e the evaluation order.  Inverse:
// the inverse transform times 512.  Inputs |f| <= 2295 (forward), <= 5800
// (inverse); outputs are unreduced int16 representatives.  n <= 0 does
// nothing; the array need not be aligned.
#ifndef SNTRUP_MULTSNTRUP761_AVX800_NTT512_H
#define SNTRUP_MULTSNTRUP761_AVX800_NTT512_H

#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/barrett4591.h"
#include "common/modular.h"

namespace sntrup::ntt {

// The operand bound of the cyclic products below: the largest magnitude a
// Barrett reduction modulo 4591 leaves over every int16.
constexpr int kOperandBound = modular::kBarrett4591Range;
static_assert(kOperandBound == 2881);

}  // namespace sntrup::ntt

extern "C" {
void CRYPTO_NAMESPACE(ntt512_7681)(int16_t *f, int n);
void CRYPTO_NAMESPACE(ntt512_10753)(int16_t *f, int n);
void CRYPTO_NAMESPACE(invntt512_7681)(int16_t *f, int n);
void CRYPTO_NAMESPACE(invntt512_10753)(int16_t *f, int n);

// The cyclic product modulo q of f and g (768 coefficients each, |.| <=
// kOperandBound), modulo x^1536 - 1 and times 2^-7, in Good's blocks at
// area[0..1535]: element i of the product is at (i mod 3) * 512 + i mod 512.
// area holds 6 * 512 int16 of working space; f may lie in its second half
// (area[1536..3071]), which the transforms of g overwrite.  The _in_area
// forms take g at area[2304..3071], f in area[1536..2303] or outside the
// area.
void CRYPTO_NAMESPACE(cyclic_product_7681)(int16_t *area, const int16_t *f, const int16_t *g);
void CRYPTO_NAMESPACE(cyclic_product_10753)(int16_t *area, const int16_t *f, const int16_t *g);
void CRYPTO_NAMESPACE(cyclic_product_in_area_7681)(int16_t *area, const int16_t *f);
void CRYPTO_NAMESPACE(cyclic_product_in_area_10753)(int16_t *area, const int16_t *f);
}

#endif
