/* The sntrup761 key-encapsulation mechanism in both namespaces. */
#ifndef SNTRUP761AVX_CRYPTO_KEM_H
#define SNTRUP761AVX_CRYPTO_KEM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* crypto_kem_sntrup761_avx_constbranchindex: sntrup761, no secret-dependent branch or address */
#define crypto_kem_sntrup761_avx_constbranchindex_PUBLICKEYBYTES 1158
#define crypto_kem_sntrup761_avx_constbranchindex_SECRETKEYBYTES 1763
#define crypto_kem_sntrup761_avx_constbranchindex_CIPHERTEXTBYTES 1039
#define crypto_kem_sntrup761_avx_constbranchindex_BYTES 32
extern int crypto_kem_sntrup761_avx_constbranchindex_keypair(unsigned char *pk, unsigned char *sk);
extern int crypto_kem_sntrup761_avx_constbranchindex_enc(unsigned char *c, unsigned char *k, const unsigned char *pk);
extern int crypto_kem_sntrup761_avx_constbranchindex_dec(unsigned char *k, const unsigned char *c, const unsigned char *sk);

/* crypto_kem_sntrup761_avx_timingleaks: sntrup761, timing may depend on data */
#define crypto_kem_sntrup761_avx_timingleaks_PUBLICKEYBYTES 1158
#define crypto_kem_sntrup761_avx_timingleaks_SECRETKEYBYTES 1763
#define crypto_kem_sntrup761_avx_timingleaks_CIPHERTEXTBYTES 1039
#define crypto_kem_sntrup761_avx_timingleaks_BYTES 32
extern int crypto_kem_sntrup761_avx_timingleaks_keypair(unsigned char *pk, unsigned char *sk);
extern int crypto_kem_sntrup761_avx_timingleaks_enc(unsigned char *c, unsigned char *k, const unsigned char *pk);
extern int crypto_kem_sntrup761_avx_timingleaks_dec(unsigned char *k, const unsigned char *c, const unsigned char *sk);


#ifdef __cplusplus
}
#endif

#endif
