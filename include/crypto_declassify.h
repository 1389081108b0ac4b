/* Marks bytes derived from secrets as public, for timing checkers.  The
   bytes are left unchanged. */
#ifndef SNTRUP761AVX_CRYPTO_DECLASSIFY_H
#define SNTRUP761AVX_CRYPTO_DECLASSIFY_H

#ifdef __cplusplus
extern "C" {
#endif

extern void crypto_declassify(void *x, unsigned long long xlen);

#ifdef __cplusplus
}
#endif

#endif
