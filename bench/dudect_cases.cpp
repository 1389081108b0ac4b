// The class pairs of the timing test: decapsulation, the comparison (and a
// leaky memcmp beside it, which the test must catch), the sorts and the
// ring cores.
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

// R3 reciprocal of zero (not invertible) or of a random ternary polynomial.
void prepare_r3_recip(unsigned char *slot, int cls, Rng &rng) {
  std::memset(slot, 0, kP);
  if (cls) random_small(slot, rng);
}
void run_r3_recip(unsigned char *slot) {
  alignas(32) unsigned char out[kP + 1];
  crypto_core_inv3sntrup761_avx_constbranchindex(out, slot, nullptr, nullptr);
  dudect::keep(out);
}

DUDECT_PAIR("r3-mult", "zero/random", 2 * kP, nullptr, prepare_r3_mult, run_r3_mult);
DUDECT_PAIR("rq-mult-ntt", "zero/random", 3 * kP, nullptr, prepare_rq_mult, run_rq_mult);
DUDECT_PAIR("r3-recip", "zero/random", kP, nullptr, prepare_r3_recip, run_r3_recip);

}  // namespace
