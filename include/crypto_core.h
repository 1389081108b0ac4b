/* Ring and small-polynomial cores of sntrup761. */
#ifndef SNTRUP761AVX_CRYPTO_CORE_H
#define SNTRUP761AVX_CRYPTO_CORE_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every core: (out, in, key, const) -> 0.  Cores that do not use key or
   const ignore them (null pointers are fine there). */
#define CRYPTO_CORE_DECLARE(name) \
  CRYPTO_EXTERN int name(unsigned char *out, const unsigned char *in, const unsigned char *key, const unsigned char *c)

/* crypto_core_multsntrup761_avx800_constbranchindex: in*key in Rq: Rq761 bytes times a Small761 key */
#define crypto_core_multsntrup761_avx800_constbranchindex_OUTPUTBYTES 1522
#define crypto_core_multsntrup761_avx800_constbranchindex_INPUTBYTES 1522
#define crypto_core_multsntrup761_avx800_constbranchindex_KEYBYTES 761
#define crypto_core_multsntrup761_avx800_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex);
/* The same product in 6 KB of stack instead of 10.5 KB, 3-4 % slower (one prime at a time) */
CRYPTO_CORE_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_lowstack);
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_lowstack);

/* crypto_core_multsntrup761_avx_timingleaks: the same product, big-by-small transform; timing depends on data */
#define crypto_core_multsntrup761_avx_timingleaks_OUTPUTBYTES 1522
#define crypto_core_multsntrup761_avx_timingleaks_INPUTBYTES 1522
#define crypto_core_multsntrup761_avx_timingleaks_KEYBYTES 761
#define crypto_core_multsntrup761_avx_timingleaks_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_multsntrup761_avx_timingleaks);
/* The same product with 3 KB less stack: in is a buffer of CRYPTO_CORE_MULTSNTRUP761_CONSUMING_BYTES
   (3072 = 1536 int16), aligned to 32, whose first 1522 hold the Rq operand; the product works in it and
   leaves it overwritten; out may be in, and key may lie in the buffer beyond the operand (from byte 1522 on) */
#define CRYPTO_CORE_MULTSNTRUP761_CONSUMING_BYTES 3072
CRYPTO_EXTERN int crypto_core_multsntrup761_avx_timingleaks_consuming(unsigned char *out, unsigned char *in,
                                                                      const unsigned char *key, const unsigned char *c);
CRYPTO_EXTERN int crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming(unsigned char *out,
                                                                                           unsigned char *in,
                                                                                           const unsigned char *key,
                                                                                           const unsigned char *c);

/* crypto_core_invsntrup761_jumpdivsteps_constbranchindex: Rq761 bytes of 1/(3*in) in Rq, then a flag byte: 0 invertible, 0xFF not */
#define crypto_core_invsntrup761_jumpdivsteps_constbranchindex_OUTPUTBYTES 1523
#define crypto_core_invsntrup761_jumpdivsteps_constbranchindex_INPUTBYTES 761
#define crypto_core_invsntrup761_jumpdivsteps_constbranchindex_KEYBYTES 0
#define crypto_core_invsntrup761_jumpdivsteps_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_invsntrup761_jumpdivsteps_constbranchindex);

/* crypto_core_mult3sntrup761_avx2unsigned_constbranchindex: in*key in R3 */
#define crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_OUTPUTBYTES 761
#define crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_INPUTBYTES 761
#define crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_KEYBYTES 761
#define crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex);
/* The same product with 2.7 KB less stack: key is a buffer of CRYPTO_CORE_MULT3SNTRUP761_CONSUMING_BYTES
   (2752 = the two 768-byte factors, then the refined kernel's scratch below), aligned to 32, whose first 761
   hold the key; the product works in it and leaves it overwritten; out may be in, and in may lie in the
   buffer from byte 1536 on */
#define CRYPTO_CORE_MULT3SNTRUP761_CONSUMING_BYTES 2752
CRYPTO_EXTERN int crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_consuming(unsigned char *out,
                                                                                     const unsigned char *in,
                                                                                     unsigned char *key,
                                                                                     const unsigned char *c);

