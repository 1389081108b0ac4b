// The reciprocal's transforms and NTT product layer: transforms against
// plain sums of powers of the root in the stated evaluation orders, their
// scaling, the forms that leave upper slots unread, and the product layer
// against the schoolbook product modulo 4591.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Runs the 512-point and 768-point transforms, and then the products built from them, against slow
// reference sums, with tables of function pointers carrying one test body over the moduli and
// sizes. Operands come from one shared generator, and slots that a routine should not read are
// filled with random words, so that a stray read shows as a mismatch. Transform outputs are
// compared as residues, since they are not fully reduced, while finished products must match as
// centred values. A product passes through prepare for each factor, then mul, an optional add, and
// finale, on sets of three consecutive blocks, one per modulus.
#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/ntt.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/ntt_tables.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/polymul.h"
#include "reference/recip_ntt.h"

namespace {

using Transform = void (*)(int16_t *, int);
using Pointwise = void (*)(int16_t *, const int16_t *);
using Poly = std::vector<int16_t>;

#define NS(x) CRYPTO_NAMESPACE(x)

// One 512-point modulus p with w, the root whose powers the reference sums. In each case 512
// divides p - 1, as a root of order 512 requires: 7680 = 15 * 512, 10752 = 21 * 512, 12288 = 24 *
// 512.
struct Prime512 {
  int p, w;
  // The forward form takes 256 coefficients from a buffer of 512 slots and fills all 512. The
  // inverse already divides by 512, so the pair returns its input modulo p.
  Transform forward, inverse;
};
const Prime512 kPrimes512[] = {{7681, 7146, NS(ntt512_256_7681), NS(invntt512_7681)},
                               {10753, 4894, NS(ntt512_256_10753), NS(invntt512_10753)},
                               {12289, 2401, NS(ntt512_256_12289), NS(invntt512_12289)}};

struct Prime768 {
  int p, w;
  // The three forward forms differ in how much they read: full takes 768 coefficients, upper512
  // the low 512 and upper256 the low 256, with garbage allowed above. The inverse does not divide,
  // so a round trip leaves a factor 768, unlike the 512-point pair.
  Transform full, upper512, upper256, inverse;
  // Multiplies into its first argument and leaves a factor 2^-16 in each product.
  Pointwise pointwise;
};
const Prime768 kPrimes768[] = {
    {769, 11, NS(ntt768_769), NS(ntt768_512_769), NS(ntt768_256_769), NS(invntt768_769), NS(pointwise768_769)},
    {7681, 169, NS(ntt768_7681), NS(ntt768_512_7681), NS(ntt768_256_7681), NS(invntt768_7681),
     NS(pointwise768_7681)},
    {10753, 676, NS(ntt768_10753), NS(ntt768_512_10753), NS(ntt768_256_10753), NS(invntt768_10753),
     NS(pointwise768_10753)}};

// One generator with a fixed seed serves the whole file, so the operands a test sees depend on the
// draws made before it. Adding a draw, or running one test alone, changes them.
std::mt19937 &rng() {
  static std::mt19937 g(761);
  return g;
}
// Both ends are included, and they must fit in int16 because the result is narrowed. The widest
// range asked for is -32768..32767.
int16_t uniform(int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(rng())); }

// Operands of the transforms: random within +-4590, or +-4590 in every
// coefficient with random signs, or the bound itself everywhere.
enum class Fill { kRandom, kBoundSigns, kBoundPositive, kBoundNegative };
const Fill kFills[] = {Fill::kRandom, Fill::kBoundSigns, Fill::kBoundPositive, Fill::kBoundNegative};
// The fills at the bound push intermediate sums to their extremes, which random coefficients
// rarely do. The one-sided fills make all terms of a plain sum add up in the same direction.
Poly operand(int n, Fill fill) {
  Poly f(n);
  for (auto &c : f) switch (fill) {
      case Fill::kRandom: c = uniform(-4590, 4590); break;
      case Fill::kBoundSigns: c = int16_t(rng()() & 1 ? 4590 : -4590); break;
      case Fill::kBoundPositive: c = 4590; break;
      case Fill::kBoundNegative: c = -4590; break;
    }
  return f;
}

