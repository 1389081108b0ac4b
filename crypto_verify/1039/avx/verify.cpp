// crypto_verify_1039: constant-time comparison of two 1039-byte arrays.
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_verify.h"

namespace {

constexpr int kBytes = 1039;
// 32 whole 32-byte blocks cover bytes 0..1023; one more block, ending at the
// last byte, covers 1007..1038.  Bytes 1007..1023 are read twice, which does
// not change an OR, and nothing beyond byte 1038 is read.
constexpr int kWholeBlocks = kBytes / 32;
constexpr int kLastBlock = kBytes - 32;
static_assert(kWholeBlocks == 32 && kLastBlock == 1007);

[[gnu::always_inline]] inline __m256i load(const unsigned char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

[[gnu::always_inline]] inline __m256i block_difference(const unsigned char *x, const unsigned char *y, int at) {
  return _mm256_xor_si256(load(x + at), load(y + at));
}

}  // namespace

// 0 when all 1039 bytes agree, -1 otherwise.  Every load is at a fixed
// address and the result comes from the OR of the differences by arithmetic,
// so neither the time nor the addresses depend on the contents.
extern "C" int CRYPTO_NAMESPACETOP(const unsigned char *x, const unsigned char *y) {
  __m256i diff = _mm256_setzero_si256();
#pragma GCC unroll 8
  for (int i = 0; i < kWholeBlocks; ++i) diff = _mm256_or_si256(diff, block_difference(x, y, 32 * i));
  diff = _mm256_or_si256(diff, block_difference(x, y, kLastBlock));

  // Fold the 32 bytes into the low byte of each 64-bit lane, then join the lanes.
  diff = _mm256_or_si256(diff, _mm256_srli_epi16(diff, 8));
  diff = _mm256_or_si256(diff, _mm256_srli_epi32(diff, 16));
  diff = _mm256_or_si256(diff, _mm256_srli_epi64(diff, 32));
  uint32_t d = uint32_t(_mm256_extract_epi8(diff, 0) | _mm256_extract_epi8(diff, 8) |
                        _mm256_extract_epi8(diff, 16) | _mm256_extract_epi8(diff, 24)) & 0xff;

  // d - 1 wraps to a value with the top bit set exactly when d == 0.
  return int((d - 1) >> 31) - 1;
}
