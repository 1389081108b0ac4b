// Key management of sntrup761 and X25519-sntrup761: generation (from the
// per-thread pool or one key at a time), the raw keys as parameters
// (import, export, get, set), has, match, dup and validate.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <string.h>
#include <strings.h>

#include "crypto_hash.h"
#include "errors.h"
#include "key.h"
#include "pool.h"
#include "x25519.h"

namespace sntrup_provider {
namespace {

constexpr int kKeypair = OSSL_KEYMGMT_SELECT_KEYPAIR;

// Security bits of both schemes (the KEM's design target; X25519 gives 128).
constexpr int kSecurityBits = 128;

Key *key_new(const ProviderContext *prov, Scheme scheme) {
  Key *k = static_cast<Key *>(OPENSSL_zalloc(sizeof(Key)));
  if (k == nullptr) {
    SNTRUP_PROV_ERROR(prov->handle, kErrOutOfMemory, "key object");
    return nullptr;
  }
  k->prov = prov;
  k->scheme = scheme;
  return k;
}

void key_free(Key *k) {
  if (k == nullptr) return;
  if (k->secret != nullptr) OPENSSL_secure_clear_free(k->secret, sizes(k->scheme).secret_key);
  EVP_PKEY_free(k->x25519);
  OPENSSL_free(k);
}

// Room for the secret part, from the secure heap where the application has
// set one up.
bool key_reserve_secret(Key *k) {
  if (k->secret == nullptr) k->secret = static_cast<unsigned char *>(OPENSSL_secure_zalloc(sizes(k->scheme).secret_key));
  if (k->secret == nullptr) SNTRUP_PROV_ERROR(k->prov->handle, kErrOutOfMemory, "secret key");
  return k->secret != nullptr;
}

// The public key that belongs to a secret key: the KEM's copy inside it,
// and X25519's computed from the private key.  For the hybrid, *x25519
// (when not null) receives the X25519 key pair made on the way.
bool public_of_secret(const ProviderContext *prov, Scheme scheme, const unsigned char *secret, unsigned char *pub,
                      EVP_PKEY **x25519) {
  memcpy(pub, secret + kSecretKeyPublicOffset, SNTRUP761_PUBLICKEYBYTES);
  if (scheme == Scheme::plain) return true;
  EVP_PKEY *x = x25519_from_private(prov->child, secret + SNTRUP761_SECRETKEYBYTES);
  if (x == nullptr || !x25519_raw(x, nullptr, pub + SNTRUP761_PUBLICKEYBYTES)) {
    EVP_PKEY_free(x);
    SNTRUP_PROV_ERROR(prov->handle, kErrX25519, "public key of the X25519 private key");
    return false;
  }
  if (x25519 != nullptr) *x25519 = x;
  else EVP_PKEY_free(x);
  return true;
}

// An octet-string parameter of the expected length, or an error naming
// what was wrong.  *data is null when the parameter is absent.
bool octets(const ProviderContext *prov, const OSSL_PARAM *params, const char *name, size_t expected, Reason wrong,
            const char *what, const void **data) {
  *data = nullptr;
  const OSSL_PARAM *p = OSSL_PARAM_locate_const(params, name);
  if (p == nullptr) return true;
  size_t len = 0;
  if (OSSL_PARAM_get_octet_string_ptr(p, data, &len) != 1) {
    SNTRUP_PROV_ERROR(prov->handle, kErrWrongParameterType, "%s must be an octet string", name);
    return false;
  }
  if (len != expected) {
    *data = nullptr;
    SNTRUP_PROV_ERROR(prov->handle, wrong, "%s: %zu bytes, expected %zu", what, len, expected);
    return false;
  }
  return true;
}

bool public_octets(const Key *k, const OSSL_PARAM *params, const char *name, const void **data) {
  const char *what = k->scheme == Scheme::plain ? "sntrup761 public key" : "X25519-sntrup761 public key";
  return octets(k->prov, params, name, sizes(k->scheme).public_key, kErrWrongPublicKeyLength, what, data);
}

// Sets the key from a secret key and/or a public key (either may be null);
// on any refusal the key is left as it was.
bool key_assign(Key *k, const unsigned char *secret, const unsigned char *pub) {
  const SchemeSizes n = sizes(k->scheme);
  if (secret == nullptr) {
    if (k->has_secret) {
      SNTRUP_PROV_ERROR(k->prov->handle, kErrKeysDisagree, "the key has a secret part: its public key is fixed");
      return false;
    }
    memcpy(k->pub, pub, n.public_key);
    k->has_public = true;
    return true;
  }
  unsigned char derived[kMaxPublicKeyBytes];
  EVP_PKEY *x = nullptr;
  if (!public_of_secret(k->prov, k->scheme, secret, derived, &x)) return false;
  if (pub != nullptr && CRYPTO_memcmp(derived, pub, n.public_key) != 0) {
    EVP_PKEY_free(x);
    SNTRUP_PROV_ERROR(k->prov->handle, kErrKeysDisagree, "the public key given is not that of the secret key");
    return false;
  }
  if (!key_reserve_secret(k)) {
    EVP_PKEY_free(x);
    return false;
  }
  EVP_PKEY_free(k->x25519);
  k->x25519 = x;
  memcpy(k->secret, secret, n.secret_key);
  memcpy(k->pub, derived, n.public_key);
  k->has_secret = k->has_public = true;
  return true;
}

// ---- construction, generation ---------------------------------------------

template <Scheme S>
void *km_new(void *provctx) {
  return key_new(static_cast<const ProviderContext *>(provctx), S);
}

void km_free(void *keydata) { key_free(static_cast<Key *>(keydata)); }

struct GenCtx {
  const ProviderContext *prov;
  Scheme scheme;
  int selection;
};

int gen_set_params(void *genctx, const OSSL_PARAM params[]) {
  GenCtx *g = static_cast<GenCtx *>(genctx);
  const OSSL_PARAM *p = OSSL_PARAM_locate_const(params, OSSL_PKEY_PARAM_GROUP_NAME);
  if (p == nullptr) return 1;
  const char *name = nullptr;
  if (OSSL_PARAM_get_utf8_string_ptr(p, &name) != 1) {
    SNTRUP_PROV_ERROR(g->prov->handle, kErrWrongParameterType, "group name must be a UTF-8 string");
    return 0;
  }
  if (strcasecmp(name, scheme_name(g->scheme)) != 0) {
    SNTRUP_PROV_ERROR(g->prov->handle, kErrUnknownGroup, "group %s for a %s key", name, scheme_name(g->scheme));
    return 0;
  }
  return 1;
}

template <Scheme S>
void *gen_init(void *provctx, int selection, const OSSL_PARAM params[]) {
  const ProviderContext *prov = static_cast<const ProviderContext *>(provctx);
  GenCtx *g = static_cast<GenCtx *>(OPENSSL_zalloc(sizeof(GenCtx)));
  if (g == nullptr) {
    SNTRUP_PROV_ERROR(prov->handle, kErrOutOfMemory, "key generation context");
    return nullptr;
  }
  *g = {prov, S, selection};
  if (!gen_set_params(g, params)) {
    OPENSSL_free(g);
    return nullptr;
  }
  return g;
}

const OSSL_PARAM *gen_settable_params(void *, void *) {
  static const OSSL_PARAM settable[] = {OSSL_PARAM_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, nullptr, 0), OSSL_PARAM_END};
  return settable;
}

void gen_cleanup(void *genctx) { OPENSSL_free(genctx); }

// The KEM's key pair: from the thread's pool, or generated on its own when
// the configuration turns the pool off.
bool kem_keypair(const ProviderContext *prov, unsigned char *pk, unsigned char *sk) {
  if (prov->use_pool) return pool_keypair(pk, sk);
  return sntrup761_keypair(pk, sk) == 0;
}

void *gen_key(void *genctx, OSSL_CALLBACK *, void *) {
  const GenCtx *g = static_cast<const GenCtx *>(genctx);
  Key *k = key_new(g->prov, g->scheme);
  // Domain parameters alone (a TLS server's key object for the client's
  // share): an empty key, to be given its public key.
  if (k == nullptr || (g->selection & kKeypair) == 0) return k;
  if (!key_reserve_secret(k)) {
    key_free(k);
    return nullptr;
  }
  if (!kem_keypair(g->prov, k->pub, k->secret)) {
    SNTRUP_PROV_ERROR(g->prov->handle, kErrKeyGeneration, "sntrup761 key pair");
    key_free(k);
    return nullptr;
  }
  if (g->scheme == Scheme::hybrid &&
      ((k->x25519 = x25519_keygen(g->prov->child)) == nullptr ||
       !x25519_raw(k->x25519, k->secret + SNTRUP761_SECRETKEYBYTES, k->pub + SNTRUP761_PUBLICKEYBYTES))) {
    SNTRUP_PROV_ERROR(g->prov->handle, kErrX25519, "X25519 key pair");
    key_free(k);
    return nullptr;
  }
  k->has_public = k->has_secret = true;
  return k;
}

// ---- parameters -----------------------------------------------------------

int get_params(void *keydata, OSSL_PARAM params[]) {
  const Key *k = static_cast<const Key *>(keydata);
  const SchemeSizes n = sizes(k->scheme);
  OSSL_PARAM *p;
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_BITS)) != nullptr &&
      OSSL_PARAM_set_int(p, static_cast<int>(8 * n.public_key)) != 1)
    return 0;
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_SECURITY_BITS)) != nullptr &&
      OSSL_PARAM_set_int(p, kSecurityBits) != 1)
    return 0;
  // What a caller allocates for the output of encapsulation.
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_MAX_SIZE)) != nullptr &&
      OSSL_PARAM_set_int(p, static_cast<int>(n.ciphertext)) != 1)
    return 0;
  static const char *const public_names[] = {OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, OSSL_PKEY_PARAM_PUB_KEY};
  for (const char *name : public_names) {
    if ((p = OSSL_PARAM_locate(params, name)) == nullptr) continue;
    if (!k->has_public) {
      SNTRUP_PROV_ERROR(k->prov->handle, kErrMissingPublicKey, "%s asked of an empty key", name);
      return 0;
    }
    if (OSSL_PARAM_set_octet_string(p, k->pub, n.public_key) != 1) return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_PKEY_PARAM_PRIV_KEY)) != nullptr) {
    if (!k->has_secret) {
      SNTRUP_PROV_ERROR(k->prov->handle, kErrMissingSecretKey, "priv asked of a public key");
      return 0;
    }
    if (OSSL_PARAM_set_octet_string(p, k->secret, n.secret_key) != 1) return 0;
  }
  return 1;
}

