// The NTT product in Rq and its 512-point transforms: the constant tables
// against their formulas and sample values, the transforms against plain
// sums of powers of the root, and the product against the schoolbook model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "../crypto_core/multsntrup761/avx800/ntt_tables.h"
#include "crypto_core.h"
#include "instances.h"
#include "reference/ntt.h"
#include "reference/ring.h"
#include "reference/small.h"

namespace {

using reference::kNtt;
using reference::kP;
using reference::kQ;
using reference::NttPoly;
using reference::Rq;
using reference::Small;
namespace ntt = sntrup::ntt;

using TransformFn = void (*)(int16_t *, int);
using instances::CoreFn;

struct Modulus {
  const char *name;
  int q, w;
  const ntt::Tables &tables;
  TransformFn forward, inverse;
};

const Modulus kModuli[] = {
    {"7681", 7681, 3765, ntt::kTables7681, crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681,
     crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681},
    {"10753", 10753, 2215, ntt::kTables10753, crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753,
     crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753},
};

// The consuming form of the big-by-small product works in the input's own
// buffer of 3072 bytes: reached through a copy of in into such a buffer,
// whose room beyond the operand holds garbage, with out apart or out the
// buffer itself, and with the key apart or copied into that room at
// KeyAt (from just past the operand to the buffer's last 761 bytes).
using ConsumingFn = int (*)(unsigned char *, unsigned char *, const unsigned char *, const unsigned char *);
template <ConsumingFn F, bool OutIsTheBuffer, int KeyAt = 0>
int through_buffer(unsigned char *out, const unsigned char *in, const unsigned char *key, const unsigned char *c) {
  alignas(32) unsigned char buf[3072];
  static_assert(KeyAt == 0 || (KeyAt >= 2 * kP && KeyAt + kP <= int(sizeof buf)));
  std::memset(buf, 0xA5, sizeof buf);
  std::memcpy(buf, in, 2 * kP);
  if (KeyAt != 0) key = static_cast<const unsigned char *>(std::memcpy(buf + KeyAt, key, kP));
  if (!OutIsTheBuffer) return F(out, buf, key, c);
  const int r = F(buf, buf, key, c);
  std::memcpy(out, buf, 2 * kP);
  return r;
}

// The product through the 765-point transform, on the byte images, as the
// product's helper and as the constbranchindex KEM's instance of it.
template <void (*Bytes)(unsigned char *, const unsigned char *, const unsigned char *)>
int as_core(unsigned char *out, const unsigned char *in, const unsigned char *key, const unsigned char *) {
  Bytes(out, in, key);
  return 0;
}

// Every product in Rq: the NTT product and the constbranchindex KEM's
// instance of it, the product through the 765-point transform and the
// KEM's, the big-by-small product and the timingleaks KEM's.
using Product = instances::Instance<CoreFn>;
const Product kProducts[] = {
    {"ntt generic", crypto_core_multsntrup761_avx800_constbranchindex},
    {"ntt kem constbranchindex", crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761},
    {"ntt low-stack generic", crypto_core_multsntrup761_avx800_constbranchindex_lowstack},
    {"ntt low-stack kem constbranchindex", crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_lowstack},
    {"dft765 generic", as_core<crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765_bytes>},
    {"dft765 kem constbranchindex",
     as_core<crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765_bytes>},
    {"big-by-small generic", crypto_core_multsntrup761_avx_timingleaks},
    {"big-by-small kem timingleaks", crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761},
    {"big-by-small consuming generic", through_buffer<crypto_core_multsntrup761_avx_timingleaks_consuming, false>},
    {"big-by-small consuming generic, out the buffer",
     through_buffer<crypto_core_multsntrup761_avx_timingleaks_consuming, true>},
    {"big-by-small consuming kem timingleaks",
     through_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming, false>},
    {"big-by-small consuming kem timingleaks, out the buffer",
     through_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming, true>},
    {"big-by-small consuming generic, key in the buffer at 1522",
     through_buffer<crypto_core_multsntrup761_avx_timingleaks_consuming, false, 2 * kP>},
    {"big-by-small consuming generic, key in the buffer at 1537, out the buffer",
     through_buffer<crypto_core_multsntrup761_avx_timingleaks_consuming, true, 2 * kP + 15>},
    {"big-by-small consuming kem timingleaks, key in the buffer at 2048",
     through_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming, false, 2048>},
    {"big-by-small consuming kem timingleaks, key at the buffer's end, out the buffer",
     through_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761_consuming, true, 3072 - kP>},
};

std::mt19937_64 &rng() {
  static std::mt19937_64 g(7681);
  return g;
}

int residue(long long a, int q) { return int(((a % q) + q) % q); }

long long power(long long b, long long e, int q) {
  long long r = 1;
  for (b = residue(b, q); e > 0; e >>= 1, b = b * b % q)
    if (e & 1) r = r * b % q;
  return r;
}

// M(E) = w^E 2^16 mod q, centred, and the companion z q^-1 mod 2^16, signed.
int twiddle(int e, const Modulus &m) {
  int r = int(power(m.w, ((e % 512) + 512) % 512, m.q) * 65536 % m.q);
  return r > m.q / 2 ? r - m.q : r;
}
int companion(int z, int q) {
  int inv = 1;
  while ((q * inv) % 65536 != 1 && (q * inv) % 65536 != -65535) ++inv;  // q odd: found below 2^16
  return int16_t(uint16_t(uint32_t(z) * uint32_t(inv)));
}

// Entries 0..767 of qdata from their defining rules.
int expected_entry(int i, const Modulus &m) {
  if (i < 128) {
    const int a[8] = {0, 128, 0, -128, 0, 64, 0, -64}, b[8] = {64, 192, -64, -192, 32, 96, -32, -96};
    return twiddle(i & 4 ? b[i / 16] : a[i / 16], m);
  }
  if (i < 256) {
    int r = (i - 128) / 16, k = i % 8;
    const int e[8] = {16 * k, 128 + 16 * k, -16 * k, -128 - 16 * k, 8 * k, 64 + 8 * k, -8 * k, -64 - 8 * k};
    return twiddle(e[r], m);
  }
  const int c[8] = {4, -4, 2, -2, 1, 5, -5, -1};
  return twiddle(c[(i - 256) / 64] * ((i - 256) % 64), m);
}

TEST(NttTables, EveryEntryFollowsItsFormula) {
  for (const auto &m : kModuli) {
    SCOPED_TRACE(m.name);
    const int16_t *d = m.tables.qdata;
    int largest = 0;
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(d[i], expected_entry(i, m)) << "entry " << i;
      ASSERT_EQ(d[784 + i], companion(d[i], m.q)) << "companion of entry " << i;
      largest = std::max(largest, std::abs(int(d[i])));
    }
    const int spread[][2] = {{768, m.q},
                             {1552, companion(twiddle(128, m), m.q)},
                             {1568, companion(twiddle(-128, m), m.q)},
                             {1584, companion(twiddle(64, m), m.q)},
                             {1600, companion(twiddle(-64, m), m.q)},
                             {1616, (65536 + m.q) / (2 * m.q)},
                             {1632, twiddle(128, m)},
                             {1648, twiddle(-128, m)},
                             {1664, twiddle(64, m)},
                             {1680, twiddle(-64, m)}};
    for (const auto &s : spread)
      for (int l = 0; l < 16; ++l) ASSERT_EQ(d[s[0] + l], s[1]) << "entry " << s[0] + l;
    EXPECT_EQ(largest, m.q == 7681 ? 3831 : 5356);
  }
}

