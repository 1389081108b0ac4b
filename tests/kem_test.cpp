// The KEM against the scalar model of the whole scheme: encapsulation byte
// for byte, decapsulation of valid and of rejected ciphertexts, the draws of
// random bytes, and no use of the heap.
//
// The suite links the known random-byte source; its hook records every
// buffer it fills, so the model can be fed exactly the bytes the library drew.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "crypto_kem.h"
#include "randombytes.h"
#include "reference/kem.h"

namespace {

using reference::Ciphertext;
using reference::PublicKey;
using reference::SecretKey;
using reference::SessionKey;

std::vector<std::vector<uint8_t>> &draws() {
  static std::vector<std::vector<uint8_t>> recorded;
  return recorded;
}
bool recording = true;

}  // namespace

extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (recording) draws().emplace_back(x, x + xlen);
}

// Counting allocations: every heap allocation of the process passes through
// here.  (The sanitizer build brings its own allocator; there the test is skipped.)
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
namespace {
volatile long allocations = 0;
}
extern "C" void *malloc(size_t n) {
  allocations = allocations + 1;
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
  allocations = allocations + 1;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
  allocations = allocations + 1;
  return __libc_realloc(p, n);
}
#endif

namespace {

struct KeyPair {
  PublicKey pk;
  SecretKey sk;
};

// Key pairs of the model, from a seeded generator (the library's key
// generation is not built yet).
KeyPair model_keypair(uint64_t seed) {
  std::mt19937_64 g(seed);
  KeyPair kp;
  reference::keypair(kp.pk, kp.sk, [&](uint8_t *b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(g());
  });
  return kp;
}

const KeyPair &keypair(int i) {
  static const KeyPair pairs[] = {model_keypair(1), model_keypair(2), model_keypair(3)};
  return pairs[i];
}

// Replays recorded draws to the model, each request checked against the recorded length.
reference::RandomSource replay(const std::vector<std::vector<uint8_t>> &recorded) {
  auto next = std::make_shared<size_t>(0);
  return [&recorded, next](uint8_t *b, size_t n) {
    ASSERT_LT(*next, recorded.size());
    ASSERT_EQ(recorded[*next].size(), n);
    std::memcpy(b, recorded[*next].data(), n);
    ++*next;
  };
}

struct Encapsulation {
  Ciphertext c;
  SessionKey k;
};

Encapsulation enc(const PublicKey &pk) {
  Encapsulation e;
  EXPECT_EQ(crypto_kem_sntrup761_avx_constbranchindex_enc(e.c.data(), e.k.data(), pk.data()), 0);
  return e;
}

SessionKey dec(const Ciphertext &c, const SecretKey &sk) {
  SessionKey k;
  EXPECT_EQ(crypto_kem_sntrup761_avx_constbranchindex_dec(k.data(), c.data(), sk.data()), 0);
  return k;
}

// The bit positions flipped in the rejection tests: a spread over the
// rounded polynomial and the whole confirmation, both ends included.
std::vector<size_t> flipped_bits() {
  std::vector<size_t> bits;
  for (size_t bit = 0; bit < 8 * reference::kRoundedBytes; bit += 97) bits.push_back(bit);
  for (size_t bit = 8 * reference::kRoundedBytes; bit < 8 * reference::kCiphertextBytes; bit += 5) bits.push_back(bit);
  bits.push_back(8 * reference::kRoundedBytes - 1);
  bits.push_back(8 * reference::kCiphertextBytes - 1);
  return bits;
}

// First: it relies on the known source starting fresh (CTest runs every test
// in a process of its own, and a plain run of the suite runs this one first).
TEST(KemChecksum, KnownSourceExchangesArePinned) {
  std::vector<uint8_t> transcript;
  for (int i = 0; i < 24; ++i) {
    const KeyPair &kp = keypair(i % 3);
    Encapsulation e = enc(kp.pk);
    Ciphertext bad = e.c;
    bad[size_t(i * 41) % bad.size()] ^= uint8_t(1 << (i % 8));
    SessionKey accepted = dec(e.c, kp.sk), rejected = dec(bad, kp.sk);
    ASSERT_EQ(accepted, e.k);
    transcript.insert(transcript.end(), e.c.begin(), e.c.end());
    transcript.insert(transcript.end(), e.k.begin(), e.k.end());
    transcript.insert(transcript.end(), rejected.begin(), rejected.end());
  }
  unsigned char digest[64];
  SHA512(transcript.data(), transcript.size(), digest);
  std::string hex;
  for (int i = 0; i < 16; ++i) hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
  EXPECT_EQ(hex, "431b7019db80b967e1e66625c1a30eec");
}

TEST(Kem, EncapsulationEqualsTheModelAndDecapsulates) {
  for (int pair = 0; pair < 3; ++pair) {
    const KeyPair &kp = keypair(pair);
    for (int round = 0; round < 4; ++round) {
      draws().clear();
      Encapsulation e = enc(kp.pk);
      ASSERT_EQ(draws().size(), 1u);
      Ciphertext c;
      SessionKey k;
      reference::enc(c, k, kp.pk, replay(draws()));
      ASSERT_EQ(e.c, c) << "pair " << pair << " round " << round;
      ASSERT_EQ(e.k, k);
      ASSERT_EQ(dec(e.c, kp.sk), e.k);
    }
  }
}

TEST(Kem, ExtremeShortPolynomialsEncapsulateLikeTheModel) {
  // Random words all zero give 286 coefficients -1 then zeros; all ones give zeros then 286 of +1.
  const KeyPair &kp = keypair(0);
  for (uint8_t fill : {0x00, 0xFF}) {
    std::array<uint32_t, reference::kP> words;
    words.fill(fill ? 0xFFFFFFFFu : 0u);
    reference::Small r = reference::short_from_words(words);
    for (int i = 0; i < reference::kP; ++i) {
      const int expected = fill ? (i < reference::kP - reference::kW ? 0 : 1) : (i < reference::kW ? -1 : 0);
      ASSERT_EQ(r[i], expected) << "coefficient " << i;
    }
    Ciphertext c;
    SessionKey k;
    reference::enc_with(c, k, kp.pk, r);
    // The library's ciphertext for the same r decapsulates under the model and the library alike.
    SessionKey model_k;
    reference::dec(model_k, c, kp.sk);
    EXPECT_EQ(model_k, k);
    EXPECT_EQ(dec(c, kp.sk), k) << int(fill);
  }
}

TEST(Kem, FlippedBitsAreRejectedWithTheRhoKey) {
  const KeyPair &kp = keypair(1);
  Encapsulation e = enc(kp.pk);
  for (size_t bit : flipped_bits()) {
    Ciphertext bad = e.c;
    bad[bit / 8] ^= uint8_t(1 << (bit % 8));
    SessionKey k = dec(bad, kp.sk);
    ASSERT_NE(k, e.k) << "bit " << bit;
    ASSERT_EQ(k, reference::rejection_key(bad, kp.sk)) << "bit " << bit;
    SessionKey model_k;
    reference::dec(model_k, bad, kp.sk);
    ASSERT_EQ(k, model_k) << "bit " << bit;
  }
}

TEST(Kem, RejectionKeysAreStableAndDependOnRhoOnly) {
  const KeyPair &kp = keypair(2);
  Encapsulation e = enc(kp.pk);
  Ciphertext bad1 = e.c, bad2 = e.c;
  bad1[0] ^= 1;
  bad2[1038] ^= 0x80;
  SessionKey k1 = dec(bad1, kp.sk);
  EXPECT_EQ(dec(bad1, kp.sk), k1);
  EXPECT_NE(dec(bad2, kp.sk), k1);

  SecretKey other_rho = kp.sk;
  other_rho[reference::kSkRho + 17] ^= 0x40;
  EXPECT_EQ(dec(e.c, other_rho), e.k);
  EXPECT_NE(dec(bad1, other_rho), k1);
  EXPECT_EQ(dec(bad1, other_rho), reference::rejection_key(bad1, other_rho));
}

TEST(Kem, NonCanonicalCiphertextIsRejected) {
  // 0xFF in the top digit bytes is not a canonical encoding: it decodes to
  // some polynomial, whose re-encryption cannot reproduce these bytes.
  const KeyPair &kp = keypair(0);
  Encapsulation e = enc(kp.pk);
  Ciphertext bad = e.c;
  bad[reference::kRoundedBytes - 1] = 0xFF;
  bad[reference::kRoundedBytes - 2] = 0xFF;
  EXPECT_EQ(dec(bad, kp.sk), reference::rejection_key(bad, kp.sk));
}

TEST(Kem, DrawsOneBlockOfWordsPerEncapsulationAndNoneInDecapsulation) {
  const KeyPair &kp = keypair(0);
  draws().clear();
  Encapsulation e = enc(kp.pk);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].size(), reference::kRandomWordBytes);
  draws().clear();
  dec(e.c, kp.sk);
  Ciphertext bad = e.c;
  bad[3] ^= 4;
  dec(bad, kp.sk);
  EXPECT_TRUE(draws().empty());
}

