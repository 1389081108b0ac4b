// Constant byte vectors of the R3 product: 16-entry tables read by vpshufb
// (the same table in both 128-bit halves) and masks over one 32-byte window.
#ifndef SNTRUP_CRYPTO_CORE_MULT3SNTRUP761_AVX2UNSIGNED_BYTE_TABLES_H
#define SNTRUP_CRYPTO_CORE_MULT3SNTRUP761_AVX2UNSIGNED_BYTE_TABLES_H

#include <immintrin.h>

#include <cstdint>

namespace sntrup::mult3 {

struct ByteTable {
  alignas(32) uint8_t b[32];
};

// Entry i of both halves is entry(i).
constexpr ByteTable make_table(uint8_t (*entry)(int)) {
  ByteTable t{};
  for (int i = 0; i < 32; ++i) t.b[i] = entry(i % 16);
  return t;
}

[[gnu::always_inline]] inline __m256i load_table(const ByteTable &t) {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(t.b));
}

// vpshufb of the table by index: entry (index & 15) in each byte whose
// index has its top bit clear, zero where it is set.
[[gnu::always_inline]] inline __m256i lookup(const ByteTable &t, __m256i index) {
  return _mm256_shuffle_epi8(load_table(t), index);
}

struct ByteMask {
  alignas(32) uint8_t b[32];
};

// All ones in bytes first..last of the window, zero elsewhere.
constexpr ByteMask make_mask(int first, int last) {
  ByteMask m{};
  for (int i = first; i <= last; ++i) m.b[i] = 0xff;
  return m;
}

[[gnu::always_inline]] inline __m256i load_mask(const ByteMask &m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(m.b));
}

// All bytes but the first, all but the last.
inline constexpr ByteMask kFromByteOne = make_mask(1, 31);
inline constexpr ByteMask kBelowByte31 = make_mask(0, 30);
static_assert(kFromByteOne.b[0] == 0 && kFromByteOne.b[1] == 0xff && kBelowByte31.b[30] == 0xff &&
              kBelowByte31.b[31] == 0);

}  // namespace sntrup::mult3

#endif
