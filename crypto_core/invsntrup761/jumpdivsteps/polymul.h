// The NTT product layer of the reciprocal: exact products (and sums of two
// products) of polynomials modulo 4591 through transforms modulo three
// primes and the Chinese remainder theorem.
//
// A set is three transformed arrays: 3 x 512 int16 (primes 7681, 10753,
// 12289) or 3 x 768 int16 (769, 7681, 10753).  Operands have |.| <= 4590
// and up to 256 coefficients (512-point sets; products of two 256s) or 256
// and 512 (768-point sets); results are centred, -2295..2295.  Arrays are
// 32-byte aligned.
//
// prepare: an operand into a set (the slots above the operand are not
// read).  mul: out = a b 2^-16 pointwise (out may alias a or b).  add: out =
// a + b, one centring step; inputs are products (mul outputs), so that a
// set holds one product or a sum of two.  finale: the polynomial (512 or
// 768 coefficients, centred) of such a set; the set is not modified.
// crt768: in place on an inverse-transformed 768-point set, the values
// modulo 4591 (not yet centred) into its first array.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_POLYMUL_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_POLYMUL_H

#include <cstdint>

#include "common/crypto_namespace.h"

extern "C" {
void CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt512_mul)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt512_add)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt512_finale)(int16_t *out, const int16_t *set);
void CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt768_mul)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt768_add)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt768_finale)(int16_t *out, const int16_t *set);
void CRYPTO_NAMESPACE(crt768)(int16_t *x);
}

#endif
