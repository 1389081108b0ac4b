// The KEM: key generation, encapsulation and decapsulation beside OpenSSL's
// X25519 key generation and shared-secret derivation, the classical exchange
// deployments pair it with; and the steps key generation spends its time in.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto_core.h"
#include "crypto_encode.h"
#include "crypto_hash.h"
#include "crypto_kem.h"
#include "crypto_sort.h"
#include "peer_x25519.h"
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

}  // namespace

SPEED_GROUP(kem) {
  static BenchKeys keys;
  static unsigned char c[1039], k[32], k2[32], pk[1158], sk[1763];

  crypto_kem_sntrup761_avx_constbranchindex_enc(c, k, keys.pk);
  crypto_kem_sntrup761_avx_constbranchindex_dec(k2, c, keys.sk);
  if (std::memcmp(k, k2, 32) != 0) std::fprintf(stderr, "kem: the bench key pair does not decapsulate\n");

  const auto derive = [] { speed::X25519::instance().derive(); };
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_keypair", [] {
    crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
    speed::keep(sk[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_keygen (vs keypair)", "crypto_kem_sntrup761_avx_constbranchindex_keypair",
         [] { speed::X25519::instance().keygen(); });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs keypair)", "crypto_kem_sntrup761_avx_constbranchindex_keypair", derive);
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

  // The timingleaks build: the same steps with the big-by-small product.
  crypto_kem_sntrup761_avx_timingleaks_dec(k2, c, keys.sk);
  if (std::memcmp(k, k2, 32) != 0) std::fprintf(stderr, "kem: the timingleaks build does not decapsulate\n");
  const auto enc_timingleaks = [] {
    crypto_kem_sntrup761_avx_timingleaks_enc(c, k, keys.pk);
    speed::keep(k[0]);
  };
  const auto dec_timingleaks = [] {
    crypto_kem_sntrup761_avx_timingleaks_dec(k2, c, keys.sk);
    speed::keep(k2[0]);
  };
  s.measure("crypto_kem_sntrup761_avx_timingleaks_enc", enc_timingleaks);
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs timingleaks enc)", "crypto_kem_sntrup761_avx_timingleaks_enc", derive);
  s.peer("crypto_kem_sntrup761_avx_timingleaks_enc (vs constbranchindex enc)",
         "crypto_kem_sntrup761_avx_constbranchindex_enc", enc_timingleaks);
  s.measure("crypto_kem_sntrup761_avx_timingleaks_dec", dec_timingleaks);
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs timingleaks dec)", "crypto_kem_sntrup761_avx_timingleaks_dec", derive);
  s.peer("crypto_kem_sntrup761_avx_timingleaks_dec (vs constbranchindex dec)",
         "crypto_kem_sntrup761_avx_constbranchindex_dec", dec_timingleaks);
  s.measure("crypto_kem_sntrup761_avx_timingleaks_keypair", [] {
    crypto_kem_sntrup761_avx_timingleaks_keypair(pk, sk);
    speed::keep(sk[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs timingleaks keypair)", "crypto_kem_sntrup761_avx_timingleaks_keypair",
         derive);
}

// The steps of key generation, through the KEM's own instances: per
// attempt at g the R3 reciprocal; then the sort of Short_random, the Rq
// reciprocal, the product h = g/(3f) (the NTT product, and the one through
// the 765-point transform that key generation calls), the hash of the
// public key, the codecs.
SPEED_GROUP(kem_keypair_steps) {
  alignas(32) static unsigned char small[768], out[1523], rq[1522], hash_in[1159], digest[64], packed[1158];
  alignas(32) static uint32_t words[768];
  for (int i = 0; i < 761; ++i) small[i] = static_cast<unsigned char>(i * 7 % 3 == 2 ? 0xFF : i * 7 % 3);
  for (int i = 0; i < 1522; ++i) rq[i] = static_cast<unsigned char>(i % 2 ? (i * 3) & 7 : i * 11);
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_inv3sntrup761(out, small, nullptr, nullptr);
    speed::keep(out[761]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32 (768 words)", [] {
    for (int i = 0; i < 768; ++i) words[i] = uint32_t(i) * 2654435761u;
    crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32(words, 768);
    speed::keep(words[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761(out, small, nullptr, nullptr);
    speed::keep(out[1522]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761(out, rq, small, nullptr);
    speed::keep(out[0]);
  });
  // The product as key generation takes it: through the 765-point
  // transform, on int16 in place (its outputs stay within its input bound).
  alignas(32) static int16_t h[768];
  for (int i = 0; i < 768; ++i) h[i] = int16_t((i * 1237) % 4591 - 2295);
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765 (in place)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765(h, h, small);
    speed::keep(h[0]);
  });
  // h = g/(3f) as key generation takes it, in one call, beside the
  // reciprocal and the product in turn.
  s.measure("crypto_kem_sntrup761_avx_constbranchindex reciprocal, then rq_times_small765", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761(reinterpret_cast<unsigned char *>(h), small,
                                                                       nullptr, nullptr);
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_times_small765(h, h, small);
    speed::keep(h[0]);
  });
  const auto fused = [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765(h, small, small);
    speed::keep(h[0]);
  };
  s.peer("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765 (vs in turn)",
         "crypto_kem_sntrup761_avx_constbranchindex reciprocal, then rq_times_small765", fused);
  // The same h through the reciprocal's bytes and the NTT product.
  s.measure("crypto_kem_sntrup761_avx_constbranchindex reciprocal, then the NTT product", [] {
    unsigned char *const bytes = reinterpret_cast<unsigned char *>(h);
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761(bytes, small, nullptr, nullptr);
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761(bytes, bytes, small, nullptr);
    speed::keep(h[0]);
  });
  s.peer("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761_rq_recip3_times_small765 (vs NTT product)",
         "crypto_kem_sntrup761_avx_constbranchindex reciprocal, then the NTT product", fused);
  // The timingleaks build's own product, which its key generation keeps
  // (faster there than the 765-point product, whose row is above).
  s.measure("crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761", [] {
    crypto_kem_sntrup761_avx_timingleaks_crypto_core_multsntrup761(out, rq, small, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512 (1159 bytes)", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_hash_sha512(digest, hash_in, sizeof hash_in);
    speed::keep(digest[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591(packed, reinterpret_cast<const int16_t *>(out));
    speed::keep(packed[0]);
  });
}
