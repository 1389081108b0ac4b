// crypto_sort_int32: sorts n int32 in place, ascending, with a bitonic
// sorting network on 8-lane vectors.
//
// Constant time: every compare-exchange is a minimum and a maximum (vector
// instructions, or a mask from a 64-bit difference in the scalar tails), and
// every loop bound, branch and address depends on n alone.
//
// Directions: complementing a value (x XOR ~0 = -x - 1) reverses the int32
// order without overflow, so a run that a bitonic stage must sort
// descending is held complemented and sorted ascending.  Every vector
// compare-exchange below puts the minimum at the lower position.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "crypto_sort.h"

namespace {

using vec = __m256i;

[[gnu::always_inline]] inline vec load(const int32_t *p) { return _mm256_loadu_si256(reinterpret_cast<const vec *>(p)); }
[[gnu::always_inline]] inline void store(int32_t *p, vec v) { _mm256_storeu_si256(reinterpret_cast<vec *>(p), v); }
[[gnu::always_inline]] inline vec broadcast(int32_t v) { return _mm256_set1_epi32(v); }

// minmax(a, b) on 8 lanes: the minimum into a, the maximum into b.
[[gnu::always_inline]] inline void minmax(vec &a, vec &b) {
  vec lo = _mm256_min_epi32(a, b);
  b = _mm256_max_epi32(a, b);
  a = lo;
}

// minmax on one pair.  The 64-bit difference b - a cannot overflow; its sign
// gives a mask that is all ones exactly when b < a, and the swap is applied
// by XOR through that mask, so there is no branch on the values.
[[gnu::always_inline]] inline void minmax_scalar(int32_t &a, int32_t &b) {
  int64_t d = int64_t(b) - int64_t(a);
  int32_t swap = (a ^ b) & int32_t(d >> 63);
  a ^= swap;
  b ^= swap;
}

// kLaneBit[j][l]: all ones when bit j of lane index l is set.  These are the
// direction masks of runs whose direction is given by a lane bit.
struct LaneMasks {
  alignas(32) int32_t m[3][8];
};
consteval LaneMasks lane_bit_masks() {
  LaneMasks t{};
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 8; ++l) t.m[j][l] = -((l >> j) & 1);
  return t;
}
constexpr LaneMasks kLaneBit = lane_bit_masks();
static_assert(kLaneBit.m[0][1] == -1 && kLaneBit.m[0][2] == 0 && kLaneBit.m[1][2] == -1 && kLaneBit.m[2][3] == 0 &&
              kLaneBit.m[2][4] == -1);

[[gnu::always_inline]] inline vec lane_bit_mask(int j) { return load(kLaneBit.m[j]); }

// minmax between lanes l and l + S for every lane l with bit S clear: the
// partner comes from a lane swap, the blend keeps the minimum in the lower
// lane of each pair and the maximum in the upper one.
template <int S>
[[gnu::always_inline]] inline vec lane_stage(vec a) {
  vec b;
  if constexpr (S == 4) {
    b = _mm256_permute2x128_si256(a, a, 0x01);
  } else if constexpr (S == 2) {
    b = _mm256_shuffle_epi32(a, 0x4e);
  } else {
    static_assert(S == 1);
    b = _mm256_shuffle_epi32(a, 0xb1);
  }
  constexpr int upper = S == 4 ? 0xf0 : S == 2 ? 0xcc : 0xaa;  // lanes with bit S set
  return _mm256_blend_epi32(_mm256_min_epi32(a, b), _mm256_max_epi32(a, b), upper);
}

// The stages with lane strides 2^(L-1), ..., 2, 1 on one vector.
template <int L>
[[gnu::always_inline]] inline vec lane_stages(vec a) {
  if constexpr (L >= 3) a = lane_stage<4>(a);
  if constexpr (L >= 2) a = lane_stage<2>(a);
  if constexpr (L >= 1) a = lane_stage<1>(a);
  return a;
}

