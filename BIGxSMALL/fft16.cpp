// Length-16 products, 16 independent ones side by side (one per lane, row j
// = coefficient j): cyclic (modulo x^16 - 1) and negacyclic (modulo
// x^16 + 1) products of two operands, and the cyclic convolution with a
// fixed sequence.
#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/convolution16.h"
#include "BIGxSMALL/tables.h"

namespace {

namespace bx = sntrup::bigxsmall;
namespace tables = sntrup::bigxsmall::tables;
using bx::i16x16;
using bx::kBarrettBound;
using bx::kInt16;
using bx::kInt32;
using bx::load16;
using bx::store16;

constexpr int kRows = 16;

constexpr bx::RowOrder identity() {
  bx::RowOrder r{};
  for (int i = 0; i < 16; ++i) r[i] = int8_t(i);
  return r;
}
constexpr bx::RowOrder kIdentity = identity();

// A constant multiplier as a vector with its companion.
struct Constant {
  i16x16 w, wc;
};
BIGXSMALL_INLINE Constant constant(int16_t w) {
  return {sntrup::broadcast16(w), sntrup::broadcast16(sntrup::modular::companion(w, bx::kQ))};
}

// ----- Cyclic product -----

// Inputs within 4590.  The operands' residues (split16) are multiplied per
// factor; for one common factor 4*2^-16 after the unscaled recombination
// (which multiplies the residues modulo x -+ 1, x^2 + 1, x^4 + 1, x^8 + 1 by
// 16, 16, 8, 4, 2) the g residues modulo x -+ 1 are taken times 1/4, those
// modulo x^2 + 1 times 1/2, and the products modulo x^8 + 1 doubled.
constexpr int64_t kIn = 4590;
constexpr int64_t kG1 = bx::mont_bound(bx::kSplitR1, bx::kMultiplier);  // g mod x -+ 1, times 1/4
constexpr int64_t kG2 = bx::mont_bound(bx::kSplitR2, bx::kMultiplier);  // g mod x^2 + 1, times 1/2
constexpr int64_t kP1 = bx::mont_bound(bx::kSplitR1, kG1);
constexpr int64_t kP2 = bx::reduce_bound(bx::negacyclic_sum_bound(2, bx::kSplitR2, kG2));
constexpr int64_t kP4Sum = bx::negacyclic_sum_bound(4, bx::split_r4(kIn), bx::split_r4(kIn));
constexpr int64_t kP4 = bx::reduce_bound(kP4Sum);
constexpr int64_t kP8Sum = bx::negacyclic_sum_bound(8, 2 * kIn, 2 * kIn);
constexpr int64_t kP8 = 2 * bx::reduce_bound(kP8Sum);  // doubled, then Barrett-reduced
constexpr int64_t kCyclicOut = 2 * kBarrettBound;
static_assert(kP8Sum <= kInt32 && kP4Sum <= kInt32 && kP8 <= kInt16);
static_assert(bx::combine_low_bound(kP1, kP2, kP4) <= kInt16 && kCyclicOut == 5762 && kCyclicOut < 2 * bx::kQ);

// Rows Stride elements apart: 16 (contiguous) for the exported kernels, 32
// for the tiles the product keeps inside its row buffer.
template <int Stride>
BIGXSMALL_INLINE bx::Residues16 load_split(const int16_t *p, const bx::Modulus &m) {
  i16x16 x[kRows];
#pragma GCC unroll 16
  for (int i = 0; i < kRows; ++i) x[i] = load16(p + Stride * i);
  return bx::split16<kIn>(x, m);
}

template <int Stride>
BIGXSMALL_INLINE void cyclic_product(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c) {
  const bx::Modulus m = bx::modulus(c);
  bx::Residues16 gr = load_split<Stride>(g, m);
  const Constant quarter = constant(tables::mont(tables::inv(4))), half = constant(tables::mont(tables::inv(2)));
  gr.r1p = bx::mont(gr.r1p, quarter.w, quarter.wc, m);
  gr.r1m = bx::mont(gr.r1m, quarter.w, quarter.wc, m);
  gr.r2[0] = bx::mont(gr.r2[0], half.w, half.wc, m);
  gr.r2[1] = bx::mont(gr.r2[1], half.w, half.wc, m);
  const bx::Residues16 fr = load_split<Stride>(src, m);

  bx::Residues16 p;
  p.r1p = bx::mont(fr.r1p, gr.r1p, m);
  p.r1m = bx::mont(fr.r1m, gr.r1m, m);
  bx::negacyclic_product<2, false>(p.r2, fr.r2, gr.r2, m);
  bx::negacyclic_product<4, false>(p.r4, fr.r4, gr.r4, m);
  bx::negacyclic_product<8, false>(p.r8, fr.r8, gr.r8, m);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) p.r8[i] = bx::barrett(p.r8[i] + p.r8[i], m);

