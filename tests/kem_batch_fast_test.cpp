// Batch key generation on the fast random-byte source: its counters move as
// for n successive keypair calls (one call per attempt at g, one for f, one
// for rho per key; 3044, 3044 and 191 bytes), and the keys it makes are
// distinct and work.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "randombytes.h"
#include "sntrup761.h"

namespace {

struct Counters {
  uint64_t calls, bytes;
};

template <class Fn>
Counters counted(Fn fn) {
  const uint64_t calls = randombytes_calls, bytes = randombytes_bytes;
  fn();
  return {randombytes_calls - calls, randombytes_bytes - bytes};
}

// calls = attempts at g + 2 per key, bytes = 3044 per attempt and per f, 191 per rho.
void expect_keypair_draws(const Counters &c, uint64_t n) {
  EXPECT_GE(c.calls, 3 * n);
  EXPECT_EQ(c.bytes, 3044 * (c.calls - n) + 191 * n);
}

TEST(KemBatchFast, CountersMoveAsForSuccessiveKeypairCalls) {
  constexpr uint64_t n = 33;
  std::vector<unsigned char> pk(n * SNTRUP761_PUBLICKEYBYTES), sk(n * SNTRUP761_SECRETKEYBYTES);
  expect_keypair_draws(counted([&] {
    for (uint64_t i = 0; i < n; ++i)
      sntrup761_keypair(pk.data() + i * SNTRUP761_PUBLICKEYBYTES, sk.data() + i * SNTRUP761_SECRETKEYBYTES);
  }), n);
  expect_keypair_draws(counted([&] { EXPECT_EQ(sntrup761_keypair_batch(pk.data(), sk.data(), n), 0); }), n);
  const Counters none = counted([&] { EXPECT_EQ(sntrup761_keypair_batch(pk.data(), sk.data(), 0), 0); });
  EXPECT_EQ(none.calls, 0u);
  EXPECT_EQ(none.bytes, 0u);

  std::set<std::string> distinct;
  for (uint64_t i = 0; i < n; ++i) {
    const unsigned char *pki = pk.data() + i * SNTRUP761_PUBLICKEYBYTES;
    distinct.emplace(reinterpret_cast<const char *>(pki), SNTRUP761_PUBLICKEYBYTES);
    unsigned char c[SNTRUP761_CIPHERTEXTBYTES], k[SNTRUP761_BYTES], k2[SNTRUP761_BYTES];
    ASSERT_EQ(sntrup761_enc(c, k, pki), 0);
    ASSERT_EQ(sntrup761_dec(k2, c, sk.data() + i * SNTRUP761_SECRETKEYBYTES), 0);
    EXPECT_EQ(std::memcmp(k, k2, sizeof k), 0) << "key " << i;
  }
  EXPECT_EQ(distinct.size(), n);
}

}  // namespace
