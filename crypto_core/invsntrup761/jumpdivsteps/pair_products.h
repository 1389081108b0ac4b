// Exact 32-by-32 products modulo 4591 by pairwise multiply-adds, shared by
// the 32-step unit (the divR product) and the jumps (their matrix products).
//
// A pairwise multiply-add (vpmaddwd) multiplies two pairs of int16 in each
// 32-bit lane and adds the two products.  The products here are sums
//   X[k] = sum_t T[k - S t] . A_t      (k = 0..63, 8 lanes per block)
// where T is a table of int16 pairs (one per 32-bit entry), A_t a pair
// broadcast to every lane and "." the two-term dot product: with
// T[m] = (b_m, b_(m-1)) and A_t = (a_2t, a_2t+1), S = 2, X is the product
// a b; with T[m] = (b_m, d_m) and A_t = (a_t, c_t), S = 1, X = a b + c d.
// Each X[k] is formed exactly in 32 bits and then Montgomery-reduced once.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_PAIR_PRODUCTS_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_PAIR_PRODUCTS_H

#include <immintrin.h>

#include <cstdint>

#include "common/barrett4591.h"
#include "common/modular.h"

namespace jumps {

#define JUMPS_INLINE [[gnu::always_inline]] inline

constexpr int kQ = 4591;
constexpr int16_t kQinv = sntrup::modular::qinv16(kQ);
static_assert(kQinv == 15631);
// R^2 mod q, centred, and its companion: mont(x, kR2) = x*R mod q.
constexpr int16_t kR2 = int16_t(sntrup::modular::centred(65536LL * 65536LL, kQ));
constexpr int16_t kR2c = sntrup::modular::companion(kR2, kQ);
static_assert(kR2 == -433 && kR2c == -18015);
// Barrett-7: x - q round(7x / 2^15) lies within +-2881 for every int16 x.
constexpr int kReduced = sntrup::modular::kBarrett4591Range;
static_assert(kReduced == 2881);

// Scalar bounds of the Montgomery product hi(ab) - hi(lo(lo(ab) qinv) q):
// floor(ab/2^16) minus a value in -2296..2295, so |mont(a, b)| <=
// floor(|ab|/2^16) + 2296 (on the negative side ceil(|ab|/2^16) + 2295).
constexpr long mont_bound(long product_bound) { return product_bound / 65536 + (kQ + 1) / 2; }
// The 32-bit Montgomery reduction (X - m q) / 2^16 of a sum X, |X| < 2^31.
constexpr long reduce32_bound(long sum_bound) { return mont_bound(sum_bound); }

JUMPS_INLINE __m256i loadv(const void *p) { return _mm256_loadu_si256(static_cast<const __m256i *>(p)); }
JUMPS_INLINE void storev(void *p, __m256i x) { _mm256_storeu_si256(static_cast<__m256i *>(p), x); }

// Barrett-7 on 16 lanes: result within +-kReduced, congruent to x.
JUMPS_INLINE __m256i barrett7(__m256i x) {
  const __m256i r = _mm256_mulhrs_epi16(x, _mm256_set1_epi16(7));
  return _mm256_sub_epi16(x, _mm256_mullo_epi16(r, _mm256_set1_epi16(kQ)));
}

// x*R mod q on 16 lanes: mont(x, R^2), within |x|*433/2^16 + 2296 <= 2512.
constexpr long kTimesRBound = mont_bound(32768L * 433);
static_assert(kTimesRBound == 2512);
JUMPS_INLINE __m256i times_r(__m256i x) {
  const __m256i hi = _mm256_mulhi_epi16(x, _mm256_set1_epi16(kR2));
  const __m256i m = _mm256_mullo_epi16(x, _mm256_set1_epi16(kR2c));
  return _mm256_sub_epi16(hi, _mm256_mulhi_epi16(m, _mm256_set1_epi16(kQ)));
}

// Montgomery reduction of eight int32 sums: (X - m q) / 2^16 with
// m = lo16(X) qinv as signed.  The low word of X times qinv (the high word
// of the constant is 0, so m's high word is 0); the multiply-add of m with
// (q, 0) is m q as int32; X - m q has zero low half, so the shift is exact.
JUMPS_INLINE __m256i reduce32(__m256i x) {
  const __m256i m = _mm256_mullo_epi16(x, _mm256_set1_epi32(kQinv & 0xffff));
  const __m256i mq = _mm256_madd_epi16(m, _mm256_set1_epi32(kQ));
  return _mm256_srai_epi32(_mm256_sub_epi32(x, mq), 16);
}

// Two blocks of eight reduced int32 (coefficients k..k+7, k+8..k+15) packed
// to sixteen int16 in order.  packs works per lane, giving k..k+3, k+8..k+11,
// k+4..k+7, k+12..k+15; the 64-bit permutation (0, 2, 1, 3) restores order.
JUMPS_INLINE __m256i pack_blocks(__m256i lo, __m256i hi) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xd8);
}