  i16x16 y[kRows];
  bx::combine16<true>(y, p, m);
#pragma GCC unroll 16
  for (int i = 0; i < kRows; ++i) store16(dst + Stride * i, y[i]);
}

// ----- Negacyclic product -----

// x^16 + 1 = (x^8 - s x^4 + 1)(x^8 + s x^4 + 1) with s^2 = 2.  Modulo
// F = x^8 - c x^4 + 1 (c = s or -s): x^8 = c x^4 - 1 and x^12 = x^4 - c,
// so coefficients a_m, a_m+4, a_m+8, a_m+12 of a become
// (a_m - a_m+8 - c a_m+12) and (a_m+4 + a_m+12 + c a_m+8) at x^m and x^m+4.
struct Halves {
  i16x16 minus[8], plus[8];  // residues modulo x^8 - s x^4 + 1 and x^8 + s x^4 + 1
};

// Inputs within 4590: the residues within 2*4590 + |s a|.
constexpr int64_t kSplitHalf = 2 * kIn + bx::mont_bound(kIn, bx::kMultiplier);
template <int Stride>
BIGXSMALL_INLINE Halves split_halves(const int16_t *p, const Constant &s, const bx::Modulus &m) {
  i16x16 a[kRows];
#pragma GCC unroll 16
  for (int i = 0; i < kRows; ++i) a[i] = load16(p + Stride * i);
  Halves h;
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    const i16x16 s12 = bx::mont(a[j + 12], s.w, s.wc, m), s8 = bx::mont(a[j + 8], s.w, s.wc, m);
    const i16x16 d = a[j] - a[j + 8], e = a[j + 4] + a[j + 12];
    h.minus[j] = d - s12;
    h.plus[j] = d + s12;
    h.minus[j + 4] = e + s8;
    h.plus[j + 4] = e - s8;
  }
  return h;
}

// a b 2^-16 modulo x^8 - c x^4 + 1, c = Sign s, Barrett-reduced: from the
// full product P, r_t = P_t - P_8+t - c P_12+t and r_4+t = P_4+t + P_12+t
// + c P_8+t (P_15 = 0).  Each combination of P sums eight products.
constexpr int64_t kHalfSum = bx::negacyclic_sum_bound(8, kSplitHalf, kSplitHalf);
constexpr int64_t kHalfTerm = bx::reduce_bound(kHalfSum) +
                              bx::mont_bound(bx::reduce_bound(bx::negacyclic_sum_bound(3, kSplitHalf, kSplitHalf)),
                                             bx::kMultiplier);
static_assert(kHalfSum <= kInt32 && kHalfTerm <= kInt16);

