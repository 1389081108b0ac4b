// Karatsuba products over Z/3 on bytes: a 16x16 base product from 32x32->64
// bit multiplications of packed coefficient bytes, two-level Karatsuba
// kernels that carry two independent products in the halves of every vector,
// and the 768x768 products built on them.
//
// Pair layout: two polynomials P and Q of n coefficients (n a multiple of 16)
// interleaved by 16-byte halves; vector i holds P[16i..16i+15] in its lower
// half and Q[16i..16i+15] in its upper half.
//
// Every routine here is straight-line code over fixed lengths: no branch,
// loop count or address depends on the coefficients.
#include "kernels.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "byte_tables.h"
#include "crypto_core.h"

namespace {

using sntrup::mult3::ByteTable;
using sntrup::mult3::kBelowByte31;
using sntrup::mult3::kFromByteOne;
using sntrup::mult3::load_mask;
using sntrup::mult3::load_table;
using sntrup::mult3::lookup;
using sntrup::mult3::make_table;

// ---------------------------------------------------------------------------
// Byte tables (byte_tables.h): one 16-entry table repeated in both 128-bit
// halves, read by vpshufb.

// x mod 3 for 0 <= x <= 15.
constexpr ByteTable kMod3 = make_table([](int i) { return uint8_t(i % 3); });
// 3*floor(8i/3): the largest multiple of 3 not above 8i.
constexpr ByteTable kCoarse = make_table([](int i) { return uint8_t(3 * (8 * i / 3)); });
static_assert(kMod3.b[0] == 0 && kMod3.b[14] == 2 && kMod3.b[15] == 0);
static_assert(kCoarse.b[1] == 6 && kCoarse.b[2] == 15 && kCoarse.b[7] == 54 && kCoarse.b[15] == 120);

// ---------------------------------------------------------------------------
// Byte arithmetic.

using v256 = __m256i;

[[gnu::always_inline]] inline v256 loadu(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const v256 *>(p)); }
[[gnu::always_inline]] inline void storeu(uint8_t *p, v256 x) { _mm256_storeu_si256(reinterpret_cast<v256 *>(p), x); }
[[gnu::always_inline]] inline v256 bytes(int c) { return _mm256_set1_epi8(char(c)); }
// Byte-wise sums and differences (the compiler's + on __m256i would add 64-bit lanes).
[[gnu::always_inline]] inline v256 add(v256 a, v256 b) { return _mm256_add_epi8(a, b); }
template <class... T>
[[gnu::always_inline]] inline v256 add(v256 a, v256 b, T... rest) { return add(add(a, b), rest...); }
[[gnu::always_inline]] inline v256 sub(v256 a, v256 b) { return _mm256_sub_epi8(a, b); }
template <class... T>
[[gnu::always_inline]] inline v256 sub(v256 a, v256 b, T... rest) { return sub(sub(a, b), rest...); }

// x mod 3 for bytes 0..15.
[[gnu::always_inline]] inline v256 mod3(v256 x) { return lookup(kMod3, x); }

// x mod 3 for bytes 0..127.  x - coarse[x >> 3] lies in 0..9, since
// 8i - 2 <= coarse[i] <= 8i; bit 7 of x is clear, so the 16-bit shift brings
// no bit of the neighbouring byte below bit 4 and the mask keeps x >> 3.
// The first of the two lookups alone: a byte 0..9 congruent to x, for a sum
// that still has other terms to take before its final lookup.
[[gnu::always_inline]] inline v256 mod3_coarse(v256 x) {
  v256 high = _mm256_and_si256(_mm256_srli_epi16(x, 3), bytes(15));
  return sub(x, lookup(kCoarse, high));
}
[[gnu::always_inline]] inline v256 mod3_wide(v256 x) { return mod3(mod3_coarse(x)); }

// a + b and a - b modulo 3, for reduced a, b.
[[gnu::always_inline]] inline v256 add3(v256 a, v256 b) { return mod3(add(a, b)); }
[[gnu::always_inline]] inline v256 sub3(v256 a, v256 b) { return mod3(add(a, sub(bytes(3), b))); }

// ---------------------------------------------------------------------------
// 16x16 base product, on both halves of a vector at once.
//
// A half of 16 coefficients is four 32-bit words a0..a3 of four coefficient
// bytes each.  The integer product of two such words is the byte-wise
// convolution of their coefficients: 7 bytes, each a sum of at most 4
// products <= 4, so no carry crosses a byte.  vpmuludq multiplies dwords 0
// and 2 of each half: with b_j broadcast, a*b_j = [a0 b_j, a2 b_j] and
// (a >> 32)*b_j = [a1 b_j, a3 b_j], eight multiplications in all.  The word
// product a_i b_j belongs 4(i+j) bytes up, at dword offset i+j; by offset,
//   offsets 0, 2 | 2, 4 | 4, 6:  E0 = [a0b0, a2b0] | X = O1 + E2 | O3
//   offsets 1, 3 | 3, 5:         Y = O0 + E1      | Z = E3 + O2
// with E_j = a*b_j and O_j = (a >> 32)*b_j.  The product is
//   E0 + X*2^64 + O3*2^128 + (Y + Z*2^64)*2^32
// over the 32 bytes lo:hi.  Every coefficient is at most 16*4 = 64; those of
// hi (coefficients 16 + k, a sum of 15 - k products) at most 60.

template <int j>
[[gnu::always_inline]] inline v256 word(v256 b) {
  return _mm256_shuffle_epi32(b, 0x55 * j);
}

[[gnu::always_inline]] inline v256 mul(v256 a, v256 b) { return _mm256_mul_epu32(a, b); }

