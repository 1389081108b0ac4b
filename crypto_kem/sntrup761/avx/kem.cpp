// crypto_kem_sntrup761: key generation, encapsulation and decapsulation.
// Every arithmetic and encoding step is a sub-primitive, reached through the
// private instances of this build's namespace; this unit lays out the bytes,
// draws the random polynomials and makes the three secret choices of
// decapsulation by masks.
//
// Every random draw goes through a source handed down as a parameter: the
// process's randombytes, or the seeded source, which hands out the
// AES-256-CTR keystream under a caller's 32-byte seed in the same sizes and
// order (the _derand entry points).
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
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
static_assert(kSkPkHash + kHashBytes == crypto_kem_sntrup761_avx_constbranchindex_SECRETKEYBYTES);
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
void hash32(unsigned char *out, const unsigned char *in, unsigned long long n) {
  unsigned char digest[64];
  crypto_hash_sha512(digest, in, n);
  std::memcpy(out, digest, kHashBytes);
}

__m256i load(const void *p) { return _mm256_loadu_si256(static_cast<const __m256i *>(p)); }
void store(void *p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i *>(p), v); }

// Tags word i of the 768 by its index: the first 286 end in 00 or 10 (bit 1
// stays random: the sign), the next 475 in 01 (zero), the 7 pads are all
// ones, which no tagged word equals, so they sort last.  The index decides
// the tag; the word's value never steers anything.
__m256i tag_words(__m256i words, int first) {
  const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i signed_lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(kW), index);
  const __m256i pad_lanes = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(kP - 1));
  const __m256i nonzero = _mm256_and_si256(words, _mm256_set1_epi32(~1));
  const __m256i zero = _mm256_or_si256(_mm256_and_si256(words, _mm256_set1_epi32(~3)), _mm256_set1_epi32(1));
  return _mm256_or_si256(_mm256_blendv_epi8(zero, nonzero, signed_lanes), pad_lanes);
}

