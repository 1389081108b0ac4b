// Batch key generation: n key pairs that are byte for byte the pairs of n
// successive keypair calls on the same random bytes, drawn in the same calls
// of the same sizes, in both namespaces; non-invertible g at any key of a
// batch; the seeded form against the seeded single key generation.
//
// The suite links the known random-byte source.  Its hook overwrites every
// buffer with the bytes of a seeded generator, so that two runs see the same
// stream, records each draw, and can replace the first attempt at g of
// chosen keys by a g that is not invertible in R3.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_kem.h"
#include "randombytes.h"
#include "reference/kem.h"
#include "reference/ring.h"
#include "sntrup761.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPk = reference::kPublicKeyBytes, kSk = reference::kSecretKeyBytes;
constexpr size_t kWords = reference::kRandomWordBytes, kRho = 191;

// The stream the hook hands out while set, and what it records.
std::mt19937_64 *stream = nullptr;
std::vector<Bytes> recorded;
// Keys (counted from 0 by the rho draws that end them) whose first attempt
// at g is replaced by bad_g[key].
std::vector<std::pair<size_t, Bytes>> bad_g;
size_t keys_done = 0;
bool at_key_start = true;

void start_stream(std::mt19937_64 &g, std::vector<std::pair<size_t, Bytes>> bad = {}) {
  stream = &g;
  recorded.clear();
  bad_g = std::move(bad);
  keys_done = 0;
  at_key_start = true;
}

}  // namespace

extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (!stream) return;
  auto *writable = const_cast<unsigned char *>(x);
  for (unsigned long long i = 0; i < xlen; ++i) writable[i] = uint8_t((*stream)());
  if (xlen == kWords && at_key_start)
    for (const auto &[key, bytes] : bad_g)
      if (key == keys_done) std::memcpy(writable, bytes.data(), xlen);
  at_key_start = false;
  if (xlen == kRho) {
    ++keys_done;
    at_key_start = true;
  }
  recorded.emplace_back(x, x + xlen);
}

