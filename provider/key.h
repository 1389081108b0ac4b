// The provider's key object, shared by key management and the KEM.
#ifndef SNTRUP761AVX_PROVIDER_KEY_H
#define SNTRUP761AVX_PROVIDER_KEY_H

#include <openssl/types.h>

#include "provider.h"

namespace sntrup_provider {

// A key of one scheme.  The hybrid's strings are the KEM's followed by
// X25519's: public key pk ‖ X25519 public key, secret key sk ‖ X25519
// private key.  A key with its secret part always has its public part
// too: the KEM's secret key carries the public key, and X25519's public
// key follows from its private key.
struct Key {
  const ProviderContext *prov;
  Scheme scheme;
  bool has_public;
  bool has_secret;
  unsigned char pub[kMaxPublicKeyBytes];
  unsigned char *secret;  // sizes(scheme).secret_key bytes from the secure heap, or null
  EVP_PKEY *x25519;       // the hybrid's X25519 key pair, with the secret part (shared by dups)
};

// The KEM's secret key: f and 1/g in R3 (761 ternary coefficients, four to
// a byte), the public key, rho (as long), and the 32-byte hash of the
// public key under prefix byte 4.
inline constexpr size_t kSmallBytes = (761 + 3) / 4;
inline constexpr size_t kSecretKeyPublicOffset = 2 * kSmallBytes;
inline constexpr size_t kSecretKeyHashOffset = kSecretKeyPublicOffset + SNTRUP761_PUBLICKEYBYTES + kSmallBytes;
inline constexpr size_t kHashBytes = 32;
inline constexpr unsigned char kPublicKeyHashPrefix = 4;
static_assert(kSecretKeyHashOffset + kHashBytes == SNTRUP761_SECRETKEYBYTES);

}  // namespace sntrup_provider

#endif
