// Forward and inverse 512-point NTTs modulo 7681 and 10753 in 16-lane
// vectors: three passes of three radix-2 layers.
//
// Pass 1 works on columns: 16 consecutive columns j in a vector, the eight
// vectors j + 64i at once.  It splits f into its residues modulo x^64 - w^t
// for eight t and twists each by x = w^c y into a polynomial modulo
// y^64 - 1.  Pairs of twisted residues are stored with their 8-lane halves
// exchanged, in the places the pass read, so that a 128-element chunk holds
// two residues side by side, lanes 0-7 the one, lanes 8-15 the other, each
// vector eight consecutive coefficients 8 j1 .. 8 j1 + 7 of both.
//
// Pass 2 is an 8-point transform across the eight vectors of a chunk (over
// j1) followed by the twist of each residue modulo y^8 - W^(8a) (W = w^8)
// into one modulo z^8 - 1; an 8x8 transpose in each 128-bit half then puts
// the coefficient index across the vectors, and pass 3 is the 8-point
// transform across them.  The placement of the residues and the per-lane
// roots of pass 3 give the evaluation order at the boundary.
//
// Bounds below are for q = 10753 (the larger; 7681 stays within them):
// a Montgomery product by a table constant is within 0.083|a| + 5377, a
// Barrett reduction within 5800.
#include "ntt512.h"

#include <cstdint>

#include "common/vector16.h"
#include "ntt_tables.h"
#include "residue_masks.h"

namespace {

using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;
using sntrup::ntt::LaneConstant;
using sntrup::ntt::Tables;
namespace layout = sntrup::ntt;
using sntrup::good::RotatingMasks;

struct Constant {
  i16x16 z, zc;
};

struct Modulus {
  i16x16 q, v;
  explicit Modulus(const int16_t *qdata) : q(load16(qdata + layout::kQ)), v(load16(qdata + layout::kV)) {}
  [[gnu::always_inline]] i16x16 mul(i16x16 a, Constant c) const { return sntrup::montmul(a, c.z, c.zc, q); }
  [[gnu::always_inline]] i16x16 reduce(i16x16 a) const { return sntrup::barrett(a, v, q); }
};

[[gnu::always_inline]] inline Constant lanes(const LaneConstant &c) { return {load16(c.z), load16(c.zc)}; }
// A replicated constant of qdata and its replicated companion.
[[gnu::always_inline]] inline Constant spread(const int16_t *qdata, int value, int companion) {
  return {load16(qdata + value), load16(qdata + companion)};
}
// The 16 twist factors w^(c j), j = 16g..16g+15, of run r.
[[gnu::always_inline]] inline Constant twist_run(const int16_t *qdata, int r, int g) {
  int at = layout::kTwists + 64 * r + 16 * g;
  return {load16(qdata + at), load16(qdata + layout::kCompanions + at)};
}

// Twist runs (entries 256 + 64r) by exponent c: c = 4, -4, 2, -2, 1, 5, -5, -1.
enum Run { kRun4, kRunm4, kRun2, kRunm2, kRun1, kRun5, kRunm5, kRunm1 };
static_assert(layout::kTwistRunExponent[kRun4] == 4 && layout::kTwistRunExponent[kRunm5] == -5 &&
              layout::kTwistRunExponent[kRunm1] == -1);

// The largest magnitude of a Barrett reduction over every int16, for the
// larger prime; the smaller one stays within it.
constexpr int kBarrettRange =
    sntrup::modular::barrett_range(sntrup::modular::barrett_factor(layout::kQ10753), layout::kQ10753);
static_assert(kBarrettRange == 5800 &&
              sntrup::modular::barrett_range(sntrup::modular::barrett_factor(layout::kQ7681), layout::kQ7681) <=
                  kBarrettRange);

// The worst-case magnitudes of the comments below, checked at compile time
// for both primes: a Montgomery product by a centred constant is within
// |a| (q-1)/2 / 2^16 + (q+1)/2, a Barrett reduction within kBarrettRange,
// and every sum must stay below 2^15.
struct Bounds {
  int q;
  static constexpr int kBarrett = kBarrettRange, kInt16 = 32767;
  constexpr int mont(int a) const { return int(int64_t(a) * ((q - 1) / 2) / 65536 + (q + 1) / 2); }
  static constexpr int max(int a, int b) { return a > b ? a : b; }