/* crypto_core_inv3sntrup761_avx_constbranchindex: 1/in in R3, then a flag byte: 0 invertible, 0xFF not */
#define crypto_core_inv3sntrup761_avx_constbranchindex_OUTPUTBYTES 762
#define crypto_core_inv3sntrup761_avx_constbranchindex_INPUTBYTES 761
#define crypto_core_inv3sntrup761_avx_constbranchindex_KEYBYTES 0
#define crypto_core_inv3sntrup761_avx_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_inv3sntrup761_avx_constbranchindex);

/* crypto_core_scale3sntrup761_avx_constbranchindex: 3*in in Rq */
#define crypto_core_scale3sntrup761_avx_constbranchindex_OUTPUTBYTES 1522
#define crypto_core_scale3sntrup761_avx_constbranchindex_INPUTBYTES 1522
#define crypto_core_scale3sntrup761_avx_constbranchindex_KEYBYTES 0
#define crypto_core_scale3sntrup761_avx_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_scale3sntrup761_avx_constbranchindex);

/* crypto_core_weightsntrup761_avx_constbranchindex: number of nonzero coefficients, int16 little-endian */
#define crypto_core_weightsntrup761_avx_constbranchindex_OUTPUTBYTES 2
#define crypto_core_weightsntrup761_avx_constbranchindex_INPUTBYTES 761
#define crypto_core_weightsntrup761_avx_constbranchindex_KEYBYTES 0
#define crypto_core_weightsntrup761_avx_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_weightsntrup761_avx_constbranchindex);

/* crypto_core_wforcesntrup761_ref2_constbranchindex: in when its weight is 286, else the fixed polynomial of weight 286 */
#define crypto_core_wforcesntrup761_ref2_constbranchindex_OUTPUTBYTES 761
#define crypto_core_wforcesntrup761_ref2_constbranchindex_INPUTBYTES 761
#define crypto_core_wforcesntrup761_ref2_constbranchindex_KEYBYTES 0
#define crypto_core_wforcesntrup761_ref2_constbranchindex_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_core_wforcesntrup761_ref2_constbranchindex);

/* The private instances through which each KEM build reaches its cores. */
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_OUTPUTBYTES 1522
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_INPUTBYTES 1522
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_KEYBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_OUTPUTBYTES 1523
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_OUTPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_KEYBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761);
CRYPTO_EXTERN int crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_consuming(unsigned char *out,
    const unsigned char *in, unsigned char *key, const unsigned char *c);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761_OUTPUTBYTES 762
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_scale3sntrup761_OUTPUTBYTES 1522
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_scale3sntrup761_INPUTBYTES 1522
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_scale3sntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_scale3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_scale3sntrup761);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_weightsntrup761_OUTPUTBYTES 2
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_weightsntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_weightsntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_weightsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_weightsntrup761);
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_wforcesntrup761_OUTPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_wforcesntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_wforcesntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_core_wforcesntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_wforcesntrup761);

#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_OUTPUTBYTES 1522
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_INPUTBYTES 1522
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_KEYBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_OUTPUTBYTES 1523
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_OUTPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_KEYBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761);
CRYPTO_EXTERN int crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_consuming(unsigned char *out,
    const unsigned char *in, unsigned char *key, const unsigned char *c);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_inv3sntrup761_OUTPUTBYTES 762
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_inv3sntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_inv3sntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_inv3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_inv3sntrup761);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_scale3sntrup761_OUTPUTBYTES 1522
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_scale3sntrup761_INPUTBYTES 1522
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_scale3sntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_scale3sntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_scale3sntrup761);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_weightsntrup761_OUTPUTBYTES 2
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_weightsntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_weightsntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_weightsntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_weightsntrup761);
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761_OUTPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761_INPUTBYTES 761
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761_KEYBYTES 0
#define crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761_CONSTBYTES 0
CRYPTO_CORE_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761);


/* Helpers the ring products export beside the cores (their own units call
   them; the tests and the speed tool do too). */