// Maps each word to 0..p-1, so that different representatives compare equal. The remainder in C++
// takes the sign of the dividend, hence the added p: for p = 769, -1 gives -1 + 769 = 768, and 5
// gives 774, which reduces back to 5.
std::vector<int> residues(const int16_t *x, int n, int p) {
  std::vector<int> r(n);
  for (int i = 0; i < n; ++i) r[i] = ((x[i] % p) + p) % p;
  return r;
}

// Largest magnitude among n words, or 0 for none. Widening to int before abs keeps -32768
// representable as 32768.
int largest(const int16_t *x, int n) {
  int m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::abs(int(x[i])));
  return m;
}

// An array of `length` int16: `f` below, garbage (random int16) above.
Poly with_garbage(const Poly &f, int length) {
  Poly x(length);
  // The garbage is drawn afresh at each call, so two calls with the same f differ above it. When f
  // fills the whole length nothing is drawn.
  for (int i = 0; i < length; ++i) x[i] = i < int(f.size()) ? f[i] : uniform(-32768, 32767);
  return x;
}

TEST(RecipNttTables, OrdersAndConstants) {
  // The generator's orders agree with the reference's, and both are permutations.
  std::vector<bool> seen512(512), seen768(768);
  for (int k = 0; k < 512; ++k) {
    ASSERT_EQ(sntrup::recip::order512(k), reference::recip_order512(k)) << k;
    // Marking 512 indices and then counting 512 marks shows that no index was hit twice. The
    // 768-point order is checked in the same way.
    seen512[reference::recip_order512(k)] = true;
  }
  for (int k = 0; k < 768; ++k) {
    ASSERT_EQ(sntrup::recip::order768(k), reference::recip_order768(k)) << k;
    seen768[reference::recip_order768(k)] = true;
  }
  EXPECT_EQ(std::count(seen512.begin(), seen512.end(), true), 512);
  EXPECT_EQ(std::count(seen768.begin(), seen768.end(), true), 768);
  const auto &a = sntrup::recip::qdata768_769.a;
  EXPECT_EQ(a.q[0], 769);
  // 769 * -767 = -589823 = 1 - 9 * 65536, so this is the inverse of 769 modulo 2^16, written as a
  // signed word.
  EXPECT_EQ(a.qinv[15], -767);
  EXPECT_EQ(a.m[3], 21817);
  EXPECT_EQ(a.s[5], 128);
  EXPECT_EQ(sntrup::recip::qdata512_12289.a.m[0], 21843);
  EXPECT_EQ(sntrup::recip::qdata512_7681.a.s[0], 16);
}

TEST(RecipNtt512, ForwardMatchesEvaluationUpperHalfUnread) {
  for (const auto &pr : kPrimes512)
    for (Fill fill : kFills) {
      SCOPED_TRACE(pr.p);
      Poly f = operand(256, fill);
      alignas(32) int16_t x[512];
      Poly g = with_garbage(f, 512);
      std::copy(g.begin(), g.end(), x);
      pr.forward(x, 1);
      // The reference is given just the 256 real coefficients and treats the rest as zero, so any
      // influence of the garbage above them breaks the equality.
      ASSERT_EQ(residues(x, 512, pr.p), reference::recip_forward(f, 512, pr.p, pr.w));
      // Outputs are not fully reduced but stay strictly within 2p in magnitude. For the largest
      // modulus here that is 24578, still inside int16.
      EXPECT_LT(largest(x, 512), 2 * pr.p);
    }
}