namespace {

using KeypairFn = int (*)(unsigned char *, unsigned char *);
using BatchFn = int (*)(unsigned char *, unsigned char *, unsigned long long);
using BatchDerandFn = int (*)(unsigned char *, unsigned char *, unsigned long long, const unsigned char *);
using KeypairDerandFn = int (*)(unsigned char *, unsigned char *, const unsigned char *);
struct Namespace {
  const char *name;
  KeypairFn keypair;
  BatchFn batch;
  KeypairDerandFn keypair_derand;
  BatchDerandFn batch_derand;
};
const Namespace kNamespaces[] = {
    {"constbranchindex", crypto_kem_sntrup761_avx_constbranchindex_keypair,
     crypto_kem_sntrup761_avx_constbranchindex_keypair_batch, crypto_kem_sntrup761_avx_constbranchindex_keypair_derand,
     crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand},
    {"timingleaks", crypto_kem_sntrup761_avx_timingleaks_keypair, crypto_kem_sntrup761_avx_timingleaks_keypair_batch,
     crypto_kem_sntrup761_avx_timingleaks_keypair_derand, crypto_kem_sntrup761_avx_timingleaks_keypair_batch_derand},
};

// n key pairs, public keys then secret keys, with one guard byte after each
// array that must stay untouched; and the draws they took.
struct Batch {
  Bytes pk, sk;
  std::vector<Bytes> draws;
};
constexpr uint8_t kGuard = 0xA5;

Batch run_singles(const Namespace &ns, size_t n, uint64_t seed, std::vector<std::pair<size_t, Bytes>> bad = {}) {
  std::mt19937_64 g(seed);
  Batch b{Bytes(n * kPk + 1, kGuard), Bytes(n * kSk + 1, kGuard), {}};
  start_stream(g, std::move(bad));
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(ns.keypair(b.pk.data() + i * kPk, b.sk.data() + i * kSk), 0);
  stream = nullptr;
  b.draws = recorded;
  return b;
}

Batch run_batch(const Namespace &ns, size_t n, uint64_t seed, std::vector<std::pair<size_t, Bytes>> bad = {}) {
  std::mt19937_64 g(seed);
  Batch b{Bytes(n * kPk + 1, kGuard), Bytes(n * kSk + 1, kGuard), {}};
  start_stream(g, std::move(bad));
  EXPECT_EQ(ns.batch(b.pk.data(), b.sk.data(), n), 0);
  stream = nullptr;
  b.draws = recorded;
  return b;
}

void expect_same(const Batch &batch, const Batch &singles, size_t n) {
  ASSERT_EQ(batch.draws.size(), singles.draws.size()) << "randombytes calls";
  for (size_t i = 0; i < batch.draws.size(); ++i) ASSERT_EQ(batch.draws[i], singles.draws[i]) << "draw " << i;
  EXPECT_EQ(batch.pk.back(), kGuard) << "written past n public keys";
  EXPECT_EQ(batch.sk.back(), kGuard) << "written past n secret keys";
  for (size_t i = 0; i < n; ++i) {
    ASSERT_TRUE(std::equal(batch.pk.begin() + i * kPk, batch.pk.begin() + (i + 1) * kPk, singles.pk.begin() + i * kPk))
        << "public key " << i;
    ASSERT_TRUE(std::equal(batch.sk.begin() + i * kSk, batch.sk.begin() + (i + 1) * kSk, singles.sk.begin() + i * kSk))
        << "secret key " << i;
  }
}

TEST(KemBatch, EqualsSuccessiveKeypairCalls) {
  for (const Namespace &ns : kNamespaces) {
    for (size_t n : {0, 1, 2, 31, 32, 33, 100}) {
      SCOPED_TRACE(std::string(ns.name) + " n=" + std::to_string(n));
      const Batch singles = run_singles(ns, n, 500 + n);
      const Batch batch = run_batch(ns, n, 500 + n);
      EXPECT_GE(batch.draws.size(), 3 * n);
      expect_same(batch, singles, n);
    }
  }
}

// Random words whose ternary polynomial is g: the top 30 bits of
// 3 * (word mod 2^30) select g + 1; bits 30 and 31 are free.
Bytes words_of(const reference::Small &g, std::mt19937_64 &rng) {
  Bytes bytes(kWords);
  for (int i = 0; i < reference::kP; ++i) {
    const uint32_t word = uint32_t(g[i] + 1) * 357913942u + 1u + (uint32_t(rng() & 3) << 30);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(word >> (8 * b));
  }
  return bytes;
}

// The irreducible factors of x^761 - x - 1 modulo 3, of degrees 19, 60 and
// 682: the first two as gcd(x^(3^d) - x, x^761 - x - 1), the last as the
// quotient by both.
reference::Poly frobenius_power(int d, const reference::Poly &m) {
  // x^(3^d) mod m by d cubings; in characteristic 3, a(x)^3 = a(x^3).
  reference::Poly power = {0, 1};
  for (int k = 0; k < d; ++k) {
    reference::Poly spread(3 * power.size(), 0);
    for (size_t i = 0; i < power.size(); ++i) spread[3 * i] = power[i];
    power = reference::poly_mod(spread, m, 3);
  }
  return power;
}

reference::Poly distinct_degree_part(int d, const reference::Poly &m) {
  reference::Poly p = frobenius_power(d, m);
  p.resize(std::max<size_t>(p.size(), 2), 0);
  p[1] = (p[1] + 2) % 3;  // - x
  reference::trim(p);
  return reference::poly_gcd(p, m, 3);
}

// a / b for b dividing a exactly, over Z/3.
reference::Poly exact_quotient(reference::Poly a, const reference::Poly &b) {
  const int db = reference::degree(b), lead_inverse = b[db];  // 1 and 2 are their own inverses mod 3
  reference::Poly q(std::max(0, reference::degree(a) - db + 1), 0);
  for (int i = reference::degree(a); i >= db; --i) {
    const int c = a[i] * lead_inverse % 3;
    q[i - db] = c;
    for (int j = 0; j <= db; ++j) a[i - db + j] = ((a[i - db + j] - c * b[j]) % 3 + 3) % 3;
  }
  reference::trim(a);
  EXPECT_EQ(reference::degree(a), -1) << "not a divisor";
  return q;
}

const std::array<reference::Poly, 3> &factors() {
  static const std::array<reference::Poly, 3> f = [] {
    const reference::Poly m = reference::ring_modulus(3);
    const reference::Poly f19 = distinct_degree_part(19, m), f60 = distinct_degree_part(60, m);
    return std::array<reference::Poly, 3>{f19, f60, exact_quotient(m, reference::poly_mul(f19, f60, 3))};
  }();
  return f;
}

// A ternary g of degree <= 760 that the factor divides: factor times a random cofactor.
reference::Small multiple_of(const reference::Poly &factor, std::mt19937_64 &rng) {
  reference::Poly c(reference::kP - reference::degree(factor));
  for (int &x : c) x = int(rng() % 3);
  c.back() = 1;
  return reference::small_from_poly(reference::poly_mul(factor, c, 3));
}

TEST(KemBatch, FactorsOfTheRingModulusModuloThree) {
  const auto &f = factors();
  EXPECT_EQ(reference::degree(f[0]), 19);
  EXPECT_EQ(reference::degree(f[1]), 60);
  EXPECT_EQ(reference::degree(f[2]), 682);
}

// A g that one of the three factors divides, at the first, a middle and the
// last key of a batch (each factor in turn): that key draws g once more,
// exactly as its single key generation does.
TEST(KemBatch, NonInvertibleGAtAnyKeyIsDrawnAgain) {
  std::mt19937_64 rng(682);
  const size_t n = 33;
  for (const Namespace &ns : kNamespaces) {
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::string(ns.name) + " factor of degree " + std::to_string(reference::degree(factors()[which])));
      const reference::Small g = multiple_of(factors()[which], rng);
      ASSERT_FALSE(reference::r3_recip(g).has_value());
      const Bytes bad = words_of(g, rng);
      const std::vector<std::pair<size_t, Bytes>> script = {{0, bad}, {n / 2, bad}, {n - 1, bad}};
      const Batch singles = run_singles(ns, n, 900 + which, script);
      const Batch batch = run_batch(ns, n, 900 + which, script);
      EXPECT_GE(batch.draws.size(), 3 * n + 3) << "one more attempt at g for each of the three keys";
      expect_same(batch, singles, n);
    }
  }
}

