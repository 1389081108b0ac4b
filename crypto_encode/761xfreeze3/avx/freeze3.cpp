// crypto_encode_761xfreeze3: 761 int16 to their representatives -1, 0, 1
// modulo 3, as signed bytes.  Works in place (out == in).
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/vector16.h"
#include "crypto_encode.h"

namespace {

using sntrup::i16x16;

constexpr int kCount = 761;
constexpr int kLanes = 16;

// 10923 = round(2^15 / 3).  The rounding multiply-high
//   q = (x * 10923 + 2^14) >> 15
// equals x/3 rounded to the nearest integer for x in -16386..16383, so there
// x - 3q is the representative of x modulo 3 in -1..1.
constexpr int16_t kThirdQ15 = (32768 + 1) / 3;
static_assert(kThirdQ15 == 10923);

// freeze3(x): x - 3 * round(x / 3), lane by lane.
[[gnu::always_inline]] inline i16x16 freeze3(i16x16 x) {
  i16x16 q = sntrup::mulhrs(x, sntrup::broadcast16(kThirdQ15));
  return x - (q + q + q);
}

// Sixteen values from in + i to sixteen signed bytes at out + i.  The
// signed-saturating pack keeps -1, 0, 1 as they are.
[[gnu::always_inline]] inline void freeze_step(unsigned char *out, const int16_t *in, int i) {
  i16x16 r = freeze3(sntrup::load16(in + i));
  __m128i bytes = _mm_packs_epi16(_mm256_castsi256_si128(r.v), _mm256_extracti128_si256(r.v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), bytes);
}

// 47 steps cover values 0..751; the last step covers the final 16 values
// 745..760 and recomputes 745..751 with the same results.
constexpr int kSteps = kCount / kLanes;
constexpr int kLastStep = kCount - kLanes;
static_assert(kSteps == 47 && kLastStep == 745 && kSteps * kLanes > kLastStep);

// In place, step i reads input bytes 2i..2i+31 before writing output bytes
// i..i+15, which lie at or below what it has read; the bytes a later step
// reads (at least 2(i+16)) lie beyond every byte written so far.  The last
// step reads bytes 1490..1521, above the 752 output bytes written before it.
static_assert(kSteps * kLanes <= 2 * kLastStep);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *out, const void *v) {
  const int16_t *in = static_cast<const int16_t *>(v);
  for (int i = 0; i < kSteps * kLanes; i += kLanes) freeze_step(out, in, i);
  freeze_step(out, in, kLastStep);
}
