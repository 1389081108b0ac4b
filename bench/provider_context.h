// A library context with the provider module loaded, for the provider's
// speed rows and the handshake loop.
#ifndef SNTRUP_BENCH_PROVIDER_CONTEXT_H
#define SNTRUP_BENCH_PROVIDER_CONTEXT_H

#include <openssl/provider.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace speed {

// The module is looked for where $SNTRUP761AVX_PROVIDER_MODULE says, in the
// build tree, then where it is installed; it is loaded through a
// configuration file whose provider section gets `section` (with the
// default provider beside it, for X25519).  Null when it cannot be loaded.
inline OSSL_LIB_CTX *provider_context(const char *section) {
  const char *candidates[] = {getenv("SNTRUP761AVX_PROVIDER_MODULE"), SNTRUP_PROVIDER_MODULE,
                              SNTRUP_PROVIDER_INSTALLED_MODULE};
  const char *module = nullptr;
  for (const char *c : candidates)
    if (c != nullptr && access(c, R_OK) == 0) {
      module = c;
      break;
    }
  if (module == nullptr) return nullptr;
  char path[] = "/tmp/sntrup761avx-speed-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return nullptr;
  const std::string cnf = std::string("openssl_conf = init_sect\n[init_sect]\nproviders = provider_sect\n"
                                      "[provider_sect]\nsntrup761avx = sntrup_sect\ndefault = default_sect\n"
                                      "[default_sect]\nactivate = 1\n[sntrup_sect]\nactivate = 1\nmodule = ") +
                          module + "\n" + section;
  const bool written = write(fd, cnf.data(), cnf.size()) == ssize_t(cnf.size());
  close(fd);
  OSSL_LIB_CTX *lib = OSSL_LIB_CTX_new();
  const bool ok = written && OSSL_LIB_CTX_load_config(lib, path) == 1 && OSSL_PROVIDER_available(lib, "sntrup761avx");
  unlink(path);
  if (!ok) {
    OSSL_LIB_CTX_free(lib);
    return nullptr;
  }
  return lib;
}

}  // namespace speed

#endif
