// The jumps of 64, 128 and 256 divsteps and their variable-count forms,
// each from two jumps of half the size and the matrix products between
// them; and those products (gf_polymul_*_uvqr_*).
//
// A jump of N = 2H steps: (delta, M1) from the low H coefficients; (F, G) =
// M1's (f, g) + x^H (M1 times the high halves); (delta, M2) from the low H
// coefficients of (F, G); the result's f, g = M2's + x^H (M2 times the high
// halves of F, G); its matrix = M2 M1.
//
// The partial jumps of 256 steps (the matrix alone, the top row) skip the
// products whose results they do not return, recursively, and form the
// update before their second half-jump only modulo x^H, all that it reads.
//
// Products: u f + v g for H-coefficient operands, exact modulo 4591, by
// Toom-Cook in four pieces at 128 coefficients (toom4.h) and Karatsuba at
// 64 (and for products modulo x^H), on sums of two products down to 32 by
// 32, where the pairwise multiply-add kernel forms each coefficient exactly
// in 32 bits and reduces it once (times 2^-16); the operands that are not
// matrix entries are multiplied by 2^16 beforehand, so no factor is left
// over.
//
// Constant time: wrap flags are masks; every loop count and address
// depends only on N and the public n.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/crypto_namespace.h"
#include "common/ct_mask.h"
#include "jumps.h"
#include "pair_products.h"
#include "toom4.h"

