// SHA-512 of arbitrary messages, in every build, against OpenSSL.  The
// first byte's two low bits add that many times 65536 bytes to the
// message, which is the rest of the input tiled to its length, so that
// messages cross the block function's 64 KiB chunks.
#include <openssl/evp.h>

#include "crypto_hash.h"
#include "fuzz.h"

FUZZ_TARGET {
  using HashFn = int (*)(unsigned char *, const unsigned char *, unsigned long long);
  static const HashFn hashes[] = {crypto_hash_sha512_blocksplusavx_constbranchindex,
                                  crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512,
                                  crypto_kem_sntrup761_avx_timingleaks_crypto_hash_sha512};
  fuzz::Reader in(data, size);
  const unsigned extra = in.integer<uint8_t>() & 3;
  const std::vector<uint8_t> rest = in.rest();
  const std::vector<uint8_t> m = extra ? fuzz::tiled(rest, rest.size() + extra * 65536) : rest;

  unsigned char expected[64];
  unsigned int n = 0;
  FUZZ_CHECK(EVP_Digest(m.data(), m.size(), expected, &n, EVP_sha512(), nullptr) == 1 && n == 64);
  for (HashFn hash : hashes) {
    unsigned char d[64];
    FUZZ_CHECK(hash(d, m.data(), m.size()) == 0);
    FUZZ_CHECK(std::memcmp(d, expected, 64) == 0);
  }
  return 0;
}