// lo = coefficients 0..15 and hi = 16..31 of a*b, for each half, unreduced.
[[gnu::always_inline]] inline void mul16(v256 a, v256 b, v256 &lo, v256 &hi) {
  v256 a13 = _mm256_srli_epi64(a, 32);
  v256 b0 = word<0>(b), b1 = word<1>(b), b2 = word<2>(b), b3 = word<3>(b);
  v256 e0 = mul(a, b0), x = add(mul(a13, b1), mul(a, b2)), o3 = mul(a13, b3);
  v256 y = add(mul(a13, b0), mul(a, b1)), z = add(mul(a, b3), mul(a13, b2));
  v256 even_lo = add(e0, _mm256_slli_si256(x, 8)), even_hi = add(_mm256_srli_si256(x, 8), o3);
  v256 odd_lo = add(y, _mm256_slli_si256(z, 8)), odd_hi = _mm256_srli_si256(z, 8);
  // The odd words sit 4 bytes up: (odd_hi:odd_lo) shifted by 4 bytes.
  lo = add(even_lo, _mm256_slli_si256(odd_lo, 4));
  hi = add(even_hi, _mm256_alignr_epi8(odd_hi, odd_lo, 12));
}

// ---------------------------------------------------------------------------
// Karatsuba recombination on vectors of pair layout.  With t the weight of
// h vectors, L = A0*B0, H = A1*B1, M = (A0+A1)*(B0+B1) (2h vectors each):
//   A*B = L + t*(M - L - H) + t^2*H,
// whose middle blocks are, with -y = 2y modulo 3 (no negative bytes and no
// constants),
//   block 1 = M[..h] + L[h..] - L[..h] - H[..h] = M[..h] + L[h..] + 2(L[..h] + H[..h])
//   block 2 = M[h..] + H[..h] - L[h..] - H[h..] = M[h..] + H[..h] + 2(L[h..] + H[h..]).
// For reduced inputs each sum is at most 2 + 2 + 8 = 12, within the mod3 table.
[[gnu::always_inline]] inline v256 twice(v256 x) { return add(x, x); }

// The parts of the middle blocks without M.
[[gnu::always_inline]] inline v256 block1_part(v256 l_low, v256 l_high, v256 h_low) {
  return add(l_high, twice(add(l_low, h_low)));
}
[[gnu::always_inline]] inline v256 block2_part(v256 l_high, v256 h_low, v256 h_high) {
  return add(h_low, twice(add(l_high, h_high)));
}

template <int h>
[[gnu::always_inline]] inline void karatsuba_combine(const v256 *L, const v256 *M, const v256 *H, v256 *out) {
  for (int i = 0; i < h; ++i) {
    v256 block1 = mod3(add(M[i], block1_part(L[i], L[h + i], H[i])));
    v256 block2 = mod3(add(M[h + i], block2_part(L[h + i], H[i], H[h + i])));
    out[i] = L[i];
    out[h + i] = block1;
    out[2 * h + i] = block2;
    out[3 * h + i] = H[h + i];
  }
}

// karatsuba_combine on out[0..4h-1] = L, H as they come from their products
// (L in the lower 2h vectors, H in the upper 2h): L[0..h-1] and H[h..2h-1]
// are already in place, and step i reads and writes only vectors i, h+i,
// 2h+i and 3h+i.
template <int h>
[[gnu::always_inline]] inline void karatsuba_combine_inplace(const v256 *M, v256 *out) {
  for (int i = 0; i < h; ++i) {
    v256 l_low = out[i], l_high = out[h + i], h_low = out[2 * h + i], h_high = out[3 * h + i];
    out[h + i] = mod3(add(M[i], block1_part(l_low, l_high, h_low)));
    out[2 * h + i] = mod3(add(M[h + i], block2_part(l_high, h_low, h_high)));
  }
}

// out[0..3] = a[0..1] * b[0..1]: 32x32 for each half, from three base
// products left unreduced (L, H, M <= 64, the upper vectors <= 60).  As in
// karatsuba_combine, with D = L[1] - H[0]:
//   out0 = L[0], out1 = M[0] + D - L[0], out2 = M[1] - D - H[1], out3 = H[1].
// D is formed as L[1] + 66 - H[0] in 2..126 and brought to 0..9 by the
// coarse lookup alone; L[0] and H[1] are reduced.  Then out1 = M[0] + D +
// 2 L[0] <= 64 + 9 + 4 = 77 and out2 = M[1] + 2(D + H[1]) <= 60 + 22 = 82
// take one wide reduction each.
[[gnu::always_inline]] inline void karatsuba32x2(const v256 *a, const v256 *b, v256 *out) {
  // In this order few vectors are live at a time: L, then H with D, then M.
  v256 l0, l1, m0, m1, h0, h1;
  v256 sa = add3(a[0], a[1]), sb = add3(b[0], b[1]);
  mul16(a[0], b[0], l0, l1);
  l0 = mod3_wide(l0);
  mul16(a[1], b[1], h0, h1);
  h1 = mod3_wide(h1);
  v256 d = mod3_coarse(sub(add(l1, bytes(66)), h0));
  mul16(sa, sb, m0, m1);
  out[0] = l0;
  out[1] = mod3_wide(add(m0, d, twice(l0)));
  out[2] = mod3_wide(add(m1, twice(add(d, h1))));
  out[3] = h1;
}

