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
// The layers (a transform, a transpose, a kernel over 16 lanes) are
// functions of their own, compiled once; what they are built of is inlined.
#define M768_LAYER [[gnu::noinline]]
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

// Eight elements of R into eight lanes of the lane-sliced layout:
// dst[16t + l] = a[l] coefficient t, l = 0..7 (dst offset by the first
// lane).  For each quarter v, an 8x8 transpose per 128-bit half leaves
// coefficients 16v + l and 16v + 8 + l of the eight elements in the two
// halves of row l, stored as 128-bit words.
M768_INLINE void store_lanes8(int16_t *dst, const Elem a[8]) {
  static_for<4>([&]<int v>() M768_LAMBDA {
    i16x16 r[8];
    static_for<8>([&]<int j>() M768_LAMBDA { r[j] = a[j].v[v]; });
    transpose8(r);
    static_for<8>([&]<int l>() M768_LAMBDA {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16 * (16 * v + l)), _mm256_castsi256_si128(r[l].v));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16 * (16 * v + 8 + l)), _mm256_extracti128_si256(r[l].v, 1));
    });
  });
}

// Where an octet of the transform goes: its 8 elements one after another,
// or lane-sliced into lanes 8 (O mod 2) + j of a 16-lane array (1024
// int16), so that octets 2g and 2g + 1 fill the 16 lanes of group g.
enum class Layout { elements, lanes };

