/* A program of a user of the installed library: C99 against the installed
   headers, linked through the CMake package or pkg-config.  It runs one key
   exchange, with the key pair read from two files (PUBLIC SECRET) or made by
   the library's key generation when no file is named (built with
   CONSUMER_KEYGEN=1), and checks the seeded encapsulation.  Status 0 and one line on success. */
#include <stdio.h>
#include <string.h>

#include <sntrup761avx/sntrup761.h>

#ifndef CONSUMER_KEYGEN
#define CONSUMER_KEYGEN 0
#endif

static int read_exactly(const char *path, unsigned char *buf, size_t n) {
  FILE *f = fopen(path, "rb");
  size_t got;
  int extra;
  if (!f) return -1;
  got = fread(buf, 1, n, f);
  extra = fgetc(f);
  fclose(f);
  return got == n && extra == EOF ? 0 : -1;
}

int main(int argc, char **argv) {
  unsigned char pk[SNTRUP761_PUBLICKEYBYTES], sk[SNTRUP761_SECRETKEYBYTES];
  unsigned char ct[SNTRUP761_CIPHERTEXTBYTES], ct2[SNTRUP761_CIPHERTEXTBYTES];
  unsigned char k[SNTRUP761_BYTES], k2[SNTRUP761_BYTES], k3[SNTRUP761_BYTES];
  unsigned char seed[SNTRUP761_SEEDBYTES];
  int i;

  if (!sntrup761avx_cpu_supported()) {
    fprintf(stderr, "consumer: processor lacks %s\n", sntrup761avx_cpu_missing());
    return 1;
  }
  if (argc == 3) {
    if (read_exactly(argv[1], pk, sizeof pk) != 0 || read_exactly(argv[2], sk, sizeof sk) != 0) {
      fprintf(stderr, "consumer: cannot read the key pair\n");
      return 1;
    }
  } else {
#if CONSUMER_KEYGEN
    if (sntrup761_keypair(pk, sk) != 0) return 1;
#else
    fprintf(stderr, "consumer: no key pair named, and built without key generation\n");
    return 1;
#endif
  }

  if (sntrup761_enc(ct, k, pk) != 0 || sntrup761_dec(k2, ct, sk) != 0) return 2;
  if (memcmp(k, k2, sizeof k) != 0) {
    fprintf(stderr, "consumer: the session keys differ\n");
    return 3;
  }
  for (i = 0; i < (int)sizeof seed; ++i) seed[i] = (unsigned char)(3 * i + 1);
  if (sntrup761_enc_derand(ct, k, pk, seed) != 0 || sntrup761_enc_derand(ct2, k2, pk, seed) != 0) return 4;
  if (memcmp(ct, ct2, sizeof ct) != 0 || memcmp(k, k2, sizeof k) != 0) {
    fprintf(stderr, "consumer: the seeded encapsulation is not a function of its seed\n");
    return 5;
  }
  if (sntrup761_dec(k3, ct, sk) != 0 || memcmp(k3, k, sizeof k) != 0) return 6;
  printf("key exchange through the installed library: the session keys agree\n");
  return 0;
}
