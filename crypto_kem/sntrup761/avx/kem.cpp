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
#include "common/stack_wipe.h"
#include "keygen.h"
#include "stack_budget.h"

namespace {

// The Rq-by-small product of encapsulation's Hide: the low-stack form of
// the NTT product where this build has it, so that encapsulation's stack
// (and with it the wipe at its end) is not the product's nine blocks; the
// consuming form of the big-by-small product in the timingleaks build,
// which works in the buffer of h*r (kEncScratchBytes instead of kRqBytes)
// in place of 3 KB of its own.
// Constbranchindex decapsulation keeps the primitive for its two products:
// the smaller NTT form would cost it about 220 cycles each, far more than
// the wipe of the 3 KB it would spare (about 75 cycles).  Timingleaks
// decapsulation calls the consuming forms of both its products in Rq and of
// its product in R3, all in its buffer t of kDecScratchBytes.
#ifdef SNTRUP_KEM_TIMINGLEAKS
extern "C" int CRYPTO_NAMESPACE_JOIN(crypto_core_multsntrup761, consuming)(unsigned char *, unsigned char *,
                                                                           const unsigned char *, const unsigned char *);
constexpr auto &kEncProduct = CRYPTO_NAMESPACE_JOIN(crypto_core_multsntrup761, consuming);
constexpr int kEncScratchBytes = CRYPTO_CORE_MULTSNTRUP761_CONSUMING_BYTES;  // the consuming product's working space
// The consuming product reads its key before it writes beyond the operand's
// 1522 bytes: encapsulation's short r lives there, at an aligned place, and
// takes no room of its own (Short_random_in_words draws and sorts r's words
// in the whole buffer and leaves r there).
constexpr int kEncShortAt = kShortInWordsAt;
static_assert(kEncShortAt >= kRqBytes && kEncShortAt + kP + 7 <= kEncScratchBytes);
static_assert(kEncScratchBytes == 4 * kSortedWords);
extern "C" int CRYPTO_NAMESPACE_JOIN(crypto_core_mult3sntrup761, consuming)(unsigned char *, const unsigned char *,
                                                                            unsigned char *, const unsigned char *);

// Decapsulation's products, each in its buffer t of kDecScratchBytes.  Its
// small polynomials (f, e, v, r) and then the re-encryption c2 live in t
// too, at kDecSmallAt: beyond the operand of each product in Rq, where they
// read their key before they write; beyond the first 1536 bytes for the
// product in R3, which reads in before it writes there; and beyond what
// Hide writes at the start of t.  c2 and its confirmation hash end by byte
// kDecSmallAt + kCiphertextBytes.
constexpr int kDecSmallAt = kEncShortAt;
constexpr int kDecScratchBytes = (kDecSmallAt + kCiphertextBytes + 31) / 32 * 32;
static_assert(kDecScratchBytes == 3104 && kDecScratchBytes >= kEncScratchBytes);
static_assert(kDecSmallAt >= 1536 && kDecSmallAt >= 1 + 2 * kHashBytes && kDecSmallAt >= kRqBytes);
constexpr int kR3ConsumingBytes = CRYPTO_CORE_MULT3SNTRUP761_CONSUMING_BYTES;  // the consuming R3 product's buffer
static_assert(kR3ConsumingBytes <= kDecScratchBytes);
void dec_rq_product(unsigned char *t, const unsigned char *f) { kEncProduct(t, t, f, nullptr); }
void dec_r3_product(unsigned char *w, unsigned char *t) {
  CRYPTO_NAMESPACE_JOIN(crypto_core_mult3sntrup761, consuming)(w, w, t, nullptr);
}
constexpr auto &kDecHideProduct = kEncProduct;
#else
CRYPTO_CORE_DECLARE(CRYPTO_NAMESPACE_JOIN(crypto_core_multsntrup761, lowstack));
constexpr auto &kEncProduct = CRYPTO_NAMESPACE_JOIN(crypto_core_multsntrup761, lowstack);
constexpr int kEncScratchBytes = kRqBytes;

constexpr int kDecScratchBytes = kRqBytes;
void dec_rq_product(unsigned char *t, const unsigned char *f) { crypto_core_multsntrup761(t, t, f, nullptr); }
void dec_r3_product(unsigned char *w, unsigned char *t) { crypto_core_mult3sntrup761(w, w, t, nullptr); }
constexpr auto &kDecHideProduct = crypto_core_multsntrup761;
#endif

// Hide: the ciphertext of the short r under public key pk (with pkhash =
// Hash_4(pk)) into ct; rencoded = 3 || encoding of r; the r-hash into
// scratch[1..32] (scratch[33..64] hold pkhash on return).  scratch, of
// kRqBytes (kEncScratchBytes for kEncProduct) and aligned to 32, first
// serves as the buffer of h*r: the callers have nothing there yet, and the
// frame of the product stays smaller.  ct may be r's storage: r is read for
// the last time by the product, before ct is written.  product computes h*r
// in place.
template <auto &product>
void Hide(unsigned char *scratch, unsigned char *ct, unsigned char *rencoded, const unsigned char *r,
          const unsigned char *pk, const unsigned char *pkhash) {
  unsigned char *const hr = scratch;
  crypto_encode_761x3(rencoded + 1, r);
  crypto_decode_761x4591(hr, pk);
  crypto_encode_761xint16(hr, hr);
  product(hr, hr, r, nullptr);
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
  // confirmation input, then 1 || r-hash || ciphertext (1072 bytes); and
  // h*r inside Hide, where the product may take it as int16 storage.  r
  // beyond them all where it lies in x (kEncShortAt).
  alignas(32) int16_t x_storage[kEncScratchBytes / 2];
  unsigned char *const x = reinterpret_cast<unsigned char *>(x_storage);
  static_assert(kEncScratchBytes >= 1 + kPublicKeyBytes && kEncScratchBytes >= kSessionInputBytes);
  unsigned char pkhash[kHashBytes];
#ifdef SNTRUP_KEM_TIMINGLEAKS
  unsigned char *const r = x + kEncShortAt;
  static_assert(kEncShortAt >= 1 + kPublicKeyBytes && kEncShortAt >= kSessionInputBytes && kEncShortAt % 32 == 0);
#else
  alignas(32) unsigned char r[kP + 7];
#endif
  unsigned char rencoded[1 + kSmallBytes];

  x[0] = kHashPublicKey;
  std::memcpy(x + 1, pk, kPublicKeyBytes);
  hash32(pkhash, x, 1 + kPublicKeyBytes);
#ifdef SNTRUP_KEM_TIMINGLEAKS
  Short_random_in_words(x, random);  // r = x + kEncShortAt
#else
  Short_random(r, random);
#endif
  Hide<kEncProduct>(x, c, rencoded, r, pk, pkhash);
  std::memcpy(x + 1 + kHashBytes, c, kCiphertextBytes);
  x[0] = kHashSession;
  hash32(k, x, kSessionInputBytes);
  return 0;
}

int keypair_system(unsigned char *pk, unsigned char *sk) {
  SystemRandom random;
  return keypair(pk, sk, random);
}

int keypair_seeded(unsigned char *pk, unsigned char *sk, const unsigned char *seed) {
  SeededRandom random(seed);
  return keypair(pk, sk, random);
}

int enc_system(unsigned char *c, unsigned char *k, const unsigned char *pk) {
  SystemRandom random;
  return enc(c, k, pk, random);
}

int enc_seeded(unsigned char *c, unsigned char *k, const unsigned char *pk, const unsigned char *seed) {
  SeededRandom random(seed);
  return enc(c, k, pk, random);
}

int dec(unsigned char *k, const unsigned char *c, const unsigned char *sk) {
  const unsigned char *rho = sk + kSkRho;
  // Three buffers, each reused as its contents die, so that the frame holds
  // only what lives at once (the products below reach deep into the stack).
  // t: cpoly, cpoly*f, 3*cpoly*f; then ginv; h*r inside Hide; finally the
  // session-key input.
  // w: f; then e, v and r in turn (the R3 product and the weight force work
  // in place); then the re-encryption c2, which Hide writes once the
  // product has read r for the last time.  The products work in t where
  // this build has their consuming forms (kDecScratchBytes), and w lies in
  // t there too.
  alignas(32) unsigned char t[kDecScratchBytes];
#ifdef SNTRUP_KEM_TIMINGLEAKS
  unsigned char *const w = t + kDecSmallAt;
#else
  alignas(32) unsigned char w[kCiphertextBytes];
  static_assert(sizeof w >= kP);
#endif
  static_assert(sizeof t >= kSessionInputBytes && sizeof t >= kRqBytes);
  unsigned char rencoded[1 + kSmallBytes];

  crypto_decode_761x1531(t, c);
  crypto_encode_761xint16(t, t);
  crypto_decode_761x3(w, sk + kSkF);
  dec_rq_product(t, w);
  crypto_decode_761xint16(t, t);
  crypto_encode_761xint16(t, t);
  crypto_core_scale3sntrup761(t, t, nullptr, nullptr);
  crypto_decode_761xint16(t, t);
  crypto_encode_761xfreeze3(w, t);
  crypto_decode_761x3(t, sk + kSkGinv);
  dec_r3_product(w, t);
  crypto_core_wforcesntrup761(w, w, nullptr, nullptr);

  unsigned char *const r = w, *const c2 = w;
  Hide<kDecHideProduct>(t, c2, rencoded, r, sk + kSkPublicKey, sk + kSkPkHash);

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

}  // namespace

// The entry points: each runs its body through the clearing routine, which
// zeroes the entry point's stack budget and the registers once it returns.
constexpr auto kBudget = sntrup::kem::stack_budget::kThisBuild;
using sntrup::stack::call_wiped;

extern "C" int CRYPTO_NAMESPACE(keypair)(unsigned char *pk, unsigned char *sk) {
  return call_wiped<keypair_system, kBudget.keypair>(pk, sk);
}

extern "C" int CRYPTO_NAMESPACE(keypair_derand)(unsigned char *pk, unsigned char *sk, const unsigned char *seed) {
  return call_wiped<keypair_seeded, kBudget.keypair>(pk, sk, seed);
}

extern "C" int CRYPTO_NAMESPACE(enc)(unsigned char *c, unsigned char *k, const unsigned char *pk) {
  return call_wiped<enc_system, kBudget.enc>(c, k, pk);
}

extern "C" int CRYPTO_NAMESPACE(enc_derand)(unsigned char *c, unsigned char *k, const unsigned char *pk,
                                            const unsigned char *seed) {
  return call_wiped<enc_seeded, kBudget.enc>(c, k, pk, seed);
}

extern "C" int CRYPTO_NAMESPACE(dec)(unsigned char *k, const unsigned char *c, const unsigned char *sk) {
  return call_wiped<dec, kBudget.dec>(k, c, sk);
}