TEST(Kem, ModelSecretKeyHoldsItsFields) {
  const KeyPair &kp = keypair(0);
  EXPECT_TRUE(std::equal(kp.pk.begin(), kp.pk.end(), kp.sk.begin() + reference::kSkPublicKey));
  reference::Hash h = reference::hash_prefixed(4, kp.pk.data(), kp.pk.size());
  EXPECT_TRUE(std::equal(h.begin(), h.end(), kp.sk.begin() + reference::kSkPkHash));
  reference::SmallBytes f_bytes;
  std::copy_n(kp.sk.begin() + reference::kSkF, reference::kSmallBytes, f_bytes.begin());
  EXPECT_EQ(reference::weight(reference::decode_761x3(f_bytes)), reference::kW);
}

TEST(Kem, NoHeapAllocation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";
#else
  const KeyPair &kp = keypair(0);
  Encapsulation e;
  SessionKey k;
  recording = false;  // the hook's copies would be the test's own allocations
  long before = allocations;
  crypto_kem_sntrup761_avx_constbranchindex_enc(e.c.data(), e.k.data(), kp.pk.data());
  EXPECT_EQ(allocations - before, 0);
  before = allocations;
  crypto_kem_sntrup761_avx_constbranchindex_dec(k.data(), e.c.data(), kp.sk.data());
  EXPECT_EQ(allocations - before, 0);
  recording = true;
  // The counter sees allocations at all (through a volatile pointer, as an
  // unused allocation may be elided).
  before = allocations;
  void *volatile p = std::malloc(16);
  std::free(p);
  EXPECT_EQ(allocations - before, 1);
#endif
}

}  // namespace
