// Small761 keys as int16 coefficients, for the products in Rq: each byte b
// by its two low bits, 00 -> 0, 01 -> 1, 10 -> 0, 11 -> -1, computed as
// (b & 1) - ((2 (b & 1)) & b), times 2^Shift.
#ifndef SNTRUP_COMMON_SMALL_KEY_H
#define SNTRUP_COMMON_SMALL_KEY_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace sntrup {

// 16 key bytes as 16 int16 lanes (-1, 0, 1).
[[gnu::always_inline]] inline __m256i small16(const unsigned char *src) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  __m128i low = _mm_and_si128(b, one);
  return _mm256_cvtepi8_epi16(_mm_sub_epi8(low, _mm_and_si128(_mm_add_epi8(low, low), b)));
}

// 16 key bytes to 16 int16.
template <int Shift>
[[gnu::always_inline]] inline void small_from_bytes16(int16_t *dst, const unsigned char *src) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_slli_epi16(small16(src), Shift));
}

// f(k, small16 of key bytes k..k+15) for k = 0, 16, ..., 752: the last 9
// bytes go through a zeroed 16-byte buffer so that nothing past the key is
// read, and lanes 761..767 are zero.
template <class F>
[[gnu::always_inline]] inline void for_each_small16(const unsigned char *key, F &&f) {
  constexpr int kP = 761, kWhole = kP / 16 * 16;  // 752
  for (int k = 0; k < kWhole; k += 16) f(k, small16(key + k));
  alignas(16) unsigned char tail[16] = {};
  std::memcpy(tail, key + kWhole, kP - kWhole);
  f(kWhole, small16(tail));
}

// The 761 key bytes into dst[0..767], zero at 761..767.
template <int Shift>
inline void small_from_key(int16_t *dst, const unsigned char *key) {
  for_each_small16(key, [dst](int k, __m256i c) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), _mm256_slli_epi16(c, Shift));
  });
}

}  // namespace sntrup

#endif
