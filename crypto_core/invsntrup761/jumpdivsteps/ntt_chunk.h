// The chunk kernel of the reciprocal's transforms (ntt_tables.h): seven
// radix-2 layers on eight vectors held in registers, forward (Cooley-Tukey)
// and inverse (Gentleman-Sande, times 128), with the data movement of a
// ChunkShape.  Where a Barrett reduction goes is decided at compile time
// by a bound model (Plan): a layer reduces exactly the vectors whose sum
// would otherwise leave its limit.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_CHUNK_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_NTT_CHUNK_H

#include <cstdint>

#include "common/modular.h"
#include "common/vector16.h"
#include "ntt_tables.h"

namespace sntrup::recip {

constexpr int kInt16 = 32767;

// Bounds of the lane arithmetic of one prime.
struct Bounds {
  int32_t p, barrett;  // barrett: the largest magnitude barrett2 leaves
  // A Montgomery product by a centred table constant.
  constexpr int32_t mul(int32_t a) const { return modular::montgomery_bound(a, (p - 1) / 2, p); }
};
constexpr Bounds bounds(const Prime &pr) {
  return {pr.p, modular::barrett2_range(modular::barrett2_factor(pr.p, pr.barrett_bias), modular::barrett2_shift(pr.p),
                                        pr.p)};
}

// Per layer, the vectors reduced before it (bit i: vector i); out is the
// largest output magnitude, ok false when a limit cannot be kept.
struct Plan {
  uint8_t reduce[kChunkLayers];
  int32_t out;
  bool ok;
};

// Forward: (a, b) -> (a + t, a - t), t = b w; a is reduced when |a| + |t|
// would exceed 2^15 - 1 (out_limit in the last layer).  The data movement
// between layers is taken to mix the bounds of all vectors.
constexpr Plan forward_plan(const ChunkShape &shape, const Bounds &b, int32_t in, int32_t out_limit) {
  Plan plan{{}, 0, true};
  int32_t x[8];
  for (auto &v : x) v = in;
  for (int layer = 0; layer < kChunkLayers; ++layer) {
    if (layer == 3 || layer == 4) {
      int32_t m = 0;
      for (int32_t v : x) m = v > m ? v : m;
      for (auto &v : x) v = m;
    }
    const int bt = layer_bit(shape, layer);
    const int32_t limit = layer == kChunkLayers - 1 ? out_limit : kInt16;
    for (int p = 0; p < 4; ++p) {
      int i = pair_lower(p, bt), j = i | 1 << bt;
      int32_t t = b.mul(x[j]);
      if (x[i] + t > limit) {
        plan.reduce[layer] = uint8_t(plan.reduce[layer] | 1 << i);
        x[i] = b.barrett;
      }
      if (x[i] + t > limit) plan.ok = false;
      x[i] = x[j] = x[i] + t;
    }
  }
  for (int32_t v : x) plan.out = v > plan.out ? v : plan.out;
  return plan;
}

// Inverse, the layers in reverse order: (s, d) -> (s + d, (s - d) w^-1).
// Before a layer the larger of s, d (then the other) is reduced while
// |s| + |d| exceeds 2^15 - 1 (out_limit in the last layer); reduce[layer]
// has the bits of both.
constexpr Plan inverse_plan(const ChunkShape &shape, const Bounds &b, int32_t in, int32_t out_limit) {
  Plan plan{{}, 0, true};
  int32_t x[8];
  for (auto &v : x) v = in;
  for (int layer = kChunkLayers - 1; layer >= 0; --layer) {
    const int bt = layer_bit(shape, layer);
    const int32_t limit = layer == 0 ? out_limit : kInt16;
    for (int p = 0; p < 4; ++p) {
      int i = pair_lower(p, bt), j = i | 1 << bt;
      for (int k = 0; k < 2 && x[i] + x[j] > limit; ++k) {
        int r = x[i] >= x[j] ? i : j;
        if (plan.reduce[layer] >> r & 1) r = i + j - r;
        plan.reduce[layer] = uint8_t(plan.reduce[layer] | 1 << r);
        x[r] = b.barrett;
      }
      if (x[i] + x[j] > limit) plan.ok = false;
      int32_t s = x[i] + x[j];
      x[i] = s;
      x[j] = b.mul(s);
    }
    if (layer == 3 || layer == 4) {
      int32_t m = 0;
      for (int32_t v : x) m = v > m ? v : m;
      for (auto &v : x) v = m;
    }
  }
  for (int32_t v : x) plan.out = v > plan.out ? v : plan.out;
  return plan;
}

struct Constant {
  i16x16 z, zc;
};
[[gnu::always_inline]] inline Constant lanes(const LaneConstant &c) { return {load16(c.z), load16(c.zc)}; }

// The lane arithmetic of one prime.
struct Arith {
  i16x16 q, qinv, m, s;
  explicit Arith(const Arithmetic &a) : q(load16(a.q)), qinv(load16(a.qinv)), m(load16(a.m)), s(load16(a.s)) {}
  [[gnu::always_inline]] i16x16 mul(i16x16 a, Constant c) const { return montmul(a, c.z, c.zc, q); }
  [[gnu::always_inline]] i16x16 mul(i16x16 a, const LaneConstant &c) const { return mul(a, lanes(c)); }
  // a b 2^-16 for two variable factors.
  [[gnu::always_inline]] i16x16 mul_values(i16x16 a, i16x16 b) const {
    return mulhi(a, b) - mulhi(mullo(mullo(a, b), qinv), q);
  }
  [[gnu::always_inline]] i16x16 reduce(i16x16 a) const { return barrett2(a, m, s, q); }
};

// out[i] = a[i] b[i] 2^-16 modulo p for n values (n a multiple of 16); out
// may be a or b.  |out| <= |a b|/2^16 + (p+1)/2.
[[gnu::always_inline]] inline void elementwise_product(int16_t *out, const int16_t *a, const int16_t *b, int n,
                                                       const Arith &m) {
  for (int i = 0; i < n; i += 16) store16(out + i, m.mul_values(load16(a + i), load16(b + i)));
}

template <int b, unsigned reduce>
[[gnu::always_inline]] inline void forward_layer(i16x16 (&r)[8], const LaneConstant (&tw)[4], const Arith &m) {
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    const int i = pair_lower(p, b), j = i | 1 << b;
    if (reduce >> i & 1) r[i] = m.reduce(r[i]);
    i16x16 t = m.mul(r[j], tw[p]);
    r[j] = r[i] - t;
    r[i] = r[i] + t;
  }
}

