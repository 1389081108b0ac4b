// crypto_core_weightsntrup761: the number of nonzero coefficients of a
// Small761, as a little-endian int16.
//
// A byte counts when its lowest bit is set: 1 and -1 (0xFF) do, 0 does not.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_core.h"
#include "crypto_encode.h"

// Bound by the build to this compilation's int16 encoder.
CRYPTO_ENCODE_DECLARE(crypto_encode_int16);

namespace {

constexpr int kCount = 761;
constexpr int kBlock = 32;

// 23 whole blocks cover bytes 0..735; a last window ending at byte 760
// starts at 729 and has its first 7 bytes (counted already) masked off.
constexpr int kBlocks = kCount / kBlock;
constexpr int kLastWindow = kCount - kBlock;
constexpr int kRecounted = kBlocks * kBlock - kLastWindow;
static_assert(kBlocks == 23 && kLastWindow == 729 && kRecounted == 7);

// Byte j of the last window counts (mask byte 1) unless it was counted already.
constexpr std::array<uint8_t, kBlock> last_window_mask() {
  std::array<uint8_t, kBlock> m{};
  for (int j = 0; j < kBlock; ++j) m[j] = j >= kRecounted ? 1 : 0;
  return m;
}
alignas(32) constexpr std::array<uint8_t, kBlock> kLastWindowMask = last_window_mask();
static_assert(kLastWindowMask[6] == 0 && kLastWindowMask[7] == 1 && kLastWindowMask[31] == 1);

// Each byte lane adds at most one per block and window: 24 < 256, no carry.
static_assert(kBlocks + 1 < 256);

[[gnu::always_inline]] inline __m256i load(const void *p) {
  return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

// The 32 byte lanes of per-lane counts, summed: widen to 16 words (low byte
// plus high byte, each word at most 48), three horizontal word additions
// leave each 128-bit half's sum in its word 0, then the halves are added.
[[gnu::always_inline]] inline int16_t sum_byte_lanes(__m256i counts) {
  __m256i words = _mm256_add_epi16(_mm256_and_si256(counts, _mm256_set1_epi16(0x00ff)), _mm256_srli_epi16(counts, 8));
  words = _mm256_hadd_epi16(words, words);
  words = _mm256_hadd_epi16(words, words);
  words = _mm256_hadd_epi16(words, words);
  __m128i total = _mm_add_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  return int16_t(_mm_extract_epi16(total, 0));
}

}  // namespace

// Fixed loads and arithmetic only: the count is never a branch or an index.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  const __m256i one = _mm256_set1_epi8(1);
  __m256i counts = _mm256_setzero_si256();
  for (int b = 0; b < kBlocks; ++b) counts = _mm256_add_epi8(counts, _mm256_and_si256(load(in + kBlock * b), one));
  counts = _mm256_add_epi8(counts, _mm256_and_si256(load(in + kLastWindow), load(kLastWindowMask.data())));
  int16_t weight = sum_byte_lanes(counts);
  crypto_encode_int16(out, &weight);
  return 0;
}