TEST(NttTables, SampleValues) {
  const int16_t *a = ntt::kTables7681.qdata, *b = ntt::kTables10753.qdata;
  EXPECT_EQ(std::vector<int>(a, a + 8), (std::vector<int>{-3593, -3593, -3593, -3593, -3625, -3625, -3625, -3625}));
  EXPECT_EQ(std::vector<int>(a + 784, a + 789), (std::vector<int>{-9, -9, -9, -9, -16425}));
  EXPECT_EQ(std::vector<int>(b, b + 5), (std::vector<int>{1018, 1018, 1018, 1018, 3688}));
  EXPECT_EQ(std::vector<int>(b + 784, b + 789), (std::vector<int>{-6, -6, -6, -6, -408}));
  // M(0) = 2^16 mod q; w^128 R mod q, centred.
  EXPECT_EQ(a[1632], -3777);
  EXPECT_EQ(b[1632], -223);
  EXPECT_EQ(a[1616], 4);
  EXPECT_EQ(b[1616], 3);
}

TEST(EvaluationOrder, FirstValuesAndPermutation) {
  const int first[9] = {0, 8, 16, 504, 32, 40, 48, 24, 4};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(reference::evaluation_order(k), first[k]) << k;
  EXPECT_EQ(reference::evaluation_order(16), 128);
  EXPECT_EQ(reference::evaluation_order(32), 64);
  EXPECT_EQ(reference::evaluation_order(64), 256);
  EXPECT_EQ(reference::evaluation_order(128), 2);
  EXPECT_EQ(reference::evaluation_order(256), 1);
  std::set<int> seen;
  for (int k = 0; k < kNtt; ++k) seen.insert(reference::evaluation_order(k));
  EXPECT_EQ(seen.size(), 512u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 511);
}

