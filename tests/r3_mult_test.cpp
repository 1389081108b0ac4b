// The R3 product and its Karatsuba kernels against schoolbook products
// modulo 3 (tests/reference), in every build that the library exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_core.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/ring.h"
#include "reference/small.h"

// The kernels the product exports for its own use.
namespace {

using test_polynomials::filled;
using test_polynomials::random_ternary;

using reference::kP;
using reference::Small;
using Bytes = std::vector<unsigned char>;

using instances::CoreFn;
using Instance = instances::Instance<CoreFn>;
// The R3Product tests loop over this table, unpacking each entry into a name for the trace and a
// function to call.
const Instance kProducts[] =
    SNTRUP_ALL_INSTANCES(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex, core_mult3sntrup761);

// The refined kernel's scratch form, with a scratch of garbage of its own.
void refined_with_scratch(unsigned char *out, const unsigned char *a, const unsigned char *b) {
  alignas(32) unsigned char scratch[1216];
  std::memset(scratch, 0xA5, sizeof scratch);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3_scratch(out, a, b, scratch);
}

using KernelFn = void (*)(unsigned char *, const unsigned char *, const unsigned char *);
struct Kernel {
  const char *name;
  KernelFn fn;
  int n;                 // coefficients per factor
  bool top_must_be_zero;  // requires a[n-1] = b[n-1] = 0
};
const Kernel kKernels[] = {
    {"mult3_32x32", crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_32x32, 32, false},
    {"mult3_768_refined_karatsuba3", crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3,
     768, true},
    {"mult3_768_karatsuba3", crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3, 768, false},
    {"mult3_768_refined_karatsuba3_scratch", refined_with_scratch, 768, true},
};

// One generator with a fixed seed serves the whole file, so a full run repeats exactly. The values
// a test draws depend on what was drawn before it, so running a test alone, or adding a draw
// earlier, changes its inputs.
std::mt19937_64 &rng() {
  static std::mt19937_64 g(761);
  return g;
}

// ---------------------------------------------------------------------------
// Kernels: full products of bytes 0..2.

// The schoolbook product modulo 3 as 2n bytes, the last one 0.
Bytes schoolbook(const Bytes &a, const Bytes &b) {
  reference::Poly pa(a.begin(), a.end()), pb(b.begin(), b.end());
  reference::Poly c = reference::poly_mul(pa, pb, 3);
  // Two factors of n coefficients give at most 2n-1, for example 63 for n = 32. Starting from
  // zeros fills byte 2n-1 and whatever else c does not cover.
  Bytes out(2 * a.size(), 0);
  std::copy(c.begin(), c.end(), out.begin());
  return out;
}

Bytes random_factor(int n, bool top_zero) {
  Bytes f(n);
  for (auto &x : f) x = uint8_t(rng()() % 3);
  if (top_zero) f[n - 1] = 0;
  return f;
}

Bytes run(const Kernel &k, const Bytes &a, const Bytes &b) {
  // 0xAA is no valid coefficient, so a byte the kernel leaves unwritten fails the comparison.
  Bytes out(2 * k.n, 0xAA);
  k.fn(out.data(), a.data(), b.data());
  return out;
}

// Factor shapes: zero, one, all twos (the largest byte sums), a lone top
// coefficient, random.
enum class Shape { kZero, kOne, kAllTwo, kTop, kRandom };
Bytes factor(Shape s, const Kernel &k) {
  Bytes f(k.n, 0);
  // The highest index that may be nonzero: 766 for the refined kernel, 767 for the plain 768 one,
  // 31 for the 32 one.
  int top = k.top_must_be_zero ? k.n - 2 : k.n - 1;
  switch (s) {
    case Shape::kZero: break;
    case Shape::kOne: f[0] = 1; break;
    // The end of the range is exclusive, hence top + 1. With n = 32 the middle coefficient x^31
    // sums 32 products of 2*2, which is 128, or 2 modulo 3.
    case Shape::kAllTwo: std::fill(f.begin(), f.begin() + top + 1, 2); break;
    case Shape::kTop: f[top] = 2; break;
    case Shape::kRandom: f = random_factor(k.n, k.top_must_be_zero); break;
  }
  return f;
}

TEST(R3Kernels, MatchSchoolbookForEveryPairOfShapes) {
  const Shape shapes[] = {Shape::kZero, Shape::kOne, Shape::kAllTwo, Shape::kTop, Shape::kRandom};
  for (const Kernel &k : kKernels)
    for (Shape sa : shapes)
      for (Shape sb : shapes) {
        // The trace prints shapes by their enum values, 0 for zero up to 4 for random.
        SCOPED_TRACE(std::string(k.name) + " shapes " + std::to_string(int(sa)) + "," + std::to_string(int(sb)));
        // The factors are built separately, so the pair random by random multiplies two different
        // polynomials.
        Bytes a = factor(sa, k), b = factor(sb, k);
        ASSERT_EQ(run(k, a, b), schoolbook(a, b));  // includes the last byte 0
      }
}

TEST(R3Kernels, MatchSchoolbookForRandomFactors) {
  for (const Kernel &k : kKernels)
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
      Bytes a = random_factor(k.n, k.top_must_be_zero), b = random_factor(k.n, k.top_must_be_zero);
      ASSERT_EQ(run(k, a, b), schoolbook(a, b));
    }
}

