#include "x25519.h"

#include <openssl/evp.h>

#include "provider.h"

namespace sntrup_provider {
namespace {

constexpr const char *kAlg = "X25519";

// Frees an EVP object at scope exit.
struct PkeyHolder {
  EVP_PKEY *p = nullptr;
  ~PkeyHolder() { EVP_PKEY_free(p); }
};
struct PkeyCtxHolder {
  EVP_PKEY_CTX *p = nullptr;
  ~PkeyCtxHolder() { EVP_PKEY_CTX_free(p); }
};

bool raw_public(EVP_PKEY *key, unsigned char *pub) {
  size_t len = kX25519Bytes;
  return EVP_PKEY_get_raw_public_key(key, pub, &len) == 1 && len == kX25519Bytes;
}

}  // namespace

bool x25519_keygen(OSSL_LIB_CTX *lib, unsigned char *priv, unsigned char *pub) {
  PkeyCtxHolder ctx{EVP_PKEY_CTX_new_from_name(lib, kAlg, nullptr)};
  PkeyHolder key;
  if (ctx.p == nullptr || EVP_PKEY_keygen_init(ctx.p) != 1 || EVP_PKEY_keygen(ctx.p, &key.p) != 1) return false;
  size_t len = kX25519Bytes;
  return EVP_PKEY_get_raw_private_key(key.p, priv, &len) == 1 && len == kX25519Bytes && raw_public(key.p, pub);
}

bool x25519_public(OSSL_LIB_CTX *lib, const unsigned char *priv, unsigned char *pub) {
  PkeyHolder key{EVP_PKEY_new_raw_private_key_ex(lib, kAlg, nullptr, priv, kX25519Bytes)};
  return key.p != nullptr && raw_public(key.p, pub);
}

bool x25519_shared(OSSL_LIB_CTX *lib, const unsigned char *priv, const unsigned char *peer, unsigned char *out) {
  PkeyHolder own{EVP_PKEY_new_raw_private_key_ex(lib, kAlg, nullptr, priv, kX25519Bytes)};
  PkeyHolder other{EVP_PKEY_new_raw_public_key_ex(lib, kAlg, nullptr, peer, kX25519Bytes)};
  if (own.p == nullptr || other.p == nullptr) return false;
  PkeyCtxHolder ctx{EVP_PKEY_CTX_new_from_pkey(lib, own.p, nullptr)};
  size_t len = kX25519Bytes;
  return ctx.p != nullptr && EVP_PKEY_derive_init(ctx.p) == 1 && EVP_PKEY_derive_set_peer(ctx.p, other.p) == 1 &&
         EVP_PKEY_derive(ctx.p, out, &len) == 1 && len == kX25519Bytes;
}

}  // namespace sntrup_provider
