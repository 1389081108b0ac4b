/*
 * Wraps libcrypto's X25519 for callers that deal in raw 32-byte strings. A key pair is generated
 * or rebuilt from its private bytes as an EVP_PKEY that the caller then owns; its bytes can be
 * exported, or it can be combined with a peer's public bytes into a shared secret. Each function
 * that creates an object takes the library context to fetch from, and failures come back as null
 * or false.
 */
#include "x25519.h"

#include <openssl/evp.h>

#include "provider.h"

namespace sntrup_provider {
namespace {

constexpr const char *kAlg = "X25519";

// Frees an EVP object at scope exit.
struct PkeyHolder {
  EVP_PKEY *p = nullptr;
  // Freeing null does nothing, so a holder whose creation failed needs no special case.
  ~PkeyHolder() { EVP_PKEY_free(p); }
};
struct PkeyCtxHolder {
  EVP_PKEY_CTX *p = nullptr;
  ~PkeyCtxHolder() { EVP_PKEY_CTX_free(p); }
};

}  // namespace

EVP_PKEY *x25519_keygen(OSSL_LIB_CTX *lib) {
  PkeyCtxHolder ctx{EVP_PKEY_CTX_new_from_name(lib, kAlg, nullptr)};
  EVP_PKEY *key = nullptr;
  // The chain stops at the first failure, and the context is freed on either return.
  if (ctx.p == nullptr || EVP_PKEY_keygen_init(ctx.p) != 1 || EVP_PKEY_keygen(ctx.p, &key) != 1) return nullptr;
  return key;
}

EVP_PKEY *x25519_from_private(OSSL_LIB_CTX *lib, const unsigned char *priv) {
  return EVP_PKEY_new_raw_private_key_ex(lib, kAlg, nullptr, priv, kX25519Bytes);
}

// A null priv asks for the public half only; pub is always written to and needs 32 bytes.
bool x25519_raw(const EVP_PKEY *key, unsigned char *priv, unsigned char *pub) {
  size_t len = kX25519Bytes;
  if (priv != nullptr && (EVP_PKEY_get_raw_private_key(key, priv, &len) != 1 || len != kX25519Bytes)) return false;
  // The length is the buffer size going in and the bytes written coming out, so it is set again
  // before the second call.
  len = kX25519Bytes;
  return EVP_PKEY_get_raw_public_key(key, pub, &len) == 1 && len == kX25519Bytes;
}

bool x25519_derive(OSSL_LIB_CTX *lib, EVP_PKEY *own, const unsigned char *peer, unsigned char *out) {
  PkeyHolder other{EVP_PKEY_new_raw_public_key_ex(lib, kAlg, nullptr, peer, kX25519Bytes)};
  if (other.p == nullptr) return false;
  PkeyCtxHolder ctx{EVP_PKEY_CTX_new_from_pkey(lib, own, nullptr)};
  size_t len = kX25519Bytes;
  return ctx.p != nullptr && EVP_PKEY_derive_init(ctx.p) == 1 && EVP_PKEY_derive_set_peer(ctx.p, other.p) == 1 &&
         EVP_PKEY_derive(ctx.p, out, &len) == 1 && len == kX25519Bytes;
}

}  // namespace sntrup_provider
