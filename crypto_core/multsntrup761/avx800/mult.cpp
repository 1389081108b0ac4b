// crypto_core_multsntrup761 through NTTs: in * key in Rq = Z/4591[x]/(x^761 - x - 1),
// key small (coefficients -1, 0, 1), in constant time.
//
// The product is computed exactly over the integers: both operands, padded
// to 768 coefficients, are multiplied as a cyclic convolution of length
// 1536 = 3 * 512 modulo 7681 and modulo 10753.  Good's permutation turns it
// into a product modulo y^3 - 1 of polynomials in x modulo x^512 - 1, done
// by 512-point transforms and six products per evaluation point.  The two
// residues are combined directly into residues modulo 4591, and the product
// is reduced modulo x^761 - x - 1.  Works in place (out == in).
#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "common/modular.h"
#include "common/small_key.h"
#include "common/vector16.h"
#include "crypto_core.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "ntt512.h"
#include "residue_masks.h"

CRYPTO_DECODE_DECLARE(crypto_decode_761xint16);
CRYPTO_ENCODE_DECLARE(crypto_encode_761xint16);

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
constexpr int64_t kA1 = kBarrettBound;
constexpr int64_t kU = kBarrett7681 + kA1;
constexpr int64_t kV = mont_bound(kU, -kInvQ2.z, kQ1);
constexpr int64_t kQuotient = (int64_t{kP} * kOperandBound + kA1) / kQ2;  // |(h - A1)/10753|
constexpr int64_t kH = kA1 + mont_bound(kV, -kQ2ModQ.z, kQ) + 1;
static_assert(kU <= kInt16 && kV == 4283 && kQuotient == 204);
// v and (h - A1)/10753 are congruent modulo 7681 and closer than 7681: equal.
static_assert(kV + kQuotient < kQ1);
// The three-term sums of the reduction modulo x^761 - x - 1.
static_assert(kH == 8143 && 3 * kH <= kInt16);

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

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *key,
                                   const unsigned char *) {
  alignas(32) int16_t g[kPadded];
  // The product modulo 7681 in Good's blocks at area[0..1535], modulo
  // 10753 at area[1536..3071]; each prime works on six blocks from its start.
  alignas(32) int16_t area[9 * kBlock];
  // The combined product, in place of the residues modulo 7681: position k
  // of h's three blocks is written only after position k of all six
  // residue blocks has been read.
  int16_t *const h = area;
  // The reduced input, once for each prime in the half of its working
  // space that holds the key's transforms, which overwrite it only after
  // the input's are done: f7681 lies beyond what the product modulo 7681
  // touches, f10753 beyond area[0..1535].
  int16_t *const f7681 = area + kFull, *const f10753 = area + 2 * kFull;
  static_assert(2 * kFull + kPadded <= 9 * kBlock);

  std::memset(f7681 + 752, 0, 16 * sizeof f7681[0]);
  crypto_decode_761xint16(f7681, in);
  // Any int16 is accepted: reduced first, so |f| <= 2881 as the transforms
  // need; the representative does not matter, the output is frozen.
  const i16x16 q = sntrup::broadcast16(int16_t(kQ)), vq = sntrup::broadcast16(modular::barrett_factor(kQ));
  for (int i = 0; i < kPadded; i += 16) {
    const i16x16 r = sntrup::barrett(load16(f7681 + i), vq, q);
    store16(f7681 + i, r);
    store16(f10753 + i, r);
  }
  sntrup::small_from_key<kKeyShift>(g, key);  // key bytes by their two low bits, times 2^7

  CRYPTO_NAMESPACE(cyclic_product_7681)(area, f7681, g);
  CRYPTO_NAMESPACE(cyclic_product_10753)(area + kFull, f10753, g);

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
    // Element k + 512 m has the residue of k plus 2m: its lanes of residue s
    // are those of residue s - 2m = s + m at k.
    for (int m = 0; m < 3; ++m)
      store16(h + k + kBlock * m,
              sntrup::select(mask.m[(2 + m) % 3], sntrup::select(mask.m[(1 + m) % 3], r[0], r[1]), r[2]));
  }

  // x^761 = x + 1: r_j = h_j + h_(j+760) + h_(j+761), except r_0 = h_0 + h_761;
  // h_1521.. are zero and one step suffices since deg h <= 1520.  The sums
  // stay below 3 * 8143 < 2^15.
  // The result goes to g, dead by now.
  h[0] = int16_t(h[0] - h[760]);
  for (int j = 0; j < kPadded; j += 16)
    store16(g + j, freeze(load16(h + j) + load16(h + j + 760) + load16(h + j + 761)));
  crypto_encode_761xint16(out, g);
  return 0;
}
