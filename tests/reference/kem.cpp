/*
 * Generates keys, encapsulates and decapsulates on top of the ring and codec models. Both enc and
 * dec build the ciphertext through hide, so decapsulation can recompute it from the recovered r
 * and compare. The leading hash byte separates the uses: 4 for the public key, 3 for encoded r or
 * rho, 2 for the confirmation, 1 and 0 for accepted and rejected session keys.
 */
#include "reference/kem.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

#include "reference/radix.h"
#include "reference/ring.h"

namespace reference {

namespace {

uint64_t read_bytes(const uint8_t *s, int bytes) {
  uint64_t v = 0;
  for (int b = 0; b < bytes; ++b) v |= uint64_t(s[b]) << (8 * b);
  return v;
}

Rq rq_times_3_recip(const Small &f) {  // (3f)^-1 in Rq
  Rq three_f{};
  for (int i = 0; i < kP; ++i) three_f[i] = int16_t(3 * f[i]);
  auto inverse = rq_recip(three_f);
  assert(inverse);
  return *inverse;
}

Small mod3_of(const Rq &a) {
  Small e{};
  for (int i = 0; i < kP; ++i) e[i] = mod3(a[i]);
  return e;
}

}  // namespace

Hash hash_prefixed(uint8_t prefix, const uint8_t *data, size_t length) {
  std::vector<uint8_t> input(1 + length);
  input[0] = prefix;
  // An empty input may come with a null pointer, which memcpy must not get even for length 0.
  if (length) std::memcpy(input.data() + 1, data, length);
  uint8_t digest[64];
  SHA512(input.data(), input.size(), digest);
  Hash h;
  std::memcpy(h.data(), digest, 32);
  return h;
}

std::array<uint32_t, kP> random_words(const RandomSource &random) {
  uint8_t bytes[kRandomWordBytes];
  random(bytes, sizeof bytes);
  std::array<uint32_t, kP> L;
  for (int i = 0; i < kP; ++i) L[i] = uint32_t(read_bytes(bytes + 4 * i, 4));
  return L;
}

Small short_from_words(const std::array<uint32_t, kP> &L) {
  // Tag the first w words -1/+1 (by bit 1) and the rest 0, then order all
  // words by value: the tags land at the positions the random bits choose.
  std::vector<uint32_t> tagged(L.begin(), L.end());
  // Low bits 0, 2 and 1 stand for -1, 1 and 0 below: the word 7 becomes 6 (coefficient 1) among
  // the first 286 and 5 (coefficient 0) after them.
  for (int i = 0; i < kP; ++i) tagged[i] = i < kW ? (tagged[i] & ~1u) : ((tagged[i] & ~3u) | 1);
  std::sort(tagged.begin(), tagged.end());
  Small s{};
  for (int i = 0; i < kP; ++i) s[i] = int8_t(int(tagged[i] & 3) - 1);
  return s;
}

Small ternary_from_words(const std::array<uint32_t, kP> &L) {
  Small g{};
  // The product stays below 3 * 2^30, so the shift yields 0..2; a masked word of 2^29 gives 1,
  // coefficient 0.
  for (int i = 0; i < kP; ++i) g[i] = int8_t(int((uint64_t(L[i] & 0x3FFFFFFF) * 3) >> 30) - 1);
  return g;
}

void keypair(PublicKey &pk, SecretKey &sk, const RandomSource &random) {
  Small g;
  std::optional<Small> ginv;
  // Each retry takes a fresh draw, and f and then rho are drawn only after g succeeds; a
  // repeatable source gives the same keys only in this order.
  do {
    g = ternary_from_words(random_words(random));
    ginv = r3_recip(g);
  } while (!ginv);
  Small f = short_from_words(random_words(random));
  Rq h = rq_mult_small(rq_times_3_recip(f), g);
  Bytes encoded = encode_761x4591(h);
  std::copy(encoded.begin(), encoded.end(), pk.begin());
  auto f_bytes = encode_761x3(f), ginv_bytes = encode_761x3(*ginv);
  std::copy(f_bytes.begin(), f_bytes.end(), sk.begin() + kSkF);
  std::copy(ginv_bytes.begin(), ginv_bytes.end(), sk.begin() + kSkGinv);
  std::copy(pk.begin(), pk.end(), sk.begin() + kSkPublicKey);
  random(sk.data() + kSkRho, kSmallBytes);
  Hash pk_hash = hash_prefixed(4, pk.data(), pk.size());
  std::copy(pk_hash.begin(), pk_hash.end(), sk.begin() + kSkPkHash);
}

namespace {

// The ciphertext of r and its r-hash, given the public key and its hash.
Hash hide(Ciphertext &c, const PublicKey &pk, const Hash &pk_hash, const Small &r) {
  Bytes pk_bytes(pk.begin(), pk.end());
  Bytes rounded = encode_761x1531round(rq_mult_small(decode_761x4591(pk_bytes), r));
  std::copy(rounded.begin(), rounded.end(), c.begin());
  auto r_bytes = encode_761x3(r);
  Hash r_hash = hash_prefixed(3, r_bytes.data(), r_bytes.size());
  uint8_t confirm_input[64];
  std::memcpy(confirm_input, r_hash.data(), 32);
  std::memcpy(confirm_input + 32, pk_hash.data(), 32);
  Hash confirm = hash_prefixed(2, confirm_input, 64);
  // 1007 rounded bytes plus 32 of confirmation make the 1039 of the ciphertext.
  std::copy(confirm.begin(), confirm.end(), c.begin() + kRoundedBytes);
  return r_hash;
}

SessionKey session_key(uint8_t prefix, const Hash &r_hash, const Ciphertext &c) {
  uint8_t input[32 + kCiphertextBytes];
  std::memcpy(input, r_hash.data(), 32);
  std::memcpy(input + 32, c.data(), c.size());
  return hash_prefixed(prefix, input, sizeof input);
}

}  // namespace

void enc_with(Ciphertext &c, SessionKey &k, const PublicKey &pk, const Small &r) {
  Hash pk_hash = hash_prefixed(4, pk.data(), pk.size());
  Hash r_hash = hide(c, pk, pk_hash, r);
  k = session_key(1, r_hash, c);
}

void enc(Ciphertext &c, SessionKey &k, const PublicKey &pk, const RandomSource &random) {
  enc_with(c, k, pk, short_from_words(random_words(random)));
}

SessionKey rejection_key(const Ciphertext &c, const SecretKey &sk) {
  return session_key(0, hash_prefixed(3, sk.data() + kSkRho, kSmallBytes), c);
}

void dec(SessionKey &k, const Ciphertext &c, const SecretKey &sk) {
  SmallBytes f_bytes, ginv_bytes;
  std::copy_n(sk.begin() + kSkF, kSmallBytes, f_bytes.begin());
  std::copy_n(sk.begin() + kSkGinv, kSmallBytes, ginv_bytes.begin());
  // A damaged key may hold fields 3, which decode to 2: the products read them as 0.
  Small f = as_product_factor(decode_761x3(f_bytes)), ginv = as_product_factor(decode_761x3(ginv_bytes));
  Rq cpoly = decode_761x1531(Bytes(c.begin(), c.begin() + kRoundedBytes));
  Rq three_f_c{};
  Rq f_c = rq_mult_small(cpoly, f);
  // With c = hr + e, e in -1..1 from rounding, and h = g/(3f), 3fc equals gr + 3fe. Centring by
  // modq gives those integers while they stay within -2295..2295, so reduction modulo 3 leaves gr,
  // and ginv leaves r.
  for (int i = 0; i < kP; ++i) three_f_c[i] = modq(3 * f_c[i]);
  Small v = r3_mult(mod3_of(three_f_c), ginv);
  // A wrong weight does not end the work: the fixed polynomial goes through the same
  // recomputation.
  Small r = weight(v) == kW ? v : default_short();

  PublicKey pk;
  std::copy_n(sk.begin() + kSkPublicKey, kPublicKeyBytes, pk.begin());
  Hash pk_hash;
  std::copy_n(sk.begin() + kSkPkHash, 32, pk_hash.begin());
  Ciphertext c2;
  Hash r_hash = hide(c2, pk, pk_hash, r);
  // The comparison covers the rounded part and the confirmation; a mismatch gives no error but a
  // key that depends on rho and c, the same on every call.
  k = c2 == c ? session_key(1, r_hash, c) : rejection_key(c, sk);
}

}  // namespace reference