template <int b, unsigned reduce>
[[gnu::always_inline]] inline void inverse_layer(i16x16 (&r)[8], const LaneConstant (&tw)[4], const Arith &m) {
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    const int i = pair_lower(p, b), j = i | 1 << b;
    if (reduce >> i & 1) r[i] = m.reduce(r[i]);
    if (reduce >> j & 1) r[j] = m.reduce(r[j]);
    i16x16 d = r[i] - r[j];
    r[i] = r[i] + r[j];
    r[j] = m.mul(d, tw[p]);
  }
}

template <int b>
[[gnu::always_inline]] inline void exchange_lane3(i16x16 (&r)[8]) {
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    const int i = pair_lower(p, b), j = i | 1 << b;
    i16x16 lo = low_halves(r[i], r[j]), hi = high_halves(r[i], r[j]);
    r[i] = lo;
    r[j] = hi;
  }
}

template <const ChunkShape &shape>
[[gnu::always_inline]] inline void transpose_shaped(i16x16 (&r)[8]) {
  i16x16 y[8];
  for (int p = 0; p < 8; ++p) y[p] = r[shape.transpose_from[p]];
  transpose8(y);
  for (int p = 0; p < 8; ++p) r[p] = y[p];
}
template <const ChunkShape &shape>
[[gnu::always_inline]] inline void untranspose_shaped(i16x16 (&r)[8]) {
  i16x16 y[8];
  for (int p = 0; p < 8; ++p) y[p] = r[p];
  transpose8(y);
  for (int p = 0; p < 8; ++p) r[shape.transpose_from[p]] = y[p];
}

