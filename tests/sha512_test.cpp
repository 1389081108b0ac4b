// SHA-512: the hash against published digests and two independent
// libraries, the block function against the scalar compression model.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <cryptopp/sha.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_hash.h"
#include "crypto_hashblocks.h"
#include "reference/sha512.h"

namespace {

using Digest = std::array<unsigned char, 64>;
using HashFunction = int (*)(unsigned char *, const unsigned char *, unsigned long long);
using BlocksFunction = int (*)(unsigned char *, const unsigned char *, unsigned long long);

std::vector<unsigned char> random_bytes(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto &b : v) b = static_cast<unsigned char>(rng());
  return v;
}

std::string hex(const unsigned char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

Digest ours(const unsigned char *m, size_t n, HashFunction hash = crypto_hash_sha512_blocksplusavx_constbranchindex) {
  Digest d{};
  EXPECT_EQ(hash(d.data(), m, n), 0);
  return d;
}

Digest openssl_sha512(const unsigned char *m, size_t n) {
  Digest d{};
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(m, n, d.data(), &len, EVP_sha512(), nullptr), 1);
  EXPECT_EQ(len, 64u);
  return d;
}

Digest cryptopp_sha512(const unsigned char *m, size_t n) {
  Digest d{};
  CryptoPP::SHA512().CalculateDigest(d.data(), m, n);
  return d;
}

TEST(Sha512Hash, PublishedDigests) {
  const std::string two_blocks =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
  ASSERT_EQ(two_blocks.size(), 112u);  // 896 bits: the length moves into a second padding block
  const struct {
    std::string message;
    const char *digest;
  } cases[] = {
      {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
           "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {two_blocks, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                   "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {std::string(1000000, 'a'), "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                                  "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  // No message at all: a null pointer with length 0 is the empty message.
  Digest empty = ours(nullptr, 0);
  EXPECT_EQ(hex(empty.data(), empty.size()), cases[0].digest);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message.size());
    const auto *m = reinterpret_cast<const unsigned char *>(c.message.data());
    Digest d = ours(m, c.message.size());
    EXPECT_EQ(hex(d.data(), d.size()), c.digest);
  }
}

// Every tail length, both padding shapes (tail <= 111 and >= 112), block
// counts odd and even, the 64 KiB chunking with a remainder, and inputs at
// every alignment within a 32-byte line.
TEST(Sha512Hash, AgreesWithOpenSslAndCryptoppAtEveryLength) {
  const auto data = random_bytes(300000 + 64, 1);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  lengths.push_back(65536 + 5);
  lengths.push_back(300000);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const unsigned char *m = data.data() + n % 32;
    Digest d = ours(m, n);
    ASSERT_EQ(d, openssl_sha512(m, n));
    ASSERT_EQ(d, cryptopp_sha512(m, n));
  }
}

// The KEM's private instances are the same code under other names.
TEST(Sha512Hash, PrivateInstancesAgreeWithGeneric) {
  const auto data = random_bytes(65536 + 300, 2);
  const auto state0 = random_bytes(64, 3);
  for (size_t n : {0, 65, 111, 112, 127, 128, 129, 192, 256, 300, 1072, 1159, 65536 + 5, 65536 + 300}) {
    SCOPED_TRACE(n);
    Digest d = ours(data.data(), n);
    EXPECT_EQ(ours(data.data(), n, crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512), d);
    EXPECT_EQ(ours(data.data(), n, crypto_kem_sntrup761_avx_timingleaks_crypto_hash_sha512), d);

    auto generic = state0, cbi = state0, tl = state0;
    int r = crypto_hashblocks_sha512_avx2_constbranchindex(generic.data(), data.data(), n);
    EXPECT_EQ(crypto_kem_sntrup761_avx_constbranchindex_crypto_hashblocks_sha512(cbi.data(), data.data(), n), r);
    EXPECT_EQ(crypto_kem_sntrup761_avx_timingleaks_crypto_hashblocks_sha512(tl.data(), data.data(), n), r);
    EXPECT_EQ(cbi, generic);
    EXPECT_EQ(tl, generic);
  }
}

// The expected state after the block function: the model compresses each
// whole block in turn.
std::vector<unsigned char> model_blocks(const unsigned char *state, const unsigned char *m, size_t n) {
  auto words = reference::sha512_state_words(state);
  for (size_t at = 0; at + 128 <= n; at += 128) reference::sha512_compress(words, m + at);
  auto bytes = reference::sha512_state_bytes(words);
  return {bytes.begin(), bytes.end()};
}

TEST(Sha512Blocks, ShortInputReturnsItsLengthAndLeavesStateAlone) {
  const auto data = random_bytes(128, 4);
  const auto state0 = random_bytes(64, 5);
  for (size_t n : {0, 1, 64, 111, 112, 127}) {
    SCOPED_TRACE(n);
    auto state = state0;
    EXPECT_EQ(crypto_hashblocks_sha512_avx2_constbranchindex(state.data(), data.data(), n), int(n));
    EXPECT_EQ(state, state0);
  }
}

// Arbitrary (not initial) states, block counts that take the paired and the
// lone-block paths, and lengths across one and two 64 KiB chunk boundaries.
TEST(Sha512Blocks, CompressesEveryWholeBlockLikeTheModel) {
  const auto data = random_bytes(3 * 65536, 6);
  const size_t lengths[] = {128, 129, 255, 256, 300, 383, 384, 1024 + 48, 65536 - 128, 65536,
                            65536 + 128, 65536 + 300, 2 * 65536 + 3 * 128 + 127, 3 * 65536};
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const auto state0 = random_bytes(64, n);
    auto state = state0;
    const int r = crypto_hashblocks_sha512_avx2_constbranchindex(state.data(), data.data(), n);
    EXPECT_EQ(r, int(n % 128));
    EXPECT_EQ(state, model_blocks(state0.data(), data.data(), n));
  }
  // 300 bytes: two blocks processed, 44 bytes left.
  auto state = random_bytes(64, 7);
  EXPECT_EQ(crypto_hashblocks_sha512_avx2_constbranchindex(state.data(), data.data(), 300), 44);
}

// The model itself: from the initial state, padding "abc" by hand gives the
// published digest, so the comparisons above rest on a checked model.
TEST(Sha512Blocks, ModelGivesPublishedDigest) {
  unsigned char block[128] = {'a', 'b', 'c', 0x80};
  block[127] = 24;  // bit length
  auto state = reference::sha512_initial_state();
  reference::sha512_compress(state, block);
  auto bytes = reference::sha512_state_bytes(state);
  EXPECT_EQ(hex(bytes.data(), bytes.size()),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

}  // namespace