// out[0..2n-1] = a[0..n-1] + a[n..2n-1], reduced: the Karatsuba operand sums.
template <int n>
[[gnu::always_inline]] inline void half_sum(const v256 *a, v256 *out) {
  for (int i = 0; i < n; ++i) out[i] = add3(a[i], a[n + i]);
}
// low[0..n-1] += high[0..n-1], reduced: a Karatsuba operand sum in place of
// the lower half.
template <int n>
[[gnu::always_inline]] inline void half_sum_into(v256 *low, const v256 *high) {
  for (int i = 0; i < n; ++i) low[i] = add3(low[i], high[i]);
}

// Keeps the compiler from hoisting the loads and operand sums of the next
// product above the current one, which only multiplies the live vectors
// beyond the 16 registers: memory is clobbered, so no load moves across.
[[gnu::always_inline]] inline void schedule_barrier() { asm volatile("" ::: "memory"); }

// out[0..7] = a[0..3] * b[0..3]: the pair of 128-byte products of the pairs
// of 64-coefficient factors.  Two Karatsuba levels 64 -> 32 -> 16, nine
// base products.  out may be a or b.
[[gnu::always_inline]] inline void karatsuba64x2(const v256 *a, const v256 *b, v256 *out) {
  v256 sa[2], sb[2], L[4], M[4], H[4];
  half_sum<2>(a, sa);
  half_sum<2>(b, sb);
  karatsuba32x2(a, b, L);
  karatsuba32x2(a + 2, b + 2, H);
  // karatsuba_combine<2>, with the parts of the middle blocks that do not
  // involve M formed first: the factors are no longer needed (out may be a
  // or b), and only four partial sums stay live while M is computed.
  v256 part1[2], part2[2];
  for (int i = 0; i < 2; ++i) {
    part1[i] = block1_part(L[i], L[2 + i], H[i]);
    part2[i] = block2_part(L[2 + i], H[i], H[2 + i]);
  }
  out[0] = L[0];
  out[1] = L[1];
  out[6] = H[2];
  out[7] = H[3];
  karatsuba32x2(sa, sb, M);
  for (int i = 0; i < 2; ++i) {
    out[2 + i] = mod3(add(M[i], part1[i]));
    out[4 + i] = mod3(add(M[2 + i], part2[i]));
  }
}

// mult3x2_64x64_inplace_karatsuba: in buf[0..3] the pair of 64-coefficient
// first factors and buf[4..7] the second factors; out buf[0..7] the pair of
// 128-byte products.
[[gnu::always_inline]] inline void mult3x2_64x64_inplace_karatsuba(v256 *buf) { karatsuba64x2(buf, buf + 4, buf); }

// (out0, out1) = the 64-byte product of the 32-coefficient factors va, vb
// (coefficients 0..15 in the lower halves, 16..31 in the upper halves), by
// schoolbook on 16-coefficient blocks: one base pass gives [ll | hh], a
// second with the halves of vb swapped gives [lh | hl].
[[gnu::always_inline]] inline void product32(v256 va, v256 vb, v256 &result0, v256 &result1) {
  v256 lo, hi, cross_lo, cross_hi;
  mul16(va, vb, lo, hi);                                                // [ll | hh]
  mul16(va, _mm256_permute4x64_epi64(vb, 0x4e), cross_lo, cross_hi);  // [lh | hl]
  lo = mod3_wide(lo);
  hi = mod3_wide(hi);
  cross_lo = mod3_wide(cross_lo);
  cross_hi = mod3_wide(cross_hi);
  // lh + hl in both halves.
  cross_lo = add(cross_lo, _mm256_permute4x64_epi64(cross_lo, 0x4e));
  cross_hi = add(cross_hi, _mm256_permute4x64_epi64(cross_hi, 0x4e));
  const v256 zero = _mm256_setzero_si256();
  v256 out0 = add(_mm256_permute2x128_si256(lo, hi, 0x20), _mm256_blend_epi32(zero, cross_lo, 0xf0));  // [ll0, ll1 + x0]
  v256 out1 = add(_mm256_permute2x128_si256(lo, hi, 0x31), _mm256_blend_epi32(zero, cross_hi, 0x0f));  // [hh0 + x1, hh1]
  result0 = mod3(out0);
  result1 = mod3(out1);
}

// out[0..15] = a[0..7] * b[0..7]: one Karatsuba level over the 64x64 kernel.
[[gnu::noinline]] void karatsuba128x2(const v256 *__restrict a, const v256 *__restrict b, v256 *__restrict out) {
  alignas(32) v256 M[8];
  half_sum<4>(a, M);
  half_sum<4>(b, M + 4);
  schedule_barrier();
  karatsuba64x2(a, b, out);
  schedule_barrier();
  karatsuba64x2(a + 4, b + 4, out + 8);
  schedule_barrier();
  mult3x2_64x64_inplace_karatsuba(M);
  schedule_barrier();
  karatsuba_combine_inplace<4>(M, out);
}

// karatsuba_combine, handing out the result two consecutive vectors at a
// time: sink(k, out[k], out[k + 1]) for even k, so that the pair layout can
// be taken apart as it is formed.  h is even.
template <int h, class PairSink>
[[gnu::always_inline]] inline void karatsuba_combine_pairs(const v256 *L, const v256 *M, const v256 *H, PairSink sink) {
  static_assert(h % 2 == 0);
  for (int i = 0; i < h; i += 2) {
    v256 block1[2], block2[2];
    for (int d = 0; d < 2; ++d) {
      block1[d] = mod3(add(M[i + d], block1_part(L[i + d], L[h + i + d], H[i + d])));
      block2[d] = mod3(add(M[h + i + d], block2_part(L[h + i + d], H[i + d], H[h + i + d])));
    }
    sink(i, L[i], L[i + 1]);
    sink(h + i, block1[0], block1[1]);
    sink(2 * h + i, block2[0], block2[1]);
    sink(3 * h + i, H[h + i], H[h + i + 1]);
  }
}

