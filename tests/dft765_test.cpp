// The 765-point transform modulo 4591: the forward transform against plain
// sums of powers of the root at every slot's exponent, the inverse against
// the same model for any values within the bound, and products in the
// transform domain against the cyclic product modulo x^765 - 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/dft765.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/dft765_tables.h"
#include "reference/dft765.h"

namespace {

using Poly = std::vector<int16_t>;
using sntrup::dft765::kPoints;
using sntrup::dft765::kRoot;
using sntrup::dft765::kSpectrum;
using sntrup::dft765::slot_exponent;

constexpr int kQ = 4591;

std::mt19937 &rng() {
  static std::mt19937 g(765);
  return g;
}
int16_t uniform(int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(rng())); }
int16_t centred(int x) {
  int r = ((x % kQ) + kQ) % kQ;
  return int16_t(r > kQ / 2 ? r - kQ : r);
}

struct alignas(32) Spectrum {
  int16_t v[kSpectrum];
};

// The values of s at the exponents 0..764.
Poly values(const Spectrum &s) {
  Poly v(kPoints, 0);
  for (int slot = 0; slot < kSpectrum; ++slot)
    if (slot_exponent(slot) >= 0) v[slot_exponent(slot)] = s.v[slot];
  return v;
}

// The transform of a's n coefficients, from a buffer of exactly n (the
// sanitizer build catches a read past it) and from one that holds garbage
// after them (which must not change the values).
Spectrum forward(const Poly &a) {
  std::vector<int16_t> exact(a), padded(a);
  padded.resize(kPoints + 16);
  for (size_t i = a.size(); i < padded.size(); ++i) padded[i] = uniform(-32768, 32767);
  Spectrum s, t;
  for (auto &x : s.v) x = uniform(-32768, 32767);
  CRYPTO_NAMESPACE(dft765_forward)(s.v, exact.data(), int(a.size()));
  CRYPTO_NAMESPACE(dft765_forward)(t.v, padded.data(), int(a.size()));
  EXPECT_EQ(values(s), values(t));
  return s;
}
Poly inverse(const Spectrum &s) {
  alignas(32) int16_t out[768];
  for (auto &x : out) x = uniform(-32768, 32767);
  CRYPTO_NAMESPACE(dft765_inverse)(out, s.v);
  EXPECT_EQ(out[765], 0);
  EXPECT_EQ(out[766], 0);
  EXPECT_EQ(out[767], 0);
  return Poly(out, out + kPoints);
}
enum class Fill { kRandom, kBoundSigns, kPlusQ, kMinusQ };
Poly operand(int n, Fill fill) {
  Poly a(n);
  for (auto &c : a) switch (fill) {
      case Fill::kRandom:
        c = uniform(-kQ, kQ);
        break;
      case Fill::kBoundSigns:
        c = int16_t(uniform(0, 1) ? kQ : -kQ);
        break;
      case Fill::kPlusQ:
        c = kQ;
        break;
      case Fill::kMinusQ:
        c = -kQ;
        break;
    }
  return a;
}
const Fill kFills[] = {Fill::kRandom, Fill::kBoundSigns, Fill::kPlusQ, Fill::kMinusQ};
const int kLengths[] = {1, 2, 15, 16, 129, 135, 136, 256, 257, 270, 271, 761, 762, 764, 765};

TEST(Dft765Tables, RootAndSlotsCoverEveryExponentOnce) {
  EXPECT_EQ(reference::order_4591(kRoot), kPoints);
  std::vector<int> seen(kPoints, 0);
  for (int slot = 0; slot < kSpectrum; ++slot)
    if (slot_exponent(slot) >= 0) ++seen.at(slot_exponent(slot));
  for (int e = 0; e < kPoints; ++e) EXPECT_EQ(seen[e], 1) << "exponent " << e;
}

TEST(Dft765, ForwardIsTheValuesAtThePowersOfTheRoot) {
  for (int n : kLengths)
    for (Fill fill : kFills) {
      Poly a = operand(n, fill);
      EXPECT_EQ(values(forward(a)), reference::values_765(a, kRoot)) << "n = " << n << " fill " << int(fill);
    }
}

TEST(Dft765, ForwardOfMonomials) {
  for (int i : {0, 1, 14, 15, 16, 29, 30, 255, 256, 269, 749, 750, 760, 764}) {
    for (int16_t c : {int16_t(1), int16_t(-kQ), int16_t(kQ)}) {
      Poly a(i + 1, 0);
      a[i] = c;
      EXPECT_EQ(values(forward(a)), reference::values_765(a, kRoot)) << "x^" << i << " times " << c;
    }
  }
}

// The scaled transform: the values of 2^16 a, within their bound (not
// centred), read from a buffer of exactly n coefficients.
TEST(Dft765, ScaledForwardIsTheValuesOfTwoToTheSixteenTimesA) {
  for (int n : kLengths)
    for (Fill fill : kFills) {
      const Poly a = operand(n, fill);
      Spectrum s;
      for (auto &x : s.v) x = uniform(-32768, 32767);
      CRYPTO_NAMESPACE(dft765_forward_scaled)(s.v, Poly(a).data(), n);
      Poly got = values(s), expected = reference::values_765(a, kRoot);
      for (int e = 0; e < kPoints; ++e) {
        ASSERT_LE(std::abs(got[e]), sntrup::dft765::kScaledValues) << "n = " << n << " e = " << e;
        got[e] = centred(got[e]);
        expected[e] = centred(65536 % kQ * expected[e]);
      }
      EXPECT_EQ(got, expected) << "n = " << n << " fill " << int(fill);
    }
}