// The 32-bit sums are formed for the even elements first and for the odd
// ones after them (the halves of bx::Pair and bx::Wide): one half's 4 + 9
// operand vectors and a sum fit in the registers together, and only the
// four combinations per t that the reduction takes wait for the other half.
struct HalfSums {
  __m256i low[4], high[4], p8[4], p12[3];  // P_t - P_8+t, P_4+t + P_12+t (P_7 for t = 3), P_8+t, P_12+t
};
// One half of bx::pair (the other is never formed once this is inlined).
template <bool Odd>
BIGXSMALL_INLINE __m256i pair_half(i16x16 x, i16x16 y) {
  const bx::Pair p = bx::pair(x, y);
  return Odd ? p.odd : p.even;
}
template <bool Odd>
BIGXSMALL_INLINE HalfSums half_sums(const i16x16 a[8], const i16x16 b[8]) {
  // ap[m] = (a_2m, a_2m+1), bp[t] = (b_t, b_t-1) for t = 0 .. 8, zero outside 0 .. 7.
  __m256i ap[4], bp[9];
  const i16x16 zero{_mm256_setzero_si256()};
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) ap[j] = pair_half<Odd>(a[2 * j], a[2 * j + 1]);
  bp[0] = pair_half<Odd>(b[0], zero);
#pragma GCC unroll 8
  for (int t = 1; t < 8; ++t) bp[t] = pair_half<Odd>(b[t], b[t - 1]);
  bp[8] = pair_half<Odd>(zero, b[7]);
  __m256i p[15];
#pragma GCC unroll 16
  for (int k = 0; k < 15; ++k) {
    __m256i sum = _mm256_setzero_si256();
    bool first = true;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const int t = k - 2 * j;
      if (t < 0 || t > 8) continue;
      const __m256i prod = _mm256_madd_epi16(ap[j], bp[t]);
      sum = first ? prod : _mm256_add_epi32(sum, prod);
      first = false;
    }
    p[k] = sum;
  }
  HalfSums h;
#pragma GCC unroll 4
  for (int t = 0; t < 4; ++t) {
    h.low[t] = _mm256_sub_epi32(p[t], p[8 + t]);
    h.high[t] = t < 3 ? _mm256_add_epi32(p[4 + t], p[12 + t]) : p[7];
    h.p8[t] = p[8 + t];
    if (t < 3) h.p12[t] = p[12 + t];
  }
  return h;
}

template <int Sign>
BIGXSMALL_INLINE void half_product(i16x16 r[8], const i16x16 a[8], const i16x16 b[8], const Constant &s,
                                   const bx::Modulus &m) {
  const HalfSums even = half_sums<false>(a, b), odd = half_sums<true>(a, b);
#pragma GCC unroll 4
  for (int t = 0; t < 4; ++t) {
    i16x16 low = bx::reduce(bx::Wide{even.low[t], odd.low[t]}, m);
    i16x16 high = bx::reduce(bx::Wide{even.high[t], odd.high[t]}, m);
    const i16x16 c8 = bx::mont(bx::reduce(bx::Wide{even.p8[t], odd.p8[t]}, m), s.w, s.wc, m);
    high = Sign > 0 ? high + c8 : high - c8;
    if (t < 3) {
      const i16x16 c12 = bx::mont(bx::reduce(bx::Wide{even.p12[t], odd.p12[t]}, m), s.w, s.wc, m);
      low = Sign > 0 ? low - c12 : low + c12;
    }
    r[t] = bx::barrett(low, m);
    r[t + 4] = bx::barrett(high, m);
  }
}

// The inverse of the split, unscaled (times 2): 2 a_m+12 = (u+ - u-)/s,
// 2 a_m+8 = (v- - v+)/s, 2 a_m = u- + u+ + 2 a_m+8, 2 a_m+4 = v- + v+ - 2 a_m+12.
constexpr int64_t kNegacyclicOut = 2 * kBarrettBound + bx::mont_bound(2 * kBarrettBound, bx::kMultiplier);
static_assert(kNegacyclicOut == 8260 && kNegacyclicOut < 2 * bx::kQ);

// The operands' halves and the first half product wait in dst's rows, not
// in the frame: the rows of src have all been read once f is split (so dst
// may be src), f's halves go to rows 0..7 (plus) and 8..15 (minus), and
// the product modulo x^8 - s x^4 + 1 replaces f's minus half.
// A compiler barrier: the rows stored before it are loaded again after it,
// rather than kept in registers (and so in spill slots) across it.
BIGXSMALL_INLINE void rows_barrier() { asm volatile("" ::: "memory"); }

