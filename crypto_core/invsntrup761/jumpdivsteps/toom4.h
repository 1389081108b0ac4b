// Toom-Cook in four pieces modulo 4591, for the 128-coefficient sums of
// products of the jumps: seven 32-by-32 products instead of Karatsuba's nine.
//
// An operand a = a0 + a1 y + a2 y^2 + a3 y^3 (y = x^32, pieces of 32
// coefficients) is evaluated at the seven points 0, 1, -1, 2, -2, 1/2 and
// infinity; the product c = c0 + c1 y + ... + c6 y^6 of two operands is
// recovered from the seven pointwise products W by a fixed sequence of
// additions and multiplications by constants modulo q (every division by a
// small integer is a multiplication by its inverse, exact since q is prime).
//
// The points are scaled so that the interpolation needs few products: the
// rows are taken at 1/2 a(1), 1/2 a(-1), 1/2 a(2), 1/2 a(-2), and both
// factors at 8 a(1/2) (an integer combination), so that
//   W(1) + W(-1) = c0 + c2 + c4 + c6,   W(1) - W(-1) = c1 + c3 + c5,
//   W(2) + W(-2) = c0 + 4c2 + 16c4 + 64c6,
//   W(2) - W(-2) = 2c1 + 8c3 + 32c5,
//   W(1/2) = 64c0 + 32c1 + 16c2 + 8c3 + 4c4 + 2c5 + c6,
// W(0) = c0 and W(inf) = c6.
//
// Every step's bound is tracked in the constants below, from the inputs'
// (|.| <= kReduced) through the kernel's operand bounds (rows <= 5762,
// columns <= kReduced: pair_products.h) to the recombination (< 2^15).
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_TOOM4_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_TOOM4_H

#include <immintrin.h>

#include <cstdint>

#include "common/modular.h"
#include "pair_products.h"

namespace jumps::toom4 {

constexpr int kPoints = 7;
enum Point : int { kZero = 0, kOne = 1, kMinusOne = 2, kTwo = 3, kMinusTwo = 4, kHalf = 5, kInfinity = 6 };
constexpr int kPiece = 32;

// A multiplier by the residue c: its Montgomery form c 2^16 (centred) and
// companion, so that mul(x) = x c modulo q in three lane products.  Bound:
// |mul(x)| <= |x| |z| / 2^16 + 2296.
struct Constant {
  int16_t z, zc;
  constexpr long bound(long x_bound) const { return mont_bound(x_bound * (z < 0 ? -z : z)); }
};
constexpr Constant constant(int64_t numerator, int64_t denominator) {
  const int32_t c = sntrup::modular::reduce(numerator * sntrup::modular::inverse(denominator, kQ), kQ);
  const int16_t z = sntrup::modular::montgomery(c, kQ);
  return {z, sntrup::modular::companion(z, kQ)};
}
JUMPS_INLINE __m256i mul(__m256i x, Constant c) {
  const __m256i hi = _mm256_mulhi_epi16(x, _mm256_set1_epi16(c.z));
  const __m256i m = _mm256_mullo_epi16(x, _mm256_set1_epi16(c.zc));
  return _mm256_sub_epi16(hi, _mm256_mulhi_epi16(m, _mm256_set1_epi16(kQ)));
}

constexpr Constant kHalfC = constant(1, 2), kSixtyFour = constant(64, 1), kSixteen = constant(16, 1);
constexpr Constant kTwelfth = constant(1, 12), kThirtieth = constant(1, 30);
constexpr Constant kEighteenth = constant(1, 18), kThirtyFourEighteenths = constant(34, 18);

// Evaluation of one operand (pieces a0..a3, |.| <= kReduced) at the seven
// points, 16 coefficients at a time: e[p * stride + i] for point p.  Row
// operands take the halves at +-1 and +-2 (see above); columns do not.
constexpr long kIn = kReduced;
constexpr long kRowBound = 5762;  // the kernel's bound for its row operands
// +-1: |a0 + a2 +- (a1 + a3)| <= 4 kIn; +-2: a0 + 4 a2 +- 2 Barrett(a1 +
// 4 a3), within 5 kIn + 2 kReduced; 1/2: 2 Barrett(2 (2 a0 + a1) + a2) + a3.
static_assert(5 * kIn < 32768 && 7 * kIn < 32768 && 5 * kIn + 2 * kReduced < 32768);
static_assert(kHalfC.bound(4 * kIn) <= kRowBound && kHalfC.bound(5 * kIn + 2 * kReduced) <= kRowBound);
static_assert(2 * kReduced + kIn < 32768);
template <bool Row>
JUMPS_INLINE void evaluate(int16_t *e, int stride, const int16_t *a) {
  for (int i = 0; i < kPiece; i += 16) {
    const __m256i a0 = loadv(a + i), a1 = loadv(a + kPiece + i), a2 = loadv(a + 2 * kPiece + i),
                  a3 = loadv(a + 3 * kPiece + i);
    const __m256i s02 = _mm256_add_epi16(a0, a2), s13 = _mm256_add_epi16(a1, a3);
    const __m256i t02 = _mm256_add_epi16(a0, _mm256_slli_epi16(a2, 2));
    const __m256i r13 = _mm256_slli_epi16(barrett7(_mm256_add_epi16(a1, _mm256_slli_epi16(a3, 2))), 1);
    const __m256i w = barrett7(_mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a0, 1), a1), 1), a2));
    const __m256i p[kPoints] = {a0,
                                _mm256_add_epi16(s02, s13),
                                _mm256_sub_epi16(s02, s13),
                                _mm256_add_epi16(t02, r13),
                                _mm256_sub_epi16(t02, r13),
                                _mm256_add_epi16(_mm256_slli_epi16(w, 1), a3),
                                a3};
    for (int k = 0; k < kPoints; ++k) {
      __m256i x = p[k];
      if (k >= kOne && k <= kMinusTwo)
        x = Row ? mul(x, kHalfC) : barrett7(x);
      else if (k == kHalf)
        x = barrett7(x);
      storev(e + k * stride + i, x);
    }
  }
}