// The 32 words c[0..3] (each -1, 0 or 1) as 32 bytes at out.
void narrow_32(unsigned char *out, const __m256i c[4]) {
  // The packs interleave 128-bit halves; the permutation puts the 4-byte groups back in order.
  __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
  store(out, _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// Coefficients (tag - 1) of the 32 sorted words at L, as 32 bytes at out.
void untag_32(unsigned char *out, const uint32_t *L) {
  const __m256i three = _mm256_set1_epi32(3), one = _mm256_set1_epi32(1);
  __m256i c[4];
  for (int k = 0; k < 4; ++k) c[k] = _mm256_sub_epi32(_mm256_and_si256(load(L + 8 * k), three), one);
  narrow_32(out, c);
}

// Ternary coefficients ((L & (2^30 - 1)) * 3 >> 30) - 1 of the 32 random
// words at L, as 32 bytes at out.  3 * (2^30 - 1) < 2^32: the product is
// exact in the unsigned lane, and its top two bits are 0, 1 or 2.
void ternary_32(unsigned char *out, const uint32_t *L) {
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
// nonzero tags at positions chosen by the words' random upper bits.
template <class Random>
void Short_random(unsigned char *out, Random &random) {
  alignas(32) uint32_t L[kSortedWords];
  random.draw(reinterpret_cast<unsigned char *>(L), kRandomBytes);
  crypto_decode_761xint32(L, reinterpret_cast<unsigned char *>(L));
  // Words 761..767 are not drawn: they are the pads, all ones before and after tagging.
  for (int i = kP; i < kSortedWords; ++i) L[i] = 0xFFFFFFFF;
  for (int i = 0; i < kSortedWords; i += 8) store(L + i, tag_words(load(L + i), i));
  crypto_sort_uint32(L, kSortedWords);
  words_to_coefficients<untag_32>(out, L);
}

// Hide: the ciphertext of the short r under public key pk (with pkhash =
// Hash_4(pk)) into ct; rencoded = 3 || encoding of r; the r-hash into
// scratch[1..32] (scratch[33..64] hold pkhash on return).
void Hide(unsigned char *scratch, unsigned char *ct, unsigned char *rencoded, const unsigned char *r,
          const unsigned char *pk, const unsigned char *pkhash) {
  alignas(32) unsigned char hr[kRqBytes];
  crypto_encode_761x3(rencoded + 1, r);
  crypto_decode_761x4591(hr, pk);
  crypto_encode_761xint16(hr, hr);
  crypto_core_multsntrup761(hr, hr, r, nullptr);
  crypto_decode_761xint16(hr, hr);
  crypto_encode_761x1531round(ct, hr);

  rencoded[0] = kHashR;
  hash32(scratch + 1, rencoded, 1 + kSmallBytes);
  std::memcpy(scratch + 1 + kHashBytes, pkhash, kHashBytes);
  scratch[0] = kHashConfirm;
  hash32(ct + kRoundedBytes, scratch, 1 + 2 * kHashBytes);
}

// Encapsulation with the short r drawn from random.
template <class Random>
int enc(unsigned char *c, unsigned char *k, const unsigned char *pk, Random &random) {
  // x holds every hash input: first 4 || pk (1159 bytes), then the
  // confirmation input, then 1 || r-hash || ciphertext (1072 bytes).
  unsigned char x[1 + kPublicKeyBytes];
  static_assert(sizeof x >= kSessionInputBytes);
  unsigned char pkhash[kHashBytes];
  alignas(32) unsigned char r[kP + 7];
  unsigned char rencoded[1 + kSmallBytes];

  x[0] = kHashPublicKey;
  std::memcpy(x + 1, pk, kPublicKeyBytes);
  hash32(pkhash, x, 1 + kPublicKeyBytes);
  Short_random(r, random);
  Hide(x, c, rencoded, r, pk, pkhash);
  std::memcpy(x + 1 + kHashBytes, c, kCiphertextBytes);
  x[0] = kHashSession;
  hash32(k, x, kSessionInputBytes);
  return 0;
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
  alignas(32) unsigned char h[kRqBytes + 1];  // 1/(3f), then h = g/(3f) in Rq; the flag byte is not read
  for (;;) {
    random.draw(reinterpret_cast<unsigned char *>(L), kRandomBytes);
    crypto_decode_761xint32(L, reinterpret_cast<unsigned char *>(L));
    words_to_coefficients<ternary_32>(g, L);
    crypto_core_inv3sntrup761(ginv, g, nullptr, nullptr);
    // Whether this g is invertible becomes public: only the retry depends on it.
    unsigned char flag = ginv[kP];  // 0 when g is invertible
    crypto_declassify(&flag, 1);
    if (flag == 0) break;
  }
  crypto_encode_761x3(sk + kSkGinv, ginv);

  Short_random(f, random);
  crypto_encode_761x3(sk + kSkF, f);
  crypto_core_invsntrup761(h, f, nullptr, nullptr);
  crypto_decode_761xint16(h, h);
  crypto_encode_761xint16(h, h);
  crypto_core_multsntrup761(h, h, g, nullptr);
  crypto_decode_761xint16(h, h);
  crypto_encode_761x4591(pk, h);

  // Hash_4(pk) in place: the byte before the copy of pk (the last byte of
  // the ginv encoding) serves as the prefix and is restored.
  std::memcpy(sk + kSkPublicKey, pk, kPublicKeyBytes);
  unsigned char *const prefixed = sk + kSkPublicKey - 1;
  const unsigned char saved = *prefixed;
  *prefixed = kHashPublicKey;
  hash32(sk + kSkPkHash, prefixed, 1 + kPublicKeyBytes);
  *prefixed = saved;

  random.draw(sk + kSkRho, kSmallBytes);
  return 0;
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(keypair)(unsigned char *pk, unsigned char *sk) {
  SystemRandom random;
  return keypair(pk, sk, random);
}

extern "C" int CRYPTO_NAMESPACE(keypair_derand)(unsigned char *pk, unsigned char *sk, const unsigned char *seed) {
  SeededRandom random(seed);
  return keypair(pk, sk, random);
}

extern "C" int CRYPTO_NAMESPACE(enc)(unsigned char *c, unsigned char *k, const unsigned char *pk) {
  SystemRandom random;
  return enc(c, k, pk, random);
}

extern "C" int CRYPTO_NAMESPACE(enc_derand)(unsigned char *c, unsigned char *k, const unsigned char *pk,
                                            const unsigned char *seed) {
  SeededRandom random(seed);
  return enc(c, k, pk, random);
}

extern "C" int CRYPTO_NAMESPACE(dec)(unsigned char *k, const unsigned char *c, const unsigned char *sk) {
  const unsigned char *rho = sk + kSkRho;
  // The Rq buffer holds cpoly, cpoly*f, 3*cpoly*f, and finally the session-key input.
  alignas(32) unsigned char t[kRqBytes];
  static_assert(sizeof t >= kSessionInputBytes);
  // f, then ginv, then the re-encryption c2.
  alignas(32) unsigned char fgc[kCiphertextBytes];
  // e, then rencoded; v, then r.
  alignas(32) unsigned char er[kP];
  alignas(32) unsigned char vr[kP];

  crypto_decode_761x1531(t, c);
  crypto_encode_761xint16(t, t);
  crypto_decode_761x3(fgc, sk + kSkF);
  crypto_core_multsntrup761(t, t, fgc, nullptr);
  crypto_decode_761xint16(t, t);
  crypto_encode_761xint16(t, t);
  crypto_core_scale3sntrup761(t, t, nullptr, nullptr);
  crypto_decode_761xint16(t, t);
  crypto_encode_761xfreeze3(er, t);
  crypto_decode_761x3(fgc, sk + kSkGinv);
  crypto_core_mult3sntrup761(vr, er, fgc, nullptr);
  crypto_core_wforcesntrup761(vr, vr, nullptr, nullptr);

  unsigned char *rencoded = er;
  unsigned char *c2 = fgc;
  Hide(t, c2, rencoded, vr, sk + kSkPublicKey, sk + kSkPkHash);

  // mask: 0 when c2 equals c (accept), all ones otherwise (reject, use rho).
  const int mask = crypto_verify_1039(c, c2);
  for (int i = 0; i < kSmallBytes; ++i)
    rencoded[1 + i] = static_cast<unsigned char>(rencoded[1 + i] ^ (mask & (rencoded[1 + i] ^ rho[i])));
  hash32(t + 1, rencoded, 1 + kSmallBytes);
  std::memcpy(t + 1 + kHashBytes, c, kCiphertextBytes);
  t[0] = static_cast<unsigned char>(mask + 1);  // kHashSession or kHashSessionRejected
  static_assert(kHashSession == 1 && kHashSessionRejected == 0);
  hash32(k, t, kSessionInputBytes);
  return 0;
}
