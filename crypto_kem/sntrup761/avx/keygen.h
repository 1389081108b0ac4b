// Key generation's steps, shared by the single and the batch entry points
// of the KEM (kem.cpp, batch.cpp): the sizes and secret-key fields, the
// random sources, the draws of g and of a short polynomial, the storing of
// a public key, and key generation itself.  Every unit that includes it is
// compiled with the KEM's bindings of the sub-primitives' generic names.
#ifndef SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_KEYGEN_H
#define SNTRUP_CRYPTO_KEM_SNTRUP761_AVX_KEYGEN_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "common/wipe.h"
#include "crypto_core.h"
#include "crypto_declassify.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "crypto_hash.h"
#include "crypto_kem.h"
#include "crypto_sort.h"
#include "crypto_stream.h"
#include "crypto_verify.h"
#include "randombytes.h"
#include "seeded_random.h"

CRYPTO_DECODE_DECLARE(crypto_decode_761xint32);
CRYPTO_DECODE_DECLARE(crypto_decode_761xint16);
CRYPTO_DECODE_DECLARE(crypto_decode_761x4591);
CRYPTO_DECODE_DECLARE(crypto_decode_761x1531);
CRYPTO_DECODE_DECLARE(crypto_decode_761x3);
CRYPTO_ENCODE_DECLARE(crypto_encode_761xint16);
CRYPTO_ENCODE_DECLARE(crypto_encode_761x4591);
CRYPTO_ENCODE_DECLARE(crypto_encode_761x1531round);
CRYPTO_ENCODE_DECLARE(crypto_encode_761x3);
CRYPTO_ENCODE_DECLARE(crypto_encode_761xfreeze3);
CRYPTO_CORE_DECLARE(crypto_core_multsntrup761);
CRYPTO_CORE_DECLARE(crypto_core_mult3sntrup761);
CRYPTO_CORE_DECLARE(crypto_core_inv3sntrup761);
CRYPTO_CORE_DECLARE(crypto_core_invsntrup761);
CRYPTO_CORE_DECLARE(crypto_core_scale3sntrup761);
CRYPTO_CORE_DECLARE(crypto_core_wforcesntrup761);
CRYPTO_SORT_DECLARE(crypto_sort_uint32);
CRYPTO_HASH_DECLARE(crypto_hash_sha512);
CRYPTO_VERIFY_DECLARE(crypto_verify_1039);
CRYPTO_EXTERN int crypto_stream_aes256ctr(unsigned char *c, unsigned long long clen, const unsigned char *n,
                                          const unsigned char *k);
#ifndef SNTRUP_KEM_TIMINGLEAKS
// The constbranchindex build's Rq-by-small product through the 765-point
// transform (multsntrup761/avx800/mult765.h), its compilation of it: it
// calls the transform of the build's Rq reciprocal, warm from it.
CRYPTO_EXTERN void CRYPTO_NAMESPACE(crypto_core_multsntrup761_rq_times_small765)(int16_t *out, const int16_t *a,
                                                                                const unsigned char *b);
// h = g/(3f) through the same product, fed by the last values of the
// build's Rq reciprocal (one transform fewer than the two in turn).
CRYPTO_EXTERN int CRYPTO_NAMESPACE(crypto_core_multsntrup761_rq_recip3_times_small765)(int16_t *h,
                                                                                     const unsigned char *f,
                                                                                     const unsigned char *g);
#endif

