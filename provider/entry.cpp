// OSSL_provider_init: the module's one exported name.  It is compiled for
// the baseline x86-64, so that on a processor without AVX2 the provider
// refuses to load with an error instead of stopping the program.
#include <openssl/core_dispatch.h>

#include "errors.h"
#include "provider.h"

extern "C" [[gnu::visibility("default")]] int OSSL_provider_init(const OSSL_CORE_HANDLE *handle,
                                                                  const OSSL_DISPATCH *in,
                                                                  const OSSL_DISPATCH **out, void **provctx) {
  sntrup_provider::errors_init(in);
  if (!sntrup761avx_cpu_supported()) {
    SNTRUP_PROV_ERROR(handle, sntrup_provider::kErrUnsupportedProcessor, "this processor has no %s",
                      sntrup761avx_cpu_missing());
    return 0;
  }
  return sntrup_provider::provider_init(handle, in, out, provctx);
}
