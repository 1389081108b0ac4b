// The 765-point transform modulo 4591 (dft765.h, dft765_tables.h).
//
// Forward: 51 vectors of 15 coefficients (unaligned loads 15 apart; lane
// 15 carries the next vector's first coefficient and is ignored), the
// 51-point transform across the vectors in every lane, the twiddles, then
// per block of 16 vectors a 16 x 16 transpose and the 15-point transform
// across the (now) vectors; the last three vectors take their 15-point
// transforms across their own lanes as matrix products.  The inverse runs
// the same steps backwards with the inverse roots; its twiddles carry
// 1/765.
//
// The 17-point transforms, most of the work, sum their products exactly in
// 32 bits and reduce once per output; the 3- and 5-point ones (Winograd's
// and the halving forms where the bounds allow) use Montgomery products by
// constants.  Bounds are planned at compile time: every small transform
// knows the bound of its inputs, reduces where a sum would leave int16 and
// passes its output bound on.
//
// Every loop runs over public indices only (most are unrolled at compile
// time); no branch or address depends on the values.
#include "dft765.h"

#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/barrett4591.h"
#include "common/vector16.h"
#include "dft765_tables.h"

namespace {

using namespace sntrup;
using namespace sntrup::dft765;

#define SNTRUP_DFT [[gnu::always_inline]] inline

// f(integral_constant<int, i>) for i = 0 .. N-1, unrolled: the indices of
// the tables and of the vectors become constants.
template <int N, class F>
SNTRUP_DFT void unroll(F &&f) {
  [&]<int... i>(std::integer_sequence<int, i...>) { (f(std::integral_constant<int, i>{}), ...); }
  (std::make_integer_sequence<int, N>{});
}
template <class I>
constexpr int value_of = I::value;

constexpr int32_t kInt16 = 32767;
constexpr int32_t kInt32 = 2147483647;
constexpr int32_t kBarrett = modular::kBarrett4591Range;  // |barrett(a)| for every int16 a
constexpr int32_t kMaxConstant = (kQ - 1) / 2;            // |z| of a centred constant
constexpr int16_t kQinv = modular::qinv16(kQ);

// A constant the compiler may not see through, for the low products:
// GCC turns a product by a known constant into shifts and adds, which
// costs more on the vector ports than the one multiplication.
SNTRUP_DFT i16x16 opaque(i16x16 a) {
  asm("" : "+x"(a.v));
  return a;
}
SNTRUP_DFT i16x16 zero16() { return broadcast16(0); }
SNTRUP_DFT i16x16 q16() { return broadcast16(int16_t(kQ)); }
SNTRUP_DFT i16x16 reduce(i16x16 a) { return barrett(a, broadcast16(modular::barrett_factor(kQ)), opaque(q16())); }
SNTRUP_DFT i16x16 mul(i16x16 a, MontConstant c) {
  return montmul(a, broadcast16(c.z), opaque(broadcast16(c.zc)), q16());
}

// The two-multiplication Barrett reduction with m = round(2^31 / (16 q))
// and s = 16 happens to be exact modulo 4591: for every int16 a it gives
// the centred representative (checked over all of them below), so it
// centres in four instructions.
constexpr int32_t kCentreShift = modular::barrett2_shift(kQ);
constexpr int32_t kCentreFactor = modular::barrett2_factor(kQ);
constexpr bool centres_every_int16() {
  for (int32_t a = -32768; a < 32768; ++a)
    if (modular::barrett2(a, kCentreFactor, kCentreShift, kQ) != modular::centred(a, kQ)) return false;
  return true;
}
static_assert(kCentreShift == 16 && kCentreFactor == 29235 && centres_every_int16());
SNTRUP_DFT i16x16 centre(i16x16 a) {
  return barrett2(a, broadcast16(int16_t(kCentreFactor)), broadcast16(int16_t(kCentreShift)), opaque(q16()));
}
constexpr int32_t kCentred = (kQ - 1) / 2;

// A Montgomery product of a (|a| <= x) by a centred constant.
constexpr int32_t mul_bound(int32_t x) { return modular::montgomery_bound(x, kMaxConstant, kQ); }
// An output of a transform across the lanes of a vector (lane_transform),
// 16 inputs within x: |out| <= |sum| / 2^16 + (q+1)/2, |sum| <= 16 x
// (largest |M| = (q-1)/2).
constexpr int64_t lane_sum(int32_t x) { return int64_t{16} * x * kMaxConstant; }
constexpr int32_t lane_bound(int32_t x) { return int32_t((lane_sum(x) + 65535) / 65536) + (kQ + 1) / 2; }

// ---------------------------------------------------------------------------
// Odd transforms by Montgomery products (3 and 5 points).

// The plan of an odd N-point transform of inputs within x: reduce the
// inputs first when s_j = x_j + x_-j could leave int16; sum y_0 directly
// when N x fits, else as Montgomery products by one; reduce the halves
// A = x_0 + sum C s, B = sum S d before A +- B when that sum could leave
// int16.  out bounds every output.
struct OddPlan {
  bool reduce_inputs, y0_direct, reduce_halves, ok;
  int32_t out;
};
constexpr OddPlan odd_plan(int n, int32_t x) {
  OddPlan p{};
  const int h = (n - 1) / 2;
  p.reduce_inputs = 2 * x > kInt16;
  if (p.reduce_inputs) x = kBarrett;
  const int32_t m = mul_bound(2 * x);
  p.y0_direct = n * x <= kInt16;
  const int32_t y0 = p.y0_direct ? n * x : x + h * m;
  const int32_t a = x + h * m, b = h * m;
  p.reduce_halves = a + b > kInt16;
  const int32_t y = p.reduce_halves ? 2 * kBarrett : a + b;
  p.ok = a <= kInt16 && y0 <= kInt16;
  p.out = y0 > y ? y0 : y;
  return p;
}

// y[k] = sum_j x[j] r^(jk) for the root r of t, inputs within X.
template <int N, int32_t X>
SNTRUP_DFT void odd_dft(const OddConstants<N> &t, const i16x16 (&in)[N], i16x16 (&y)[N]) {
  constexpr OddPlan plan = odd_plan(N, X);
  static_assert(plan.ok);
  constexpr int h = (N - 1) / 2;
  i16x16 x[N];
  unroll<N>([&](auto j) { x[j] = plan.reduce_inputs ? reduce(in[j]) : in[j]; });
  i16x16 s[h], d[h];
  unroll<h>([&](auto j) {
    s[j] = x[j + 1] + x[N - 1 - j];
    d[j] = x[j + 1] - x[N - 1 - j];
  });
  i16x16 y0 = x[0];
  unroll<h>([&](auto j) { y0 = y0 + (plan.y0_direct ? s[j] : mul(s[j], t.one)); });
  y[0] = y0;
  unroll<h>([&](auto k) {
    i16x16 a = x[0], b = mul(d[0], t.s[k][0]);
    unroll<h>([&](auto j) { a = a + mul(s[j], t.c[k][j]); });
    unroll<h - 1>([&](auto j) { b = b + mul(d[j + 1], t.s[k][j + 1]); });
    if constexpr (plan.reduce_halves) {
      a = reduce(a);
      b = reduce(b);
    }
    y[k + 1] = a + b;
    y[N - 1 - k] = a - b;
  });
}

// The 5-point transform by Winograd's five products (dft765_tables.h), for
// inputs within X (5 X within int16: s_1 +- s_2, d_1 + d_2 and y_0 before
// its reduction).  y_0 is reduced when 10 X would not fit int16, so that a
// 3-point transform after can still add two of its inputs.
constexpr bool winograd5_reduces_y0(int32_t x) { return 10 * x > kInt16; }
constexpr int32_t winograd5_bound(int32_t x) {
  const int32_t a = x + 2 * mul_bound(4 * x), b = mul_bound(4 * x) + mul_bound(2 * x);
  const int32_t y0 = winograd5_reduces_y0(x) ? kBarrett : 5 * x;
  return a + b > y0 ? a + b : y0;
}
template <int32_t X>
SNTRUP_DFT void winograd5(const Winograd5 &w, const i16x16 (&x)[5], i16x16 (&y)[5]) {
  static_assert(5 * X <= kInt16 && winograd5_bound(X) <= kInt16);
  const i16x16 s1 = x[1] + x[4], s2 = x[2] + x[3], d1 = x[1] - x[4], d2 = x[2] - x[3];
  const i16x16 u = s1 + s2, y0 = x[0] + u;
  y[0] = winograd5_reduces_y0(X) ? reduce(y0) : y0;
  const i16x16 p = x[0] + mul(u, w.p), q = mul(s1 - s2, w.q);
  const i16x16 p1 = mul(d1 + d2, w.p1), b1 = p1 + mul(d1, w.p2), b2 = p1 - mul(d2, w.p3);
  const i16x16 a1 = p + q, a2 = p - q;
  y[1] = a1 + b1;
  y[4] = a1 - b1;
  y[2] = a2 + b2;
  y[3] = a2 - b2;
}

// s/2 modulo q without a product: floor(s/2), plus (q+1)/2 when s is odd
// ((s - 1)/2 + (q + 1)/2 = (s + q)/2).  |out| <= |s|/2 + (q+1)/2.
SNTRUP_DFT i16x16 half(i16x16 s) {
  const i16x16 odd = shift_right<15>(i16x16{_mm256_slli_epi16(s.v, 15)});
  return shift_right<1>(s) + (odd & broadcast16(int16_t(kHalf)));
}

// The 3-point transform with its cosine constant by halving: for a root of
// order 3, C = (r + r^-1)/2 = -1/2, so x_0 + C s = x_0 - s/2.  Taken where
// y_0 = x_0 + s and A +- B fit int16 (the constants' cosine checked where
// they are built, small_constants).
constexpr int32_t halving3_bound(int32_t x) { return x + (x + (kQ + 1) / 2) + mul_bound(2 * x); }
constexpr bool by_halving(int n, int32_t x) { return n == 3 && 3 * x <= kInt16 && halving3_bound(x) <= kInt16; }
template <int32_t X>
SNTRUP_DFT void halving3(const OddConstants<3> &t, const i16x16 (&x)[3], i16x16 (&y)[3]) {
  static_assert(by_halving(3, X));
  const i16x16 s = x[1] + x[2], d = x[1] - x[2];
  const i16x16 a = x[0] - half(s), b = mul(d, t.s[0][0]);
  y[0] = x[0] + s;
  y[1] = a + b;
  y[2] = a - b;
}

// The 5-point transforms take Winograd's form and the 3-point ones the
// halving form where their inputs allow it, the others the symmetric form;
// the bound of the outputs by the form.
constexpr bool by_winograd(int n, int32_t x) { return n == 5 && 5 * x <= kInt16; }
constexpr int32_t odd_bound(int n, int32_t x) {
  if (by_winograd(n, x)) return winograd5_bound(x);
  if (by_halving(n, x)) return 3 * x > halving3_bound(x) ? 3 * x : halving3_bound(x);
  return odd_plan(n, x).out;
}
// The constants of an odd transform: its symmetric form's and, for five
// points, Winograd's products.  Passed by reference, so that the forward
// and the inverse transforms of one size and bound plan share one body.
template <int N>
struct SmallConstants {
  OddConstants<N> t;
  Winograd5 w;
  bool ok;  // for three points, the cosine constant is -1/2 (halving3)
};
template <int N>
constexpr SmallConstants<N> small_constants(const OddConstants<N> &t) {
  const bool cosine = N != 3 || t.c[0][0].z == mont(kQ - kHalf).z;
  return {t, N == 5 ? sntrup::dft765::winograd5(t.root) : Winograd5{}, cosine};
}
template <int N, int32_t X>
SNTRUP_DFT void small_dft(const SmallConstants<N> &c, const i16x16 (&x)[N], i16x16 (&y)[N]) {
  if constexpr (by_winograd(N, X))
    winograd5<X>(c.w, x, y);
  else if constexpr (by_halving(N, X))
    halving3<X>(c.t, x, y);
  else
    odd_dft<N, X>(c.t, x, y);
}

// The bound of output k of an odd n-point transform of inputs within x:
// Winograd's y_0 is a plain sum or reduced, far below its other outputs,
// so that the transforms after may take a cheaper form on it.
constexpr int32_t odd_output_bound(int n, int32_t x, int k) {
  if (k == 0 && by_winograd(n, x)) return winograd5_reduces_y0(x) ? kBarrett : 5 * x;
  return odd_bound(n, x);
}

// The Good-Thomas transform of N1 N2 points in place on v[0..N1 N2 - 1]
// (input n at v[n], output k at v[k]): the N2-point transforms, then the
// N1-point ones, no twiddles between; each of those planned for the bound
// of its own inputs, output k2 of the first ones.
template <int N1, int N2, int32_t X>
SNTRUP_DFT void good_thomas(const SmallConstants<N1> &t1, const SmallConstants<N2> &t2, i16x16 *v) {
  i16x16 y[N1][N2];
  unroll<N1>([&](auto i) {
    i16x16 x[N2];
    unroll<N2>([&](auto j) {
      constexpr int n = gt_input(N1, N2, value_of<decltype(i)>, value_of<decltype(j)>);
      x[j] = v[n];
    });
    small_dft<N2, X>(t2, x, y[i]);
  });
  unroll<N2>([&](auto k2) {
    i16x16 x[N1], z[N1];
    unroll<N1>([&](auto i) { x[i] = y[i][k2]; });
    small_dft<N1, odd_output_bound(N2, X, value_of<decltype(k2)>)>(t1, x, z);
    unroll<N1>([&](auto k1) {
      constexpr int k = gt_output(N1, N2, value_of<decltype(k1)>, value_of<decltype(k2)>);
      v[k] = z[k1];
    });
  });
}
constexpr int32_t good_thomas_bound(int n1, int n2, int32_t x) {
  int32_t b = 0;
  for (int k2 = 0; k2 < n2; ++k2) {
    const int32_t y = odd_bound(n1, odd_output_bound(n2, x, k2));
    b = y > b ? y : b;
  }
  return b;
}

// ---------------------------------------------------------------------------
// The 17-point transform with exact 32-bit sums.
//
// With s_j = x_j + x_-j, d_j = x_j - x_-j (j = 1..8), y_(+-k) = x_0 + A_k
// +- B_k, A_k = sum_j C_jk s_j, B_k = sum_j S_jk d_j.  The terms of A (and
// of B) go in pairs: unpacklo/unpackhi interleave two term vectors, and
// one vpmaddwd by the interleaved pair of constants (Montgomery forms,
// c 2^16 mod q) adds both products into 32 bits.  A_k and B_k are each
// reduced once (Montgomery, 2^-16), into the lane order sigma, and serve
// both y_k and y_-k.  Inputs known to be zero (the pruned forward
// transform) drop out of the terms at compile time.

// The terms of an odd transform whose inputs outside `present` are zero:
// term j (1..h) exists when x_j or x_-j is present; s_j = x_j + x_-j
// (kind 0), x_j (kind 1) or x_-j (kind 2), and d_j = x_j - x_-j, x_j or
// -x_-j (the sign taken into B's constants).
struct Terms {
  int count, j[8], kind[8];
  bool x0;
};
constexpr Terms terms(int n, uint32_t present) {
  Terms t{};
  t.x0 = present & 1;
  for (int j = 1; j <= (n - 1) / 2; ++j) {
    const bool a = present >> j & 1, b = present >> (n - j) & 1;
    if (!a && !b) continue;
    t.j[t.count] = j;
    t.kind[t.count] = a && b ? 0 : a ? 1 : 2;
    ++t.count;
  }
  return t;
}

// The terms of y_0 = x_0 + sum s_j (inputs within x) before which the sum
// so far is reduced, lest the term take it out of int16.
constexpr uint32_t y0_reductions(const Terms &t, int32_t x) {
  uint32_t m = 0;
  int32_t bound = t.x0 ? x : 0;
  for (int i = 0; i < t.count; ++i) {
    const int32_t term = t.kind[i] == 0 ? 2 * x : x;
    if (bound + term > kInt16) {
      m |= 1u << i;
      bound = kBarrett;
    }
    bound += term;
  }
  return m;
}

// Two int16 constants interleaved in a 32-bit lane, lo first.
constexpr int32_t pair32(int16_t lo, int16_t hi) {
  return int32_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16);
}