namespace {

constexpr int kP = 761;                 // coefficients
constexpr int kW = 286;                 // nonzero coefficients of a short polynomial
constexpr int kSortedWords = 768;       // 761 random words and 7 pads, 3 * 256
constexpr int kRandomBytes = 4 * kP;    // one draw: 761 little-endian words
constexpr int kRqBytes = 2 * kP;        // Rq761 bytes
constexpr int kSmallBytes = 191;        // a Small761 packed 4 per byte
constexpr int kPublicKeyBytes = 1158;
constexpr int kRoundedBytes = 1007;     // h*r rounded, in the 761x1531 format
constexpr int kHashBytes = 32;          // hashes are SHA-512 cut to 32 bytes
constexpr int kCiphertextBytes = kRoundedBytes + kHashBytes;
constexpr int kSessionInputBytes = 1 + kHashBytes + kCiphertextBytes;  // b || r-hash || ciphertext

// Secret-key fields.
constexpr int kSkF = 0;
constexpr int kSkGinv = kSkF + kSmallBytes;
constexpr int kSkPublicKey = kSkGinv + kSmallBytes;
constexpr int kSkRho = kSkPublicKey + kPublicKeyBytes;
constexpr int kSkPkHash = kSkRho + kSmallBytes;
constexpr int kSecretKeyBytes = kSkPkHash + kHashBytes;
static_assert(kSecretKeyBytes == crypto_kem_sntrup761_avx_constbranchindex_SECRETKEYBYTES);
static_assert(kPublicKeyBytes == crypto_kem_sntrup761_avx_constbranchindex_PUBLICKEYBYTES);
static_assert(kCiphertextBytes == crypto_kem_sntrup761_avx_constbranchindex_CIPHERTEXTBYTES);
static_assert(kSessionInputBytes == 1072);

// Hash prefixes: which value a hash input is.
constexpr unsigned char kHashSessionRejected = 0, kHashSession = 1, kHashConfirm = 2, kHashR = 3,
                        kHashPublicKey = 4;

// Random draws from the process's randombytes: one call per draw.
struct SystemRandom {
  void draw(unsigned char *x, unsigned long long n) { randombytes(x, n); }
};

using SeededRandom = sntrup::kem::SeededRandom<crypto_stream_aes256ctr>;
static_assert(SeededRandom::kSeedBytes == crypto_kem_sntrup761_avx_constbranchindex_SEEDBYTES);

// The first 32 bytes of SHA-512 of the n bytes at in.
inline void hash32(unsigned char *out, const unsigned char *in, unsigned long long n) {
  unsigned char digest[64];
  crypto_hash_sha512(digest, in, n);
  std::memcpy(out, digest, kHashBytes);
}

inline __m256i load(const void *p) { return _mm256_loadu_si256(static_cast<const __m256i *>(p)); }
inline void store(void *p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i *>(p), v); }

// Tags word i of the 768 by its index: the first 286 end in 00 or 10 (bit 1
// stays random: the sign), the next 475 in 01 (zero), the 7 pads are all
// ones, which no tagged word equals, so they sort last.  The index decides
// the tag; the word's value never steers anything.
inline __m256i tag_words(__m256i words, int first) {
  const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i signed_lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(kW), index);
  const __m256i pad_lanes = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(kP - 1));
  const __m256i nonzero = _mm256_and_si256(words, _mm256_set1_epi32(~1));
  const __m256i zero = _mm256_or_si256(_mm256_and_si256(words, _mm256_set1_epi32(~3)), _mm256_set1_epi32(1));
  return _mm256_or_si256(_mm256_blendv_epi8(zero, nonzero, signed_lanes), pad_lanes);
}

// The 32 words c[0..3] (each -1, 0 or 1) as 32 bytes.
inline __m256i narrowed_32(const __m256i c[4]) {
  // The packs interleave 128-bit halves; the permutation puts the 4-byte groups back in order.
  __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
inline void narrow_32(unsigned char *out, const __m256i c[4]) { store(out, narrowed_32(c)); }

// Coefficients (tag - 1) of the 32 sorted words at L, as 32 bytes (at out).
inline __m256i untagged_32(const uint32_t *L) {
  const __m256i three = _mm256_set1_epi32(3), one = _mm256_set1_epi32(1);
  __m256i c[4];
  for (int k = 0; k < 4; ++k) c[k] = _mm256_sub_epi32(_mm256_and_si256(load(L + 8 * k), three), one);
  return narrowed_32(c);
}
inline void untag_32(unsigned char *out, const uint32_t *L) { store(out, untagged_32(L)); }

// Ternary coefficients ((L & (2^30 - 1)) * 3 >> 30) - 1 of the 32 random
// words at L, as 32 bytes at out.  3 * (2^30 - 1) < 2^32: the product is
// exact in the unsigned lane, and its top two bits are 0, 1 or 2.
inline void ternary_32(unsigned char *out, const uint32_t *L) {
  const __m256i low30 = _mm256_set1_epi32(0x3FFFFFFF), one = _mm256_set1_epi32(1);
  __m256i c[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i w = _mm256_and_si256(load(L + 8 * k), low30);
    c[k] = _mm256_sub_epi32(_mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(w, w), w), 30), one);
  }
  narrow_32(out, c);
}

