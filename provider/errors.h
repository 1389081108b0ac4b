// Errors the provider raises: each a reason code with a readable string,
// reported through the core's error upcalls so that it lands in the
// caller's OpenSSL error queue.
#ifndef SNTRUP761AVX_PROVIDER_ERRORS_H
#define SNTRUP761AVX_PROVIDER_ERRORS_H

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <stdint.h>

namespace sntrup_provider {

enum Reason : uint32_t {
  kErrWrongPublicKeyLength = 1,
  kErrWrongSecretKeyLength,
  kErrWrongCiphertextLength,
  kErrMissingPublicKey,
  kErrMissingSecretKey,
  kErrKeysDisagree,
  kErrInvalidSecretKey,
  kErrOutputTooSmall,
  kErrUnknownGroup,
  kErrBadConfig,
  kErrUnsupportedProcessor,
  kErrX25519,
  kErrKeyGeneration,
  kErrOutOfMemory,
  kErrWrongParameterType,
};

// The table handed to the core (provider_get_reason_strings).
extern const OSSL_ITEM kReasonStrings[];

// Takes the core's error upcalls from the dispatch table given to
// OSSL_provider_init.
void errors_init(const OSSL_DISPATCH *in);

// raise_error: a new error record for the provider `handle`, with the
// reason and a printf-style detail.
[[gnu::format(printf, 6, 7)]] void raise_error(const OSSL_CORE_HANDLE *handle, Reason reason, const char *file,
                                                int line, const char *func, const char *fmt, ...);

}  // namespace sntrup_provider

#define SNTRUP_PROV_ERROR(handle, reason, ...) \
  ::sntrup_provider::raise_error((handle), (reason), __FILE__, __LINE__, __func__, __VA_ARGS__)

#endif
