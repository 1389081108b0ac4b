/* The sntrup761 key-encapsulation mechanism in both namespaces.

   keypair and enc draw their randomness from randombytes.  keypair_derand
   and enc_derand compute the same function of a 32-byte seed instead: every
   byte that the randombytes path would draw, in the same sizes and the same
   order, is taken in order from the keystream of AES-256 in counter mode
   (crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex, crypto_stream.h)
   with the seed as key and the all-zero 16-byte nonce as the first counter
   block, each further block incrementing it as a 128-bit big-endian number.
   The first draw takes keystream bytes 0..n1-1, the next continues at n1,
   and so on.  The draws are:
     enc:     one of 3044 bytes (761 little-endian words for the short r);
     keypair: 3044 bytes per attempt at an invertible g, then 3044 bytes for
              f, then the 191 bytes of rho.
   keypair_batch(pk, sk, n) writes n key pairs, public keys one after
   another at pk (n * PUBLICKEYBYTES bytes) and secret keys at sk (n *
   SECRETKEYBYTES): exactly the pairs that n successive keypair calls make,
   with the same randombytes calls, of the same sizes, in the same order,
   decided key by key; only the arithmetic is shared among the keys.  n = 0
   writes nothing.  While the call runs, both arrays hold secret
   intermediate values: read them only after it has returned.
   keypair_batch_derand(pk, sk, n, seed) draws the same way from one
   keystream of the seed for the whole batch: key 0 starts at keystream
   byte 0 and key i + 1 where key i ends, so that n = 1 equals
   keypair_derand.
   The seeded calls keep no state between calls and touch no global state:
   they are reentrant, and the same seed always gives the same result.  The
   seed is a secret as strong as the key pair or session key it yields: use
   32 uniformly random bytes, and one seed for one call only. */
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
extern int crypto_kem_sntrup761_avx_constbranchindex_keypair_batch(unsigned char *pk, unsigned char *sk, unsigned long long n);
extern int crypto_kem_sntrup761_avx_constbranchindex_enc(unsigned char *c, unsigned char *k, const unsigned char *pk);
extern int crypto_kem_sntrup761_avx_constbranchindex_dec(unsigned char *k, const unsigned char *c, const unsigned char *sk);
#define crypto_kem_sntrup761_avx_constbranchindex_SEEDBYTES 32
extern int crypto_kem_sntrup761_avx_constbranchindex_keypair_derand(unsigned char *pk, unsigned char *sk, const unsigned char *seed);
extern int crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand(unsigned char *pk, unsigned char *sk, unsigned long long n, const unsigned char *seed);
extern int crypto_kem_sntrup761_avx_constbranchindex_enc_derand(unsigned char *c, unsigned char *k, const unsigned char *pk, const unsigned char *seed);

/* crypto_kem_sntrup761_avx_timingleaks: sntrup761, timing may depend on data */
#define crypto_kem_sntrup761_avx_timingleaks_PUBLICKEYBYTES 1158
#define crypto_kem_sntrup761_avx_timingleaks_SECRETKEYBYTES 1763
#define crypto_kem_sntrup761_avx_timingleaks_CIPHERTEXTBYTES 1039
#define crypto_kem_sntrup761_avx_timingleaks_BYTES 32
extern int crypto_kem_sntrup761_avx_timingleaks_keypair(unsigned char *pk, unsigned char *sk);
extern int crypto_kem_sntrup761_avx_timingleaks_keypair_batch(unsigned char *pk, unsigned char *sk, unsigned long long n);
extern int crypto_kem_sntrup761_avx_timingleaks_enc(unsigned char *c, unsigned char *k, const unsigned char *pk);
extern int crypto_kem_sntrup761_avx_timingleaks_dec(unsigned char *k, const unsigned char *c, const unsigned char *sk);
#define crypto_kem_sntrup761_avx_timingleaks_SEEDBYTES 32
extern int crypto_kem_sntrup761_avx_timingleaks_keypair_derand(unsigned char *pk, unsigned char *sk, const unsigned char *seed);
extern int crypto_kem_sntrup761_avx_timingleaks_keypair_batch_derand(unsigned char *pk, unsigned char *sk, unsigned long long n, const unsigned char *seed);
extern int crypto_kem_sntrup761_avx_timingleaks_enc_derand(unsigned char *c, unsigned char *k, const unsigned char *pk, const unsigned char *seed);


#ifdef __cplusplus
}
#endif

#endif