// Bitonic merge stages across 2^B vectors v[0..2^B-1]: minmax along index
// bit B-1, then B-2, ..., 0.
template <int B>
[[gnu::always_inline]] inline void merge_vectors(vec *v) {
  for (int bit = B - 1; bit >= 0; --bit)
    for (int t = 0; t < (1 << B); ++t)
      if (!(t & (1 << bit))) minmax(v[t], v[t | (1 << bit)]);
}

// Transposes the 8x8 matrix whose rows are v[0..7]: 32-bit interleaves
// pair rows 2i, 2i+1; 64-bit interleaves gather four rows of one column in
// each 128-bit half (column j in the low half, column j+4 in the high);
// 128-bit exchanges join the halves of rows 0-3 and 4-7.
[[gnu::always_inline]] inline void transpose8(vec *v) {
  vec a[8], b[8];
  for (int i = 0; i < 8; i += 2) {
    a[i] = _mm256_unpacklo_epi32(v[i], v[i + 1]);      // columns 0, 1 | 4, 5
    a[i + 1] = _mm256_unpackhi_epi32(v[i], v[i + 1]);  // columns 2, 3 | 6, 7
  }
  for (int i = 0; i < 8; i += 4) {
    b[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);          // column 0 | 4
    b[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);      // column 1 | 5
    b[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);  // column 2 | 6
    b[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);  // column 3 | 7
  }
  for (int j = 0; j < 4; ++j) {
    v[j] = _mm256_permute2x128_si256(b[j], b[j + 4], 0x20);
    v[j + 4] = _mm256_permute2x128_si256(b[j], b[j + 4], 0x31);
  }
}

// minmax(x[i], y[i]) for i = 0..m-1; nothing when m <= 0.  For m >= 8 a
// window ending at m - 8 is done first when m is not a multiple of 8: it
// overlaps the last whole block, and repeating a compare-exchange on an
// ordered pair changes nothing.  Every pair lies inside x[0..m-1], y[0..m-1].
void minmax_vector(int32_t *x, int32_t *y, long long m) {
  if (m < 8) {
    for (long long i = 0; i < m; ++i) minmax_scalar(x[i], y[i]);
    return;
  }
  if (m & 7) {
    vec a = load(x + m - 8), b = load(y + m - 8);
    minmax(a, b);
    store(x + m - 8, a);
    store(y + m - 8, b);
  }
  for (long long i = 0; i + 8 <= m; i += 8) {
    vec a = load(x + i), b = load(y + i);
    minmax(a, b);
    store(x + i, a);
    store(y + i, b);
  }
}

// The stride-s stage on the partial block at j: minmax(x[i], x[i+s]) for
// i = j, j+1, ... while i + s < n.  Pointers are formed only when some
// pair exists.
void minmax_partial(int32_t *x, long long n, long long j, long long s) {
  if (n - s - j > 0) minmax_vector(x + j, x + j + s, n - s - j);
}

// One pass over memory: inside every complete block of 2^B * d elements,
// each vector first gets the lane stages of L lane bits, then the merge
// stages of strides 2^(B-1) * d, ..., d across the block's 2^B vectors of
// one column.  d is a multiple of 8.  Returns the index just past the last
// complete block.
template <int B, int L>
long long stage_pass(int32_t *x, long long n, long long d) {
  constexpr int m = 1 << B;
  long long k = 0;
  for (; k + m * d <= n; k += m * d)
    for (long long i = k; i < k + d; i += 8) {
      vec v[m];
      for (int t = 0; t < m; ++t) v[t] = lane_stages<L>(load(x + i + t * d));
      merge_vectors<B>(v);
      for (int t = 0; t < m; ++t) store(x + i + t * d, v[t]);
    }
  return k;
}

// The strides 4q, 2q, q inside every complete block of 8q elements.
long long int32_threestages(int32_t *x, long long n, long long q) { return stage_pass<3, 0>(x, n, q); }