TEST(RecipNtt512, ImpulsesAndScaling) {
  for (const auto &pr : kPrimes512) {
    SCOPED_TRACE(pr.p);
    // 1 goes to all ones; x to w^E(k) at k.
    for (int at = 0; at < 2; ++at) {
      alignas(32) int16_t x[512] = {};
      x[at] = 1;
      pr.forward(x, 1);
      Poly f(256, 0);
      f[at] = 1;
      ASSERT_EQ(residues(x, 512, pr.p), reference::recip_forward(f, 512, pr.p, pr.w));
      if (at == 0) {
        // The constant 1 has the same value at every power of the root, so this holds whatever the
        // evaluation order.
        EXPECT_EQ(residues(x, 512, pr.p), std::vector<int>(512, 1));
      }
    }
    // Forward then inverse returns the input exactly (two polynomials, reps = 2).
    for (Fill fill : kFills) {
      Poly f = operand(256, fill), g = operand(256, Fill::kRandom);
      // Two polynomials lie 512 slots apart, each with its coefficients in the low 256. This also
      // checks that reps = 2 steps by the full 512 slots.
      alignas(32) int16_t x[1024] = {};
      std::copy(f.begin(), f.end(), x);
      std::copy(g.begin(), g.end(), x + 512);
      pr.forward(x, 2);
      pr.inverse(x, 2);
      // The inverse yields 512 coefficients, so the inputs are padded with zeros before comparing:
      // the upper 256 must come back as zero modulo p.
      f.resize(512, 0);
      g.resize(512, 0);
      ASSERT_EQ(residues(x, 512, pr.p), residues(f.data(), 512, pr.p));
      ASSERT_EQ(residues(x + 512, 512, pr.p), residues(g.data(), 512, pr.p));
    }
  }
}

TEST(RecipNtt512, InverseMatchesEvaluationForAnyInput) {
  for (const auto &pr : kPrimes512) {
    SCOPED_TRACE(pr.p);
    for (int trial = 0; trial < 3; ++trial) {
      Poly y(512);
      // Two trials draw from the whole int16 range, and the last uses just its two end values,
      // where a sum of unreduced inputs would be most likely to overflow.
      for (auto &c : y) c = trial == 2 ? int16_t(rng()() & 1 ? 32767 : -32768) : uniform(-32768, 32767);
      alignas(32) int16_t x[512];
      std::copy(y.begin(), y.end(), x);
      pr.inverse(x, 1);
      // 512 times the output is the unscaled inverse.
      std::vector<int> got = residues(x, 512, pr.p);
      for (auto &v : got) v = int(int64_t(v) * 512 % pr.p);
      ASSERT_EQ(got, reference::recip_inverse_unscaled(y, 512, pr.p, pr.w)) << trial;
      EXPECT_LT(largest(x, 512), 2 * pr.p);
    }
  }
}

TEST(RecipNtt768, ForwardFormsMatchEvaluationUnreadSlots) {
  for (const auto &pr : kPrimes768)
    for (Fill fill : kFills)
      for (int inputs : {768, 512, 256}) {
        SCOPED_TRACE(std::to_string(pr.p) + " inputs " + std::to_string(inputs));
        Poly f = operand(inputs, fill);
        Poly g = with_garbage(f, 768);
        alignas(32) int16_t x[768];
        std::copy(g.begin(), g.end(), x);
        (inputs == 768 ? pr.full : inputs == 512 ? pr.upper512 : pr.upper256)(x, 1);
        // The reference sees as many coefficients as the chosen form is meant to read, so a form
        // that reads too far or stops too early gives different residues.
        ASSERT_EQ(residues(x, 768, pr.p), reference::recip_forward(f, 768, pr.p, pr.w));
        EXPECT_LT(largest(x, 768), 2 * pr.p);
      }
}

