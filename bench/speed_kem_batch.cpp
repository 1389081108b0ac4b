// Batch key generation: a key of a batch of n (n = 1, 8, 32, 128) beside
// OpenSSL's X25519 shared-secret derivation, and the products and the
// reciprocal that the batch's cycles go to.
//
// A batch row times one call of n keys; its cyc/byte column is the cost per
// key, and its peer runs the X25519 derivation n times, so that the ratio is
// per key: one batched key over one derivation.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto_core.h"
#include "crypto_kem.h"
#include "peer_x25519.h"
#include "speed.h"

extern "C" void crypto_kem_sntrup761_avx_constbranchindex_rq_mult(int16_t *out, const int16_t *a, const int16_t *b);
extern "C" int crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_rq_recip(int16_t *out,
                                                                                          const int16_t *in);

SPEED_GROUP(kem_batch) {
  static std::vector<unsigned char> pk(128 * 1158), sk(128 * 1763);
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_keypair (one key)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_keypair(pk.data(), sk.data());
    speed::keep(sk[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs keypair)", "crypto_kem_sntrup761_avx_constbranchindex_keypair (one key)",
         [] { speed::X25519::instance().derive(); });
  for (int n : {1, 8, 32, 128}) {
    const std::string ours = "crypto_kem_sntrup761_avx_constbranchindex_keypair_batch (n = " + std::to_string(n) +
                             ", cyc/byte: per key)";
    s.measure(ours, [n] {
      crypto_kem_sntrup761_avx_constbranchindex_keypair_batch(pk.data(), sk.data(), unsigned(n));
      speed::keep(sk[0]);
    }, n);
    s.peer("OpenSSL X25519 EVP_PKEY_derive x " + std::to_string(n) + " (vs keypair_batch, per key)", ours, [n] {
      for (int i = 0; i < n; ++i) speed::X25519::instance().derive();
    }, n);
  }
  s.measure("crypto_kem_sntrup761_avx_timingleaks_keypair_batch (n = 32, cyc/byte: per key)", [] {
    crypto_kem_sntrup761_avx_timingleaks_keypair_batch(pk.data(), sk.data(), 32);
    speed::keep(sk[0]);
  }, 32);
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand (n = 32, cyc/byte: per key)", [] {
    static const unsigned char seed[32] = {5};
    crypto_kem_sntrup761_avx_constbranchindex_keypair_batch_derand(pk.data(), sk.data(), 32, seed);
    speed::keep(sk[0]);
  }, 32);
}

// The batch's products and reciprocals, each on its own.
SPEED_GROUP(kem_batch_products) {
  alignas(32) static int16_t a[768], b[768], out[768];
  alignas(32) static unsigned char rq[1522], small[768], small2[768], out3[768];
  for (int i = 0; i < 761; ++i) {
    a[i] = int16_t((i * 1237) % 4591 - 2295);
    b[i] = int16_t((i * 877 + 5) % 4591 - 2295);
    small[i] = static_cast<unsigned char>(i * 7 % 3 == 2 ? 0xFF : i * 7 % 3);
    small2[i] = static_cast<unsigned char>(i * 5 % 3 == 2 ? 0xFF : i * 5 % 3);
  }
  std::memcpy(rq, a, sizeof rq);
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_rq_mult (Rq by Rq, 768-by-768 transforms)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_rq_mult(out, a, b);
    speed::keep(out[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761 (Rq by small)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761(rq, rq, small, nullptr);
    speed::keep(rq[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761 (R3 by R3)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761(out3, small, small2, nullptr);
    speed::keep(out3[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_rq_recip (any element)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_rq_recip(out, a);
    speed::keep(out[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761(out3, small, nullptr, nullptr);
    speed::keep(out3[0]);
  });
}