// The 761 coefficients of out from the words at L (768 readable) by
// convert_32: 23 whole groups of 32 cover 0..735; the last group ends at 760
// and rewrites 729..735 with the same bytes.
template <void (*convert_32)(unsigned char *, const uint32_t *)>
void words_to_coefficients(unsigned char *out, const uint32_t *L) {
  static_assert(kP / 32 * 32 == 736 && kP - 32 == 729 && kP - 32 < kP / 32 * 32);
  for (int i = 0; i + 32 <= kP; i += 32) convert_32(out + i, L + i);
  convert_32(out + kP - 32, L + kP - 32);
}

// Short_random: a random short polynomial into out (761 bytes), from one
// draw of 3044 random bytes.  The sort of the tagged words places the 286
// nonzero tags at positions chosen by the words' random upper bits.  Kept
// out of line: inlined, its 3 KB of words would sit in the caller's frame
// for the whole call, beside the product's.
template <class Random>
[[gnu::noinline]] void Short_random(unsigned char *out, Random &random) {
  alignas(32) uint32_t L[kSortedWords];
  random.draw(reinterpret_cast<unsigned char *>(L), kRandomBytes);
  crypto_decode_761xint32(L, reinterpret_cast<unsigned char *>(L));
  // Words 761..767 are not drawn: they are the pads, all ones before and after tagging.
  for (int i = kP; i < kSortedWords; ++i) L[i] = 0xFFFFFFFF;
  for (int i = 0; i < kSortedWords; i += 8) store(L + i, tag_words(load(L + i), i));
  crypto_sort_uint32(L, kSortedWords);
  words_to_coefficients<untag_32>(out, L);
  sntrup::wipe(L, sizeof L);  // the positions and signs of out
}

// The 761 coefficients from the sorted words at L (768) into the words' own
// buffer, kShortInWordsAt bytes up, each group of 32 words read before any
// store reaches it.  Group i (words i..i+31) stores bytes 2048 + i.., that
// is words 512 + i/4 .. 519 + i/4: the three top groups (729, 704, 672),
// whose stores reach words 672..702, are all read first; from group 640 down
// each stores into words of the groups above it (512 + i/4 >= i + 32 for
// i <= 640), read by then.  A fixed order: nothing depends on the words.
inline constexpr int kShortInWordsAt = 2048;
inline void untag_into_words(uint32_t *L) {
  static_assert(kShortInWordsAt == 4 * 512 && kP - 32 == 729 && kSortedWords * 4 >= kShortInWordsAt + kP);
  unsigned char *const out = reinterpret_cast<unsigned char *>(L) + kShortInWordsAt;
  const __m256i last = untagged_32(L + kP - 32), g704 = untagged_32(L + 704), g672 = untagged_32(L + 672);
  store(out + 672, g672);
  store(out + 704, g704);
  store(out + kP - 32, last);  // rewrites 729..735 with the same bytes
  static_assert(512 + 640 / 4 >= 640 + 32);
  for (int i = 640; i >= 0; i -= 32) store(out + i, untagged_32(L + i));
}

// Short_random with its words in the caller's buffer of 3072 bytes (aligned
// to 32), the polynomial into that buffer at kShortInWordsAt.  The words
// left around it are not wiped here: the caller overwrites the buffer (and
// the entry point's stack wipe clears it in the end).  The same single draw
// as Short_random.
template <class Random>
void Short_random_in_words(unsigned char *words, Random &random) {
  uint32_t *const L = reinterpret_cast<uint32_t *>(words);
  random.draw(words, kRandomBytes);
  crypto_decode_761xint32(L, words);
  for (int i = kP; i < kSortedWords; ++i) L[i] = 0xFFFFFFFF;
  for (int i = 0; i < kSortedWords; i += 8) store(L + i, tag_words(load(L + i), i));
  crypto_sort_uint32(L, kSortedWords);
  untag_into_words(L);
}

