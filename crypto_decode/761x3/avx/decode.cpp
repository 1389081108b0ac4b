// crypto_decode_761x3: 191 bytes to a Small761.
//
// Coefficient 4i + k = ((byte i >> 2k) & 3) - 1 for i = 0..189, k = 0..3, and
// coefficient 760 = (byte 190 & 3) - 1.  Nothing is validated: a field
// holding 3 decodes to 2, and bits 2..7 of byte 190 are ignored.
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_decode.h"

namespace {

constexpr int kCount = 761;
constexpr int kPacked = kCount / 4;  // whole bytes; byte 190 holds the last coefficient alone

[[gnu::always_inline]] inline void store(unsigned char *p, __m256i x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), x);
}

// The low fields (x & m) and high fields ((x >> shift) & m) of every byte of
// x, interleaved low, high: per 128-bit half, unpacklo covers bytes 0..7 of
// the half and unpackhi bytes 8..15.  The 16-bit shift moves bits of the
// neighbouring byte only into bits that the mask clears.
template <int shift>
[[gnu::always_inline]] inline void split_fields(__m256i x, __m256i &lo, __m256i &hi) {
  const __m256i mask = _mm256_set1_epi8((1 << shift) - 1);
  __m256i low = _mm256_and_si256(x, mask);
  __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, shift), mask);
  lo = _mm256_unpacklo_epi8(low, high);
  hi = _mm256_unpackhi_epi8(low, high);
}

// 32 bytes at in to 128 coefficients at out.  After the nibble split and the
// 2-bit split, with input bytes numbered from 0 in the window,
//   a = [bytes 0..3 | bytes 16..19], b = [4..7 | 20..23],
//   c = [8..11 | 24..27],            d = [12..15 | 28..31]
// (four coefficients per byte, one per output byte), so the 128-bit halves
// are swapped into order and every field minus 1 is the coefficient.
[[gnu::always_inline]] inline void unpack128(unsigned char *out, __m256i x) {
  __m256i nibbles_lo, nibbles_hi, a, b, c, d;
  split_fields<4>(x, nibbles_lo, nibbles_hi);
  split_fields<2>(nibbles_lo, a, b);
  split_fields<2>(nibbles_hi, c, d);
  const __m256i minus_one = _mm256_set1_epi8(-1);
  store(out, _mm256_add_epi8(_mm256_permute2x128_si256(a, b, 0x20), minus_one));
  store(out + 32, _mm256_add_epi8(_mm256_permute2x128_si256(c, d, 0x20), minus_one));
  store(out + 64, _mm256_add_epi8(_mm256_permute2x128_si256(a, b, 0x31), minus_one));
  store(out + 96, _mm256_add_epi8(_mm256_permute2x128_si256(c, d, 0x31), minus_one));
}

// Six 32-byte windows cover bytes 0..189.  The second starts 2 bytes early,
// so that the last one ends at byte 189; it rewrites coefficients 120..127
// with the same values.
constexpr int kSteps = 6;
constexpr int kWindowStart[kSteps] = {0, 30, 62, 94, 126, 158};
static_assert(kWindowStart[kSteps - 1] + 32 == kPacked);
static_assert(kWindowStart[1] <= 32);
static_assert([] {
  for (int s = 2; s < kSteps; ++s)
    if (kWindowStart[s] != kWindowStart[s - 1] + 32) return false;
  return true;
}());

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(void *v, const unsigned char *in) {
  unsigned char *out = static_cast<unsigned char *>(v);
  for (int s = 0; s < kSteps; ++s)
    unpack128(out + 4 * kWindowStart[s], _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + kWindowStart[s])));
  out[kCount - 1] = uint8_t((in[kPacked] & 3) - 1);
}