// The lane order sigma as a byte shuffle (within each 128-bit half).
struct SigmaMask {
  alignas(32) int8_t b[32];
};
constexpr SigmaMask sigma_mask() {
  SigmaMask m{};
  for (int p = 0; p < 16; ++p) {
    const int e = sigma(p) & 7;
    m.b[2 * p] = int8_t(2 * e);
    m.b[2 * p + 1] = int8_t(2 * e + 1);
  }
  return m;
}
inline constexpr SigmaMask kSigmaMask = sigma_mask();
SNTRUP_DFT i16x16 to_sigma(i16x16 a) {
  return {_mm256_shuffle_epi8(a.v, _mm256_load_si256(reinterpret_cast<const __m256i *>(kSigmaMask.b)))};
}

// The Montgomery reduction of the 32-bit sums lo (from unpacklo) and hi
// (from unpackhi) into int16 lanes in the order sigma: the low halves and
// the high halves of the sums interleaved by blends, then
// high - hi(lo(low q^-1) q), exactly (sum - t q) / 2^16 for t = low q^-1
// mod 2^16.  |out| <= |sum| / 2^16 + (q+1)/2.
SNTRUP_DFT i16x16 reduce32(__m256i lo, __m256i hi) {
  const i16x16 low = {_mm256_blend_epi16(lo, _mm256_slli_epi32(hi, 16), 0xaa)};
  const i16x16 high = {_mm256_blend_epi16(_mm256_srli_epi32(lo, 16), hi, 0xaa)};
  return high - mulhi(mullo(low, opaque(broadcast16(kQinv))), q16());
}