// Interpolation of one row's products W[p] (64 slots each, |.| <= kReduced,
// slot 63 = 0) to the pieces c0..c6 of 64 slots, 16 slots at a time.
//   E1' = W(1) + W(-1) - c0 - c6 = c2 + c4
//   E2' = W(2) + W(-2) - c0 - 64 c6 = 4 c2 + 16 c4
//   c4 = (E2' - 4 E1') / 12, c2 = E1' - c4
//   H = W(1/2) - 64 c0 - 16 c2 - 4 c4 - c6 = 32 c1 + 8 c3 + 2 c5
//   O1 = W(1) - W(-1) = c1 + c3 + c5, O2 = W(2) - W(-2) = 2 c1 + 8 c3 + 32 c5
//   c1 - c5 = (H - O2) / 30
//   H + O2 = 34 (c1 + c5) + 16 c3 = 34 O1 - 18 c3, so c3 = (34 O1 - H - O2) / 18
//   c1 = ((O1 - c3) + (c1 - c5)) / 2, c5 = (O1 - c3) - c1
constexpr long kW = kReduced;
constexpr long kE1 = 4 * kW;                                        // E1'
constexpr long kE2 = 2 * kW + kW + kSixtyFour.bound(kW);            // E2'
constexpr long kC4 = kTwelfth.bound(kE2 + 4 * kReduced);            // from Barrett(E1')
constexpr long kC2 = kReduced + kC4;
constexpr long kH = kW + kSixtyFour.bound(kW) + kSixteen.bound(kC2) + 4 * kC4 + kW;
constexpr long kO = 2 * kW;                                         // O1, O2
constexpr long kD = kThirtieth.bound(kH + kO);                      // c1 - c5
constexpr long kC3 = kThirtyFourEighteenths.bound(kO) + kEighteenth.bound(kH + kO);
constexpr long kP = kO + kC3;                                       // c1 + c5
constexpr long kC1 = kHalfC.bound(kP + kD);
constexpr long kC5 = kP + kC1;
static_assert(kE1 < 32768 && kE2 + 4 * kReduced < 32768 && kH + kO < 32768 && kP + kD < 32768);
static_assert(kC2 < 32768 && kC5 < 32768);
JUMPS_INLINE void interpolate(int16_t *const *c, const int16_t *const *W) {
  for (int i = 0; i < 2 * kPiece; i += 16) {
    const __m256i w0 = loadv(W[kZero] + i), w1 = loadv(W[kOne] + i), wm1 = loadv(W[kMinusOne] + i),
                  w2 = loadv(W[kTwo] + i), wm2 = loadv(W[kMinusTwo] + i), wh = loadv(W[kHalf] + i),
                  winf = loadv(W[kInfinity] + i);
    const __m256i e1 = barrett7(_mm256_sub_epi16(_mm256_add_epi16(w1, wm1), _mm256_add_epi16(w0, winf)));
    const __m256i e2 =
        _mm256_sub_epi16(_mm256_add_epi16(w2, wm2), _mm256_add_epi16(w0, mul(winf, kSixtyFour)));
    const __m256i c4 = mul(_mm256_sub_epi16(e2, _mm256_slli_epi16(e1, 2)), kTwelfth);
    const __m256i c2 = _mm256_sub_epi16(e1, c4);
    const __m256i h = _mm256_sub_epi16(
        _mm256_sub_epi16(wh, _mm256_add_epi16(mul(w0, kSixtyFour), mul(c2, kSixteen))),
        _mm256_add_epi16(_mm256_slli_epi16(c4, 2), winf));
    const __m256i o1 = _mm256_sub_epi16(w1, wm1), o2 = _mm256_sub_epi16(w2, wm2);
    const __m256i d = mul(_mm256_sub_epi16(h, o2), kThirtieth);
    const __m256i c3 = _mm256_sub_epi16(mul(o1, kThirtyFourEighteenths), mul(_mm256_add_epi16(h, o2), kEighteenth));
    const __m256i p = _mm256_sub_epi16(o1, c3);
    const __m256i c1 = mul(_mm256_add_epi16(p, d), kHalfC);
    const __m256i c5 = _mm256_sub_epi16(p, c1);
    const __m256i pieces[kPoints] = {w0, c1, c2, c3, c4, c5, winf};
    for (int k = 0; k < kPoints; ++k) storev(c[k] + i, pieces[k]);
  }
}

// out[0..255] = sum_k c_k y^k, each slot Barrett-7 reduced: slots 32k..32k+31
// take the low half of c_k and the high half of c_(k-1).
static_assert(kC1 + kW < 32768 && kC2 + kC1 < 32768 && kC3 + kC2 < 32768 && kC4 + kC3 < 32768 &&
              kC5 + kC4 < 32768 && kW + kC5 < 32768);
JUMPS_INLINE void recombine(int16_t *out, const int16_t *const *c) {
  for (int k = 0; k <= kPoints; ++k)
    for (int i = 0; i < kPiece; i += 16) {
      __m256i x = k < kPoints ? loadv(c[k] + i) : _mm256_setzero_si256();
      if (k > 0) x = _mm256_add_epi16(x, loadv(c[k - 1] + kPiece + i));
      storev(out + kPiece * k + i, barrett7(x));
    }
}

}  // namespace jumps::toom4

#endif