// The Barrett ranges the transform bounds rely on, over every int16.
TEST(NttArithmetic, BarrettRangeOverEveryInt16) {
  for (const auto &m : kModuli) {
    int lo = 0, hi = 0, v = m.tables.qdata[1616];
    for (int a = -32768; a <= 32767; ++a) {
      int r = sntrup::modular::barrett(a, v, m.q);
      ASSERT_EQ(residue(r - a, m.q), 0);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, m.q == 7681 ? -5629 : -5800) << m.name;
    EXPECT_EQ(hi, m.q == 7681 ? 5628 : 5800) << m.name;
  }
}

NttPoly random_poly(int bound, bool extreme) {
  NttPoly f;
  std::uniform_int_distribution<int> d(-bound, bound);
  for (auto &x : f) x = int16_t(extreme ? (rng()() & 1 ? bound : -bound) : d(rng()));
  return f;
}

std::array<int, kNtt> residues(const int16_t *f, int q) {
  std::array<int, kNtt> r;
  for (int i = 0; i < kNtt; ++i) r[i] = residue(f[i], q);
  return r;
}

TEST(Ntt512, ImpulseResponses) {
  for (const auto &m : kModuli) {
    SCOPED_TRACE(m.name);
    NttPoly one{}, x{};
    one[0] = 1;
    x[1] = 1;
    m.forward(one.data(), 1);
    for (int k = 0; k < kNtt; ++k) ASSERT_EQ(one[k], 1) << k;  // exactly 1, not another representative
    m.forward(x.data(), 1);
    for (int k = 0; k < kNtt; ++k)
      ASSERT_EQ(residue(x[k], m.q), power(m.w, reference::evaluation_order(k), m.q)) << k;
  }
}

// Random inputs within the bounds, some with every magnitude at the bound
// and random signs: the forward transform against the sums of powers, the
// inverse likewise, and forward then inverse gives 512 f.
TEST(Ntt512, AgainstPlainSumsAtTheBounds) {
  for (const auto &m : kModuli) {
    SCOPED_TRACE(m.name);
    for (int trial = 0; trial < 6; ++trial) {
      bool extreme = trial % 2 == 1;
      NttPoly f = random_poly(2295, extreme), y = f;
      m.forward(y.data(), 1);
      ASSERT_EQ(residues(y.data(), m.q), reference::ntt_forward(f, m.q, m.w)) << trial;
      NttPoly back = y;
      // The forward output is unreduced: reduce it into the inverse's range first.
      for (auto &v : back) v = int16_t(sntrup::modular::barrett(v, m.tables.qdata[1616], m.q));
      m.inverse(back.data(), 1);
      for (int j = 0; j < kNtt; ++j) ASSERT_EQ(residue(back[j], m.q), residue(512LL * f[j], m.q)) << j;

      NttPoly g = random_poly(5800, extreme), z = g;
      m.inverse(z.data(), 1);
      ASSERT_EQ(residues(z.data(), m.q), reference::ntt_inverse(g, m.q, m.w)) << trial;
    }
  }
}