// The operands of the 256x256 pair kernel, 32 vectors in pair layout in two
// places of 16: the lower halves (coefficients 0..127) of the first and of
// the second factors side by side at low, their upper halves at high, so
// that once the kernel has read the upper halves they leave 16 contiguous
// vectors free.
struct PairOperands {
  v256 *low, *high;
  // Vectors 0..7 (upper = 0) or 8..15 (upper = 1) of factor f's pair layout.
  v256 *half(int f, int upper) const { return (upper ? high : low) + 8 * f; }
};

// mult3x2_256x256_refined_karatsuba: the pair of 512-byte products of the
// pair of 256-coefficient factors in ops, 32 vectors handed to sink two at a
// time (karatsuba_combine_pairs).  Two Karatsuba levels 256 -> 128 -> 64:
// nine 64x64 products, on the quarters q0..q3 and r0..r3 and their sums.
// The operands serve as working space: the sums of the halves take the
// lower halves' place once L has read them, and M the upper halves' once H
// has, so that only L and H take the frame.
template <class PairSink>
[[gnu::always_inline]] inline void mult3x2_256x256_refined_karatsuba(PairOperands &ops, PairSink sink) {
  alignas(32) v256 L[16], H[16];
  v256 *const a_low = ops.half(0, 0), *const b_low = ops.half(1, 0);
  karatsuba128x2(a_low, b_low, L);
  schedule_barrier();
  half_sum_into<8>(a_low, ops.half(0, 1));
  half_sum_into<8>(b_low, ops.half(1, 1));
  schedule_barrier();
  karatsuba128x2(ops.half(0, 1), ops.half(1, 1), H);
  schedule_barrier();
  v256 *const M = ops.half(0, 1);  // the upper halves, 16 contiguous vectors, read by now
  karatsuba128x2(a_low, b_low, M);
  karatsuba_combine_pairs<8>(L, M, H, sink);
}

// ---------------------------------------------------------------------------
// Pair layout <-> contiguous bytes.

// v[0..n/16-1] = the pair (p, q) of n-coefficient polynomials.  Whole
// 32-byte windows are loaded (and their halves exchanged in registers), so
// that operands stored just before are forwarded to these loads.
template <int n>
[[gnu::always_inline]] inline void to_pair(const uint8_t *p, const uint8_t *q, v256 *v) {
  for (int i = 0; i < n / 32; ++i) {
    v256 x = loadu(p + 32 * i), y = loadu(q + 32 * i);
    v[2 * i] = _mm256_permute2x128_si256(x, y, 0x20);
    v[2 * i + 1] = _mm256_permute2x128_si256(x, y, 0x31);
  }
}

// p, q = the pair held in v[0..n/16-1].
template <int n>
[[gnu::always_inline]] inline void from_pair(const v256 *v, uint8_t *p, uint8_t *q) {
  for (int i = 0; i < n / 32; ++i) {
    storeu(p + 32 * i, _mm256_permute2x128_si256(v[2 * i], v[2 * i + 1], 0x20));
    storeu(q + 32 * i, _mm256_permute2x128_si256(v[2 * i], v[2 * i + 1], 0x31));
  }
}

// A 768-coefficient factor is three pieces of 256, T = x^256: piece k holds
// coefficients 256k..256k+255.
constexpr int kPiece = 256;
constexpr int kPad = 32;

// A 256x256 product of 511 coefficients and its trailing 0, with zero bytes
// after it (and before it) for shifted windows.
constexpr int kProduct = 2 * kPiece;
constexpr int kProductPad = 64;
struct Product {
  alignas(32) uint8_t b[kPad + kProduct + kProductPad];
  uint8_t *c() { return b + kPad; }
  const uint8_t *c() const { return b + kPad; }
};

void clear_pads(Product &p) {
  static_assert(kPad == 32 && kProductPad == 64);
  const v256 zero = _mm256_setzero_si256();
  _mm256_store_si256(reinterpret_cast<v256 *>(p.b), zero);
  _mm256_store_si256(reinterpret_cast<v256 *>(p.b + kPad + kProduct), zero);
  _mm256_store_si256(reinterpret_cast<v256 *>(p.b + kPad + kProduct + 32), zero);
}

// Factor f (0 or 1) of ops = the pair of 256-coefficient polynomials whose
// 32-byte windows at byte i are p(i) and q(i): operands formed on the fly
// go straight into the pair layout.
template <class P, class Q>
[[gnu::always_inline]] inline void windows_to_pair(P p, Q q, PairOperands &ops, int f) {
  for (int i = 0; i < kPiece / 32; ++i) {
    v256 x = p(32 * i), y = q(32 * i);
    v256 *const v = ops.half(f, i >= kPiece / 64) + 2 * (i % (kPiece / 64));
    v[0] = _mm256_permute2x128_si256(x, y, 0x20);
    v[1] = _mm256_permute2x128_si256(x, y, 0x31);
  }
}

// p and q = the pair of 256x256 products of the pair of first factors
// (factor 0 of ops) and of second factors (factor 1), which it consumes.
void products_of_pair(PairOperands &ops, Product &p, Product &q) {
  // Vectors k and k + 1 of the pair layout hold 32 coefficients of p and of q.
  mult3x2_256x256_refined_karatsuba(ops, [&](int k, v256 x, v256 y) {
    storeu(p.c() + 16 * k, _mm256_permute2x128_si256(x, y, 0x20));
    storeu(q.c() + 16 * k, _mm256_permute2x128_si256(x, y, 0x31));
  });
  clear_pads(p);
  clear_pads(q);
}

