// crypto_core_mult3sntrup761: in*key in R3 = Z/3[x]/(x^761 - x - 1) on
// Small761 bytes, through the 768x768 kernel on unsigned coefficients
// 0, 1, 2.  Works in place (out = in or out = key).  The consuming form
// (_consuming) works in the key's buffer instead of 2.7 KB of stack.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "crypto_core.h"
#include "byte_tables.h"
#include "kernels.h"

namespace {

constexpr int kP = 761;
constexpr int kPadded = 768;
// The consuming form's buffer: the two factors (and the product over them),
// then the refined kernel's scratch of two partial products (kernels.h).
constexpr int kConsumingBytes = 2 * kPadded + CRYPTO_CORE_MULT3_768_SCRATCH_BYTES;
static_assert(kConsumingBytes == CRYPTO_CORE_MULT3SNTRUP761_CONSUMING_BYTES);

using sntrup::mult3::ByteTable;
using sntrup::mult3::kFromByteOne;
using sntrup::mult3::load_mask;
using sntrup::mult3::lookup;
using sntrup::mult3::make_table;

// Small761 byte -> unsigned coefficient, by its two low bits:
// 00 -> 0, 01 -> 1, 10 -> 0, 11 -> 2 (that is, -1).
constexpr ByteTable kUnsigned = make_table([](int i) { return uint8_t((i & 1) ? ((i & 2) ? 2 : 1) : 0); });
static_assert(kUnsigned.b[0] == 0 && kUnsigned.b[1] == 1 && kUnsigned.b[2] == 0 && kUnsigned.b[3] == 2);
// A sum s <= 15 -> s mod 3 as a Small761 byte 0, 1 or 0xff.
constexpr ByteTable kSigned = make_table([](int i) { return uint8_t(i % 3 == 2 ? 0xff : i % 3); });
static_assert(kSigned.b[2] == 0xff && kSigned.b[4] == 1 && kSigned.b[15] == 0);

[[gnu::always_inline]] inline __m256i loadu(const uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
[[gnu::always_inline]] inline void store(uint8_t *p, __m256i x) { _mm256_store_si256(reinterpret_cast<__m256i *>(p), x); }

// 23 whole windows cover bytes 0..735; the last window holds 736..760 and
// the 7 zero coefficients.
constexpr int kWholeWindows = kP / 32;
constexpr int kTail = kP - 32 * kWholeWindows;
static_assert(kWholeWindows == 23 && kTail == 25 && 32 * (kWholeWindows + 1) == kPadded);

// f[0..767]: the 761 bytes of s as coefficients 0..2, then 7 zeros.  Reads
// nothing beyond s[760]; f may be s (each window is loaded before it is
// stored, the last from its copy).
void unsigned_factor(uint8_t *f, const unsigned char *s) {
  const __m256i low_bits = _mm256_set1_epi8(3);
  for (int i = 0; i < 32 * kWholeWindows; i += 32) store(f + i, lookup(kUnsigned, _mm256_and_si256(loadu(s + i), low_bits)));
  alignas(32) uint8_t tail[32] = {};
  std::memcpy(tail, s + 32 * kWholeWindows, kTail);
  store(f + 32 * kWholeWindows, lookup(kUnsigned, _mm256_and_si256(loadu(tail), low_bits)));
}

// out = the product of Small761 bytes from the 1536 bytes of c (degree
// <= 1520) reduced modulo x^761 - x - 1.
void reduce_product(unsigned char *out, const uint8_t *c) {
  // x^761 = x + 1: coefficient k >= 761 adds to k - 761 and k - 760, so
  // R[j] = C[j] + C[j+761] + C[j+760] (the last for j >= 1).  Sums <= 6.
  // The windows run to byte 767; bytes 761..767 of R are not used.  The
  // windows at j + 760 and j + 761 are cut from the aligned windows at
  // j + 736 and j + 768 in registers: loads straddling the windows the
  // kernel has just stored would wait for them to reach the cache.
  static_assert(kP - 1 == 736 + 24 && kPadded - 32 + 768 + 32 <= 2 * kPadded);
  auto reduced = [&](int j) {
    __m256i w0 = _mm256_load_si256(reinterpret_cast<const __m256i *>(c + 736 + j));
    __m256i w1 = _mm256_load_si256(reinterpret_cast<const __m256i *>(c + 768 + j));
    __m256i middle = _mm256_permute2x128_si256(w0, w1, 0x21);  // bytes 16..47 of w0:w1
    __m256i at760 = _mm256_alignr_epi8(w1, middle, 8), at761 = _mm256_alignr_epi8(w1, middle, 9);
    // Byte 0 of the window at coefficient 0 must not receive C[760]: x^760
    // is not reduced.
    if (j == 0) at760 = _mm256_and_si256(at760, load_mask(kFromByteOne));
    __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i *>(c + j));
    return lookup(kSigned, _mm256_add_epi8(_mm256_add_epi8(low, at761), at760));
  };
  alignas(32) uint8_t tail[32];
  store(tail, reduced(32 * kWholeWindows));
  std::memcpy(out + 32 * kWholeWindows, tail, kTail);
  for (int j = 32 * (kWholeWindows - 1); j >= 0; j -= 32) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + j), reduced(j));
}

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *key,
                                   const unsigned char *) {
  // The kernel reads both factors before it writes the product, which
  // therefore takes their place.
  alignas(32) uint8_t c[2 * kPadded];
  uint8_t *const a = c, *const b = c + kPadded;
  unsigned_factor(a, in);
  unsigned_factor(b, key);
  // Coefficients 761..767 are zero, as the refined kernel requires; the
  // product has degree <= 1520.
  mult3_768_refined_karatsuba3(c, a, b);
  // Both factors are in a and b by now, so out may be in or key.
  reduce_product(out, c);
  return 0;
}

// The same product in the caller's buffer of kConsumingBytes (aligned to 32)
// whose first 761 bytes hold the key: the key's coefficients take their own
// place (each window is read before it is stored), in's the next 768 bytes,
// the product both, and the kernel's two partial products the rest.  out
// may be in, and in may lie in the buffer from byte 1536 on (or reach
// beyond it): in is read before anything from there on is written.
extern "C" int CRYPTO_NAMESPACE(consuming)(unsigned char *out, const unsigned char *in, unsigned char *key,
                                           const unsigned char *) {
  uint8_t *const c = key, *const b = c, *const a = c + kPadded;
  unsigned_factor(b, key);
  unsigned_factor(a, in);
  mult3_768_refined_karatsuba3_scratch(c, a, b, c + 2 * kPadded);
  reduce_product(out, c);
  return 0;
}
