/* Deterministic generators: (output, new key, key) -> 0. */
#ifndef SNTRUP761AVX_CRYPTO_RNG_H
#define SNTRUP761AVX_CRYPTO_RNG_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_RNG_DECLARE(name) \
  CRYPTO_EXTERN int name(unsigned char *r, unsigned char *n, const unsigned char *g)

/* crypto_rng_aes256_ref_constbranchindex: 736 bytes and a new key from AES-256 in counter mode */
#define crypto_rng_aes256_ref_constbranchindex_KEYBYTES 32
#define crypto_rng_aes256_ref_constbranchindex_OUTPUTBYTES 736
CRYPTO_RNG_DECLARE(crypto_rng_aes256_ref_constbranchindex);
/* count outputs into r, r + 736, ... and, when tail is not null, one more into
   tail: the same as that many calls in turn, the last key into newkey (which
   may be key's buffer). */
CRYPTO_EXTERN void crypto_rng_aes256_ref_constbranchindex_outputs(unsigned char *r, unsigned long long count, unsigned char *tail, unsigned char *newkey, const unsigned char *key);

/* crypto_rng_chacha20_ref_constbranchindex: 736 bytes and a new key from ChaCha20 */
#define crypto_rng_chacha20_ref_constbranchindex_KEYBYTES 32
#define crypto_rng_chacha20_ref_constbranchindex_OUTPUTBYTES 736
CRYPTO_RNG_DECLARE(crypto_rng_chacha20_ref_constbranchindex);


#ifdef __cplusplus
}
#endif

#endif