// Sparse random factors reach the pieces and the interpolation one at a time.
TEST(R3Kernels, MatchSchoolbookForSparseFactors) {
  for (const Kernel &k : kKernels)
    for (int trial = 0; trial < 60; ++trial) {
      SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
      // An exclusive bound for the indices below: 767 for the refined kernel, so its coefficient
      // 767 stays 0.
      int limit = k.top_must_be_zero ? k.n - 1 : k.n;
      Bytes a(k.n, 0), b(k.n, 0);
      for (int j = 0; j < 3; ++j) {
        // The value is 1 or 2, never 0. Positions may repeat, so a factor has one to three nonzero
        // coefficients.
        a[rng()() % limit] = uint8_t(1 + rng()() % 2);
        b[rng()() % limit] = uint8_t(1 + rng()() % 2);
      }
      ASSERT_EQ(run(k, a, b), schoolbook(a, b));
    }
}

// The 768 kernels write their product over either factor's buffer, the
// refined one also over both laid out in it.
TEST(R3Kernels, ProductOverTheFactors) {
  for (const Kernel &k : kKernels) {
    if (k.n != 768) continue;
    SCOPED_TRACE(k.name);
    Bytes a = random_factor(k.n, k.top_must_be_zero), b = random_factor(k.n, k.top_must_be_zero);
    Bytes buf(2 * k.n, 0x55);
    std::copy(a.begin(), a.end(), buf.begin());
    k.fn(buf.data(), buf.data(), b.data());
    EXPECT_EQ(buf, schoolbook(a, b));
    std::copy(b.begin(), b.end(), buf.begin());
    k.fn(buf.data(), a.data(), buf.data());
    EXPECT_EQ(buf, schoolbook(a, b)) << "over the second factor";
    // The R3 product lays both factors out in the product's own buffer.
    if (!k.top_must_be_zero) continue;
    std::copy(a.begin(), a.end(), buf.begin());
    std::copy(b.begin(), b.end(), buf.begin() + k.n);
    k.fn(buf.data(), buf.data(), buf.data() + k.n);
    EXPECT_EQ(buf, schoolbook(a, b)) << "over both factors";
  }
}

// Unaligned arrays.
TEST(R3Kernels, UnalignedArrays) {
  for (const Kernel &k : kKernels) {
    SCOPED_TRACE(k.name);
    Bytes a = random_factor(k.n, k.top_must_be_zero), b = random_factor(k.n, k.top_must_be_zero);
    // Each vector is just its offset plus the array's length, so the arrays end where the vectors
    // end.
    Bytes sa(k.n + 1), sb(k.n + 3), out(2 * k.n + 5);
    std::copy(a.begin(), a.end(), sa.begin() + 1);
    std::copy(b.begin(), b.end(), sb.begin() + 3);
    k.fn(out.data() + 5, sa.data() + 1, sb.data() + 3);
    EXPECT_EQ(Bytes(out.begin() + 5, out.end()), schoolbook(a, b));
  }
}