// p = p0 * p1 and q = q0 * q1, 256x256 each, by the pair kernel.
void pair_products(const uint8_t *p0, const uint8_t *q0, const uint8_t *p1, const uint8_t *q1, Product &p, Product &q) {
  alignas(32) v256 buf[32];
  PairOperands ops{buf, buf + 16};
  auto bytes_at = [](const uint8_t *x) { return [x](int i) { return loadu(x + i); }; };
  windows_to_pair(bytes_at(p0), bytes_at(q0), ops, 0);
  windows_to_pair(bytes_at(p1), bytes_at(q1), ops, 1);
  products_of_pair(ops, p, q);
}

// out[0..3] = m[0..1] * w[0..1]: one 64x64 product of contiguous factors
// (m[0] coefficients 0..31, m[1] 32..63).  One Karatsuba level at x^32: the
// halves m0 = m[0] and m1 = m[1] are laid out as a pair, so one 32x32 pair
// product gives m0*w0 and m1*w1, and (m0 + m1)(w0 + w1) takes the 32x32
// schoolbook product: five base passes, where the 64x64 pair kernel with one
// half left empty would take nine.
[[gnu::always_inline]] inline void single64(const v256 *m, const v256 *w, v256 *out) {
  const v256 pair_m[2] = {_mm256_permute2x128_si256(m[0], m[1], 0x20), _mm256_permute2x128_si256(m[0], m[1], 0x31)};
  const v256 pair_w[2] = {_mm256_permute2x128_si256(w[0], w[1], 0x20), _mm256_permute2x128_si256(w[0], w[1], 0x31)};
  v256 low_high[4], L[2], M[2], H[2];
  karatsuba32x2(pair_m, pair_w, low_high);
  for (int i = 0; i < 2; ++i) {
    L[i] = _mm256_permute2x128_si256(low_high[2 * i], low_high[2 * i + 1], 0x20);
    H[i] = _mm256_permute2x128_si256(low_high[2 * i], low_high[2 * i + 1], 0x31);
  }
  product32(add3(m[0], m[1]), add3(w[0], w[1]), M[0], M[1]);
  karatsuba_combine<1>(L, M, H, out);
}

// For single_product below: su_middle = (s0 + s1)(u0 + u1) from middle
// (single64), and the pair s0*u0, s1*u1 in place of the quarters.  Not
// inlined, for the same reason as the 128x128 pair product: its frame then
// lies beside the caller's arrays only while it runs.
[[gnu::noinline]] void middle_products(const v256 *middle, v256 *su_middle, v256 *quarters) {
  single64(middle, middle + 2, su_middle);
  mult3x2_64x64_inplace_karatsuba(quarters);
}

// out = a * b for one pair of 256-coefficient factors, by two Karatsuba
// levels whose 64x64 products still come in pairs.  With a = h0 + h1*t,
// t = x^128, the halves h0, h1 are laid out as a pair, so one 128x128 pair
// product gives h0*g0 and h1*g1 (three 64x64 pair calls).  The middle product
// (h0 + h1)(g0 + g1) = s*u splits again at x^64: one pair call gives s0*u0
// and s1*u1, and the single 64x64 kernel gives (s0 + s1)(u0 + u1).
// Not inlined: its 1 KB of locals then take the stack only while it runs,
// beside the pair products' frames rather than above them.  The halves'
// vectors are reused as they die: the quarters take the halves' place, the
// sums and the middle product the place of the second factor's halves.
[[gnu::noinline]] void single_product(const uint8_t *a, const uint8_t *b, Product &out) {
  alignas(32) v256 halves[16], low_high[16];
  v256 *const halves_a = halves, *const halves_b = halves + 8;
  to_pair<kPiece / 2>(a, a + kPiece / 2, halves_a);
  to_pair<kPiece / 2>(b, b + kPiece / 2, halves_b);
  karatsuba128x2(halves_a, halves_b, low_high);
  // The halves are read back from memory: kept in registers across the
  // call, they would take spill slots of their own beside the array.
  schedule_barrier();

  // Chunk i of s is the sum of the two halves of halves_a[i]; quarters[k]
  // holds s[16k..16k+15] and s[64+16k..64+16k+15], the pair (s0, s1), for
  // factor 0 in quarters[0..3] and factor 1 in quarters[4..7]: quarter k of
  // factor f reads its halves' vectors k and k + 4, which nothing stored
  // before it has overwritten (factor 1's quarters land on factor 0's
  // halves 4..7, read by then).  middle[2f..2f+1] holds s0 + s1 of factor
  // f, contiguous, over factor 1's halves, read by then too.
  v256 *const quarters = halves, *const middle = halves + 8, *const su_middle = halves + 12;
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 4; ++k) {
      v256 x = halves[8 * f + k], y = halves[8 * f + k + 4];
      quarters[4 * f + k] = add3(_mm256_permute2x128_si256(x, y, 0x20), _mm256_permute2x128_si256(x, y, 0x31));
    }
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 2; ++k) {
      v256 x = quarters[4 * f + 2 * k], y = quarters[4 * f + 2 * k + 1];
      middle[2 * f + k] = add3(_mm256_permute2x128_si256(x, y, 0x20), _mm256_permute2x128_si256(x, y, 0x31));
    }
  // h0*g0 and h1*g1 go to out first, which frees low_high for s0*u0 and
  // s1*u1 (su); both combinations then run in place.  The barriers keep each
  // step's results in the arrays rather than in spill slots of their own.
  schedule_barrier();
  middle_products(middle, su_middle, quarters);
  from_pair<kPiece>(low_high, out.c(), out.c() + kPiece);
  schedule_barrier();
  v256 *const su = low_high;
  from_pair<2 * 64>(quarters, reinterpret_cast<uint8_t *>(su), reinterpret_cast<uint8_t *>(su + 4));
  karatsuba_combine_inplace<2>(su_middle, su);
  schedule_barrier();
  karatsuba_combine_inplace<4>(su, reinterpret_cast<v256 *>(out.c()));
  clear_pads(out);
}