TEST(RecipNtt768, ImpulsesScalingAndPointwise) {
  for (const auto &pr : kPrimes768) {
    SCOPED_TRACE(pr.p);
    for (int at = 0; at < 2; ++at) {
      alignas(32) int16_t x[768] = {};
      x[at] = 1;
      // The shortest form is enough here, since the impulse sits in slot 0 or 1.
      pr.upper256(x, 1);
      Poly f(256, 0);
      f[at] = 1;
      ASSERT_EQ(residues(x, 768, pr.p), reference::recip_forward(f, 768, pr.p, pr.w));
      if (at == 0) {
        EXPECT_EQ(residues(x, 768, pr.p), std::vector<int>(768, 1));
      }
    }
    // Forward then inverse gives 768 times the input; reps = 2; any inverse input.
    for (Fill fill : kFills) {
      Poly f = operand(768, fill), g = operand(768, Fill::kRandom);
      alignas(32) int16_t x[1536];
      std::copy(f.begin(), f.end(), x);
      std::copy(g.begin(), g.end(), x + 768);
      pr.full(x, 2);
      pr.inverse(x, 2);
      for (int i = 0; i < 768; ++i) {
        // The factor 768 is put on the expected side instead of being divided out. The difference
        // is formed in int, where 768 * 4590 = 3525120 fits easily.
        ASSERT_EQ(((x[i] - 768 * f[i]) % pr.p + pr.p) % pr.p, 0) << i;
        ASSERT_EQ(((x[768 + i] - 768 * g[i]) % pr.p + pr.p) % pr.p, 0) << i;
      }
    }
    // The inverse alone, on arbitrary int16 words. Its result is compared with the unscaled
    // reference directly, with no factor to restore as in the 512-point test.
    Poly y(768);
    for (auto &c : y) c = uniform(-32768, 32767);
    alignas(32) int16_t x[768];
    std::copy(y.begin(), y.end(), x);
    pr.inverse(x, 1);
    ASSERT_EQ(residues(x, 768, pr.p), reference::recip_inverse_unscaled(y, 768, pr.p, pr.w));
    // Pointwise: a b 2^-16 modulo p, in place in a.
    alignas(32) int16_t a[768], b[768];
    // Both factors range over -(2p - 1)..2p - 1, the same range the forward outputs are checked to
    // stay in.
    for (int i = 0; i < 768; ++i) a[i] = uniform(-2 * pr.p + 1, 2 * pr.p - 1), b[i] = uniform(-2 * pr.p + 1, 2 * pr.p - 1);
    // pointwise overwrites a, so the original factor has to be kept for the check.
    Poly a0(a, a + 768);
    pr.pointwise(a, b);
    // The inverse of 2^16 modulo p by Fermat: p is prime, so 65536^(p-2) * 65536 = 1 modulo p. The
    // plain loop is short enough for these small moduli.
    const int64_t rinv = [&] {
      int64_t r = 1;
      for (int e = 0; e < pr.p - 2; ++e) r = r * 65536 % pr.p;
      return r;
    }();
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(((a[i] - int64_t(a0[i]) * b[i] % pr.p * rinv) % pr.p + pr.p) % pr.p, 0) << i;
  }
}

TEST(RecipNtt, NonPositiveRepsChangeNothing) {
  // 768 slots are enough for either transform size, so one buffer serves all the calls.
  alignas(32) int16_t x[768], y[768];
  for (auto &c : x) c = uniform(-4590, 4590);
  std::memcpy(y, x, sizeof x);
  for (int reps : {0, -1}) {
    // The same buffer passes through every call and is compared once at the end, so a change left
    // by one of them is still caught.
    for (const auto &pr : kPrimes512) pr.forward(x, reps), pr.inverse(x, reps);
    for (const auto &pr : kPrimes768) pr.full(x, reps), pr.upper512(x, reps), pr.upper256(x, reps), pr.inverse(x, reps);
  }
  EXPECT_EQ(0, std::memcmp(x, y, sizeof x));
}