/* The R3 product's full products over Z/3, one coefficient per byte (0, 1, 2):
   out = a * b with 2n output bytes, the last 0.  The refined 768 kernel needs
   a[767] = b[767] = 0. */
#define CRYPTO_CORE_MULT3_KERNEL_DECLARE(name) \
  CRYPTO_EXTERN void name(unsigned char *out, const unsigned char *a, const unsigned char *b)
CRYPTO_CORE_MULT3_KERNEL_DECLARE(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_32x32);
CRYPTO_CORE_MULT3_KERNEL_DECLARE(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3);
CRYPTO_CORE_MULT3_KERNEL_DECLARE(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3);
/* The refined 768 kernel with two of its partial products in scratch (CRYPTO_CORE_MULT3_768_SCRATCH_BYTES,
   aligned to 32, overlapping none of out, a and b) instead of its own stack frame. */
#define CRYPTO_CORE_MULT3_768_SCRATCH_BYTES 1216
CRYPTO_EXTERN void crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3_scratch(
    unsigned char *out, const unsigned char *a, const unsigned char *b, unsigned char *scratch);

/* The Rq-by-small product's 512-point transforms, in place on n consecutive
   polynomials of 512 int16, and its cyclic products modulo one prime (the
   length-1536 convolution of f and g, both of 768 coefficients, in the
   layout of Good's permutation). */
#define CRYPTO_CORE_NTT_DECLARE(name) CRYPTO_EXTERN void name(int16_t *f, int n)
#define CRYPTO_CORE_CYCLIC_DECLARE(name) CRYPTO_EXTERN void name(int16_t *h, const int16_t *f, const int16_t *g)
CRYPTO_CORE_NTT_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681);
CRYPTO_CORE_NTT_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753);
CRYPTO_CORE_NTT_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681);
CRYPTO_CORE_NTT_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753);
CRYPTO_CORE_NTT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_ntt512_7681);
CRYPTO_CORE_NTT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_ntt512_10753);
CRYPTO_CORE_NTT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_invntt512_7681);
CRYPTO_CORE_NTT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_invntt512_10753);
CRYPTO_CORE_CYCLIC_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_7681);
CRYPTO_CORE_CYCLIC_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_10753);

/* The Rq-by-small product through the 765-point transform modulo 4591: out =
   a * b on 768 int16 (761 coefficients |a[i]| <= 4591, 32-byte aligned; out
   centred, zero at 761..767; out may be a), and on the byte images of the
   product above (any int16 accepted; out may be in). */
#define CRYPTO_CORE_TIMES_SMALL_DECLARE(name) \
  CRYPTO_EXTERN void name(int16_t *out, const int16_t *a, const unsigned char *b)
#define CRYPTO_CORE_TIMES_SMALL_BYTES_DECLARE(name) \
  CRYPTO_EXTERN void name(unsigned char *out, const unsigned char *in, const unsigned char *key)
CRYPTO_CORE_TIMES_SMALL_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765);
CRYPTO_CORE_TIMES_SMALL_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765);
CRYPTO_CORE_TIMES_SMALL_BYTES_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes);
CRYPTO_CORE_TIMES_SMALL_BYTES_DECLARE(
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765_bytes);

/* h = g / (3 f) in Rq through the reciprocal of the same compilation and
   that product (f: 761 signed bytes |.| <= 1; g: 761 key bytes; h: 768
   int16, 32-byte aligned, centred, zero at 761..767); returns 0, or -1
   when 3 f is not invertible. */
#define CRYPTO_CORE_RECIP3_TIMES_SMALL_DECLARE(name) \
  CRYPTO_EXTERN int name(int16_t *h, const unsigned char *f, const unsigned char *g)
CRYPTO_CORE_RECIP3_TIMES_SMALL_DECLARE(crypto_core_multsntrup761_avx800_constbranchindex_rq_recip3_times_small765);
CRYPTO_CORE_RECIP3_TIMES_SMALL_DECLARE(
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765);

#ifdef __cplusplus
}
#endif

#endif
