/*
 * Turns the provider's reason codes into records on OpenSSL's error queue. errors_init picks three
 * upcalls out of the core's dispatch table and keeps them in file-wide pointers, through which
 * raise_error reports each failure. It must run before the first error is raised:
 * OSSL_provider_init calls it ahead of the processor check, so even a refusal to load can be
 * reported.
 */
#include "errors.h"

#include <stdarg.h>

namespace sntrup_provider {

// Reason codes start at 1, which leaves 0 free to end the table. The casts are there because
// OSSL_ITEM holds a non-const pointer.
const OSSL_ITEM kReasonStrings[] = {
    {kErrWrongPublicKeyLength, const_cast<char *>("wrong public key length")},
    {kErrWrongSecretKeyLength, const_cast<char *>("wrong secret key length")},
    {kErrWrongCiphertextLength, const_cast<char *>("wrong ciphertext length")},
    {kErrMissingPublicKey, const_cast<char *>("key has no public part")},
    {kErrMissingSecretKey, const_cast<char *>("key has no secret part")},
    {kErrKeysDisagree, const_cast<char *>("public key does not belong to the secret key")},
    {kErrInvalidSecretKey, const_cast<char *>("secret key is inconsistent")},
    {kErrOutputTooSmall, const_cast<char *>("output buffer too small")},
    {kErrUnknownGroup, const_cast<char *>("unknown group name")},
    {kErrBadConfig, const_cast<char *>("bad value in the provider's configuration")},
    {kErrUnsupportedProcessor, const_cast<char *>("processor lacks an instruction set the provider needs")},
    {kErrX25519, const_cast<char *>("X25519 operation failed")},
    {kErrKeyGeneration, const_cast<char *>("key generation failed")},
    {kErrOutOfMemory, const_cast<char *>("out of memory")},
    {kErrWrongParameterType, const_cast<char *>("parameter of the wrong type")},
    {0, nullptr},
};

namespace {
OSSL_FUNC_core_new_error_fn *core_new_error = nullptr;
OSSL_FUNC_core_set_error_debug_fn *core_set_error_debug = nullptr;
OSSL_FUNC_core_vset_error_fn *core_vset_error = nullptr;
}  // namespace

void errors_init(const OSSL_DISPATCH *in) {
  // Entries may come in any order; an upcall absent from the table leaves its pointer unchanged,
  // null at first.
  for (; in->function_id != 0; ++in) {
    switch (in->function_id) {
      case OSSL_FUNC_CORE_NEW_ERROR: core_new_error = OSSL_FUNC_core_new_error(in); break;
      case OSSL_FUNC_CORE_SET_ERROR_DEBUG: core_set_error_debug = OSSL_FUNC_core_set_error_debug(in); break;
      case OSSL_FUNC_CORE_VSET_ERROR: core_vset_error = OSSL_FUNC_core_vset_error(in); break;
      default: break;
    }
  }
}

void raise_error(const OSSL_CORE_HANDLE *handle, Reason reason, const char *file, int line, const char *func,
                 const char *fmt, ...) {
  // Unless all three upcalls are known the error is dropped silently, so no half-filled record is
  // opened.
  if (core_new_error == nullptr || core_set_error_debug == nullptr || core_vset_error == nullptr) return;
  core_new_error(handle);
  // This and the next upcall fill in the record just opened, so core_new_error must come first.
  core_set_error_debug(handle, file, line, func);
  va_list args;
  va_start(args, fmt);
  core_vset_error(handle, reason, fmt, args);
  va_end(args);
}

}  // namespace sntrup_provider
