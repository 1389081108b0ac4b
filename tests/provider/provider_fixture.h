// Loading the provider module into a library context of the test's own,
// optionally through a configuration file, and small EVP helpers.
#ifndef SNTRUP_TESTS_PROVIDER_FIXTURE_H
#define SNTRUP_TESTS_PROVIDER_FIXTURE_H

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace provider_test {

using Bytes = std::vector<unsigned char>;

// A library context with the provider (and the default provider, for
// X25519).  `section` lines go into the provider's configuration section.
class Context {
 public:
  explicit Context(const std::string &section = "") {
    lib_ = OSSL_LIB_CTX_new();
    char path[] = "/tmp/sntrup761avx-cnf-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const std::string cnf = "openssl_conf = init_sect\n[init_sect]\nproviders = provider_sect\n"
                            "[provider_sect]\nsntrup761avx = sntrup_sect\ndefault = default_sect\n"
                            "[default_sect]\nactivate = 1\n"
                            "[sntrup_sect]\nmodule = " SNTRUP_PROVIDER_MODULE "\nactivate = 1\n" + section;
    const bool written = write(fd, cnf.data(), cnf.size()) == static_cast<ssize_t>(cnf.size());
    close(fd);
    loaded_ = written && OSSL_LIB_CTX_load_config(lib_, path) == 1 && OSSL_PROVIDER_available(lib_, "sntrup761avx");
    unlink(path);
  }
  ~Context() { OSSL_LIB_CTX_free(lib_); }
  Context(const Context &) = delete;
  Context &operator=(const Context &) = delete;

  OSSL_LIB_CTX *lib() const { return lib_; }
  bool loaded() const { return loaded_; }

 private:
  OSSL_LIB_CTX *lib_ = nullptr;
  bool loaded_ = false;
};

struct PkeyDeleter {
  void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct CtxDeleter {
  void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};

// Every error queued since the last call, as text, the queue emptied.
inline std::string drain_errors() {
  std::string all;
  unsigned long e;
  const char *data = nullptr;
  int flags = 0;
  while ((e = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    all += buf;
    if (data != nullptr && (flags & ERR_TXT_STRING) != 0) all += std::string(" (") + data + ")";
    all += "\n";
  }
  return all;
}

}  // namespace provider_test

#endif