const OSSL_PARAM *gettable_params(void *) {
  static const OSSL_PARAM gettable[] = {
      OSSL_PARAM_int(OSSL_PKEY_PARAM_BITS, nullptr),
      OSSL_PARAM_int(OSSL_PKEY_PARAM_SECURITY_BITS, nullptr),
      OSSL_PARAM_int(OSSL_PKEY_PARAM_MAX_SIZE, nullptr),
      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0),
      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0),
      OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PRIV_KEY, nullptr, 0),
      OSSL_PARAM_END};
  return gettable;
}

// The encoded public key is what a TLS server sets from the client's key
// share, on the empty key its parameter generation made.
int set_params(void *keydata, const OSSL_PARAM params[]) {
  Key *k = static_cast<Key *>(keydata);
  const void *pub = nullptr;
  if (!public_octets(k, params, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, &pub)) return 0;
  return pub == nullptr || key_assign(k, nullptr, static_cast<const unsigned char *>(pub));
}

const OSSL_PARAM *settable_params(void *) {
  static const OSSL_PARAM settable[] = {OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0),
                                        OSSL_PARAM_END};
  return settable;
}

// ---- has, match, validate -------------------------------------------------

int key_has(const void *keydata, int selection) {
  const Key *k = static_cast<const Key *>(keydata);
  if (k == nullptr) return 0;
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0 && !k->has_public) return 0;
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && !k->has_secret) return 0;
  return 1;
}

