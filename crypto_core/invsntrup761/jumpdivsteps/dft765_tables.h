// Constant tables of the 765-point transform modulo 4591, derived at compile
// time from the prime and the smallest generator of its unit group.
//
// The transform is a Cooley-Tukey split 765 = 15 * 51: input n = l + 15 v
// (l < 15 the lane, v < 51 the vector: vector v holds coefficients
// 15 v .. 15 v + 14), output k = c + 51 r (c < 51, r < 15):
//
//   X[c + 51 r] = sum_l w15^(l r) w^(l c) sum_v w51^(v c) a[l + 15 v]
//
// with w15 = w^51 and w51 = w^15.  Stage 1 is the 51-point transform across
// the vectors in every lane, stage 2 (after the twiddles w^(l c)) the
// 15-point transform across the lanes.  Both small transforms are
// Good-Thomas splits into coprime factors (51 = 3 * 17, 15 = 3 * 5), which
// need no twiddles: for N = N1 N2 input n = (N2 i + N1 j) mod N and output
// k (k = k1 mod N1, k = k2 mod N2) give
//
//   X[k] = sum_i (r^N2)^(i k1) sum_j (r^N1)^(j k2) x[(N2 i + N1 j) mod N]
//
// for a root r of order N.  The odd transforms at the bottom take the
// symmetric form: with s_j = x_j + x_-j and d_j = x_j - x_-j,
// y_(+-k) = x_0 + sum_j C_jk s_j +- sum_j S_jk d_j, C = (r^jk + r^-jk) / 2
// and S = (r^jk - r^-jk) / 2.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_DFT765_TABLES_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_DFT765_TABLES_H

#include <cstdint>

#include "common/modular.h"
#include "dft765.h"