// The product layer.  Size 512: operands of 256 coefficients, results in 512
// slots; size 768: one operand of 256, one of 512, results in 768 slots.
struct Layer {
  // Slots per modulus, then the coefficient counts of the two factors. left + right equals slots
  // in both rows, so the product has slots - 1 coefficients and never wraps around.
  int slots, left, right;
  // Each prepare turns one polynomial into a set of 3 * slots words. Left and right are not
  // interchangeable at size 768, where the factors differ in length.
  void (*prepare_left)(int16_t *, const int16_t *), (*prepare_right)(int16_t *, const int16_t *);
  void (*mul)(int16_t *, const int16_t *, const int16_t *), (*add)(int16_t *, const int16_t *, const int16_t *);
  // Turns a set back into coefficients modulo 4591, centred in -2295..2295.
  void (*finale)(int16_t *, const int16_t *);
  void (*mul2_add)(int16_t *, const int16_t *, const int16_t *, const int16_t *, const int16_t *);
};
const Layer kLayers[] = {
    {512, 256, 256, NS(polymul_ntt512_256_prepare), NS(polymul_ntt512_256_prepare), NS(polymul_ntt512_mul),
     NS(polymul_ntt512_add), NS(polymul_ntt512_finale), NS(polymul_ntt512_mul2_add)},
    {768, 256, 512, NS(polymul_ntt768_256_prepare), NS(polymul_ntt768_512_prepare), NS(polymul_ntt768_mul),
     NS(polymul_ntt768_add), NS(polymul_ntt768_finale), NS(polymul_ntt768_mul2_add)}};

// Room for count sets of three blocks of slots words, aligned to 32 bytes. The extra 16 words are
// the 32 bytes that the alignment may use up.
struct Sets {
  std::vector<int16_t> storage;
  explicit Sets(int slots, int count) : storage(3 * slots * count + 16) {}
  // Start of set i. slots must be the value given to the constructor, and i must be below its
  // count; neither is checked.
  int16_t *at(int slots, int i) {
    auto base = reinterpret_cast<uintptr_t>(storage.data());
    // Rounds up to the next multiple of 32: an address ending at offset 48 gives (48 + 31) & ~31 =
    // 64. A set is itself a multiple of 32 bytes long, so the later ones are aligned too.
    return reinterpret_cast<int16_t *>((base + 31) & ~uintptr_t(31)) + 3 * slots * i;
  }
};

// finale of a b, or of a b + c d, with every slot above the operands garbage.
Poly layer_product(const Layer &L, const Poly &a, const Poly &b, const Poly *c, const Poly *d) {
  // Sets 0 and 1 hold the prepared a and b, 2 and 3 hold c and d, and 4 collects the result.
  Sets s(L.slots, 5);
  Poly ga = with_garbage(a, L.slots), gb = with_garbage(b, L.slots);
  // A nonzero filler, so that a slot some routine fails to write cannot pass for a correct zero.
  for (int i = 0; i < 5; ++i) std::fill(s.at(L.slots, i), s.at(L.slots, i) + 3 * L.slots, int16_t(12345));
  L.prepare_left(s.at(L.slots, 0), ga.data());
  L.prepare_right(s.at(L.slots, 1), gb.data());
  L.mul(s.at(L.slots, 4), s.at(L.slots, 0), s.at(L.slots, 1));
  // c and d come as a pair: d is dereferenced whenever c is given.
  if (c) {
    Poly gc = with_garbage(*c, L.slots), gd = with_garbage(*d, L.slots);
    L.prepare_left(s.at(L.slots, 2), gc.data());
    L.prepare_right(s.at(L.slots, 3), gd.data());
    L.mul(s.at(L.slots, 2), s.at(L.slots, 2), s.at(L.slots, 3));  // out aliasing a
    L.add(s.at(L.slots, 4), s.at(L.slots, 4), s.at(L.slots, 2));
  }
  // finale must leave its input set intact, so the set is copied first and compared afterwards.
  std::vector<int16_t> keep(s.at(L.slots, 4), s.at(L.slots, 4) + 3 * L.slots);
  alignas(32) int16_t out[768];
  L.finale(out, s.at(L.slots, 4));
  EXPECT_TRUE(std::equal(keep.begin(), keep.end(), s.at(L.slots, 4))) << "finale modified its set";
  return Poly(out, out + L.slots);
}