// The bound of y_0 and of every output of dft17 for inputs within x.
// A and B are sums of at most 8 products of |s|, |d| <= 2x by the
// constants of one k; each is reduced to within |sum| / 2^16 + (q+1)/2, and
// the outputs are centred x_0 + A +- B.  The sums are bounded by the
// constants themselves (the largest sum of |C_jk| or |S_jk| over j).
constexpr int32_t dft17_weight(const OddConstants<17> &t) {
  int32_t w = 0;
  for (int k = 0; k < 8; ++k) {
    int32_t c = 0, s = 0;
    for (int j = 0; j < 8; ++j) {
      c += t.c[k][j].z < 0 ? -t.c[k][j].z : t.c[k][j].z;
      s += t.s[k][j].z < 0 ? -t.s[k][j].z : t.s[k][j].z;
    }
    w = c > w ? c : w;
    w = s > w ? s : w;
  }
  return w;
}
constexpr int64_t dft17_sum(const OddConstants<17> &t, int32_t x) { return int64_t{2} * x * dft17_weight(t); }
constexpr int32_t dft17_bound(const OddConstants<17> &t, int32_t x) {
  const int32_t r = int32_t((dft17_sum(t, x) + 65535) / 65536) + (kQ + 1) / 2;
  return kCentred + 2 * r > kBarrett ? kCentred + 2 * r : kBarrett;
}
constexpr bool dft17_fits(const OddConstants<17> &t, int32_t x) {
  return 2 * x <= kInt16 && dft17_sum(t, x) <= kInt32 && dft17_bound(t, x) <= kInt16;
}

// The constants of a 17-point transform with the inputs `present`, as
// dft17 takes them: pair p of output k holds the constants of terms 2p and
// 2p + 1 (zero past the last term), A's (C) in a, B's (S, negated for an
// x_-j term) in b.  By reference, so that transforms of one plan share one
// body whatever their root.
struct Dft17Pairs {
  int32_t a[8][4], b[8][4];
};
constexpr Dft17Pairs dft17_pairs(const OddConstants<17> &t, uint32_t present) {
  const Terms T = terms(17, present);
  Dft17Pairs r{};
  for (int k = 0; k < 8; ++k) {
    const auto c = [&](int i) -> int16_t { return i < T.count ? t.c[k][T.j[i] - 1].z : 0; };
    const auto sn = [&](int i) -> int16_t {
      if (i >= T.count) return 0;
      const int16_t z = t.s[k][T.j[i] - 1].z;
      return T.kind[i] == 2 ? int16_t(-z) : z;
    };
    for (int p = 0; p < 4; ++p) {
      r.a[k][p] = pair32(c(2 * p), c(2 * p + 1));
      r.b[k][p] = pair32(sn(2 * p), sn(2 * p + 1));
    }
  }
  return r;
}
template <const OddConstants<17> &t, uint32_t present>
inline constexpr Dft17Pairs kDft17Pairs = dft17_pairs(t, present);

// y[k] = sum_j x[j] r^(jk), x[j] = 0 for j outside present, inputs within
// X (dft17_fits for the root of c, checked by the caller); output lanes in
// the order sigma of the input lanes.
template <int32_t X, uint32_t present>
SNTRUP_DFT void dft17(const Dft17Pairs &c, const i16x16 (&x)[17], i16x16 (&y)[17]) {
  constexpr int N = 17, h = 8;
  static constexpr Terms T = terms(N, present);
  constexpr int pairs = (T.count + 1) / 2;
  i16x16 s[8], d[8];
  unroll<T.count>([&](auto i) {
    constexpr int j = T.j[value_of<decltype(i)>], kind = T.kind[value_of<decltype(i)>];
    if constexpr (kind == 0) {
      s[i] = x[j] + x[N - j];
      d[i] = x[j] - x[N - j];
    } else {
      s[i] = d[i] = kind == 1 ? x[j] : x[N - j];
    }
  });
  if constexpr (T.count % 2) s[T.count] = d[T.count] = zero16();
  // y_0 = x_0 + sum s_j, reduced before each term that could take it out
  // of int16 (the terms before which to reduce, planned at compile time).
  {
    i16x16 y0 = T.x0 ? x[0] : zero16();
    unroll<T.count>([&](auto i) {
      if constexpr (y0_reductions(T, X) >> value_of<decltype(i)> & 1) y0 = reduce(y0);
      y0 = y0 + s[i];
    });
    y[0] = to_sigma(reduce(y0));
  }
  // The two halves A and B one after the other, so that the 8 interleaved
  // term vectors of each stay in registers: A_k for every k first, then
  // B_k and the outputs.  x_0 is centred first, which keeps the outputs
  // small enough for the 3-point transforms after to sum y_0 directly.
  const i16x16 x0 = T.x0 ? to_sigma(centre(x[0])) : zero16();
  __m256i al[h], ah[h];
  {
    __m256i sl[4], sh[4];
    unroll<pairs>([&](auto p) {
      sl[p] = _mm256_unpacklo_epi16(s[2 * p].v, s[2 * p + 1].v);
      sh[p] = _mm256_unpackhi_epi16(s[2 * p].v, s[2 * p + 1].v);
    });
    unroll<h>([&](auto k) {
      al[k] = ah[k] = _mm256_setzero_si256();
      unroll<pairs>([&](auto p) {
        const __m256i cs = _mm256_set1_epi32(c.a[k][p]);
        al[k] = _mm256_add_epi32(al[k], _mm256_madd_epi16(sl[p], cs));
        ah[k] = _mm256_add_epi32(ah[k], _mm256_madd_epi16(sh[p], cs));
      });
    });
  }
  __m256i dl[4], dh[4];
  unroll<pairs>([&](auto p) {
    dl[p] = _mm256_unpacklo_epi16(d[2 * p].v, d[2 * p + 1].v);
    dh[p] = _mm256_unpackhi_epi16(d[2 * p].v, d[2 * p + 1].v);
  });
  unroll<h>([&](auto k) {
    __m256i bl = _mm256_setzero_si256(), bh = bl;
    unroll<pairs>([&](auto p) {
      const __m256i cd = _mm256_set1_epi32(c.b[k][p]);
      bl = _mm256_add_epi32(bl, _mm256_madd_epi16(dl[p], cd));
      bh = _mm256_add_epi32(bh, _mm256_madd_epi16(dh[p], cd));
    });
    // A and B reduced apart: two reductions serve both outputs.
    const i16x16 a = x0 + reduce32(al[k], ah[k]), b = reduce32(bl, bh);
    y[k + 1] = a + b;
    y[N - 1 - k] = a - b;
  });
}

