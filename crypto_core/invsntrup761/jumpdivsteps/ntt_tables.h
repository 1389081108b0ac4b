// Constant tables of the reciprocal's transforms, computed at compile time
// from the prime, a root of unity and the evaluation order.
//
// Both transforms end in the same chunk kernel: eight vectors of 16 lanes
// (a residue modulo y^128 - c) go through seven radix-2 layers.  Layers run
// across the vectors only (a pair of vectors differing in one index bit);
// between them a half exchange (index bit <-> lane bit 3), a transpose
// within 128-bit halves (index bits <-> lane bits 0-2) and, for the 768
// transform, an exchange of index bit 2 with lane bit 0 move the remaining
// coefficient bits into the vector index and the finished output bits into
// the places of the evaluation order.  The two transforms differ only in
// that data movement (ChunkShape) and in the order; the twiddle of every
// butterfly is derived from them: the butterfly that splits a residue
// modulo y^(2m) - r^2 into y^m -+ r takes r = w^(m E(k)), k the final
// position of its lower output.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_TABLES_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_TABLES_H

#include <cstdint>

#include "common/modular.h"
#include "common/twiddles.h"

namespace sntrup::recip {

using sntrup::LaneConstant;

// sig(x, y) = x + 2y - 4xy: 0, 1, 2, -1 for (x, y) = (0,0), (1,0), (0,1), (1,1).
constexpr int sig(int x, int y) { return x + 2 * y - 4 * x * y; }
constexpr int bit(int k, int i) { return (k >> i) & 1; }

// Output k of the 512-point transform is a(w^E(k)).
constexpr int order512(int k) {
  int e = sig(bit(k, 8), bit(k, 7)) + 4 * sig(bit(k, 1), bit(k, 0)) + 16 * sig(bit(k, 3), bit(k, 2)) +
          64 * bit(k, 5) + 128 * bit(k, 4) + 256 * bit(k, 6);
  return ((e % 512) + 512) % 512;
}
// Output k of each third of the 768-point transform (a 256-point transform
// with root w^3) is at (w^3)^F(k).
constexpr int order256(int k) {
  int f = sig(bit(k, 7), bit(k, 6)) + 4 * sig(bit(k, 3), bit(k, 2)) + 16 * sig(bit(k, 1), bit(k, 0)) +
          64 * bit(k, 5) + 128 * bit(k, 4);
  return ((f % 256) + 256) % 256;
}
// Output 256 j + k of the 768-point transform is a(w^(3 F(k) + j)).
constexpr int order768(int i) { return (3 * order256(i & 255) + (i >> 8)) % 768; }

static_assert(order512(0) == 0 && order512(256) == 1 && order512(128) == 2 && order512(384) == 511);
static_assert(order512(1) == 8 && order512(2) == 4 && order512(3) == 508 && order512(16) == 128);

// The data movement of the chunk kernel.  Layers 0-2 run on index bits 2,
// 1, 0; then index bit swap_bit is exchanged with lane bit 3 and layer 3
// runs on it; the vectors are transposed in the order transpose_from
// (y[p] = r[transpose_from[p]], afterwards r = y transposed) and layers 4-6
// run on index bits 2, 1, 0; with exchange_lane0 index bit 2 is then
// exchanged with lane bit 0; vector i is stored as vector store_at[i] of
// the chunk.
struct ChunkShape {
  int swap_bit;
  int transpose_from[8];
  bool exchange_lane0;
  int store_at[8];
};
constexpr int kChunkLayers = 7;
constexpr int kLayerBit[kChunkLayers] = {2, 1, 0, -1, 2, 1, 0};  // -1: swap_bit
constexpr int layer_bit(const ChunkShape &s, int layer) { return kLayerBit[layer] < 0 ? s.swap_bit : kLayerBit[layer]; }

// The 512-point quarters: the layers give output bits b1, b0, b3 | b2 | b5,
// b4, b6 of the quarter; b3 goes to lane bit 3, the transpose puts b2, b1,
// b0 into lane bits 2, 1, 0, and vectors (b5 b4 b6) are stored at b6 b5 b4.
constexpr ChunkShape kShape512 = {0, {0, 2, 4, 6, 1, 3, 5, 7}, false, {0, 4, 1, 5, 2, 6, 3, 7}};
// The 256-point thirds of the 768-point transform, after their first layer:
// output bits b6, b3, b2 | b1 | b0, b5, b4 of each half; b3 to lane bit 3,
// b2, b1, b6 to lane bits 2, 1, 0, then b0 and b6 exchanged.
constexpr ChunkShape kShape768 = {1, {0, 4, 2, 6, 1, 5, 3, 7}, true, {0, 1, 2, 3, 4, 5, 6, 7}};

// Position labels of a chunk, moved as the kernel moves the vectors.
struct Slots {
  int s[8][16];
};

constexpr Slots exchange_lane3(Slots a, int b) {
  Slots r = a;
  for (int i = 0; i < 8; ++i) {
    if (i >> b & 1) continue;
    int j = i | 1 << b;
    for (int l = 0; l < 8; ++l) {
      r.s[i][l] = a.s[i][l];
      r.s[i][l + 8] = a.s[j][l];
      r.s[j][l] = a.s[i][l + 8];
      r.s[j][l + 8] = a.s[j][l + 8];
    }
  }
  return r;
}
constexpr Slots transpose_in_order(Slots a, const int (&from)[8]) {
  Slots y{}, r{};
  for (int p = 0; p < 8; ++p)
    for (int l = 0; l < 16; ++l) y.s[p][l] = a.s[from[p]][l];
  for (int row = 0; row < 8; ++row)
    for (int l = 0; l < 16; ++l) r.s[l & 7][(l & 8) | row] = y.s[row][l];
  return r;
}
constexpr Slots exchange_lane0(Slots a) {
  Slots r = a;
  for (int i = 0; i < 4; ++i)
    for (int l = 0; l < 16; l += 2) {
      r.s[i][l] = a.s[i][l];
      r.s[i][l + 1] = a.s[i + 4][l];
      r.s[i + 4][l] = a.s[i][l + 1];
      r.s[i + 4][l + 1] = a.s[i + 4][l + 1];
    }
  return r;
}

// Final position in the chunk (0..127) of the value at vector i, lane l
// when layer `layer` has just run, as final[16 i + l].
struct Positions {
  int at[128];
};
constexpr Positions final_positions(const ChunkShape &shape, int layer) {
  Slots a{};
  for (int i = 0; i < 8; ++i)
    for (int l = 0; l < 16; ++l) a.s[i][l] = 16 * i + l;
  if (layer < 3) a = exchange_lane3(a, shape.swap_bit);
  if (layer < 4) a = transpose_in_order(a, shape.transpose_from);
  if (shape.exchange_lane0) a = exchange_lane0(a);
  Positions p{};
  for (int i = 0; i < 8; ++i)
    for (int l = 0; l < 16; ++l) p.at[a.s[i][l]] = 16 * shape.store_at[i] + l;
  return p;
}

// The lower vector of pair p (0..3) of a layer on index bit b.
constexpr int pair_lower(int p, int b) { return ((p >> b) << (b + 1)) | (p & ((1 << b) - 1)); }

// Twiddles of one chunk, per layer and pair; inverse ones are w^-e.
struct ChunkTwiddles {
  LaneConstant layer[kChunkLayers][4];
};

// The prime, its root w of order n and the arithmetic constants.
struct Prime {
  int32_t p, w, n;
  int32_t barrett_bias;  // lowers the Barrett factor m below round(2^31/(p s))
};

// The twiddles of the chunk at positions base..base+127 of a transform of
// length 128 * len_chunks with root w^root_power and order `order`, or
// forward = false for the inverse.  consistent is false if some butterfly's
// upper output is not at -r: the order is then not one of this kernel.
struct ChunkResult {
  ChunkTwiddles t;
  bool consistent;
};
template <int (*order)(int)>
constexpr ChunkResult chunk_twiddles(const ChunkShape &shape, const Prime &pr, int root_power, int base, bool forward) {
  ChunkResult r{{}, true};
  const int len = pr.n / root_power;  // order of the root w^root_power
  for (int layer = 0; layer < kChunkLayers; ++layer) {
    const Positions pos = final_positions(shape, layer);
    const int b = layer_bit(shape, layer), m = 64 >> layer;
    for (int p = 0; p < 4; ++p) {
      int i = pair_lower(p, b), j = i | 1 << b;
      int64_t e[16] = {};
      for (int l = 0; l < 16; ++l) {
        int64_t lo = int64_t(m) * order(base + pos.at[16 * i + l]) % len;
        int64_t hi = int64_t(m) * order(base + pos.at[16 * j + l]) % len;
        // w^(m hi) = -w^(m lo): the exponents differ by half the root's order.
        if (((hi - lo) % len + len) % len != len / 2) r.consistent = false;
        e[l] = root_power * (forward ? lo : -lo);
      }
      r.t.layer[layer][p] = twiddle_lanes(e, pr.p, pr.w, pr.n);
    }
  }
  return r;
}

// The constants every kernel of one prime loads: q, q^-1 mod 2^16 and the
// Barrett pair m, s, sixteen times each.
struct alignas(32) Arithmetic {
  int16_t q[16], qinv[16], m[16], s[16];
};
constexpr Arithmetic arithmetic(const Prime &pr) {
  Arithmetic a{};
  for (int l = 0; l < 16; ++l) {
    a.q[l] = int16_t(pr.p);
    a.qinv[l] = modular::qinv16(pr.p);
    a.m[l] = int16_t(modular::barrett2_factor(pr.p, pr.barrett_bias));
    a.s[l] = int16_t(modular::barrett2_shift(pr.p));
  }
  return a;
}

// The forward and inverse twiddles of `chunks` consecutive chunks; false
// if one is inconsistent.
template <int (*order)(int), int chunks>
constexpr bool fill_chunks(ChunkTwiddles (&forward)[chunks], ChunkTwiddles (&inverse)[chunks], const ChunkShape &shape,
                           const Prime &pr, int root_power) {
  bool ok = true;
  for (int c = 0; c < chunks; ++c) {
    auto fw = chunk_twiddles<order>(shape, pr, root_power, 128 * c, true);
    auto iv = chunk_twiddles<order>(shape, pr, root_power, 128 * c, false);
    forward[c] = fw.t;
    inverse[c] = iv.t;
    ok = ok && fw.consistent && iv.consistent;
  }
  return ok;
}

// qdata of the 512-point transforms.  Pass 1 splits x^512 - 1 (upper half
// zero) into the four residues modulo x^128 - 1, x^128 + 1, x^128 - w^128,
// x^128 + w^128 with w128; the inverse ends with the scale 1/512 (times
// extra, for the product layer) and w^-128/512.
struct alignas(32) Tables512 {
  Arithmetic a;
  LaneConstant w128, inv_scale, inv_scale_w128;
  ChunkTwiddles forward[4], inverse[4];
  bool consistent;
};
constexpr Tables512 make_tables512(const Prime &pr) {
  Tables512 t{};
  t.a = arithmetic(pr);
  t.w128 = uniform_lanes(modular::power(pr.w, 128, pr.p), pr.p);
  int64_t n_inv = modular::inverse(512, pr.p);
  t.inv_scale = uniform_lanes(n_inv, pr.p);
  t.inv_scale_w128 = uniform_lanes(n_inv * modular::power(pr.w, 512 - 128, pr.p), pr.p);
  t.consistent = fill_chunks<order512>(t.forward, t.inverse, kShape512, pr, 1);
  return t;
}

// qdata of the 768-point transforms: the cube root rho = w^256 and the
// position twiddles w^i, w^2i (i = 0..255) of the radix-3 pass, their
// inverses, and the chunk twiddles of the two halves of each third.
// With them the product layer's factor f (crt_factor768): the inverse
// pass scaled by f, fy0 = f and fpos = f w^-ji.
struct alignas(32) Tables768 {
  Arithmetic a;
  LaneConstant rho, irho;
  LaneConstant pos1[16], pos2[16], ipos1[16], ipos2[16];
  LaneConstant fy0, fpos1[16], fpos2[16];
  ChunkTwiddles forward[2], inverse[2];
  bool consistent;
};
// The product of the 768-point set's primes, and the factor that takes an
// inverse transform of products (times 2^-16 from the pointwise products,
// 768 from the unnormalised inverse) to the residue times (M/p)^-1 that
// the reconstruction wants: f = (M/p)^-1 2^16 / 768 mod p.
constexpr int64_t kM768 = int64_t{769} * 7681 * 10753;
constexpr int64_t crt_factor768(int32_t p) {
  return modular::inverse(kM768 / p % p, p) * 65536 % p * modular::inverse(768, p) % p;
}

constexpr Tables768 make_tables768(const Prime &pr) {
  Tables768 t{};
  const int64_t f = crt_factor768(pr.p);
  t.fy0 = uniform_lanes(f, pr.p);
  t.a = arithmetic(pr);
  t.rho = uniform_lanes(modular::power(pr.w, 256, pr.p), pr.p);
  t.irho = uniform_lanes(modular::power(pr.w, 512, pr.p), pr.p);
  for (int v = 0; v < 16; ++v) {
    int64_t e1[16] = {}, e2[16] = {}, i1[16] = {}, i2[16] = {};
    for (int l = 0; l < 16; ++l) {
      int i = 16 * v + l;
      e1[l] = i, e2[l] = 2 * i, i1[l] = -i, i2[l] = -2 * i;
    }
    t.pos1[v] = twiddle_lanes(e1, pr.p, pr.w, 768);
    t.pos2[v] = twiddle_lanes(e2, pr.p, pr.w, 768);
    t.ipos1[v] = twiddle_lanes(i1, pr.p, pr.w, 768);
    t.ipos2[v] = twiddle_lanes(i2, pr.p, pr.w, 768);
    int64_t f1[16] = {}, f2[16] = {};
    for (int l = 0; l < 16; ++l) {
      f1[l] = f * modular::power(pr.w, 768 - (16 * v + l), pr.p) % pr.p;
      f2[l] = f * modular::power(pr.w, (768 - 2 * (16 * v + l)) % 768, pr.p) % pr.p;
    }
    t.fpos1[v] = montgomery_lanes(f1, pr.p);
    t.fpos2[v] = montgomery_lanes(f2, pr.p);
  }
  // The two halves of a third, the same in every third (root w^3).
  t.consistent = fill_chunks<order256>(t.forward, t.inverse, kShape768, pr, 3);
  return t;
}

// The primes with their roots (order 512, resp. 768).
constexpr Prime kP512_7681 = {7681, 7146, 512, 1}, kP512_10753 = {10753, 4894, 512, 1},
                kP512_12289 = {12289, 2401, 512, 1};
constexpr Prime kP768_769 = {769, 11, 768, 0}, kP768_7681 = {7681, 169, 768, 0}, kP768_10753 = {10753, 676, 768, 0};

static_assert(modular::order(7146, 7681) == 512 && modular::order(4894, 10753) == 512 &&
              modular::order(2401, 12289) == 512);
static_assert(modular::order(11, 769) == 768 && modular::order(169, 7681) == 768 && modular::order(676, 10753) == 768);
static_assert(modular::qinv16(769) == -767 && modular::qinv16(7681) == -7679 && modular::qinv16(10753) == -10751 &&
              modular::qinv16(12289) == -12287);
// Barrett pairs (m, s): (17473, 16), (24963, 8), (21843, 8) in the 512-point
// tables; (21817, 128), (17474, 16), (24964, 8) in the 768-point tables.
static_assert(modular::barrett2_factor(7681, 1) == 17473 && modular::barrett2_shift(7681) == 16);
static_assert(modular::barrett2_factor(10753, 1) == 24963 && modular::barrett2_shift(10753) == 8);
static_assert(modular::barrett2_factor(12289, 1) == 21843 && modular::barrett2_shift(12289) == 8);
static_assert(modular::barrett2_factor(769) == 21817 && modular::barrett2_shift(769) == 128);
static_assert(modular::barrett2_factor(7681) == 17474 && modular::barrett2_factor(10753) == 24964);

// The tables (internal to each unit that includes this header).
constexpr Tables512 qdata512_7681 = make_tables512(kP512_7681);
constexpr Tables512 qdata512_10753 = make_tables512(kP512_10753);
constexpr Tables512 qdata512_12289 = make_tables512(kP512_12289);
constexpr Tables768 qdata768_769 = make_tables768(kP768_769);
constexpr Tables768 qdata768_7681 = make_tables768(kP768_7681);
constexpr Tables768 qdata768_10753 = make_tables768(kP768_10753);
static_assert(qdata512_7681.consistent && qdata512_10753.consistent && qdata512_12289.consistent);
static_assert(qdata768_769.consistent && qdata768_7681.consistent && qdata768_10753.consistent);

}  // namespace sntrup::recip

#endif
