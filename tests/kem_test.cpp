// The KEM against the scalar model of the whole scheme: key generation and
// encapsulation byte for byte, decapsulation of valid and of rejected
// ciphertexts, the draws of random bytes, and no use of the heap.
//
// The suite links the known random-byte source; its hook records every
// buffer it fills, so the model can be fed exactly the bytes the library
// drew.  The hook can also overwrite the next draws with chosen bytes (the
// buffer is the caller's, handed over as const), which gives key generation
// a g that is not invertible.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto_kem.h"
#include "randombytes.h"
#include "reference/kem.h"
#include "reference/ring.h"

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
// While set, the hook overwrites every buffer the known source has just
// filled with the next bytes of this generator (the buffer is the caller's
// own, writable array): two KEM builds run on one seed then draw the same
// bytes.
std::mt19937_64 *replacement = nullptr;

// Bytes that replace the next draws, one entry per draw (of the same length).
std::vector<std::vector<uint8_t>> &scripted() {
  static std::vector<std::vector<uint8_t>> next;
  return next;
}

}  // namespace

extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (!scripted().empty()) {
    std::vector<uint8_t> bytes = std::move(scripted().front());
    scripted().erase(scripted().begin());
    if (bytes.size() == xlen) std::memcpy(const_cast<unsigned char *>(x), bytes.data(), xlen);
    else ADD_FAILURE() << "a scripted draw of " << bytes.size() << " bytes met a draw of " << xlen;
  }
  if (replacement) {
    auto *writable = const_cast<unsigned char *>(x);
    for (unsigned long long i = 0; i < xlen; ++i) writable[i] = uint8_t((*replacement)());
  }
  if (recording) draws().emplace_back(x, x + xlen);
}

// Counting allocations: every heap allocation of the process passes through
// here.  (The sanitizer builds bring their own allocator; there the test is skipped.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif
#if !defined(SANITIZER_ALLOCATOR)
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

// Key pairs of the model, from a seeded generator (independent of the
// library's key generation).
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

// Key generation of each KEM build.
using KeypairFn = int (*)(unsigned char *, unsigned char *);
struct KeyGeneration {
  const char *name;
  KeypairFn fn;
};
const KeyGeneration kKeyGenerations[] = {
    {"constbranchindex", crypto_kem_sntrup761_avx_constbranchindex_keypair},
    {"timingleaks", crypto_kem_sntrup761_avx_timingleaks_keypair},
};