// The 51-point transform is a Good-Thomas split 3 x 17: three 17-point
// transforms (part i takes the inputs (17 i + 3 j) mod 51), then 17
// 3-point transforms across the parts.  Inputs within X, zero from vector
// `inputs` on; output lanes in the order sigma.
//
// The kernels are kept out of line: inlined into one body with the rest of
// the transform, their registers are allocated worse.
#define SNTRUP_DFT_KERNEL [[gnu::noinline, gnu::flatten, gnu::aligned(64)]]

// The inputs n = (17 i + 3 j) mod 51 of part i: rows 0-2 the parts; row 3
// part 1 mirrored (input j taken from -j), whose output k is output -k of
// part 1, since sum_j x_-j r^(jk) = sum_j x_j r^(-jk).  The pruned forward
// transform runs part 1 mirrored, which gives it the zero inputs of part 0
// and so the same code.
struct Parts {
  uint8_t in[4][17];
};
constexpr Parts parts() {
  Parts t{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 17; ++j) {
      const bool mirrored = i == 3;
      t.in[i][j] = uint8_t(gt_input(3, 17, mirrored ? 1 : i, mirrored ? (17 - j) % 17 : j));
    }
  return t;
}
inline constexpr Parts kParts = parts();
constexpr int kMirrored1 = 3;

// Part `row` of the 17-point transforms (the inputs of row of kParts), its
// constants c.  With all 51 inputs present the three parts run the same
// code (the row at run time: the code is shared, which keeps the transform
// small enough for the decoded-instruction cache), and so do the forward
// and the inverse transforms (their constants by reference, the plan for
// the larger of their bounds, kFull17Inputs); the pruned parts differ in
// their zero inputs.
template <int32_t X, uint32_t present>
SNTRUP_DFT_KERNEL void dft51_part17(const i16x16 *v, i16x16 *y, int row, const Dft17Pairs &c) {
  i16x16 x[17], z[17];
  unroll<17>([&](auto j) {
    if constexpr (present >> value_of<decltype(j)> & 1) {
      x[j] = v[kParts.in[row][j]];
    } else {
      x[j] = zero16();
    }
  });
  dft17<X, present>(c, x, z);
  unroll<17>([&](auto k) { y[k] = z[k]; });
}

// The inputs of row `row` of kParts that are among the first `inputs`
// vectors.
constexpr uint32_t present17(int row, int inputs) {
  uint32_t m = 0;
  for (int j = 0; j < 17; ++j)
    if (kParts.in[row][j] < inputs) m |= 1u << j;
  return m;
}
static_assert(present17(kMirrored1, 18) == present17(0, 18));

// The pruned parts of at most 9 vectors (3 inputs each: x_0 and two
// single-sided terms in part 0, three single-sided terms in parts 1 and 2)
// differ only in their constants and in where their inputs lie: one kernel
// with both from a table serves all three, the same pair products as dft17
// with its constants built in, and 4 KB less code to fetch again each time
// the transform runs between the jumps.  Input i is the vector at in[i],
// s_i = d_i for a term; pair p of output k holds the constants of inputs
// 2p and 2p + 1 (the fourth zero), B's negated for an x_-j term.  x_0
// enters A_k as a product by 2^16 mod q (Montgomery's one) and B_k not at
// all, so that A_k + x_0 +- B_k come from the two reductions alone: the
// same values modulo q as dft17's x_0 + A_k +- B_k, with y_0 the same sum.
struct SparseTerms {
  int32_t a[8][2], b[8][2];
  uint8_t in[3];
};
constexpr bool single_sided(const Terms &t) {
  for (int i = 0; i < t.count; ++i)
    if (t.kind[i] == 0) return false;
  return true;
}
constexpr bool three_single_terms(uint32_t present) {
  const Terms t = terms(17, present);
  return single_sided(t) && t.count + (t.x0 ? 1 : 0) == 3;
}
constexpr SparseTerms sparse_terms(const OddConstants<17> &t, int row, int inputs) {
  const Terms T = terms(17, present17(row, inputs));
  const int first = T.x0 ? 1 : 0;  // inputs before the terms
  SparseTerms r{};
  if (T.x0) r.in[0] = kParts.in[row][0];
  for (int i = 0; i < T.count; ++i) r.in[first + i] = kParts.in[row][T.kind[i] == 1 ? T.j[i] : 17 - T.j[i]];
  for (int k = 0; k < 8; ++k) {
    const auto c = [&](int i) -> int16_t {
      if (i < first) return int16_t(modular::centred(65536, kQ));
      return i - first < T.count ? t.c[k][T.j[i - first] - 1].z : 0;
    };
    const auto sn = [&](int i) -> int16_t {
      if (i < first || i - first >= T.count) return 0;
      const int16_t z = t.s[k][T.j[i - first] - 1].z;
      return T.kind[i - first] == 2 ? int16_t(-z) : z;
    };
    for (int p = 0; p < 2; ++p) {
      r.a[k][p] = pair32(c(2 * p), c(2 * p + 1));
      r.b[k][p] = pair32(sn(2 * p), sn(2 * p + 1));
    }
  }
  return r;
}
template <const OddConstants<17> &t, int row, int inputs>
inline constexpr SparseTerms kSparseTerms = sparse_terms(t, row, inputs);
// The outputs' bound for inputs within x: each of A and B a sum of
// products by its constants, reduced once, within dft17's bound for the
// 3-point transforms after.
constexpr int32_t sparse_weight(int32_t pair) {
  const int16_t lo = int16_t(uint32_t(pair) & 0xffff), hi = int16_t(uint32_t(pair) >> 16);
  return (lo < 0 ? -lo : lo) + (hi < 0 ? -hi : hi);
}
constexpr int32_t sparse_bound(const SparseTerms &c, int32_t x) {
  int32_t bound = 0;
  for (int k = 0; k < 8; ++k) {
    const int64_t a = int64_t{x} * (sparse_weight(c.a[k][0]) + sparse_weight(c.a[k][1]));
    const int64_t b = int64_t{x} * (sparse_weight(c.b[k][0]) + sparse_weight(c.b[k][1]));
    const int32_t y = int32_t((a + 65535) / 65536 + (b + 65535) / 65536) + kQ + 1;
    bound = y > bound ? y : bound;
  }
  return bound;
}

