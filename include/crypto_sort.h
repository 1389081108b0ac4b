/* Constant-time sorting networks: (array, count) sorted in place, ascending. */
#ifndef SNTRUP761AVX_CRYPTO_SORT_H
#define SNTRUP761AVX_CRYPTO_SORT_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_SORT_DECLARE(name) \
  CRYPTO_EXTERN void name(void *x, long long n)

/* crypto_sort_int32_avx2_constbranchindex: n int32 */
CRYPTO_SORT_DECLARE(crypto_sort_int32_avx2_constbranchindex);

/* crypto_sort_uint32_useint32_constbranchindex: n uint32, through the int32 network */
CRYPTO_SORT_DECLARE(crypto_sort_uint32_useint32_constbranchindex);

/* The private instances of the KEM builds. */
CRYPTO_SORT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_int32);
CRYPTO_SORT_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32);

CRYPTO_SORT_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_sort_int32);
CRYPTO_SORT_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_sort_uint32);


#ifdef __cplusplus
}
#endif

#endif
