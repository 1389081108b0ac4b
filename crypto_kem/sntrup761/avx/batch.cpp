// crypto_kem_sntrup761 keypair_batch: n key pairs, exactly those of n
// successive keypair calls drawing from the same source.
#include "keygen.h"

namespace {

template <class Random>
int keypair_batch(unsigned char *pk, unsigned char *sk, unsigned long long n, Random &random) {
  for (unsigned long long i = 0; i < n; ++i)
    keypair(pk + i * kPublicKeyBytes, sk + i * kSecretKeyBytes, random);
  return 0;
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(keypair_batch)(unsigned char *pk, unsigned char *sk, unsigned long long n) {
  SystemRandom random;
  return keypair_batch(pk, sk, n, random);
}

extern "C" int CRYPTO_NAMESPACE(keypair_batch_derand)(unsigned char *pk, unsigned char *sk, unsigned long long n,
                                                      const unsigned char *seed) {
  SeededRandom random(seed);
  return keypair_batch(pk, sk, n, random);
}
