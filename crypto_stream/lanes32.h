// 32-bit words in 128- and 256-bit vectors, with the three operations of
// the add-rotate-xor ciphers, so that one round function serves a scalar
// word, four blocks (u32x4) and eight blocks (u32x8) alike.
#ifndef SNTRUP_CRYPTO_STREAM_LANES32_H
#define SNTRUP_CRYPTO_STREAM_LANES32_H

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace stream {

#define STREAM_LANES [[gnu::always_inline]] inline

struct u32x4 {
  __m128i v;
};
struct u32x8 {
  __m256i v;
};

STREAM_LANES u32x4 operator+(u32x4 a, u32x4 b) { return {_mm_add_epi32(a.v, b.v)}; }
STREAM_LANES u32x4 operator^(u32x4 a, u32x4 b) { return {_mm_xor_si128(a.v, b.v)}; }
STREAM_LANES u32x8 operator+(u32x8 a, u32x8 b) { return {_mm256_add_epi32(a.v, b.v)}; }
STREAM_LANES u32x8 operator^(u32x8 a, u32x8 b) { return {_mm256_xor_si256(a.v, b.v)}; }
STREAM_LANES u32x4 &operator+=(u32x4 &a, u32x4 b) { return a = a + b; }
STREAM_LANES u32x4 &operator^=(u32x4 &a, u32x4 b) { return a = a ^ b; }
STREAM_LANES u32x8 &operator+=(u32x8 &a, u32x8 b) { return a = a + b; }
STREAM_LANES u32x8 &operator^=(u32x8 &a, u32x8 b) { return a = a ^ b; }

// The byte shuffle that rotates every 32-bit word left by 8*s bits: byte i
// of a word takes byte (i - s) mod 4 of the same word.
consteval std::array<int8_t, 32> rotate_bytes_mask(int s) {
  std::array<int8_t, 32> m{};
  for (int i = 0; i < 32; ++i) m[i] = int8_t((i & ~3) | ((i - s) & 3));
  return m;
}
alignas(32) inline constexpr std::array<int8_t, 32> kRotate8 = rotate_bytes_mask(1);
alignas(32) inline constexpr std::array<int8_t, 32> kRotate16 = rotate_bytes_mask(2);
static_assert(kRotate8[0] == 3 && kRotate8[1] == 0 && kRotate8[7] == 6);
static_assert(kRotate16[0] == 2 && kRotate16[3] == 1 && kRotate16[31] == 29);

// rotl<n>: every word rotated left by n bits.  Whole-byte rotations are one
// byte shuffle; the others a pair of shifts joined by an OR (the two parts
// share no bit).
template <int n>
STREAM_LANES uint32_t rotl(uint32_t a) {
  return std::rotl(a, n);
}

template <int n>
STREAM_LANES u32x4 rotl(u32x4 a) {
  static_assert(0 < n && n < 32);
  if constexpr (n == 8 || n == 16) {
    const auto &m = n == 8 ? kRotate8 : kRotate16;
    return {_mm_shuffle_epi8(a.v, _mm_load_si128(reinterpret_cast<const __m128i *>(m.data())))};
  } else {
    return {_mm_or_si128(_mm_slli_epi32(a.v, n), _mm_srli_epi32(a.v, 32 - n))};
  }
}

template <int n>
STREAM_LANES u32x8 rotl(u32x8 a) {
  static_assert(0 < n && n < 32);
  if constexpr (n == 8 || n == 16) {
    const auto &m = n == 8 ? kRotate8 : kRotate16;
    return {_mm256_shuffle_epi8(a.v, _mm256_load_si256(reinterpret_cast<const __m256i *>(m.data())))};
  } else {
    return {_mm256_or_si256(_mm256_slli_epi32(a.v, n), _mm256_srli_epi32(a.v, 32 - n))};
  }
}

// rotate_lanes<k>(a): lane i takes lane (i + k) mod 4, the lane rotation
// that re-aligns the diagonals of a 4x4 state held in four rows.
template <int k>
STREAM_LANES u32x4 rotate_lanes(u32x4 a) {
  static_assert(0 <= k && k < 4);
  constexpr int order = (k & 3) | ((k + 1) & 3) << 2 | ((k + 2) & 3) << 4 | ((k + 3) & 3) << 6;
  return {_mm_shuffle_epi32(a.v, order)};
}

STREAM_LANES u32x4 load4(const void *p) { return {_mm_loadu_si128(static_cast<const __m128i *>(p))}; }
STREAM_LANES void store4(void *p, u32x4 a) { _mm_storeu_si128(static_cast<__m128i *>(p), a.v); }
STREAM_LANES u32x4 broadcast4(uint32_t w) { return {_mm_set1_epi32(int(w))}; }
STREAM_LANES u32x8 broadcast8(uint32_t w) { return {_mm256_set1_epi32(int(w))}; }

#undef STREAM_LANES

}  // namespace stream

#endif
