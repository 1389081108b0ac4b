// Seeded batch key generation from arbitrary seeds (the first 32 input
// bytes, zero-filled when short) and batch sizes n = 0..3 (the next byte
// modulo 4), in both namespaces: the n key pairs that the scalar model's
// key generation makes one after another from the seed's one keystream,
// and no call of randombytes.  The model's reciprocals are slow: this
// target runs a few inputs a second.
#include <algorithm>
#include <vector>

#include "crypto_kem.h"
#include "fuzz.h"
#include "seeded.h"

namespace {

constexpr unsigned kMaxKeys = 3;
constexpr size_t kPk = sizeof(reference::PublicKey), kSk = sizeof(reference::SecretKey);

}  // namespace

FUZZ_TARGET {
  fuzz::Reader in(data, size);
  uint8_t seed[32];
  in.bytes(seed, sizeof seed);
  const unsigned n = in.integer<uint8_t>() % (kMaxKeys + 1);

  fuzz::SeededStream stream(seed);
  std::vector<reference::PublicKey> expected_pk(n);
  std::vector<reference::SecretKey> expected_sk(n);
  for (unsigned i = 0; i < n; ++i) reference::keypair(expected_pk[i], expected_sk[i], stream.source());

  for (auto batch : {crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand,
                     crypto_kem_sntrup761_avx_timingleaks_keypair_batch_derand}) {
    // One key pair more than the batch, filled with a pattern that must survive.
    std::vector<uint8_t> pk((n + 1) * kPk, 0xA5), sk((n + 1) * kSk, 0x5A);
    fuzz::randombytes_called = false;
    FUZZ_CHECK(batch(pk.data(), sk.data(), n, seed) == 0);
    FUZZ_CHECK(!fuzz::randombytes_called);
    for (unsigned i = 0; i < n; ++i) {
      FUZZ_CHECK(std::equal(expected_pk[i].begin(), expected_pk[i].end(), pk.begin() + i * kPk));
      FUZZ_CHECK(std::equal(expected_sk[i].begin(), expected_sk[i].end(), sk.begin() + i * kSk));
    }
    for (size_t k = n * kPk; k < pk.size(); ++k) FUZZ_CHECK(pk[k] == 0xA5);
    for (size_t k = n * kSk; k < sk.size(); ++k) FUZZ_CHECK(sk[k] == 0x5A);
  }
  return 0;
}
