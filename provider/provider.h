// The provider's shared declarations: its context, the two schemes and
// their sizes, and the dispatch tables each unit contributes.
#ifndef SNTRUP761AVX_PROVIDER_PROVIDER_H
#define SNTRUP761AVX_PROVIDER_PROVIDER_H

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <stddef.h>
#include <stdint.h>

#include "sntrup761.h"

namespace sntrup_provider {

inline constexpr const char *kProviderName = "sntrup761avx";

// X25519 keys and shared secrets are 32 bytes (RFC 7748).
inline constexpr size_t kX25519Bytes = 32;

// The two schemes: the KEM alone, and the hybrid that follows each of its
// byte strings with the corresponding X25519 one (public key, ciphertext
// position: the encapsulator's ephemeral public key; session key: the
// X25519 shared secret).
enum class Scheme { plain, hybrid };

struct SchemeSizes {
  size_t public_key, secret_key, ciphertext, shared_secret;
};

constexpr SchemeSizes sizes(Scheme s) {
  const size_t extra = s == Scheme::hybrid ? kX25519Bytes : 0;
  return {SNTRUP761_PUBLICKEYBYTES + extra, SNTRUP761_SECRETKEYBYTES + extra, SNTRUP761_CIPHERTEXTBYTES + extra,
          SNTRUP761_BYTES + extra};
}
inline constexpr size_t kMaxPublicKeyBytes = sizes(Scheme::hybrid).public_key;
inline constexpr size_t kMaxSecretKeyBytes = sizes(Scheme::hybrid).secret_key;

// The algorithm names (key management, KEM, and the TLS groups' names).
constexpr const char *scheme_name(Scheme s) { return s == Scheme::plain ? "sntrup761" : "X25519-sntrup761"; }

// Default TLS code points, from the range 0xFE00-0xFEFF that TLS keeps for
// private use; the configuration section may set others.
inline constexpr uint16_t kDefaultGroupIdPlain = 0xFE61;
inline constexpr uint16_t kDefaultGroupIdHybrid = 0xFE62;

// One loaded instance of the provider (one per library context that loads it).
struct ProviderContext {
  const OSSL_CORE_HANDLE *handle;
  OSSL_LIB_CTX *child;  // the application's library context as seen from here: X25519 comes from it
  bool use_pool;        // key generation draws from the per-thread pool
  uint16_t group_id[2]; // TLS code points, indexed by Scheme
};

extern const OSSL_DISPATCH *const kKeymgmtPlain, *const kKeymgmtHybrid;
extern const OSSL_DISPATCH *const kKemPlain, *const kKemHybrid;

// Builds the provider context from the core's configuration; called by
// OSSL_provider_init once the processor check has passed.
int provider_init(const OSSL_CORE_HANDLE *handle, const OSSL_DISPATCH *in, const OSSL_DISPATCH **out,
                  void **provctx);

}  // namespace sntrup_provider

#endif