namespace {

using namespace jumps;

// out[i] = Barrett7(x[i]) for i < n.  Output within +-kReduced.
template <int n>
JUMPS_INLINE void reduce_all(int16_t *out, const int16_t *x) {
  static_assert(n % 16 == 0);
  for (int i = 0; i < n; i += 16) storev(out + i, barrett7(loadv(x + i)));
}

// out[i] = Barrett7(a[i] + b[i]); |a + b| < 2^15 by the callers.
template <int n>
JUMPS_INLINE void add_reduce(int16_t *out, const int16_t *a, const int16_t *b) {
  for (int i = 0; i < n; i += 16) storev(out + i, barrett7(_mm256_add_epi16(loadv(a + i), loadv(b + i))));
}

// r[i] = Barrett7(x[i]) (within +-kReduced) and s[i] = r[i] * 2^16 mod q
// (within +-kTimesRBound), from any int16, in one pass; with Cleared, x[0]
// is taken as 0.
template <int n, bool Cleared = false>
JUMPS_INLINE void reduce_scale_r(int16_t *r, int16_t *s, const int16_t *x) {
  const __m256i keep = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (int i = 0; i < n; i += 16) {
    __m256i v = loadv(x + i);
    if (Cleared && i == 0) v = _mm256_and_si256(v, keep);
    v = barrett7(v);
    storev(r + i, v);
    storev(s + i, times_r(v));
  }
}

// The fused multiply-adds where the processor has AVX512-VNNI (the path of
// the process, jumps.h).
JUMPS_INLINE bool fused_path() { return CRYPTO_NAMESPACE(jumps_path)() == kWideFused; }

// psum<n, Rows, Fused>(out, rows, b, d): for each row r, with (a, c) =
// (rows[2r], rows[2r + 1]), out[r][0..2n-1] congruent to (a b + c d) 2^-16,
// the 2n-1 coefficients of the products and slot 2n-1 = 0, each within
// +-kReduced.  Operands of n coefficients, all within +-kReduced.  The rows
// share every half sum and every table of the column (b, d); a row's result
// is the same whether it comes alone or with another.
//
// At n = 128 (whole products) Toom-Cook, psum128_toom4; otherwise
// Karatsuba: with a = a0 + x^h a1 and so on, a sum of products is
// L + x^h (S - L - T) + x^2h T for L, T the sums of products of the halves
// and S that of the half sums.  Half sums of the rows enter the 32-by-32
// kernel unreduced (|.| <= 2 kReduced = 5762, its bound); every other half
// sum is reduced first.  Recombination: |L| + |S| + |L| + |T| <= 4 kReduced
// before the final reduction.
static_assert(2 * kReduced <= 5762 && 4 * kReduced < 32768 && kTimesRBound <= kReduced);
template <int Rows, bool Fused, bool Low>
JUMPS_INLINE void psum32_body(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d) {
  pairsum32<Rows, Fused, true, Low>(out, rows, b, d);  // Barrett-7 reduced as they are stored
}
template <int Rows, bool Low>
[[gnu::noinline]] void psum32_avx2(int16_t *const *out, const int16_t *const *rows, const int16_t *b,
                                   const int16_t *d) {
  psum32_body<Rows, false, Low>(out, rows, b, d);
}
// Compiled for AVX-512 processors, so that the sums may use all 32 registers.
template <int Rows, bool Low>
[[gnu::target("avx512f,avx512vl,avx512bw")]] [[gnu::noinline]] void psum32_fused(int16_t *const *out,
                                                                                 const int16_t *const *rows,
                                                                                 const int16_t *b,
                                                                                 const int16_t *d) {
  psum32_body<Rows, true, Low>(out, rows, b, d);
}

// Fused: the kernel of the fused multiply-adds (the path is looked up once
// per matrix product, in psum_path).  Low: only out[r][0..n-1], the sums
// modulo x^n (the same values as without Low): L whole, and the low halves
// of S and T, which are all that reach slots h..n-1.
template <int n, int Rows, bool Fused, bool Low = false>
[[gnu::noinline]] void psum(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d);

// psum at n = 128 by Toom-Cook in four pieces (toom4.h): the seven
// pointwise products are psum at 32, on the evaluated rows and columns.
template <int Rows, bool Fused>
void psum128_toom4(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d) {
  using namespace toom4;
  constexpr int kStride = kPiece;  // one point's evaluation: 32 coefficients
  alignas(32) int16_t er[2 * Rows][kPoints * kStride], eb[kPoints * kStride], ed[kPoints * kStride];
  alignas(32) int16_t w[Rows][kPoints][2 * kPiece], c[kPoints][2 * kPiece];
  for (int k = 0; k < 2 * Rows; ++k) evaluate<true>(er[k], kStride, rows[k]);
  evaluate<false>(eb, kStride, b);
  evaluate<false>(ed, kStride, d);
  for (int p = 0; p < kPoints; ++p) {
    int16_t *pout[Rows];
    const int16_t *prows[2 * Rows];
    for (int r = 0; r < Rows; ++r) pout[r] = w[r][p];
    for (int k = 0; k < 2 * Rows; ++k) prows[k] = er[k] + p * kStride;
    psum<32, Rows, Fused>(pout, prows, eb + p * kStride, ed + p * kStride);
  }
  for (int r = 0; r < Rows; ++r) {
    const int16_t *W[kPoints];
    int16_t *C[kPoints];
    for (int p = 0; p < kPoints; ++p) {
      W[p] = w[r][p];
      C[p] = c[p];
    }
    interpolate(C, W);
    recombine(out[r], C);
  }
}

template <int n, int Rows, bool Fused, bool Low>
[[gnu::noinline]] void psum(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d) {
  if constexpr (n == 32) {
    if constexpr (Fused)
      psum32_fused<Rows, Low>(out, rows, b, d);
    else
      psum32_avx2<Rows, Low>(out, rows, b, d);
  } else if constexpr (n == 128 && !Low) {
    psum128_toom4<Rows, Fused>(out, rows, b, d);
  } else {
    constexpr int h = n / 2;
    constexpr int kHigh = Low ? h : n;  // the coefficients of S and T that are formed
    alignas(32) int16_t srow[2 * Rows][h], sb[h], sd[h], sout[Rows][n], tout[Rows][Low ? h : 1];
    for (int i = 0; i < h; i += 16) {
      for (int k = 0; k < 2 * Rows; ++k) {
        __m256i x = _mm256_add_epi16(loadv(rows[k] + i), loadv(rows[k] + h + i));
        if constexpr (h > 32) x = barrett7(x);
        storev(srow[k] + i, x);
      }
      storev(sb + i, barrett7(_mm256_add_epi16(loadv(b + i), loadv(b + h + i))));
      storev(sd + i, barrett7(_mm256_add_epi16(loadv(d + i), loadv(d + h + i))));
    }
    const int16_t *hi_rows[2 * Rows], *sum_rows[2 * Rows];
    int16_t *hi_out[Rows], *sum_out[Rows];
    for (int k = 0; k < 2 * Rows; ++k) {
      hi_rows[k] = rows[k] + h;
      sum_rows[k] = srow[k];
    }
    for (int r = 0; r < Rows; ++r) {
      hi_out[r] = Low ? tout[r] : out[r] + n;
      sum_out[r] = sout[r];
    }
    psum<h, Rows, Fused>(out, rows, b, d);                      // L at [0..n-1]
    psum<h, Rows, Fused, Low>(hi_out, hi_rows, b + h, d + h);   // T at [n..2n-1] (Low: in tout)
    psum<h, Rows, Fused, Low>(sum_out, sum_rows, sb, sd);
    for (int r = 0; r < Rows; ++r) {
      int16_t *o = out[r], *s = sout[r];
      const int16_t *t = hi_out[r];
      for (int i = 0; i < kHigh; i += 16)
        storev(s + i, _mm256_sub_epi16(loadv(s + i), _mm256_add_epi16(loadv(o + i), loadv(t + i))));
      for (int i = 0; i < kHigh; i += 16)
        storev(o + h + i, barrett7(_mm256_add_epi16(loadv(o + h + i), loadv(s + i))));
    }
  }
}

template <int n, int Rows, bool Low = false>
JUMPS_INLINE void psum_path(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d) {
  if (fused_path())
    psum<n, Rows, true, Low>(out, rows, b, d);
  else
    psum<n, Rows, false, Low>(out, rows, b, d);
}

// The two-row product of a matrix's rows (u, v), (q, r) by a column (b, d).
template <int n, bool Low = false>
JUMPS_INLINE void psum_matrix(int16_t *X, int16_t *Y, const int16_t *u, const int16_t *v, const int16_t *q,
                              const int16_t *r, const int16_t *b, const int16_t *d) {
  int16_t *const out[2] = {X, Y};
  const int16_t *const rows[4] = {u, v, q, r};
  psum_path<n, 2, Low>(out, rows, b, d);
}

// The wrap mask of a top-row entry: all ones when its slot 0 is 1.
JUMPS_INLINE int16_t wrap_mask(const int16_t *top) { return sntrup::mask_equal(top[0], 1); }

// x with slot 0 cleared, in vector stores only (a vector load of a word
// just stored on its own would wait for the store to reach the cache).
template <int n>
JUMPS_INLINE void cleared(int16_t *out, const int16_t *x) {
  const __m256i keep = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  storev(out, _mm256_and_si256(loadv(x), keep));
  for (int i = 16; i < n; i += 16) storev(out + i, loadv(x + i));
}

// out[i] = Barrett7(out[i] + sum_j (x[j][i] & mask[j])), i < n: all the
// masked terms in one pass, one reduction.  The callers keep the sum within
// int16 (out and the terms within +-kReduced, at most three terms).
template <int n, int k>
JUMPS_INLINE void add_masked(int16_t *out, const int16_t *const (&x)[k], const int16_t (&mask)[k]) {
  static_assert(k >= 1 && (k + 1) * kReduced < 32768);
  __m256i m[k];
  for (int j = 0; j < k; ++j) m[j] = _mm256_set1_epi16(mask[j]);
  for (int i = 0; i < n; i += 16) {
    __m256i t = loadv(out + i);
    for (int j = 0; j < k; ++j) t = _mm256_add_epi16(t, _mm256_and_si256(loadv(x[j] + i), m[j]));
    storev(out + i, barrett7(t));
  }
}

// F = u f + v g, G = q f + r g (2H coefficients each, within +-kReduced,
// exact modulo q), M a record of size H, f and g any int16.  Slot 0 of u
// and of v is the coefficient of x^H: u = x^H when the jump made no
// exchange, v = x^H when it exchanged at its first step only (from delta >=
// H - 1).  The slots are cleared for the products, and x^H f and x^H g
// added under their masks.
// With Low, only F and G modulo x^H (the same values; the x^H f, x^H g
// terms lie above).
template <int H, bool Low = false>
void uvqr_fg(int16_t *F, int16_t *G, const int16_t *M, const int16_t *f, const int16_t *g) {
  alignas(32) int16_t fr[H], gr[H], fs[H], gs[H], uc[H], vc[H];
  reduce_scale_r<H>(fr, fs, f);
  reduce_scale_r<H>(gr, gs, g);
  cleared<H>(uc, M);
  cleared<H>(vc, M + H);
  psum_matrix<H, Low>(F, G, uc, vc, M + 2 * H, M + 3 * H, fs, gs);
  if constexpr (!Low) add_masked<H, 2>(F + H, {fr, gr}, {wrap_mask(M), wrap_mask(M + H)});
}

// T = u a + v b, B = q a + r b for a column (a, b) of an earlier record of
// size H (a from its top row, possibly wrapped; b from its bottom row), as
// entries of a record of size 2H.  With u = uc + cu x^H, v = vc + cv x^H,
// a = ac + ca x^H:
//   T = uc ac + vc b + x^H (cu ac + ca uc + cv b) + cu ca x^2H,
//   B = q ac + r b + ca x^H q,
// the x^2H term stored in slot 0, where the products uc ac + vc b have a
// zero constant term (exactly 0: the kernel maps the exact sum 0 to 0).
// Before the reduction |T| <= 4 kReduced.  Without Bottom only T is
// formed (B is not written), the same T.
template <int H, bool Bottom = true>
void uvqr_vr(int16_t *T, int16_t *B, const int16_t *M, const int16_t *a, const int16_t *b) {
  alignas(32) int16_t ac[H], br[H], as[H], bs[H], uc[H], vc[H];
  const int16_t cu = wrap_mask(M), cv = wrap_mask(M + H), ca = wrap_mask(a);
  reduce_scale_r<H, true>(ac, as, a);
  reduce_scale_r<H>(br, bs, b);
  cleared<H>(uc, M);
  cleared<H>(vc, M + H);
  if constexpr (Bottom) {
    psum_matrix<H>(T, B, uc, vc, M + 2 * H, M + 3 * H, as, bs);
  } else {
    int16_t *const out[1] = {T};
    const int16_t *const rows[2] = {uc, vc};
    psum_path<H, 1>(out, rows, as, bs);
  }
  add_masked<H, 3>(T + H, {ac, uc, br}, {cu, ca, cv});
  // T[0] += cu ca, as a vector store (see cleared).
  storev(T, _mm256_add_epi16(loadv(T), _mm256_setr_epi16(int16_t(cu & ca & 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          0, 0, 0)));
  if constexpr (Bottom) add_masked<H, 1>(B + H, {M + 2 * H}, {ca});
}

template <int N>
int jump(int delta, const int16_t *f, const int16_t *g, int16_t *out);
template <int N>
int jumpx(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);

template <>
int jump<32>(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return CRYPTO_NAMESPACE(jump32divsteps)(delta, f, g, out);
}
template <>
int jumpx<32>(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return CRYPTO_NAMESPACE(jump32xdivsteps)(delta, f, g, out, n);
}

// The record's parts.
template <int N>
struct Record {
  int16_t *p;
  int16_t *u() const { return p; }
  int16_t *v() const { return p + N; }
  int16_t *q() const { return p + 2 * N; }
  int16_t *r() const { return p + 3 * N; }
  int16_t *f() const { return p + 4 * N; }
  int16_t *g() const { return p + 5 * N; }
};

// (F, G) = M1's (f, g) + x^H M1 (f_hi, g_hi): the N coefficients of f and g
// after M1's steps.
// With Low, only the first H coefficients (all that a jump of H steps on
// F, G reads), the same values.
template <int H, bool Low = false>
JUMPS_INLINE void update(int16_t *F, int16_t *G, Record<H> m1, const int16_t *f_hi, const int16_t *g_hi) {
  uvqr_fg<H, Low>(F, G, m1.p, f_hi, g_hi);
  add_reduce<H>(F, F, m1.f());
  add_reduce<H>(G, G, m1.g());
}

template <int N>
int jump(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  constexpr int H = N / 2;
  alignas(32) int16_t m1p[6 * H], m2p[6 * H], F[N], G[N];
  const Record<H> m1{m1p}, m2{m2p};
  const Record<N> o{out};
  delta = jump<H>(delta, f, g, m1p);
  update<H>(F, G, m1, f + H, g + H);
  delta = jump<H>(delta, F, G, m2p);
  update<H>(o.f(), o.g(), m2, F + H, G + H);
  uvqr_vr<H>(o.u(), o.q(), m2p, m1.u(), m1.q());
  uvqr_vr<H>(o.v(), o.r(), m2p, m1.v(), m1.r());
  return delta;
}

// out = low + x^s P truncated to N coefficients, where low has H
// coefficients and P 2H: out[k] = Barrett7(low[k] + P[k - s]) for k < H and
// P[k - s] for H <= k < N (P[j] = 0 for j < 0).  s is public.
template <int N>
JUMPS_INLINE void place(int16_t *out, const int16_t *low, const int16_t *P, int s) {
  constexpr int H = N / 2;
  alignas(32) int16_t A[2 * N] = {};
  std::memcpy(A + s, P, sizeof(int16_t) * N);
  add_reduce<H>(out, low, A);
  std::memcpy(out + H, A + H, sizeof(int16_t) * H);
}

template <int N>
int jumpx(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  constexpr int H = N / 2;
  const Record<N> o{out};
  if (n >= N) return jump<N>(delta, f, g, out);
  if (n <= 0) {
    std::memset(out, 0, sizeof(int16_t) * 4 * N);
    o.u()[0] = o.r()[0] = 1;
    reduce_all<N>(o.f(), f);
    reduce_all<N>(o.g(), g);
    return delta;
  }
  alignas(32) int16_t m1p[6 * H], m2p[6 * H], F[N], G[N], P[N], Q[N];
  const Record<H> m1{m1p}, m2{m2p};
  if (n <= H) {
    // One jump of n steps on the low halves; the high halves follow, shifted
    // down by the n steps: f_n = M.f + x^(H-n) (u f_hi + v g_hi).
    delta = jumpx<H>(delta, f, g, m1p, n);
    uvqr_fg<H>(P, Q, m1p, f + H, g + H);
    place<N>(o.f(), m1.f(), P, H - n);
    place<N>(o.g(), m1.g(), Q, H - n);
    std::memset(out, 0, sizeof(int16_t) * 4 * N);
    for (int e = 0; e < 4; ++e) std::memcpy(out + e * N, m1p + e * H, sizeof(int16_t) * H);
    if (n == H)  // a top-row x^H, wrapped in the half record, is slot H here
      for (int16_t *top : {o.u(), o.v()}) {
        top[H] = top[0];
        top[0] = 0;
      }
    return delta;
  }
  delta = jump<H>(delta, f, g, m1p);
  update<H>(F, G, m1, f + H, g + H);
  delta = jumpx<H>(delta, F, G, m2p, n - H);
  uvqr_fg<H>(P, Q, m2p, F + H, G + H);
  place<N>(o.f(), m2.f(), P, N - n);
  place<N>(o.g(), m2.g(), Q, N - n);
  uvqr_vr<H>(o.u(), o.q(), m2p, m1.u(), m1.q());
  uvqr_vr<H>(o.v(), o.r(), m2p, m1.v(), m1.r());
  return delta;
}

// jump<N> without the record's f and g: (delta, M1) and (F, G) as in jump,
// M2 from jump_matrix of half the size (its f, g are not needed), and the
// product M2 M1; only the first 4N entries of out are written (at N = 32
// the base case writes its whole record).  The matrix and delta are jump's,
// to the bit: the same products on the same operands.
template <int N>
int jump_matrix(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  if constexpr (N == 32) {
    return jump<32>(delta, f, g, out);
  } else {
    constexpr int H = N / 2;
    alignas(32) int16_t m1p[6 * H], m2p[6 * H], F[H], G[H];
    const Record<H> m1{m1p};
    const Record<N> o{out};
    delta = jump<H>(delta, f, g, m1p);
    update<H, true>(F, G, m1, f + H, g + H);  // M2 reads F, G modulo x^H
    delta = jump_matrix<H>(delta, F, G, m2p);
    uvqr_vr<H>(o.u(), o.q(), m2p, m1.u(), m1.q());
    uvqr_vr<H>(o.v(), o.r(), m2p, m1.v(), m1.r());
    return delta;
  }
}

// jumpx<N> for the top row: out's u, v, f[0] and delta as jumpx gives them,
// to the bit; q, r, g and f[1..N-1] are left unspecified.  For H < n < N:
// M2 from jumpx_top of half the size (its bottom row, g and f beyond slot 0
// are not needed), then only the top row of M2 M1; f_new[0] is M2's f[0]
// reduced, as in jumpx, since the shifted product starts at slot N - n > 0.
// Any other n takes jumpx itself.
template <int N>
int jumpx_top(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  constexpr int H = N / 2;
  if constexpr (N == 32) {
    return jumpx<32>(delta, f, g, out, n);
  } else {
    if (n >= N || n <= H) return jumpx<N>(delta, f, g, out, n);
    alignas(32) int16_t m1p[6 * H], m2p[6 * H], F[H], G[H];
    const Record<H> m1{m1p}, m2{m2p};
    const Record<N> o{out};
    delta = jump<H>(delta, f, g, m1p);
    update<H, true>(F, G, m1, f + H, g + H);  // M2 reads F, G modulo x^H
    delta = jumpx_top<H>(delta, F, G, m2p, n - H);
    storev(o.f(), barrett7(loadv(m2.f())));
    uvqr_vr<H, false>(o.u(), nullptr, m2p, m1.u(), m1.q());
    uvqr_vr<H, false>(o.v(), nullptr, m2p, m1.v(), m1.r());
    return delta;
  }
}

}  // namespace

extern "C" {

int CRYPTO_NAMESPACE(jump256divsteps_matrix)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return jump_matrix<256>(delta, f, g, out);
}
int CRYPTO_NAMESPACE(jump256xdivsteps_top)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return jumpx_top<256>(delta, f, g, out, n);
}
int CRYPTO_NAMESPACE(jump128divsteps_matrix)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return jump_matrix<128>(delta, f, g, out);
}
int CRYPTO_NAMESPACE(jump128xdivsteps_top)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return jumpx_top<128>(delta, f, g, out, n);
}

