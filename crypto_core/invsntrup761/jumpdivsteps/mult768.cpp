// The transform-based 768-by-768 product modulo 4591 and its layers (see
// mult768.h for what each computes and the layouts).  No twiddle costs a
// multiplication: a power of y moves whole vectors for multiples of 16 and
// shifts words across neighbouring vectors otherwise (a lane permute and an
// in-lane alignment); a power of w is a renaming of coefficient vectors in
// the lane-sliced layout.  The only multiplications are Barrett-7
// reductions and the Montgomery products of the small kernels.
#include "mult768.h"

#include <immintrin.h>

#include <utility>

#include "../../../common/vector16.h"

namespace {

using namespace sntrup;
using namespace sntrup::mult768;

#define M768_INLINE [[gnu::always_inline]] inline
// The bodies of static_for: inlined like the kernels they are part of.
#define M768_LAMBDA __attribute__((always_inline))

template <class F, int... I>
M768_INLINE void static_for_impl(F &&f, std::integer_sequence<int, I...>) {
  (f.template operator()<I>(), ...);
}
// f.operator()<i>() for i = 0..N-1, with i a constant.
template <int N, class F>
M768_INLINE void static_for(F &&f) {
  static_for_impl(f, std::make_integer_sequence<int, N>{});
}

M768_INLINE i16x16 zero16() { return {_mm256_setzero_si256()}; }
M768_INLINE i16x16 neg(i16x16 a) { return zero16() - a; }
// Barrett-7: a - 4591 round(7a / 2^15), within +-kReduced for every int16 a.
M768_INLINE i16x16 reduce(i16x16 a) { return barrett(a, broadcast16(7), broadcast16(kQ)); }

template <int Imm>
M768_INLINE i16x16 permute128(i16x16 a, i16x16 b) { return {_mm256_permute2x128_si256(a.v, b.v, Imm)}; }
// Per 128-bit lane: the 32 bytes hi:lo shifted right by Bytes, low 16 kept.
template <int Bytes>
M768_INLINE i16x16 alignr(i16x16 hi, i16x16 lo) { return {_mm256_alignr_epi8(hi.v, lo.v, Bytes)}; }

// ---------------------------------------------------------------------------
// Elements of R = Z_q[y]/(y^64 + 1): four vectors, y^(16v + i) at word i of v.

struct Elem {
  i16x16 v[4];
};

M768_INLINE Elem load_elem(const int16_t *p) {
  return {{load16(p), load16(p + 16), load16(p + 32), load16(p + 48)}};
}
M768_INLINE void store_elem(int16_t *p, const Elem &e) {
  static_for<4>([&]<int v>() M768_LAMBDA { store16(p + 16 * v, e.v[v]); });
}
M768_INLINE Elem operator+(const Elem &a, const Elem &b) {
  return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}
M768_INLINE Elem operator-(const Elem &a, const Elem &b) {
  return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
}
M768_INLINE Elem reduce(const Elem &a) { return {{reduce(a.v[0]), reduce(a.v[1]), reduce(a.v[2]), reduce(a.v[3])}}; }

// y^K e for any integer K (y^128 = 1, y^64 = -1).  K = 16m + s: a shift by
// s words across neighbouring vectors (the word shifted in below y^0 is
// negated, y^64 = -1), then a move by m whole vectors with the same rule.
template <int K>
M768_INLINE Elem mul_y(const Elem &e) {
  constexpr int k128 = ((K % 128) + 128) % 128;
  constexpr bool negate = k128 >= 64;
  constexpr int k = k128 % 64, m = k / 16, s = k % 16;
  Elem x;
  if constexpr (s == 0) {
    x = e;
  } else {
    const i16x16 wrapped = neg(e.v[3]);
    static_for<4>([&]<int v>() M768_LAMBDA {
      i16x16 prev = v == 0 ? wrapped : e.v[v == 0 ? 0 : v - 1];
      i16x16 mid = permute128<0x21>(prev, e.v[v]);  // prev's high lane, this one's low lane
      if constexpr (s < 8) {
        x.v[v] = alignr<16 - 2 * s>(e.v[v], mid);
      } else if constexpr (s == 8) {
        x.v[v] = mid;
      } else {
        x.v[v] = alignr<16 - 2 * (s - 8)>(mid, prev);
      }
    });
  }
  Elem r;
  static_for<4>([&]<int v>() M768_LAMBDA {
    constexpr bool wraps = v < m;
    i16x16 val = x.v[wraps ? v - m + 4 : v - m];
    r.v[v] = wraps != negate ? neg(val) : val;
  });
  return r;
}

// (x, y) <- (x + y^K y, x - y^K y), optionally Barrett-7 reduced.
template <int K, bool Reduce = false>
M768_INLINE void butterfly(Elem &x, Elem &y) {
  Elem t = mul_y<K>(y), u = x;
  x = u + t;
  y = u - t;
  if constexpr (Reduce) {
    x = reduce(x);
    y = reduce(y);
  }
}
// The inverse up to 2: (x, y) <- (x + y, y^-K (x - y)).
template <int K>
M768_INLINE void inverse_butterfly(Elem &x, Elem &y) {
  Elem d = x - y;
  x = x + y;
  y = mul_y<-K>(d);
}

// The 8-point cyclic transform over R with zeta = y^16, bit-reversed output:
// a_j <- sum_i a_i zeta^(brv3(j) i).  Each level doubles the bound; with
// Reduce, a Barrett-7 reduction after the second level leaves the output
// within 2 kReduced for inputs whose fourfold stays in int16.
template <bool Reduce>
M768_INLINE void fft8(Elem a[8]) {
  static_for<4>([&]<int i>() M768_LAMBDA { butterfly<0>(a[i], a[i + 4]); });  // z^4 - 1, z^4 + 1
  butterfly<0, Reduce>(a[0], a[2]);
  butterfly<0, Reduce>(a[1], a[3]);    // z^2 - 1, z^2 + 1
  butterfly<32, Reduce>(a[4], a[6]);
  butterfly<32, Reduce>(a[5], a[7]);   // z^2 - zeta^2, z^2 + zeta^2
  butterfly<0>(a[0], a[1]);    // zeta^0, zeta^4
  butterfly<32>(a[2], a[3]);   // zeta^2, zeta^6
  butterfly<16>(a[4], a[5]);   // zeta^1, zeta^5
  butterfly<48>(a[6], a[7]);   // zeta^3, zeta^7
}

// The inverse of fft8 times 8; the bound grows 8-fold.
M768_INLINE void unfft8(Elem a[8]) {
  inverse_butterfly<0>(a[0], a[1]);
  inverse_butterfly<32>(a[2], a[3]);
  inverse_butterfly<16>(a[4], a[5]);
  inverse_butterfly<48>(a[6], a[7]);
  inverse_butterfly<0>(a[0], a[2]);
  inverse_butterfly<0>(a[1], a[3]);
  inverse_butterfly<32>(a[4], a[6]);
  inverse_butterfly<32>(a[5], a[7]);
  static_for<4>([&]<int i>() M768_LAMBDA { inverse_butterfly<0>(a[i], a[i + 4]); });
}

// Element i times y^(Step i): evaluating the twisted residue at zeta^k
// evaluates the residue at y^(Step + 16k).  No bound changes.
template <int Step>
M768_INLINE void twist(Elem a[8]) {
  static_for<8>([&]<int i>() M768_LAMBDA { a[i] = mul_y<Step * i>(a[i]); });
}
M768_INLINE void twist64_2(Elem a[8]) { twist<2>(a); }
M768_INLINE void twist64_6(Elem a[8]) { twist<6>(a); }
M768_INLINE void untwist64_2(Elem a[8]) { twist<-2>(a); }
M768_INLINE void untwist64_6(Elem a[8]) { twist<-6>(a); }

// ---------------------------------------------------------------------------
// The 48-point transform.

// The residue of the chunk sequence modulo z^8 - c for octet O, element i:
// A0 + c A1 + c^2 A2 with A0, A1, A2 the chunks i, 8 + i, 16 + i (32
// coefficients each, so y^32 and y^48 only move halves).  |.| <= 2 |src|
// (octets 0-3) or 3 |src| (octets 4, 5).
template <int O>
M768_INLINE Elem residue(const int16_t *src, int i) {
  const i16x16 a00 = load16(src + 32 * i), a01 = load16(src + 32 * i + 16);
  const i16x16 a10 = load16(src + 32 * (8 + i)), a11 = load16(src + 32 * (8 + i) + 16);
  const i16x16 a20 = load16(src + 32 * (16 + i)), a21 = load16(src + 32 * (16 + i) + 16);
  if constexpr (O == 0) return {{a00, a01 + a10, a20 + a11, a21}};                   // c = y^16
  if constexpr (O == 1) return {{a00, a01 - a10, a20 - a11, a21}};                   // c = -y^16
  if constexpr (O == 2) return {{a00 - a11, a01, neg(a20), a10 - a21}};             // c = y^48
  if constexpr (O == 3) return {{a00 + a11, a01, neg(a20), zero16() - a21 - a10}};  // c = y^-16
  if constexpr (O == 4) return {{a00 + a20 + a10, a01 + a21 + a11, zero16(), zero16()}};  // c = 1
  if constexpr (O == 5) return {{a00 + a20 - a10, a01 + a21 - a11, zero16(), zero16()}};  // c = -1
}

// Octet O of the transform: residue, twist by y^(s_O i), 8-point transform.
template <int O>
M768_INLINE void fft48_octet(int16_t *dst, const int16_t *src) {
  Elem a[8];
  static_for<8>([&]<int i>() M768_LAMBDA { a[i] = residue<O>(src, i); });
  if constexpr (O == 0) twist64_2(a);
  if constexpr (O == 1) untwist64_6(a);
  if constexpr (O == 2) twist64_6(a);
  if constexpr (O == 3) untwist64_2(a);
  if constexpr (O == 5) twist<8>(a);
  fft8<true>(a);
  static_for<8>([&]<int j>() M768_LAMBDA { store_elem(dst + 64 * (8 * O + j), a[j]); });
}

// Untwisted inverse of octet O, times 8, reduced: Barrett-7 on the way in
// (any int16), 8-fold growth, Barrett-7 on the way out.  |.| <= kReduced.
template <int O>
M768_INLINE void unfft48_octet(int16_t *buf) {
  Elem a[8];
  static_for<8>([&]<int j>() M768_LAMBDA { a[j] = reduce(load_elem(buf + 64 * (8 * O + j))); });
  unfft8(a);
  if constexpr (O == 0) untwist64_2(a);
  if constexpr (O == 1) twist64_6(a);
  if constexpr (O == 2) untwist64_6(a);
  if constexpr (O == 3) twist64_2(a);
  if constexpr (O == 5) twist<-8>(a);
  static_assert(8 * kReduced < 32768);
  static_for<8>([&]<int i>() M768_LAMBDA { store_elem(buf + 64 * (8 * O + i), reduce(a[i])); });
}

M768_INLINE void fft48(int16_t *dst, const int16_t *src) {
  fft48_octet<0>(dst, src);
  fft48_octet<1>(dst, src);
  fft48_octet<2>(dst, src);
  fft48_octet<3>(dst, src);
  fft48_octet<4>(dst, src);
  fft48_octet<5>(dst, src);
}

// From the six octets' residues r_0..r_5 (8 r_o each, |.| <= kReduced) to the
// 48 chunk products times 64: up the tree (z^16 -+ y^32 from r_0, r_1 and r_2,
// r_3; z^32 + 1 from those two; z^16 - 1 from r_4, r_5), then the Chinese
// remainder theorem between z^32 + 1 and z^16 - 1, where (z^32 + 1) = 2 modulo
// z^16 - 1.  With D = 32 (C mod z^32 + 1) and E = 16 (C mod z^16 - 1) in
// blocks of 8 chunks, 64 C = [D0 - D2 + 2E0, D1 - D3 + 2E1, 2D2, 2D3,
// 2E0 - D0 - D2, 2E1 - D1 - D3].
M768_INLINE void unfft48(int16_t *buf) {
  unfft48_octet<0>(buf);
  unfft48_octet<1>(buf);
  unfft48_octet<2>(buf);
  unfft48_octet<3>(buf);
  unfft48_octet<4>(buf);
  unfft48_octet<5>(buf);
  for (int i = 0; i < 8; ++i) {
    Elem r[6];
    static_for<6>([&]<int o>() M768_LAMBDA { r[o] = load_elem(buf + 64 * (8 * o + i)); });
    Elem p0 = r[0] + r[1], p1 = mul_y<-16>(r[0] - r[1]);  // 16 (C mod z^16 - y^32)
    Elem q0 = r[2] + r[3], q1 = mul_y<-48>(r[2] - r[3]);  // 16 (C mod z^16 + y^32)
    Elem e0 = reduce(r[4] + r[5]), e1 = reduce(r[4] - r[5]);  // 16 (C mod z^16 - 1)
    // 32 (C mod z^32 + 1); |.| <= 4 kReduced before the reduction.
    Elem d0 = reduce(p0 + q0), d2 = reduce(mul_y<-32>(p0 - q0));
    Elem d1 = reduce(p1 + q1), d3 = reduce(mul_y<-32>(p1 - q1));
    // |.| <= 4 kReduced = kUnfft48Output.
    Elem e02 = e0 + e0, e12 = e1 + e1;
    store_elem(buf + 64 * i, d0 - d2 + e02);
    store_elem(buf + 64 * (8 + i), d1 - d3 + e12);
    store_elem(buf + 64 * (16 + i), d2 + d2);
    store_elem(buf + 64 * (24 + i), d3 + d3);
    store_elem(buf + 64 * (32 + i), e02 - d0 - d2);
    store_elem(buf + 64 * (40 + i), e12 - d1 - d3);
  }
}

// out[32j + t] = C_j[t] + C_(j-1)[t + 32], reduced: |.| <= kReduced.
M768_INLINE void overlap_add(int16_t *out, const int16_t *c) {
  static_assert(2 * kUnfft48Output < 32768);
  store16(out, reduce(load16(c)));
  store16(out + 16, reduce(load16(c + 16)));
  for (int j = 1; j < 48; ++j) {
    store16(out + 32 * j, reduce(load16(c + 64 * j) + load16(c + 64 * j - 32)));
    store16(out + 32 * j + 16, reduce(load16(c + 64 * j + 16) + load16(c + 64 * j - 16)));
  }
}

// ---------------------------------------------------------------------------
// Lane-sliced transposes.

// The 16x16 transpose of 16-bit words: row r word c -> row c word r.  Three
// in-lane unpack stages transpose the 8x8 blocks of each 128-bit lane, a lane
// permute pairs the blocks.
M768_INLINE void transpose16(i16x16 r[16]) {
  __m256i t[16], u[16], v[16];
  for (int h = 0; h < 2; ++h) {
    __m256i a[8];
    for (int i = 0; i < 8; ++i) a[i] = r[8 * h + i].v;
    for (int p = 0; p < 4; ++p) {
      t[8 * h + 2 * p] = _mm256_unpacklo_epi16(a[2 * p], a[2 * p + 1]);
      t[8 * h + 2 * p + 1] = _mm256_unpackhi_epi16(a[2 * p], a[2 * p + 1]);
    }
    __m256i *s = &t[8 * h];
    // u: words 0,1 | 2,3 | 4,5 | 6,7 of rows 0-3 and 4-7.
    u[8 * h + 0] = _mm256_unpacklo_epi32(s[0], s[2]);
    u[8 * h + 1] = _mm256_unpackhi_epi32(s[0], s[2]);
    u[8 * h + 2] = _mm256_unpacklo_epi32(s[1], s[3]);
    u[8 * h + 3] = _mm256_unpackhi_epi32(s[1], s[3]);
    u[8 * h + 4] = _mm256_unpacklo_epi32(s[4], s[6]);
    u[8 * h + 5] = _mm256_unpackhi_epi32(s[4], s[6]);
    u[8 * h + 6] = _mm256_unpacklo_epi32(s[5], s[7]);
    u[8 * h + 7] = _mm256_unpackhi_epi32(s[5], s[7]);
    __m256i *w = &u[8 * h];
    for (int c = 0; c < 4; ++c) {
      v[8 * h + 2 * c] = _mm256_unpacklo_epi64(w[c], w[4 + c]);
      v[8 * h + 2 * c + 1] = _mm256_unpackhi_epi64(w[c], w[4 + c]);
    }
  }
  for (int c = 0; c < 8; ++c) {
    r[c].v = _mm256_permute2x128_si256(v[c], v[8 + c], 0x20);
    r[8 + c].v = _mm256_permute2x128_si256(v[c], v[8 + c], 0x31);
  }
}

// dst[16t + l] = src[64l + t].
M768_INLINE void to_lanes(int16_t *dst, const int16_t *src) {
  for (int b = 0; b < 4; ++b) {
    i16x16 r[16];
    for (int l = 0; l < 16; ++l) r[l] = load16(src + 64 * l + 16 * b);
    transpose16(r);
    for (int c = 0; c < 16; ++c) store16(dst + 16 * (16 * b + c), r[c]);
  }
}

// dst[64l + t] = src[16t + l].
M768_INLINE void from_lanes(int16_t *dst, const int16_t *src) {
  for (int b = 0; b < 4; ++b) {
    i16x16 r[16];
    for (int j = 0; j < 16; ++j) r[j] = load16(src + 16 * (16 * b + j));
    transpose16(r);
    for (int l = 0; l < 16; ++l) store16(dst + 64 * l + 16 * b, r[l]);
  }
}

// ---------------------------------------------------------------------------
// Elements of S = Z_q[w]/(w^8 + 1) in the lane-sliced layout: eight vectors,
// coefficient s of 16 lanes in vector s.

struct SElem {
  i16x16 c[8];
};

// The operations below work in place on whole coefficient arrays, one
// vector at a time: no element is copied as an aggregate.

// Coefficient s of w^K e for any integer K (w^16 = 1, w^8 = -1): a renaming
// of the coefficient vectors, the wrapped ones negated.
template <int K>
M768_INLINE i16x16 w_coefficient(const i16x16 e[8], int s) {
  constexpr int k16 = ((K % 16) + 16) % 16;
  constexpr bool negate = k16 >= 8;
  constexpr int k = k16 % 8;
  bool wraps = s < k;
  i16x16 val = e[wraps ? s - k + 8 : s - k];
  return wraps != negate ? neg(val) : val;
}

// (x, y) <- (x + w^K y, x - w^K y), with Reduce both Barrett-7 reduced as
// they are formed (no pass of its own over the arrays).
template <int K, bool Reduce = false>
M768_INLINE void butterfly(SElem &x, SElem &y) {
  i16x16 t[8];
  static_for<8>([&]<int s>() M768_LAMBDA { t[s] = w_coefficient<K>(y.c, s); });
  static_for<8>([&]<int s>() M768_LAMBDA {
    i16x16 u = x.c[s];
    x.c[s] = u + t[s];
    y.c[s] = u - t[s];
    if constexpr (Reduce) {
      x.c[s] = reduce(x.c[s]);
      y.c[s] = reduce(y.c[s]);
    }
  });
}
// (x, y) <- (x + y, w^-K (x - y)), optionally reduced.
template <int K, bool Reduce = false>
M768_INLINE void inverse_butterfly(SElem &x, SElem &y) {
  i16x16 d[8];
  static_for<8>([&]<int s>() M768_LAMBDA {
    d[s] = x.c[s] - y.c[s];
    x.c[s] = x.c[s] + y.c[s];
    if constexpr (Reduce) {
      d[s] = reduce(d[s]);
      x.c[s] = reduce(x.c[s]);
    }
  });
  static_for<8>([&]<int s>() M768_LAMBDA { y.c[s] = w_coefficient<-K>(d, s); });
}

// A_t(w) = sum_m a[8m + t] w^m, so that a(y) = sum_t A_t(w) y^t, y^8 = w.
M768_INLINE void load_columns(SElem a[8], const int16_t *src) {
  static_for<8>([&]<int t>() M768_LAMBDA { static_for<8>([&]<int s>() M768_LAMBDA { a[t].c[s] = load16(src + 16 * (8 * s + t)); }); });
}

// The 16 values of sum_t A_t y^t at y = w^e (order in mult768.h): two
// branches, modulo y^8 - 1 and y^8 + 1, both equal to a (degree < 8); then
// three levels each, Barrett-7 after the second.  |src| <= kFft64Input:
// 4 |src| < 2^15 before the reduction, |dst| <= 2 kReduced.
M768_INLINE void fft64_points(SElem p[16], const int16_t *src) {
  SElem a[8];
  load_columns(a, src);
  SElem *b = p, *g = p + 8;
  static_for<4>([&]<int t>() M768_LAMBDA {
    static_for<8>([&]<int s>() M768_LAMBDA {
      i16x16 x = a[t].c[s], y = a[t + 4].c[s], r = w_coefficient<4>(a[t + 4].c, s);
      b[t].c[s] = x + y;      // y^4 - 1
      b[t + 4].c[s] = x - y;  // y^4 + 1 = y^4 - w^8
      g[t].c[s] = x + r;      // y^4 - w^4
      g[t + 4].c[s] = x - r;  // y^4 - w^12
    });
  });
  static_for<2>([&]<int t>() M768_LAMBDA {
    butterfly<0, true>(b[t], b[t + 2]);       // y^2 - 1, y^2 - w^8
    butterfly<4, true>(b[t + 4], b[t + 6]);   // y^2 - w^4, y^2 - w^12
    butterfly<2, true>(g[t], g[t + 2]);       // y^2 - w^2, y^2 - w^10
    butterfly<14, true>(g[t + 4], g[t + 6]);  // y^2 - w^14, y^2 - w^6
  });
  butterfly<0>(b[0], b[1]);    // w^0, w^8
  butterfly<4>(b[2], b[3]);    // w^4, w^12
  butterfly<2>(b[4], b[5]);    // w^2, w^10
  butterfly<6>(b[6], b[7]);    // w^6, w^14
  butterfly<1>(g[0], g[1]);    // w^1, w^9
  butterfly<5>(g[2], g[3]);    // w^5, w^13
  butterfly<15>(g[4], g[5]);   // w^15, w^7
  butterfly<3>(g[6], g[7]);    // w^3, w^11
}

// sum + w difference of two S elements, coefficient by coefficient, stored
// at dst + 16 (8s + t).
M768_INLINE void store_folded(int16_t *dst, int t, const i16x16 x[8], const i16x16 y[8]) {
  i16x16 d[8];
  static_for<8>([&]<int s>() M768_LAMBDA { d[s] = x[s] - y[s]; });
  static_for<8>([&]<int s>() M768_LAMBDA { store16(dst + 16 * (8 * s + t), x[s] + y[s] + w_coefficient<1>(d, s)); });
}

// The inverse of fft64_points times 16, folded modulo y^8 - w: the branches
// give 8 (C mod y^8 - 1) and 8 (C mod y^8 + 1); with C = C_lo + y^8 C_hi
// their sum is 16 C_lo and their difference 16 C_hi, and the result is
// sum + w difference.  |p| <= kFft64Input: 4 |p| < 2^15 before the
// Barrett-7 reduction after two levels; then 2x and 4x, |dst| <= 8 kReduced.
// With Early, one more reduction after the first level lets |p| reach 2^14 - 1.
template <bool Early = false>
M768_INLINE void unfft64_points(int16_t *dst, SElem p[16]) {
  SElem *b = p, *g = p + 8;
  inverse_butterfly<0, Early>(b[0], b[1]);
  inverse_butterfly<4, Early>(b[2], b[3]);
  inverse_butterfly<2, Early>(b[4], b[5]);
  inverse_butterfly<6, Early>(b[6], b[7]);
  inverse_butterfly<1, Early>(g[0], g[1]);
  inverse_butterfly<5, Early>(g[2], g[3]);
  inverse_butterfly<15, Early>(g[4], g[5]);
  inverse_butterfly<3, Early>(g[6], g[7]);
  static_for<2>([&]<int t>() M768_LAMBDA {
    inverse_butterfly<0, true>(b[t], b[t + 2]);
    inverse_butterfly<4, true>(b[t + 4], b[t + 6]);
    inverse_butterfly<2, true>(g[t], g[t + 2]);
    inverse_butterfly<14, true>(g[t + 4], g[t + 6]);
  });
  static_for<4>([&]<int t>() M768_LAMBDA {
    inverse_butterfly<0>(b[t], b[t + 4]);  // 8 (C mod y^8 - 1), coefficients t, t + 4
    inverse_butterfly<4>(g[t], g[t + 4]);  // 8 (C mod y^8 + 1)
    store_folded(dst, t, b[t].c, g[t].c);
    store_folded(dst, t + 4, b[t + 4].c, g[t + 4].c);
  });
}

// ---------------------------------------------------------------------------
// Small products in 16 lanes with exact 32-bit sums (pairs of 16-bit
// products summed by one multiply-add), reduced once by Montgomery.

// Two products a0 b0 + a1 b1 per 32-bit lane, for the lanes of one unpack half.
M768_INLINE __m256i madd(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }

// The Montgomery reduction of 32-bit sums: (s - m q) / 2^16 with m = s q^-1
// mod 2^16, congruent to s 2^-16; |.| <= |s| / 2^16 + 2296.  The two halves
// (lanes 0-3, 8-11 and 4-7, 12-15, as unpacklo/unpackhi leave them) are
// packed back into lane order.
M768_INLINE i16x16 montgomery_pack(__m256i lo, __m256i hi) {
  const __m256i qinv = _mm256_set1_epi16(modular::qinv16(kQ));
  const __m256i q32 = _mm256_set1_epi32(kQ);  // q in the low word, 0 in the high word
  lo = _mm256_srai_epi32(_mm256_sub_epi32(lo, madd(_mm256_mullo_epi16(lo, qinv), q32)), 16);
  hi = _mm256_srai_epi32(_mm256_sub_epi32(hi, madd(_mm256_mullo_epi16(hi, qinv), q32)), 16);
  return {_mm256_packs_epi32(lo, hi)};
}

template <bool Hi>
M768_INLINE __m256i interleave(i16x16 a, i16x16 b) {
  if constexpr (Hi) return _mm256_unpackhi_epi16(a.v, b.v);
  return _mm256_unpacklo_epi16(a.v, b.v);
}

// The negacyclic 8x8 product for one unpack half: output k is
// sum_p +-(a_2p b_(k-2p) + a_(2p+1) b_(k-2p-1)), indices modulo 8 with a
// minus for each wrap; b's pairs (b_d, b_(d-1)) for d = 1..7 and (b_0, -b_7).
template <bool Hi>
M768_INLINE void nega8_half(__m256i s[8], const i16x16 a[8], const i16x16 b[8]) {
  __m256i ap[4], bp[8];
  for (int p = 0; p < 4; ++p) ap[p] = interleave<Hi>(a[2 * p], a[2 * p + 1]);
  bp[0] = interleave<Hi>(b[0], neg(b[7]));
  for (int d = 1; d < 8; ++d) bp[d] = interleave<Hi>(b[d], b[d - 1]);
  for (int k = 0; k < 8; ++k) {
    __m256i acc = madd(ap[0], bp[k]);
    for (int p = 1; p < 4; ++p) {
      int d = k - 2 * p;
      acc = d >= 0 ? _mm256_add_epi32(acc, madd(ap[p], bp[d])) : _mm256_sub_epi32(acc, madd(ap[p], bp[d + 8]));
    }
    s[k] = acc;
  }
}

// The same for a b + c d, summed before the reduction.
template <bool Hi>
M768_INLINE void nega8_half2(__m256i s[8], const i16x16 a[8], const i16x16 b[8], const i16x16 c[8],
                             const i16x16 d[8]) {
  __m256i ap[4], bp[8], cp[4], dp[8];
  for (int p = 0; p < 4; ++p) {
    ap[p] = interleave<Hi>(a[2 * p], a[2 * p + 1]);
    cp[p] = interleave<Hi>(c[2 * p], c[2 * p + 1]);
  }
  bp[0] = interleave<Hi>(b[0], neg(b[7]));
  dp[0] = interleave<Hi>(d[0], neg(d[7]));
  for (int e = 1; e < 8; ++e) {
    bp[e] = interleave<Hi>(b[e], b[e - 1]);
    dp[e] = interleave<Hi>(d[e], d[e - 1]);
  }
  for (int k = 0; k < 8; ++k) {
    __m256i acc = _mm256_add_epi32(madd(ap[0], bp[k]), madd(cp[0], dp[k]));
    for (int p = 1; p < 4; ++p) {
      int e = k - 2 * p;
      acc = e >= 0 ? _mm256_add_epi32(acc, _mm256_add_epi32(madd(ap[p], bp[e]), madd(cp[p], dp[e])))
                   : _mm256_sub_epi32(acc, _mm256_add_epi32(madd(ap[p], bp[e + 8]), madd(cp[p], dp[e + 8])));
    }
    s[k] = acc;
  }
}

// out = a b mod (w^8 + 1) times 2^-16, 16 lanes; |a|, |b| <= kKernelInput:
// each sum of 8 products stays below 2^30, |out| <= kKernelOutput.
M768_INLINE void nega8(i16x16 out[8], const i16x16 a[8], const i16x16 b[8]) {
  __m256i lo[8], hi[8];
  nega8_half<false>(lo, a, b);
  nega8_half<true>(hi, a, b);
  for (int k = 0; k < 8; ++k) out[k] = montgomery_pack(lo[k], hi[k]);
}

// out = (a b + c d) mod (w^8 + 1) times 2^-16: 16 products to a sum, one
// reduction; |.| <= kernel_output(16, max|a|, max|b|) for |a| = |c|, |b| = |d|.
M768_INLINE void nega8x2(i16x16 out[8], const i16x16 a[8], const i16x16 b[8], const i16x16 c[8],
                         const i16x16 d[8]) {
  __m256i lo[8], hi[8];
  nega8_half2<false>(lo, a, b, c, d);
  nega8_half2<true>(hi, a, b, c, d);
  for (int k = 0; k < 8; ++k) out[k] = montgomery_pack(lo[k], hi[k]);
}

// The full N x N product (2N - 1 outputs) times 2^-16, by pairs (a_2p,
// a_(2p+1)) and (b_(k-2p), b_(k-2p-1)), zero outside 0..N-1.
template <int N, bool Hi>
M768_INLINE void full_half(__m256i s[2 * N - 1], const i16x16 a[N], const i16x16 b[N]) {
  constexpr int P = (N + 1) / 2;
  __m256i ap[P], bp[2 * N];
  for (int p = 0; p < P; ++p) ap[p] = interleave<Hi>(a[2 * p], 2 * p + 1 < N ? a[2 * p + 1] : zero16());
  for (int d = 0; d < 2 * N; ++d)
    bp[d] = interleave<Hi>(d < N ? b[d] : zero16(), d >= 1 && d - 1 < N ? b[d - 1] : zero16());
  for (int k = 0; k < 2 * N - 1; ++k) {
    __m256i acc = _mm256_setzero_si256();
    for (int p = 0; p < P; ++p) {
      int d = k - 2 * p;
      if (d >= 0 && d - 1 < N) acc = _mm256_add_epi32(acc, madd(ap[p], bp[d]));
    }
    s[k] = acc;
  }
}

template <int N>
M768_INLINE void full_product(int16_t *out, const int16_t *a, const int16_t *b) {
  i16x16 x[N], y[N];
  for (int i = 0; i < N; ++i) {
    x[i] = load16(a + 16 * i);
    y[i] = load16(b + 16 * i);
  }
  __m256i lo[2 * N - 1], hi[2 * N - 1];
  full_half<N, false>(lo, x, y);
  full_half<N, true>(hi, x, y);
  for (int k = 0; k < 2 * N - 1; ++k) store16(out + 16 * k, montgomery_pack(lo[k], hi[k]));
}

// The negacyclic 64-coefficient products of 16 lanes, times 4096^-1:
// |a|, |b| <= kFft64Input; the points within kFft64Output, their products
// within kernel_output(8, kFft64Output, kFft64Output) <= kFft64Input.
M768_INLINE void nega64(int16_t *out, const int16_t *a, const int16_t *b) {
  SElem pa[16], pb[16];
  fft64_points(pa, a);
  fft64_points(pb, b);
  for (int j = 0; j < 16; ++j) nega8(pa[j].c, pa[j].c, pb[j].c);
  unfft64_points(out, pa);
}

// One group of 16 points of a 48-point array (int16).
constexpr int kGroup = 16 * 64;

}  // namespace