// out[0..n-1] = f(i) for each 32-byte window i of the operands.
template <int n, class F>
[[gnu::always_inline]] inline void each_window(uint8_t *out, F f) {
  for (int i = 0; i < n; i += 32) storeu(out + i, f(i));
}

// out[0..1535] = c0 + c1*T + c2*T^2 + c3*T^3 + c4*T^4 with T = x^256, for
// 512-byte parts c0..c4 (the last byte of each 0).  Each 256-byte block of
// the output gathers the upper half of one part and the lower half of the
// next: a sum <= 4.
void assemble(unsigned char *out, const uint8_t *const c[5]) {
  each_window<kPiece>(out, [&](int i) { return loadu(c[0] + i); });
  for (int k = 1; k < 5; ++k)
    each_window<kPiece>(out + kPiece * k, [&](int i) { return add3(loadu(c[k - 1] + kPiece + i), loadu(c[k] + i)); });
  each_window<kPiece>(out + kPiece * 5, [&](int i) { return loadu(c[4] + kPiece + i); });
}

}  // namespace

// mult3_32x32: the schoolbook product32 on the loaded factors.
extern "C" void mult3_32x32(unsigned char *out, const unsigned char *a, const unsigned char *b) {
  v256 out0, out1;
  product32(loadu(a), loadu(b), out0, out1);
  storeu(out, out0);
  storeu(out + 32, out1);
}

// mult3_768_karatsuba3: three-way Karatsuba over T = x^256, six 256x256
// products in three pair-kernel calls, then
//   c0 = a0b0, c4 = a2b2, c1 = (a0+a1)(b0+b1) - a0b0 - a1b1,
//   c2 = (a0+a2)(b0+b2) - a0b0 - a2b2 + a1b1, c3 = S - c0 - c1 - c2 - c4
// with S = (a0+a1+a2)(b0+b1+b2).
extern "C" void mult3_768_karatsuba3(unsigned char *out, const unsigned char *a, const unsigned char *b) {
  // The factors are read (and their sums formed) before out is written.
  alignas(32) uint8_t sa[3][kPiece], sb[3][kPiece];  // f0+f1, f0+f2, f0+f1+f2
  auto sums = [](const unsigned char *f, uint8_t s[3][kPiece]) {
    const uint8_t *f0 = f, *f1 = f + kPiece, *f2 = f + 2 * kPiece;
    each_window<kPiece>(s[0], [&](int i) { return add3(loadu(f0 + i), loadu(f1 + i)); });
    each_window<kPiece>(s[1], [&](int i) { return add3(loadu(f0 + i), loadu(f2 + i)); });
    each_window<kPiece>(s[2], [&](int i) { return add3(loadu(s[0] + i), loadu(f2 + i)); });
  };
  sums(a, sa);
  sums(b, sb);

  Product p00, p11, p22, s012, m01, m02;
  pair_products(a, a + kPiece, b, b + kPiece, p00, p11);
  pair_products(a + 2 * kPiece, sa[2], b + 2 * kPiece, sb[2], p22, s012);
  pair_products(sa[0], sa[1], sb[0], sb[1], m01, m02);

  Product c1, c2, c3;
  // The offsets 6 and 12, multiples of 3 no smaller than what is subtracted,
  // keep every sum nonnegative and at most 14.
  each_window<kProduct>(c1.c(), [&](int i) {
    return mod3(sub(add(loadu(m01.c() + i), bytes(6)), loadu(p00.c() + i), loadu(p11.c() + i)));
  });
  each_window<kProduct>(c2.c(), [&](int i) {
    return mod3(sub(add(loadu(m02.c() + i), loadu(p11.c() + i), bytes(6)), loadu(p00.c() + i), loadu(p22.c() + i)));
  });
  each_window<kProduct>(c3.c(), [&](int i) {
    return mod3(sub(add(loadu(s012.c() + i), bytes(12)), loadu(p00.c() + i), loadu(c1.c() + i), loadu(c2.c() + i),
                    loadu(p22.c() + i)));
  });
  const uint8_t *parts[5] = {p00.c(), c1.c(), c2.c(), c3.c(), p22.c()};
  assemble(out, parts);
}