// Sign patterns (-1)^popcount(j & mask) at the bounds, for every mask: each
// makes the sums of some butterfly path add up in the same direction, where
// an overflow of a 16-bit intermediate would show.
TEST(Ntt512, WalshPatternsAtTheBounds) {
  for (const auto &m : kModuli) {
    SCOPED_TRACE(m.name);
    for (int mask = 0; mask < kNtt; ++mask) {
      NttPoly f, g;
      for (int j = 0; j < kNtt; ++j) {
        int sign = __builtin_popcount(j & mask) % 2 ? -1 : 1;
        f[j] = int16_t(sign * 2295);
        g[j] = int16_t(sign * 5800);
      }
      NttPoly y = f, z = g;
      m.forward(y.data(), 1);
      ASSERT_EQ(residues(y.data(), m.q), reference::ntt_forward(f, m.q, m.w)) << "mask " << mask;
      m.inverse(z.data(), 1);
      ASSERT_EQ(residues(z.data(), m.q), reference::ntt_inverse(g, m.q, m.w)) << "mask " << mask;
    }
  }
}

// Batches: n = 6 transforms six polynomials independently (each as alone),
// n = 0 and n < 0 touch nothing, and nothing beyond the batch is touched.
TEST(Ntt512, Batches) {
  for (const auto &m : kModuli) {
    SCOPED_TRACE(m.name);
    for (TransformFn fn : {m.forward, m.inverse}) {
      std::vector<int16_t> all(7 * kNtt);
      for (auto &x : all) x = int16_t(int(rng()() % 4591) - 2295);
      std::vector<int16_t> batch = all, single = all;
      fn(batch.data(), 6);
      for (int r = 0; r < 6; ++r) fn(single.data() + kNtt * r, 1);
      EXPECT_EQ(batch, single);
      EXPECT_TRUE(std::equal(batch.begin() + 6 * kNtt, batch.end(), all.begin() + 6 * kNtt));
      for (int n : {0, -1, -6}) {
        std::vector<int16_t> same = all;
        fn(same.data(), n);
        EXPECT_EQ(same, all) << n;
      }
      // Unaligned: the same result one element off a 32-byte boundary.
      alignas(32) int16_t shifted[kNtt + 1];
      std::copy(all.begin(), all.begin() + kNtt, shifted + 1);
      fn(shifted + 1, 1);
      EXPECT_TRUE(std::equal(shifted + 1, shifted + 1 + kNtt, single.begin()));
    }
  }
}

TEST(Ntt512, KemInstanceComputesTheSame) {
  NttPoly f = random_poly(2295, false), a = f, b = f;
  crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681(a.data(), 1);
  crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_ntt512_7681(b.data(), 1);
  EXPECT_EQ(a, b);
  NttPoly g = random_poly(5800, false);
  a = g;
  b = g;
  crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753(a.data(), 1);
  crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_invntt512_10753(b.data(), 1);
  EXPECT_EQ(a, b);
}

// ----- The product -----

using Bytes = std::vector<unsigned char>;

Bytes to_bytes(const std::vector<int16_t> &a) {
  Bytes b(2 * kP);
  for (int i = 0; i < kP; ++i) {
    b[2 * i] = uint8_t(a[i]);
    b[2 * i + 1] = uint8_t(uint16_t(a[i]) >> 8);
  }
  return b;
}

