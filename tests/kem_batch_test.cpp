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

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "openssl_ctr.h"
#include "crypto_core.h"
#include "crypto_kem.h"
#include "randombytes.h"
#include "reference/kem.h"
#include "crypto_kem/sntrup761/avx/ring_factors.h"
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
    for (size_t n : {0, 1, 2, 31, 32, 33, 100, 129, 257}) {  // 129, 257: two and three blocks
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

// The irreducible factors of x^761 - x - 1 modulo 3, by distinct-degree
// factorisation: gcd(x^(3^d) - x, x^761 - x - 1) is the product of the
// factors whose degree divides d.
//
// x^(3^d) modulo the ring modulus by d cubings: in characteristic 3,
// a(x)^3 = a(x^3), and x^761 = x + 1 folds the spread coefficients down.
reference::Poly frobenius_power(int d) {
  reference::Poly power(reference::kP, 0);
  power[1] = 1;
  for (int k = 0; k < d; ++k) {
    std::vector<int> spread(3 * reference::kP, 0);
    for (int i = 0; i < reference::kP; ++i) spread[3 * i] = power[i];
    for (int i = 3 * reference::kP - 1; i >= reference::kP; --i) {
      spread[i - reference::kP] += spread[i];
      spread[i - reference::kP + 1] += spread[i];
      spread[i] = 0;
    }
    for (int i = 0; i < reference::kP; ++i) power[i] = spread[i] % 3;
  }
  return power;
}

// gcd(x^(3^d) - x, a) for a dividing the ring modulus.
reference::Poly gcd_with_frobenius(int d, const reference::Poly &a) {
  reference::Poly p = frobenius_power(d);
  p[1] = (p[1] + 2) % 3;  // - x
  reference::trim(p);
  return reference::poly_gcd(p, a, 3);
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
    const reference::Poly f19 = gcd_with_frobenius(19, m), f60 = gcd_with_frobenius(60, m);
    return std::array<reference::Poly, 3>{f19, f60, exact_quotient(m, reference::poly_mul(f19, f60, 3))};
  }();
  return f;
}

// Rabin's test: f of degree n is irreducible over Z/3 when it divides
// x^(3^n) - x and gcd(x^(3^(n/r)) - x, f) = 1 for every prime r of n.
bool irreducible(const reference::Poly &f) {
  const int n = reference::degree(f);
  if (reference::degree(gcd_with_frobenius(n, f)) != n) return false;
  for (int r = 2; r <= n; ++r) {
    bool prime = true;
    for (int k = 2; k * k <= r; ++k) prime = prime && r % k != 0;
    if (prime && n % r == 0 && reference::degree(gcd_with_frobenius(n / r, f)) != 0) return false;
  }
  return true;
}

reference::Poly poly_of(const sntrup::kem::Trits &t) {
  reference::Poly p(t.c, t.c + t.degree + 1);
  return p;
}

// The library's factors and cofactors (ring_factors.h) are the model's:
// irreducible, of degrees 19, 60 and 682, with product x^761 - x - 1.
TEST(KemBatch, FactorsOfTheRingModulusModuloThree) {
  const auto &f = factors();
  EXPECT_EQ(reference::degree(f[0]), 19);
  EXPECT_EQ(reference::degree(f[1]), 60);
  EXPECT_EQ(reference::degree(f[2]), 682);
  for (const auto &factor : f) EXPECT_TRUE(irreducible(factor)) << "degree " << reference::degree(factor);
  EXPECT_EQ(reference::poly_mul(reference::poly_mul(f[0], f[1], 3), f[2], 3), reference::ring_modulus(3));
  EXPECT_EQ(poly_of(sntrup::kem::kPhi19), f[0]);
  EXPECT_EQ(poly_of(sntrup::kem::kPhi60), f[1]);
  EXPECT_EQ(poly_of(sntrup::kem::kPhi682), f[2]);
  EXPECT_EQ(poly_of(sntrup::kem::kCofactor19), reference::poly_mul(f[1], f[2], 3));
  EXPECT_EQ(poly_of(sntrup::kem::kCofactor60), reference::poly_mul(f[0], f[2], 3));
  EXPECT_EQ(poly_of(sntrup::kem::kCofactor682), reference::poly_mul(f[0], f[1], 3));
}