namespace {

// Broadcast of 16-bit lane 0 of the upper half of x into every lane of the
// lower half; the upper half zero.
constexpr ByteTable kWordZero = make_table([](int i) { return uint8_t(i % 2); });
[[gnu::always_inline]] inline v256 upper_first_lane_down(v256 x) {
  return _mm256_shuffle_epi8(_mm256_permute2x128_si256(x, x, 0x81), load_table(kWordZero));
}

// Inclusive suffix sums modulo 3 over the 16-bit lanes of v[0..n-1], each
// lane holding two neighbouring coefficients: afterwards lane j (counted
// across the vectors) holds the byte-wise sum of lanes j, j+1, ... of the
// input.  Within a vector by doubling; then lane 0 of each vector holds its
// total.  The vectors above are summed lane-wise from the top down (a chain
// of one addition per vector, kept apart from the broadcasts so that its
// latency stays short), and each vector adds the broadcast first lane of the
// sum above it.  Each addition of reduced values is <= 4.
template <int n>
[[gnu::always_inline]] inline void lane_suffix_sums(v256 *v) {
  for (int j = 0; j < n; ++j) {
    // Within each 128-bit half by 1, 2, 4 lanes (sums <= 4, then <= 8:
    // reduced; then <= 4), then the lower half adds the first lane of the
    // upper half, the total of the upper half (<= 8: reduced).
    v256 x = v[j];
    x = add(x, _mm256_srli_si256(x, 2));
    x = add3(x, _mm256_srli_si256(x, 4));
    x = add(x, _mm256_srli_si256(x, 8));
    v[j] = mod3(add(x, upper_first_lane_down(x)));
  }
  v256 above = v[n - 1];  // lane 0: the total of the vectors j+1..n-1
  for (int j = n - 2; j >= 0; --j) {
    v256 next = add3(v[j], above);
    v[j] = add3(v[j], _mm256_broadcastw_epi16(_mm256_castsi256_si128(above)));
    above = next;
  }
}

// Coefficients i..i+31 of p; i may reach into the zero pads on either side.
[[gnu::always_inline]] inline v256 at(const Product &p, int i) { return loadu(p.c() + i); }

// Pinf's Product in the upper part of the 1536-byte out (aligned down to 32).
constexpr int kPinfOffset = 6 * kPiece - int(sizeof(Product));
static_assert(kPinfOffset == 928);

// D has degree <= 512: 513 coefficients, in 17 windows.
constexpr int kDWindows = 17;
static_assert(32 * (kDWindows - 1) < kProduct + 1 && 32 * kDWindows >= kProduct + 1);
static_assert(32 * kDWindows + 1 <= kProduct + kProductPad);

}  // namespace

