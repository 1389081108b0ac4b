// The reciprocal's transforms, in place on reps polynomials stored back to
// back (stride 512 or 768 int16); reps <= 0 does nothing.  Arrays need not
// be aligned.
//
// 512 points modulo 7681, 10753, 12289 (roots 7146, 4894, 2401 of order
// 512): ntt512_256_p takes 256 coefficients (|.| <= 4590) in the first half
// and does not read the second; output k is a(w^E(k)) for the evaluation
// order E (ntt_tables.h, order512), |.| < 2p.  invntt512_p is its exact
// inverse, for any int16 input; outputs |.| < 2p.
//
// 768 points modulo 769, 7681, 10753 (roots 11, 169, 676 of order 768):
// output 256 j + k is a(w^(3 F(k) + j)) (order768), |.| < 2p, for inputs
// |.| <= 4590; ntt768_512_p reads 512 coefficients, ntt768_256_p 256.
// invntt768_p returns 768 times the coefficients (unnormalised), for any
// int16 input.  pointwise768_p: a <- a b 2^-16 modulo p elementwise
// (|a b| <= 2^30: |out| <= |a b|/2^16 + (p+1)/2).
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_H

#include <cstdint>

#include "common/crypto_namespace.h"

extern "C" {
void CRYPTO_NAMESPACE(ntt512_256_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt512_256_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt512_256_12289)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt512_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt512_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt512_12289)(int16_t *x, int reps);

// Forms for the product layer, one polynomial, from src into x (no copy
// into place first): the forward transforms of the coefficients at a, the
// 512-point inverse of y times a residue factor modulo p (any int16; the
// layer's reconstruction factor taken here instead of in a pass of its
// own), the 768-point inverse of y times f = (M/p)^-1 2^16 / 768 mod p
// (ntt_tables.h crt_factor768), |.| <= 3 (p/2 + p/4 + 1).
void CRYPTO_NAMESPACE(ntt512_256_from_7681)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt512_256_from_10753)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt512_256_from_12289)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(invntt512_times_7681)(int16_t *x, const int16_t *y, int16_t factor);
void CRYPTO_NAMESPACE(invntt512_times_10753)(int16_t *x, const int16_t *y, int16_t factor);
void CRYPTO_NAMESPACE(invntt512_times_12289)(int16_t *x, const int16_t *y, int16_t factor);
void CRYPTO_NAMESPACE(ntt768_768_from_769)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_768_from_7681)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_768_from_10753)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_512_from_769)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_512_from_7681)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_512_from_10753)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_256_from_769)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_256_from_7681)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(ntt768_256_from_10753)(int16_t *x, const int16_t *a);
void CRYPTO_NAMESPACE(invntt768_crt_769)(int16_t *x, const int16_t *y);
void CRYPTO_NAMESPACE(invntt768_crt_7681)(int16_t *x, const int16_t *y);
void CRYPTO_NAMESPACE(invntt768_crt_10753)(int16_t *x, const int16_t *y);

void CRYPTO_NAMESPACE(ntt768_769)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_512_769)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_512_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_512_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_256_769)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_256_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(ntt768_256_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt768_769)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt768_7681)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(invntt768_10753)(int16_t *x, int reps);
void CRYPTO_NAMESPACE(pointwise768_769)(int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(pointwise768_7681)(int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(pointwise768_10753)(int16_t *a, const int16_t *b);
}

#endif
