/* Constant-time comparison: (x, y) -> 0 when equal, -1 otherwise. */
#ifndef SNTRUP761AVX_CRYPTO_VERIFY_H
#define SNTRUP761AVX_CRYPTO_VERIFY_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_VERIFY_DECLARE(name) \
  CRYPTO_EXTERN int name(const unsigned char *x, const unsigned char *y)

/* crypto_verify_1039_avx_constbranchindex: two arrays of 1039 bytes */
#define crypto_verify_1039_avx_constbranchindex_BYTES 1039
CRYPTO_VERIFY_DECLARE(crypto_verify_1039_avx_constbranchindex);

/* The private instances of the KEM builds. */
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039_BYTES 1039
CRYPTO_VERIFY_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039);

#define crypto_kem_sntrup761_avx_timingleaks_crypto_verify_1039_BYTES 1039
CRYPTO_VERIFY_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_verify_1039);


#ifdef __cplusplus
}
#endif

#endif