KeyPair library_keypair(KeypairFn fn) {
  KeyPair kp;
  EXPECT_EQ(fn(kp.pk.data(), kp.sk.data()), 0);
  return kp;
}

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
  KeyPair generated[3];
  for (KeyPair &kp : generated) {
    draws().clear();
    kp = library_keypair(crypto_kem_sntrup761_avx_constbranchindex_keypair);
    KeyPair model;
    reference::keypair(model.pk, model.sk, replay(draws()));
    ASSERT_EQ(kp.pk, model.pk);
    ASSERT_EQ(kp.sk, model.sk);
    transcript.insert(transcript.end(), kp.pk.begin(), kp.pk.end());
    transcript.insert(transcript.end(), kp.sk.begin(), kp.sk.end());
  }
  for (int i = 0; i < 24; ++i) {
    const KeyPair &kp = generated[i % 3];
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
  EXPECT_EQ(hex, "796e62d3fa6dc2244d43430da9e505e7");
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

// A damaged secret key whose f or ginv holds a 2-bit field 3: the field
// decodes to 2, which the products read as 0.  Over a coefficient 0 the key
// still decapsulates its ciphertexts; over a nonzero one it rejects them.
// Both namespaces agree with the model either way.
TEST(Kem, SecretKeyFieldThreeActsAsZero) {
  const KeyPair &kp = keypair(0);
  Encapsulation e = enc(kp.pk);
  struct Case {
    const char *field;
    size_t offset;
    int8_t coefficient;  // the one whose field becomes 3
    bool accepted;
  };
  const Case cases[] = {{"f", reference::kSkF, 0, true},
                        {"f", reference::kSkF, 1, false},
                        {"ginv", reference::kSkGinv, 0, true},
                        {"ginv", reference::kSkGinv, -1, false}};
  for (const Case &t : cases) {
    reference::SmallBytes bytes;
    std::copy_n(kp.sk.begin() + t.offset, bytes.size(), bytes.begin());
    const reference::Small a = reference::decode_761x3(bytes);
    const auto at = std::find(a.begin(), a.end(), t.coefficient);
    ASSERT_NE(at, a.end());
    const size_t i = size_t(at - a.begin());
    SecretKey damaged = kp.sk;
    damaged[t.offset + i / 4] |= uint8_t(3 << (2 * (i % 4)));
    SessionKey model_k;
    reference::dec(model_k, e.c, damaged);
    EXPECT_EQ(model_k == e.k, t.accepted) << t.field << " " << int(t.coefficient);
    for (auto fn : {crypto_kem_sntrup761_avx_constbranchindex_dec, crypto_kem_sntrup761_avx_timingleaks_dec}) {
      SessionKey k;
      ASSERT_EQ(fn(k.data(), e.c.data(), damaged.data()), 0);
      EXPECT_EQ(k, model_k) << t.field << " " << int(t.coefficient);
    }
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

// g and f as the model derives them from the draws of one key generation:
// the last g attempt is the third draw from the end.
reference::Small drawn_g(const std::vector<std::vector<uint8_t>> &recorded) {
  return reference::ternary_from_words(reference::random_words(replay({recorded[recorded.size() - 3]})));
}

reference::Small one_in_r3() {
  reference::Small a{};
  a[0] = 1;
  return a;
}

// The fields of a secret key made from the draws recorded: f and ginv
// encoded, 1/g times g = 1 in R3, the copy of the public key, its hash,
// rho as drawn last, byte 381 (the end of the ginv encoding, never the
// hash prefix 4) restored.
void expect_secret_key_fields(const KeyPair &kp, const std::vector<std::vector<uint8_t>> &recorded) {
  const uint8_t *sk = kp.sk.data();
  EXPECT_TRUE(std::equal(kp.pk.begin(), kp.pk.end(), sk + reference::kSkPublicKey));
  const reference::Hash h = reference::hash_prefixed(4, kp.pk.data(), kp.pk.size());
  EXPECT_TRUE(std::equal(h.begin(), h.end(), sk + reference::kSkPkHash));
  EXPECT_TRUE(std::equal(recorded.back().begin(), recorded.back().end(), sk + reference::kSkRho));
  reference::SmallBytes f_bytes, ginv_bytes;
  std::copy_n(sk + reference::kSkF, reference::kSmallBytes, f_bytes.begin());
  std::copy_n(sk + reference::kSkGinv, reference::kSmallBytes, ginv_bytes.begin());
  EXPECT_EQ(reference::decode_761x3(f_bytes),
            reference::short_from_words(reference::random_words(replay({recorded[recorded.size() - 2]}))));
  EXPECT_EQ(reference::r3_mult(drawn_g(recorded), reference::decode_761x3(ginv_bytes)), one_in_r3());
  EXPECT_NE(sk[reference::kSkPublicKey - 1], 4);
  EXPECT_EQ(sk[reference::kSkPublicKey - 1], ginv_bytes.back());
}

// Key generation with the known source equals the model fed the same
// draws; the key pair works; the draws are one g attempt or more (3044
// bytes each), f (3044) and rho (191).
TEST(KemKeypair, EqualsTheModelAndWorks) {
  for (const auto &generation : kKeyGenerations) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(generation.name) + " round " + std::to_string(round));
      draws().clear();
      const KeyPair kp = library_keypair(generation.fn);
      const auto recorded = draws();
      ASSERT_GE(recorded.size(), 3u);
      for (size_t i = 0; i + 1 < recorded.size(); ++i) ASSERT_EQ(recorded[i].size(), reference::kRandomWordBytes);
      ASSERT_EQ(recorded.back().size(), size_t(reference::kSmallBytes));
      KeyPair model;
      reference::keypair(model.pk, model.sk, replay(recorded));
      EXPECT_EQ(kp.pk, model.pk);
      EXPECT_EQ(kp.sk, model.sk);
      expect_secret_key_fields(kp, recorded);
      const Encapsulation e = enc(kp.pk);
      EXPECT_EQ(dec(e.c, kp.sk), e.k);
      SessionKey model_k;
      reference::dec(model_k, e.c, model.sk);
      EXPECT_EQ(model_k, e.k);
    }
  }
}

// Random words whose ternary polynomial is g: the top 30 bits of
// 3 * (word mod 2^30) select g + 1; bits 30 and 31 are free.
std::vector<uint8_t> words_of(const reference::Small &g, std::mt19937_64 &rng) {
  std::vector<uint8_t> bytes(reference::kRandomWordBytes);
  for (int i = 0; i < reference::kP; ++i) {
    const uint32_t word = uint32_t(g[i] + 1) * 357913942u + 1u + (uint32_t(rng() & 3) << 30);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(word >> (8 * b));
  }
  return bytes;
}

