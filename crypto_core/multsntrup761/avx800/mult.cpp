// crypto_core_multsntrup761 through NTTs: in * key in Rq = Z/4591[x]/(x^761 - x - 1),
// key small (coefficients -1, 0, 1), in constant time.
//
// The product is computed exactly over the integers: both operands, padded
// to 768 coefficients, are multiplied as a cyclic convolution of length
// 1536 = 3 * 512 modulo 7681 and modulo 10753.  Good's permutation turns it
// into a product modulo y^3 - 1 of polynomials in x modulo x^512 - 1, done
// by 512-point transforms and six products per evaluation point.
//
// Two layouts of the same product.  The primitive keeps the whole product
// modulo 7681 while the one modulo 10753 runs (nine blocks of 512, each
// prime's operands, the key decoded once and stored twice, inside its own
// six), and combines the two residues directly into residues modulo 4591, then
// reduces modulo x^761 - x - 1.  The low-stack form (_lowstack) works in six
// blocks, one prime at a time: each prime's product is reduced modulo
// x^761 - x - 1 on its own (the reduction is linear, and the reduced
// integers stay far inside the range of the two primes), the residue
// modulo 7681 waits in out while the product modulo 10753 runs, and the
// operands are loaded again for it; about 3 % slower, 6 KB of stack
// instead of 9 KB.  Both work in place (out == in, or out == key).
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/modular.h"
#include "common/small_key.h"
#include "common/vector16.h"
#include "crypto_core.h"
#include "ntt512.h"
#include "residue_masks.h"

