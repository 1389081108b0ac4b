// crypto_kem_sntrup761 keypair_batch: n key pairs, exactly those of n
// successive keypair calls drawing from the same source, for about the cost
// of one reciprocal in Rq and one in R3 per block of keys instead of one of
// each per key.
//
// The keys are made in blocks of at most kBlock.  First every random draw of the
// block, key by key in keypair's order (g until it is invertible in R3, f,
// rho), so that the source sees exactly keypair's calls: whether g is
// invertible is decided by its factors (ring_factors.h), far cheaper than
// its reciprocal.  g and f wait, encoded, in the key's own secret-key slot.
// Then the reciprocals of the block by Montgomery's trick, in Rq for the
// a_j = 3 f_j and in R3 for the g_j: the prefix products P_j = a_0 ... a_j,
// one reciprocal I = 1/P_last, and walking back 1/a_j = P_(j-1) I and then
// I <- I a_j = 1/P_(j-1).  The prefix products wait in the output arrays,
// in the public-key slots and in the field of the public key's copy in the
// secret keys, until each key's own public key replaces them.
//
// Constant time: the only branch on secret-derived data is keypair's retry
// of a non-invertible g, on the declassified flag.
#include "common/barrett4591.h"
#include "common/ct_mask.h"
#include "common/modular.h"
#include "common/vector16.h"
#include "common/stack_wipe.h"
#include "common/wipe.h"
#include "keygen.h"
#include "ring_factors.h"
#include "stack_budget.h"

// The Rq reciprocal's own layers, through this namespace's instance of it.
extern "C" int CRYPTO_NAMESPACE(crypto_core_invsntrup761_rq_recip)(int16_t *out, const int16_t *in);
extern "C" void CRYPTO_NAMESPACE(crypto_core_invsntrup761_mult768_over64)(int16_t *out, const int16_t *a,
                                                                          const int16_t *b);

namespace {

using sntrup::broadcast16;
using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;

constexpr int kQ = 4591;
constexpr int kHalf = (kQ - 1) / 2;  // 2295: the centred range
constexpr int kPadded = 768;         // an Rq element as the 768-by-768 product reads it
constexpr int kProduct = 2 * kPadded;

// Keys per block at most: the two reciprocals are shared by this many keys.
// The block's scratch lives in its keys' output arrays (2921 bytes a key),
// which stay in the level-2 cache through the block's three passes.
constexpr int kBlock = 128;

// The range of the 768-by-768 product's coefficients (Barrett-7), and of
// the sums of three of them that the fold below forms.
constexpr int kProductRange = sntrup::modular::kBarrett4591Range;
constexpr int kFoldRange = 3 * kProductRange;
static_assert(kProductRange == 2881 && kFoldRange < 32768);

// Montgomery constant of the product's scale: mont(x, 2721) = 64x, companion -913.
constexpr int16_t kTimes64 = 2721, kTimes64c = -913;
static_assert(sntrup::modular::reduce(int64_t{kTimes64} * sntrup::modular::inverse(65536, kQ), kQ) == 64);
static_assert(kTimes64c == sntrup::modular::companion(kTimes64, kQ));

[[gnu::always_inline]] inline i16x16 vq() { return broadcast16(int16_t(kQ)); }

// centre: x - q*sign(x) when |x| > 2295.  in: |x| <= 6886, out: |x| <= 2295.
[[gnu::always_inline]] inline i16x16 centre(i16x16 x) {
  const i16x16 half = broadcast16(kHalf);
  x = x - (sntrup::mask_negative(half - x) & vq());
  return x + (sntrup::mask_negative(x + half) & vq());
}

}  // namespace