// g: a uniform ternary draw (3044 random bytes read as 761 words) into g
// (761 bytes), through the word array L (768 words).
template <class Random>
void draw_ternary(unsigned char *g, uint32_t *L, Random &random) {
  random.draw(reinterpret_cast<unsigned char *>(L), kRandomBytes);
  crypto_decode_761xint32(L, reinterpret_cast<unsigned char *>(L));
  words_to_coefficients<ternary_32>(g, L);
}

// out = a * b in Rq for a of 768 int16, 32-byte aligned (761 coefficients
// within 4591, the rest ignored) and b small (761 bytes); out likewise,
// centred, zero at 761..767; out may be a.  The constbranchindex build
// takes it through the 765-point transform (key generation's only:
// encapsulation and decapsulation keep the NTT product, whose code they do
// not share with the reciprocal); the timingleaks build through its own
// product on the byte images, in out, which is faster there.
inline void rq_times_small(int16_t *out, const int16_t *a, const unsigned char *b) {
#ifdef SNTRUP_KEM_TIMINGLEAKS
  unsigned char *const bytes = reinterpret_cast<unsigned char *>(out);
  crypto_encode_761xint16(bytes, a);
  crypto_core_multsntrup761(bytes, bytes, b, nullptr);
  crypto_decode_761xint16(out, bytes);
  for (int j = kP; j < 768; ++j) out[j] = 0;
#else
  CRYPTO_NAMESPACE(crypto_core_multsntrup761_rq_times_small765)(out, a, b);
#endif
}

// The public key of h (761 int16, centred, native order) into pk, its copy into the
// secret key and Hash_4(pk) after it.  sk's ginv field must be in place: the
// hash input is taken in place, the byte before the copy of pk (the last
// byte of the ginv encoding) serving as the prefix, and is restored.
inline void store_public_key(unsigned char *pk, unsigned char *sk, const void *h) {
  crypto_encode_761x4591(pk, h);
  std::memcpy(sk + kSkPublicKey, pk, kPublicKeyBytes);
  unsigned char *const prefixed = sk + kSkPublicKey - 1;
  const unsigned char saved = *prefixed;
  *prefixed = kHashPublicKey;
  hash32(sk + kSkPkHash, prefixed, 1 + kPublicKeyBytes);
  *prefixed = saved;
}

// Key generation with every random draw from random: g until it is
// invertible in R3, then f, then rho (3044 bytes per attempt at g, 3044 for
// f, 191 for rho, in this order).
template <class Random>
int keypair(unsigned char *pk, unsigned char *sk, Random &random) {
  alignas(32) uint32_t L[kSortedWords];       // the random words of g
  alignas(32) unsigned char g[kP + 7];        // the ternary draw
  alignas(32) unsigned char ginv[kP + 1];     // 1/g in R3, then its flag
  alignas(32) unsigned char f[kP + 7];        // the short polynomial
  alignas(32) int16_t h[768];                 // h = g/(3f) in Rq
  for (;;) {
    draw_ternary(g, L, random);
    crypto_core_inv3sntrup761(ginv, g, nullptr, nullptr);
    // Whether this g is invertible becomes public: only the retry depends on it.
    unsigned char flag = ginv[kP];  // 0 when g is invertible
    crypto_declassify(&flag, 1);
    if (flag == 0) break;
  }
  crypto_encode_761x3(sk + kSkGinv, ginv);

  Short_random(f, random);
  crypto_encode_761x3(sk + kSkF, f);
  // 3f is invertible in the field Rq for every nonzero f: the flag is not read.
#ifdef SNTRUP_KEM_TIMINGLEAKS
  unsigned char *const reciprocal = reinterpret_cast<unsigned char *>(h);
  static_assert(sizeof h >= kRqBytes + 1);
  crypto_core_invsntrup761(reciprocal, f, nullptr, nullptr);
  crypto_decode_761xint16(h, reciprocal);  // centred coefficients
  rq_times_small(h, h, g);
#else
  CRYPTO_NAMESPACE(crypto_core_multsntrup761_rq_recip3_times_small765)(h, f, g);
#endif
  store_public_key(pk, sk, h);

  random.draw(sk + kSkRho, kSmallBytes);
  return 0;
}

}  // namespace

#endif