namespace sntrup::dft765 {

constexpr int32_t kQ = 4591;
constexpr int kLanes = 15;    // l: coefficients per vector, the 15-point side
constexpr int kVectors = 51;  // v: vectors, the 51-point side
static_assert(kLanes * kVectors == kPoints);

// The smallest generator of (Z/4591)^*: order 4590.
constexpr int32_t generator() {
  int32_t g = 2;
  while (modular::order(g, kQ) != kQ - 1) ++g;
  return g;
}
constexpr int32_t kGenerator = generator();
static_assert(modular::order(kGenerator, kQ) == kQ - 1);

// The root of order 765, and the roots of the two stages.
constexpr int32_t kRoot = modular::power(kGenerator, (kQ - 1) / kPoints, kQ);
constexpr int32_t kRoot51 = modular::power(kRoot, kLanes, kQ);
constexpr int32_t kRoot15 = modular::power(kRoot, kVectors, kQ);
static_assert(modular::order(kRoot, kQ) == kPoints);
static_assert(modular::order(kRoot51, kQ) == kVectors && modular::order(kRoot15, kQ) == kLanes);

// 2^-1 and 765^-1 modulo q.
constexpr int32_t kHalf = (kQ + 1) / 2;
constexpr int32_t kInverse765 = modular::inverse(kPoints, kQ);
static_assert(modular::reduce(int64_t{kInverse765} * kPoints, kQ) == 1);

// A constant for a Montgomery product: z = c 2^16 mod q (centred) and its
// companion z q^-1 mod 2^16, so that montmul(a, z) is congruent to a c.
struct MontConstant {
  int16_t z, zc;
};
constexpr MontConstant mont(int64_t c) {
  int16_t z = modular::montgomery(c, kQ);
  return {z, modular::companion(z, kQ)};
}

// Good-Thomas index maps of N = N1 N2: the input at (i, j) and the output
// at (k1, k2), the residue of k modulo N1 and N2.
constexpr int gt_input(int n1, int n2, int i, int j) { return (n2 * i + n1 * j) % (n1 * n2); }
constexpr int gt_output(int n1, int n2, int k1, int k2) {
  for (int k = 0;; ++k)
    if (k % n1 == k1 && k % n2 == k2) return k;
}
static_assert(gt_output(3, 17, 2, 5) == 5 && gt_output(3, 5, 1, 4) == 4 && gt_output(3, 17, 0, 1) == 18);

// The constants of an odd N-point transform with root r (order N), h =
// (N - 1) / 2: for k, j in 1..h, C_jk and S_jk as above, and the Montgomery
// one for y_0.
template <int N>
struct OddConstants {
  static constexpr int h = (N - 1) / 2;
  MontConstant c[h][h], s[h][h];  // [k - 1][j - 1]
  MontConstant one;
  int32_t root;
};
template <int N>
constexpr OddConstants<N> odd_constants(int32_t r) {
  OddConstants<N> t{};
  for (int k = 1; k <= OddConstants<N>::h; ++k)
    for (int j = 1; j <= OddConstants<N>::h; ++j) {
      int64_t p = modular::power(r, j * k, kQ), m = modular::inverse(p, kQ);
      t.c[k - 1][j - 1] = mont(modular::reduce((p + m) * kHalf, kQ));
      t.s[k - 1][j - 1] = mont(modular::reduce((p - m) * kHalf, kQ));
    }
  t.one = mont(1);
  t.root = r;
  return t;
}

// The 5-point transform with five products (Winograd): with C_m, S_m the
// constants above at m = 1, 2 (C_4 = C_1, S_4 = -S_1),
//   C_1 s_1 + C_2 s_2 = P + Q,  C_2 s_1 + C_1 s_2 = P - Q,
//   P = (C_1 + C_2)/2 (s_1 + s_2),  Q = (C_1 - C_2)/2 (s_1 - s_2),
//   S_1 d_1 + S_2 d_2 = p1 + p2,  S_2 d_1 - S_1 d_2 = p1 - p3,
//   p1 = S_2 (d_1 + d_2),  p2 = (S_1 - S_2) d_1,  p3 = (S_1 + S_2) d_2.
struct Winograd5 {
  MontConstant p, q, p1, p2, p3;
};
constexpr Winograd5 winograd5(int32_t r) {
  auto c = [&](int m) { return int64_t{modular::power(r, m, kQ)} + modular::inverse(modular::power(r, m, kQ), kQ); };
  auto s = [&](int m) { return int64_t{modular::power(r, m, kQ)} - modular::inverse(modular::power(r, m, kQ), kQ); };
  const int64_t h = kHalf, h2 = int64_t{kHalf} * kHalf % kQ;  // 1/2, 1/4
  return {mont((c(1) + c(2)) * h2), mont((c(1) - c(2)) * h2), mont(s(2) * h), mont((s(1) - s(2)) * h),
          mont((s(1) + s(2)) * h)};
}

// The roots of the four odd transforms: 17 and 3 inside 51, 5 and 3 inside
// 15 (r^N2 for the factor N1 and r^N1 for the factor N2), and the
// inverse transforms with the inverse roots.
constexpr int32_t kRoot51_3 = modular::power(kRoot51, 17, kQ);
constexpr int32_t kRoot51_17 = modular::power(kRoot51, 3, kQ);
constexpr int32_t kRoot15_3 = modular::power(kRoot15, 5, kQ);
constexpr int32_t kRoot15_5 = modular::power(kRoot15, 3, kQ);
static_assert(modular::order(kRoot51_3, kQ) == 3 && modular::order(kRoot51_17, kQ) == 17);
static_assert(modular::order(kRoot15_3, kQ) == 3 && modular::order(kRoot15_5, kQ) == 5);

inline constexpr OddConstants<17> kForward17 = odd_constants<17>(kRoot51_17);
inline constexpr OddConstants<3> kForward51_3 = odd_constants<3>(kRoot51_3);
inline constexpr OddConstants<5> kForward5 = odd_constants<5>(kRoot15_5);
inline constexpr OddConstants<3> kForward15_3 = odd_constants<3>(kRoot15_3);
inline constexpr OddConstants<17> kInverse17 = odd_constants<17>(modular::inverse(kRoot51_17, kQ));
inline constexpr OddConstants<3> kInverse51_3 = odd_constants<3>(modular::inverse(kRoot51_3, kQ));
inline constexpr OddConstants<5> kInverse5 = odd_constants<5>(modular::inverse(kRoot15_5, kQ));
inline constexpr OddConstants<3> kInverse15_3 = odd_constants<3>(modular::inverse(kRoot15_3, kQ));

// The 17-point transforms sum their products exactly in 32 bits (pairs of
// int16 interleaved by unpacklo/unpackhi, vpmaddwd) and reduce the two
// halves back to int16 lanes interleaved: output lane p holds input lane
// sigma(p).  Within each 128-bit half, lane 2i + t comes from lane i + 4t
// (t = 0 the unpacklo half, 1 the unpackhi half).  Lane 15 stays put.
constexpr int sigma(int p) { return (p & 8) | (p >> 1 & 3) | (p & 1) << 2; }
constexpr int sigma_inverse(int e) {
  for (int p = 0;; ++p)
    if (sigma(p) == e) return p;
}
static_assert(sigma(1) == 4 && sigma(2) == 1 && sigma(9) == 12 && sigma(15) == 15 && sigma_inverse(4) == 1);

// The twiddles between the stages, per vector c of the 51-point output and
// lane p: forward, the lanes come out of the 17-point transforms in the
// order sigma, so lane p holds l = sigma(p) and takes w^(l c); inverse,
// lane p holds l = sigma^-1(p) (so that the 17-point transforms after it
// put l back at lane l) and takes w^(-l c) / 765, the scaling of the
// inverse.  Lane 15 (no coefficient) takes 1, and so do the forward
// twiddles of the last three columns (c >= 48), which the transform of
// that block takes itself.  The scaled forward twiddles carry 2^16 besides
// (the values of 2^16 a, Montgomery forms for products after).
struct Twiddles {
  int16_t z[kVectors][16], zc[kVectors][16];
};
constexpr int32_t kMontgomeryScale = 65536 % kQ;  // 2^16 modulo q
constexpr Twiddles twiddles(bool inverse, bool scaled = false) {
  Twiddles t{};
  const int32_t r = inverse ? modular::inverse(kRoot, kQ) : kRoot;
  const int32_t scale = inverse ? kInverse765 : scaled ? kMontgomeryScale : 1;
  for (int c = 0; c < kVectors; ++c)
    for (int p = 0; p < 16; ++p) {
      const int l = inverse ? sigma_inverse(p) : sigma(p);
      const bool one = l >= kLanes || (!inverse && c >= 16 * (kVectors / 16));
      MontConstant m = mont(one ? 1 : int64_t{modular::power(r, l * c, kQ)} * scale);
      t.z[c][p] = m.z;
      t.zc[c][p] = m.zc;
    }
  return t;
}
alignas(32) inline constexpr Twiddles kForwardTwiddles = twiddles(false);
alignas(32) inline constexpr Twiddles kInverseTwiddles = twiddles(true);
alignas(32) inline constexpr Twiddles kScaledForwardTwiddles = twiddles(false, true);

// Where the values sit.  The first 48 columns c go in blocks of 16 through
// the 15-point transforms as 16 x 16 transposes and stay transposed: slot
// 256 b + 16 r + m holds X[(16 b + m) + 51 r] (r < 15).  The last three
// (c = 48, 49, 50) are transformed across the lanes of their own vector:
// slot 768 + 16 (c - 48) + r holds X[c + 51 r].  The slots with r = 15 hold
// none.
constexpr int kFullBlocks = kVectors / 16;
constexpr int kTailSlot = 256 * kFullBlocks;
constexpr int slot_exponent(int slot) {
  int c, r;
  if (slot < kTailSlot) {
    c = 16 * (slot / 256) + slot % 16;
    r = slot / 16 % 16;
  } else {
    c = 16 * kFullBlocks + (slot - kTailSlot) / 16;
    r = slot % 16;
  }
  return r < kLanes && c < kVectors ? c + kVectors * r : -1;
}
static_assert(kFullBlocks == 3 && kTailSlot + 16 * (kVectors - 16 * kFullBlocks) == kSpectrum);
static_assert(slot_exponent(0) == 0 && slot_exponent(1) == 1 && slot_exponent(16) == 51 && slot_exponent(256) == 16);
static_assert(slot_exponent(768) == 48 && slot_exponent(769) == 99 && slot_exponent(783) == -1 &&
              slot_exponent(240) == -1);

}  // namespace sntrup::dft765

#endif
