// The NTT product layer of the reciprocal: exact products (and sums of two
// products) of polynomials modulo 4591 through transforms modulo three
// primes and the Chinese remainder theorem.
//
// A set is three transformed arrays: 3 x 512 int16 (primes 7681, 10753,
// 12289) or 3 x 768 int16 (769, 7681, 10753).  Operands have |.| <= 4590
// and up to 256 coefficients (512-point sets; products of two 256s) or 256
// and 512 (768-point sets); results are centred, -2295..2295.  768-point
// sets also take operands of 768 coefficients (prepare768): a product is
// then the one modulo x^768 - 1, exact while no coefficient of a sum of two
// products exceeds that of two 256-by-512 products of 4590s, which holds for
// centred operands.  Arrays are 32-byte aligned.
//
// prepare: an operand into a set (the slots above the operand are not
// read).  mul: out = a b 2^-16 pointwise (out may alias a or b).  add: out =
// a + b, one centring step; inputs are products (mul outputs), so that a
// set holds one product or a sum of two.  mul2_add: out = add(mul(a, b),
// mul(c, d)), the same values in one pass (out may alias any input).
// mul_matrix: (a, b) <- (mul2_add(a, u, b, v), mul2_add(a, q, b, r)) in one
// pass: the matrix (u, v; q, r) of sets times the column (a, b), or, with
// the entries passed as u, q, v, r, the row (a, b) times that matrix.
// finale: the polynomial (512 or 768 coefficients, centred) of such a set;
// the set is not modified.  finale_in_place: the same polynomial, with the
// set as its scratch (overwritten; out may be the set's first array).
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
void CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                              const int16_t *d);
void CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v,
                                                const int16_t *q, const int16_t *r);
void CRYPTO_NAMESPACE(polymul_ntt512_finale)(int16_t *out, const int16_t *set);
void CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(int16_t *out, int16_t *set);
void CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt768_mul)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt768_add)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                              const int16_t *d);
void CRYPTO_NAMESPACE(polymul_ntt768_768_prepare)(int16_t *set, const int16_t *a);
void CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v,
                                                const int16_t *q, const int16_t *r);
void CRYPTO_NAMESPACE(polymul_ntt768_finale)(int16_t *out, const int16_t *set);
void CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(int16_t *out, int16_t *set);
void CRYPTO_NAMESPACE(crt768)(int16_t *x);
}

#endif
