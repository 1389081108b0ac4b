// crypto_core_wforcesntrup761, vector mask form: in when its weight is 286,
// otherwise the fixed short polynomial (286 ones, then 475 zeros).  Works in
// place.
#include <immintrin.h>

#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_core/wforcesntrup761/keep_mask.h"

namespace {

constexpr int kCount = 761;
constexpr int kWeight = sntrup::kShortWeight;
constexpr int kBlock = 32;

[[gnu::always_inline]] inline __m256i load(const unsigned char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
[[gnu::always_inline]] inline void store(unsigned char *p, __m256i x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), x);
}

// Bytes 0..285, where the fixed polynomial is 1: ((x ^ 1) & keep) ^ 1 is x
// when keep is all ones and 1 when it is zero.
[[gnu::always_inline]] inline __m256i force_to_one(__m256i x, __m256i keep) {
  const __m256i one = _mm256_set1_epi8(1);
  return _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(x, one), keep), one);
}

// Bytes 286..760, where the fixed polynomial is 0: x & keep.
[[gnu::always_inline]] inline __m256i force_to_zero(__m256i x, __m256i keep) { return _mm256_and_si256(x, keep); }

// Blocks at 0, 32, .., 224 and a last one at 254 cover 0..285; blocks at
// 286, 318, .., 702 and a last one at 729 cover 286..760.  The last blocks
// overlap the ones before them and rewrite the shared bytes with the same
// values.  Their input is loaded before anything is stored, so that in place
// they read the input rather than bytes just written (which would give the
// same result, both forms being idempotent, but stall store forwarding).
constexpr int kOnesEnd = kWeight;
constexpr int kOnesBlocks = kOnesEnd / kBlock;
constexpr int kOnesLast = kOnesEnd - kBlock;
constexpr int kZerosBlocks = (kCount - kWeight) / kBlock;
constexpr int kZerosLast = kCount - kBlock;
static_assert(kOnesBlocks == 8 && kOnesLast == 254);
static_assert(kZerosBlocks == 14 && kWeight + kBlock * (kZerosBlocks - 1) == 702 && kZerosLast == 729);
static_assert(kOnesLast >= 0 && kOnesLast + kBlock == kWeight && kZerosLast >= kWeight);

}  // namespace

// The weight only shapes the mask: the same loads and stores run whatever
// the weight is.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  const __m256i keep = _mm256_set1_epi16(sntrup::keep_mask(in));
  const __m256i ones_last = load(in + kOnesLast), zeros_last = load(in + kZerosLast);
  for (int b = 0; b < kOnesBlocks; ++b) store(out + kBlock * b, force_to_one(load(in + kBlock * b), keep));
  store(out + kOnesLast, force_to_one(ones_last, keep));
  for (int b = 0; b < kZerosBlocks; ++b) {
    int at = kWeight + kBlock * b;
    store(out + at, force_to_zero(load(in + at), keep));
  }
  store(out + kZerosLast, force_to_zero(zeros_last, keep));
  return 0;
}