// out (768 int16: 761 centred coefficients, then zeros) = a * b in Rq, for
// a, b of 768 int16 (761 centred coefficients, then zeros).  out may be a or b.
//
// The 768-by-768 product gives 64^-1 a*b, 1521 coefficients C within the
// Barrett-7 range 2881.  x^761 = x + 1 folds C_t, t >= 761, onto t - 761 and
// t - 760 <= 760: one fold, R_j = C_j + C_(j+761) + C_(j+760) (j >= 1;
// C_760 is not folded: R_0 = C_0 + C_761), |R| <= 3 * 2881 = 8643 < 2^15.
// Then times 64: a Montgomery product within 8643*2721/2^16 + 2296 < 6886,
// centred.
extern "C" void CRYPTO_NAMESPACE(rq_mult)(int16_t *out, const int16_t *a, const int16_t *b) {
  alignas(32) int16_t c[kProduct];
  CRYPTO_NAMESPACE(crypto_core_invsntrup761_mult768_over64)(c, a, b);
  static_assert(sntrup::modular::montgomery_bound(kFoldRange, kTimes64, kQ) <= kQ + kHalf);
  const int16_t not_folded = c[kP - 1];
  for (int j = 0; j < kPadded; j += 16) {
    i16x16 r = load16(c + j) + load16(c + j + kP) + load16(c + j + kP - 1);
    if (j == 0) r = r - i16x16{_mm256_setr_epi16(not_folded, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
    r = centre(sntrup::montmul(r, broadcast16(kTimes64), broadcast16(kTimes64c), vq()));
    store16(out + j, r);
  }
  // Coefficients 761..767 took sums of C_1521.., C_1520.. (zero) and of C_761..C_767: clear them.
  for (int j = kP; j < kPadded; ++j) out[j] = 0;
  sntrup::wipe(c, sizeof c);
}

namespace {

inline constexpr sntrup::kem::SmallKey kCofactors[3] = {sntrup::kem::small_key(sntrup::kem::kCofactor19),
                                                        sntrup::kem::small_key(sntrup::kem::kCofactor60),
                                                        sntrup::kem::small_key(sntrup::kem::kCofactor682)};

// All ones when the 761 bytes at t are all zero, else zero; constant time.
uint64_t mask_zero(const unsigned char *t) {
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i + 32 <= kP; i += 32) any = _mm256_or_si256(any, load(t + i));
  any = _mm256_or_si256(any, load(t + kP - 32));
  const uint64_t bits = uint64_t(_mm256_extract_epi64(any, 0) | _mm256_extract_epi64(any, 1) |
                                 _mm256_extract_epi64(any, 2) | _mm256_extract_epi64(any, 3));
  // (bits | -bits) has its top bit set exactly when bits != 0.
  return sntrup::value_barrier(((bits | (0 - bits)) >> 63)) - 1;
}

}  // namespace

// The reciprocal flag of g (761 bytes, Small761) in R3: 0 when g is
// invertible, 0xFF otherwise, in constant time.  g * c_d is zero exactly
// when phi_d divides g (ring_factors.h), for each of the three factors.
extern "C" unsigned char CRYPTO_NAMESPACE(r3_invertible_flag)(const unsigned char *g) {
  alignas(32) unsigned char t[kP];
  uint64_t shares_a_factor = 0;
  for (const auto &cofactor : kCofactors) {
    crypto_core_mult3sntrup761(t, g, cofactor.c, nullptr);
    shares_a_factor |= mask_zero(t);
  }
  sntrup::wipe(t, sizeof t);
  return static_cast<unsigned char>(shares_a_factor);
}

namespace {

// out = a * s in Rq for a of 768 int16 (761 centred, then zeros) and a small
// s (761 bytes); out as a.  Through the KEM's Rq-by-small product
// (keygen.h).  out may be a.
void rq_mult_small(int16_t *out, const int16_t *a, const unsigned char *s) { rq_times_small(out, a, s); }

// a <- 3 a in Rq, a of 768 int16 (761 centred, then zeros): |3a| <= 6885,
// within centre's range.
void times3(int16_t *a) {
  static_assert(3 * kHalf <= kQ + kHalf, "3a stays within centre's input range");
  for (int k = 0; k < kPadded; k += 16) {
    const i16x16 x = load16(a + k);
    store16(a + k, centre(x + x + x));
  }
}

// The working state of one block, beside what waits in the output arrays:
// kept small, so that the batch's frame stays within keypair's.  The random
// words of an attempt at g are needed only while the block's draws are
// made, the two elements of Rq only afterwards.
struct Work {
  union {
    alignas(32) uint32_t words[kSortedWords];
    struct {
      alignas(32) int16_t inverse[kPadded];  // I = 1/P_j in Rq while key j is finished
      alignas(32) int16_t product[kPadded];  // P_j, P_(j-1) I = 1/(3 f_j), h_j
    } rq;
  };
  alignas(32) unsigned char inverse3[kP + 7];  // the same for the g_j in R3
  alignas(32) unsigned char small[kP + 7];     // f_j, Q_j, ginv_j
  alignas(32) unsigned char g[kP + 7];
};
static_assert(sizeof(Work) == 4 * kSortedWords + 3 * kPadded);

unsigned char *secret_key(unsigned char *sk, int j) { return sk + size_t(j) * kSecretKeyBytes; }
unsigned char *public_key(unsigned char *pk, int j) { return pk + size_t(j) * kPublicKeyBytes; }

// Where g waits in a key's secret key: the field of ginv, which receives it
// when g is no longer needed.  The R3 prefix product waits in the field of
// the public key's copy, which receives it last.
constexpr int kSkWaitingG = kSkGinv;
constexpr int kSkPrefix3 = kSkPublicKey;
static_assert(kSkPrefix3 + kSmallBytes <= kSkRho);

// The Rq prefix product P_j waits as it is, 1522 bytes of int16: its first
// 1158 bytes in key j's public-key slot, the rest after Q_j in the same
// field of the secret key.
constexpr int kPrefixInPk = kPublicKeyBytes;
constexpr int kPrefixRest = kRqBytes - kPrefixInPk;
constexpr int kSkPrefixRest = kSkPrefix3 + kSmallBytes;
static_assert(kSkPrefixRest + kPrefixRest <= kSkRho);

void store_prefix(unsigned char *pk, unsigned char *sk, const int16_t *P) {
  std::memcpy(pk, P, kPrefixInPk);
  std::memcpy(sk + kSkPrefixRest, reinterpret_cast<const unsigned char *>(P) + kPrefixInPk, kPrefixRest);
}

void load_prefix(int16_t *P, const unsigned char *pk, const unsigned char *sk) {
  std::memcpy(P, pk, kPrefixInPk);
  std::memcpy(reinterpret_cast<unsigned char *>(P) + kPrefixInPk, sk + kSkPrefixRest, kPrefixRest);
  for (int k = kP; k < kPadded; ++k) P[k] = 0;
}

// Every draw of key j, in keypair's order: g until it is invertible, then
// f, then rho.  Stores f (final) and g (waiting) in its secret key.  A frame
// of its own: Short_random's words stay out of the frame that is live while
// the reciprocals run.
template <class Random>
[[gnu::noinline]] void draw_key(unsigned char *sk, Work &w, Random &random) {
  for (;;) {
    draw_ternary(w.g, w.words, random);
    // Whether this g is invertible becomes public: only the retry depends on it.
    unsigned char flag = CRYPTO_NAMESPACE(r3_invertible_flag)(w.g);  // 0 when g is invertible
    crypto_declassify(&flag, 1);
    if (flag == 0) break;
  }
  crypto_encode_761x3(sk + kSkWaitingG, w.g);
  Short_random(w.small, random);
  crypto_encode_761x3(sk + kSkF, w.small);
  random.draw(sk + kSkRho, kSmallBytes);
}

// The m keys of a block at pk, sk.
template <class Random>
void keypair_block(unsigned char *pk, unsigned char *sk, int m, Work &w, Random &random) {
  for (int j = 0; j < m; ++j) draw_key(secret_key(sk, j), w, random);

  // The prefix products of key j, waiting in its output arrays: Q_j =
  // g_0 ... g_j and P_j = 3^(j+1) f_0 ... f_j.  w.inverse3 holds Q_j.
  int16_t *const P = w.rq.product;
  for (int j = 0; j < m; ++j) {
    unsigned char *const skj = secret_key(sk, j);
    crypto_decode_761x3(w.g, skj + kSkWaitingG);
    if (j == 0) {
      std::memcpy(w.inverse3, w.g, sizeof w.inverse3);
    } else {
      crypto_core_mult3sntrup761(w.inverse3, w.inverse3, w.g, nullptr);
    }
    crypto_encode_761x3(skj + kSkPrefix3, w.inverse3);
    crypto_decode_761x3(w.small, skj + kSkF);
    if (j == 0) {
      for (int k = 0; k < kPadded; ++k) P[k] = k < kP ? int16_t(3 * int8_t(w.small[k])) : 0;
    } else {
      rq_mult_small(P, P, w.small);
      times3(P);
    }
    store_prefix(public_key(pk, j), skj, P);
  }

  // The two reciprocals of the last prefixes.  Every g_j is invertible, so
  // their product is; every 3 f_j is, since x^761 - x - 1 is irreducible
  // modulo 4591 and f_j is not 0.  The flags are not read.
  crypto_core_inv3sntrup761(w.inverse3, w.inverse3, nullptr, nullptr);
  CRYPTO_NAMESPACE(crypto_core_invsntrup761_rq_recip)(w.rq.inverse, P);
  for (int k = kP; k < kPadded; ++k) w.rq.inverse[k] = 0;

  // Walking back: key j gets 1/g_j = Q_(j-1) J in R3 (J itself for j = 0)
  // and J becomes 1/Q_(j-1) = J g_j; the same in Rq with I and the 3 f_j.
  for (int j = m - 1; j >= 0; --j) {
    unsigned char *const skj = secret_key(sk, j);
    crypto_decode_761x3(w.g, skj + kSkWaitingG);
    if (j > 0) {
      crypto_decode_761x3(w.small, secret_key(sk, j - 1) + kSkPrefix3);
      crypto_core_mult3sntrup761(w.small, w.small, w.inverse3, nullptr);
      crypto_core_mult3sntrup761(w.inverse3, w.inverse3, w.g, nullptr);
    } else {
      std::memcpy(w.small, w.inverse3, sizeof w.small);
    }
    crypto_encode_761x3(skj + kSkGinv, w.small);  // g is in w.g from here on

    if (j > 0) {
      load_prefix(P, public_key(pk, j - 1), secret_key(sk, j - 1));
      CRYPTO_NAMESPACE(rq_mult)(P, P, w.rq.inverse);
      crypto_decode_761x3(w.small, skj + kSkF);
      rq_mult_small(w.rq.inverse, w.rq.inverse, w.small);
      times3(w.rq.inverse);
    } else {
      std::memcpy(P, w.rq.inverse, sizeof w.rq.product);
    }
    rq_mult_small(P, P, w.g);
    store_public_key(public_key(pk, j), skj, P);
  }
}

template <class Random>
int keypair_batch(unsigned char *pk, unsigned char *sk, unsigned long long n, Random &random) {
  Work w;
  // The fewest blocks of at most kBlock keys, their sizes differing by at
  // most one: no block is left with a lone key to pay both reciprocals.
  const unsigned long long blocks = (n + kBlock - 1) / kBlock;
  for (unsigned long long b = 0; b < blocks; ++b) {
    const int m = int(n / (blocks - b) + (n % (blocks - b) != 0));
    keypair_block(pk, sk, m, w, random);
    pk += size_t(m) * kPublicKeyBytes;
    sk += size_t(m) * kSecretKeyBytes;
    n -= unsigned(m);
  }
  sntrup::wipe(&w, sizeof w);
  return 0;
}

int keypair_batch_system(unsigned char *pk, unsigned char *sk, unsigned long long n) {
  SystemRandom random;
  return keypair_batch(pk, sk, n, random);
}

int keypair_batch_seeded(unsigned char *pk, unsigned char *sk, unsigned long long n, const unsigned char *seed) {
  SeededRandom random(seed);
  return keypair_batch(pk, sk, n, random);
}

}  // namespace

// Through the clearing routine, as the other entry points (kem.cpp).
using sntrup::stack::call_wiped;
constexpr auto kBudget = sntrup::kem::stack_budget::kThisBuild;

extern "C" int CRYPTO_NAMESPACE(keypair_batch)(unsigned char *pk, unsigned char *sk, unsigned long long n) {
  return call_wiped<keypair_batch_system, kBudget.keypair_batch>(pk, sk, n);
}

extern "C" int CRYPTO_NAMESPACE(keypair_batch_derand)(unsigned char *pk, unsigned char *sk, unsigned long long n,
                                                      const unsigned char *seed) {
  return call_wiped<keypair_batch_seeded, kBudget.keypair_batch>(pk, sk, n, seed);
}
