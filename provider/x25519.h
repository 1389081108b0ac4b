// X25519 for the hybrid, from OpenSSL through the provider's child library
// context: no arithmetic of ours.
#ifndef SNTRUP761AVX_PROVIDER_X25519_H
#define SNTRUP761AVX_PROVIDER_X25519_H

#include <openssl/types.h>

namespace sntrup_provider {

// x25519_keygen: a fresh key pair, 32-byte private and public keys.
bool x25519_keygen(OSSL_LIB_CTX *lib, unsigned char *priv, unsigned char *pub);

// x25519_public: the public key of a 32-byte private key.
bool x25519_public(OSSL_LIB_CTX *lib, const unsigned char *priv, unsigned char *pub);

// x25519_shared: the 32-byte shared secret of priv and the peer's public
// key; fails (as OpenSSL's derivation does) on an all-zero result.
bool x25519_shared(OSSL_LIB_CTX *lib, const unsigned char *priv, const unsigned char *peer, unsigned char *out);

}  // namespace sntrup_provider

#endif