Rq from_bytes(const Bytes &b) {
  Rq a;
  for (int i = 0; i < kP; ++i) a[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
  return a;
}

// The key bytes as the products read them (by their two low bits).
Small key_value(const Bytes &key) { return reference::as_product_factor(key.data()); }

Rq expected(const std::vector<int16_t> &in, const Bytes &key) {
  Rq a;
  std::copy(in.begin(), in.end(), a.begin());
  return reference::rq_mult_small(a, key_value(key));
}

Rq call(const Product &p, const std::vector<int16_t> &in, const Bytes &key) {
  Bytes inb = to_bytes(in), out(2 * kP, 0xAA);
  EXPECT_EQ(p.fn(out.data(), inb.data(), key.data(), nullptr), 0);
  return from_bytes(out);
}

std::vector<int16_t> filled(int16_t c) { return std::vector<int16_t>(kP, c); }
Bytes key_filled(unsigned char b) { return Bytes(kP, b); }

std::vector<int16_t> random_rq() {
  std::vector<int16_t> a(kP);
  for (auto &x : a) x = int16_t(int(rng()() % kQ) - kQ / 2);
  return a;
}
Bytes random_key(bool any_byte) {
  Bytes k(kP);
  for (auto &b : k) b = any_byte ? uint8_t(rng()()) : uint8_t(int(rng()() % 3) - 1);
  return k;
}

TEST(RqMult, RandomAndExtremeAgainstSchoolbook) {
  struct Case {
    const char *what;
    std::vector<int16_t> in;
    Bytes key;
  };
  std::vector<Case> cases = {
      {"random", random_rq(), random_key(false)},
      {"random, key any bytes", random_rq(), random_key(true)},
      {"all 2295, key all 1", filled(2295), key_filled(1)},
      {"all -2295, key all -1", filled(-2295), key_filled(0xFF)},
      {"all 2295, key all -1", filled(2295), key_filled(0xFF)},
      {"all -32768, key all 1", filled(-32768), key_filled(1)},
      {"all 32767, key all -1", filled(32767), key_filled(0xFF)},
      // 30427 reduces to 2881 = 30427 - 6 * 4591, the largest representative
      // the transforms are given: the largest products.
      {"all 30427, key all 1", filled(30427), key_filled(1)},
      {"all -30427, key all 1", filled(-30427), key_filled(1)},
      {"all 30427, key all -1", filled(30427), key_filled(0xFF)},
      {"random int16, random key", {}, random_key(false)},
      {"key bytes 2 and 0xFE act as 0, 3 as -1", random_rq(), {}},
  };
  cases[10].in.resize(kP);
  for (auto &x : cases[10].in) x = int16_t(rng()());
  cases[11].key.resize(kP);
  for (int i = 0; i < kP; ++i) cases[11].key[i] = uint8_t((const unsigned char[]){0x02, 0xFE, 0x03, 0x01, 0xFF}[i % 5]);
  for (int trial = 0; trial < 8; ++trial) cases.push_back({"more random", random_rq(), random_key(trial % 2 == 1)});
  // A short key (weight 286) as the KEM uses.
  Bytes short_key(kP, 0);
  for (int i = 0; i < 286; ++i) short_key[(i * 761) / 286] = rng()() & 1 ? 1 : 0xFF;
  cases.push_back({"short key", random_rq(), short_key});
  for (const auto &p : kProducts)
    for (const auto &c : cases) EXPECT_EQ(call(p, c.in, c.key), expected(c.in, c.key)) << p.name << ": " << c.what;
}

// Every int16 value class of the input: constant polynomials swept over the
// whole int16 range against a random key.
TEST(RqMult, EveryInt16InputClass) {
  Bytes key = random_key(false);
  for (int c = -32768; c <= 32767; c += 1531) {
    auto in = filled(int16_t(c));
    in[rng()() % kP] = int16_t(c == 32767 - 32767 % 1531 ? 32767 : -32768);
    for (const auto &p : kProducts) ASSERT_EQ(call(p, in, key), expected(in, key)) << p.name << ": c=" << c;
  }
}

// The key 1 multiplies by one: every int16 input value, 761 at a time,
// comes back as its representative in -2295..2295.
TEST(RqMult, KeyOneReducesEveryInt16) {
  Bytes one(kP, 0);
  one[0] = 1;
  for (int start = -32768; start <= 32767; start += kP) {
    std::vector<int16_t> in(kP);
    for (int i = 0; i < kP; ++i) in[i] = int16_t(std::min(start + i, 32767));
    for (const auto &p : kProducts) {
      Rq out = call(p, in, one);
      for (int i = 0; i < kP; ++i) ASSERT_EQ(out[i], reference::modq(in[i])) << p.name << ": " << in[i];
    }
  }
}

TEST(RqMult, SamplesAndSpecialKeys) {
  for (const auto &p : kProducts) {
    SCOPED_TRACE(p.name);
    auto in = random_rq();
    in[5] = -32768;
    // Key zero: zero; key 1: in reduced to -2295..2295.
    EXPECT_EQ(call(p, in, key_filled(0)), Rq{});
    Bytes one(kP, 0);
    one[0] = 1;
    Rq reduced;
    for (int i = 0; i < kP; ++i) reduced[i] = reference::modq(in[i]);
    EXPECT_EQ(call(p, in, one), reduced);
    // The same product both ways, beginning 1915, 1535, -760, 1536, -759.
    Rq a = call(p, filled(2295), key_filled(1)), b = call(p, filled(-2295), key_filled(0xFF));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 5), (std::vector<int>{1915, 1535, -760, 1536, -759}));
    // Key x: the coefficients move up by one, x^761 = x + 1.
    Bytes x(kP, 0);
    x[1] = 1;
    Rq shifted = call(p, in, x);
    EXPECT_EQ(shifted[0], reduced[760]);
    EXPECT_EQ(shifted[1], reference::modq(reduced[0] + reduced[760]));
    for (int i = 2; i < kP; ++i) ASSERT_EQ(shifted[i], reduced[i - 1]) << i;
    // x^760 x^760 = x^1520 = x^760 + x^759.
    std::vector<int16_t> x760(kP, 0);
    x760[760] = 1;
    Bytes k760(kP, 0);
    k760[760] = 1;
    Rq r{};
    r[759] = r[760] = 1;
    EXPECT_EQ(call(p, x760, k760), r);
  }
}