using Seed = std::array<uint8_t, SNTRUP761_SEEDBYTES>;

Seed seed_of(uint64_t i) {
  std::mt19937_64 g(i);
  Seed s;
  for (auto &b : s) b = uint8_t(g());
  return s;
}

// The first n bytes of AES-256-CTR under key seed from the all-zero counter block, by OpenSSL.
Bytes keystream(const Seed &seed, size_t n) {
  const uint8_t zero_block[16] = {};
  Bytes zeros(n), out(n);
  int len = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, seed.data(), zero_block), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), int(n)), 1);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// n = 1 is keypair_derand; a seeded batch is the model's key pairs fed one
// keystream of the seed, key after key; every key works.
TEST(KemBatch, SeededFormIsOneKeystreamForTheBatch) {
  for (const Namespace &ns : kNamespaces) {
    SCOPED_TRACE(ns.name);
    for (uint64_t s = 0; s < 3; ++s) {
      const Seed seed = seed_of(40 + s);
      std::array<uint8_t, kPk> pk1, pk2;
      std::array<uint8_t, kSk> sk1, sk2;
      ASSERT_EQ(ns.keypair_derand(pk1.data(), sk1.data(), seed.data()), 0);
      ASSERT_EQ(ns.batch_derand(pk2.data(), sk2.data(), 1, seed.data()), 0);
      EXPECT_EQ(pk1, pk2);
      EXPECT_EQ(sk1, sk2);
    }
    const size_t n = 5;
    const Seed seed = seed_of(77);
    Bytes pk(n * kPk), sk(n * kSk);
    ASSERT_EQ(ns.batch_derand(pk.data(), sk.data(), n, seed.data()), 0);
    const Bytes ks = keystream(seed, 2 * n * kWords + 8 * kWords + n * kRho);
    size_t offset = 0;
    for (size_t i = 0; i < n; ++i) {
      reference::PublicKey mpk;
      reference::SecretKey msk;
      reference::keypair(mpk, msk, [&](uint8_t *b, size_t len) {
        ASSERT_LE(offset + len, ks.size());
        std::memcpy(b, ks.data() + offset, len);
        offset += len;
      });
      EXPECT_TRUE(std::equal(mpk.begin(), mpk.end(), pk.begin() + i * kPk)) << "key " << i;
      EXPECT_TRUE(std::equal(msk.begin(), msk.end(), sk.begin() + i * kSk)) << "key " << i;
      reference::Ciphertext c;
      reference::SessionKey k, k2;
      ASSERT_EQ(crypto_kem_sntrup761_avx_constbranchindex_enc_derand(c.data(), k.data(), pk.data() + i * kPk,
                                                                     seed_of(100 + i).data()),
                0);
      ASSERT_EQ(sntrup761_dec(k2.data(), c.data(), sk.data() + i * kSk), 0);
      EXPECT_EQ(k, k2) << "key " << i;
    }
  }
}

}  // namespace