template <int Stride>
BIGXSMALL_INLINE void store_rows8(int16_t *rows, const i16x16 v[8]) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) store16(rows + Stride * j, v[j]);
}
template <int Stride>
BIGXSMALL_INLINE void load_rows8(i16x16 v[8], const int16_t *rows) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) v[j] = load16(rows + Stride * j);
}

template <int Stride>
BIGXSMALL_INLINE void negacyclic_product(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c) {
  const bx::Modulus m = bx::modulus(c);
  const i16x16 sv = load16(c + 48), siv = load16(c + 64);
  const Constant s{sv, sntrup::mullo(sv, m.qinv)}, s_inverse{siv, sntrup::mullo(siv, m.qinv)};
  int16_t *const plus_rows = dst, *const minus_rows = dst + Stride * 8;
  {
    const Halves fh = split_halves<Stride>(src, s, m);
    store_rows8<Stride>(plus_rows, fh.plus);
    store_rows8<Stride>(minus_rows, fh.minus);
  }
  rows_barrier();
  const Halves gh = split_halves<Stride>(g, s, m);
  i16x16 minus[8], plus[8], f_half[8];
  load_rows8<Stride>(f_half, minus_rows);
  half_product<1>(minus, f_half, gh.minus, s, m);
  store_rows8<Stride>(minus_rows, minus);
  rows_barrier();
  load_rows8<Stride>(f_half, plus_rows);
  half_product<-1>(plus, f_half, gh.plus, s, m);
  load_rows8<Stride>(minus, minus_rows);
  // Step j reads rows 8 + j and 12 + j (minus j and j + 4) before it writes
  // them; rows j and j + 4 are free.
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    const i16x16 a12 = bx::mont(plus[j] - minus[j], s_inverse.w, s_inverse.wc, m);
    const i16x16 a8 = bx::mont(minus[j + 4] - plus[j + 4], s_inverse.w, s_inverse.wc, m);
    store16(dst + Stride * j, minus[j] + plus[j] + a8);
    store16(dst + Stride * (j + 4), minus[j + 4] + plus[j + 4] - a12);
    store16(dst + Stride * (j + 8), a8);
    store16(dst + Stride * (j + 12), a12);
  }
}

}  // namespace

extern "C" void BIGxSMALL___asm_cyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c) {
  cyclic_product<16>(dst, src, g, c);
}
extern "C" void BIGxSMALL___asm_negacyclic_FFT16(int16_t *dst, const int16_t *src, const int16_t *g,
                                                 const int16_t *c) {
  negacyclic_product<16>(dst, src, g, c);
}
extern "C" void BIGxSMALL_cyclic_FFT16_rows32(int16_t *dst, const int16_t *src, const int16_t *g, const int16_t *c) {
  cyclic_product<32>(dst, src, g, c);
}
extern "C" void BIGxSMALL_negacyclic_FFT16_rows32(int16_t *dst, const int16_t *src, const int16_t *g,
                                                  const int16_t *c) {
  negacyclic_product<32>(dst, src, g, c);
}

// The cyclic convolution of 16 contiguous rows with the table's sequence.
extern "C" void BIGxSMALL___asm_cyclic_FFT16_precompute(int16_t *out, const int16_t *in, const int16_t *tw,
                                                        const int16_t *twc, const int16_t *c) {
  bx::table_convolution<kIdentity, kIdentity, kRows, true>(out, in, tw, twc, c);
}

extern "C" void BIGxSMALL____asm_cyclic_FFT16(int16_t *, const int16_t *, const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_cyclic_FFT16")));
extern "C" void BIGxSMALL____asm_negacyclic_FFT16(int16_t *, const int16_t *, const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_negacyclic_FFT16")));
extern "C" void BIGxSMALL____asm_cyclic_FFT16_precompute(int16_t *, const int16_t *, const int16_t *,
                                                         const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_cyclic_FFT16_precompute")));