int key_match(const void *keydata1, const void *keydata2, int selection) {
  const Key *a = static_cast<const Key *>(keydata1), *b = static_cast<const Key *>(keydata2);
  if (a->scheme != b->scheme) return 0;
  const SchemeSizes n = sizes(a->scheme);
  if ((selection & kKeypair) == 0) return 1;
  // A secret key determines its public key: the public parts decide,
  // unless only the secret parts are asked for and both keys have them.
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) == 0 && a->has_secret && b->has_secret)
    return CRYPTO_memcmp(a->secret, b->secret, n.secret_key) == 0;
  if (!a->has_public || !b->has_public) return 0;
  return CRYPTO_memcmp(a->pub, b->pub, n.public_key) == 0;
}

// The secret key's cached hash is that of the public key inside it.
bool secret_hash_consistent(const unsigned char *sk) {
  unsigned char input[1 + SNTRUP761_PUBLICKEYBYTES], digest[crypto_hash_sha512_blocksplusavx_constbranchindex_BYTES];
  static_assert(kHashBytes <= sizeof digest, "the cached hash is a prefix of the digest");
  input[0] = kPublicKeyHashPrefix;
  memcpy(input + 1, sk + kSecretKeyPublicOffset, SNTRUP761_PUBLICKEYBYTES);
  crypto_hash_sha512_blocksplusavx_constbranchindex(digest, input, sizeof input);
  return CRYPTO_memcmp(digest, sk + kSecretKeyHashOffset, kHashBytes) == 0;
}

