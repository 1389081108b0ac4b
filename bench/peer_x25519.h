// OpenSSL's X25519, the classical exchange deployments pair the KEM with:
// the peer of the KEM's rows and of the reciprocal's.
#ifndef SNTRUP_BENCH_PEER_X25519_H
#define SNTRUP_BENCH_PEER_X25519_H

#include <openssl/evp.h>

#include "speed.h"

namespace speed {

// Two fixed key pairs; derive() times the shared-secret derivation alone,
// keygen() the generation of a key pair (its allocation included, as every
// caller of EVP_PKEY_keygen pays it).
class X25519 {
 public:
  X25519() {
    EVP_PKEY *ours = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    EVP_PKEY *theirs = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    derive_ = EVP_PKEY_CTX_new(ours, nullptr);
    EVP_PKEY_derive_init(derive_);
    EVP_PKEY_derive_set_peer(derive_, theirs);
    keygen_ = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY_keygen_init(keygen_);
  }
  void derive() {
    size_t n = sizeof shared_;
    EVP_PKEY_derive(derive_, shared_, &n);
    keep(shared_[0]);
  }
  void keygen() {
    EVP_PKEY *key = nullptr;
    EVP_PKEY_keygen(keygen_, &key);
    keep(key);
    EVP_PKEY_free(key);
  }
  static X25519 &instance() {
    static X25519 x;
    return x;
  }

 private:
  EVP_PKEY_CTX *derive_ = nullptr, *keygen_ = nullptr;
  unsigned char shared_[32] = {};
};

}  // namespace speed

#endif