TEST(RecipPolymul, ProductsAndSumsOfTwoAreExactModulo4591) {
  for (const auto &L : kLayers)
    for (Fill fill : kFills) {
      SCOPED_TRACE(L.slots);
      Poly a = operand(L.left, fill), b = operand(L.right, fill);
      // With the positive fill all four operands are positive and the two products reinforce each
      // other. A coefficient then reaches 2 * 256 * 4590^2 = 10786867200, which must stay
      // distinguishable modulo the product of the three moduli; at size 768 that is 769 * 7681 *
      // 10753 = 63514626817.
      Poly c = operand(L.left, fill), d = operand(L.right, fill == Fill::kBoundPositive ? fill : Fill::kBoundSigns);
      Poly one = layer_product(L, a, b, nullptr, nullptr);
      // Compared as values and not as residues: finale has to deliver the centred representative
      // itself.
      ASSERT_EQ(one, reference::product_sum_4591({a}, {b}, L.slots));
      // Factors of 256 and 256 coefficients give 511, and 256 and 512 give 767, so the top slot is
      // zero.
      EXPECT_EQ(one[L.slots - 1], 0);
      Poly two = layer_product(L, a, b, &c, &d);
      ASSERT_EQ(two, reference::product_sum_4591({a, c}, {b, d}, L.slots));
      EXPECT_LE(largest(two.data(), L.slots), 2295);
    }
}

TEST(RecipPolymul, ZeroOperandAndOutputAliasingTheRightFactor) {
  for (const auto &L : kLayers) {
    SCOPED_TRACE(L.slots);
    EXPECT_EQ(layer_product(L, Poly(L.left, 0), operand(L.right, Fill::kRandom), nullptr, nullptr), Poly(L.slots, 0));
    EXPECT_EQ(layer_product(L, operand(L.left, Fill::kBoundSigns), Poly(L.right, 0), nullptr, nullptr),
              Poly(L.slots, 0));
    // mul with out = b.
    Poly a = operand(L.left, Fill::kRandom), b = operand(L.right, Fill::kRandom);
    Sets s(L.slots, 2);
    Poly ga = with_garbage(a, L.slots), gb = with_garbage(b, L.slots);
    L.prepare_left(s.at(L.slots, 0), ga.data());
    L.prepare_right(s.at(L.slots, 1), gb.data());
    L.mul(s.at(L.slots, 1), s.at(L.slots, 0), s.at(L.slots, 1));
    alignas(32) int16_t out[768];
    L.finale(out, s.at(L.slots, 1));
    EXPECT_EQ(Poly(out, out + L.slots), reference::product_sum_4591({a}, {b}, L.slots));
  }
}

TEST(RecipPolymul, FusedProductSumEqualsMulMulAdd) {
  // mul2_add leaves the very values of mul, mul, add, for sets of operands
  // at the bounds and random ones, with its output in a separate set or
  // over any one of its inputs.
  for (const auto &L : kLayers)
    for (Fill fill : kFills)
      for (int alias = -1; alias < 4; ++alias) {
        SCOPED_TRACE(std::to_string(L.slots) + " alias " + std::to_string(alias));
        const int n = 3 * L.slots;
        Sets s(L.slots, 6);
        for (int i = 0; i < 4; ++i) {
          // Even sets are left factors and odd sets right ones, each padded with garbage up to the
          // slot count.
          Poly f = with_garbage(operand(i % 2 ? L.right : L.left, i < 2 ? fill : Fill::kRandom), L.slots);
          (i % 2 ? L.prepare_right : L.prepare_left)(s.at(L.slots, i), f.data());
        }
        int16_t *a = s.at(L.slots, 0), *b = s.at(L.slots, 1), *c = s.at(L.slots, 2), *d = s.at(L.slots, 3);
        int16_t *want = s.at(L.slots, 4), *product = s.at(L.slots, 5);
        // The expected sum is built before mul2_add runs, because the aliased cases overwrite one
        // of the inputs.
        L.mul(want, a, b);
        L.mul(product, c, d);
        L.add(want, want, product);
        // For alias -1 the output goes to the set that held c d, which is no longer needed once it
        // has been added; 0 to 3 select a, b, c or d.
        int16_t *out = alias < 0 ? product : s.at(L.slots, alias);
        L.mul2_add(out, a, b, c, d);
        // Word for word over all three blocks, so the fused form must produce the same
        // representatives, not merely congruent ones.
        ASSERT_TRUE(std::equal(want, want + n, out));
      }
}