// dft17 for the inputs of such a part, within X: y_0 the sum of the three
// (3 X fits int16: no reduction before the last, as dft17 plans it), A_k
// and B_k by two pair products each, reduced once each.  The outputs in a
// loop (the constants come from the table anyway): a seventh of the
// unrolled code for the loop between the jumps to fetch, four times a
// transform.
template <int32_t X>
SNTRUP_DFT_KERNEL void dft17_three_terms(const i16x16 *v, const SparseTerms &c, i16x16 *y) {
  static_assert(3 * X <= kInt16);
  const i16x16 x0 = v[c.in[0]], x1 = v[c.in[1]], x2 = v[c.in[2]], zero = zero16();
  y[0] = to_sigma(reduce(x0 + x1 + x2));
  const __m256i l0 = _mm256_unpacklo_epi16(x0.v, x1.v), h0 = _mm256_unpackhi_epi16(x0.v, x1.v);
  const __m256i l1 = _mm256_unpacklo_epi16(x2.v, zero.v), h1 = _mm256_unpackhi_epi16(x2.v, zero.v);
  for (int k = 0; k < 8; ++k) {
    const __m256i a0 = _mm256_set1_epi32(c.a[k][0]), a1 = _mm256_set1_epi32(c.a[k][1]);
    const __m256i b0 = _mm256_set1_epi32(c.b[k][0]), b1 = _mm256_set1_epi32(c.b[k][1]);
    const __m256i al = _mm256_add_epi32(_mm256_madd_epi16(l0, a0), _mm256_madd_epi16(l1, a1));
    const __m256i ah = _mm256_add_epi32(_mm256_madd_epi16(h0, a0), _mm256_madd_epi16(h1, a1));
    const __m256i bl = _mm256_add_epi32(_mm256_madd_epi16(l0, b0), _mm256_madd_epi16(l1, b1));
    const __m256i bh = _mm256_add_epi32(_mm256_madd_epi16(h0, b0), _mm256_madd_epi16(h1, b1));
    const i16x16 a = reduce32(al, ah), b = reduce32(bl, bh);
    y[k + 1] = a + b;
    y[16 - k] = a - b;
  }
}

// The outputs c of the 3-point transform k2, c = k1 mod 3 and k2 mod 17.
struct Columns {
  uint8_t c[17][3];
};
constexpr Columns columns() {
  Columns t{};
  for (int k2 = 0; k2 < 17; ++k2)
    for (int k1 = 0; k1 < 3; ++k1) t.c[k2][k1] = uint8_t(gt_output(3, 17, k1, k2));
  return t;
}
inline constexpr Columns kColumns = columns();

// The 3-point transforms of the parts y into v[c], times the forward
// twiddles of vector c, plain or scaled, if twiddled (those of the last
// block's columns are one: their twiddles are part of the lane matrices).  A loop, the
// transform written out on named vectors (an array there makes GCC copy
// it through the stack): rolled, the pass stays small in the
// decoded-instruction cache.
enum class Twiddled { kNo, kPlain, kScaled };
constexpr const Twiddles &twiddle_table(Twiddled t) {
  return t == Twiddled::kScaled ? kScaledForwardTwiddles : kForwardTwiddles;
}
template <const OddConstants<3> &t3, int32_t X, Twiddled tw>
SNTRUP_DFT_KERNEL void dft51_part3(const i16x16 (*y)[17], i16x16 *v) {
  static_assert(by_halving(3, X));
  static_assert(t3.c[0][0].z == mont(kQ - kHalf).z, "the cosine constant of a 3-point transform is -1/2");
  for (int k2 = 0; k2 < 17; ++k2) {
    const i16x16 x[3] = {y[0][k2], y[1][k2], y[2][k2]};
    i16x16 z[3];
    halving3<X>(t3, x, z);
    for (int k1 = 0; k1 < 3; ++k1) {
      const int c = kColumns.c[k2][k1];
      if constexpr (tw != Twiddled::kNo) {
        const Twiddles &t = twiddle_table(tw);
        v[c] = montmul(z[k1], load16(t.z[c]), opaque(load16(t.zc[c])), q16());
      } else {
        v[c] = z[k1];
      }
    }
  }
}

// The bounds through the inverse (their inputs are the values, within q):
// the 51-point inputs from the full blocks and from the last one's lane
// matrices.  The whole 17-point transforms of both directions run the body
// planned for the larger of their input bounds, kFull17Inputs, so that they
// share it: its reductions of y_0 suit any smaller inputs, and its outputs
// keep the bound of the inputs it is given (dft17_bound of them).
constexpr int32_t kInverseBlocks = mul_bound(good_thomas_bound(3, 5, kQ));
constexpr int32_t kInverseTwiddled = kInverseBlocks > lane_bound(kQ) ? kInverseBlocks : lane_bound(kQ);
constexpr int32_t kFull17Inputs = kInverseTwiddled > kQ ? kInverseTwiddled : kQ;

template <const OddConstants<17> &t17, const OddConstants<3> &t3, int32_t X, int inputs, Twiddled tw>
SNTRUP_DFT void dft51(i16x16 *v) {
  i16x16 y[3][17];
  if constexpr (inputs == kVectors) {
    static_assert(X <= kFull17Inputs && dft17_fits(t17, kFull17Inputs));
    constexpr uint32_t all = (1u << 17) - 1;
    for (int i = 0; i < 3; ++i) dft51_part17<kFull17Inputs, all>(v, y[i], i, kDft17Pairs<t17, all>);
  } else if constexpr (present17(kMirrored1, inputs) == present17(0, inputs)) {
    static_assert(dft17_fits(t17, X));
    constexpr uint32_t p0 = present17(0, inputs), p2 = present17(2, inputs);
    i16x16 mirrored[17];
    dft51_part17<X, p0>(v, y[0], 0, kDft17Pairs<t17, p0>);
    dft51_part17<X, p0>(v, mirrored, kMirrored1, kDft17Pairs<t17, p0>);
    dft51_part17<X, p2>(v, y[2], 2, kDft17Pairs<t17, p2>);
    unroll<17>([&](auto k) { y[1][(17 - k) % 17] = mirrored[k]; });
  } else if constexpr (three_single_terms(present17(0, inputs)) && three_single_terms(present17(1, inputs)) &&
                       three_single_terms(present17(2, inputs))) {
    static_assert(dft17_fits(t17, X));
    static_assert(sparse_bound(kSparseTerms<t17, 0, inputs>, X) <= dft17_bound(t17, X) &&
                  sparse_bound(kSparseTerms<t17, 1, inputs>, X) <= dft17_bound(t17, X) &&
                  sparse_bound(kSparseTerms<t17, 2, inputs>, X) <= dft17_bound(t17, X));
    dft17_three_terms<X>(v, kSparseTerms<t17, 0, inputs>, y[0]);
    dft17_three_terms<X>(v, kSparseTerms<t17, 1, inputs>, y[1]);
    dft17_three_terms<X>(v, kSparseTerms<t17, 2, inputs>, y[2]);
  } else {
    // Part 1 mirrored has other zero inputs than part 0: each part its own.
    static_assert(dft17_fits(t17, X));
    constexpr uint32_t p0 = present17(0, inputs), p1 = present17(1, inputs), p2 = present17(2, inputs);
    dft51_part17<X, p0>(v, y[0], 0, kDft17Pairs<t17, p0>);
    dft51_part17<X, p1>(v, y[1], 1, kDft17Pairs<t17, p1>);
    dft51_part17<X, p2>(v, y[2], 2, kDft17Pairs<t17, p2>);
  }
  dft51_part3<t3, dft17_bound(t17, X), tw>(y, v);
}
constexpr int32_t dft51_bound(const OddConstants<17> &t, int32_t x) { return odd_bound(3, dft17_bound(t, x)); }

// ---------------------------------------------------------------------------
// Transposes.

// 16 x 16 transpose of int16: lane l of vector r goes to lane r of vector
// l.  Within each half of 8 vectors an 8 x 8 transpose per 128-bit half,
// then the halves exchanged across the two groups.
SNTRUP_DFT void transpose16(i16x16 (&x)[16]) {
  i16x16 lo[8], hi[8];
  unroll<8>([&](auto i) {
    lo[i] = x[i];
    hi[i] = x[8 + i];
  });
  transpose8(lo);
  transpose8(hi);
  unroll<8>([&](auto i) {
    x[i] = low_halves(lo[i], hi[i]);
    x[8 + i] = high_halves(lo[i], hi[i]);
  });
}