// A ternary g of degree <= 760 that the factor divides: factor times a random cofactor.
reference::Small multiple_of(const reference::Poly &factor, std::mt19937_64 &rng) {
  reference::Poly c(reference::kP - reference::degree(factor));
  for (int &x : c) x = int(rng() % 3);
  c.back() = 1;
  return reference::small_from_poly(reference::poly_mul(factor, c, 3));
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

extern "C" unsigned char crypto_kem_sntrup761_avx_constbranchindex_r3_invertible_flag(const unsigned char *g);
extern "C" unsigned char crypto_kem_sntrup761_avx_timingleaks_r3_invertible_flag(const unsigned char *g);
extern "C" void crypto_kem_sntrup761_avx_constbranchindex_rq_mult(int16_t *out, const int16_t *a, const int16_t *b);
extern "C" void crypto_kem_sntrup761_avx_timingleaks_rq_mult(int16_t *out, const int16_t *a, const int16_t *b);

// The invertibility test by the factors gives the R3 reciprocal's flag and
// the model's answer: on random g, on multiples of each factor (of low and
// of full degree), on 0, on 1 and -1 times the factors' product with the
// other factor, and on bytes read through their two low bits.
TEST(KemBatch, InvertibilityTestAgreesWithTheReciprocal) {
  std::mt19937_64 rng(761);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  const auto add = [&](const std::string &name, const reference::Small &g) {
    cases.emplace_back(name, std::vector<uint8_t>(g.begin(), g.end()));
  };
  for (int i = 0; i < 8; ++i) {
    reference::Small g;
    for (auto &c : g) c = int8_t(int(rng() % 3) - 1);
    add("random " + std::to_string(i), g);
  }
  for (const auto &factor : factors()) {
    const std::string d = std::to_string(reference::degree(factor));
    add("phi_" + d, reference::small_from_poly(factor));
    add("phi_" + d + " times a random cofactor", multiple_of(factor, rng));
    add("-phi_" + d + " shifted", reference::small_from_poly(reference::poly_mul(factor, {0, 0, 2}, 3)));
  }
  add("0", reference::Small{});
  reference::Small one{};
  one[0] = 1;
  add("1", one);
  std::vector<uint8_t> raw(reference::kP);
  for (auto &b : raw) b = uint8_t(rng());
  cases.emplace_back("raw bytes", raw);
  std::vector<uint8_t> aliases = raw;  // 2 and 0xFE read as 0, 3 as -1, like 0 and 0xFF
  for (auto &b : aliases) b = uint8_t((b & 3) == 0 ? 0xFE : (b & 3) == 3 ? 3 : b);
  cases.emplace_back("byte aliases", aliases);

  for (const auto &[name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> g(768, 0);
    std::copy(bytes.begin(), bytes.end(), g.begin());
    const reference::Small model = reference::as_product_factor(g.data());
    const uint8_t expected = reference::r3_recip(model).has_value() ? 0 : 0xFF;
    uint8_t reciprocal[762];
    crypto_core_inv3sntrup761_avx_constbranchindex(reciprocal, g.data(), nullptr, nullptr);
    EXPECT_EQ(reciprocal[761], expected);
    EXPECT_EQ(crypto_kem_sntrup761_avx_constbranchindex_r3_invertible_flag(g.data()), expected);
    EXPECT_EQ(crypto_kem_sntrup761_avx_timingleaks_r3_invertible_flag(g.data()), expected);
  }
}

// The exact Rq product of the batch against the model, in place too: random
// elements and the extremes of the centred range.
TEST(KemBatch, RqProductEqualsTheModel) {
  using MultFn = void (*)(int16_t *, const int16_t *, const int16_t *);
  const MultFn fns[] = {crypto_kem_sntrup761_avx_constbranchindex_rq_mult, crypto_kem_sntrup761_avx_timingleaks_rq_mult};
  std::mt19937_64 rng(4591);
  const auto random_rq = [&] {
    reference::Rq a;
    for (auto &c : a) c = int16_t(int(rng() % 4591) - 2295);
    return a;
  };
  reference::Rq top, bottom, x760{};
  top.fill(2295);
  bottom.fill(-2295);
  x760[760] = 1;
  const std::vector<std::pair<reference::Rq, reference::Rq>> pairs = {
      {top, top}, {top, bottom}, {bottom, bottom}, {x760, x760}, {x760, top},
      {random_rq(), random_rq()}, {random_rq(), random_rq()}, {random_rq(), top}};
  for (size_t n = 0; n < pairs.size(); ++n) {
    const auto &[a, b] = pairs[n];
    const reference::Rq expected = reference::rq_mult(a, b);
    for (const MultFn fn : fns) {
      alignas(32) int16_t pa[768] = {}, pb[768] = {}, out[768];
      std::copy(a.begin(), a.end(), pa);
      std::copy(b.begin(), b.end(), pb);
      fn(out, pa, pb);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out)) << "pair " << n;
      for (int k = reference::kP; k < 768; ++k) EXPECT_EQ(out[k], 0) << "pair " << n << " pad " << k;
      fn(pa, pa, pb);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pa)) << "pair " << n << " in place";
    }
  }
}

using Seed = std::array<uint8_t, SNTRUP761_SEEDBYTES>;

// The seed of test i: the bytes of tests/bytes.h's generator under seed i.
Seed seed_of(uint64_t i) {
  const test_bytes::Bytes b = test_bytes::random_bytes(SNTRUP761_SEEDBYTES, i);
  Seed s;
  std::copy(b.begin(), b.end(), s.begin());
  return s;
}

// The first n bytes of AES-256-CTR under key seed from the all-zero counter block, by OpenSSL.
Bytes keystream(const Seed &seed, size_t n) { return test_bytes::openssl_aes256ctr_from_zero(seed.data(), n); }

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

// How deep the batch reaches is checked by the stack suite
// (kem_stack_test.cpp): every KEM entry point clears its whole budget before
// it returns, so a painted stack shows the budget, not the reach; there the
// batch runs, across two blocks, on a guarded stack of its budget, which is
// no larger than one key pair's (stack_budget.h).

}  // namespace