TEST(RecipPolymul, Crt768OnInverseTransformedSet) {
  // crt768 reads the unnormalised inverses of a product set; its values,
  // centred, are the product modulo 4591.
  for (Fill fill : kFills) {
    Poly a = operand(256, fill), b = operand(512, fill);
    Sets s(768, 3);
    NS(polymul_ntt768_256_prepare)(s.at(768, 0), a.data());
    NS(polymul_ntt768_512_prepare)(s.at(768, 1), b.data());
    int16_t *x = s.at(768, 2);
    NS(polymul_ntt768_mul)(x, s.at(768, 0), s.at(768, 1));
    // The three blocks of a set are ordered by modulus, 769, 7681, 10753, at offsets 0, 768 and
    // 1536. Each needs its own inverse before crt768 can combine them.
    NS(invntt768_769)(x, 1);
    NS(invntt768_7681)(x + 768, 1);
    NS(invntt768_10753)(x + 1536, 1);
    NS(crt768)(x);
    Poly got(768);
    for (int i = 0; i < 768; ++i) {
      // crt768 leaves its results in the first 768 slots and they may be uncentred, so they are
      // reduced to 0..4590 and then centred: 4000 becomes -591.
      int v = ((x[i] % 4591) + 4591) % 4591;
      got[i] = int16_t(v > 2295 ? v - 4591 : v);
    }
    ASSERT_EQ(got, reference::product_sum_4591({a}, {b}, 768));
  }
}

// Products modulo x^768 - 1 through 768-point sets, for the operand shapes
// the reciprocal's compositions use: two full centred operands, a record
// entry (256 coefficients, Barrett-7 range) by a full one, a 512-coefficient
// row by a full column.  All-positive operands at the bounds make every
// coefficient of a sum of two products the largest it can be.
Poly bounded(int n, int bound, int kind) {
  Poly f(n);
  // Kind 0 is +bound everywhere, 1 is -bound everywhere, and any other kind is random within the
  // bound.
  for (auto &c : f) c = kind == 0 ? int16_t(bound) : kind == 1 ? int16_t(-bound) : uniform(-bound, bound);
  return f;
}
// Two factors of 768 coefficients give at most 1535, so a length of 1536 holds the whole product
// without wrapping. Since x^768 = 1, coefficient i + 768 is then added onto coefficient i.
Poly cyclic_product_sum_4591(const Poly &a, const Poly &b, const Poly &c, const Poly &d) {
  Poly linear = reference::product_sum_4591({a, c}, {b, d}, 1536), r(768);
  for (int i = 0; i < 768; ++i) {
    int v = (linear[i] + linear[i + 768]) % 4591;
    // The sum of two centred values lies within -4590..4590, so one correction by 4591 is enough:
    // 2295 + 2295 = 4590 becomes -1.
    v = v > 2295 ? v - 4591 : v < -2295 ? v + 4591 : v;
    r[i] = int16_t(v);
  }
  return r;
}