// ---------------------------------------------------------------------------
// Transforms across the lanes of one vector, for the last block of three
// columns (a 16 x 16 transpose there would carry 13 empty columns).
//
// out lane p = sum_e M(p, e) x lane e, exactly in 32 bits: the pair of
// lanes 2 q, 2 q + 1 of x broadcast to every 32-bit lane (vpermd), one
// vpmaddwd by the pairs M(p, 2q), M(p, 2q+1) for the outputs p = 2m (sums
// a0, 32-bit lane m) and one for p = 2m + 1 (a1), and the reduction of
// a0, a1 back to int16, which interleaves them: lane 2m + t from a_t.
struct LaneMatrix {
  alignas(32) int32_t k[8][2][8];  // [q][t][m]
};
template <class Entry>
constexpr LaneMatrix lane_matrix(Entry entry) {
  LaneMatrix m{};
  for (int q = 0; q < 8; ++q)
    for (int t = 0; t < 2; ++t)
      for (int l = 0; l < 8; ++l)
        m.k[q][t][l] = pair32(mont(entry(2 * l + t, 2 * q)).z, mont(entry(2 * l + t, 2 * q + 1)).z);
  return m;
}
// |out| <= lane_bound(x) (with mul_bound above).
// The vpermd indices that broadcast pair q, from memory (built in
// registers, GCC spills them).
struct PairIndices {
  alignas(32) int32_t i[8][8];
};
constexpr PairIndices pair_indices() {
  PairIndices t{};
  for (int q = 0; q < 8; ++q)
    for (int l = 0; l < 8; ++l) t.i[q][l] = q;
  return t;
}
inline constexpr PairIndices kPairIndices = pair_indices();
SNTRUP_DFT i16x16 lane_transform(i16x16 x, const LaneMatrix &m) {
  __m256i a0 = _mm256_setzero_si256(), a1 = a0;
  const PairIndices *indices = &kPairIndices;
  asm("" : "+r"(indices));  // opaque, so that the loads stay loads
  unroll<8>([&](auto q) {
    const __m256i b =
        _mm256_permutevar8x32_epi32(x.v, _mm256_load_si256(reinterpret_cast<const __m256i *>(indices->i[q])));
    a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(b, _mm256_load_si256(reinterpret_cast<const __m256i *>(m.k[q][0]))));
    a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(b, _mm256_load_si256(reinterpret_cast<const __m256i *>(m.k[q][1]))));
  });
  return reduce32(a0, a1);
}

// The last block's matrices, per column c = 48 + j.  Forward: input lane e
// holds l = sigma(e) of the untwiddled 51-point output, output lane r is
// X[c + 51 r] = sum_l w^(l (c + 51 r)) (twiddle included).  Inverse: input
// lane r holds X[c + 51 r], output lane e holds l = sigma^-1(e), the value
// sum_r w^(-l (c + 51 r)) X[c + 51 r] / 765 (twiddle and scale included).
// Lane 15 holds nothing on either side.  The scaled forward's carry 2^16
// besides, like its twiddles.
struct TailMatrices {
  LaneMatrix m[3];
};
constexpr TailMatrices tail_matrices(bool inverse, bool scaled = false) {
  TailMatrices t{};
  const int64_t scale = inverse ? kInverse765 : scaled ? kMontgomeryScale : 1;
  for (int j = 0; j < 3; ++j) {
    const int c = 16 * (kVectors / 16) + j;
    t.m[j] = lane_matrix([&](int p, int e) -> int64_t {
      const int l = inverse ? sigma_inverse(p) : sigma(e), r = inverse ? e : p;
      if (l >= kLanes || r >= kLanes) return 0;
      const int32_t w = inverse ? modular::inverse(kRoot, kQ) : kRoot;
      return int64_t{modular::power(w, l * (c + kVectors * r), kQ)} * scale;
    });
  }
  return t;
}
inline constexpr TailMatrices kForwardTail = tail_matrices(false);
inline constexpr TailMatrices kInverseTail = tail_matrices(true);
inline constexpr TailMatrices kScaledForwardTail = tail_matrices(false, true);

// ---------------------------------------------------------------------------
// Forward.

// The bounds through the forward transform: inputs within q.
constexpr int32_t kForwardTwiddled = mul_bound(dft51_bound(kForward17, kQ));
static_assert(dft51_bound(kForward17, kQ) <= kInt16 && good_thomas_bound(3, 5, kForwardTwiddled) <= kInt16);

// Shifting the lanes of a vector down by s (0 < s < 16), zeros coming in
// at the top, as two byte shuffles: output byte b takes byte b + 2 s, from
// its own 128-bit half (first mask) or from the upper half (second mask,
// applied to the halves exchanged); 0x80 gives zero.
struct ShiftMasks {
  alignas(32) int8_t m[16][2][32];
};
constexpr ShiftMasks shift_masks() {
  ShiftMasks t{};
  for (int s = 0; s < 16; ++s)
    for (int b = 0; b < 32; ++b) {
      const int from = b + 2 * s;
      const bool own = from < 32 && from / 16 == b / 16, upper = from < 32 && from / 16 != b / 16;
      t.m[s][0][b] = int8_t(own ? from % 16 : 0x80);
      t.m[s][1][b] = int8_t(upper ? from % 16 : 0x80);
    }
  return t;
}
inline constexpr ShiftMasks kShiftMasks = shift_masks();
SNTRUP_DFT i16x16 shift_lanes_down(i16x16 x, int s) {
  const __m256i *m = reinterpret_cast<const __m256i *>(kShiftMasks.m[s]);
  const __m256i swapped = _mm256_permute2x128_si256(x.v, x.v, 0x01);
  return {_mm256_or_si256(_mm256_shuffle_epi8(x.v, _mm256_load_si256(m)),
                          _mm256_shuffle_epi8(swapped, _mm256_load_si256(m + 1)))};
}

// The vectors of the coefficients a[0..n-1], zero from n on, into v[0..
// inputs - 1] (n <= 15 inputs), reading a only at 0..n-1 (n is public):
// the vectors that lie inside a are loaded from it; the first one that
// reaches past n, `first`, holds m = n - 15 first coefficients, loaded as
// the last 16 of a and shifted down by 16 - m lanes; the rest are zero.
// Below 16 coefficients, from a zero-padded copy.
template <int inputs>
SNTRUP_DFT void load_vectors(i16x16 *v, const int16_t *a, int n) {
  int first = 0;
  if (n >= 16) {
    first = (n - 16) / kLanes + 1;  // the first c with 15 c + 16 > n
    for (int c = 0; c < first; ++c) v[c] = load16(a + kLanes * c);
    if (first < inputs) v[first] = shift_lanes_down(load16(a + n - 16), 16 - (n - kLanes * first));
  } else {
    alignas(32) int16_t low[16] = {};
    for (int i = 0; i < n; ++i) low[i] = a[i];
    v[0] = load16(low);
  }
  for (int c = first + 1; c < inputs; ++c) v[c] = zero16();
}

// The 15-point transforms of a block of 16 columns, the forward's and the
// inverse's in one body, their roots' constants by reference: inputs
// within the forward's twiddled bound and within q take the same
// reductions (checked below), so the body planned for the larger bound
// does exactly what each would, and the loop between the jumps fetches it
// once instead of two bodies.  in and out: 15 vectors, 16 int16 apart.
constexpr int32_t kBlockInputs = kForwardTwiddled > kQ ? kForwardTwiddled : kQ;
constexpr bool same_odd_plan(const OddPlan &a, const OddPlan &b) {
  return a.reduce_inputs == b.reduce_inputs && a.y0_direct == b.y0_direct && a.reduce_halves == b.reduce_halves;
}
constexpr bool same_block_plan(int32_t x, int32_t y) {
  bool same = by_winograd(5, x) == by_winograd(5, y) && winograd5_reduces_y0(x) == winograd5_reduces_y0(y) &&
              same_odd_plan(odd_plan(5, x), odd_plan(5, y));
  for (int k2 = 0; k2 < 5; ++k2) {
    const int32_t x5 = odd_output_bound(5, x, k2), y5 = odd_output_bound(5, y, k2);
    same = same && by_halving(3, x5) == by_halving(3, y5) && same_odd_plan(odd_plan(3, x5), odd_plan(3, y5));
  }
  return same;
}
static_assert(same_block_plan(kForwardTwiddled, kBlockInputs) && same_block_plan(kQ, kBlockInputs));
struct BlockConstants {
  SmallConstants<3> t3;
  SmallConstants<5> t5;
};
inline constexpr BlockConstants kForwardBlock{small_constants(kForward15_3), small_constants(kForward5)};
inline constexpr BlockConstants kInverseBlock{small_constants(kInverse15_3), small_constants(kInverse5)};
static_assert(kForwardBlock.t3.ok && kInverseBlock.t3.ok);
SNTRUP_DFT_KERNEL void block15(const int16_t *in, int16_t *out, const BlockConstants &c) {
  i16x16 u[15];
  unroll<15>([&](auto r) { u[r] = load16(in + 16 * r); });
  good_thomas<3, 5, kBlockInputs>(c.t3, c.t5, u);
  unroll<15>([&](auto r) { store16(out + 16 * r, u[r]); });
}