// The strides 64 and 32 inside every complete 128-element block.
void int32_twostages_32(int32_t *x, long long n) {
  for (long long k = 0; k + 128 <= n; k += 128)
    for (int o = 0; o < 32; o += 8) {
      vec v[4] = {load(x + k + o), load(x + k + o + 32), load(x + k + o + 64), load(x + k + o + 96)};
      minmax(v[0], v[2]);
      minmax(v[1], v[3]);
      minmax(v[0], v[1]);
      minmax(v[2], v[3]);
      store(x + k + o, v[0]);
      store(x + k + o + 32, v[1]);
      store(x + k + o + 64, v[2]);
      store(x + k + o + 96, v[3]);
    }
}

// The lane strides 4, 2, 1 inside each of a and b.  Each stage first
// interleaves a and b so that its pairs meet in the same lane of two
// vectors: 128-bit halves for stride 4, 64-bit pairs for stride 2, the
// even and odd 32-bit lanes for stride 1; the last steps undo the
// interleaving.
[[gnu::always_inline]] inline void lane_merge_pair(vec &a, vec &b) {
  vec p = _mm256_permute2x128_si256(a, b, 0x20);  // a0..a3 | b0..b3
  vec r = _mm256_permute2x128_si256(a, b, 0x31);  // a4..a7 | b4..b7
  minmax(p, r);
  vec s = _mm256_unpacklo_epi64(p, r);  // a0 a1 a4 a5 | b0 b1 b4 b5
  vec u = _mm256_unpackhi_epi64(p, r);  // a2 a3 a6 a7 | b2 b3 b6 b7
  minmax(s, u);
  vec e = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(s), _mm256_castsi256_ps(u), 0x88));  // a0 a4 a2 a6 | b0 b4 b2 b6
  vec o = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(s), _mm256_castsi256_ps(u), 0xdd));  // a1 a5 a3 a7 | b1 b5 b3 b7
  minmax(e, o);
  vec lo = _mm256_unpacklo_epi32(e, o);  // a0 a1 a4 a5 | b0 b1 b4 b5
  vec hi = _mm256_unpackhi_epi32(e, o);  // a2 a3 a6 a7 | b2 b3 b6 b7
  p = _mm256_unpacklo_epi64(lo, hi);     // a0..a3 | b0..b3
  r = _mm256_unpackhi_epi64(lo, hi);     // a4..a7 | b4..b7
  a = _mm256_permute2x128_si256(p, r, 0x20);
  b = _mm256_permute2x128_si256(p, r, 0x31);
}

// The last four stages of a 16-element merge: a, b (x[0..7], x[8..15] of a
// bitonic sequence) are sorted ascending into x[0..15], then complemented
// when flagdown is 1 (the caller has complemented the inputs in that case).
void merge16_finish(int32_t *x, vec a, vec b, int flagdown) {
  minmax(a, b);
  lane_merge_pair(a, b);
  vec down = broadcast(-flagdown);
  store(x, a ^ down);
  store(x + 8, b ^ down);
}

// Sorts the 8 lanes of v ascending: a bitonic network along the lane bits,
// with the runs that a stage sorts descending held complemented (the lanes
// whose bit m is set during the merges of size 2^m, m = 1, 2).
[[gnu::always_inline]] inline vec sort_lanes(vec v) {
  v = v ^ lane_bit_mask(1);
  v = lane_stages<1>(v);
  v = v ^ lane_bit_mask(1) ^ lane_bit_mask(2);
  v = lane_stages<2>(v);
  v = v ^ lane_bit_mask(2);
  return lane_stages<3>(v);
}

void sort16(int32_t *x, int flagdown) {
  // x[0..7] ascending and the complement of x[8..15] ascending, so that
  // x[8..15] is descending: together a bitonic sequence.
  vec ones = broadcast(-1);
  vec a = sort_lanes(load(x));
  vec c = sort_lanes(load(x + 8) ^ ones);
  // Descending output: merge the complements (still bitonic) ascending.
  vec down = broadcast(-flagdown);
  merge16_finish(x, a ^ down, c ^ ones ^ down, flagdown);
}

