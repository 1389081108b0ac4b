// crypto_encode_761x3: a Small761 packed four coefficients a byte.
//
// Byte i holds (a[4i] + 1) + 4(a[4i+1] + 1) + 16(a[4i+2] + 1) + 64(a[4i+3] + 1)
// for i = 0..189, and byte 190 holds a[760] + 1.
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_encode.h"

namespace {

constexpr int kCount = 761;
constexpr int kPacked = kCount / 4;  // whole bytes; byte 190 holds the last coefficient alone

// Adding 1 to each of the four 2-bit fields at once.
constexpr uint8_t kFieldOnes = 1 + 4 + 16 + 64;
static_assert(kFieldOnes == 0x55);

[[gnu::always_inline]] inline __m256i load(const unsigned char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Separates the even and odd bytes of x and y (each 32 bytes) and returns
// even + 2^shift * odd, byte by byte modulo 256, in the byte order of the
// pack instruction: per 128-bit half, 8 results from x, then 8 from y.
// low_bits masks odd to the bits that stay inside a byte after the shift.
template <int shift>
[[gnu::always_inline]] inline __m256i pair_bytes(__m256i x, __m256i y) {
  constexpr int low_bits = (1 << (8 - shift)) - 1;
  const __m256i low_byte = _mm256_set1_epi16(0x00ff);
  __m256i even = _mm256_packus_epi16(_mm256_and_si256(x, low_byte), _mm256_and_si256(y, low_byte));
  __m256i odd = _mm256_packus_epi16(_mm256_srli_epi16(x, 8), _mm256_srli_epi16(y, 8));
  odd = _mm256_and_si256(odd, _mm256_set1_epi8(low_bits));
  return _mm256_add_epi8(even, _mm256_slli_epi16(odd, shift));
}

// 128 coefficients at in to 32 bytes at out.  On the raw two's-complement
// bytes, a0 + 4a1 + 16a2 + 64a3 modulo 256 plus 0x55 is the packed byte
// (every true sum lies in 0..255).  Two pairing steps interleave 64-bit and
// then 32-bit groups across the four inputs; the result, in 4-byte groups,
// holds output groups 0, 2, 4, 6, 1, 3, 5, 7, which the lane permutation
// (0, 4, 1, 5, 2, 6, 3, 7) puts back in order.
[[gnu::always_inline]] inline void pack128(unsigned char *out, const unsigned char *in) {
  __m256i pairs01 = pair_bytes<2>(load(in), load(in + 32));
  __m256i pairs23 = pair_bytes<2>(load(in + 64), load(in + 96));
  __m256i quads = pair_bytes<4>(pairs01, pairs23);
  quads = _mm256_permutevar8x32_epi32(quads, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  quads = _mm256_add_epi8(quads, _mm256_set1_epi8(char(kFieldOnes)));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), quads);
}

// Six steps of 128 coefficients (32 output bytes) cover coefficients 0..759.
// The second starts 8 coefficients early, so that the last one ends at 759;
// it rewrites output bytes 30 and 31 with the same values.
constexpr int kSteps = 6;
constexpr int kStepStart[kSteps] = {0, 120, 248, 376, 504, 632};
static_assert(kStepStart[kSteps - 1] + 128 == 4 * kPacked);
static_assert(kStepStart[1] <= 128 && kStepStart[1] % 4 == 0);
static_assert([] {
  for (int s = 2; s < kSteps; ++s)
    if (kStepStart[s] != kStepStart[s - 1] + 128) return false;
  return true;
}());

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *out, const void *v) {
  const unsigned char *in = static_cast<const unsigned char *>(v);
  for (int s = 0; s < kSteps; ++s) pack128(out + kStepStart[s] / 4, in + kStepStart[s]);
  out[kPacked] = uint8_t(in[kCount - 1] + 1);
}