// A spectrum of arbitrary values: v = operand(765, fill) at the slots of
// their exponents, the free slots arbitrary int16.
Spectrum arbitrary_values(Fill fill, Poly &v) {
  Spectrum s;
  for (auto &x : s.v) x = uniform(-32768, 32767);
  v = operand(kPoints, fill);
  for (int slot = 0; slot < kSpectrum; ++slot)
    if (slot_exponent(slot) >= 0) s.v[slot] = v[slot_exponent(slot)];
  return s;
}

// Values within +-q, the free slots arbitrary: the coefficients whose
// values they are, centred.
TEST(Dft765, InverseRecoversTheCoefficientsOfAnyValues) {
  for (Fill fill : kFills) {
    Poly v;
    const Spectrum s = arbitrary_values(fill, v);
    Poly a = inverse(s);
    for (int16_t c : a) ASSERT_LE(std::abs(c), kQ / 2);
    Poly expected(kPoints);
    for (int e = 0; e < kPoints; ++e) expected[e] = centred(v[e]);
    EXPECT_EQ(reference::values_765(a, kRoot), expected) << "fill " << int(fill);
  }
}

TEST(Dft765, InverseOfForwardAndInPlace) {
  for (int n : {1, 257, 762, 765})
    for (Fill fill : kFills) {
      Poly a = operand(n, fill);
      Poly expected(kPoints, 0);
      for (int i = 0; i < n; ++i) expected[i] = centred(a[i]);
      Spectrum s = forward(a);
      EXPECT_EQ(inverse(s), expected) << "n = " << n;
      // In place: the spectrum is the output.
      CRYPTO_NAMESPACE(dft765_inverse)(s.v, s.v);
      EXPECT_EQ(Poly(s.v, s.v + kPoints), expected) << "in place, n = " << n;
      EXPECT_EQ(s.v[765] | s.v[766] | s.v[767], 0);
    }
}

// The windowed inverse: for every start, the kWindow coefficients from
// there on, cyclically, are those of the full inverse (the garbage after
// the window untouched); at the starts where the window's vectors change
// (the first lanes and the last of a vector, the wrap past 764, the
// reciprocal's own starts 128 j mod 765), those of the plain sums too.
TEST(Dft765, InverseWindowIsTheFullInverseFromAnyStart) {
  using sntrup::dft765::kWindow;
  for (Fill fill : kFills) {
    Poly v;
    const Spectrum s = arbitrary_values(fill, v);
    const Poly a = inverse(s);
    std::vector<int> modelled = {0, 1, 7, 8, 14, 15, 22, 23, 750, 636, 637, 638, 700, 757, 758, 763, 764};
    for (int j = 1; j < 12; ++j) modelled.push_back(128 * j % kPoints);
    for (int at = 0; at < kPoints; ++at) {
      alignas(32) int16_t out[kWindow + 16];
      for (auto &x : out) x = int16_t(0x5a5a);
      const Spectrum copy = s;
      CRYPTO_NAMESPACE(dft765_inverse_window)(out, copy.v, at);
      Poly expected(kWindow);
      for (int i = 0; i < kWindow; ++i) expected[i] = a[(at + i) % kPoints];
      ASSERT_EQ(Poly(out, out + kWindow), expected) << "at = " << at << " fill " << int(fill);
      for (int i = kWindow; i < kWindow + 16; ++i) ASSERT_EQ(out[i], int16_t(0x5a5a)) << "at = " << at;
    }
    for (int at : modelled) {
      Poly out(kWindow);
      CRYPTO_NAMESPACE(dft765_inverse_window)(out.data(), s.v, at);
      for (int i = 0; i < kWindow; ++i)
        ASSERT_EQ(out[i], reference::coefficient_765(v, kRoot, (at + i) % kPoints)) << "at = " << at << " i = " << i;
    }
  }
}

TEST(Dft765, InverseWindowInPlace) {
  Poly a = operand(kPoints, Fill::kRandom), centred_a(kPoints);
  for (int i = 0; i < kPoints; ++i) centred_a[i] = centred(a[i]);
  for (int at : {0, 8, 640, 700, 764}) {
    Spectrum s = forward(a);
    CRYPTO_NAMESPACE(dft765_inverse_window)(s.v, s.v, at);
    for (int i = 0; i < sntrup::dft765::kWindow; ++i) ASSERT_EQ(s.v[i], centred_a[(at + i) % kPoints]) << at;
  }
}

// Pointwise products of centred values are the products modulo
// (x^765 - 1, 4591): the slots are true evaluations at the right points.
TEST(Dft765, PointwiseProductsAreCyclicProducts) {
  const struct {
    int n, m;
    Fill fill;
  } cases[] = {{257, 762, Fill::kRandom}, {257, 257, Fill::kBoundSigns}, {761, 761, Fill::kRandom},
               {765, 765, Fill::kPlusQ},  {765, 1, Fill::kMinusQ},       {762, 765, Fill::kBoundSigns}};
  for (const auto &c : cases) {
    Poly a = operand(c.n, c.fill), b = operand(c.m, Fill::kRandom);
    Spectrum sa = forward(a), sb = forward(b), product;
    for (int i = 0; i < kSpectrum; ++i) product.v[i] = centred(int(sa.v[i]) * sb.v[i]);
    EXPECT_EQ(inverse(product), reference::cyclic_product_765(a, b)) << c.n << " by " << c.m;
  }
}

}  // namespace
