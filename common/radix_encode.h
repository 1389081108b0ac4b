// The mixed-radix encoder of a level plan (common/radix.h): the first levels
// in 256-bit vectors, the short upper levels in scalar code.
//
// A format supplies
//   static constexpr const Plan &plan;          its levels
//   static constexpr int vector_levels;          how many levels run in vectors
//   template <class V> static V digit(V x);      the level-1 digit of a coefficient
// where V is sntrup::i16x16 or radix::i16x1.
//
// Digits live in one 16-bit array, each level overwriting it in place with
// the next level's digits.  Every loop count and address depends only on
// the plan, never on the data.
#ifndef SNTRUP_COMMON_RADIX_ENCODE_H
#define SNTRUP_COMMON_RADIX_ENCODE_H

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "common/radix.h"
#include "common/radix_lanes.h"
#include "common/vector16.h"

namespace sntrup::radix {

constexpr int kCoefficients = 761;

// floor(y / 3) = (y * kThird) >> 16 for every y in 0..16383, so a digit
// below 2^14 is divided by 3 with one mulhi: kThird = (2^16 + 2)/3, the
// product over 2^16 exceeds y/3 by 2y/(3*2^16) < 1/3, and y/3 is at most
// 2/3 above its floor.
constexpr int16_t kThird = (65536 + 2) / 3;
static_assert(kThird == 21846);
static_assert([] {
  for (int y = 0; y < 16384; ++y)
    if ((y * kThird) >> 16 != y / 3) return false;
  return true;
}());

// The pairs a level combines in vectors: all pairs when the last one emits
// as many bytes as the others, else all but the last.
constexpr int vector_pairs(const Level &l) {
  return l.regular_pairs + (l.has_last_pair && l.last_pair_bytes == l.pair_bytes ? 1 : 0);
}

// Steps of `width` pairs from the start; the last step moves back to end at
// the last pair.  In place, a step reads digits [2s, 2s + 2w) and writes
// [s, s + w): the moved-back step must not read what an earlier step wrote.
struct Steps {
  int width, count;
  int start[32];
};

constexpr Steps forward_steps(int pairs, int width) {
  Steps st{width, 0, {}};
  for (int s = 0; s + width <= pairs; s += width) st.start[st.count++] = s;
  if (pairs % width != 0) st.start[st.count++] = pairs - width;
  return st;
}

constexpr bool in_place_safe(const Steps &st) {
  for (int j = 1; j < st.count; ++j)
    if (2 * st.start[j] < st.start[j - 1] + st.width) return false;
  return true;
}

// 16 pairs per step where that is safe in place, else 8.
constexpr Steps level_steps(const Level &l, bool in_place) {
  const int pairs = vector_pairs(l);
  Steps wide = forward_steps(pairs, 16);
  if (pairs >= 16 && (!in_place || in_place_safe(wide))) return wide;
  return forward_steps(pairs, 8);
}

// r = R[2i] + multiplier*R[2i+1] for the 8 pairs of d, in 32-bit lanes:
// digits below 2^14 and a multiplier below 2^14 keep r below 2^28.
[[gnu::always_inline]] inline __m256i combine(__m256i d, __m256i multiplier) {
  return _mm256_madd_epi16(d, multiplier);
}

// Packs the 32-bit lanes of a (pairs 0..7) and b (8..15), each below 2^16,
// into 16 words in pair order: the pack interleaves 128-bit halves, the
// permutation (0, 2, 1, 3) of 64-bit groups puts them back.
[[gnu::always_inline]] inline __m256i pack_words(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

// The low bytes of 16 words, in order, in the low 128 bits.
[[gnu::always_inline]] inline __m128i low_bytes(__m256i words) {
  __m256i w = _mm256_and_si256(words, _mm256_set1_epi16(0xff));
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 0xD8));
}

// Emits the combined pairs (r in 32-bit lanes, 16 of them in ra, rb, or 8 in
// ra when wide is false): k low bytes of each to out, r >> 8k as the digits
// of the next level to next.
template <int k, bool wide>
[[gnu::always_inline]] inline void emit_pairs(unsigned char *out, uint16_t *next, __m256i ra, __m256i rb) {
  static_assert(k == 1 || k == 2);
  const __m256i low = _mm256_set1_epi32(0xffff);
  __m256i emitted = pack_words(_mm256_and_si256(ra, low), _mm256_and_si256(rb, low));
  __m256i digits = pack_words(_mm256_srli_epi32(ra, 8 * k), _mm256_srli_epi32(rb, 8 * k));
  if constexpr (wide) {
    if constexpr (k == 1)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), low_bytes(emitted));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), emitted);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(next), digits);
  } else {
    if constexpr (k == 1)
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out), low_bytes(emitted));
    else
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(emitted));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(next), _mm256_castsi256_si128(digits));
  }
}

