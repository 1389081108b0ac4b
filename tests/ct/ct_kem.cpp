// Encapsulation with its random bytes secret, and decapsulation with the
// secret key secret, for a ciphertext it accepts and for one it rejects.
#include <array>
#include <cstdint>
#include <random>

#include "crypto_kem.h"
#include "ct/ct.h"
#include "reference/kem.h"

namespace {

// While set, every buffer the known source fills is marked secret as it is
// handed over, so everything the KEM derives from it is secret too.
bool random_bytes_secret = false;

void make_keypair(reference::PublicKey &pk, reference::SecretKey &sk) {
  std::mt19937_64 g(761);
  reference::keypair(pk, sk, [&](uint8_t *b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(g());
  });
}

struct Keys {
  reference::PublicKey pk;
  reference::SecretKey sk;
  Keys() { make_keypair(pk, sk); }
};

const Keys &keys() {
  static const Keys k;
  return k;
}

}  // namespace

extern "C" void randombytes_callback(const unsigned char *x, unsigned long long xlen) {
  if (random_bytes_secret) ct::secret(x, xlen);
}

CT_CASE(kem_enc) {
  unsigned char c[1039], k[32];
  random_bytes_secret = true;
  crypto_kem_sntrup761_avx_constbranchindex_enc(c, k, keys().pk.data());
  random_bytes_secret = false;
  ct::declassify(c, sizeof c);
  ct::declassify(k, sizeof k);
}

// The seed of the seeded entry point is secret; valgrind cannot run the VAES
// path, so the KEM's own instance of the stream keeps to AES-NI.
extern "C" void crypto_kem_sntrup761_avx_constbranchindex_crypto_stream_aes256ctr_use_aesni_only(void);

CT_CASE(kem_enc_derand) {
  unsigned char c[1039], k[32], seed[32];
  crypto_kem_sntrup761_avx_constbranchindex_crypto_stream_aes256ctr_use_aesni_only();
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(i * 29 + 1);
  ct::secret(seed, sizeof seed);
  crypto_kem_sntrup761_avx_constbranchindex_enc_derand(c, k, keys().pk.data(), seed);
  ct::declassify(c, sizeof c);
  ct::declassify(k, sizeof k);
}

CT_CASE(kem_dec) {
  unsigned char c[1039], k[32];
  crypto_kem_sntrup761_avx_constbranchindex_enc(c, k, keys().pk.data());
  reference::SecretKey sk = keys().sk;
  for (int rejected = 0; rejected < 2; ++rejected) {
    c[100] ^= static_cast<unsigned char>(rejected);  // the second ciphertext is rejected
    ct::secret(sk.data(), sk.size());
    crypto_kem_sntrup761_avx_constbranchindex_dec(k, c, sk.data());
    ct::declassify(k, sizeof k);
  }
}

// Key generation with every random byte secret.  The one branch on a value
// derived from them, the retry when g has no reciprocal in R3, comes after
// the flag has passed through crypto_declassify (which makes it public for
// valgrind); nothing else may depend on the secrets.
CT_CASE(kem_keypair) {
  unsigned char pk[1158], sk[1763];
  random_bytes_secret = true;
  crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
  random_bytes_secret = false;
  ct::declassify(pk, sizeof pk);
  ct::declassify(sk, sizeof sk);
}

CT_CASE(kem_keypair_derand) {
  unsigned char pk[1158], sk[1763], seed[32];
  crypto_kem_sntrup761_avx_constbranchindex_crypto_stream_aes256ctr_use_aesni_only();
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(i * 31 + 7);
  ct::secret(seed, sizeof seed);
  crypto_kem_sntrup761_avx_constbranchindex_keypair_derand(pk, sk, seed);
  ct::declassify(pk, sizeof pk);
  ct::declassify(sk, sizeof sk);
}

// Batch key generation of three keys with every random byte secret: the
// retries of non-invertible g, on the declassified flags of the test by the
// factors, are again the only branches on derived values; the products and
// the two reciprocals of Montgomery's trick depend on nothing secret.
CT_CASE(kem_keypair_batch) {
  constexpr int n = 3;
  static unsigned char pk[n * 1158], sk[n * 1763];
  random_bytes_secret = true;
  crypto_kem_sntrup761_avx_constbranchindex_keypair_batch(pk, sk, n);
  random_bytes_secret = false;
  ct::declassify(pk, sizeof pk);
  ct::declassify(sk, sizeof sk);
}

CT_CASE(kem_keypair_batch_derand) {
  constexpr int n = 3;
  static unsigned char pk[n * 1158], sk[n * 1763];
  unsigned char seed[32];
  crypto_kem_sntrup761_avx_constbranchindex_crypto_stream_aes256ctr_use_aesni_only();
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(i * 37 + 3);
  ct::secret(seed, sizeof seed);
  crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand(pk, sk, n, seed);
  ct::declassify(pk, sizeof pk);
  ct::declassify(sk, sizeof sk);
}
