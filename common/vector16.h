// Thin typed wrappers over the AVX2 intrinsics on 16 lanes of int16, so that
// a kernel reads as the arithmetic it does.  All lane arithmetic wraps
// modulo 2^16 unless the name says otherwise.
#ifndef SNTRUP_COMMON_VECTOR16_H
#define SNTRUP_COMMON_VECTOR16_H

#include <immintrin.h>

#include <cstdint>

namespace sntrup {

struct i16x16 {
  __m256i v;
};

#define SNTRUP_V16 [[gnu::always_inline]] inline

SNTRUP_V16 i16x16 load16(const void *p) { return {_mm256_loadu_si256(static_cast<const __m256i *>(p))}; }
SNTRUP_V16 void store16(void *p, i16x16 a) { _mm256_storeu_si256(static_cast<__m256i *>(p), a.v); }
SNTRUP_V16 i16x16 broadcast16(int16_t c) { return {_mm256_set1_epi16(c)}; }

SNTRUP_V16 i16x16 operator+(i16x16 a, i16x16 b) { return {_mm256_add_epi16(a.v, b.v)}; }
SNTRUP_V16 i16x16 operator-(i16x16 a, i16x16 b) { return {_mm256_sub_epi16(a.v, b.v)}; }
SNTRUP_V16 i16x16 operator&(i16x16 a, i16x16 b) { return {_mm256_and_si256(a.v, b.v)}; }
SNTRUP_V16 i16x16 operator|(i16x16 a, i16x16 b) { return {_mm256_or_si256(a.v, b.v)}; }
SNTRUP_V16 i16x16 operator^(i16x16 a, i16x16 b) { return {_mm256_xor_si256(a.v, b.v)}; }

// Low 16 bits of the product.
SNTRUP_V16 i16x16 mullo(i16x16 a, i16x16 b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
// High 16 bits of the 32-bit product: floor(a*b / 2^16).
SNTRUP_V16 i16x16 mulhi(i16x16 a, i16x16 b) { return {_mm256_mulhi_epi16(a.v, b.v)}; }
// Rounding multiply-high: floor((a*b + 2^14) / 2^15), a*b/2^15 rounded half up.
SNTRUP_V16 i16x16 mulhrs(i16x16 a, i16x16 b) { return {_mm256_mulhrs_epi16(a.v, b.v)}; }

// Arithmetic shift right: copies the sign bit, so shift_right<15> is the
// all-ones / all-zero mask of the negative lanes.
template <int n>
SNTRUP_V16 i16x16 shift_right(i16x16 a) {
  static_assert(0 <= n && n < 16);
  return {_mm256_srai_epi16(a.v, n)};
}

// All ones in the lanes where a < 0, zero elsewhere.
SNTRUP_V16 i16x16 mask_negative(i16x16 a) { return shift_right<15>(a); }

// ~a & b.
SNTRUP_V16 i16x16 andnot(i16x16 a, i16x16 b) { return {_mm256_andnot_si256(a.v, b.v)}; }

// Lane selection by a mask of whole lanes (all ones or all zero): b where
// mask is set, a elsewhere.  One blend instead of two ANDs and an OR.
SNTRUP_V16 i16x16 select(i16x16 mask, i16x16 a, i16x16 b) { return {_mm256_blendv_epi8(a.v, b.v, mask.v)}; }

// Montgomery product by a constant z with companion zc = z*q^-1 mod 2^16:
// hi(a*z) - hi(lo(a*zc)*q), congruent to a*z*2^-16 modulo q.  The low
// halves of a*z and lo(a*zc)*q agree, so the difference is exact; the result
// lies within hi(a*z) +- (q+1)/2, that is within |a*z|/2^16 + (q+1)/2.
SNTRUP_V16 i16x16 montmul(i16x16 a, i16x16 z, i16x16 zc, i16x16 q) { return mulhi(a, z) - mulhi(mullo(a, zc), q); }

// Barrett reduction with v = round(2^15/q): a - q*round(a*v/2^15).
// Congruent to a; for every int16 a it stays within a little more than q/2
// (the exact range per prime is checked where it is relied on).
SNTRUP_V16 i16x16 barrett(i16x16 a, i16x16 v, i16x16 q) { return a - mullo(mulhrs(a, v), q); }

// freeze_centred: the representative of a modulo q in -(q-1)/2..(q-1)/2,
// for every int16 a, given a Barrett factor v whose error keeps the Barrett
// result within -(q-1)..(q-1); half_up = (q+1)/2.  One addition of q in the
// negative lanes brings it to 0..q-1, one subtraction of q in the lanes at
// or above (q+1)/2 to the centred range; both by masks.
SNTRUP_V16 i16x16 freeze_centred(i16x16 a, i16x16 v, i16x16 q, i16x16 half_up) {
  a = barrett(a, v, q);
  a = a + (mask_negative(a) & q);
  return a - andnot(mask_negative(a - half_up), q);
}

// Barrett reduction by two multiplications, with m*s close to 2^31/q
// (s a power of two, m < 2^15): a - q*round(floor(a*m/2^16)*s/2^15).
// Tighter than barrett(): for every int16 a the result stays within a
// little more than q/2 (the exact range per prime is checked where it is
// relied on, modular::barrett2_range).
SNTRUP_V16 i16x16 barrett2(i16x16 a, i16x16 m, i16x16 s, i16x16 q) { return a - mullo(mulhrs(mulhi(a, m), s), q); }

// The 16 int16 at p, last first: the lanes exchanged, then the words of
// each lane reversed.
SNTRUP_V16 i16x16 load16_reversed(const int16_t *p) {
  const __m256i reverse = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,  //
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return {_mm256_shuffle_epi8(_mm256_permute2x128_si256(x, x, 0x01), reverse)};
}

// Half exchanges: [lanes 0-7 of a | lanes 0-7 of b] and [lanes 8-15 of a |
// lanes 8-15 of b].  Applied to a pair of vectors, the two swap the pair's
// index bit with lane bit 3.
SNTRUP_V16 i16x16 low_halves(i16x16 a, i16x16 b) { return {_mm256_permute2x128_si256(a.v, b.v, 0x20)}; }
SNTRUP_V16 i16x16 high_halves(i16x16 a, i16x16 b) { return {_mm256_permute2x128_si256(a.v, b.v, 0x31)}; }

// Swaps the pair's index bit with lane bit 0: the even lanes of a and of b
// (shifted up one lane) into a, the odd lanes of both into b.
SNTRUP_V16 void exchange_lane0(i16x16 &a, i16x16 &b) {
  __m256i lo = _mm256_blend_epi16(a.v, _mm256_slli_epi32(b.v, 16), 0xaa);
  __m256i hi = _mm256_blend_epi16(_mm256_srli_epi32(a.v, 16), b.v, 0xaa);
  a.v = lo;
  b.v = hi;
}

// 8x8 transpose of 16-bit elements within each 128-bit half: element l of
// row r goes to element r of row l (row and lane index bits 0-2 swapped;
// lane bit 3 stays).  Its own inverse.
SNTRUP_V16 void transpose8(i16x16 (&x)[8]) {
  __m256i t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_epi16(x[2 * i].v, x[2 * i + 1].v);
    t[2 * i + 1] = _mm256_unpackhi_epi16(x[2 * i].v, x[2 * i + 1].v);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i] = _mm256_unpacklo_epi32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 1] = _mm256_unpackhi_epi32(t[4 * i], t[4 * i + 2]);
    u[4 * i + 2] = _mm256_unpacklo_epi32(t[4 * i + 1], t[4 * i + 3]);
    u[4 * i + 3] = _mm256_unpackhi_epi32(t[4 * i + 1], t[4 * i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    x[2 * i].v = _mm256_unpacklo_epi64(u[i], u[i + 4]);
    x[2 * i + 1].v = _mm256_unpackhi_epi64(u[i], u[i + 4]);
  }
}

#undef SNTRUP_V16

}  // namespace sntrup

#endif
