// Seeded key generation from arbitrary seeds (the first 32 input bytes,
// zero-filled when short), in both namespaces: the key pair of the scalar
// model's key generation fed the seed's keystream, and no call of
// randombytes.  The model's reciprocals are slow: this target runs a few
// inputs a second.
#include "crypto_kem.h"
#include "fuzz.h"
#include "seeded.h"

FUZZ_TARGET {
  fuzz::Reader in(data, size);
  uint8_t seed[32];
  in.bytes(seed, sizeof seed);

  fuzz::SeededStream stream(seed);
  reference::PublicKey expected_pk;
  reference::SecretKey expected_sk;
  reference::keypair(expected_pk, expected_sk, stream.source());

  for (auto keypair : {crypto_kem_sntrup761_avx_constbranchindex_keypair_derand,
                       crypto_kem_sntrup761_avx_timingleaks_keypair_derand}) {
    reference::PublicKey pk;
    reference::SecretKey sk;
    fuzz::randombytes_called = false;
    FUZZ_CHECK(keypair(pk.data(), sk.data(), seed) == 0);
    FUZZ_CHECK(!fuzz::randombytes_called);
    FUZZ_CHECK(pk == expected_pk);
    FUZZ_CHECK(sk == expected_sk);
  }
  return 0;
}