  // Forward pass 1 from |f| <= 2295: the largest output, or -1 on overflow.
  constexpr int pass1(int f) const {
    int l1 = 2 * f, uu = 2 * l1, dd = l1 + mont(l1);
    int sums[] = {2 * uu, uu + mont(uu), dd + mont(dd)};
    for (int x : sums)
      if (x > kInt16) return -1;
    return max(kBarrett, max(mont(2 * uu), max(mont(uu + mont(uu)), mont(dd + mont(dd)))));
  }
  // The layers of a chunk up to the middle one, from the pass-1 bound: the
  // bound b2 of the values there (each reduced or a product), or -1 when a
  // sum before them leaves int16.  The bounds below build on it.
  constexpr int chunk_first_layers(int in) const {
    int l1 = 2 * in, op = l1 + mont(l1);
    if (2 * l1 > kInt16 || op + mont(op) > kInt16) return -1;
    int r = max(2 * kBarrett, max(kBarrett + mont(2 * l1), op + mont(op)));
    return max(kBarrett, mont(r));
  }
  // The chunk's last layers from b2: sums of a reduced value and a product of
  // 2*b2 or of l1 + mont(l1); -1 when one leaves int16.
  constexpr int chunk_last_layer(int b2) const {
    int l1 = 2 * b2, op = l1 + mont(l1);
    int out = max(2 * kBarrett, max(kBarrett + mont(2 * l1), op + mont(op)));
    return 2 * l1 > kInt16 || out > kInt16 ? -1 : out;
  }
  // Forward passes 2 and 3 of one chunk, from the pass-1 bound.
  constexpr int chunk(int in) const {
    int b2 = chunk_first_layers(in);
    return b2 < 0 ? -1 : chunk_last_layer(b2);
  }
  // The outputs of forward_chunk at offsets 0, 16, 64, 80 of the chunk
  // (ee0 +- ee1 and eo0 +- y), from the pass-1 bound: two reduced values, or
  // a reduced one and a product.
  constexpr int chunk_reduced_rows(int in) const {
    return max(2 * kBarrett, kBarrett + mont(4 * chunk_first_layers(in)));
  }
  // Every output of forward_chunk<true> (op0 and om0 reduced too): the
  // reduced rows, or a reduced value plus a product of op1 or om1.
  constexpr int chunk_all_rows_reduced(int in) const {
    int l1 = 2 * chunk_first_layers(in), op = l1 + mont(l1);
    return max(chunk_reduced_rows(in), kBarrett + mont(op));
  }
  // Inverse passes 3 and 2 of one chunk from |.| <= 5800.
  constexpr int inverse_chunk(int in) const {
    int s = 2 * in, p = mont(2 * in);
    int z = max(s + p + p + p, max(2 * s + mont(2 * s), 2 * kBarrett));
    if (2 * s > kInt16 || z > kInt16) return -1;
    int u = mont(z);
    int e = max(2 * kBarrett, kBarrett + mont(2 * u));
    int o = max(kBarrett, max(2 * mont(2 * u), mont(4 * u)));
    return 4 * u > kInt16 || e + o > kInt16 ? -1 : e + o;
  }
  // Inverse pass 1 from the bound of inverse_chunk.
  constexpr int inverse_columns(int in) const {
    int r = mont(in), u0 = kBarrett + 2 * r, u1 = kBarrett + mont(2 * r);
    int d1 = 2 * mont(2 * r), d2 = mont(4 * r), d3 = mont(2 * mont(2 * r));
    int out = max(u0 + max(kBarrett, d2), u1 + max(d1, d3));
    return kBarrett + r > kInt16 || 4 * r > kInt16 || out > kInt16 ? -1 : out;
  }
};
static_assert(Bounds{10753}.pass1(2295) == 6883 && Bounds{10753}.chunk(6883) > 0);
static_assert(Bounds{7681}.pass1(2295) > 0 && Bounds{7681}.chunk(Bounds{7681}.pass1(2295)) > 0);
// The inverse's outputs stay within 28624, which the product's recombination relies on.
static_assert(Bounds{10753}.inverse_chunk(5800) > 0 && Bounds{10753}.inverse_columns(Bounds{10753}.inverse_chunk(5800)) <= 28624);
static_assert(Bounds{7681}.inverse_chunk(5800) > 0 && Bounds{7681}.inverse_columns(Bounds{7681}.inverse_chunk(5800)) <= 28624);

using sntrup::high_halves;
using sntrup::low_halves;
using sntrup::transpose8;

// Stores two twisted residues of columns 16g..16g+15 into their chunk,
// halves exchanged.  Chunks 0..3 hold the residues for t = 0, 256 | 128, 384
// | 64, 320 | 448, 192 (twists w^(c j), c = 0, 4 | 2, -2 | 1, 5 | -1, -5).
// They go where the pass read its input (rows 2c and 2c + 1 of the columns),
// so the pass works in place: vector 16g of the chunk holds coefficients
// 16g..16g+7 of both residues (j1 = 2g), vector 64 + 16g coefficients
// 16g+8..16g+15 (j1 = 2g + 1).
void store_pair(int16_t *chunk, int g, i16x16 a, i16x16 b) {
  store16(chunk + 16 * g, low_halves(a, b));
  store16(chunk + 64 + 16 * g, high_halves(a, b));
}

// Offset in a chunk of the vector holding coefficients 8 j1 .. 8 j1 + 7.
constexpr int slot_of(int j1) { return 16 * ((j1 >> 1) + 4 * (j1 & 1)); }
static_assert(slot_of(2) == 16 && slot_of(3) == 80);

// Pass 1 after its first layer, on columns 16g..16g+15 of one polynomial:
// u and d are its residues modulo x^256 - 1 and x^256 + 1 (|.| <= 4590).
// out: |.| <= 6883.
[[gnu::always_inline]] inline void forward_columns_after_layer1(int16_t *p, int g, const i16x16 (&u)[4],
                                                                const i16x16 (&d)[4], const int16_t *qd,
                                                                const Modulus &m) {
  const Constant w128 = spread(qd, layout::kW128, layout::kCW128);
  const Constant w64 = spread(qd, layout::kW64, layout::kCW64);
  const Constant wm64 = spread(qd, layout::kWm64, layout::kCWm64);
  // Layer 2: modulo x^128 -+ 1 (|.| <= 9180) and x^128 -+ w^128 (<= 4590 + 5754).
  i16x16 uu0 = u[0] + u[2], uu1 = u[1] + u[3], ud0 = u[0] - u[2], ud1 = u[1] - u[3];
  i16x16 e0 = m.mul(d[2], w128), e1 = m.mul(d[3], w128);
  i16x16 dp0 = d[0] + e0, dp1 = d[1] + e1, dm0 = d[0] - e0, dm1 = d[1] - e1;
  // Layer 3 and the twists.  Sums before a twist stay below 18360 < 2^15;
  // the untwisted t = 0 residue is Barrett-reduced instead.
  i16x16 r0 = m.reduce(uu0 + uu1);
  i16x16 r256 = m.mul(uu0 - uu1, twist_run(qd, kRun4, g));
  i16x16 x = m.mul(ud1, w128);
  i16x16 r128 = m.mul(ud0 + x, twist_run(qd, kRun2, g));
  i16x16 r384 = m.mul(ud0 - x, twist_run(qd, kRunm2, g));
  x = m.mul(dp1, w64);
  i16x16 r64 = m.mul(dp0 + x, twist_run(qd, kRun1, g));
  i16x16 r320 = m.mul(dp0 - x, twist_run(qd, kRun5, g));
  // x^128 + w^128 = x^128 - w^384 splits with the root w^-64.
  x = m.mul(dm1, wm64);
  i16x16 r448 = m.mul(dm0 + x, twist_run(qd, kRunm1, g));
  i16x16 r192 = m.mul(dm0 - x, twist_run(qd, kRunm5, g));
  store_pair(p, g, r0, r256);
  store_pair(p + 128, g, r128, r384);
  store_pair(p + 256, g, r64, r320);
  store_pair(p + 384, g, r448, r192);
}

// Pass 1 on columns 16g..16g+15 of one polynomial.
// in: |f| <= 2295; out: |.| <= 6883.
void forward_columns(int16_t *p, int g, const int16_t *qd, const Modulus &m) {
  i16x16 a[8];
  for (int i = 0; i < 8; ++i) a[i] = load16(p + 16 * g + 64 * i);
  // Layer 1: modulo x^256 - 1 (u) and x^256 + 1 (d); |.| <= 4590.
  i16x16 u[4], d[4];
  for (int i = 0; i < 4; ++i) {
    u[i] = a[i] + a[i + 4];
    d[i] = a[i] - a[i + 4];
  }
  forward_columns_after_layer1(p, g, u, d, qd, m);
}

// Pass 1 on columns 16g..16g+15 of Good's block s of a 768-coefficient
// operand (|.| <= 2881), without laying the block out first.  The operand's
// vector at element 16g + 64k is at low + low_stride * k for k < 4 and at
// col + 64 (k - 4) for k = 4..11 (col = src + 16g + 256; low = src + 16g
// with low_stride 64, or a copy of those four vectors).  For k < 256 the
// block holds src[k] at k if k = s (mod 3), src[k + 512] at k if k = s + 1,
// and src[k + 256] at k + 256 if k = s + 2: in each lane one of the two
// terms of the first layer is zero, so the layer is a choice of src[k],
// src[k + 512], src[k + 256] or its negative (|.| <= 2881), made by blends.
// mask holds the masks of the vector at element 16g; the vector at
// 16g + 64i is 4i vectors on, and 4 = 1 (mod 3).  Every load comes before
// the first store (the stores may overwrite what was read).
template <int s, class Low>
[[gnu::always_inline]] inline void forward_columns_good(int16_t *block, const Low &low0, const int16_t *col, int g,
                                                        RotatingMasks mask, const int16_t *qd, const Modulus &m) {
  i16x16 u[4], d[4];
  for (int i = 0; i < 4; ++i, mask.next()) {
    i16x16 low = sntrup::select(mask.m[(s + 1) % 3], low0(i), load16(col + 64 * (i + 4)));
    i16x16 high = load16(col + 64 * i);
    u[i] = sntrup::select(mask.m[(s + 2) % 3], low, high);
    d[i] = sntrup::select(mask.m[(s + 2) % 3], low, sntrup::broadcast16(0) - high);
  }
  forward_columns_after_layer1(block, g, u, d, qd, m);
}

// Pass 1 on columns 16g..16g+15 of the three blocks of src, straight from it.
[[gnu::always_inline]] inline void forward_columns_good3(int16_t *blocks, const int16_t *src, int g,
                                                         RotatingMasks mask, const int16_t *qd, const Modulus &m) {
  const int16_t *const low0 = src + 16 * g, *const col = low0 + 256;
  const auto low = [low0](int i) { return load16(low0 + 64 * i); };
  forward_columns_good<0>(blocks, low, col, g, mask, qd, m);
  forward_columns_good<1>(blocks + 512, low, col, g, mask, qd, m);
  forward_columns_good<2>(blocks + 1024, low, col, g, mask, qd, m);
}

// The same with src at blocks + 768, the last 768 elements of the blocks
// being written: block 0 writes none of src, block 1 writes (at its
// positions 256..511) src's first four vectors of the column, block 2 the
// other eight.  So the four are read before block 1 is written and kept
// for block 2.
[[gnu::always_inline]] inline void forward_columns_good3_over(int16_t *blocks, int g, RotatingMasks mask,
                                                              const int16_t *qd, const Modulus &m) {
  const int16_t *const low0 = blocks + 768 + 16 * g, *const col = low0 + 256;
  const auto low = [low0](int i) { return load16(low0 + 64 * i); };
  forward_columns_good<0>(blocks, low, col, g, mask, qd, m);
  const i16x16 kept0 = low(0), kept1 = low(1), kept2 = low(2), kept3 = low(3);
  forward_columns_good<1>(blocks + 512, low, col, g, mask, qd, m);
  const auto kept = [&](int i) { return i == 0 ? kept0 : i == 1 ? kept1 : i == 2 ? kept2 : kept3; };
  forward_columns_good<2>(blocks + 1024, kept, col, g, mask, qd, m);
}

// Inverse of forward_columns, times 8.  in: |.| <= 25813; out: |.| <= 28624.
[[gnu::always_inline]] inline void inverse_columns(int16_t *p, int g, const int16_t *qd, const Modulus &m) {
  const Constant wm128 = spread(qd, layout::kWm128, layout::kCWm128);
  const Constant w64 = spread(qd, layout::kW64, layout::kCW64);
  const Constant wm64 = spread(qd, layout::kWm64, layout::kCWm64);
  i16x16 lo[4], hi[4];
  for (int c = 0; c < 4; ++c) {
    i16x16 s0 = load16(p + 128 * c + 16 * g), s1 = load16(p + 128 * c + 64 + 16 * g);
    lo[c] = low_halves(s0, s1);
    hi[c] = high_halves(s0, s1);
  }
  // Untwist: w^(-c j); |.| <= 7494 (the t = 0 residue, Barrett: 5800).
  i16x16 r0 = m.reduce(lo[0]);
  i16x16 r256 = m.mul(hi[0], twist_run(qd, kRunm4, g));
  i16x16 r128 = m.mul(lo[1], twist_run(qd, kRunm2, g));
  i16x16 r384 = m.mul(hi[1], twist_run(qd, kRun2, g));
  i16x16 r64 = m.mul(lo[2], twist_run(qd, kRunm1, g));
  i16x16 r320 = m.mul(hi[2], twist_run(qd, kRunm5, g));
  i16x16 r448 = m.mul(lo[3], twist_run(qd, kRun1, g));
  i16x16 r192 = m.mul(hi[3], twist_run(qd, kRun5, g));
  // Layer 3: (s, d) -> (s + d, (s - d)/zeta).  Sums <= 14988, products <= 6607.
  i16x16 uu0 = m.reduce(r0 + r256), uu1 = m.reduce(r0 - r256);
  i16x16 ud0 = r128 + r384, ud1 = m.mul(r128 - r384, wm128);
  i16x16 dp0 = r64 + r320, dp1 = m.mul(r64 - r320, wm64);
  i16x16 dm0 = r448 + r192, dm1 = m.mul(r448 - r192, w64);
  // Layer 2: u0, u2 <= 20788, u1, u3 <= 12407, d0 (reduced) 5800, d2 <= 7836,
  // d1 <= 13214, d3 <= 6461.
  i16x16 u[4] = {uu0 + ud0, uu1 + ud1, uu0 - ud0, uu1 - ud1};
  i16x16 d[4] = {m.reduce(dp0 + dm0), dp1 + dm1, m.mul(dp0 - dm0, wm128), m.mul(dp1 - dm1, wm128)};
  // Layer 1: |.| <= 28624.
  for (int i = 0; i < 4; ++i) {
    store16(p + 16 * g + 64 * i, u[i] + d[i]);
    store16(p + 16 * g + 64 * (i + 4), u[i] - d[i]);
  }
}

// Passes 2 and 3 on one 128-element chunk.  in: |.| <= 6883; out: |.| <= 29029,
// or within chunk_all_rows_reduced if reduce_all_rows: two more reductions
// before the last layer, which spare the pointwise products six.
template <bool reduce_all_rows>
[[gnu::always_inline]] inline void forward_chunk(int16_t *c, const Tables &t, const Modulus &m) {
  const Constant z1 = lanes(t.zeta1), z2 = lanes(t.zeta2), z3 = lanes(t.zeta3);
  i16x16 x[8];
  for (int j = 0; j < 8; ++j) x[j] = load16(c + slot_of(j));
  {
    // 8-point transform over j1 at the powers of zeta = w^64, layer by layer:
    // z^8 - 1 -> z^4 -+ 1 (|.| <= 13766) -> z^2 -+ 1, z^2 -+ zeta^2.
    i16x16 e[4], o[4];
    for (int i = 0; i < 4; ++i) {
      e[i] = x[i] + x[i + 4];
      o[i] = x[i] - x[i + 4];
    }
    // Sums of sums reach 27532 and are reduced before the last layer adds again.
    i16x16 ee0 = m.reduce(e[0] + e[2]), ee1 = m.reduce(e[1] + e[3]);
    i16x16 eo0 = m.reduce(e[0] - e[2]), eo1 = e[1] - e[3];
    i16x16 y = m.mul(o[2], z2);
    i16x16 op0 = o[0] + y, om0 = o[0] - y;  // <= 20273
    y = m.mul(o[3], z2);
    i16x16 op1 = o[1] + y, om1 = o[1] - y;
    // Residue a (value at zeta^a) lands in vector v with kResidue[v] = a.
    i16x16 r[8];
    r[0] = m.reduce(ee0 + ee1);
    r[4] = ee0 - ee1;                // <= 11600
    y = m.mul(eo1, z2);
    r[2] = eo0 + y;                  // <= 13436
    r[6] = eo0 - y;
    y = m.mul(op1, z1);
    r[1] = op0 + y;                  // <= 27313
    r[5] = op0 - y;
    y = m.mul(om1, z3);
    r[7] = om0 + y;                  // value at zeta^3
    r[3] = om0 - y;                  // at zeta^7
    static_assert(layout::kResidue[3] == 7 && layout::kResidue[7] == 3);
    // Twist: |.| <= 7618 (vector 0 is reduced, 5800).
    x[0] = r[0];
    for (int v = 1; v < 8; ++v) x[v] = m.mul(r[v], lanes(t.twist2[v]));
  }
  transpose8(x);
  // Pass 3: 8-point transform over j0.  Lanes 4-7 and 12-15 take the roots of
  // the negacyclic half in the other order (rho2, rho3p, rho3m).
  i16x16 e[4], o[4];
  for (int i = 0; i < 4; ++i) {
    e[i] = x[i] + x[i + 4];  // <= 15236
    o[i] = x[i] - x[i + 4];
  }
  i16x16 ee0 = m.reduce(e[0] + e[2]), ee1 = m.reduce(e[1] + e[3]);
  i16x16 eo0 = m.reduce(e[0] - e[2]), eo1 = e[1] - e[3];
  const Constant rho2 = lanes(t.rho2);
  i16x16 y = m.mul(o[2], rho2);
  i16x16 op0 = o[0] + y, om0 = o[0] - y;  // <= 21860
  y = m.mul(o[3], rho2);
  i16x16 op1 = o[1] + y, om1 = o[1] - y;
  if (reduce_all_rows) {
    op0 = m.reduce(op0);
    om0 = m.reduce(om0);
  }
  store16(c + 0, ee0 + ee1);
  store16(c + 64, ee0 - ee1);
  y = m.mul(eo1, z2);
  store16(c + 16, eo0 + y);  // <= 13676
  store16(c + 80, eo0 - y);
  y = m.mul(op1, lanes(t.rho3p));
  store16(c + 32, op0 + y);  // <= 29029
  store16(c + 96, op0 - y);
  y = m.mul(om1, lanes(t.rho3m));
  store16(c + 48, om0 + y);
  store16(c + 112, om0 - y);
}

// Inverse of forward_chunk, times 64.  in: |.| <= 5800; out: |.| <= 25813.
[[gnu::always_inline]] inline void inverse_chunk(int16_t *c, const Tables &t, const Modulus &m) {
  i16x16 x[8];
  {
    // Pass 3 inverted.  Layer 3: sums <= 11600, products <= 6329.  The
    // vectors are read pair by pair where they are combined: a plain copy
    // of the chunk into a local array is compiled as a call to memcpy.
    i16x16 sum[4], diff[4];
    for (int j = 0; j < 4; ++j) {
      i16x16 a = load16(c + 16 * j), b = load16(c + 16 * (j + 4));
      sum[j] = a + b;
      diff[j] = a - b;
    }
    i16x16 ee0 = sum[0], ee1 = diff[0];
    i16x16 eo0 = sum[1], eo1 = m.mul(diff[1], lanes(t.izeta2));
    i16x16 op0 = sum[2], op1 = m.mul(diff[2], lanes(t.irho3p));
    i16x16 om0 = sum[3], om1 = m.mul(diff[3], lanes(t.irho3m));
    // Layer 2: the sums of sums (23200) are reduced before layer 1 adds again.
    const Constant irho2 = lanes(t.irho2);
    i16x16 e[4] = {m.reduce(ee0 + eo0), ee1 + eo1, ee0 - eo0, ee1 - eo1};
    i16x16 o[4] = {m.reduce(op0 + om0), op1 + om1, m.mul(op0 - om0, irho2), m.mul(op1 - om1, irho2)};
    // Layer 1: |.| <= 30587.
    for (int i = 0; i < 4; ++i) {
      x[i] = e[i] + o[i];
      x[i + 4] = e[i] - o[i];
    }
  }
  transpose8(x);
  // Untwist every residue (vector 0 by w^0, which reduces it): |.| <= 7886.
  for (int v = 0; v < 8; ++v) x[v] = m.mul(x[v], lanes(t.untwist2[v]));
  // Pass 2 inverted; x[v] holds residue kResidue[v].  Layer 3: sums
  // <= 15772, reduced where layer 2 would add them again.
  i16x16 ee0 = m.reduce(x[0] + x[4]), ee1 = m.reduce(x[0] - x[4]);
  i16x16 eo0 = m.reduce(x[2] + x[6]), eo1 = m.mul(x[2] - x[6], lanes(t.izeta2));
  i16x16 op0 = x[1] + x[5], op1 = m.mul(x[1] - x[5], lanes(t.izeta1));
  i16x16 om0 = x[7] + x[3], om1 = m.mul(x[7] - x[3], lanes(t.izeta3));
  const Constant iz2 = lanes(t.izeta2);
  // Layer 2: e <= 12471, o0 reduced, o2 <= 7965, o1 <= 13342, o3 <= 6472.
  i16x16 e[4] = {ee0 + eo0, ee1 + eo1, ee0 - eo0, ee1 - eo1};
  i16x16 o[4] = {m.reduce(op0 + om0), op1 + om1, m.mul(op0 - om0, iz2), m.mul(op1 - om1, iz2)};
  // Layer 1: |.| <= 25813.
  for (int i = 0; i < 4; ++i) {
    store16(c + slot_of(i), e[i] + o[i]);
    store16(c + slot_of(i + 4), e[i] - o[i]);
  }
}

// ntt512: pass 1 column group by column group over the whole batch, then
// passes 2 and 3 chunk by chunk (4n chunks).
void ntt512(int16_t *f, int n, const Tables &t) {
  const Modulus m(t.qdata);
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < n; ++r) forward_columns(f + 512 * r, g, t.qdata, m);
  for (int c = 0; c < 4 * n; ++c) forward_chunk<false>(f + 128 * c, t, m);
}