// Octet O of the transform: residue, twist by y^(s_O i), 8-point
// transform, stored in the given layout (a public choice of the caller).
template <int O>
M768_LAYER void fft48_octet(int16_t *dst, const int16_t *src, Layout layout) {
  Elem a[8];
  static_for<8>([&]<int i>() M768_LAMBDA { a[i] = residue<O>(src, i); });
  if constexpr (O == 0) twist64_2(a);
  if constexpr (O == 1) untwist64_6(a);
  if constexpr (O == 2) twist64_6(a);
  if constexpr (O == 3) untwist64_2(a);
  if constexpr (O == 5) twist<8>(a);
  fft8<true>(a);
  if (layout == Layout::lanes) {
    store_lanes8(dst + 8 * (O % 2), a);
  } else {
    static_for<8>([&]<int j>() M768_LAMBDA { store_elem(dst + 64 * j, a[j]); });
  }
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

// From the six octets' residues r_0..r_5 (8 r_o each, |.| <= kReduced) to the
// 48 chunk products times 64: up the tree (z^16 -+ y^32 from r_0, r_1 and r_2,
// r_3; z^32 + 1 from those two; z^16 - 1 from r_4, r_5), then the Chinese
// remainder theorem between z^32 + 1 and z^16 - 1, where (z^32 + 1) = 2 modulo
// z^16 - 1.  With D = 32 (C mod z^32 + 1) and E = 16 (C mod z^16 - 1) in
// blocks of 8 chunks, 64 C = [D0 - D2 + 2E0, D1 - D3 + 2E1, 2D2, 2D3,
// 2E0 - D0 - D2, 2E1 - D1 - D3].
M768_LAYER void unfft48(int16_t *buf) {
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
M768_LAYER void overlap_add(int16_t *out, const int16_t *c) {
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
M768_LAYER void to_lanes(int16_t *dst, const int16_t *src) {
  for (int b = 0; b < 4; ++b) {
    i16x16 r[16];
    for (int l = 0; l < 16; ++l) r[l] = load16(src + 64 * l + 16 * b);
    transpose16(r);
    for (int c = 0; c < 16; ++c) store16(dst + 16 * (16 * b + c), r[c]);
  }
}

// dst[64l + t] = src[16t + l].
M768_LAYER void from_lanes(int16_t *dst, const int16_t *src) {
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

// (x, y) <- (x + y, w^-K (x - y)), optionally reduced; with Kx, Ky the
// operands are read as w^-Kx x and w^-Ky y.
template <int K, bool Reduce = false, int Kx = 0, int Ky = 0>
M768_INLINE void inverse_butterfly(SElem &x, SElem &y) {
  i16x16 u[8], v[8], d[8];
  static_for<8>([&]<int s>() M768_LAMBDA {
    u[s] = w_coefficient<-Kx>(x.c, s);
    v[s] = w_coefficient<-Ky>(y.c, s);
  });
  static_for<8>([&]<int s>() M768_LAMBDA {
    d[s] = u[s] - v[s];
    x.c[s] = u[s] + v[s];
    if constexpr (Reduce) {
      d[s] = reduce(d[s]);
      x.c[s] = reduce(x.c[s]);
    }
  });
  static_for<8>([&]<int s>() M768_LAMBDA { y.c[s] = w_coefficient<-K>(d, s); });
}

// f.operator()<s>() for the columns s = Q, Q + 2, Q + 4, Q + 6, which
// every even power of w maps among themselves.
template <int Q, class F>
M768_INLINE void for_quad(F &&f) {
  static_for<4>([&]<int u>() M768_LAMBDA { f.template operator()<Q + 2 * u>(); });
}

// The last level of fft64_points pairs element 2u of each branch with
// element 2u + 1 and multiplies the latter by w^K, for the point pairs
// (w^0, w^8), (w^4, w^12), (w^2, w^10), (w^6, w^14) of the branch modulo
// y^8 - 1 and (w^1, w^9), (w^5, w^13), (w^15, w^7), (w^3, w^11) of the
// branch modulo y^8 + 1.
constexpr int kLastTwiddle[2][4] = {{0, 4, 2, 6}, {1, 5, 15, 3}};

// Column S of w^K e set to u + v (u - v with Sub), Barrett-7 reduced: it
// lands in column S + k modulo 8, negated on a wrap (w^8 = -1); the
// negation is folded into the sum.
template <int K, int S, bool Sub>
M768_INLINE void put_twisted(SElem &e, i16x16 u, i16x16 v) {
  constexpr int k16 = ((K % 16) + 16) % 16, k = k16 % 8;
  constexpr bool negate = (k16 >= 8) != (S + k >= 8);
  i16x16 r;
  if constexpr (!negate) {
    r = Sub ? u - v : u + v;
  } else {
    r = Sub ? v - u : neg(u) - v;
  }
  e.c[(S + k) % 8] = reduce(r);
}

// The first two levels of both branches for the columns of quad Q and the
// coefficients A_t, t = T0 + 2j (A_t(w) = sum_m a[8m + t] w^m, so that
// a(y) = sum_t A_t(w) y^t, y^8 = w): their twiddles w^4, w^2, w^14 are even,
// so 16 vectors in give 32 out, Barrett-7 reduced as they are stored.  The
// odd elements (T0 = 1) are stored times their last-level twiddle w^K (a
// renaming of columns, no bound changes).
template <int T0, int Q>
M768_INLINE void fft64_first_levels(SElem p[16], const int16_t *src) {
  SElem x[4], bb[4], gg[4];
  for_quad<Q>([&]<int s>() M768_LAMBDA {
    static_for<4>([&]<int j>() M768_LAMBDA { x[j].c[s] = load16(src + 16 * (8 * s + T0 + 2 * j)); });
  });
  for_quad<Q>([&]<int s>() M768_LAMBDA {
    i16x16 r2 = w_coefficient<4>(x[2].c, s), r3 = w_coefficient<4>(x[3].c, s);
    bb[0].c[s] = x[0].c[s] + x[2].c[s];  // y^4 - 1:  A_T0, A_T0+2
    bb[1].c[s] = x[1].c[s] + x[3].c[s];
    bb[2].c[s] = x[0].c[s] - x[2].c[s];  // y^4 + 1
    bb[3].c[s] = x[1].c[s] - x[3].c[s];
    gg[0].c[s] = x[0].c[s] + r2;         // y^4 - w^4
    gg[1].c[s] = x[1].c[s] + r3;
    gg[2].c[s] = x[0].c[s] - r2;         // y^4 - w^12
    gg[3].c[s] = x[1].c[s] - r3;
  });
  SElem *b = p, *g = p + 8;
  // The twiddle applied to element T0 + 2u of branch h.
  constexpr auto tw = [](int h, int u) { return T0 == 1 ? kLastTwiddle[h][u] : 0; };
  for_quad<Q>([&]<int s>() M768_LAMBDA {
    i16x16 t1 = bb[1].c[s], t3 = w_coefficient<4>(bb[3].c, s);
    put_twisted<tw(0, 0), s, false>(b[T0], bb[0].c[s], t1);      // y^2 - 1
    put_twisted<tw(0, 1), s, true>(b[T0 + 2], bb[0].c[s], t1);   // y^2 - w^8
    put_twisted<tw(0, 2), s, false>(b[T0 + 4], bb[2].c[s], t3);  // y^2 - w^4
    put_twisted<tw(0, 3), s, true>(b[T0 + 6], bb[2].c[s], t3);   // y^2 - w^12
    i16x16 u1 = w_coefficient<2>(gg[1].c, s), u3 = w_coefficient<14>(gg[3].c, s);
    put_twisted<tw(1, 0), s, false>(g[T0], gg[0].c[s], u1);      // y^2 - w^2
    put_twisted<tw(1, 1), s, true>(g[T0 + 2], gg[0].c[s], u1);   // y^2 - w^10
    put_twisted<tw(1, 2), s, false>(g[T0 + 4], gg[2].c[s], u3);  // y^2 - w^14
    put_twisted<tw(1, 3), s, true>(g[T0 + 6], gg[2].c[s], u3);   // y^2 - w^6
  });
}

// The 16 values of sum_t A_t y^t at y = w^e (order in mult768.h): two
// branches, modulo y^8 - 1 and y^8 + 1, both equal to a (degree < 8); then
// three levels each, Barrett-7 after the second.  The last level is left to
// the consumer: p holds x (even elements) and w^K y (odd elements, the
// twiddle applied), whose sum and difference are the values 2u and 2u + 1.
// |src| <= kFft64Input: 4 |src| < 2^15 before the reduction, |p| <=
// kReduced, the values within 2 kReduced.
M768_LAYER void fft64_points(SElem p[16], const int16_t *src) {
  fft64_first_levels<0, 0>(p, src);
  fft64_first_levels<0, 1>(p, src);
  fft64_first_levels<1, 0>(p, src);
  fft64_first_levels<1, 1>(p, src);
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
// sum + w difference.  The first level is the producer's (first_inverse_level):
// p holds the sums of the point pairs (even elements) and their differences
// not yet multiplied by w^-K (odd elements), |p| <= 2^14 - 1, and the
// twiddles are applied as the second level reads them.  The second level
// stays in int16 and is Barrett-7 reduced; then 2x and 4x, |dst| <=
// 8 kReduced.
M768_LAYER void unfft64_points(int16_t *dst, SElem p[16]) {
  SElem *b = p, *g = p + 8;
  // The twiddle still to apply to element t + 2u of branch h.
  constexpr auto tw = [](int h, int t, int u) { return t == 1 ? kLastTwiddle[h][u] : 0; };
  static_for<2>([&]<int t>() M768_LAMBDA {
    inverse_butterfly<0, true, tw(0, t, 0), tw(0, t, 1)>(b[t], b[t + 2]);
    inverse_butterfly<4, true, tw(0, t, 2), tw(0, t, 3)>(b[t + 4], b[t + 6]);
    inverse_butterfly<2, true, tw(1, t, 0), tw(1, t, 1)>(g[t], g[t + 2]);
    inverse_butterfly<14, true, tw(1, t, 2), tw(1, t, 3)>(g[t + 4], g[t + 6]);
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

// The full 4x4 product of paired coefficients, x_i = (a_i, c_i) and
// y_j = (b_j, d_j) in each 32-bit lane: p_k = sum_(i+j=k) (a_i b_j + c_i d_j).
M768_INLINE void paired_product4(__m256i p[7], const __m256i x[4], const __m256i y[4]) {
  p[0] = madd(x[0], y[0]);
  p[1] = _mm256_add_epi32(madd(x[0], y[1]), madd(x[1], y[0]));
  p[2] = _mm256_add_epi32(_mm256_add_epi32(madd(x[0], y[2]), madd(x[1], y[1])), madd(x[2], y[0]));
  p[3] = _mm256_add_epi32(_mm256_add_epi32(madd(x[0], y[3]), madd(x[1], y[2])),
                          _mm256_add_epi32(madd(x[2], y[1]), madd(x[3], y[0])));
  p[4] = _mm256_add_epi32(_mm256_add_epi32(madd(x[1], y[3]), madd(x[2], y[2])), madd(x[3], y[1]));
  p[5] = _mm256_add_epi32(madd(x[2], y[3]), madd(x[3], y[2]));
  p[6] = madd(x[3], y[3]);
}

// (a b + c d) mod (w^8 + 1) for one unpack half, as 32-bit sums, from the
// pairs x_i = (a_i, c_i), y_i = (b_i, d_i), by one Karatsuba level on the
// halves of degree 4: with P1 = lo lo, P2 = hi hi, M = (lo + hi)(lo + hi) -
// P1 - P2, the product is P1 - P2 + w^4 M.  For |a|, |b|, |c|, |d| <= B
// every partial sum stays within 4 * 2 (2B)^2 + 2 * 2B^2 and the result
// within 16 B^2.
M768_INLINE void nega8_paired(__m256i s[8], const __m256i x[8], const __m256i y[8]) {
  __m256i xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = _mm256_add_epi16(x[i], x[i + 4]);
    ys[i] = _mm256_add_epi16(y[i], y[i + 4]);
  }
  __m256i p1[7], p2[7], m[7];
  paired_product4(p1, x, y);
  paired_product4(p2, x + 4, y + 4);
  paired_product4(m, xs, ys);
  for (int k = 0; k < 7; ++k) {
    m[k] = _mm256_sub_epi32(_mm256_sub_epi32(m[k], p1[k]), p2[k]);
    p1[k] = _mm256_sub_epi32(p1[k], p2[k]);
  }
  for (int k = 0; k < 3; ++k) s[k] = _mm256_sub_epi32(p1[k], m[k + 4]);
  s[3] = p1[3];
  for (int k = 4; k < 7; ++k) s[k] = _mm256_add_epi32(p1[k], m[k - 4]);
  s[7] = m[3];
}

// out = a b mod (w^8 + 1) times 2^-16, 16 lanes; |a|, |b| <= kKernelInput:
// each sum of 8 products stays below 2^30, |out| <= kKernelOutput.
M768_INLINE void nega8(i16x16 out[8], const i16x16 a[8], const i16x16 b[8]) {
  __m256i lo[8], hi[8];
  nega8_half<false>(lo, a, b);
  nega8_half<true>(hi, a, b);
  for (int k = 0; k < 8; ++k) out[k] = montgomery_pack(lo[k], hi[k]);
}

// The first level of the inverse 16-point transform without its twiddle,
// from the products o_0, o_1 at points 2i and 2i + 1: x <- o_0 + o_1,
// y <- o_0 - o_1, Barrett-7 reduced with Reduce.
template <bool Reduce>
M768_INLINE void first_inverse_level(SElem &x, SElem &y, const i16x16 o0[8], const i16x16 o1[8]) {
  for (int k = 0; k < 8; ++k) {
    x.c[k] = o0[k] + o1[k];
    y.c[k] = o0[k] - o1[k];
    if constexpr (Reduce) {
      x.c[k] = reduce(x.c[k]);
      y.c[k] = reduce(y.c[k]);
    }
  }
}

// Point 2i + E of an operand from its fft64_points form: x + w^K y, resp.
// x - w^K y.
template <int E>
M768_INLINE i16x16 point_value(const SElem *p, int i, int s) {
  return E == 0 ? p[2 * i].c[s] + p[2 * i + 1].c[s] : p[2 * i].c[s] - p[2 * i + 1].c[s];
}

// The products a b mod (w^8 + 1) times 2^-16 at points 2i and 2i + 1 of
// the fft64_points forms pa, pb, with the first inverse level, into pa.  The
// values are within kFft64Output, the products within kernel_output(8,
// kFft64Output, kFft64Output), whose twofold stays within 2^14 - 1: no
// reduction.
M768_LAYER void point_pair_product(SElem *pa, const SElem *pb, int i) {
  static_assert(kFft64Output == 2 * kReduced);  // x and w^K y within kReduced
  static_assert(2 * kernel_output(8, kFft64Output, kFft64Output) <= (1 << 14) - 1);
  i16x16 o[2][8];
  static_for<2>([&]<int e>() M768_LAMBDA {
    i16x16 x[8], y[8];
    for (int s = 0; s < 8; ++s) {
      x[s] = point_value<e>(pa, i, s);
      y[s] = point_value<e>(pb, i, s);
    }
    nega8(o[e], x, y);
  });
  first_inverse_level<false>(pa[2 * i], pa[2 * i + 1], o[0], o[1]);
}

// The same for two products summed: a b + c d with the four operands'
// forms in p[0..3], 16 products to a sum and one reduction per point
// (interleaving a with c and b with d commutes with forming the values),
// into p[0].  The sums are within kernel_output(16, kFft64Output,
// kFft64Output), whose twofold stays in int16: reduced.
M768_LAYER void point_pair_products(SElem (*p)[16], int i) {
  static_assert(2 * kernel_output(16, kFft64Output, kFft64Output) < 32768);
  i16x16 o[2][8];
  static_for<2>([&]<int e>() M768_LAMBDA {
    __m256i sum[2][8];
    static_for<2>([&]<int h>() M768_LAMBDA {
      __m256i x[8], y[8];
      for (int s = 0; s < 8; ++s) {
        __m256i ix = interleave<h>(p[0][2 * i].c[s], p[2][2 * i].c[s]);
        __m256i it = interleave<h>(p[0][2 * i + 1].c[s], p[2][2 * i + 1].c[s]);
        __m256i iy = interleave<h>(p[1][2 * i].c[s], p[3][2 * i].c[s]);
        __m256i iu = interleave<h>(p[1][2 * i + 1].c[s], p[3][2 * i + 1].c[s]);
        x[s] = e == 0 ? _mm256_add_epi16(ix, it) : _mm256_sub_epi16(ix, it);
        y[s] = e == 0 ? _mm256_add_epi16(iy, iu) : _mm256_sub_epi16(iy, iu);
      }
      nega8_paired(sum[h], x, y);
    });
    for (int k = 0; k < 8; ++k) o[e][k] = montgomery_pack(sum[0][k], sum[1][k]);
  });
  first_inverse_level<true>(p[0][2 * i], p[0][2 * i + 1], o[0], o[1]);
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
M768_LAYER void nega64(int16_t *out, const int16_t *a, const int16_t *b) {
  SElem pa[16], pb[16];
  fft64_points(pa, a);
  fft64_points(pb, b);
  for (int i = 0; i < 8; ++i) point_pair_product(pa, pb, i);
  unfft64_points(out, pa);
}

// One group of 16 points of a 48-point array (int16).
constexpr int kGroup = 16 * 64;

}  // namespace

extern "C" {

void CRYPTO_NAMESPACE(fft48_64)(int16_t *dst, const int16_t *src) {
  static_for<6>([&]<int o>() M768_LAMBDA { fft48_octet<o>(dst + 512 * o, src, Layout::elements); });
}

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
  for (int i = 0; i < 8; ++i)
    for (int s = 0; s < 8; ++s) {
      store16(dst + 16 * (8 * (2 * i) + s), point_value<0>(p, i, s));
      store16(dst + 16 * (8 * (2 * i + 1) + s), point_value<1>(p, i, s));
    }
}

void CRYPTO_NAMESPACE(unfft64_scale16)(int16_t *dst, const int16_t *src) {
  // |src| <= kFft64Input: the first level's sums and differences stay
  // within 2^14 - 1.
  static_assert(2 * kFft64Input <= (1 << 14) - 1);
  SElem p[16];
  for (int i = 0; i < 8; ++i) {
    i16x16 o0[8], o1[8];
    for (int s = 0; s < 8; ++s) {
      o0[s] = load16(src + 16 * (8 * (2 * i) + s));
      o1[s] = load16(src + 16 * (8 * (2 * i + 1) + s));
    }
    first_inverse_level<false>(p[2 * i], p[2 * i + 1], o0, o1);
  }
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
  alignas(32) int16_t result[3 * kGroup], ta[kGroup], tb[kGroup];
  static_for<3>([&]<int g>() M768_LAMBDA {  // group g: octets 2g, 2g + 1
    fft48_octet<2 * g>(ta, a, Layout::lanes);
    fft48_octet<2 * g + 1>(ta, a, Layout::lanes);
    fft48_octet<2 * g>(tb, b, Layout::lanes);
    fft48_octet<2 * g + 1>(tb, b, Layout::lanes);
    nega64(ta, ta, tb);
    from_lanes(result + g * kGroup, ta);
  });
  unfft48(result);  // any int16 in
  overlap_add(out, result);
}

// The two products meet in the 8-coefficient kernels: a b + c d is summed
// in 32 bits before its one Montgomery reduction, so each group takes one
// inverse 16-point transform, whose first level joins the kernels (and
// the last level of the forward ones: point_pair_products).  The sum of 16
// products of points (kFft64Output) stays below 2^31; unfft48 takes any
// int16.
void CRYPTO_NAMESPACE(mult768_over64_2)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                        const int16_t *d) {
  alignas(32) int16_t result[3 * kGroup], t[kGroup];
  static_assert(4LL * 2 * (2 * kFft64Output) * (2 * kFft64Output) + 2LL * 2 * kFft64Output * kFft64Output <
                (1LL << 31));
  static_assert(2 * kernel_output(16, kFft64Output, kFft64Output) < 32768);
  // Group g holds octets 2g and 2g + 1: each operand's two octets are
  // transformed where they are used, straight into the lane-sliced layout,
  // so the working set stays small.
  static_for<3>([&]<int g>() M768_LAMBDA {
    SElem p[4][16];
    const int16_t *operand[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
      fft48_octet<2 * g>(t, operand[k], Layout::lanes);
      fft48_octet<2 * g + 1>(t, operand[k], Layout::lanes);
      fft64_points(p[k], t);
    }
    for (int i = 0; i < 8; ++i) point_pair_products(p, i);
    unfft64_points(t, p[0]);
    from_lanes(result + g * kGroup, t);
  });
  unfft48(result);
  overlap_add(out, result);
}

}  // extern "C"