namespace {

using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;
namespace modular = sntrup::modular;

constexpr int kP = 761;
constexpr int kPadded = 768;   // 48 vectors
constexpr int kBlock = 512;
constexpr int kFull = 3 * kBlock;  // 1536 > 2 * 767: the cyclic product is the full one
static_assert(kFull > 2 * (kPadded - 1));

constexpr int32_t kQ = 4591, kQ1 = 7681, kQ2 = 10753;

// Montgomery constants (z, companion z*q^-1 mod 2^16) of the recombination.
struct ScalarConstant {
  int16_t z, zc;
};
constexpr ScalarConstant constant(int64_t value, int32_t q) {
  int16_t z = int16_t(modular::centred(value, q));
  return {z, modular::companion(z, q)};
}
// The key enters the transforms as 2^7 g: the products come back as 2^-7
// (2^9 from the inverse transforms, 2^-16 from the Montgomery products of
// the pointwise step) times 2^7 h, that is as h itself, modulo each prime.
constexpr int kKeyShift = 7;
// 2^16 / 10753 modulo 7681: v = mont(u, this) = u / 10753.
constexpr ScalarConstant kInvQ2 = constant(65536LL * modular::inverse(kQ2, kQ1), kQ1);
// 2^16 * 10753 modulo 4591: mont(v, this) = 10753 v modulo 4591.
constexpr ScalarConstant kQ2ModQ = constant(65536LL * (kQ2 % kQ), kQ);
static_assert(kInvQ2.z == -2539 && kInvQ2.zc == -32747 && modular::inverse(kQ2, kQ1) == 3838);
static_assert(kQ2ModQ.z == -710 && kQ2ModQ.zc == -22426 && kQ2 % kQ == 1571);

// Magnitude bounds of the pointwise products and the recombination: a
// Montgomery product a*b*2^-16 is within |a b|/2^16 + (q+1)/2, a Barrett
// reduction within 5629 (7681) and 5800 (10753).
constexpr int64_t mont_bound(int64_t a, int64_t b, int32_t q) { return a * b / 65536 + (q + 1) / 2; }
constexpr int64_t kBarrettBound = modular::barrett_range(modular::barrett_factor(kQ2), kQ2),
                  kBarrett7681 = modular::barrett_range(modular::barrett_factor(kQ1), kQ1), kInt16 = 32767;
static_assert(kBarrettBound == 5800 && kBarrett7681 == 5629);
static_assert(3 * mont_bound(kBarrettBound, kBarrettBound, kQ2) + mont_bound(2 * kBarrettBound, 2 * kBarrettBound, kQ2) <=
              kInt16);
// The operands enter the transforms Barrett-reduced modulo 4591 (in) and as
// 2^7 g (key), both within the bound the cyclic products accept.
constexpr int64_t kOperandBound = sntrup::ntt::kOperandBound;
static_assert(kQ == 4591 && (1 << kKeyShift) <= kOperandBound);  // the bound is that of the reduction modulo kQ

// The reduction modulo x^761 - x - 1 (x^761 = x + 1) of a product h of
// degree <= 1520: r_j = h_j + h_(j+760) + h_(j+761), except r_0 = h_0 +
// h_761; h_1521.. are zero and one step suffices.  On the residues, each
// Barrett-reduced first, the three-term sums (and h_0 - h_760 before them)
// stay within int16.
static_assert(3 * kBarrettBound <= kInt16 && 4 * kBarrettBound <= kInt16);  // r_0: (h_0 - h_760) + h_760 + h_761
// Over the integers |h_i| <= 761 * 2881 (761 products of |in| <= 2881 by
// |key| <= 1), so |r_j| <= 3 * 761 * 2881, far inside +-7681 * 10753 / 2:
// the residues of r modulo the two primes determine r.
constexpr int64_t kFolded = 3 * int64_t{kP} * kOperandBound;
static_assert(kFolded == 6577323 && 2 * kFolded < int64_t{kQ1} * kQ2);

// The primitive's recombination of the whole product, with the bounds
// below: A1 = Barrett(h mod 10753) (|A1| <= 5800), v = (Barrett(h mod
// 7681) - A1) / 10753 mod 7681 (|v| <= 4283); |h| <= 761 * 2881, so
// (h - A1)/10753 is an integer of magnitude <= 204, which v equals, and
// H = A1 + 1571 v mod 4591, |H| <= 8143.
constexpr int64_t kA1Whole = kBarrettBound;
constexpr int64_t kUWhole = kBarrett7681 + kA1Whole;
constexpr int64_t kVWhole = mont_bound(kUWhole, -kInvQ2.z, kQ1);
constexpr int64_t kQuotientWhole = (int64_t{kP} * kOperandBound + kA1Whole) / kQ2;  // |(h - A1)/10753|
constexpr int64_t kHWhole = kA1Whole + mont_bound(kVWhole, -kQ2ModQ.z, kQ) + 1;
static_assert(kUWhole <= kInt16 && kVWhole == 4283 && kQuotientWhole == 204);
// v and (h - A1)/10753 are congruent modulo 7681 and closer than 7681: equal.
static_assert(kVWhole + kQuotientWhole < kQ1);
// The three-term sums of the reduction modulo x^761 - x - 1.
static_assert(kHWhole == 8143 && 3 * kHWhole <= kInt16);

// The low-stack form's recombination of the reduced residues: with
// A = r mod 10753 (the sum of three Barrett-reduced residues, |A| <= 17400)
// and B = r mod 7681,
//   v = (Barrett(B) - A) / 10753 mod 7681 (|v| <= 4733),
// and since |r| <= kFolded, (r - A)/10753 is an integer of magnitude
// <= 613, which v equals; so r = A + 10753 v and H = A + 1571 v mod 4591,
// |H| <= 19748, frozen.
constexpr int64_t kAFolded = 3 * kBarrettBound;
constexpr int64_t kUFolded = kBarrett7681 + kAFolded;
constexpr int64_t kVFolded = mont_bound(kUFolded, -kInvQ2.z, kQ1);
constexpr int64_t kQuotientFolded = (kFolded + kAFolded) / kQ2;  // |(r - A)/10753|
constexpr int64_t kHFolded = kAFolded + mont_bound(kVFolded, -kQ2ModQ.z, kQ) + 1;
static_assert(kUFolded <= kInt16 && kVFolded == 4733 && kQuotientFolded == 613);
// v and (r - A)/10753 are congruent modulo 7681 and closer than 7681: equal.
static_assert(kVFolded + kQuotientFolded < kQ1);
static_assert(kHFolded == 19748 && kHFolded <= kInt16);

// The broadcast of c, its value hidden from the optimiser by an empty asm
// statement: seeing the constant, GCC rewrites the low product by
// 7681 = 2^13 - 2^9 + 1 of the Barrett reduction as four shifts and adds,
// where one multiplication is a single instruction.
[[gnu::always_inline]] inline i16x16 opaque_broadcast16(int16_t c) {
  i16x16 a = sntrup::broadcast16(c);
  asm("" : "+x"(a.v));
  return a;
}

[[gnu::always_inline]] inline i16x16 mul_const(i16x16 a, ScalarConstant c, i16x16 q) {
  return sntrup::montmul(a, sntrup::broadcast16(c.z), sntrup::broadcast16(c.zc), q);
}

// Freeze modulo 4591 to -2295..2295 for every int16: Barrett with v = 7
// leaves |t| <= 2881 < 4591, which the two masked corrections centre.
static_assert(modular::barrett_factor(kQ) == 7 && kOperandBound <= kQ - 1);
[[gnu::always_inline]] inline i16x16 freeze(i16x16 a) {
  return sntrup::freeze_centred(a, sntrup::broadcast16(modular::barrett_factor(kQ)), sntrup::broadcast16(int16_t(kQ)),
                                sntrup::broadcast16(int16_t((kQ + 1) / 2)));
}

// The working area: six blocks of 512, the product's working space, with
// the operands in its second half (f at kF, g at kG), where the cyclic
// products accept them.
constexpr int kArea = 6 * kBlock;
constexpr int kF = kFull, kG = kFull + kPadded;
static_assert(kG + kPadded == kArea);

// The 761 int16 of Rq's byte form (little-endian, as the vector loads read
// them) are 47 whole vectors and a tail of 9 values, which the vector of
// elements 745..760 covers; where it is written it overlaps the 47th
// vector with the same values.
constexpr int kWhole = kP / 16 * 16, kLast = kP - 16;
static_assert(kWhole == 752 && kLast == 745);

// The operands of the cyclic products into the area, once for each of
// Copies primes, the c-th at area + kFull * c + kF (f) and + kG (g): in (any
// int16) Barrett-reduced modulo 4591, so |f| <= 2881 as the transforms need
// (the representative does not matter, the output is frozen), zero at
// 761..767; key bytes by their two low bits, times 2^7.
template <int Copies>
void load_operands(int16_t *area, const unsigned char *in, const unsigned char *key) {
  const auto store = [area](int at, i16x16 v) {
    for (int c = 0; c < Copies; ++c) store16(area + kFull * c + at, v);
  };
  const i16x16 q = sntrup::broadcast16(int16_t(kQ)), vq = sntrup::broadcast16(modular::barrett_factor(kQ));
  for (int i = 0; i < kWhole; i += 16) store(kF + i, sntrup::barrett(load16(in + 2 * i), vq, q));
  store(kF + kWhole, sntrup::broadcast16(0));
  store(kF + kLast, sntrup::barrett(load16(in + 2 * kLast), vq, q));
  sntrup::for_each_small16(key, [&store](int k, __m256i c) { store(kG + k, i16x16{_mm256_slli_epi16(c, kKeyShift)}); });
}

// The vectors at k, k + 512 and k + 1024 of the natural order (h + k on),
// from r[s], the vectors at position k of Good's blocks s = 0, 1, 2 (mask
// at k): element k + 512 m has the residue of k plus 2m, so its lanes of
// residue s are those of residue s - 2m = s + m at k.
[[gnu::always_inline]] inline void store_natural(int16_t *h, const sntrup::good::RotatingMasks &mask,
                                                 const i16x16 r[3]) {
  for (int m = 0; m < 3; ++m)
    store16(h + kBlock * m,
            sntrup::good::choose(mask.m[(2 + m) % 3], sntrup::good::choose(mask.m[(1 + m) % 3], r[0], r[1]), r[2]));
}

// A cyclic product modulo one prime, in Good's blocks at area[0..1535],
// Barrett-reduced (factor vq) in the natural order, in place: the three
// blocks' vectors at k are read before the three results of k go to
// elements k, k + 512, k + 1024 (element i is in block i mod 3 at position
// i mod 512, so the vector of element k + 512 m takes its lanes of residue
// s from block s - 2m = s + m).  Then h_0 - h_760 in place of h_0, so that
// the three-term sums below give r_0 = h_0 + h_761 too.
void natural_order(int16_t *area, i16x16 vq, i16x16 q) {
  int16_t *const h = area;
  sntrup::good::RotatingMasks mask;
  for (int k = 0; k < kBlock; k += 16, mask.next()) {
    i16x16 r[3];
    for (int s = 0; s < 3; ++s) r[s] = sntrup::barrett(load16(area + kBlock * s + k), vq, q);
    store_natural(h + k, mask, r);
  }
  h[0] = int16_t(h[0] - h[760]);
}

// r_j..r_(j+15) of h reduced modulo x^761 - x - 1 (above).
[[gnu::always_inline]] inline i16x16 folded(const int16_t *h, int j) {
  return load16(h + j) + load16(h + j + 760) + load16(h + j + 761);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *key,
                                   const unsigned char *) {
  // The product modulo 7681 in Good's blocks at area[0..1535], modulo
  // 10753 at area[1536..3071]; each prime works on six blocks from its
  // start, with its operands in its second half, where its transforms
  // overwrite them only after reading them: those of 10753 at
  // area[3072..4607], beyond what the product modulo 7681 touches.
  alignas(32) int16_t area[9 * kBlock];
  static_assert(kFull + kArea == 9 * kBlock);
  // The combined product, in place of the residues modulo 7681: position k
  // of h's three blocks is written only after position k of all six
  // residue blocks has been read.
  int16_t *const h = area;
  const i16x16 q = sntrup::broadcast16(int16_t(kQ));

  load_operands<2>(area, in, key);
  CRYPTO_NAMESPACE(cyclic_product_in_area_7681)(area, area + kF);
  CRYPTO_NAMESPACE(cyclic_product_in_area_10753)(area + kFull, area + kFull + kF);

  // Recombination: with A = h mod 10753 and B = h mod 7681,
  //   A1 = Barrett(A) = h mod 10753 (|A1| <= 5800),
  //   v = (Barrett(B) - A1) / 10753 mod 7681 (|v| <= 4283),
  // and since |h| <= 761 * 2881, (h - A1)/10753 is an integer of magnitude
  // <= 204, which v equals; so h = A1 + 10753 v and H = A1 + 1571 v mod 4591,
  // |H| <= 8143 (the bounds are checked above).  It is done position by
  // position in Good's blocks; the three results of position 16k..16k+15
  // then fill the vectors of elements 16t, t = k, k + 32, k + 64, of h, since
  // element i is in block i mod 3 at position i mod 512.
  const i16x16 q1 = opaque_broadcast16(int16_t(kQ1)),
               q2 = sntrup::broadcast16(int16_t(kQ2));
  const i16x16 v1 = sntrup::broadcast16(modular::barrett_factor(kQ1)),
               v2 = sntrup::broadcast16(modular::barrett_factor(kQ2));
  sntrup::good::RotatingMasks mask;
  for (int k = 0; k < kBlock; k += 16, mask.next()) {
    i16x16 r[3];
    for (int s = 0; s < 3; ++s) {
      i16x16 a1 = sntrup::barrett(load16(area + kFull + kBlock * s + k), v2, q2);
      i16x16 u = sntrup::barrett(load16(area + kBlock * s + k), v1, q1) - a1;
      i16x16 v = mul_const(u, kInvQ2, q1);
      r[s] = a1 + mul_const(v, kQ2ModQ, q);
    }
    store_natural(h + k, mask, r);
  }

  // x^761 = x + 1: r_j = h_j + h_(j+760) + h_(j+761), except r_0 = h_0 + h_761;
  // h_1521.. are zero and one step suffices since deg h <= 1520.  The sums
  // stay below 3 * 8143 < 2^15.  They go straight to out: in and key have
  // been read for the last time.
  h[0] = int16_t(h[0] - h[760]);
  for (int j = 0; j < kWhole; j += 16) store16(out + 2 * j, freeze(folded(h, j)));
  store16(out + 2 * kLast, freeze(folded(h, kLast)));
  return 0;
}

extern "C" int CRYPTO_NAMESPACE(lowstack)(unsigned char *out, const unsigned char *in, const unsigned char *key,
                                          const unsigned char *) {
  alignas(32) int16_t area[kArea];
  const int16_t *const h = area;
  const i16x16 q = sntrup::broadcast16(int16_t(kQ));
  const i16x16 q1 = opaque_broadcast16(int16_t(kQ1)), q2 = sntrup::broadcast16(int16_t(kQ2));
  const i16x16 v1 = sntrup::broadcast16(modular::barrett_factor(kQ1));

  load_operands<1>(area, in, key);
  CRYPTO_NAMESPACE(cyclic_product_in_area_7681)(area, area + kF);
  natural_order(area, v1, q1);
  // The operands again (the product consumed them); then the residue r
  // modulo 7681, Barrett-reduced, waits in out: in and key have been read
  // for the last time.
  load_operands<1>(area, in, key);
  for (int j = 0; j < kWhole; j += 16) store16(out + 2 * j, sntrup::barrett(folded(h, j), v1, q1));
  store16(out + 2 * kLast, sntrup::barrett(folded(h, kLast), v1, q1));

  CRYPTO_NAMESPACE(cyclic_product_in_area_10753)(area, area + kF);
  natural_order(area, sntrup::broadcast16(modular::barrett_factor(kQ2)), q2);
  // Recombination (bounds above), each element of out read before it is
  // written: the last vector's before the loop overwrites 745..751.
  auto recombined = [&](i16x16 a, i16x16 b) {
    return freeze(a + mul_const(mul_const(b - a, kInvQ2, q1), kQ2ModQ, q));
  };
  const i16x16 last = load16(out + 2 * kLast);
  for (int j = 0; j < kWhole; j += 16) store16(out + 2 * j, recombined(folded(h, j), load16(out + 2 * j)));
  store16(out + 2 * kLast, recombined(folded(h, kLast), last));
  return 0;
}
