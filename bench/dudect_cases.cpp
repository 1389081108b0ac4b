// The class pairs of the timing test: key generation and decapsulation,
// the comparison (and a leaky memcmp beside it, which the test must catch),
// the sorts and the ring cores.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto_core.h"
#include "crypto_kem.h"
#include "crypto_sort.h"
#include "crypto_verify.h"
#include "dudect.h"
#include "randombytes.h"
#include "reference/kem.h"

namespace {

using dudect::Rng;

constexpr size_t kP = 761, kQ = 4591;
constexpr size_t kCt = reference::kCiphertextBytes, kSk = reference::kSecretKeyBytes;

void random_bytes(unsigned char *p, size_t n, Rng &rng) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(rng());
}

// Coefficients -1, 0, 1 as bytes.
void random_small(unsigned char *p, Rng &rng) {
  for (size_t i = 0; i < kP; ++i) p[i] = static_cast<unsigned char>(int(rng() % 3) - 1);
}

// Rq761 bytes: coefficients in -2295..2295, little-endian.
void random_rq(unsigned char *p, Rng &rng) {
  for (size_t i = 0; i < kP; ++i) {
    const auto c = static_cast<uint16_t>(int(rng() % kQ) - int(kQ / 2));
    p[2 * i] = static_cast<unsigned char>(c), p[2 * i + 1] = static_cast<unsigned char>(c >> 8);
  }
}

// ---- Decapsulation ---------------------------------------------------------

// A key pair with ciphertexts that it accepts.
struct Keyed {
  reference::PublicKey pk;
  reference::SecretKey sk;
  std::vector<reference::Ciphertext> valid;
};

// Key pairs by the scalar model, from the test's own generator; the
// ciphertexts by the model's encapsulation.
Keyed make_keyed(Rng &rng, size_t ciphertexts) {
  const reference::RandomSource random = [&](uint8_t *b, size_t n) { random_bytes(b, n, rng); };
  Keyed k;
  reference::keypair(k.pk, k.sk, random);
  k.valid.resize(ciphertexts);
  reference::SessionKey unused;
  for (auto &c : k.valid) reference::enc(c, unused, k.pk, random);
  return k;
}

// One key with 256 ciphertexts, and 64 further keys with 4 each.
struct KemPools {
  Keyed fixed;
  std::vector<Keyed> others;
};
KemPools &kem_pools() {
  static KemPools pools;
  return pools;
}

void setup_kem(Rng &rng) {
  KemPools &p = kem_pools();
  if (!p.others.empty()) return;
  p.fixed = make_keyed(rng, 256);
  for (int i = 0; i < 64; ++i) p.others.push_back(make_keyed(rng, 4));
}

template <class T>
const T &pick(const std::vector<T> &v, Rng &rng) {
  return v[rng() % v.size()];
}

// Slot: ciphertext, then secret key.
void run_dec(unsigned char *slot) {
  unsigned char k[32];
  crypto_kem_sntrup761_avx_constbranchindex_dec(k, slot, slot + kCt);
  dudect::keep(k);
}

// Under the fixed key: a ciphertext it accepts, or one of those with one
// bit flipped (in the rounded polynomial or in the confirmation hash).
void prepare_dec_valid_rejected(unsigned char *slot, int cls, Rng &rng) {
  const Keyed &k = kem_pools().fixed;
  std::memcpy(slot, pick(k.valid, rng).data(), kCt);
  std::memcpy(slot + kCt, k.sk.data(), kSk);
  const size_t bit = rng() % (8 * kCt);
  slot[bit / 8] ^= static_cast<unsigned char>(cls << (bit % 8));
}

// An accepted ciphertext under the fixed key or under a random one.
void prepare_dec_fixed_random_key(unsigned char *slot, int cls, Rng &rng) {
  const KemPools &p = kem_pools();
  const Keyed &k = cls == 0 ? p.fixed : pick(p.others, rng);
  std::memcpy(slot, pick(k.valid, rng).data(), kCt);
  std::memcpy(slot + kCt, k.sk.data(), kSk);
}

DUDECT_PAIR("kem-dec", "valid/rejected", kCt + kSk, setup_kem, prepare_dec_valid_rejected, run_dec);
DUDECT_PAIR("kem-dec", "fixed-key/random-key", kCt + kSk, setup_kem, prepare_dec_fixed_random_key, run_dec);

// ---- Key generation ----------------------------------------------------------

// Key generation draws 3044 bytes for g, 3044 for f and 191 for rho (one
// attempt at g: R3 is a field, so a nonzero g is always invertible).  The
// known source fills each draw, then hands it to randombytes_callback,
// which overwrites it with the next bytes of the slot being timed.
constexpr size_t kKeypairStream = 2 * 3044 + 191;
const unsigned char *stream_next = nullptr;
const unsigned char *stream_end = nullptr;

void prepare_keypair(unsigned char *slot, int cls, Rng &rng) {
  if (cls == 0) {
    Rng fixed(kP);  // the same stream for every slot of the class
    random_bytes(slot, kKeypairStream, fixed);
  } else {
    random_bytes(slot, kKeypairStream, rng);
  }
}

void run_keypair(unsigned char *slot) {
  unsigned char pk[reference::kPublicKeyBytes], sk[kSk];
  stream_next = slot;
  stream_end = slot + kKeypairStream;
  crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
  dudect::keep(pk);
  dudect::keep(sk);
}

DUDECT_PAIR("kem-keypair", "fixed-stream/random-stream", kKeypairStream, nullptr, prepare_keypair, run_keypair);

// ---- Comparison ------------------------------------------------------------