// The refined kernel keeps its last partial product in the upper part of
// out, placed by out's alignment: every offset modulo 32, with the factors
// apart and with both laid out in out (where that part overlaps b).
TEST(R3Kernels, RefinedKernelAtEveryAlignmentOfOut) {
  for (const Kernel *refined : {&kKernels[1], &kKernels[3]}) {
    SCOPED_TRACE(refined->name);
    ASSERT_TRUE(refined->top_must_be_zero && refined->n == 768);
    Bytes a = random_factor(refined->n, true), b = random_factor(refined->n, true);
    const Bytes expected = schoolbook(a, b);
    Bytes buf(2 * refined->n + 32);
    for (int offset = 0; offset < 32; ++offset) {
      SCOPED_TRACE("offset " + std::to_string(offset));
      unsigned char *out = buf.data() + offset;
      std::fill(buf.begin(), buf.end(), 0x55);
      refined->fn(out, a.data(), b.data());
      EXPECT_EQ(Bytes(out, out + 2 * refined->n), expected) << "factors apart";
      std::copy(a.begin(), a.end(), out);
      std::copy(b.begin(), b.end(), out + refined->n);
      refined->fn(out, out, out + refined->n);
      EXPECT_EQ(Bytes(out, out + 2 * refined->n), expected) << "factors in out";
      std::copy(b.begin(), b.end(), out);
      std::copy(a.begin(), a.end(), out + refined->n);
      refined->fn(out, out + refined->n, out);
      EXPECT_EQ(Bytes(out, out + 2 * refined->n), expected) << "factors in out, swapped";
    }
  }
}

// The refined kernel drops coefficient 767 of each factor (its precondition);
// the plain three-way kernel does not.
TEST(R3Kernels, RefinedKernelNeedsTopCoefficientZero) {
  const Kernel &refined = kKernels[1], &plain = kKernels[2];
  Bytes a = random_factor(768, true), b = random_factor(768, true);
  // This adds x^767 * b to the true product. The refined kernel misses that term, and the results
  // differ as long as b is not zero.
  a[767] = 1;
  EXPECT_NE(run(refined, a, b), schoolbook(a, b));
  EXPECT_EQ(run(plain, a, b), schoolbook(a, b));
  // Cleared again so that only one factor at a time breaks the precondition.
  a[767] = 0;
  b[767] = 2;
  EXPECT_NE(run(refined, a, b), schoolbook(a, b));
  EXPECT_EQ(run(plain, a, b), schoolbook(a, b));
}

// ---------------------------------------------------------------------------
// The product in R3 on Small761 bytes.

using Array = std::array<unsigned char, kP>;

// The bytes as the R3 product reads them (by their two low bits).
Small as_read(const Array &a) { return reference::as_product_factor(a.data()); }

// A coefficient -1 becomes the byte 0xFF, so results here use 0, 1 and 0xFF, unlike the kernels'
// 0, 1 and 2.
Array bytes_of(const Small &s) {
  Array a;
  std::memcpy(a.data(), s.data(), kP);
  return a;
}

// The consuming forms of the product work in the key's buffer of 2752
// bytes: reached through a copy of the key into such a buffer, whose room
// beyond the key holds garbage, with out apart or out = in, and in apart or
// copied into the buffer at InAt (from byte 1536 on, reaching beyond the
// 2752 bytes from 1992 on).
using ConsumingFn = int (*)(unsigned char *, const unsigned char *, unsigned char *, const unsigned char *);
template <ConsumingFn F, bool OutIsIn, int InAt = 0>
int through_key_buffer(unsigned char *out, const unsigned char *in, const unsigned char *key, const unsigned char *c) {
  alignas(32) unsigned char buf[3104];
  static_assert(InAt == 0 || (InAt >= 1536 && InAt + kP <= int(sizeof buf)));
  std::memset(buf, 0xA5, sizeof buf);
  std::memcpy(buf, key, kP);
  if (InAt != 0) {
    std::memcpy(buf + InAt, in, kP);
    if (!OutIsIn) return F(out, buf + InAt, buf, c);
    const int r = F(buf + InAt, buf + InAt, buf, c);
    std::memcpy(out, buf + InAt, kP);
    return r;
  }
  if (!OutIsIn) return F(out, in, buf, c);
  std::memmove(out, in, kP);
  return F(out, out, buf, c);
}
const Instance kConsumingProducts[] = {
    {"consuming generic", through_key_buffer<crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_consuming, false>},
    {"consuming generic, out = in",
     through_key_buffer<crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_consuming, true>},
    {"consuming generic, in the buffer at 1536",
     through_key_buffer<crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_consuming, false, 1536>},
    {"consuming kem constbranchindex",
     through_key_buffer<crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_consuming, false>},
    {"consuming kem constbranchindex, in the buffer at 1991",
     through_key_buffer<crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_consuming, true, 1991>},
    {"consuming kem timingleaks, out = in",
     through_key_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_consuming, true>},
    {"consuming kem timingleaks, out = in in the buffer at 2048",
     through_key_buffer<crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_consuming, true, 2048>},
};

