// OpenSSL's AES-256-CTR keystream, the independent peer of the suites'
// seeded generators and random-byte sources.
#ifndef SNTRUP_TESTS_OPENSSL_CTR_H
#define SNTRUP_TESTS_OPENSSL_CTR_H

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstddef>
#include <vector>

namespace test_bytes {

// The first n bytes of AES-256-CTR under the 32-byte key from the 16-byte
// first counter block.  OpenSSL increments the counter block as one
// big-endian 128-bit number (carries out of the low 32 bits run on through
// the whole block); encrypting zeros gives the keystream.
inline std::vector<unsigned char> openssl_aes256ctr(const unsigned char *key, const unsigned char *counter,
                                                     std::size_t n) {
  std::vector<unsigned char> zeros(n), out(n + 16);
  int len = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key, counter), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), int(n)), 1);
  EXPECT_EQ(len, int(n));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(n);
  return out;
}

// The keystream from the all-zero counter block: the seeded KEM's expansion of its seed.
inline std::vector<unsigned char> openssl_aes256ctr_from_zero(const unsigned char *key, std::size_t n) {
  const unsigned char zero_block[16] = {};
  return openssl_aes256ctr(key, zero_block, n);
}

}  // namespace test_bytes

#endif