int CRYPTO_NAMESPACE(jump64divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return jump<64>(delta, f, g, out);
}
int CRYPTO_NAMESPACE(jump64xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return jumpx<64>(delta, f, g, out, n);
}
int CRYPTO_NAMESPACE(jump128divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return jump<128>(delta, f, g, out);
}
int CRYPTO_NAMESPACE(jump128xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return jumpx<128>(delta, f, g, out, n);
}
int CRYPTO_NAMESPACE(jump256divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return jump<256>(delta, f, g, out);
}
int CRYPTO_NAMESPACE(jump256xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return jumpx<256>(delta, f, g, out, n);
}

// The products of the records from every jump size: the x variants' records
// (no wrapped term) need nothing else.
#define JUMPS_UVQR_X_DEFINE(h)                                                                                     \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_fg_x)(int16_t *F, int16_t *G, const int16_t *M,         \
                                                               const int16_t *f, const int16_t *g) {             \
    uvqr_fg<h>(F, G, M, f, g);                                                                                    \
  }                                                                                                               \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_vr_x)(int16_t *T, int16_t *B, const int16_t *M,         \
                                                               const int16_t *a, const int16_t *b) {             \
    uvqr_vr<h>(T, B, M, a, b);                                                                                    \
  }
#define JUMPS_UVQR_DEFINE(h)                                                                                       \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_fg)(int16_t *F, int16_t *G, const int16_t *M,           \
                                                             const int16_t *f, const int16_t *g) {               \
    uvqr_fg<h>(F, G, M, f, g);                                                                                    \
  }                                                                                                               \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_vr)(int16_t *T, int16_t *B, const int16_t *M,           \
                                                             const int16_t *a, const int16_t *b) {               \
    uvqr_vr<h>(T, B, M, a, b);                                                                                    \
  }                                                                                                               \
  JUMPS_UVQR_X_DEFINE(h)
JUMPS_UVQR_X_DEFINE(32)
JUMPS_UVQR_DEFINE(64)
JUMPS_UVQR_DEFINE(128)

}  // extern "C"