// The forward chunk on the 128 values at c (in place), for K chunks at
// once (c[k] with twiddles tw[k]): their layers interleaved, so that the
// chains of one chunk's products overlap the other's.  Bounds: within the
// plan's input on entry, plan.out on exit.
template <const ChunkShape &shape, const Plan &plan, int K>
[[gnu::always_inline]] inline void forward_chunks(int16_t *const (&c)[K], const ChunkTwiddles *const (&tw)[K],
                                                  const Arith &m) {
  static_assert(plan.ok);
  i16x16 r[K][8];
  for (int k = 0; k < K; ++k)
    for (int i = 0; i < 8; ++i) r[k][i] = load16(c[k] + 16 * i);
  for (int k = 0; k < K; ++k) forward_layer<2, plan.reduce[0]>(r[k], tw[k]->layer[0], m);
  for (int k = 0; k < K; ++k) forward_layer<1, plan.reduce[1]>(r[k], tw[k]->layer[1], m);
  for (int k = 0; k < K; ++k) forward_layer<0, plan.reduce[2]>(r[k], tw[k]->layer[2], m);
  for (int k = 0; k < K; ++k) {
    exchange_lane3<shape.swap_bit>(r[k]);
    forward_layer<shape.swap_bit, plan.reduce[3]>(r[k], tw[k]->layer[3], m);
  }
  for (int k = 0; k < K; ++k) {
    transpose_shaped<shape>(r[k]);
    forward_layer<2, plan.reduce[4]>(r[k], tw[k]->layer[4], m);
  }
  for (int k = 0; k < K; ++k) forward_layer<1, plan.reduce[5]>(r[k], tw[k]->layer[5], m);
  for (int k = 0; k < K; ++k) forward_layer<0, plan.reduce[6]>(r[k], tw[k]->layer[6], m);
  for (int k = 0; k < K; ++k) {
    if constexpr (shape.exchange_lane0)
      for (int i = 0; i < 4; ++i) exchange_lane0(r[k][i], r[k][i + 4]);
    for (int i = 0; i < 8; ++i) store16(c[k] + 16 * shape.store_at[i], r[k][i]);
  }
}

// The inverse chunk: 128 times the inverse of forward_chunk, from the
// chunks at src[k] into those at c[k] (src may be c), K at once.
template <const ChunkShape &shape, const Plan &plan, int K>
[[gnu::always_inline]] inline void inverse_chunks(int16_t *const (&c)[K], const int16_t *const (&src)[K],
                                                  const ChunkTwiddles *const (&tw)[K], const Arith &m) {
  static_assert(plan.ok);
  i16x16 r[K][8];
  for (int k = 0; k < K; ++k) {
    for (int i = 0; i < 8; ++i) r[k][i] = load16(src[k] + 16 * shape.store_at[i]);
    if constexpr (shape.exchange_lane0)
      for (int i = 0; i < 4; ++i) exchange_lane0(r[k][i], r[k][i + 4]);
  }
  for (int k = 0; k < K; ++k) inverse_layer<0, plan.reduce[6]>(r[k], tw[k]->layer[6], m);
  for (int k = 0; k < K; ++k) inverse_layer<1, plan.reduce[5]>(r[k], tw[k]->layer[5], m);
  for (int k = 0; k < K; ++k) {
    inverse_layer<2, plan.reduce[4]>(r[k], tw[k]->layer[4], m);
    untranspose_shaped<shape>(r[k]);
  }
  for (int k = 0; k < K; ++k) {
    inverse_layer<shape.swap_bit, plan.reduce[3]>(r[k], tw[k]->layer[3], m);
    exchange_lane3<shape.swap_bit>(r[k]);
  }
  for (int k = 0; k < K; ++k) inverse_layer<0, plan.reduce[2]>(r[k], tw[k]->layer[2], m);
  for (int k = 0; k < K; ++k) inverse_layer<1, plan.reduce[1]>(r[k], tw[k]->layer[1], m);
  for (int k = 0; k < K; ++k) inverse_layer<2, plan.reduce[0]>(r[k], tw[k]->layer[0], m);
  for (int k = 0; k < K; ++k)
    for (int i = 0; i < 8; ++i) store16(c[k] + 16 * i, r[k][i]);
}

}  // namespace sntrup::recip

#endif