// A first g that shares the degree-19 factor of x^761 - x - 1 modulo 3 is
// not invertible in R3: key generation draws g again before f, and calls
// randombytes once per attempt plus twice.
TEST(KemKeypair, NonInvertibleGIsDrawnAgain) {
  const reference::Poly factor = reference::ring_modulus_factors(19, 3);
  ASSERT_EQ(reference::degree(factor), 19);
  std::mt19937_64 rng(19);
  for (const auto &generation : kKeyGenerations) {
    SCOPED_TRACE(generation.name);
    // factor * c for a random c of degree <= 741: a ternary g of degree <= 760.
    reference::Poly c(reference::kP - 19);
    for (int &x : c) x = int(rng() % 3);
    const reference::Small g = reference::small_from_poly(reference::poly_mul(factor, c, 3));
    ASSERT_FALSE(reference::r3_recip(g).has_value());
    const std::vector<uint8_t> first = words_of(g, rng);
    ASSERT_EQ(reference::ternary_from_words(reference::random_words(replay({first}))), g);

    draws().clear();
    scripted() = {first};
    const KeyPair kp = library_keypair(generation.fn);
    const auto recorded = draws();
    ASSERT_TRUE(scripted().empty());
    ASSERT_GE(recorded.size(), 4u);
    EXPECT_EQ(recorded[0], first);
    // The attempts: the rejected ones (the scripted g and any that follow
    // without a reciprocal), then the accepted one.
    size_t rejected = 0;
    while (rejected < recorded.size() &&
           !reference::r3_recip(reference::ternary_from_words(reference::random_words(replay({recorded[rejected]})))))
      ++rejected;
    EXPECT_GE(rejected, 1u);
    EXPECT_EQ(recorded.size(), (rejected + 1) + 2) << "one draw per attempt, then f and rho";
    KeyPair model;
    reference::keypair(model.pk, model.sk, replay(recorded));
    EXPECT_EQ(kp.pk, model.pk);
    EXPECT_EQ(kp.sk, model.sk);
    expect_secret_key_fields(kp, recorded);
  }
}

// The timingleaks build, whose Rq products go through the big-by-small
// transform, gives the constbranchindex build's bytes: ciphertexts and
// session keys from the same random bytes, session keys of accepted and of
// rejected ciphertexts.
TEST(Kem, BothNamespacesGiveTheSameBytes) {
  using EncFn = int (*)(unsigned char *, unsigned char *, const unsigned char *);
  using DecFn = int (*)(unsigned char *, const unsigned char *, const unsigned char *);
  const EncFn encs[2] = {crypto_kem_sntrup761_avx_constbranchindex_enc, crypto_kem_sntrup761_avx_timingleaks_enc};
  const DecFn decs[2] = {crypto_kem_sntrup761_avx_constbranchindex_dec, crypto_kem_sntrup761_avx_timingleaks_dec};
  for (uint64_t seed = 0; seed < 48; ++seed) {
    const KeyPair &kp = keypair(int(seed % 3));
    Encapsulation e[2];
    for (int b = 0; b < 2; ++b) {
      std::mt19937_64 g(seed);
      replacement = &g;
      ASSERT_EQ(encs[b](e[b].c.data(), e[b].k.data(), kp.pk.data()), 0);
      replacement = nullptr;
    }
    ASSERT_EQ(e[1].c, e[0].c) << "seed " << seed;
    ASSERT_EQ(e[1].k, e[0].k) << "seed " << seed;
    Ciphertext bad = e[0].c;
    bad[size_t(seed * 97) % bad.size()] ^= uint8_t(1 << (seed % 8));
    for (const Ciphertext *c : {&e[0].c, &bad}) {
      SessionKey k[2];
      for (int b = 0; b < 2; ++b) ASSERT_EQ(decs[b](k[b].data(), c->data(), kp.sk.data()), 0);
      ASSERT_EQ(k[1], k[0]) << "seed " << seed;
      ASSERT_EQ(k[0] == e[0].k, c == &e[0].c) << "seed " << seed;
    }
  }
  // Key pairs from the same random bytes.
  for (uint64_t seed = 0; seed < 4; ++seed) {
    KeyPair kp[2];
    for (int b = 0; b < 2; ++b) {
      std::mt19937_64 g(1000 + seed);
      replacement = &g;
      kp[b] = library_keypair(kKeyGenerations[b].fn);
      replacement = nullptr;
    }
    ASSERT_EQ(kp[1].pk, kp[0].pk) << "seed " << seed;
    ASSERT_EQ(kp[1].sk, kp[0].sk) << "seed " << seed;
  }
  // A replaced draw is what the library uses: the model, fed the same bytes, agrees.
  std::mt19937_64 g(7), same(7);
  draws().clear();
  replacement = &g;
  Encapsulation e = enc(keypair(0).pk);
  replacement = nullptr;
  ASSERT_EQ(draws().size(), 1u);
  std::vector<uint8_t> expected(draws()[0].size());
  for (auto &b : expected) b = uint8_t(same());
  EXPECT_EQ(draws()[0], expected);
  Ciphertext c;
  SessionKey k;
  reference::enc(c, k, keypair(0).pk, replay(draws()));
  EXPECT_EQ(e.c, c);
  EXPECT_EQ(e.k, k);
}

TEST(Kem, NoHeapAllocation) {
#if defined(SANITIZER_ALLOCATOR)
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
  before = allocations;
  crypto_kem_sntrup761_avx_timingleaks_enc(e.c.data(), e.k.data(), kp.pk.data());
  crypto_kem_sntrup761_avx_timingleaks_dec(k.data(), e.c.data(), kp.sk.data());
  EXPECT_EQ(allocations - before, 0);
  KeyPair generated;
  before = allocations;
  crypto_kem_sntrup761_avx_constbranchindex_keypair(generated.pk.data(), generated.sk.data());
  crypto_kem_sntrup761_avx_timingleaks_keypair(generated.pk.data(), generated.sk.data());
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
