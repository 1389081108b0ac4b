// The mixed-radix decoder of a level plan (common/radix.h): digits from the
// top level down, the wide lower levels in 16-lane vectors, the short upper
// levels in scalar code, every division by a multiply-high step.
//
// A format supplies
//   static constexpr const Plan &plan;              its levels
//   static constexpr int vector_levels;              how many lower levels run in vectors
//   template <class V> static V coefficient(V R);    the coefficient of a level-1 digit
//
// Every byte string decodes: each digit is reduced completely below its
// modulus, so every coefficient is in range.  Loop counts and addresses
// depend only on the plan.
#ifndef SNTRUP_COMMON_RADIX_DECODE_H
#define SNTRUP_COMMON_RADIX_DECODE_H

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "common/radix.h"
#include "common/radix_lanes.h"
#include "common/vector16.h"

namespace sntrup::radix {

// t + m where t < 0: brings t in -m..m-1 into 0..m-1.
template <class V>
[[gnu::always_inline]] inline V add_if_negative(V t, V m) {
  return t + (mask_negative(t) & m);
}

// t - m where t >= m: brings t in 0..2m-1 into 0..m-1, leaves t in -m..-1.
template <class V>
[[gnu::always_inline]] inline V subtract_if_not_below(V t, V m) {
  return add_if_negative(t - m, m);
}

// The pair (m0, m1) below the upper digit u: r = u*256^k + (its k bytes),
// R0 = r mod m0, R1 = floor(r / m0) mod m1.  For k = 2, hi and lo are the
// more and the less significant byte; for k = 1, lo is the byte.
template <class V, int32_t m0, int32_t m1>
[[gnu::always_inline]] inline void decode_pair(V u, V hi, V lo, V &R0, V &R1) {
  constexpr Divisor d = divisor(m0);
  constexpr PairBounds bounds = pair_bounds(m0, m1);
  constexpr int k = emit(int64_t(m0) * m1).bytes;
  static_assert(bounds.sound, "the remainder must lie in -m0..2m0-1 and the quotient below 2m1 < 2^15");
  static_assert(k == 1 || k == 2);
  const V m = splat<V>(int16_t(m0));

  // Remainder.  The second step of a two-byte pair takes the first result
  // unreduced: its magnitude stays below 2^15 (checked by pair_bounds).
  V t;
  if constexpr (k == 2)
    t = remainder_step(remainder_step(u, hi, d), lo, d);
  else
    t = remainder_step(u, lo, d);
  if constexpr (bounds.needs_high_correction) t = subtract_if_not_below(t, m);
  R0 = add_if_negative(t, m);

  // Quotient.  r - R0 = m0 * q is a multiple of 2^s, and with s <= 8 the
  // byte lo is congruent to R0 modulo 2^s, so
  //   (r - R0) / 2^s = u*2^(8k-s) + [hi*2^(8-s)] + (lo - R0) / 2^s
  // exactly, each term taken modulo 2^16: these are the bits s..s+15 of
  // r - R0, which the odd part's inverse turns into q (q < 2m1 < 2^15).
  V x = shift_right<d.s>(lo - R0);
  if constexpr (k == 2) {
    x = x + shift_left<8 - d.s>(hi);
    if constexpr (d.s > 0) x = x + shift_left<16 - d.s>(u);
  } else {
    x = x + shift_left<8 - d.s>(u);
  }
  R1 = subtract_if_not_below(mullo(x, splat<V>(d.inverse)), splat<V>(int16_t(m1)));
}

// Steps of 16 pairs from the end of a level: the first covers the last 16
// pairs, each further one starts at the next lower multiple of 16.
struct BackSteps {
  int count;
  int start[32];
};

constexpr BackSteps backward_steps(int pairs) {
  BackSteps st{0, {}};
  int s = pairs - 16;
  st.start[st.count++] = s;
  while (s > 0) {
    s = (s - 1) / 16 * 16;
    st.start[st.count++] = s;
  }
  return st;
}

static_assert(backward_steps(380).count == 24 && backward_steps(380).start[0] == 364 &&
              backward_steps(380).start[1] == 352 && backward_steps(380).start[23] == 0);
static_assert(backward_steps(48).count == 3 && backward_steps(48).start[1] == 16);

template <class F, int L>
[[gnu::always_inline]] inline i16x16 output_digits(i16x16 R) {
  if constexpr (L == 0)
    return F::template coefficient<i16x16>(R);
  else
    return R;
}

template <class F, int L>
[[gnu::always_inline]] inline int16_t output_digit(int16_t R) {
  if constexpr (L == 0)
    return F::template coefficient<i16x1>(i16x1{R}).v;
  else
    return R;
}

// The regular pairs of level L in vectors: the upper digits of 16 pairs
// from upper, their bytes from in, the 32 digits written to lower in order.
template <class F, int L>
[[gnu::always_inline]] inline void decode_vector_pairs(int16_t *lower, const int16_t *upper, const unsigned char *in) {
  constexpr Level l = F::plan.level[L];
  constexpr BackSteps st = backward_steps(l.regular_pairs);
  static_assert(l.regular_pairs >= 16);
  const unsigned char *bytes = in + l.offset;
  for (int j = 0; j < st.count; ++j) {
    const int s = st.start[j];
    i16x16 u = load16(upper + s), hi{}, lo;
    if constexpr (l.pair_bytes == 2) {
      i16x16 w = load16(bytes + 2 * s);  // each lane: the pair's two bytes, little-endian
      hi = {_mm256_srli_epi16(w.v, 8)};
      lo = w & broadcast16(0xff);
    } else {
      lo = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + s)))};
    }
    i16x16 R0, R1;
    decode_pair<i16x16, l.modulus, l.modulus>(u, hi, lo, R0, R1);
    R0 = output_digits<F, L>(R0);
    R1 = output_digits<F, L>(R1);
    // unpack interleaves within 128-bit halves: pairs 0..3, 8..11 and 4..7,
    // 12..15; the half permutations restore 0..7 and 8..15.
    __m256i a = _mm256_unpacklo_epi16(R0.v, R1.v), b = _mm256_unpackhi_epi16(R0.v, R1.v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(lower + 2 * s), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(lower + 2 * s + 16), _mm256_permute2x128_si256(a, b, 0x31));
  }
}

