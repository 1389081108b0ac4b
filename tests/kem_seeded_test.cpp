// The seeded entry points: the same function of the seed as the randombytes
// path fed the AES-256-CTR keystream of the seed (OpenSSL's, through the
// known source's hook, which overwrites the buffer it is handed), and as the
// scalar model fed that keystream; their source hands the keystream out
// across draws of any sizes; seeds matter; threads do not.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "crypto_kem.h"
#include "openssl_ctr.h"
#include "crypto_kem/sntrup761/avx/seeded_random.h"
#include "crypto_stream.h"
#include "randombytes.h"
#include "reference/kem.h"
#include "sntrup761.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Seed = std::array<uint8_t, SNTRUP761_SEEDBYTES>;
using reference::Ciphertext;
using reference::PublicKey;
using reference::SecretKey;
using reference::SessionKey;

// The first n bytes of AES-256-CTR under key seed from the all-zero counter block, by OpenSSL.
Bytes keystream(const Seed &seed, size_t n) { return test_bytes::openssl_aes256ctr_from_zero(seed.data(), n); }

// Each byte takes the low 8 bits of one mt19937_64 output. The C++ standard fixes that generator's
// sequence, so a given i yields the same seed on every run and platform.
Seed seed_of(uint64_t i) {
  std::mt19937_64 g(i);
  Seed s;
  for (auto &b : s) b = uint8_t(g());
  return s;
}

// While set, the known source's buffers are overwritten by this keystream, in order.
const Bytes *replacement = nullptr;
// Bytes of *replacement handed out so far. Set it back to 0 whenever replacement is pointed at a
// new stream; after the call it tells how much the library drew.
size_t replaced = 0;

}  // namespace

// With no replacement set, the source's own bytes stand. Successive draws take consecutive slices
// of the stream. A draw past its end records a failure and returns before the copy, so nothing is
// read beyond the stream. Writing through the const_cast relies on x being the caller's own
// writable array.
extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (!replacement) return;
  ASSERT_LE(replaced + xlen, replacement->size());
  std::memcpy(const_cast<unsigned char *>(x), replacement->data() + replaced, xlen);
  replaced += xlen;
}

