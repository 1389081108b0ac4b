// SHA-512: the hash at the KEM's lengths, at 1072 bytes and at 64 KiB, and
// the block function, beside OpenSSL's and Crypto++'s SHA-512.
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <cryptopp/sha.h>

#include <string>

#include "crypto_hash.h"
#include "crypto_hashblocks.h"
#include "speed.h"

SPEED_GROUP(sha512) {
  alignas(32) static unsigned char message[65536];
  static unsigned char digest[64];
  for (size_t i = 0; i < sizeof message; ++i) message[i] = static_cast<unsigned char>(i * 131 + 7);
  static EVP_MD *md = EVP_MD_fetch(nullptr, "SHA512", nullptr);

  for (size_t n : {65, 192, 1072, 1159, 65536}) {
    const std::string ours = "crypto_hash_sha512_blocksplusavx_constbranchindex " + std::to_string(n);
    const double bytes = double(n);
    s.measure(ours, [n] {
      crypto_hash_sha512_blocksplusavx_constbranchindex(digest, message, n);
      speed::keep(digest[0]);
    }, bytes);
    s.peer("OpenSSL SHA512() " + std::to_string(n), ours, [n] {
      SHA512(message, n, digest);
      speed::keep(digest[0]);
    }, bytes);
    s.peer("OpenSSL EVP_Digest " + std::to_string(n), ours, [n] {
      EVP_Digest(message, n, digest, nullptr, md, nullptr);
      speed::keep(digest[0]);
    }, bytes);
    s.peer("Crypto++ SHA512 " + std::to_string(n), ours, [n] {
      CryptoPP::SHA512().CalculateDigest(digest, message, n);
      speed::keep(digest[0]);
    }, bytes);
  }

  // The block function alone: one block (the KEM's usual final call) and 64 KiB.
  for (size_t n : {128, 65536}) {
    s.measure("crypto_hashblocks_sha512_avx2_constbranchindex " + std::to_string(n), [n] {
      static unsigned char state[64];
      speed::keep(crypto_hashblocks_sha512_avx2_constbranchindex(state, message, n));
      speed::keep(state[0]);
    }, double(n));
  }
}