// mult3_768_refined_karatsuba3: a*b from five 256x256 products, the values
// of A(T) = a0 + a1*T + a2*T^2 and B at T = 0, 1, -1, infinity and at the
// polynomial x, then interpolation of c0..c4 with a*b = sum c_k T^k:
//   c0 = P0, c4 = Pinf, E = c1 + c3 = P-1 - P1 (1/2 = -1 mod 3),
//   c2 = -(P1 + P-1) - c0 - c4,
//   D = (Px - c0 - c2 x^2 - c4 x^4)/x - E = c3 (x^2 - 1),
//   c3[k] = D[k+2] + c3[k+2] from the top down, c1 = E - c3.
// Since a[767] = 0, A(x) has degree <= 256 and U = (A(x) - a[0])/x fits in
// 256 coefficients; Px = x^2 U V + x (a[0] V + b[0] U) + a[0] b[0].
// P0 and P1 go to p0 and p1, the caller's storage (its frame or scratch).
namespace {
[[gnu::always_inline]] inline void refined_product(unsigned char *out, const unsigned char *a, const unsigned char *b,
                                                   Product &p0, Product &p1) {
  // The operands are read straight from a and b, all before out is written.
  // The values at 1 and -1 go straight into the pair layout; U and V are
  // kept, as the scalar multiples a[0] V and b[0] U read them again.
  alignas(32) uint8_t u[kPiece], v[kPiece];
  const v256 not_first = load_mask(kFromByteOne), not_last = load_mask(kBelowByte31);
  auto piece = [](const unsigned char *f, int k) { return [p = f + k * kPiece](int i) { return loadu(p + i); }; };
  auto at_one = [](const unsigned char *f) {
    return [f](int i) { return mod3(add(loadu(f + i), loadu(f + kPiece + i), loadu(f + 2 * kPiece + i))); };
  };
  auto at_minus_one = [](const unsigned char *f) {
    return [f](int i) { return mod3(sub(add(loadu(f + i), loadu(f + 2 * kPiece + i), bytes(3)), loadu(f + kPiece + i))); };
  };
  // U[k] = a0[k+1] + a1[k] + a2[k-1]: the masks drop a0[256] (which is
  // a1[0]) from the last window and a2[-1] (which is a1[255]) from the first.
  auto shifted = [&](const unsigned char *f, uint8_t *out_u) {
    const uint8_t *f0 = f, *f1 = f + kPiece, *f2 = f + 2 * kPiece;
    each_window<kPiece>(out_u, [&](int i) {
      v256 upper = loadu(f0 + i + 1), lower = loadu(f2 + i - 1);
      if (i == kPiece - 32) upper = _mm256_and_si256(upper, not_last);
      if (i == 0) lower = _mm256_and_si256(lower, not_first);
      return mod3(add(upper, loadu(f1 + i), lower));
    });
  };
  shifted(a, u);
  shifted(b, v);
  const v256 a0 = _mm256_set1_epi16(int16_t(a[0])), b0 = _mm256_set1_epi16(int16_t(b[0]));

  // The pair layouts of the operands take no room of their own: the first
  // lies in P-1 and UV, not yet computed; the second in P-1 (its lower
  // halves, which the pair kernel has consumed before it hands out any of
  // P-1) and in D (below, not yet computed).
  Product pm1, uv;
  alignas(32) v256 d[kDWindows + 1];
  static_assert(kDWindows + 1 >= 16 && kProduct == 16 * 32);
  auto vectors = [](Product &p) { return reinterpret_cast<v256 *>(p.c()); };
  PairOperands first{vectors(pm1), vectors(uv)};
  windows_to_pair(piece(a, 0), at_one(a), first, 0);
  windows_to_pair(piece(b, 0), at_one(b), first, 1);
  products_of_pair(first, p0, p1);
  PairOperands second{vectors(pm1), d};
  windows_to_pair(at_minus_one(a), piece(u, 0), second, 0);
  windows_to_pair(at_minus_one(b), piece(v, 0), second, 1);
  products_of_pair(second, pm1, uv);
  // Pinf is the last product, and single_product reads its operands before
  // it writes any of it: it goes to the upper part of out, which a and b may
  // share but nothing reads from then on.  Its 608 bytes there, aligned to
  // 32, start at byte 897..928 of out and end by byte 1536; the assembly
  // below writes that part of out first.
  unsigned char *const pinf_at = reinterpret_cast<unsigned char *>(
      (reinterpret_cast<std::uintptr_t>(out) + kPinfOffset) & ~std::uintptr_t{31});
  Product &pinf = *::new (static_cast<void *>(pinf_at)) Product;
  single_product(a + 2 * kPiece, b + 2 * kPiece, pinf);

  // D[k] = UV[k-1] + a[0] V[k] + b[0] U[k] - c0[k+1] - c2[k-1] - c4[k-3] - E[k]
  // over 17 windows (zero beyond coefficient 512), with
  //   E = P-1 - P1 and c2 = -(P1 + P-1) - c0 - c4 = 12 - P1 - P-1 - P0 - Pinf,
  // both zero beyond coefficient 511.  c2 is shifted by one byte in registers,
  // from its window and the one before (a load straddling windows just stored
  // would wait for them to reach the cache).  The scalar multiples are 16-bit
  // lane products of bytes <= 2 by a[0] or b[0] <= 2: each byte product is
  // <= 4 and never carries; U and V end at coefficient 255, the first 8 windows.
  // E and c2 overwrite P-1 and P1 in place: window i of each is read only
  // in the step that stores window i of E and c2 (beyond coefficient 511
  // nothing is stored and the pads stay).
  Product &e = pm1, &c2 = p1;
  v256 c2_before = _mm256_setzero_si256();
  for (int w = 0; w < kDWindows; ++w) {
    int i = 32 * w;
    v256 ew = sub3(at(pm1, i), at(p1, i));
    v256 c2w = mod3(sub(bytes(12), at(p1, i), at(pm1, i), at(p0, i), at(pinf, i)));
    if (i < kProduct) {
      storeu(e.c() + i, ew);
      storeu(c2.c() + i, c2w);
    }
    v256 c2_shifted = _mm256_alignr_epi8(c2w, _mm256_permute2x128_si256(c2_before, c2w, 0x21), 15);
    c2_before = c2w;
    v256 px = at(uv, i - 1);
    if (i < kPiece) px = mod3(add(px, _mm256_mullo_epi16(loadu(v + i), a0), _mm256_mullo_epi16(loadu(u + i), b0)));  // <= 10
    d[w] = mod3(sub(add(px, bytes(12)), at(p0, i + 1), c2_shifted, at(pinf, i - 3), ew));  // 4..14
  }
  lane_suffix_sums<kDWindows>(d);
  d[kDWindows] = _mm256_setzero_si256();

  // c3[k] = sum of D[k+2], D[k+4], ...: the suffix sums two bytes on, taken
  // in registers (bytes 2..33 of d[w]:d[w+1]; a load straddling vectors just
  // stored would wait for them to reach the cache).  c1 = E - c3.  Both go
  // straight into the sum of the parts at byte offsets 0, 256, ..., 1024:
  // each 256-byte block of out gathers the upper half of one part and the
  // lower half of the next (sums <= 4).
  auto c3_at = [&](int i) {
    v256 lo = d[i / 32], hi = d[i / 32 + 1];
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(lo, hi, 0x21), lo, 2);
  };
  // Pinf lies in out's upper part: the two blocks that take its halves are
  // written first, each from the top down.  Pinf's coefficients start at
  // byte 929..960 of out, so a window stored at out + 5*256 + i lies above
  // Pinf[256 + i'] and one at out + 4*256 + i above Pinf[i'] for every
  // i' < i still to be read, and neither block reaches the half the other
  // reads.  The lower four blocks come after, once Pinf has been read.
  static_assert(kPinfOffset + kPad + kPiece <= 5 * kPiece && kPinfOffset + kPad <= 4 * kPiece);
  for (int i = kPiece - 32; i >= 0; i -= 32) storeu(out + 5 * kPiece + i, at(pinf, kPiece + i));
  for (int i = kPiece - 32; i >= 0; i -= 32) storeu(out + 4 * kPiece + i, add3(c3_at(kPiece + i), at(pinf, i)));
  for (int i = 0; i < kPiece; i += 32) {
    v256 c3_low = c3_at(i), c3_high = c3_at(kPiece + i);
    v256 c1_low = sub3(at(e, i), c3_low), c1_high = sub3(at(e, kPiece + i), c3_high);
    storeu(out + i, at(p0, i));
    storeu(out + kPiece + i, add3(at(p0, kPiece + i), c1_low));
    storeu(out + 2 * kPiece + i, add3(c1_high, at(c2, i)));
    storeu(out + 3 * kPiece + i, add3(at(c2, kPiece + i), c3_low));
  }
}

}  // namespace

extern "C" void mult3_768_refined_karatsuba3(unsigned char *out, const unsigned char *a, const unsigned char *b) {
  Product p0, p1;
  refined_product(out, a, b, p0, p1);
}

// P0 and P1 in scratch, 2 * 608 bytes: they take no room on the stack.
static_assert(2 * sizeof(Product) == CRYPTO_CORE_MULT3_768_SCRATCH_BYTES && alignof(Product) == 32);
extern "C" void mult3_768_refined_karatsuba3_scratch(unsigned char *out, const unsigned char *a, const unsigned char *b,
                                                     unsigned char *scratch) {
  Product &p0 = *::new (static_cast<void *>(scratch)) Product;
  Product &p1 = *::new (static_cast<void *>(scratch + sizeof(Product))) Product;
  refined_product(out, a, b, p0, p1);
}
