// X25519 for the hybrid, from OpenSSL through the provider's child library
// context: no arithmetic of ours.  Keys are OpenSSL's EVP_PKEY objects, so
// that a key pair's public key is computed once, when the key is made.
#ifndef SNTRUP761AVX_PROVIDER_X25519_H
#define SNTRUP761AVX_PROVIDER_X25519_H

#include <openssl/types.h>

namespace sntrup_provider {

// x25519_keygen: a fresh key pair; null on failure.
EVP_PKEY *x25519_keygen(OSSL_LIB_CTX *lib);

// x25519_from_private: the key pair of a 32-byte private key; null on failure.
EVP_PKEY *x25519_from_private(OSSL_LIB_CTX *lib, const unsigned char *priv);

// x25519_raw: the 32-byte private key (when priv is not null) and public key.
bool x25519_raw(const EVP_PKEY *key, unsigned char *priv, unsigned char *pub);

// x25519_derive: the 32-byte shared secret of `own` and the peer's public
// key; fails (as OpenSSL's derivation does) on an all-zero result.
bool x25519_derive(OSSL_LIB_CTX *lib, EVP_PKEY *own, const unsigned char *peer, unsigned char *out);

}  // namespace sntrup_provider

#endif