// invntt512: the passes in the opposite order with the same chunking.
void invntt512(int16_t *f, int n, const Tables &t) {
  const Modulus m(t.qdata);
  for (int c = 0; c < 4 * n; ++c) inverse_chunk(f + 128 * c, t, m);
  for (int g = 0; g < 4; ++g)
    for (int r = 0; r < n; ++r) inverse_columns(f + 512 * r, g, t.qdata, m);
}

// The products modulo y^3 - 1 at the evaluation points k .. k + 15,
// F_s <- F_s * G_s times 2^-16, from the outputs of forward_chunk<true>
// taken as they are: c_s is S, Barrett-reduced, plus one difference
// product (the bound is checked below), then reduced for the inverse.
// Each right factor gets its companion b q^-1 mod 2^16 where it is used:
// one multiplication, as many instructions as deriving the differences'
// companions from three, but three fewer vectors live, which keeps the
// step within the registers.
[[gnu::always_inline]] inline void multiply_points(int16_t *f, const int16_t *g, const Modulus &m, i16x16 qinv) {
  i16x16 a0 = load16(f), a1 = load16(f + 512), a2 = load16(f + 1024);
  i16x16 b0 = load16(g), b1 = load16(g + 512), b2 = load16(g + 1024);
  auto mul = [&](i16x16 x, i16x16 y) { return sntrup::montmul(x, y, sntrup::mullo(y, qinv), m.q); };
  // S + the cross term of each: c0 = a0b0 + a1b2 + a2b1 and so on, since
  // (a2 - a1)(b1 - b2) = a2b1 + a1b2 - a1b1 - a2b2.
  i16x16 s = m.reduce(mul(a0, b0) + mul(a1, b1) + mul(a2, b2));
  store16(f, m.reduce(s + mul(a2 - a1, b1 - b2)));
  store16(f + 512, m.reduce(s + mul(a1 - a0, b0 - b1)));
  store16(f + 1024, m.reduce(s + mul(a0 - a2, b2 - b0)));
}
// S from three products of factors within a, reduced, plus one product of
// differences within 2a; or -1 on overflow.
constexpr int pointwise(const Bounds &b, int a) {
  auto product = [&b](int x, int y) { return int(int64_t(x) * y / 65536 + (b.q + 1) / 2); };
  int sum = 3 * product(a, a), out = b.kBarrett + product(2 * a, 2 * a);
  return 2 * a > b.kInt16 || sum > b.kInt16 || out > b.kInt16 ? -1 : out;
}
// The product's operands come Barrett-reduced modulo 4591, within
// kOperandBound: the forward passes and the pointwise products stay within
// 2^15 from there.
using sntrup::ntt::kOperandBound;
constexpr bool operands_fit(int q) {
  const Bounds b{q};
  int p1 = b.pass1(kOperandBound);
  return p1 > 0 && b.chunk(p1) > 0 && pointwise(b, b.chunk_all_rows_reduced(p1)) > 0;
}
static_assert(operands_fit(7681) && operands_fit(10753));
static_assert(Bounds{10753}.chunk_all_rows_reduced(Bounds{10753}.pass1(kOperandBound)) <= 13736 &&
              pointwise(Bounds{10753}, 13736) == 22692);