// The products agree byte for byte with the NTT product on arbitrary
// bytes: any int16 input, any key bytes.
TEST(RqMult, EveryProductAgreesWithTheNttProduct) {
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<int16_t> in(kP);
    for (auto &x : in) x = trial % 2 ? int16_t(rng()()) : int16_t(int(rng()() % kQ) - kQ / 2);
    Bytes key = random_key(trial % 4 >= 2), inb = to_bytes(in), ntt(2 * kP);
    crypto_core_multsntrup761_avx800_constbranchindex(ntt.data(), inb.data(), key.data(), nullptr);
    for (const auto &p : kProducts) {
      Bytes other(2 * kP);
      p.fn(other.data(), inb.data(), key.data(), nullptr);
      ASSERT_EQ(other, ntt) << p.name << ", trial " << trial;
    }
  }
}

// The int16 form of the product through the 765-point transform: inputs up
// to the bound 4591 it accepts (beyond what the byte form passes it), the
// three pad entries of a ignored, out's pad zero, in place the same.
TEST(RqMult, Dft765Int16FormAtItsBounds) {
  using Fn = void (*)(int16_t *, const int16_t *, const unsigned char *);
  const Fn forms[] = {crypto_core_multsntrup761_avx800_constbranchindex_rq_times_small765,
                      crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765};
  struct Case {
    const char *what;
    int16_t fill;  // 0: random within 4591
    Bytes key;
  };
  const Case cases[] = {
      {"all 4591, key all 1", 4591, key_filled(1)},
      {"all -4591, key all 1", -4591, key_filled(1)},
      {"all 4591, key all -1", 4591, key_filled(0xFF)},
      {"all 2295, key all -1", 2295, key_filled(0xFF)},
      {"all -2295, key all -1", -2295, key_filled(0xFF)},
      {"random within 4591, random key", 0, random_key(true)},
      {"random within 4591, key zero", 0, key_filled(0)},
  };
  for (Fn fn : forms)
    for (const auto &c : cases) {
      alignas(32) int16_t a[768], out[768];
      for (int i = 0; i < 768; ++i) a[i] = c.fill ? c.fill : int16_t(int(rng()() % 9183) - 4591);
      for (int i = kP; i < 768; ++i) a[i] = int16_t(rng()());  // ignored
      std::vector<int16_t> in(a, a + kP);
      std::fill(std::begin(out), std::end(out), int16_t(0x5555));
      fn(out, a, c.key.data());
      Rq want = expected(in, c.key);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), out)) << c.what;
      EXPECT_TRUE(std::all_of(out + kP, out + 768, [](int16_t v) { return v == 0; })) << c.what;
      fn(a, a, c.key.data());
      EXPECT_TRUE(std::equal(out, out + 768, a)) << c.what << " (in place)";
    }
}

