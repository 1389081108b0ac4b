// Small761 keys as int16 coefficients, for the products in Rq: each byte b
// by its two low bits, 00 -> 0, 01 -> 1, 10 -> 0, 11 -> -1, computed as
// (b & 1) - ((2 (b & 1)) & b), times 2^Shift.
#ifndef SNTRUP_COMMON_SMALL_KEY_H
#define SNTRUP_COMMON_SMALL_KEY_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace sntrup {

// 16 key bytes to 16 int16.
template <int Shift>
[[gnu::always_inline]] inline void small_from_bytes16(int16_t *dst, const unsigned char *src) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  __m128i low = _mm_and_si128(b, one);
  __m128i c = _mm_sub_epi8(low, _mm_and_si128(_mm_add_epi8(low, low), b));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_slli_epi16(_mm256_cvtepi8_epi16(c), Shift));
}

// The 761 key bytes into dst[0..767], zero at 761..767: the last 9 bytes go
// through a zeroed 16-byte buffer so that nothing past the key is read.
template <int Shift>
inline void small_from_key(int16_t *dst, const unsigned char *key) {
  constexpr int kP = 761, kWhole = kP / 16 * 16;  // 752
  for (int i = 0; i < kWhole; i += 16) small_from_bytes16<Shift>(dst + i, key + i);
  alignas(16) unsigned char tail[16] = {};
  std::memcpy(tail, key + kWhole, kP - kWhole);
  small_from_bytes16<Shift>(dst + kWhole, tail);
}

}  // namespace sntrup

#endif
