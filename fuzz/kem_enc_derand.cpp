// Seeded encapsulation of arbitrary public-key bytes and seeds, in both
// namespaces: the ciphertext and session key of the scalar model's
// encapsulation fed the seed's keystream, and no call of randombytes.  The
// input is the public key, then the seed, zero-filled when short.
#include "crypto_kem.h"
#include "fuzz.h"
#include "seeded.h"

FUZZ_TARGET {
  fuzz::Reader in(data, size);
  reference::PublicKey pk;
  uint8_t seed[32];
  in.bytes(pk.data(), pk.size());
  in.bytes(seed, sizeof seed);

  fuzz::SeededStream stream(seed);
  reference::Ciphertext expected_c;
  reference::SessionKey expected_k;
  reference::enc(expected_c, expected_k, pk, stream.source());

  for (auto enc : {crypto_kem_sntrup761_avx_constbranchindex_enc_derand,
                   crypto_kem_sntrup761_avx_timingleaks_enc_derand}) {
    reference::Ciphertext c;
    reference::SessionKey k;
    fuzz::randombytes_called = false;
    FUZZ_CHECK(enc(c.data(), k.data(), pk.data(), seed) == 0);
    FUZZ_CHECK(!fuzz::randombytes_called);
    FUZZ_CHECK(c == expected_c);
    FUZZ_CHECK(k == expected_k);
  }
  return 0;
}