// g/(3f) through the reciprocal's last values, in both compilations,
// against the model's reciprocal and product: f at the ends of the
// reciprocal's range (a constant, the top monomial, dense, a short draw),
// g keys of every byte form, and f = 0, which has no reciprocal.
TEST(RqMult, RecipTimesSmallAgainstTheModel) {
  using Fn = int (*)(int16_t *, const unsigned char *, const unsigned char *);
  const Fn forms[] = {crypto_core_multsntrup761_avx800_constbranchindex_rq_recip3_times_small765,
                      crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765};
  const auto monomial = [](int k, int8_t c) {
    Bytes f(kP, 0);
    f[k] = uint8_t(c);
    return f;
  };
  const auto short_draw = [] {
    Bytes f(kP, 0);
    for (int i = 0; i < 286; ++i) f[rng()() % kP] = rng()() & 1 ? 1 : 0xFF;
    return f;
  };
  struct Case {
    const char *what;
    Bytes f, g;
  };
  const Case cases[] = {
      {"f = 1, g random", monomial(0, 1), random_key(false)},
      {"f = -x^760, g all 1", monomial(kP - 1, -1), key_filled(1)},
      {"f = x^380, g all -1", monomial(380, 1), key_filled(0xFF)},
      {"f all -1, g random bytes", Bytes(kP, 0xFF), random_key(true)},
      {"f short, g random", short_draw(), random_key(false)},
      {"f short, g random bytes", short_draw(), random_key(true)},
      {"f short, g = 1", short_draw(), monomial(0, 1)},
      {"f short, g = -x^760", short_draw(), monomial(kP - 1, -1)},
  };
  for (Fn fn : forms) {
    for (const auto &c : cases) {
      Rq three_f;
      for (int i = 0; i < kP; ++i) three_f[i] = int16_t(3 * int8_t(c.f[i]));
      const auto reciprocal = reference::rq_recip(three_f);
      ASSERT_TRUE(reciprocal.has_value()) << c.what;
      const Rq want = reference::rq_mult_small(*reciprocal, key_value(c.g));
      alignas(32) int16_t h[768];
      std::fill(std::begin(h), std::end(h), int16_t(0x5555));
      EXPECT_EQ(fn(h, c.f.data(), c.g.data()), 0) << c.what;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), h)) << c.what;
      EXPECT_TRUE(std::all_of(h + kP, h + 768, [](int16_t v) { return v == 0; })) << c.what;
    }
    alignas(32) int16_t h[768];
    EXPECT_EQ(fn(h, Bytes(kP, 0).data(), random_key(false).data()), -1) << "f = 0";
  }
}

TEST(RqMult, InPlaceGivesTheSameBytes) {
  for (const auto &p : kProducts) {
    auto in = random_rq();
    in[0] = 32767;
    Bytes key = random_key(true), buf = to_bytes(in), out(2 * kP);
    p.fn(out.data(), buf.data(), key.data(), nullptr);
    p.fn(buf.data(), buf.data(), key.data(), nullptr);
    EXPECT_EQ(buf, out) << p.name;
    // The key at the start of out: read before out is first written.
    Bytes key_in_out(2 * kP, 0x55);
    std::copy(key.begin(), key.end(), key_in_out.begin());
    p.fn(key_in_out.data(), to_bytes(in).data(), key_in_out.data(), nullptr);
    EXPECT_EQ(key_in_out, out) << p.name << ", out == key";
  }
}

}  // namespace