// Slot: x, then y: equal, or y differing from x in one byte at a random place.
void prepare_equal_differing(unsigned char *slot, int cls, Rng &rng) {
  random_bytes(slot, kCt, rng);
  std::memcpy(slot + kCt, slot, kCt);
  const size_t at = rng() % kCt;
  const auto flip = static_cast<unsigned char>(1 + rng() % 255);
  slot[kCt + at] ^= static_cast<unsigned char>(cls ? flip : 0);
}

void run_verify(unsigned char *slot) { dudect::keep(crypto_verify_1039_avx_constbranchindex(slot, slot + kCt)); }

// The leaky probe: memcmp stops at the first difference.  Called through a
// volatile pointer so that the compiler keeps the library's call.
int (*volatile leaky_compare)(const void *, const void *, size_t) = std::memcmp;
void run_memcmp(unsigned char *slot) { dudect::keep(leaky_compare(slot, slot + kCt, kCt)); }

DUDECT_PAIR("verify-1039", "equal/differing", 2 * kCt, nullptr, prepare_equal_differing, run_verify);
DUDECT_PAIR("probe-memcmp", "equal/differing", 2 * kCt, nullptr, prepare_equal_differing, run_memcmp);

// ---- Sorting ---------------------------------------------------------------

// The KEM's length: 761 tagged words padded to 768.
constexpr size_t kSortN = 768;

template <class T>
void prepare_sorted_random(unsigned char *slot, int cls, Rng &rng) {
  T v[kSortN];
  for (T &x : v) x = static_cast<T>(rng());
  if (cls == 0) std::sort(v, v + kSortN);
  std::memcpy(slot, v, sizeof v);
}

void run_sort_int32(unsigned char *slot) {
  crypto_sort_int32_avx2_constbranchindex(reinterpret_cast<int32_t *>(slot), kSortN);
}
void run_sort_uint32(unsigned char *slot) {
  crypto_sort_uint32_useint32_constbranchindex(reinterpret_cast<uint32_t *>(slot), kSortN);
}

DUDECT_PAIR("sort-int32", "sorted/random", 4 * kSortN, nullptr, prepare_sorted_random<int32_t>, run_sort_int32);
DUDECT_PAIR("sort-uint32", "sorted/random", 4 * kSortN, nullptr, prepare_sorted_random<uint32_t>, run_sort_uint32);

// ---- Ring cores --------------------------------------------------------------

// R3 product; slot: in, then key, both zero or both random.
void prepare_r3_mult(unsigned char *slot, int cls, Rng &rng) {
  std::memset(slot, 0, 2 * kP);
  if (cls) random_small(slot, rng), random_small(slot + kP, rng);
}
void run_r3_mult(unsigned char *slot) {
  alignas(32) unsigned char out[kP];
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex(out, slot, slot + kP, nullptr);
  dudect::keep(out);
}

// Rq-by-small product; slot: in (Rq761 bytes), then key.
void prepare_rq_mult(unsigned char *slot, int cls, Rng &rng) {
  std::memset(slot, 0, 3 * kP);
  if (cls) random_rq(slot, rng), random_small(slot + 2 * kP, rng);
}
void run_rq_mult(unsigned char *slot) {
  alignas(32) unsigned char out[2 * kP];
  crypto_core_multsntrup761_avx800_constbranchindex(out, slot, slot + 2 * kP, nullptr);
  dudect::keep(out);
}

// Reciprocals of zero (not invertible) or of a random ternary polynomial.
void prepare_recip(unsigned char *slot, int cls, Rng &rng) {
  std::memset(slot, 0, kP);
  if (cls) random_small(slot, rng);
}
void run_r3_recip(unsigned char *slot) {
  alignas(32) unsigned char out[kP + 1];
  crypto_core_inv3sntrup761_avx_constbranchindex(out, slot, nullptr, nullptr);
  dudect::keep(out);
}

// The big-by-small product of the timingleaks namespace, on the same
// inputs: its timing may depend on data, and this shows whether it does.
void run_rq_mult_bigxsmall(unsigned char *slot) {
  alignas(32) unsigned char out[2 * kP];
  crypto_core_multsntrup761_avx_timingleaks(out, slot, slot + 2 * kP, nullptr);
  dudect::keep(out);
}

// Rq reciprocal of 3 times zero (not invertible) or a random ternary polynomial.
void run_rq_recip(unsigned char *slot) {
  alignas(32) unsigned char out[2 * kP + 1];
  crypto_core_invsntrup761_jumpdivsteps_constbranchindex(out, slot, nullptr, nullptr);
  dudect::keep(out);
}

DUDECT_PAIR("r3-mult", "zero/random", 2 * kP, nullptr, prepare_r3_mult, run_r3_mult);
DUDECT_PAIR("rq-mult-bigxsmall", "zero/random", 3 * kP, nullptr, prepare_rq_mult, run_rq_mult_bigxsmall);
DUDECT_PAIR("rq-recip", "zero/random", kP, nullptr, prepare_recip, run_rq_recip);
DUDECT_PAIR("rq-mult-ntt", "zero/random", 3 * kP, nullptr, prepare_rq_mult, run_rq_mult);
DUDECT_PAIR("r3-recip", "zero/random", kP, nullptr, prepare_recip, run_r3_recip);

}  // namespace

// Overwrites each draw of the known source with the next bytes of the
// timed slot's stream, while one is set; past its end the source's own
// bytes stand.
extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (!stream_next) return;
  const size_t n = std::min<size_t>(size_t(xlen), size_t(stream_end - stream_next));
  std::memcpy(const_cast<unsigned char *>(x), stream_next, n);  // the buffer randombytes was asked to fill
  stream_next += n;
}