// A session key encapsulated to the public key comes back out of the
// secret key.
bool round_trip(const Key *k) {
  unsigned char ct[SNTRUP761_CIPHERTEXTBYTES], sent[SNTRUP761_BYTES], received[SNTRUP761_BYTES];
  sntrup761_enc(ct, sent, k->pub);
  sntrup761_dec(received, ct, k->secret);
  const bool ok = CRYPTO_memcmp(sent, received, sizeof sent) == 0;
  OPENSSL_cleanse(sent, sizeof sent);
  OPENSSL_cleanse(received, sizeof received);
  return ok;
}

// Public keys need no check beyond their length: every string of 1158
// bytes decodes to a polynomial.  A secret key must carry the hash of its
// own public key; a key pair's public key must be the one its secret key
// carries (and, for the hybrid, X25519's of its private key); the full
// check adds a round trip.
int key_validate(const void *keydata, int selection, int checktype) {
  const Key *k = static_cast<const Key *>(keydata);
  if (!key_has(k, selection)) {
    const bool secret_missing = (selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && !k->has_secret;
    SNTRUP_PROV_ERROR(k->prov->handle, secret_missing ? kErrMissingSecretKey : kErrMissingPublicKey,
                      "nothing to check");
    return 0;
  }
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) == 0) return 1;
  if (!secret_hash_consistent(k->secret)) {
    SNTRUP_PROV_ERROR(k->prov->handle, kErrInvalidSecretKey, "the cached hash is not that of its public key");
    return 0;
  }
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0) {
    unsigned char derived[kMaxPublicKeyBytes];
    if (!public_of_secret(k->prov, k->scheme, k->secret, derived, nullptr)) return 0;
    if (CRYPTO_memcmp(derived, k->pub, sizes(k->scheme).public_key) != 0) {
      SNTRUP_PROV_ERROR(k->prov->handle, kErrKeysDisagree, "the public key is not that of the secret key");
      return 0;
    }
  }
  if (checktype == OSSL_KEYMGMT_VALIDATE_FULL_CHECK && !round_trip(k)) {
    SNTRUP_PROV_ERROR(k->prov->handle, kErrInvalidSecretKey, "decapsulation does not recover the session key");
    return 0;
  }
  return 1;
}

// ---- import, export, dup --------------------------------------------------

int key_import(void *keydata, int selection, const OSSL_PARAM params[]) {
  Key *k = static_cast<Key *>(keydata);
  const void *pub = nullptr, *secret = nullptr;
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0) {
    const char *what = k->scheme == Scheme::plain ? "sntrup761 secret key" : "X25519-sntrup761 secret key";
    if (!octets(k->prov, params, OSSL_PKEY_PARAM_PRIV_KEY, sizes(k->scheme).secret_key, kErrWrongSecretKeyLength,
                what, &secret))
      return 0;
  }
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0) {
    if (!public_octets(k, params, OSSL_PKEY_PARAM_PUB_KEY, &pub)) return 0;
    if (pub == nullptr && !public_octets(k, params, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, &pub)) return 0;
  }
  if (pub == nullptr && secret == nullptr) {
    if ((selection & kKeypair) == 0) return 1;  // domain parameters: there are none
    const Reason r = (selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0 ? kErrMissingPublicKey : kErrMissingSecretKey;
    SNTRUP_PROV_ERROR(k->prov->handle, r, "no %s given", (selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0 ? "pub" : "priv");
    return 0;
  }
  return key_assign(k, static_cast<const unsigned char *>(secret), static_cast<const unsigned char *>(pub));
}

const OSSL_PARAM *key_types(int selection) {
  static const OSSL_PARAM both[] = {OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0),
                                    OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PRIV_KEY, nullptr, 0), OSSL_PARAM_END};
  static const OSSL_PARAM pub_only[] = {OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0), OSSL_PARAM_END};
  static const OSSL_PARAM priv_only[] = {OSSL_PARAM_octet_string(OSSL_PKEY_PARAM_PRIV_KEY, nullptr, 0),
                                         OSSL_PARAM_END};
  static const OSSL_PARAM none[] = {OSSL_PARAM_END};
  switch (selection & kKeypair) {
    case kKeypair: return both;
    case OSSL_KEYMGMT_SELECT_PUBLIC_KEY: return pub_only;
    case OSSL_KEYMGMT_SELECT_PRIVATE_KEY: return priv_only;
    default: return none;
  }
}

