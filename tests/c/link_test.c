/* A C99 program against the public headers, linked by the C driver with the
   archives alone: any reference to the C++ runtime fails the link. */
#include <stdio.h>
#include <string.h>

#include "cpucycles.h"
#include "crypto_core.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "crypto_hash.h"
#include "crypto_hashblocks.h"
#include "crypto_kem.h"
#include "crypto_rng.h"
#include "crypto_sort.h"
#include "crypto_stream.h"
#include "crypto_verify.h"
#include "randombytes.h"
#include "crypto_declassify.h"
#include "sntrup761.h"

int main(void) {
  unsigned char x[crypto_decode_761xint16_little_constbranchindex_STRBYTES];
  unsigned char y[sizeof x];
  int16_t v[crypto_decode_761xint16_little_constbranchindex_ITEMS];
  unsigned char s[crypto_encode_761xint16_little_constbranchindex_STRBYTES];
  long long t0, t1;
  int i;

  /* The processor check, compiled for the baseline, links from both forms of the library. */
  if (sntrup761avx_cpu_supported() != 1 || sntrup761avx_cpu_missing() != NULL) return 7;

  for (i = 0; i < (int)sizeof x; ++i) x[i] = y[i] = (unsigned char)(i * 7);
  y[crypto_verify_1039_avx_constbranchindex_BYTES] ^= 1; /* beyond the compared bytes */
  if (crypto_verify_1039_avx_constbranchindex(x, y) != 0) return 1;
  y[1038] ^= 1;
  if (crypto_verify_1039_avx_constbranchindex(x, y) != -1) return 2;

  crypto_decode_761xint16_little_constbranchindex(v, x);
  crypto_encode_761xint16_little_constbranchindex(s, v);
  if (memcmp(s, x, sizeof s) != 0) return 3;

  t0 = cpucycles_amd64cpuinfo();
  t1 = cpucycles_amd64cpuinfo();
  if (t1 < t0) return 4;

  /* The random-byte archive reaches back into the main archive for its generator. */
  randombytes(x, 3044 > sizeof x ? sizeof x : 3044);

  /* The KEM takes any 1158 bytes as a public key; decapsulation always returns 0. */
  {
    unsigned char pk[SNTRUP761_PUBLICKEYBYTES], sk[SNTRUP761_SECRETKEYBYTES];
    unsigned char ct[SNTRUP761_CIPHERTEXTBYTES], k[SNTRUP761_BYTES];
    memset(pk, 7, sizeof pk);
    memset(sk, 3, sizeof sk);
    if (sntrup761_enc(ct, k, pk) != 0) return 5;
    if (sntrup761_dec(k, ct, sk) != 0) return 6;
  }
  printf("C program linked without the C++ runtime\n");
  return 0;
}
