// Decapsulation of arbitrary ciphertext and secret-key bytes, in both
// namespaces: the session key equals the scalar model's, and the call
// returns 0.  The input is the
// ciphertext, then the secret key, zero-filled when short.
#include "crypto_kem.h"
#include "fuzz.h"
#include "reference/kem.h"

FUZZ_TARGET {
  fuzz::Reader in(data, size);
  reference::Ciphertext c;
  reference::SecretKey sk;
  in.bytes(c.data(), c.size());
  in.bytes(sk.data(), sk.size());

  reference::SessionKey expected;
  reference::dec(expected, c, sk);

  for (auto dec : {crypto_kem_sntrup761_avx_constbranchindex_dec, crypto_kem_sntrup761_avx_timingleaks_dec}) {
    unsigned char k[32];
    FUZZ_CHECK(dec(k, c.data(), sk.data()) == 0);
    FUZZ_CHECK(std::memcmp(k, expected.data(), sizeof k) == 0);
  }
  return 0;
}