// The multiplier (1, m) in every pair of 16-bit lanes.
[[gnu::always_inline]] inline __m256i pair_multiplier(int32_t m) { return _mm256_set1_epi32(int32_t(m) << 16 | 1); }

// Level 1 from the coefficients: digits made on the fly, next level to R.
template <class F>
[[gnu::always_inline]] inline void encode_first_level(unsigned char *out, uint16_t *R, const int16_t *in) {
  constexpr Level l = F::plan.level[0];
  constexpr Steps st = level_steps(l, false);
  static_assert(l.count == kCoefficients && !l.has_last_pair && st.width == 16);
  const __m256i multiplier = pair_multiplier(l.modulus);
  for (int j = 0; j < st.count; ++j) {
    const int s = st.start[j];
    __m256i da = F::template digit<i16x16>(load16(in + 2 * s)).v;
    __m256i db = F::template digit<i16x16>(load16(in + 2 * s + 16)).v;
    emit_pairs<l.pair_bytes, true>(out + l.offset + l.pair_bytes * s, R + s, combine(da, multiplier),
                                   combine(db, multiplier));
  }
  R[l.regular_pairs] = uint16_t(F::template digit<i16x1>(i16x1{in[l.count - 1]}).v);
}

// Levels L >= 1 in vectors, in place on R.
template <class F, int L>
[[gnu::always_inline]] inline void encode_vector_level(unsigned char *out, uint16_t *R) {
  constexpr Level l = F::plan.level[L];
  constexpr Steps st = level_steps(l, true);
  static_assert(in_place_safe(st));
  const __m256i multiplier = pair_multiplier(l.modulus);
  for (int j = 0; j < st.count; ++j) {
    const int s = st.start[j];
    __m256i ra = combine(load16(R + 2 * s).v, multiplier);
    if constexpr (st.width == 16) {
      __m256i rb = combine(load16(R + 2 * s + 16).v, multiplier);
      emit_pairs<l.pair_bytes, true>(out + l.offset + l.pair_bytes * s, R + s, ra, rb);
    } else {
      emit_pairs<l.pair_bytes, false>(out + l.offset + l.pair_bytes * s, R + s, ra, ra);
    }
  }
}

// The pairs [first, pairs of level L) in scalar code, then the carried digit.
// Arithmetic is unsigned, so digits out of range wrap instead of overflowing.
template <class F, int L>
[[gnu::always_inline]] inline void encode_scalar_pairs(unsigned char *out, uint16_t *R, int first) {
  constexpr Level l = F::plan.level[L];
  unsigned char *o = out + l.offset + l.pair_bytes * first;
  for (int i = first; i < l.regular_pairs + (l.has_last_pair ? 1 : 0); ++i) {
    const bool last = i == l.regular_pairs;  // public: depends on the index only
    uint32_t r = uint32_t(R[2 * i]) + uint32_t(l.modulus) * R[2 * i + 1];
    for (int b = 0; b < (last ? l.last_pair_bytes : l.pair_bytes); ++b) {
      *o++ = uint8_t(r);
      r >>= 8;
    }
    R[i] = uint16_t(r);
  }
  if (!l.has_last_pair) R[l.regular_pairs] = R[l.count - 1];
}

template <class F, int L>
[[gnu::always_inline]] inline void encode_level(unsigned char *out, uint16_t *R) {
  constexpr Level l = F::plan.level[L];
  if constexpr (l.count == 1) {
    uint32_t r = R[0];
    for (int b = 0; b < l.bytes; ++b) {
      out[l.offset + b] = uint8_t(r);
      r >>= 8;
    }
  } else if constexpr (L < F::vector_levels) {
    encode_vector_level<F, L>(out, R);
    encode_scalar_pairs<F, L>(out, R, vector_pairs(l));  // the odd pair and the carry
  } else {
    encode_scalar_pairs<F, L>(out, R, 0);
  }
}

template <class F, int... L>
[[gnu::always_inline]] inline void encode_upper_levels(unsigned char *out, uint16_t *R,
                                                       std::integer_sequence<int, L...>) {
  (encode_level<F, L + 1>(out, R), ...);
}

// Writes the F::plan.total_bytes bytes of the encoding of the 761
// coefficients at in; writes nothing else.
template <class F>
inline void encode(unsigned char *out, const int16_t *in) {
  static_assert(F::plan.level[0].count == kCoefficients);
  static_assert(F::vector_levels >= 1 && F::vector_levels < F::plan.levels);
  alignas(32) uint16_t R[kCoefficients / 2 + 1];
  encode_first_level<F>(out, R, in);
  encode_upper_levels<F>(out, R, std::make_integer_sequence<int, F::plan.levels - 1>{});
}

}  // namespace sntrup::radix

#endif
