/* SHA-512 block function: (state, message, length) -> length mod 128. */
#ifndef SNTRUP761AVX_CRYPTO_HASHBLOCKS_H
#define SNTRUP761AVX_CRYPTO_HASHBLOCKS_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_HASHBLOCKS_DECLARE(name) \
  CRYPTO_EXTERN int name(unsigned char *statebytes, const unsigned char *in, unsigned long long inlen)

/* crypto_hashblocks_sha512_avx2_constbranchindex: compresses every whole 128-byte block into the big-endian state */
#define crypto_hashblocks_sha512_avx2_constbranchindex_STATEBYTES 64
#define crypto_hashblocks_sha512_avx2_constbranchindex_BLOCKBYTES 128
CRYPTO_HASHBLOCKS_DECLARE(crypto_hashblocks_sha512_avx2_constbranchindex);

/* The private instances of the KEM builds. */
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_hashblocks_sha512_STATEBYTES 64
#define crypto_kem_sntrup761_avx_constbranchindex_crypto_hashblocks_sha512_BLOCKBYTES 128
CRYPTO_HASHBLOCKS_DECLARE(crypto_kem_sntrup761_avx_constbranchindex_crypto_hashblocks_sha512);

#define crypto_kem_sntrup761_avx_timingleaks_crypto_hashblocks_sha512_STATEBYTES 64
#define crypto_kem_sntrup761_avx_timingleaks_crypto_hashblocks_sha512_BLOCKBYTES 128
CRYPTO_HASHBLOCKS_DECLARE(crypto_kem_sntrup761_avx_timingleaks_crypto_hashblocks_sha512);


#ifdef __cplusplus
}
#endif

#endif