namespace {

struct KeyPair {
  PublicKey pk;
  SecretKey sk;
};

// Key pairs of the scalar model, from a seeded generator.
const KeyPair &keypair(int i) {
  // Both pairs are built on the first call, whichever index is asked for, and C++ makes that
  // initialization thread-safe. The index is not checked: it must be 0 or 1.
  static const std::array<KeyPair, 2> pairs = [] {
    std::array<KeyPair, 2> p;
    for (int j = 0; j < 2; ++j) {
      std::mt19937_64 g(100 + j);
      reference::keypair(p[j].pk, p[j].sk, [&](uint8_t *b, size_t n) {
        // One generator output per byte, so the pair does not depend on how the model splits its
        // requests.
        for (size_t k = 0; k < n; ++k) b[k] = uint8_t(g());
      });
    }
    return p;
  }();
  return pairs[i];
}

struct Encapsulation {
  Ciphertext c;
  SessionKey k;
  // Equal only if both ciphertext and key match, so EXPECT_NE on two whole structs already passes
  // when just one of them differs.
  bool operator==(const Encapsulation &) const = default;
};

Encapsulation enc_derand(const PublicKey &pk, const Seed &seed) {
  Encapsulation e;
  // EXPECT, not ASSERT: the fatal macros return without a value and so compile only in void
  // functions.
  EXPECT_EQ(sntrup761_enc_derand(e.c.data(), e.k.data(), pk.data(), seed.data()), 0);
  return e;
}

TEST(KemSeeded, EncEqualsTheRandomPathAndTheModelFedTheKeystream) {
  for (int pair = 0; pair < 2; ++pair) {
    const KeyPair &kp = keypair(pair);
    for (uint64_t s = 0; s < 3; ++s) {
      const Seed seed = seed_of(s);
      // Exactly one block of words, so a further draw by either the hook's path or the model's
      // would fail its bounds check.
      const Bytes stream = keystream(seed, reference::kRandomWordBytes);
      const Encapsulation seeded = enc_derand(kp.pk, seed);

      Encapsulation fed;
      replacement = &stream;
      replaced = 0;
      ASSERT_EQ(sntrup761_enc(fed.c.data(), fed.k.data(), kp.pk.data()), 0);
      // Cleared before stream goes out of scope at the end of the iteration, as the hook would
      // otherwise follow a dangling pointer.
      replacement = nullptr;
      EXPECT_EQ(replaced, stream.size()) << "the randombytes path draws one block of words";
      EXPECT_EQ(seeded, fed) << "pair " << pair << " seed " << s;

      Encapsulation model;
      size_t offset = 0;
      reference::enc(model.c, model.k, kp.pk, [&](uint8_t *b, size_t n) {
        ASSERT_LE(offset + n, stream.size());
        std::memcpy(b, stream.data() + offset, n);
        offset += n;
      });
      EXPECT_EQ(seeded, model) << "pair " << pair << " seed " << s;

      // Agreement alone would not show that the ciphertext is usable, so the matching secret key
      // must recover the same session key.
      SessionKey k;
      ASSERT_EQ(sntrup761_dec(k.data(), seeded.c.data(), kp.sk.data()), 0);
      EXPECT_EQ(k, seeded.k);
    }
  }
}

TEST(KemSeeded, SeedsDecideTheResultAndNothingElseDoes) {
  const KeyPair &kp = keypair(0);
  const Seed seed = seed_of(7);
  const Encapsulation first = enc_derand(kp.pk, seed);
  // The randombytes path in between changes nothing: no state is shared.
  Encapsulation random;
  sntrup761_enc(random.c.data(), random.k.data(), kp.pk.data());
  EXPECT_EQ(enc_derand(kp.pk, seed), first);
  // The first bit, one inside and the last of the 256: bit 77 is bit 5 of byte 9, bit 255 is bit 7
  // of byte 31. Ciphertext and key are compared separately, since each must change.
  for (size_t bit : {0u, 77u, 255u}) {
    Seed other = seed;
    other[bit / 8] ^= uint8_t(1 << (bit % 8));
    const Encapsulation e = enc_derand(kp.pk, other);
    EXPECT_NE(e.c, first.c) << "bit " << bit;
    EXPECT_NE(e.k, first.k) << "bit " << bit;
  }
  EXPECT_NE(enc_derand(keypair(1).pk, seed), first);
}

TEST(KemSeeded, ThreadsGetTheSingleThreadedResults) {
  constexpr int kThreads = 6, kCalls = 8;
  const KeyPair &kp = keypair(1);
  std::vector<Encapsulation> expected;
  for (int i = 0; i < kThreads * kCalls; ++i) expected.push_back(enc_derand(kp.pk, seed_of(1000 + i)));
  // Sized before the threads start: each writes only its own elements, and the vector never
  // reallocates under them.
  std::vector<Encapsulation> got(expected.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Interleaved: thread t takes calls t, t + kThreads, ...
      for (int j = 0; j < kCalls; ++j) {
        // With 6 threads, t = 2 and j = 3 give call 20; every index from 0 to 47 is taken exactly
        // once.
        const int i = t + kThreads * j;
        const Seed seed = seed_of(1000 + i);
        crypto_kem_sntrup761_avx_constbranchindex_enc_derand(got[i].c.data(), got[i].k.data(), kp.pk.data(),
                                                             seed.data());
      }
    });
  for (auto &t : threads) t.join();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "call " << i;
}

TEST(KemSeeded, BothNamespacesGiveTheSameBytes) {
  for (uint64_t s = 0; s < 3; ++s) {
    const Seed seed = seed_of(300 + s);
    const Encapsulation a = enc_derand(keypair(0).pk, seed);
    Encapsulation b;
    ASSERT_EQ(crypto_kem_sntrup761_avx_timingleaks_enc_derand(b.c.data(), b.k.data(), keypair(0).pk.data(), seed.data()), 0);
    EXPECT_EQ(a, b) << "seed " << s;
  }
}

struct LibraryKeyPair {
  PublicKey pk;
  SecretKey sk;
  bool operator==(const LibraryKeyPair &) const = default;
};

LibraryKeyPair keypair_derand(const Seed &seed) {
  LibraryKeyPair kp;
  EXPECT_EQ(sntrup761_keypair_derand(kp.pk.data(), kp.sk.data(), seed.data()), 0);
  return kp;
}