// ---------------------------------------------------------------------------
// int32_sort_2power for n = 2^k >= 64.
//
// Layout.  With q = n/8 = 2^W, the array is eight rows R0..R7 of q
// consecutive elements, each row q/8 vectors; the vector of row r in column
// block c is x[r*q + 8c .. r*q + 8c + 7].  During the sort its lane l holds
// the element of logical index L = r + 8c + q*l, so that
//   logical bits 0..2     are the row: minmax between rows, in registers;
//   logical bits 3..W-1   are the column-block bits: minmax between vectors
//                         at distances 8, 16, ..., q/2 within a row;
//   logical bits W..W+2   are the lanes: in-register lane stages.
// The bitonic merge of size 2^m runs along logical bits m-1, ..., 0 and
// sorts a run in the direction of logical bit m (all ascending for m = k).
// A final transpose of each 8x8 block of rows x lanes moves every element
// to the position equal to its logical index.
//
// Held values are complemented where the current merge sorts descending:
// the direction mask of merge m is
//   m <= W-1: column-block bit m-3,  W <= m <= W+2: lane bit m-W,
//   m = W+3 (the last): all ones when flagdown is 1.
// ---------------------------------------------------------------------------

vec direction(int m, int w, long long c, int flagdown) {
  if (m == w + 3) return broadcast(-flagdown);
  if (m >= w) return lane_bit_mask(m - w);
  return broadcast(-int32_t((c >> (m - 3)) & 1));
}

// minmax(a, b) with the maximum into a when Down.
template <bool Down>
[[gnu::always_inline]] inline void minmax_dir(vec &a, vec &b) {
  if constexpr (Down)
    minmax(b, a);
  else
    minmax(a, b);
}

// Sorts four rows ascending (Down: descending) by five compare-exchanges.
template <bool Down>
[[gnu::always_inline]] inline void sort4_rows(vec *v) {
  minmax_dir<Down>(v[0], v[2]);
  minmax_dir<Down>(v[1], v[3]);
  minmax_dir<Down>(v[0], v[1]);
  minmax_dir<Down>(v[2], v[3]);
  minmax_dir<Down>(v[1], v[2]);
}

// Logical bits 0..2 in every column: rows 0-3 sorted ascending and rows 4-7
// descending by five compare-exchanges each (in place of the merges of
// sizes 2 and 4), then the three stages of the size-8 merge across the
// rows, all on values complemented by the direction of that merge.  The
// results leave complemented for the merge of size 16.
void sort_columns(int32_t *x, long long q, int w, int flagdown) {
  for (long long c = 0; c < q / 8; ++c) {
    vec d3 = direction(3, w, c, flagdown);
    vec v[8];
    for (int r = 0; r < 8; ++r) v[r] = load(x + r * q + 8 * c) ^ d3;
    sort4_rows<false>(v);
    sort4_rows<true>(v + 4);
    merge_vectors<3>(v);
    vec next = d3 ^ direction(4, w, c, flagdown);
    for (int r = 0; r < 8; ++r) store(x + r * q + 8 * c, v[r] ^ next);
  }
}

// The row stages (logical bits 2, 1, 0) of merge m in every column block,
// after the L lane stages when the merge has no column-block stages.  The
// results leave complemented for merge m+1; after the last merge they get
// the flagdown complement and are transposed into place.
template <int L, bool Last>
void merge_rows(int32_t *x, long long q, int m, int w, int flagdown) {
  for (long long c = 0; c < q / 8; ++c) {
    vec v[8];
    for (int r = 0; r < 8; ++r) v[r] = lane_stages<L>(load(x + r * q + 8 * c));
    merge_vectors<3>(v);
    vec next = Last ? direction(m, w, c, flagdown) : direction(m, w, c, flagdown) ^ direction(m + 1, w, c, flagdown);
    for (int r = 0; r < 8; ++r) v[r] = v[r] ^ next;
    if constexpr (Last) transpose8(v);
    for (int r = 0; r < 8; ++r) store(x + r * q + 8 * c, v[r]);
  }
}