extern "C" {

void CRYPTO_NAMESPACE(fft48_64)(int16_t *dst, const int16_t *src) { fft48(dst, src); }

void CRYPTO_NAMESPACE(unfft48_64_scale64)(int16_t *buf) { unfft48(buf); }

void CRYPTO_NAMESPACE(fft8_64)(int16_t *buf) {
  Elem a[8];
  for (int i = 0; i < 8; ++i) a[i] = load_elem(buf + 64 * i);
  fft8<false>(a);
  for (int i = 0; i < 8; ++i) store_elem(buf + 64 * i, a[i]);
}

void CRYPTO_NAMESPACE(unfft8_64_scale8)(int16_t *buf) {
  Elem a[8];
  for (int i = 0; i < 8; ++i) a[i] = load_elem(buf + 64 * i);
  unfft8(a);
  for (int i = 0; i < 8; ++i) store_elem(buf + 64 * i, a[i]);
}

void CRYPTO_NAMESPACE(transpose)(int16_t *dst, const int16_t *src) { to_lanes(dst, src); }

void CRYPTO_NAMESPACE(untranspose)(int16_t *dst, const int16_t *src) { from_lanes(dst, src); }

void CRYPTO_NAMESPACE(fft64)(int16_t *dst, const int16_t *src) {
  SElem p[16];
  fft64_points(p, src);
  for (int j = 0; j < 16; ++j)
    for (int s = 0; s < 8; ++s) store16(dst + 16 * (8 * j + s), p[j].c[s]);
}

void CRYPTO_NAMESPACE(unfft64_scale16)(int16_t *dst, const int16_t *src) {
  SElem p[16];
  for (int j = 0; j < 16; ++j)
    for (int s = 0; s < 8; ++s) p[j].c[s] = load16(src + 16 * (8 * j + s));
  unfft64_points(dst, p);
}

void CRYPTO_NAMESPACE(mult64_nega_over4096_x16)(int16_t *out, const int16_t *a, const int16_t *b) {
  nega64(out, a, b);
}

void CRYPTO_NAMESPACE(mult8_nega_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b) {
  i16x16 x[8], y[8], r[8];
  for (int i = 0; i < 8; ++i) {
    x[i] = load16(a + 16 * i);
    y[i] = load16(b + 16 * i);
  }
  nega8(r, x, y);
  for (int i = 0; i < 8; ++i) store16(out + 16 * i, r[i]);
}

void CRYPTO_NAMESPACE(mult1_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b) {
  full_product<1>(out, a, b);
}
void CRYPTO_NAMESPACE(mult2_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b) {
  full_product<2>(out, a, b);
}
void CRYPTO_NAMESPACE(mult4_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b) {
  full_product<4>(out, a, b);
}

// Scale: fft48 1, the 64-coefficient products 4096^-1, unfft48 64: 64^-1.
void CRYPTO_NAMESPACE(mult768_over64)(int16_t *out, const int16_t *a, const int16_t *b) {
  alignas(32) int16_t fa[3 * kGroup], fb[3 * kGroup], ta[kGroup], tb[kGroup];
  fft48(fa, a);
  fft48(fb, b);
  for (int g = 0; g < 3; ++g) {
    to_lanes(ta, fa + g * kGroup);
    to_lanes(tb, fb + g * kGroup);
    nega64(ta, ta, tb);
    from_lanes(fa + g * kGroup, ta);
  }
  unfft48(fa);  // any int16 in
  overlap_add(out, fa);
}

// The two products meet in the 8-coefficient kernels: a b + c d is summed
// in 32 bits before its one Montgomery reduction, so each group takes one
// inverse 16-point transform.  The sum of 16 products of points
// (kFft64Output) stays below 2^31; its reduction, twice, stays in int16 for
// the inverse's first level (which then reduces early); unfft48 takes any
// int16.
void CRYPTO_NAMESPACE(mult768_over64_2)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                        const int16_t *d) {
  alignas(32) int16_t fa[3 * kGroup], fb[3 * kGroup], fc[3 * kGroup], fd[3 * kGroup], t[kGroup];
  static_assert(16LL * kFft64Output * kFft64Output < (1LL << 31));
  static_assert(2 * kernel_output(16, kFft64Output, kFft64Output) < 32768);
  fft48(fa, a);
  fft48(fb, b);
  fft48(fc, c);
  fft48(fd, d);
  for (int g = 0; g < 3; ++g) {
    SElem pa[16], pb[16], pc[16], pd[16];
    to_lanes(t, fa + g * kGroup);
    fft64_points(pa, t);
    to_lanes(t, fb + g * kGroup);
    fft64_points(pb, t);
    to_lanes(t, fc + g * kGroup);
    fft64_points(pc, t);
    to_lanes(t, fd + g * kGroup);
    fft64_points(pd, t);
    for (int j = 0; j < 16; ++j) nega8x2(pa[j].c, pa[j].c, pb[j].c, pc[j].c, pd[j].c);
    unfft64_points<true>(t, pa);
    from_lanes(fa + g * kGroup, t);
  }
  unfft48(fa);
  overlap_add(out, fa);
}

}  // extern "C"