// A whole block of 16 columns (v: 16 vectors of the 51-point output, lanes
// in the order sigma), within kForwardBlocks, left transposed (slots 256 b
// ..): out + 16 r holds X[c + 51 r] at lane c - 16 block; its row 15 is
// zero.  The plain transform centres the blocks after (centre_slots): one
// body serves both transforms.
constexpr int32_t kForwardBlocks = good_thomas_bound(3, 5, kForwardTwiddled);
SNTRUP_DFT_KERNEL void forward_full_block(const i16x16 *v, int16_t *out) {
  i16x16 x[16];
  unroll<16>([&](auto r) { x[r] = v[r]; });
  transpose16(x);
  alignas(32) int16_t u[15 * 16];
  unroll<15>([&](auto l) {
    constexpr int p = sigma_inverse(value_of<decltype(l)>);
    store16(u + 16 * l, x[p]);
  });
  block15(u, out, kForwardBlock);
  store16(out + 16 * 15, zero16());
}
// The last block of three columns, one vector each (slots 768 ..): their
// inputs are the untwiddled 51-point outputs, their outputs within
// kForwardTailBound (tail_lane_transforms below).
constexpr int kTailColumns = kVectors - 16 * kFullBlocks;
static_assert(lane_sum(dft51_bound(kForward17, kQ)) <= kInt32);
constexpr int32_t kForwardTailBound = lane_bound(dft51_bound(kForward17, kQ));
// The last block's lane matrices applied to the vectors at in, into out
// (one vector each, 16 int16 apart), uncentred: the scaled forward's tail
// and the inverse's in one kernel, their matrices by reference (the same
// products and loads as with the tables built in), so that the loop
// between the jumps fetches one such body instead of two.
SNTRUP_DFT_KERNEL void tail_lane_transforms(const int16_t *in, int16_t *out, const TailMatrices &tail) {
  unroll<kTailColumns>([&](auto j) { store16(out + 16 * j, lane_transform(load16(in + 16 * j), tail.m[j])); });
}
// The scaled transform leaves its values uncentred: they feed Montgomery
// products, which take any int16.  The plain one centres every slot after
// (any int16 goes in), a rolled pass.
static_assert(kForwardBlocks <= kScaledValues && kForwardTailBound <= kScaledValues);
static_assert(kForwardBlocks <= kInt16 && kForwardTailBound <= kInt16);
void centre_slots(int16_t *spectrum) {
  for (int k = 0; k < kSpectrum; k += 16) store16(spectrum + k, centre(load16(spectrum + k)));
}

// The plain forward transform, or the scaled one (the values of 2^16 a):
// the same steps with the twiddles and the last block's matrices times
// 2^16, so that the scaling costs no product of its own, and no centring.
template <int inputs, bool scaled>
void forward(int16_t *spectrum, const int16_t *a, int n) {
  i16x16 v[kVectors];
  load_vectors<inputs>(v, a, n);
  dft51<kForward17, kForward51_3, kQ, inputs, scaled ? Twiddled::kScaled : Twiddled::kPlain>(v);
  for (int b = 0; b < kFullBlocks; ++b) forward_full_block(v + 16 * b, spectrum + 256 * b);
  tail_lane_transforms(reinterpret_cast<const int16_t *>(v + 16 * kFullBlocks), spectrum + kTailSlot,
                       scaled ? kScaledForwardTail : kForwardTail);
  if constexpr (!scaled) centre_slots(spectrum);
}
// The pruned form when the coefficients fit the first 18 vectors.
template <bool scaled>
void forward_any(int16_t *spectrum, const int16_t *a, int n) {
  if (n <= 9 * kLanes)
    forward<9, scaled>(spectrum, a, n);
  else if (n <= 18 * kLanes)
    forward<18, scaled>(spectrum, a, n);
  else
    forward<kVectors, scaled>(spectrum, a, n);
}

// ---------------------------------------------------------------------------
// Inverse.

// The bounds through the inverse (kInverseTwiddled, with dft51 above).
static_assert(good_thomas_bound(3, 5, kQ) <= kInt16 && dft51_bound(kInverse17, kInverseTwiddled) <= kInt16);

// The inverse 15-point transforms of one block: in + 16 r holds the value
// X[c + 51 r] at lane c - 16 block (r < 15); out, v[c - 16 block] holds
// the 15 results in the lanes sigma^-1 (lane 15 zero), times the inverse
// twiddles of its column.
SNTRUP_DFT_KERNEL void inverse_full_block(const int16_t *in, i16x16 *v, int block) {
  alignas(32) int16_t u[15 * 16];
  block15(in, u, kInverseBlock);
  i16x16 x[16];
  unroll<15>([&](auto l) {
    constexpr int p = sigma(value_of<decltype(l)>);
    x[p] = load16(u + 16 * l);
  });
  x[15] = zero16();
  transpose16(x);
  const Twiddles &t = kInverseTwiddles;
  unroll<16>([&](auto r) {
    v[r] = montmul(x[r], load16(t.z[16 * block + r]), opaque(load16(t.zc[16 * block + r])), q16());
  });
}
SNTRUP_DFT void inverse_tail_block(const int16_t *in, i16x16 *v) {
  tail_lane_transforms(in, reinterpret_cast<int16_t *>(v), kInverseTail);
}

// The coefficients, centred; lane 15 of each store is overwritten by the
// next, the last one's by zero.  Rolled: it runs once a transform.
SNTRUP_DFT_KERNEL void store_coefficients(int16_t *a, const i16x16 *v) {
  for (int c = 0; c < kVectors; ++c) store16(a + kLanes * c, centre(v[c]));
  a[kPoints] = a[kPoints + 1] = a[kPoints + 2] = 0;
}

void inverse(int16_t *a, const int16_t *spectrum) {
  i16x16 v[kVectors];
  for (int b = 0; b < kFullBlocks; ++b) inverse_full_block(spectrum + 256 * b, v + 16 * b, b);
  inverse_tail_block(spectrum + kTailSlot, v + 16 * kFullBlocks);
  // Every spectrum slot has been read, so a may be the spectrum.
  dft51<kInverse17, kInverse51_3, kInverseTwiddled, kVectors, Twiddled::kNo>(v);
  store_coefficients(a, v);
}

// ---------------------------------------------------------------------------
// The inverse restricted to a window of kWindow coefficients.
//
// The window [at, at + kWindow) covers the 9 or 10 vectors c0 = at / 15
// on (cyclically: 765 is 51 whole vectors), about a fifth of the 51-point
// transform's outputs.  The 51-point transform therefore runs the other
// way round: the 17 3-point transforms across the parts first, on every
// input (z[k1][j], the parts' inputs (17 i + 3 j) mod 51 combined), then
// for each needed output c = (k1, k2) only its own row of the 17-point
// transform of z[k1]:
//
//   y_c = z_0 + sum_(j=1..8) (r^(j k2) z_j + r^(-j k2) z_(17-j)),
//
// the pairs (z_j, z_(17-j)) interleaved by unpacklo/unpackhi, one
// vpmaddwd per pair by (r^(j k2), r^(-j k2)) in Montgomery form, summed
// exactly in 32 bits and reduced once: 16 products an output instead of
// the 48 per output of the whole transform.  The reduction leaves the lanes
// in the order sigma like the full transform's.  c0 and at are public;
// they pick table rows and offsets, never a value-dependent branch.

