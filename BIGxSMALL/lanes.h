// Lane arithmetic modulo q = 4591 shared by the big-by-small kernels: the
// Montgomery and Barrett forms, the bounds they keep, and the products of
// short polynomials whose coefficients are sums of exact 32-bit products
// (vpmaddwd), reduced once per coefficient.
#ifndef SNTRUP_BIGXSMALL_LANES_H
#define SNTRUP_BIGXSMALL_LANES_H

#include <immintrin.h>

#include <cstdint>

#include "common/barrett4591.h"
#include "common/modular.h"
#include "common/vector16.h"

#define BIGXSMALL_INLINE [[gnu::always_inline]] inline

namespace sntrup::bigxsmall {

using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;

inline constexpr int32_t kQ = 4591;
inline constexpr int16_t kQinv = sntrup::modular::qinv16(kQ);
inline constexpr int16_t kBarrettFactor = sntrup::modular::barrett_factor(kQ);
static_assert(kQinv == 15631 && kBarrettFactor == 7);

// ----- Bounds (magnitudes) -----

// hi(lo(..)*q) is at most 2296 in magnitude, hi(a*w) at most |a w|/2^16 + 1:
// a Montgomery product, or the reduction of a 32-bit sum S, stays within
// |a w|/2^16 + 2297 (|S|/2^16 + 2297).
constexpr int64_t mont_bound(int64_t a, int64_t w) { return a * w / 65536 + 2297; }
constexpr int64_t reduce_bound(int64_t s) { return s / 65536 + 2297; }
// Every int16 Barrett-reduces into -2881..2881.
inline constexpr int64_t kBarrettBound = sntrup::modular::kBarrett4591Range;
inline constexpr int64_t kInt16 = 32767, kInt32 = 2147483647;
// A Montgomery form (or any table multiplier) is centred: at most (q-1)/2.
inline constexpr int64_t kMultiplier = (kQ - 1) / 2;

// ----- Lane operations -----

// The constants of the arithmetic as vectors.
struct Modulus {
  i16x16 q, qinv, v;
};
BIGXSMALL_INLINE Modulus modulus() {
  return {sntrup::broadcast16(int16_t(kQ)), sntrup::broadcast16(kQinv), sntrup::broadcast16(kBarrettFactor)};
}
// From the runs 0 (q), 1 (q^-1 mod 2^16) and 2 (the Barrett factor) of a constant buffer.
BIGXSMALL_INLINE Modulus modulus(const int16_t *c) { return {load16(c), load16(c + 16), load16(c + 32)}; }

// a*w*2^-16 with the companion wc of w given.
BIGXSMALL_INLINE i16x16 mont(i16x16 a, i16x16 w, i16x16 wc, const Modulus &m) { return sntrup::montmul(a, w, wc, m.q); }
// a*w*2^-16, the companion computed here.
BIGXSMALL_INLINE i16x16 mont(i16x16 a, i16x16 w, const Modulus &m) {
  return sntrup::montmul(a, w, sntrup::mullo(w, m.qinv), m.q);
}
BIGXSMALL_INLINE i16x16 barrett(i16x16 a, const Modulus &m) { return sntrup::barrett(a, m.v, m.q); }

// Operands of vpmaddwd: the 32-bit lanes of `even` hold (x, y) of the even
// elements, those of `odd` of the odd elements, so that one vpmaddwd gives
// x*x' + y*y' per element and the two halves put back together in order.
struct Pair {
  __m256i even, odd;
};
BIGXSMALL_INLINE Pair pair(i16x16 x, i16x16 y) {
  return {_mm256_blend_epi16(x.v, _mm256_slli_epi32(y.v, 16), 0xAA),
          _mm256_blend_epi16(_mm256_srli_epi32(x.v, 16), y.v, 0xAA)};
}
// The same when every lane of x holds one value and every lane of y another
// (table rows): the even and odd halves coincide.
BIGXSMALL_INLINE Pair pair_uniform(i16x16 x, i16x16 y) {
  __m256i p = _mm256_blend_epi16(x.v, y.v, 0xAA);
  return {p, p};
}

// Exact 32-bit sums per element, in the halves of Pair.
struct Wide {
  __m256i even, odd;
};
BIGXSMALL_INLINE Wide madd(const Pair &a, const Pair &b) {
  return {_mm256_madd_epi16(a.even, b.even), _mm256_madd_epi16(a.odd, b.odd)};
}
BIGXSMALL_INLINE Wide operator+(const Wide &a, const Wide &b) {
  return {_mm256_add_epi32(a.even, b.even), _mm256_add_epi32(a.odd, b.odd)};
}
BIGXSMALL_INLINE Wide operator-(const Wide &a, const Wide &b) {
  return {_mm256_sub_epi32(a.even, b.even), _mm256_sub_epi32(a.odd, b.odd)};
}

// Montgomery reduction of a 32-bit sum S = 2^16 hi + lo: hi - hi(lo(lo*q^-1)*q),
// exactly S*2^-16 modulo q, within |S|/2^16 + 2297.
BIGXSMALL_INLINE i16x16 reduce(const Wide &s, const Modulus &m) {
  i16x16 lo{_mm256_blend_epi16(s.even, _mm256_slli_epi32(s.odd, 16), 0xAA)};
  i16x16 hi{_mm256_blend_epi16(_mm256_srli_epi32(s.even, 16), s.odd, 0xAA)};
  return hi - sntrup::mulhi(sntrup::mullo(lo, m.qinv), m.q);
}

// ----- Products of short polynomials, one per lane -----

// The pairs (b_t, b_(t-1)) for t = 1 .. N-1 at index t, and at index 0 the
// pair (b_0, -b_(N-1)) that straddles the wrap (x^N = -1).  With them
// coefficient k of a b modulo x^N + 1 is a sum of N/2 products of pairs:
// a_2m b_(k-2m) + a_2m+1 b_(k-2m-1), the wrapped ones (k - 2m < 0)
// subtracted with the pair at k - 2m + N.
template <int N, bool Uniform>
BIGXSMALL_INLINE void negacyclic_pairs(Pair out[N], const i16x16 b[N]) {
  const i16x16 zero{_mm256_setzero_si256()};
  out[0] = Uniform ? pair_uniform(b[0], zero - b[N - 1]) : pair(b[0], zero - b[N - 1]);
#pragma GCC unroll 16
  for (int t = 1; t < N; ++t) out[t] = Uniform ? pair_uniform(b[t], b[t - 1]) : pair(b[t], b[t - 1]);
}

// The pairs (a_2m, a_2m+1).
template <int N>
BIGXSMALL_INLINE void operand_pairs(Pair out[N / 2], const i16x16 a[N]) {
#pragma GCC unroll 8
  for (int m = 0; m < N / 2; ++m) out[m] = pair(a[2 * m], a[2 * m + 1]);
}

// Coefficient k of a*b modulo x^N + 1 as exact sums.  The first term has
// k - 2m = k >= 0, so the sum starts positive.
template <int N>
BIGXSMALL_INLINE Wide negacyclic_sum(const Pair a[N / 2], const Pair b[N], int k) {
  Wide s = madd(a[0], b[k]);
#pragma GCC unroll 8
  for (int m = 1; m < N / 2; ++m) {
    const int t = k - 2 * m;
    s = t >= 0 ? s + madd(a[m], b[t]) : s - madd(a[m], b[t + N]);
  }
  return s;
}

// out = a*b*2^-16 modulo x^N + 1, each coefficient within
// |a| |b| N / 2^16 + 2297 for coefficient bounds |a|, |b|; b uniform
// (a row of equal lanes per coefficient) or not.
// The sums of the even elements are formed first and those of the odd
// elements after them, so that one half's operands and the pairs of b fit
// in the registers together.
template <int N, bool Uniform>
BIGXSMALL_INLINE void negacyclic_product(i16x16 out[N], const i16x16 a[N], const i16x16 b[N], const Modulus &m) {
  Pair ap[N / 2], bp[N];
  operand_pairs<N>(ap, a);
  negacyclic_pairs<N, Uniform>(bp, b);
  __m256i even[N];
#pragma GCC unroll 16
  for (int k = 0; k < N; ++k) {
    __m256i s = _mm256_madd_epi16(ap[0].even, bp[k].even);
#pragma GCC unroll 8
    for (int j = 1; j < N / 2; ++j) {
      const int t = k - 2 * j;
      s = t >= 0 ? _mm256_add_epi32(s, _mm256_madd_epi16(ap[j].even, bp[t].even))
                 : _mm256_sub_epi32(s, _mm256_madd_epi16(ap[j].even, bp[t + N].even));
    }
    even[k] = s;
  }
#pragma GCC unroll 16
  for (int k = 0; k < N; ++k) {
    __m256i s = _mm256_madd_epi16(ap[0].odd, bp[k].odd);
#pragma GCC unroll 8
    for (int j = 1; j < N / 2; ++j) {
      const int t = k - 2 * j;
      s = t >= 0 ? _mm256_add_epi32(s, _mm256_madd_epi16(ap[j].odd, bp[t].odd))
                 : _mm256_sub_epi32(s, _mm256_madd_epi16(ap[j].odd, bp[t + N].odd));
    }
    out[k] = reduce(Wide{even[k], s}, m);
  }
}
constexpr int64_t negacyclic_sum_bound(int n, int64_t a, int64_t b) { return n * a * b; }

// ----- Residues modulo the factors of x^16 - 1 -----

// A length-16 polynomial as its residues modulo x^8 + 1 (r8), x^4 + 1 (r4),
// x^2 + 1 (r2), x + 1 (r1m) and x - 1 (r1p), split level by level:
// residues modulo x^2n - 1 give sums (mod x^n - 1) and differences
// (mod x^n + 1).
struct Residues16 {
  i16x16 r8[8], r4[4], r2[2], r1p, r1m;
};

// Inputs within -in .. in (in <= 8191 keeps the first two levels inside
// int16); the residue modulo x^4 - 1 is Barrett-reduced before it splits
// further.  Then |r8| <= 2 in, |r4| <= 4 in, |r2| <= 2*2881,
// |r1p|, |r1m| <= 4*2881.
template <int64_t In>
BIGXSMALL_INLINE Residues16 split16(const i16x16 x[16], const Modulus &m) {
  static_assert(4 * In <= kInt16);
  Residues16 r;
  i16x16 s8[8], s4[4];
#pragma GCC unroll 8
  for (int a = 0; a < 8; ++a) {
    s8[a] = x[a] + x[a + 8];
    r.r8[a] = x[a] - x[a + 8];
  }
#pragma GCC unroll 4
  for (int a = 0; a < 4; ++a) {
    s4[a] = barrett(s8[a] + s8[a + 4], m);
    r.r4[a] = s8[a] - s8[a + 4];
  }
  i16x16 s2[2];
#pragma GCC unroll 2
  for (int a = 0; a < 2; ++a) {
    s2[a] = s4[a] + s4[a + 2];
    r.r2[a] = s4[a] - s4[a + 2];
  }
  r.r1p = s2[0] + s2[1];
  r.r1m = s2[0] - s2[1];
  return r;
}
inline constexpr int64_t kSplitR2 = 2 * kBarrettBound, kSplitR1 = 4 * kBarrettBound;
constexpr int64_t split_r4(int64_t in) { return 4 * in; }

// The unscaled recombination: from residues P1p, P1m, P2, P4, P8 (of a
// polynomial times 16, 16, 8, 4, 2 of some common factor) the 16
// coefficients times that factor: each level maps (A mod x^n - 1,
// B mod x^n + 1) to (A + B, A - B).  ReduceLow Barrett-reduces the residue
// modulo x^8 - 1 before the last level.
template <bool ReduceLow>
BIGXSMALL_INLINE void combine16(i16x16 y[16], const Residues16 &p, const Modulus &m) {
  i16x16 s2[2] = {p.r1p + p.r1m, p.r1p - p.r1m}, s4[4], s8[8];
#pragma GCC unroll 2
  for (int a = 0; a < 2; ++a) {
    s4[a] = s2[a] + p.r2[a];
    s4[a + 2] = s2[a] - p.r2[a];
  }
#pragma GCC unroll 4
  for (int a = 0; a < 4; ++a) {
    s8[a] = s4[a] + p.r4[a];
    s8[a + 4] = s4[a] - p.r4[a];
    if (ReduceLow) {
      s8[a] = barrett(s8[a], m);
      s8[a + 4] = barrett(s8[a + 4], m);
    }
  }
#pragma GCC unroll 8
  for (int a = 0; a < 8; ++a) {
    y[a] = s8[a] + p.r8[a];
    y[a + 8] = s8[a] - p.r8[a];
  }
}
// The magnitude of the recombined coefficients, and of its residue modulo
// x^8 - 1 before the last level.
constexpr int64_t combine_low_bound(int64_t p1, int64_t p2, int64_t p4) { return 2 * p1 + p2 + p4; }

// ----- 16 x 16 transposition of int16 -----

// Row i of out is column i of in.
BIGXSMALL_INLINE void transpose16(i16x16 r[16]) {
  __m256i b[16], c[16], d[16];
#pragma GCC unroll 8
  for (int h = 0; h < 2; ++h)
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
      const int o = 8 * h;
      b[o + 2 * i] = _mm256_unpacklo_epi16(r[o + 2 * i].v, r[o + 2 * i + 1].v);
      b[o + 2 * i + 1] = _mm256_unpackhi_epi16(r[o + 2 * i].v, r[o + 2 * i + 1].v);
    }
  // b[o + 2i] holds columns 0..3 (and 8..11) of rows o + 2i, o + 2i + 1, b[o + 2i + 1] columns 4..7.
#pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    const int o = 8 * h;
    c[o + 0] = _mm256_unpacklo_epi32(b[o + 0], b[o + 2]);
    c[o + 1] = _mm256_unpackhi_epi32(b[o + 0], b[o + 2]);
    c[o + 2] = _mm256_unpacklo_epi32(b[o + 1], b[o + 3]);
    c[o + 3] = _mm256_unpackhi_epi32(b[o + 1], b[o + 3]);
    c[o + 4] = _mm256_unpacklo_epi32(b[o + 4], b[o + 6]);
    c[o + 5] = _mm256_unpackhi_epi32(b[o + 4], b[o + 6]);
    c[o + 6] = _mm256_unpacklo_epi32(b[o + 5], b[o + 7]);
    c[o + 7] = _mm256_unpackhi_epi32(b[o + 5], b[o + 7]);
    // c[o + 2j'] etc.: columns (2j, 2j+1) of the four rows o..o+3 (j < 4) or o+4..o+7.
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      d[o + 2 * j] = _mm256_unpacklo_epi64(c[o + j], c[o + 4 + j]);
      d[o + 2 * j + 1] = _mm256_unpackhi_epi64(c[o + j], c[o + 4 + j]);
    }
  }
  // d[j] holds column j of rows 0..7 in its low half and column j + 8 in its
  // high half; d[8 + j] the same for rows 8..15.
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    r[j].v = _mm256_permute2x128_si256(d[j], d[8 + j], 0x20);
    r[j + 8].v = _mm256_permute2x128_si256(d[j], d[8 + j], 0x31);
  }
}

}  // namespace sntrup::bigxsmall

#endif
