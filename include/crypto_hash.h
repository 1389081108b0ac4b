/* SHA-512: (digest out, message, length) -> 0. */
#ifndef SNTRUP761AVX_CRYPTO_HASH_H
#define SNTRUP761AVX_CRYPTO_HASH_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_HASH_DECLARE(name) \
  CRYPTO_EXTERN int name(unsigned char *h, const unsigned char *m, unsigned long long mlen)

/* crypto_hash_sha512_blocksplusavx_constbranchindex: the 64-byte SHA-512 digest */
#define crypto_hash_sha512_blocksplusavx_constbranchindex_BYTES 64
CRYPTO_HASH_DECLARE(crypto_hash_sha512_blocksplusavx_constbranchindex);

/* The private instances of the KEM builds. */
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512_BYTES 64
CRYPTO_HASH_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512);

#define crypto_kem_sntrup761_avx_timingleaks_crypto_hash_sha512_BYTES 64
CRYPTO_HASH_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_hash_sha512);


#ifdef __cplusplus
}
#endif

#endif
