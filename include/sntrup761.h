/* sntrup761 for protocol code: short names bound to the build with no
   secret-dependent branch or memory address.

     unsigned char pk[SNTRUP761_PUBLICKEYBYTES], sk[SNTRUP761_SECRETKEYBYTES];
     unsigned char ct[SNTRUP761_CIPHERTEXTBYTES], k[SNTRUP761_BYTES];
     sntrup761_keypair(pk, sk);
     sntrup761_enc(ct, k, pk);    // k: the session key
     sntrup761_dec(k, ct, sk);    // the same k, or a pseudo-random one for a forged ct
     // n key pairs at once (a pool of ephemeral keys): pks[n][PUBLICKEYBYTES],
     // sks[n][SECRETKEYBYTES], the pairs of n sntrup761_keypair calls
     sntrup761_keypair_batch(&pks[0][0], &sks[0][0], n);

   Link with -lsntrup761avx -lrandombytes_fast -lsntrup761avx -lcrypto_declassify, or with
   the shared library. */
#ifndef SNTRUP761AVX_SNTRUP761_H
#define SNTRUP761AVX_SNTRUP761_H

#include "crypto_kem.h"

#define SNTRUP761_PUBLICKEYBYTES crypto_kem_sntrup761_avx_constbranchindex_PUBLICKEYBYTES
#define SNTRUP761_SECRETKEYBYTES crypto_kem_sntrup761_avx_constbranchindex_SECRETKEYBYTES
#define SNTRUP761_CIPHERTEXTBYTES crypto_kem_sntrup761_avx_constbranchindex_CIPHERTEXTBYTES
#define SNTRUP761_BYTES crypto_kem_sntrup761_avx_constbranchindex_BYTES
#define SNTRUP761_SEEDBYTES crypto_kem_sntrup761_avx_constbranchindex_SEEDBYTES

#define sntrup761_keypair crypto_kem_sntrup761_avx_constbranchindex_keypair
#define sntrup761_keypair_batch crypto_kem_sntrup761_avx_constbranchindex_keypair_batch
#define sntrup761_enc crypto_kem_sntrup761_avx_constbranchindex_enc
#define sntrup761_dec crypto_kem_sntrup761_avx_constbranchindex_dec

/* The same functions of a 32-byte seed instead of randombytes (the
   expansion is described in crypto_kem.h): for reproducible runs and for
   callers that bring their own random source. */
#define sntrup761_keypair_derand crypto_kem_sntrup761_avx_constbranchindex_keypair_derand
#define sntrup761_keypair_batch_derand crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand
#define sntrup761_enc_derand crypto_kem_sntrup761_avx_constbranchindex_enc_derand

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when this processor and operating system run the library: the
   processor has AVX2, BMI2, AES-NI and the other instructions of the
   library's target (AVX, FMA, BMI1, LZCNT, MOVBE, F16C, POPCNT, SSE4.2), and
   the operating system saves the 256-bit register state (OSXSAVE, XGETBV);
   0 otherwise.  It is compiled for the baseline x86-64 and runs on any
   processor: call it before anything else of the library, which would
   otherwise end the program with an illegal instruction. */
extern int sntrup761avx_cpu_supported(void);

/* The name of the first thing sntrup761avx_cpu_supported found missing
   ("AVX2", "BMI2", "AES-NI", ...), a static string; NULL when it finds none. */
extern const char *sntrup761avx_cpu_missing(void);

#ifdef __cplusplus
}
#endif

#endif