TEST(KemSeeded, KeyPairEqualsTheRandomPathAndTheModelFedTheKeystream) {
  for (uint64_t s = 0; s < 3; ++s) {
    const Seed seed = seed_of(200 + s);
    // Enough keystream for many attempts at an invertible g.
    const Bytes stream = keystream(seed, 16 * reference::kRandomWordBytes);
    const LibraryKeyPair seeded = keypair_derand(seed);

    LibraryKeyPair fed;
    // Unlike encapsulation, the amount drawn varies with the attempts at g. Sixteen blocks of
    // words cover up to 14 attempts, then f and the 191 bytes of rho.
    replacement = &stream;
    replaced = 0;
    ASSERT_EQ(sntrup761_keypair(fed.pk.data(), fed.sk.data()), 0);
    replacement = nullptr;
    EXPECT_EQ(seeded, fed) << "seed " << s;
    // A first attempt that succeeds draws 3044 + 3044 + 191 = 6279 bytes; without rho that leaves
    // 6088, two whole blocks.
    EXPECT_EQ((replaced - 191) % reference::kRandomWordBytes, 0u) << "attempts at g, f, then rho";

    LibraryKeyPair model;
    size_t offset = 0;
    reference::keypair(model.pk, model.sk, [&](uint8_t *b, size_t n) {
      ASSERT_LE(offset + n, stream.size());
      std::memcpy(b, stream.data() + offset, n);
      offset += n;
    });
    EXPECT_EQ(seeded, model) << "seed " << s;
    // Equal totals mean the model rejected as many candidates for g as the library did.
    EXPECT_EQ(offset, replaced);

    // The seeded pair works with the seeded encapsulation.
    const Encapsulation e = enc_derand(seeded.pk, seed_of(900 + s));
    SessionKey k;
    ASSERT_EQ(sntrup761_dec(k.data(), e.c.data(), seeded.sk.data()), 0);
    EXPECT_EQ(k, e.k);
  }
  EXPECT_NE(keypair_derand(seed_of(1)).pk, keypair_derand(seed_of(2)).pk);
  EXPECT_EQ(keypair_derand(seed_of(1)), keypair_derand(seed_of(1)));
}

TEST(KemSeeded, KeyPairsFromThreadsAreTheSingleThreadedOnes) {
  constexpr int kThreads = 4, kCalls = 3;
  // Only got is given a size here; expected starts empty and grows by push_back.
  std::vector<LibraryKeyPair> expected, got(kThreads * kCalls);
  for (int i = 0; i < kThreads * kCalls; ++i) expected.push_back(keypair_derand(seed_of(2000 + i)));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int j = 0; j < kCalls; ++j) {
        const int i = t + kThreads * j;
        const Seed seed = seed_of(2000 + i);
        crypto_kem_sntrup761_avx_constbranchindex_keypair_derand(got[i].pk.data(), got[i].sk.data(), seed.data());
      }
    });
  for (auto &t : threads) t.join();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "call " << i;
}

// The source itself, over sequences of draws that start and end anywhere in a
// block (key generation draws 3044, 3044 and 191 bytes; 3044 = 190 * 16 + 4).
TEST(KemSeeded, SourceHandsOutTheKeystreamInOrderAcrossDraws) {
  using Source = sntrup::kem::SeededRandom<crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex>;
  // In the mixed sequence, 1 and 15 fill a block together, 17 runs one byte into the next, 0 must
  // not move the position, and 4096 starts and ends 2 bytes into a block. Nine draws of 7 stop at
  // 63, one byte short of four blocks.
  const std::vector<std::vector<size_t>> sequences = {
      {3044}, {3044, 3044, 191}, {3044, 3044, 3044, 3044, 191}, {1, 15, 16, 17, 0, 33, 4096, 5},
      {16, 16, 32}, {0}, {7, 7, 7, 7, 7, 7, 7, 7, 7}};
  for (uint64_t s = 0; s < 2; ++s) {
    const Seed seed = seed_of(50 + s);
    for (const auto &sizes : sequences) {
      size_t total = 0;
      for (size_t n : sizes) total += n;
      const Bytes expect = keystream(seed, total);
      // The extra byte is a sentinel behind the last draw, removed before the comparison. For the
      // sequence {0} it is the whole buffer.
      Bytes got(total + 1, 0xA5);
      // A new source for each sequence, because expect starts at the first keystream byte.
      Source source(seed.data());
      size_t at = 0;
      for (size_t n : sizes) {
        source.draw(got.data() + at, n);
        at += n;
      }
      EXPECT_EQ(got[total], 0xA5) << "a draw wrote past its end";
      got.pop_back();
      EXPECT_EQ(got, expect) << "seed " << s << ", draws of " << ::testing::PrintToString(sizes);
    }
  }
}

// A counter that stepped only its last byte would repeat block 0 at block 256, from byte 4096 on;
// shorter streams would not show it.
TEST(KemSeeded, SourceCountsBlocksAsABigEndianNumberAcrossBytes) {
  // 300 blocks carry the low counter byte into the next one.
  using Source = sntrup::kem::SeededRandom<crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex>;
  const Seed seed = seed_of(9);
  const Bytes expect = keystream(seed, 16 * 300 + 9);
  Bytes got(expect.size());
  Source source(seed.data());
  // 259 = 16 * 16 + 3, so each draw starts 3 bytes further into a block than the one before. The
  // minimum cuts the last draw to the 147 bytes left of 4809.
  for (size_t at = 0; at < got.size(); at += 259) source.draw(got.data() + at, std::min<size_t>(259, got.size() - at));
  EXPECT_EQ(got, expect);
}

}  // namespace
