// The KEM operations of sntrup761 and X25519-sntrup761 over the library's
// encapsulation and decapsulation (and OpenSSL's X25519 for the hybrid).
// A call with a null output reports the lengths; any refusal raises an
// error and writes nothing.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <string.h>

#include "errors.h"
#include "key.h"
#include "x25519.h"

namespace sntrup_provider {
namespace {

struct KemCtx {
  const ProviderContext *prov;
  Scheme scheme;
  const Key *key;  // owned by the caller's EVP_PKEY, which outlives the operation
};

template <Scheme S>
void *kem_newctx(void *provctx) {
  const ProviderContext *prov = static_cast<const ProviderContext *>(provctx);
  KemCtx *c = static_cast<KemCtx *>(OPENSSL_zalloc(sizeof(KemCtx)));
  if (c == nullptr) {
    SNTRUP_PROV_ERROR(prov->handle, kErrOutOfMemory, "KEM context");
    return nullptr;
  }
  *c = {prov, S, nullptr};
  return c;
}

void kem_freectx(void *ctx) { OPENSSL_free(ctx); }

void *kem_dupctx(void *ctx) {
  const KemCtx *from = static_cast<const KemCtx *>(ctx);
  KemCtx *c = static_cast<KemCtx *>(OPENSSL_malloc(sizeof(KemCtx)));
  if (c == nullptr) {
    SNTRUP_PROV_ERROR(from->prov->handle, kErrOutOfMemory, "KEM context");
    return nullptr;
  }
  *c = *from;
  return c;
}

// Binds the key, which must have the part the operation needs.
bool bind_key(KemCtx *c, void *provkey, bool need_secret) {
  const Key *k = static_cast<const Key *>(provkey);
  c->key = nullptr;
  if (k == nullptr || k->scheme != c->scheme) {
    SNTRUP_PROV_ERROR(c->prov->handle, kErrMissingPublicKey, "no %s key given", scheme_name(c->scheme));
    return false;
  }
  if (need_secret ? !k->has_secret : !k->has_public) {
    SNTRUP_PROV_ERROR(c->prov->handle, need_secret ? kErrMissingSecretKey : kErrMissingPublicKey,
                      need_secret ? "decapsulation needs the secret key" : "encapsulation needs the public key");
    return false;
  }
  c->key = k;
  return true;
}

int encapsulate_init(void *ctx, void *provkey, const OSSL_PARAM[]) {
  return bind_key(static_cast<KemCtx *>(ctx), provkey, false);
}

int decapsulate_init(void *ctx, void *provkey, const OSSL_PARAM[]) {
  return bind_key(static_cast<KemCtx *>(ctx), provkey, true);
}

// The caller's buffer, when it says how large it is, must hold `needed`.
bool room_for(const KemCtx *c, const size_t *len, size_t needed, const char *what) {
  if (len == nullptr || *len >= needed) return true;
  SNTRUP_PROV_ERROR(c->prov->handle, kErrOutputTooSmall, "%s: %zu bytes given, %zu needed", what, *len, needed);
  return false;
}

// out: ciphertext (ct ‖ ephemeral X25519 public key for the hybrid);
// secret: session key (k ‖ X25519 shared secret).
int encapsulate(void *ctx, unsigned char *out, size_t *outlen, unsigned char *secret, size_t *secretlen) {
  const KemCtx *c = static_cast<const KemCtx *>(ctx);
  const SchemeSizes n = sizes(c->scheme);
  if (c->key == nullptr) {
    SNTRUP_PROV_ERROR(c->prov->handle, kErrMissingPublicKey, "encapsulation before its initialisation");
    return 0;
  }
  if (out == nullptr) {
    if (outlen != nullptr) *outlen = n.ciphertext;
    if (secretlen != nullptr) *secretlen = n.shared_secret;
    return 1;
  }
  if (secret == nullptr) {
    SNTRUP_PROV_ERROR(c->prov->handle, kErrOutputTooSmall, "no buffer for the session key");
    return 0;
  }
  if (!room_for(c, outlen, n.ciphertext, "ciphertext")) return 0;
  // The hybrid's X25519 half first: it is the part that can fail.
  unsigned char eph_pub[kX25519Bytes], shared[kX25519Bytes];
  if (c->scheme == Scheme::hybrid) {
    const unsigned char *peer = c->key->pub + SNTRUP761_PUBLICKEYBYTES;
    EVP_PKEY *eph = x25519_keygen(c->prov->child);
    const bool ok = eph != nullptr && x25519_raw(eph, nullptr, eph_pub) &&
                    x25519_derive(c->prov->child, eph, peer, shared);
    EVP_PKEY_free(eph);
    if (!ok) {
      OPENSSL_cleanse(shared, sizeof shared);
      SNTRUP_PROV_ERROR(c->prov->handle, kErrX25519, "X25519 with the peer's public key");
      return 0;
    }
  }
  sntrup761_enc(out, secret, c->key->pub);
  if (c->scheme == Scheme::hybrid) {
    memcpy(out + SNTRUP761_CIPHERTEXTBYTES, eph_pub, kX25519Bytes);
    memcpy(secret + SNTRUP761_BYTES, shared, kX25519Bytes);
    OPENSSL_cleanse(shared, sizeof shared);
  }
  if (outlen != nullptr) *outlen = n.ciphertext;
  if (secretlen != nullptr) *secretlen = n.shared_secret;
  return 1;
}

// in: the ciphertext as encapsulate writes it; out: the session key.
int decapsulate(void *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  const KemCtx *c = static_cast<const KemCtx *>(ctx);
  const SchemeSizes n = sizes(c->scheme);
  if (c->key == nullptr) {
    SNTRUP_PROV_ERROR(c->prov->handle, kErrMissingSecretKey, "decapsulation before its initialisation");
    return 0;
  }
  if (out == nullptr) {
    if (outlen != nullptr) *outlen = n.shared_secret;
    return 1;
  }
  if (in == nullptr || inlen != n.ciphertext) {
    SNTRUP_PROV_ERROR(c->prov->handle, kErrWrongCiphertextLength, "%s ciphertext: %zu bytes, expected %zu",
                      scheme_name(c->scheme), in == nullptr ? size_t{0} : inlen, n.ciphertext);
    return 0;
  }
  if (!room_for(c, outlen, n.shared_secret, "session key")) return 0;
  unsigned char shared[kX25519Bytes];
  if (c->scheme == Scheme::hybrid &&
      (c->key->x25519 == nullptr || !x25519_derive(c->prov->child, c->key->x25519, in + SNTRUP761_CIPHERTEXTBYTES, shared))) {
    OPENSSL_cleanse(shared, sizeof shared);
    SNTRUP_PROV_ERROR(c->prov->handle, kErrX25519, "X25519 with the peer's ephemeral key");
    return 0;
  }
  // A forged ciphertext is not an error: it yields a pseudo-random key.
  sntrup761_dec(out, in, c->key->secret);
  if (c->scheme == Scheme::hybrid) {
    memcpy(out + SNTRUP761_BYTES, shared, kX25519Bytes);
    OPENSSL_cleanse(shared, sizeof shared);
  }
  if (outlen != nullptr) *outlen = n.shared_secret;
  return 1;
}

template <Scheme S>
const OSSL_DISPATCH kem_table[] = {
    {OSSL_FUNC_KEM_NEWCTX, reinterpret_cast<void (*)(void)>(kem_newctx<S>)},
    {OSSL_FUNC_KEM_FREECTX, reinterpret_cast<void (*)(void)>(kem_freectx)},
    {OSSL_FUNC_KEM_DUPCTX, reinterpret_cast<void (*)(void)>(kem_dupctx)},
    {OSSL_FUNC_KEM_ENCAPSULATE_INIT, reinterpret_cast<void (*)(void)>(encapsulate_init)},
    {OSSL_FUNC_KEM_ENCAPSULATE, reinterpret_cast<void (*)(void)>(encapsulate)},
    {OSSL_FUNC_KEM_DECAPSULATE_INIT, reinterpret_cast<void (*)(void)>(decapsulate_init)},
    {OSSL_FUNC_KEM_DECAPSULATE, reinterpret_cast<void (*)(void)>(decapsulate)},
    {0, nullptr},
};

}  // namespace

const OSSL_DISPATCH *const kKemPlain = kem_table<Scheme::plain>;
const OSSL_DISPATCH *const kKemHybrid = kem_table<Scheme::hybrid>;

}  // namespace sntrup_provider
