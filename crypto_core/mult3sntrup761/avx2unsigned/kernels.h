// Full products of polynomials over Z/3, one coefficient per byte (values
// 0, 1, 2; 2 stands for -1), without reduction modulo any polynomial.  A
// product of two n-coefficient factors is written as 2n bytes, the last 0,
// every byte fully reduced to 0..2.
#ifndef SNTRUP_CRYPTO_CORE_MULT3SNTRUP761_AVX2UNSIGNED_KERNELS_H
#define SNTRUP_CRYPTO_CORE_MULT3SNTRUP761_AVX2UNSIGNED_KERNELS_H

#include "common/crypto_namespace.h"

#define mult3_32x32 CRYPTO_NAMESPACE(mult3_32x32)
#define mult3_768_refined_karatsuba3 CRYPTO_NAMESPACE(mult3_768_refined_karatsuba3)
#define mult3_768_refined_karatsuba3_scratch CRYPTO_NAMESPACE(mult3_768_refined_karatsuba3_scratch)
#define mult3_768_karatsuba3 CRYPTO_NAMESPACE(mult3_768_karatsuba3)

extern "C" {
// out[0..63] = a[0..31] * b[0..31].  Unaligned arrays are fine.
void mult3_32x32(unsigned char *out, const unsigned char *a, const unsigned char *b);
// out[0..1535] = a[0..767] * b[0..767], provided a[767] = b[767] = 0.
// out may be a or b, or overlap both: the factors are read before out is
// written.  Unaligned arrays are fine.
void mult3_768_refined_karatsuba3(unsigned char *out, const unsigned char *a, const unsigned char *b);
// The same with two of its partial products in scratch (1216 bytes, aligned
// to 32, overlapping none of out, a and b) instead of its own frame.
void mult3_768_refined_karatsuba3_scratch(unsigned char *out, const unsigned char *a, const unsigned char *b,
                                          unsigned char *scratch);
// out[0..1535] = a[0..767] * b[0..767] for any factors; out may be a (or b).
void mult3_768_karatsuba3(unsigned char *out, const unsigned char *a, const unsigned char *b);
}

#endif