// The vectors a window of kWindow coefficients touches: at most
// (14 + kWindow - 1) / 15 + 1 (the window starting at the last lane).
constexpr int kWindowVectors = (kLanes - 1 + kWindow - 1) / kLanes + 1;
static_assert(kWindowVectors == 10 && kWindowVectors <= kVectors);

// The 17-point rows by residue k2: pair j - 1 (j = 1..8) holds (r^(j k2),
// r^(-j k2)) for the root r of t, broadcast to the eight 32-bit lanes.
struct WindowRows {
  alignas(32) int32_t k[17][8][8];  // [k2][j - 1][lane]
};
constexpr WindowRows window_rows(const OddConstants<17> &t) {
  WindowRows w{};
  for (int k2 = 0; k2 < 17; ++k2)
    for (int j = 1; j <= 8; ++j) {
      const int64_t p = modular::power(t.root, j * k2, kQ), m = modular::inverse(p, kQ);
      for (int l = 0; l < 8; ++l) w.k[k2][j - 1][l] = pair32(mont(p).z, mont(m).z);
    }
  return w;
}
inline constexpr WindowRows kInverseRows = window_rows(kInverse17);

// c mod 17 and c mod 3 for the vectors c0 + t of a window (c0 < 51, t <
// 12): a load instead of a division each.
struct Residues {
  uint8_t mod17[kVectors + 12], mod3[kVectors + 12];
};
constexpr Residues residues() {
  Residues r{};
  for (int c = 0; c < kVectors + 12; ++c) {
    r.mod17[c] = uint8_t(c % 17);
    r.mod3[c] = uint8_t(c % 3);
  }
  return r;
}
inline constexpr Residues kResidues = residues();

// The 17 3-point transforms of the inputs v (within X) across the parts:
// z[k1][j] = sum_i r^(i k1) v[(17 i + 3 j) mod 51] for the root r of t3,
// by halving.  A loop, its input offsets from a table (public): rolled,
// the pass is a tenth of its unrolled size for the loop between the jumps
// to fetch.  The offsets count int16, 16 a vector, so that each load takes
// its index as it is (an address scaled by 2).
struct PartOffsets {
  uint16_t in[3][17];
};
constexpr PartOffsets part_offsets() {
  PartOffsets t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 17; ++j) t.in[i][j] = uint16_t(16 * kParts.in[i][j]);
  return t;
}
inline constexpr PartOffsets kPartOffsets = part_offsets();
template <const OddConstants<3> &t3, int32_t X>
SNTRUP_DFT_KERNEL void window_part3(const i16x16 *v, i16x16 (*z)[17]) {
  static_assert(by_halving(3, X));
  static_assert(t3.c[0][0].z == mont(kQ - kHalf).z, "the cosine constant of a 3-point transform is -1/2");
  const int16_t *in = reinterpret_cast<const int16_t *>(v);
  for (int j = 0; j < 17; ++j) {
    const i16x16 x[3] = {load16(in + kPartOffsets.in[0][j]), load16(in + kPartOffsets.in[1][j]),
                         load16(in + kPartOffsets.in[2][j])};
    i16x16 y[3];
    halving3<X>(t3, x, y);
    z[0][j] = y[0];
    z[1][j] = y[1];
    z[2][j] = y[2];
  }
}

// Rows of the 17-point transform of z (inputs within Z): y[o] = z_0 +
// sum_j r^(j k2) z_j, centred, for the row rows[o] (kInverseRows.k[k2]) of
// each of the `outputs` outputs, into y[3 o].  With j outermost the interleaved pair
// stays in a register across the outputs, and the 2 outputs accumulators
// fit with it.
constexpr int64_t window_sum(int32_t z) { return int64_t{16} * z * kMaxConstant; }
constexpr bool window_fits(int32_t z) {
  return window_sum(z) <= kInt32 && int32_t((window_sum(z) + 65535) / 65536) + (kQ + 1) / 2 + z <= kInt16;
}
template <int outputs, int32_t Z>
SNTRUP_DFT_KERNEL void window_rows17(const i16x16 *z, const int32_t (*const *rows)[8], i16x16 *y) {
  // y[3 o]: the outputs of one group are every third vector of the window.
  static_assert(window_fits(Z));
  __m256i lo[outputs], hi[outputs];
  unroll<outputs>([&](auto o) { lo[o] = hi[o] = _mm256_setzero_si256(); });
  unroll<8>([&](auto p) {
    constexpr int j = value_of<decltype(p)> + 1;
    const __m256i l = _mm256_unpacklo_epi16(z[j].v, z[17 - j].v), h = _mm256_unpackhi_epi16(z[j].v, z[17 - j].v);
    unroll<outputs>([&](auto o) {
      const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i *>(rows[o][p]));
      lo[o] = _mm256_add_epi32(lo[o], _mm256_madd_epi16(l, c));
      hi[o] = _mm256_add_epi32(hi[o], _mm256_madd_epi16(h, c));
    });
  });
  const i16x16 z0 = to_sigma(z[0]);
  unroll<outputs>([&](auto o) { y[3 * o] = centre(z0 + reduce32(lo[o], hi[o])); });
}

void inverse_window(int16_t *out, const int16_t *spectrum, int at) {
  i16x16 v[kVectors];
  for (int b = 0; b < kFullBlocks; ++b) inverse_full_block(spectrum + 256 * b, v + 16 * b, b);
  inverse_tail_block(spectrum + kTailSlot, v + 16 * kFullBlocks);
  // Every spectrum slot has been read, so out may be the spectrum.
  i16x16 z[3][17];
  window_part3<kInverse51_3, kInverseTwiddled>(v, z);
  constexpr int32_t Z = odd_bound(3, kInverseTwiddled);

  // The vectors c0 + t, t < count, grouped by t mod 3 (one residue k1 of
  // c per group): 4, 3, 3 outputs or 3, 3, 3; a fourth output by a kernel
  // of one (its pairs formed again), which is less code for the loop
  // between the jumps to fetch than a kernel of four beside the one of
  // three.  Vector c0 + t lies at (c0 + t) mod 51, and its residues mod 3
  // and 17 are those of c0 + t (51 = 3 * 17).
  const int c0 = at / kLanes, count = (at % kLanes + kWindow - 1) / kLanes + 1;
  i16x16 y[kWindowVectors];
  for (int g = 0; g < 3; ++g) {
    const int32_t(*rows[4])[8];
    for (int o = 0; o < 4; ++o) rows[o] = kInverseRows.k[kResidues.mod17[c0 + g + 3 * o]];
    window_rows17<3, Z>(z[kResidues.mod3[c0 + g]], rows, y + g);
    if (count - g > 9) window_rows17<1, Z>(z[kResidues.mod3[c0 + g]], rows + 3, y + g + 9);
  }
  // In order of t: each store's lane 15 is overwritten by the next vector.
  alignas(32) int16_t window[kLanes * kWindowVectors + 16];
  for (int t = 0; t < count; ++t) store16(window + kLanes * t, y[t]);
  for (int i = 0; i < kWindow; i += 16) store16(out + i, load16(window + at % kLanes + i));
}

}  // namespace

extern "C" {
void CRYPTO_NAMESPACE(dft765_forward)(int16_t *spectrum, const int16_t *a, int n) { forward_any<false>(spectrum, a, n); }
void CRYPTO_NAMESPACE(dft765_forward_scaled)(int16_t *spectrum, const int16_t *a, int n) {
  forward_any<true>(spectrum, a, n);
}
void CRYPTO_NAMESPACE(dft765_inverse)(int16_t *a, const int16_t *spectrum) { inverse(a, spectrum); }
void CRYPTO_NAMESPACE(dft765_inverse_window)(int16_t *out, const int16_t *spectrum, int at) {
  inverse_window(out, spectrum, at);
}
}