// Pair i of level L in scalar code, moduli (m0, m1).
template <class F, int L, int32_t m0, int32_t m1, int k>
[[gnu::always_inline]] inline void decode_scalar_pair(int16_t *lower, const int16_t *upper, const unsigned char *bytes,
                                                      int i, int at) {
  i16x1 hi{0}, lo{bytes[at]};
  if constexpr (k == 2) hi = {bytes[at + 1]};
  i16x1 R0, R1;
  decode_pair<i16x1, m0, m1>(i16x1{upper[i]}, hi, lo, R0, R1);
  lower[2 * i] = output_digit<F, L>(R0.v);
  lower[2 * i + 1] = output_digit<F, L>(R1.v);
}

// Level L: its digits to lower from the digits of level L + 1 at upper.
template <class F, int L>
[[gnu::always_inline]] inline void decode_level(int16_t *lower, const int16_t *upper, const unsigned char *in) {
  constexpr Level l = F::plan.level[L];
  const unsigned char *bytes = in + l.offset;
  // The carried digit comes down unchanged.
  if constexpr (!l.has_last_pair) lower[l.count - 1] = output_digit<F, L>(upper[l.regular_pairs]);
  if constexpr (L < F::vector_levels) {
    decode_vector_pairs<F, L>(lower, upper, in);
  } else {
    for (int i = 0; i < l.regular_pairs; ++i)
      decode_scalar_pair<F, L, l.modulus, l.modulus, l.pair_bytes>(lower, upper, bytes, i, l.pair_bytes * i);
  }
  if constexpr (l.has_last_pair)
    decode_scalar_pair<F, L, l.modulus, l.last_modulus, l.last_pair_bytes>(lower, upper, bytes, l.regular_pairs,
                                                                           l.pair_bytes * l.regular_pairs);
}

// The final digit: its two bytes v, reduced modulo its modulus by one step
// from the high byte and the low byte.
template <class F>
[[gnu::always_inline]] inline int16_t decode_final(const unsigned char *in) {
  constexpr Level l = F::plan.level[F::plan.levels - 1];
  constexpr int32_t m = l.last_modulus;
  constexpr PairBounds bounds = final_bounds(m);
  static_assert(l.count == 1 && l.bytes == 2 && bounds.sound);
  const i16x1 mv{int16_t(m)};
  i16x1 t = remainder_step(i16x1{in[l.offset + 1]}, i16x1{in[l.offset]}, divisor(m));
  if constexpr (bounds.needs_high_correction) t = subtract_if_not_below(t, mv);
  return add_if_negative(t, mv).v;
}

// Digits of level L (L >= 1) live in one of two arrays, alternating, so
// that no level reads what it writes; level 0 writes the coefficients.
template <class F, int L>
[[gnu::always_inline]] inline int16_t *digits_of(int16_t *out, int16_t *even, int16_t *odd) {
  if constexpr (L == 0)
    return out;
  else if constexpr (L % 2 == 0)
    return even;
  else
    return odd;
}

template <class F, int... I>
[[gnu::always_inline]] inline void decode_levels(int16_t *out, int16_t *even, int16_t *odd, const unsigned char *in,
                                                 std::integer_sequence<int, I...>) {
  constexpr int top = F::plan.levels - 1;
  // Levels top-1 down to 0, in this order.
  (decode_level<F, top - 1 - I>(digits_of<F, top - 1 - I>(out, even, odd), digits_of<F, top - I>(out, even, odd), in),
   ...);
}

// The 761 coefficients of the encoding at in (F::plan.total_bytes bytes).
template <class F>
inline void decode(int16_t *out, const unsigned char *in) {
  constexpr int top = F::plan.levels - 1;
  static_assert(F::vector_levels >= 1 && F::vector_levels < top);
  alignas(32) int16_t even[F::plan.level[1].count], odd[F::plan.level[1].count];
  digits_of<F, top>(out, even, odd)[0] = decode_final<F>(in);
  decode_levels<F>(out, even, odd, in, std::make_integer_sequence<int, top>{});
}

}  // namespace sntrup::radix

#endif
