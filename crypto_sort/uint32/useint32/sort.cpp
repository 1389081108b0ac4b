// crypto_sort_uint32: sorts n uint32 in place, ascending, through the int32
// sorting network.  XOR with 0x80000000 maps the unsigned order onto the
// signed one (0 -> INT32_MIN, 0xFFFFFFFF -> INT32_MAX) and is its own
// inverse, so the words are flipped, sorted as int32 and flipped back.
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_sort.h"

CRYPTO_SORT_DECLARE(crypto_sort_int32);

namespace {

constexpr uint32_t kTopBit = 0x80000000u;
constexpr unsigned char kTopByteBit = kTopBit >> 24;  // the top bit in the last byte of a little-endian word
static_assert(kTopByteBit == 0x80);

// Flips the top bit of four vectors, 32 words.
[[gnu::always_inline]] inline void flip_block(uint32_t *x, __m256i top) {
  for (int i = 0; i < 32; i += 8) {
    __m256i *p = reinterpret_cast<__m256i *>(x + i);
    _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), top));
  }
}

// Flips the top bit of x[0..n-1]: 32-word blocks two per round, one more
// block when their count is odd, then the last n mod 32 words byte by byte.
void flip_top_bits(uint32_t *x, long long n) {
  const __m256i top = _mm256_set1_epi32(int32_t(kTopBit));
  long long blocks = n / 32;
  long long b = 0;
  for (; b + 2 <= blocks; b += 2) {
    flip_block(x + 32 * b, top);
    flip_block(x + 32 * b + 32, top);
  }
  if (b < blocks) flip_block(x + 32 * b, top);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(x);
  for (long long i = 32 * blocks; i < n; ++i) bytes[4 * i + 3] ^= kTopByteBit;
}

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(void *array, long long n) {
  if (n <= 0) {
    crypto_sort_int32(array, n);
    return;
  }
  uint32_t *x = static_cast<uint32_t *>(array);
  flip_top_bits(x, n);
  crypto_sort_int32(array, n);
  flip_top_bits(x, n);
}