// All 512 points of the three blocks at f and g.
void multiply_blocks(int16_t *f, const int16_t *g, const Modulus &m, i16x16 qinv) {
  for (int k = 0; k < 512; k += 16) multiply_points(f + k, g + k, m, qinv);
}

// The cyclic product modulo q of two 768-coefficient operands f and g
// (|.| <= 2881), as polynomials modulo x^1536 - 1, times 2^-7 (2^9 from the
// inverse, 2^-16 from the pointwise products), left in Good's blocks at
// area[0..1535]; area holds six blocks, f's three then g's.
//
// f may lie in g's half, area[1536..3071]: column group grp of pass 1
// reads only the operands' positions = 16 grp (mod 64) and writes only the
// positions of each block = 16 grp (mod 64); f's blocks are done before
// g's in each group, so what g's blocks overwrite of f has been read.  With
// g_in_area, g is at area[2304..3071] (and g is null), f in
// area[1536..2303] or outside the area.
template <bool g_in_area>
void cyclic_product(int16_t *area, const int16_t *f, const int16_t *g, const Tables &t, int32_t q) {
  const Modulus m(t.qdata);
  // Pass 1 of the six blocks straight from the operands, then passes 2
  // and 3 over the 24 chunks, as ntt512 does.
  RotatingMasks mask;
  for (int grp = 0; grp < 4; ++grp, mask.next()) {
    forward_columns_good3(area, f, grp, mask, t.qdata, m);
    if constexpr (g_in_area)
      forward_columns_good3_over(area + 1536, grp, mask, t.qdata, m);
    else
      forward_columns_good3(area + 1536, g, grp, mask, t.qdata, m);
  }
  for (int c = 0; c < 24; ++c) forward_chunk<true>(area + 128 * c, t, m);
  multiply_blocks(area, area + 1536, m, sntrup::broadcast16(sntrup::modular::qinv16(q)));
  invntt512(area, 3, t);
}

}  // namespace

