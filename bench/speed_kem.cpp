// The KEM: encapsulation and decapsulation beside OpenSSL's X25519
// shared-secret derivation, the classical exchange deployments pair it with.
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto_core.h"
#include "crypto_encode.h"
#include "crypto_hash.h"
#include "crypto_kem.h"
#include "speed.h"

namespace {

constexpr int kP = 761;
constexpr int kQ = 4591;

// A key pair of the scheme with f = 1: h = g/3 in Rq, which decapsulation
// accepts like any other (every coefficient of g*r + 3*e stays far inside
// -2295..2295).  The KEM's time does not depend on its key, so the figures
// are those of any key; this needs no key generation.
struct BenchKeys {
  unsigned char pk[1158], sk[1763];
  BenchKeys() {
    alignas(32) unsigned char g[kP], ginv[kP + 1], f[kP] = {1};
    int16_t h[kP];
    uint64_t state = 0x9e3779b97f4a7c15;
    do {
      for (unsigned char &c : g) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        c = static_cast<unsigned char>(int(state >> 62) % 3 - 1);
      }
      crypto_core_inv3sntrup761_avx_constbranchindex(ginv, g, nullptr, nullptr);
    } while (ginv[kP] != 0);
    constexpr int kInverse3 = (2 * kQ + 1) / 3 - kQ;  // 3 * (-1530) = 1 - 4591
    static_assert((3 * kInverse3 - 1) % kQ == 0);
    for (int i = 0; i < kP; ++i) h[i] = int16_t(int8_t(g[i]) * kInverse3);
    crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591(pk, h);
    crypto_encode_761x3_avx_constbranchindex(sk, f);
    crypto_encode_761x3_avx_constbranchindex(sk + 191, ginv);
    std::memcpy(sk + 382, pk, sizeof pk);
    std::memset(sk + 1540, 0xA5, 191);
    unsigned char x[1159], digest[64];
    x[0] = 4;
    std::memcpy(x + 1, pk, sizeof pk);
    crypto_hash_sha512_blocksplusavx_constbranchindex(digest, x, sizeof x);
    std::memcpy(sk + 1731, digest, 32);
  }
};

// X25519 between two fixed key pairs; only the derivation is timed.
struct X25519 {
  EVP_PKEY_CTX *derive = nullptr;
  X25519() {
    EVP_PKEY *ours = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    EVP_PKEY *theirs = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    derive = EVP_PKEY_CTX_new(ours, nullptr);
    EVP_PKEY_derive_init(derive);
    EVP_PKEY_derive_set_peer(derive, theirs);
  }
};

}  // namespace

SPEED_GROUP(kem) {
  static BenchKeys keys;
  static X25519 x25519;
  static unsigned char c[1039], k[32], k2[32], shared[32];

  crypto_kem_sntrup761_avx_constbranchindex_enc(c, k, keys.pk);
  crypto_kem_sntrup761_avx_constbranchindex_dec(k2, c, keys.sk);
  if (std::memcmp(k, k2, 32) != 0) std::fprintf(stderr, "kem: the bench key pair does not decapsulate\n");

  const auto derive = [] {
    size_t n = sizeof shared;
    EVP_PKEY_derive(x25519.derive, shared, &n);
    speed::keep(shared[0]);
  };
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_enc", [] {
    crypto_kem_sntrup761_avx_constbranchindex_enc(c, k, keys.pk);
    speed::keep(k[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs enc)", "crypto_kem_sntrup761_avx_constbranchindex_enc", derive);
  // The seeded path: the same steps, its 3044 bytes from AES-256-CTR under the seed.
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_enc_derand", [] {
    static const unsigned char seed[32] = {7};
    crypto_kem_sntrup761_avx_constbranchindex_enc_derand(c, k, keys.pk, seed);
    speed::keep(k[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_dec", [] {
    crypto_kem_sntrup761_avx_constbranchindex_dec(k2, c, keys.sk);
    speed::keep(k2[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs dec)", "crypto_kem_sntrup761_avx_constbranchindex_dec", derive);
}
