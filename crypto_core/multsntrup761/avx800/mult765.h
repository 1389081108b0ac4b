// The product in Rq = Z/4591[x]/(x^761 - x - 1) by a small polynomial
// through the 765-point transform modulo 4591 (dft765.h), in constant time.
//
// rq_times_small765(out, a, b): out = a * b in Rq.
//   a: 768 int16, 32-byte aligned; a[0..760] the coefficients, each
//      |a[i]| <= 4591; a[761..767] are read but ignored.
//   b: 761 bytes, each by its two low bits (00 -> 0, 01 -> 1, 10 -> 0,
//      11 -> -1, common/small_key.h).
//   out: 768 int16, 32-byte aligned: out[0..760] the centred coefficients
//      (|.| <= 2295), out[761..767] = 0.  out may be a.
// rq_times_small765_bytes(out, in, key): the same product on the byte
//   images of crypto_core_multsntrup761: in and out 761 little-endian
//   int16 (any int16 accepted, reduced first), key 761 bytes; out may be
//   in; no alignment asked.  It gives the same bytes as the NTT product.
// rq_recip3_times_small765(h, f, g): h = g / (3 f) in Rq, through the Rq
//   reciprocal of the same compilation (its rq_recip3), whose last values
//   spare the product one transform.  f: 761 signed bytes (|.| <= 1, read
//   as integers, as rq_recip3 reads them); g: 761 bytes as b above;
//   h: 768 int16, 32-byte aligned, out's form above.  Returns rq_recip3's
//   flag: 0 when 3 f is invertible, -1 otherwise (then h is whatever the
//   computation leaves).
#ifndef SNTRUP_MULTSNTRUP761_AVX800_MULT765_H
#define SNTRUP_MULTSNTRUP761_AVX800_MULT765_H

#include <cstdint>

#include "common/crypto_namespace.h"

extern "C" {
void CRYPTO_NAMESPACE(rq_times_small765)(int16_t *out, const int16_t *a, const unsigned char *b);
void CRYPTO_NAMESPACE(rq_times_small765_bytes)(unsigned char *out, const unsigned char *in, const unsigned char *key);
int CRYPTO_NAMESPACE(rq_recip3_times_small765)(int16_t *h, const unsigned char *f, const unsigned char *g);
}

#endif