// The pair table of two 16-coefficient vectors x, y: entries m..m+15 of
// (x_m, y_m), written to t[0..15].  unpacklo/hi pair the words within each
// lane (entries 0-3, 8-11 and 4-7, 12-15); the lane permutations order them.
JUMPS_INLINE void store_pairs(int32_t *t, __m256i x, __m256i y) {
  const __m256i lo = _mm256_unpacklo_epi16(x, y), hi = _mm256_unpackhi_epi16(x, y);
  storev(t, _mm256_permute2x128_si256(lo, hi, 0x20));
  storev(t + 8, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// The table is read 8 entries at a time starting up to kPad - 1 entries
// before its first and after its last entry: kPad zero entries on each side.
constexpr int kPad = 8;

// out[r][0..63] = reduce32(sum_t T[k - S t] . A_t) for k = 0..63 and each
// of Rows pair sequences A = pairs[r], where table[kPad + m] = T[m] for
// 0 <= m < Len and the kPad entries on each side are 0.  Only the pairs of
// t whose window meets the table are multiplied.  The blocks of 8 outputs
// are done 8 / Rows at a time (all 8 on the fused path), with t outermost:
// each pair is broadcast once per pass and each table window loaded once
// for all rows.
// Barrett: each output Barrett-7 reduced as well (within +-kReduced).
// Bound: with every |T . A| <= P, |X| <= Pairs*P; the caller keeps
// Pairs*P < 2^16 (2^15 - 2297) (below 2^31), so that the reduced value
// fits int16 (|out| <= Pairs*P/2^16 + 2297).
//
// Fused (processors with AVX512-VNNI and AVX512VL): each step is one
// vpdpwssd, which forms the same pair of products and adds it to the sum in
// one instruction, without saturation; the sums are the same integers.  It
// is written as the instruction itself, EVEX-encoded (the VEX form is
// another extension); the caller compiles it for AVX-512 (for its 32
// registers) and runs it only where the processor reports both.
//
// Blocks: only the first Blocks blocks (outputs 0..8 Blocks - 1) are formed
// and stored, the product modulo x^(8 Blocks).
//
// One row without the fused multiply-adds takes pair_product_by_residue,
// which loads each table window once.
template <int Pairs, int S, int Len, bool Barrett, int Blocks>
JUMPS_INLINE void pair_product_by_residue(int16_t *out, const int32_t *table, const int32_t *pairs);

template <int Rows, int Pairs, int S, int Len, bool Fused = false, bool Barrett = false, int Blocks = 8>
JUMPS_INLINE void pair_product(int16_t *const *out, const int32_t *table, const int32_t *const *pairs) {
  static_assert(S * (Pairs - 1) + Len - 1 <= 63 && Len <= 48);  // every product lands in k <= 63
  if constexpr (!Fused && Rows == 1) {
    pair_product_by_residue<Pairs, S, Len, Barrett, Blocks>(out[0], table, pairs[0]);
    return;
  }
  // The fused path runs where 32 vector registers exist: every block of
  // both rows in one pass (16 sums).
  constexpr int kBlocks = Fused || 8 / Rows > Blocks ? Blocks : 8 / Rows;
  static_assert(Blocks <= 8 && Blocks % kBlocks == 0 && kBlocks % 2 == 0);
#pragma GCC unroll 8
  for (int pass = 0; pass < Blocks / kBlocks; ++pass) {
    __m256i acc[Rows][kBlocks];
    for (int r = 0; r < Rows; ++r)
      for (int b = 0; b < kBlocks; ++b) acc[r][b] = _mm256_setzero_si256();
#pragma GCC unroll 32
    for (int t = 0; t < Pairs; ++t) {
      __m256i a[Rows];
      // Broadcast straight from memory, in place (the compiler would rather
      // load the pairs into registers and take them apart lane by lane, or
      // keep the broadcasts of one pass for the next and spill them).
      for (int r = 0; r < Rows; ++r) asm volatile("vpbroadcastd %1, %0" : "=v"(a[r]) : "m"(pairs[r][t]));
#pragma GCC unroll 8
      for (int b = 0; b < kBlocks; ++b) {
        const int m = 8 * (pass * kBlocks + b) - S * t;  // window T[m..m+7]
        if (m + 7 < 0 || m >= Len) continue;
        const __m256i w = loadv(table + kPad + m);
        for (int r = 0; r < Rows; ++r) {
          if constexpr (Fused) {
            asm("%{evex%} vpdpwssd %2, %1, %0" : "+v"(acc[r][b]) : "v"(a[r]), "v"(w));
          } else {
            acc[r][b] = _mm256_add_epi32(acc[r][b], _mm256_madd_epi16(w, a[r]));
            // Keeps each sum in its register in this order: otherwise the
            // compiler reassociates the sums, forms every product first and
            // spills them.
            asm("" : "+x"(acc[r][b]));
          }
        }
      }
    }
    for (int r = 0; r < Rows; ++r)
      for (int b = 0; b < kBlocks; b += 2) {
        __m256i x = pack_blocks(reduce32(acc[r][b]), reduce32(acc[r][b + 1]));
        if constexpr (Barrett) x = barrett7(x);
        storev(out[r] + 8 * (pass * kBlocks + b), x);
      }
  }
}

// The same sums for one row in another order.  Write t = P s + tau with
// P = 8 / S: block b at pair t reads the window T[8 (b - s) - S tau ..],
// which depends on tau and d = b - s alone.  So for each residue tau the
// few windows d that meet the table are loaded once and kept in registers
// (kWindows of them, 5 for the 32-entry table), and each pair of the
// residue, broadcast once, is multiplied into every block b = d + s it
// reaches.  The window loads drop from one per (t, b) to one per (tau, d):
// from about 156 to 40 for 32 pairs by 32 entries, leaving the
// multiply-adds and their additions as the bound.  The sums are the same
// integers (exact in 32 bits, any order).
template <int Pairs, int S, int Len, bool Barrett, int Blocks>
JUMPS_INLINE void pair_product_by_residue(int16_t *out, const int32_t *table, const int32_t *pairs) {
  static_assert(8 % S == 0 && Blocks % 2 == 0 && Blocks <= 8);
  constexpr int P = 8 / S;
  // Windows d with 8d - S tau + 7 >= 0 and 8d - S tau < Len, over every tau:
  // d from 0 to kLastWindow.
  constexpr int kLastWindow = (Len - 1 + S * (P - 1)) / 8;
  constexpr int kWindows = kLastWindow + 1;
  static_assert(kWindows + Blocks + 1 <= 16);  // windows, sums and a broadcast in sixteen registers
  __m256i acc[Blocks];
  for (int b = 0; b < Blocks; ++b) acc[b] = _mm256_setzero_si256();
#pragma GCC unroll 8
  for (int tau = 0; tau < P; ++tau) {
    __m256i w[kWindows];
#pragma GCC unroll 8
    for (int d = 0; d < kWindows; ++d) {
      const int m = 8 * d - S * tau;
      if (m + 7 < 0 || m >= Len || d >= Blocks) continue;
      w[d] = loadv(table + kPad + m);
      // Kept in a register: otherwise the compiler folds the load into each
      // multiply-add and reads the window once per pair again.
      asm("" : "+x"(w[d]));
    }
#pragma GCC unroll 8
    for (int s = 0; P * s + tau < Pairs; ++s) {
      __m256i a;
      asm volatile("vpbroadcastd %1, %0" : "=x"(a) : "m"(pairs[P * s + tau]));
#pragma GCC unroll 8
      for (int d = 0; d < kWindows; ++d) {
        const int m = 8 * d - S * tau, b = d + s;
        if (m + 7 < 0 || m >= Len || b >= Blocks) continue;
        acc[b] = _mm256_add_epi32(acc[b], _mm256_madd_epi16(w[d], a));
        asm("" : "+x"(acc[b]));  // each sum in its register, in this order
      }
    }
  }
  for (int b = 0; b < Blocks; b += 2) {
    __m256i x = pack_blocks(reduce32(acc[b]), reduce32(acc[b + 1]));
    if constexpr (Barrett) x = barrett7(x);
    storev(out + 8 * b, x);
  }
}

// The pair table (b_m, d_m), m = 0..31, with its zero margins.
JUMPS_INLINE void pair_table32(int32_t *table, const int16_t *b, const int16_t *d) {
  const __m256i zero = _mm256_setzero_si256();
  storev(table, zero);
  storev(table + kPad + 32, zero);
  store_pairs(table + kPad, loadv(b), loadv(d));
  store_pairs(table + kPad + 16, loadv(b + 16), loadv(d + 16));
}

// pairsum32<Rows>(out, rows, b, d): out[r][k] = reduce32(sum_{i+j=k}
// a_i b_j + c_i d_j) for each row r, (a, c) = (rows[2r], rows[2r + 1]);
// k = 0..63 (slot 63 is 0), all operands 32 int16 in order; with Barrett,
// each Barrett-7 reduced after (within +-kReduced).  Each row's sums are
// the same integers whether it comes alone or with another.  With Low, only
// k = 0..31 are formed and stored (the sums modulo x^32), the same values.
// Bound: |a|, |c| <= 5762 and |b|, |d| <= 2881: |X| <= 64 * 5762 * 2881 <
// 1.07e9 and |out| <= 18507 before the Barrett reduction.
constexpr long kPairsumOperandProduct = 5762L * 2881;
constexpr long kPairsumOut = reduce32_bound(64 * kPairsumOperandProduct);
static_assert(64 * kPairsumOperandProduct < 65536L * (32767 - 2297));
static_assert(kPairsumOut == 18507);
template <int Rows, bool Fused, bool Barrett, bool Low = false>
JUMPS_INLINE void pairsum32(int16_t *const *out, const int16_t *const *rows, const int16_t *b, const int16_t *d) {
  static_assert(Rows == 1 || Rows == 2);
  alignas(32) int32_t table[kPad + 32 + kPad];
  alignas(32) int32_t p[Rows][32];
  pair_table32(table, b, d);
  for (int r = 0; r < Rows; ++r) {
    store_pairs(p[r], loadv(rows[2 * r]), loadv(rows[2 * r + 1]));
    store_pairs(p[r] + 16, loadv(rows[2 * r] + 16), loadv(rows[2 * r + 1] + 16));
  }
  if constexpr (Fused) {
    const int32_t *pairs[Rows];
    for (int r = 0; r < Rows; ++r) pairs[r] = p[r];
    pair_product<Rows, 32, 1, 32, true, Barrett, Low ? 4 : 8>(out, table, pairs);
  } else {
    // Sixteen registers: one row at a time, its eight blocks in one pass, in
    // the order of pair_product_by_residue: each window read once per
    // residue, each pair broadcast once.
    for (int r = 0; r < Rows; ++r) {
      int16_t *const one[1] = {out[r]};
      const int32_t *const pairs[1] = {p[r]};
      // The table's address made opaque per row: otherwise the compiler
      // hoists the windows of every row out of the loop and copies them all
      // to the stack, to read them back.
      const int32_t *row_table = table;
      asm("" : "+r"(row_table));
      pair_product<1, 32, 1, 32, false, Barrett, Low ? 4 : 8>(one, row_table, pairs);
    }
  }
}

}  // namespace jumps

#endif