TEST(RecipPolymul, ProductsModuloX768MinusOneOfFullOperands) {
  using Prepare = void (*)(int16_t *, const int16_t *);
  // A left factor's length and magnitude bound, with the prepare form that reads that many
  // coefficients. The right factor is always a full 768.
  struct Shape {
    int left, left_bound;
    Prepare prepare_left;
  };
  const Shape shapes[] = {{768, 2295, NS(polymul_ntt768_768_prepare)},
                          {256, 2881, NS(polymul_ntt768_256_prepare)},
                          {512, 2295, NS(polymul_ntt768_512_prepare)}};
  for (const Shape &shape : shapes)
    for (int kind : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(shape.left) + " kind " + std::to_string(kind));
      Poly a = bounded(shape.left, shape.left_bound, kind), c = bounded(shape.left, shape.left_bound, kind);
      // For kind 0 all operands are positive, and the full shape reaches 2 * 768 * 2295^2 =
      // 8090150400 in every coefficient. For kind 1 d stays positive while the others are
      // negative, so the two products cancel to zero.
      Poly b = bounded(768, 2295, kind), d = bounded(768, 2295, kind == 2 ? 2 : 0);
      Sets s(768, 4);
      Poly ga = with_garbage(a, 768), gc = with_garbage(c, 768);
      shape.prepare_left(s.at(768, 0), ga.data());
      shape.prepare_left(s.at(768, 2), gc.data());
      NS(polymul_ntt768_768_prepare)(s.at(768, 1), b.data());
      NS(polymul_ntt768_768_prepare)(s.at(768, 3), d.data());
      // The output goes over the first left factor, and finale then reads it from there.
      NS(polymul_ntt768_mul2_add)(s.at(768, 0), s.at(768, 0), s.at(768, 1), s.at(768, 2), s.at(768, 3));
      alignas(32) int16_t out[768];
      NS(polymul_ntt768_finale)(out, s.at(768, 0));
      ASSERT_EQ(Poly(out, out + 768), cyclic_product_sum_4591(a, b, c, d));
    }
}

// The fused pass of a matrix and the finale in place give the very values
// of mul2_add twice and of finale, at the bounds and at random, with the
// in-place finale writing over its own set.
TEST(RecipPolymul, MatrixPassAndFinaleInPlaceMatchTheirParts) {
  using Matrix = void (*)(int16_t *, int16_t *, const int16_t *, const int16_t *, const int16_t *, const int16_t *);
  using InPlace = void (*)(int16_t *, int16_t *);
  // Both arrays are indexed like kLayers, size 512 first and 768 second, and have to keep that
  // order.
  const Matrix matrix[] = {NS(polymul_ntt512_mul_matrix), NS(polymul_ntt768_mul_matrix)};
  const InPlace in_place[] = {NS(polymul_ntt512_finale_in_place), NS(polymul_ntt768_finale_in_place)};
  for (int size = 0; size < 2; ++size)
    for (Fill fill : kFills) {
      const Layer &L = kLayers[size];
      SCOPED_TRACE(L.slots);
      const int n = 3 * L.slots;
      Sets s(L.slots, 8);
      for (int i = 0; i < 6; ++i) {  // a, b: chunks; u, v, q, r: entries
        // Sets 0 and 3 are random and the others take the fill, so each product pairs a random
        // operand with one that follows the fill, except for a with sets 2 and 4 and b with set 3,
        // which do so in either order, and b with set 5, where both follow it.
        Poly f = with_garbage(operand(i < 2 ? L.right : L.left, i % 3 ? fill : Fill::kRandom), L.slots);
        (i < 2 ? L.prepare_right : L.prepare_left)(s.at(L.slots, i), f.data());
      }
      int16_t *a = s.at(L.slots, 0), *b = s.at(L.slots, 1), *top = s.at(L.slots, 6), *bottom = s.at(L.slots, 7);
      // The expected rows, a u + b v and a q + b r, are computed into sets of their own first,
      // because the matrix pass replaces a by the first row and b by the second.
      L.mul2_add(top, a, s.at(L.slots, 2), b, s.at(L.slots, 3));
      L.mul2_add(bottom, a, s.at(L.slots, 4), b, s.at(L.slots, 5));
      matrix[size](a, b, s.at(L.slots, 2), s.at(L.slots, 3), s.at(L.slots, 4), s.at(L.slots, 5));
      ASSERT_TRUE(std::equal(top, top + n, a));
      ASSERT_TRUE(std::equal(bottom, bottom + n, b));
      alignas(32) int16_t want[768];
      // top still holds the same words as a, so finale on top gives the reference for the in-place
      // form on a. That form leaves its result in the first slots words of the set, and just those
      // are compared.
      L.finale(want, top);
      in_place[size](a, a);
      EXPECT_TRUE(std::equal(want, want + L.slots, a));
    }
}

}  // namespace