// Every form of the product: the plain ones and the consuming ones.
std::vector<Instance> all_products() {
  std::vector<Instance> all(std::begin(kProducts), std::end(kProducts));
  all.insert(all.end(), std::begin(kConsumingProducts), std::end(kConsumingProducts));
  return all;
}

Array product(CoreFn fn, const Array &in, const Array &key) {
  Array out;
  // 0x77 is not among the result bytes 0, 1 and 0xFF, so an unwritten position shows up as a
  // mismatch.
  out.fill(0x77);
  EXPECT_EQ(fn(out.data(), in.data(), key.data(), nullptr), 0);
  return out;
}

// Both inputs are reduced by as_read first, so callers may pass arbitrary bytes.
Array expected(const Array &in, const Array &key) { return bytes_of(reference::r3_mult(as_read(in), as_read(key))); }

Array monomial(int e) {
  Array a{};
  a[e] = 1;
  return a;
}

TEST(R3Product, MatchesReference) {
  for (const auto &[name, fn] : all_products()) {
    SCOPED_TRACE(name);
    for (int trial = 0; trial < 20; ++trial) {
      Array in = random_ternary<Array>(rng()), key = random_ternary<Array>(rng());
      ASSERT_EQ(product(fn, in, key), expected(in, key)) << "trial " << trial;
    }
    // Extremes: all -1 times all -1, all 1 times all -1, a lone top coefficient.
    const std::pair<Array, Array> extremes[] = {
        {filled<Array>(0xff), filled<Array>(0xff)}, {filled<Array>(1), filled<Array>(0xff)}, {monomial(760), random_ternary<Array>(rng())}, {random_ternary<Array>(rng()), monomial(1)}};
    for (const auto &[in, key] : extremes) ASSERT_EQ(product(fn, in, key), expected(in, key));
  }
}

// Every byte is read through its two low bits: 2 and 0xFE act as 0, 3 as -1.
TEST(R3Product, ReadsTwoLowBitsOfEveryByte) {
  for (const auto &[name, fn] : all_products()) {
    SCOPED_TRACE(name);
    for (int trial = 0; trial < 5; ++trial) {
      Array in, key;
      for (auto &x : in) x = uint8_t(rng()());
      for (auto &x : key) x = uint8_t(rng()());
      ASSERT_EQ(product(fn, in, key), expected(in, key));
    }
    Array clean = random_ternary<Array>(rng()), odd = clean;
    for (int i = 0; i < kP; ++i) odd[i] = clean[i] == 0 ? (i % 2 ? 2 : 0xfe) : clean[i] == 0xff ? 3 : 0x41;
    Array key = random_ternary<Array>(rng());
    EXPECT_EQ(product(fn, odd, key), product(fn, clean, key));
    EXPECT_EQ(product(fn, key, odd), product(fn, key, clean));
  }
}

TEST(R3Product, KnownProducts) {
  for (const auto &[name, fn] : all_products()) {
    SCOPED_TRACE(name);
    Array key = random_ternary<Array>(rng());
    EXPECT_EQ(product(fn, monomial(0), key), key) << "1 * key";
    EXPECT_EQ(product(fn, key, filled<Array>(0)), filled<Array>(0)) << "key * 0";
    EXPECT_EQ(product(fn, filled<Array>(0xff), filled<Array>(0xff)), product(fn, filled<Array>(1), filled<Array>(1))) << "(-f)(-g) = fg";
    // x^760 * x^760 = x^1520 = x^760 + x^759.
    Array top{};
    top[759] = top[760] = 1;
    EXPECT_EQ(product(fn, monomial(760), monomial(760)), top);
  }
}

TEST(R3Product, InPlace) {
  for (const auto &[name, fn] : kProducts) {
    SCOPED_TRACE(name);
    // The expected product is computed from in and key, which stay untouched; only buf is
    // overwritten.
    Array in = random_ternary<Array>(rng()), key = random_ternary<Array>(rng()), want = expected(in, key);
    Array buf = in;
    fn(buf.data(), buf.data(), key.data(), nullptr);
    EXPECT_EQ(buf, want) << "out = in";
    // Each call leaves a product in buf, so it is reloaded before the next overlap is tried.
    buf = key;
    fn(buf.data(), in.data(), buf.data(), nullptr);
    EXPECT_EQ(buf, want) << "out = key";
    buf = in;
    // With all three pointers equal the result is the square of in, so it is compared with
    // expected(in, in) instead of want.
    fn(buf.data(), buf.data(), buf.data(), nullptr);
    EXPECT_EQ(buf, expected(in, in)) << "out = in = key";
  }
}

}  // namespace