int export_key(void *keydata, int selection, OSSL_CALLBACK *cb, void *cbarg) {
  const Key *k = static_cast<const Key *>(keydata);
  const SchemeSizes n = sizes(k->scheme);
  OSSL_PARAM params[3];
  size_t count = 0;
  if ((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0 && k->has_public)
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<unsigned char *>(k->pub),
                                                        n.public_key);
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && k->has_secret)
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PRIV_KEY, k->secret, n.secret_key);
  params[count] = OSSL_PARAM_construct_end();
  if (count == 0 && (selection & kKeypair) != 0) {
    const Reason r = (selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0 ? kErrMissingSecretKey : kErrMissingPublicKey;
    SNTRUP_PROV_ERROR(k->prov->handle, r, "nothing of the selected key parts to export");
    return 0;
  }
  return cb(params, cbarg);
}

void *key_dup(const void *keydata_from, int selection) {
  const Key *from = static_cast<const Key *>(keydata_from);
  Key *k = key_new(from->prov, from->scheme);
  if (k == nullptr) return nullptr;
  const SchemeSizes n = sizes(from->scheme);
  // The secret part brings its public part with it.
  if ((selection & OSSL_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && from->has_secret) {
    if (!key_reserve_secret(k)) {
      key_free(k);
      return nullptr;
    }
    memcpy(k->secret, from->secret, n.secret_key);
    k->has_secret = true;
    // An EVP_PKEY does not change once made: the copy shares it.
    if (from->x25519 != nullptr && EVP_PKEY_up_ref(from->x25519) == 1) k->x25519 = from->x25519;
  }
  if (((selection & OSSL_KEYMGMT_SELECT_PUBLIC_KEY) != 0 || k->has_secret) && from->has_public) {
    memcpy(k->pub, from->pub, n.public_key);
    k->has_public = true;
  }
  return k;
}

template <Scheme S>
const OSSL_DISPATCH keymgmt_table[] = {
    {OSSL_FUNC_KEYMGMT_NEW, reinterpret_cast<void (*)(void)>(km_new<S>)},
    {OSSL_FUNC_KEYMGMT_FREE, reinterpret_cast<void (*)(void)>(km_free)},
    {OSSL_FUNC_KEYMGMT_GEN_INIT, reinterpret_cast<void (*)(void)>(gen_init<S>)},
    {OSSL_FUNC_KEYMGMT_GEN_SET_PARAMS, reinterpret_cast<void (*)(void)>(gen_set_params)},
    {OSSL_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, reinterpret_cast<void (*)(void)>(gen_settable_params)},
    {OSSL_FUNC_KEYMGMT_GEN, reinterpret_cast<void (*)(void)>(gen_key)},
    {OSSL_FUNC_KEYMGMT_GEN_CLEANUP, reinterpret_cast<void (*)(void)>(gen_cleanup)},
    {OSSL_FUNC_KEYMGMT_GET_PARAMS, reinterpret_cast<void (*)(void)>(get_params)},
    {OSSL_FUNC_KEYMGMT_GETTABLE_PARAMS, reinterpret_cast<void (*)(void)>(gettable_params)},
    {OSSL_FUNC_KEYMGMT_SET_PARAMS, reinterpret_cast<void (*)(void)>(set_params)},
    {OSSL_FUNC_KEYMGMT_SETTABLE_PARAMS, reinterpret_cast<void (*)(void)>(settable_params)},
    {OSSL_FUNC_KEYMGMT_HAS, reinterpret_cast<void (*)(void)>(key_has)},
    {OSSL_FUNC_KEYMGMT_MATCH, reinterpret_cast<void (*)(void)>(key_match)},
    {OSSL_FUNC_KEYMGMT_VALIDATE, reinterpret_cast<void (*)(void)>(key_validate)},
    {OSSL_FUNC_KEYMGMT_IMPORT, reinterpret_cast<void (*)(void)>(key_import)},
    {OSSL_FUNC_KEYMGMT_IMPORT_TYPES, reinterpret_cast<void (*)(void)>(key_types)},
    {OSSL_FUNC_KEYMGMT_EXPORT, reinterpret_cast<void (*)(void)>(export_key)},
    {OSSL_FUNC_KEYMGMT_EXPORT_TYPES, reinterpret_cast<void (*)(void)>(key_types)},
    {OSSL_FUNC_KEYMGMT_DUP, reinterpret_cast<void (*)(void)>(key_dup)},
    {0, nullptr},
};

}  // namespace

const OSSL_DISPATCH *const kKeymgmtPlain = keymgmt_table<Scheme::plain>;
const OSSL_DISPATCH *const kKeymgmtHybrid = keymgmt_table<Scheme::hybrid>;

}  // namespace sntrup_provider