// One pass of the column-block stages of a merge, from stride s down, with
// the L lane stages riding on it; returns the next stride still to do (below
// 8 when the merge's column-block stages are done).  Strides 64 and 32 with
// no lane stages to carry take the two-stage pass.
template <int L>
long long column_pass(int32_t *x, long long n, long long s) {
  if (L == 0 && s == 64) {
    int32_twostages_32(x, n);
    return 16;
  }
  if (s >= 32) {
    stage_pass<3, L>(x, n, s / 4);
    return s / 8;
  }
  if (s == 16) {
    stage_pass<2, L>(x, n, 8);
    return 4;
  }
  stage_pass<1, L>(x, n, 8);
  return 4;
}

// The column-block stages of a merge, strides s, s/2, ..., 8 inside blocks
// of 2s elements (s <= q/2, so blocks stay inside rows), grouped up to three
// per pass; the L lane stages ride on the first pass.
template <int L>
void merge_columns(int32_t *x, long long n, long long s) {
  s = column_pass<L>(x, n, s);
  while (s >= 8) s = column_pass<0>(x, n, s);
}

template <int L>
void merge_level(int32_t *x, long long n, int m, int w, int flagdown) {
  long long q = n / 8;
  bool last = m == w + 3;
  int top = (m - 1 < w ? m - 1 : w - 1) - 3;  // highest column-block bit of this merge
  if (top >= 0) {
    merge_columns<L>(x, n, 8LL << top);
    if (last)
      merge_rows<0, true>(x, q, m, w, flagdown);
    else
      merge_rows<0, false>(x, q, m, w, flagdown);
  } else if (last) {
    merge_rows<L, true>(x, q, m, w, flagdown);
  } else {
    merge_rows<L, false>(x, q, m, w, flagdown);
  }
}

void sort_2power_rows(int32_t *x, long long n, int flagdown) {
  int w = 0;
  while ((8LL << w) < n) ++w;  // n = 8 * 2^w
  sort_columns(x, n / 8, w, flagdown);
  for (int m = 4; m <= w + 3; ++m) {
    int lanes = m - w > 0 ? m - w : 0;  // lane bits among bits m-1..0
    switch (lanes) {
      case 0: merge_level<0>(x, n, m, w, flagdown); break;
      case 1: merge_level<1>(x, n, m, w, flagdown); break;
      case 2: merge_level<2>(x, n, m, w, flagdown); break;
      default: merge_level<3>(x, n, m, w, flagdown); break;
    }
  }
}

// Sorts n = 2^k >= 16 elements ascending (flagdown 0) or descending (1).
void int32_sort_2power(int32_t *x, long long n, int flagdown) {
  if (n == 16) {
    sort16(x, flagdown);
    return;
  }
  if (n == 32) {
    sort16(x, 1);
    sort16(x + 16, 0);
    vec down = broadcast(-flagdown);
    vec v[4];
    for (int t = 0; t < 4; ++t) v[t] = load(x + 8 * t) ^ down;
    minmax(v[0], v[2]);
    minmax(v[1], v[3]);
    merge16_finish(x, v[0], v[1], flagdown);
    merge16_finish(x + 16, v[2], v[3], flagdown);
    return;
  }
  sort_2power_rows(x, n, flagdown);
}

// The strides 32, 16, ..., 1 inside a 64-element block.
void merge_block64(int32_t *x) {
  vec v[8];
  for (int t = 0; t < 8; ++t) v[t] = load(x + 8 * t);
  merge_vectors<3>(v);
  for (int t = 0; t < 8; t += 2) lane_merge_pair(v[t], v[t + 1]);
  for (int t = 0; t < 8; ++t) store(x + 8 * t, v[t]);
}

// The strides 16, 8, ..., 1 inside a 32-element block.
void merge_block32(int32_t *x) {
  vec v[4];
  for (int t = 0; t < 4; ++t) v[t] = load(x + 8 * t);
  merge_vectors<2>(v);
  lane_merge_pair(v[0], v[1]);
  lane_merge_pair(v[2], v[3]);
  for (int t = 0; t < 4; ++t) store(x + 8 * t, v[t]);
}