extern "C" void CRYPTO_NAMESPACE(cyclic_product_7681)(int16_t *area, const int16_t *f, const int16_t *g) {
  cyclic_product<false>(area, f, g, layout::kTables7681, layout::kQ7681);
}
extern "C" void CRYPTO_NAMESPACE(cyclic_product_10753)(int16_t *area, const int16_t *f, const int16_t *g) {
  cyclic_product<false>(area, f, g, layout::kTables10753, layout::kQ10753);
}
extern "C" void CRYPTO_NAMESPACE(cyclic_product_in_area_7681)(int16_t *area, const int16_t *f) {
  cyclic_product<true>(area, f, nullptr, layout::kTables7681, layout::kQ7681);
}
extern "C" void CRYPTO_NAMESPACE(cyclic_product_in_area_10753)(int16_t *area, const int16_t *f) {
  cyclic_product<true>(area, f, nullptr, layout::kTables10753, layout::kQ10753);
}

extern "C" void CRYPTO_NAMESPACE(ntt512_7681)(int16_t *f, int n) { ntt512(f, n, layout::kTables7681); }
extern "C" void CRYPTO_NAMESPACE(ntt512_10753)(int16_t *f, int n) { ntt512(f, n, layout::kTables10753); }
extern "C" void CRYPTO_NAMESPACE(invntt512_7681)(int16_t *f, int n) { invntt512(f, n, layout::kTables7681); }
extern "C" void CRYPTO_NAMESPACE(invntt512_10753)(int16_t *f, int n) { invntt512(f, n, layout::kTables10753); }
