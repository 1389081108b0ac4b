// The OpenSSL provider module through EVP, as an application calls it:
// key generation from the per-thread pool and without it, encapsulation
// and decapsulation, beside OpenSSL's X25519 through EVP in the same run.
// Pooled key generation is timed 32 keys at a time, one batch refill
// included, against 32 X25519 key generations.
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <string>

#include "peer_x25519.h"
#include "provider_context.h"
#include "speed.h"

namespace {

constexpr int kPoolBatch = 32;

// Key generation with one context kept across calls, as the X25519 peer does.
class Keygen {
 public:
  Keygen(OSSL_LIB_CTX *lib, const char *alg) : ctx_(EVP_PKEY_CTX_new_from_name(lib, alg, nullptr)) {
    EVP_PKEY_keygen_init(ctx_);
  }
  ~Keygen() { EVP_PKEY_CTX_free(ctx_); }
  Keygen(const Keygen &) = delete;
  Keygen &operator=(const Keygen &) = delete;
  void operator()() {
    EVP_PKEY *key = nullptr;
    EVP_PKEY_keygen(ctx_, &key);
    speed::keep(key);
    EVP_PKEY_free(key);
  }

 private:
  EVP_PKEY_CTX *ctx_;
};

// Encapsulation and decapsulation with one key and two contexts.
class Kem {
 public:
  Kem(OSSL_LIB_CTX *lib, const char *alg) {
    EVP_PKEY_CTX *g = EVP_PKEY_CTX_new_from_name(lib, alg, nullptr);
    EVP_PKEY_keygen_init(g);
    EVP_PKEY_keygen(g, &key_);
    EVP_PKEY_CTX_free(g);
    enc_ = EVP_PKEY_CTX_new_from_pkey(lib, key_, nullptr);
    dec_ = EVP_PKEY_CTX_new_from_pkey(lib, key_, nullptr);
    EVP_PKEY_encapsulate_init(enc_, nullptr);
    EVP_PKEY_decapsulate_init(dec_, nullptr);
    encapsulate();
  }
  Kem(const Kem &) = delete;
  Kem &operator=(const Kem &) = delete;
  ~Kem() {
    EVP_PKEY_CTX_free(enc_);
    EVP_PKEY_CTX_free(dec_);
    EVP_PKEY_free(key_);
  }
  void encapsulate() {
    ctlen_ = sizeof ct_;
    size_t klen = sizeof k_;
    EVP_PKEY_encapsulate(enc_, ct_, &ctlen_, k_, &klen);
    speed::keep(k_[0]);
  }
  void decapsulate() {
    size_t klen = sizeof k_;
    EVP_PKEY_decapsulate(dec_, k_, &klen, ct_, ctlen_);
    speed::keep(k_[0]);
  }

 private:
  EVP_PKEY *key_ = nullptr;
  EVP_PKEY_CTX *enc_ = nullptr, *dec_ = nullptr;
  unsigned char ct_[1071] = {}, k_[64] = {};
  size_t ctlen_ = 0;
};

}  // namespace

SPEED_GROUP(provider) {
  OSSL_LIB_CTX *pooled = speed::provider_context(""), *single = speed::provider_context("pool = off\n");
  if (pooled == nullptr || single == nullptr) {
    std::printf("provider: module not found or not loadable; rows skipped\n");
    OSSL_LIB_CTX_free(pooled);
    OSSL_LIB_CTX_free(single);
    return;
  }
  auto &x = speed::X25519::instance();
  {
    Keygen plain(pooled, "sntrup761"), hybrid(pooled, "X25519-sntrup761");
    s.measure("sntrup761 EVP keygen x32, pooled", [&] {
      for (int i = 0; i < kPoolBatch; ++i) plain();
    });
    s.peer("X25519 EVP keygen x32", "sntrup761 EVP keygen x32, pooled", [&] {
      for (int i = 0; i < kPoolBatch; ++i) x.keygen();
    });
    s.measure("X25519-sntrup761 EVP keygen x32, pooled", [&] {
      for (int i = 0; i < kPoolBatch; ++i) hybrid();
    });
    s.peer("X25519 EVP keygen x32", "X25519-sntrup761 EVP keygen x32, pooled", [&] {
      for (int i = 0; i < kPoolBatch; ++i) x.keygen();
    });
  }
  {
    Keygen plain(single, "sntrup761");
    s.measure("sntrup761 EVP keygen, pool off", [&] { plain(); });
    s.peer("X25519 EVP keygen", "sntrup761 EVP keygen, pool off", [&] { x.keygen(); });
  }
  for (const char *alg : {"sntrup761", "X25519-sntrup761"}) {
    Kem kem(pooled, alg);
    const std::string enc = std::string(alg) + " EVP enc", dec = std::string(alg) + " EVP dec";
    s.measure(enc, [&] { kem.encapsulate(); });
    s.peer("X25519 EVP derive", enc, [&] { x.derive(); });
    s.measure(dec, [&] { kem.decapsulate(); });
    s.peer("X25519 EVP derive", dec, [&] { x.derive(); });
  }
  OSSL_LIB_CTX_free(pooled);
  OSSL_LIB_CTX_free(single);
}