// The strides 2 and 1 inside a 4-element block, in a 128-bit vector.
void merge_block4(int32_t *x) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
  __m128i b = _mm_shuffle_epi32(a, 0x4e);
  a = _mm_blend_epi32(_mm_min_epi32(a, b), _mm_max_epi32(a, b), 0xc);
  b = _mm_shuffle_epi32(a, 0xb1);
  a = _mm_blend_epi32(_mm_min_epi32(a, b), _mm_max_epi32(a, b), 0xa);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(x), a);
}

// The bitonic merge of x[0..n-1] (x[0..J-1] descending, the rest
// ascending), strides J, J/2, ..., 1, skipping pairs that reach past n.
// The passes group three strides each; partial blocks at the end get the
// same comparisons through minmax_vector.
void merge_bitonic(int32_t *x, long long n, long long q) {
  while (q >= 64) {
    q /= 4;
    long long j = int32_threestages(x, n, q);
    minmax_partial(x, n, j, 4 * q);
    if (j + 4 * q <= n) {
      for (long long i = j; i < j + q; i += 8) {
        vec v[4] = {load(x + i), load(x + i + q), load(x + i + 2 * q), load(x + i + 3 * q)};
        merge_vectors<2>(v);
        for (int t = 0; t < 4; ++t) store(x + i + t * q, v[t]);
      }
      j += 4 * q;
    }
    minmax_partial(x, n, j, 2 * q);
    if (j + 2 * q <= n) {
      for (long long i = j; i < j + q; i += 8) {
        vec a = load(x + i), b = load(x + i + q);
        minmax(a, b);
        store(x + i, a);
        store(x + i + q, b);
      }
      j += 2 * q;
    }
    minmax_partial(x, n, j, q);
    q /= 2;
  }

  // q is 32, 16 or 8: the next stride.  Finish by blocks.
  long long j = 0;
  if (q == 32) {
    for (; j + 64 <= n; j += 64) merge_block64(x + j);
    minmax_partial(x, n, j, 32);
    q = 16;
  }
  if (q == 16) {
    for (; j + 32 <= n; j += 32) merge_block32(x + j);
    minmax_partial(x, n, j, 16);
  }
  for (; j + 16 <= n; j += 16) merge16_finish(x + j, load(x + j), load(x + j + 8), 0);
  minmax_partial(x, n, j, 8);
  if (j + 8 <= n) {
    store(x + j, lane_stages<3>(load(x + j)));
    j += 8;
  }
  minmax_partial(x, n, j, 4);
  if (j + 4 <= n) {
    merge_block4(x + j);
    j += 4;
  }
  if (j + 3 <= n) minmax_scalar(x[j], x[j + 2]);
  if (j + 2 <= n) minmax_scalar(x[j], x[j + 1]);
}

// The pad of the short path: the largest int32, so pads sort to the end.
constexpr int32_t kPad = 0x7fffffff;

void int32_sort(int32_t *x, long long n) {
  if (n <= 8) {
    // Bubble network: 28 compare-exchanges for n = 8, none for n <= 1.
    for (long long m = n; m >= 2; --m)
      for (long long i = 0; i + 1 < m; ++i) minmax_scalar(x[i], x[i + 1]);
    return;
  }
  if ((n & (n - 1)) == 0) {
    int32_sort_2power(x, n, 0);
    return;
  }
  long long J = 8;
  while (J < n - J) J += J;  // the largest power of two below n: n - J <= J
  if (J <= 128) {
    alignas(32) int32_t buf[256];
    for (long long i = J; i < 2 * J; ++i) buf[i] = kPad;
    std::memcpy(buf, x, size_t(n) * sizeof(int32_t));
    int32_sort_2power(buf, 2 * J, 0);
    std::memcpy(x, buf, size_t(n) * sizeof(int32_t));
    return;
  }
  int32_sort_2power(x, J, 1);
  int32_sort(x + J, n - J);
  merge_bitonic(x, n, J);
}

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(void *array, long long n) { int32_sort(static_cast<int32_t *>(array), n); }
