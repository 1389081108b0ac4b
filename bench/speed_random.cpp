// AES-256 in counter mode at 64 B, 1 KiB and 64 KiB (key schedule included,
// as in every call of ours) beside OpenSSL's and Crypto++'s, the AES-256
// generator, and randombytes for 32 and 3044 bytes.  The tool links the
// fast source; the known one is measured as the same buffer walk over the
// ChaCha20 generator on a state of its own (the known randombytes adds only
// the call of its empty hook).
#include <openssl/evp.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <string>

#include "../randombytes/buffered.h"
#include "crypto_rng.h"
#include "crypto_stream.h"
#include "randombytes.h"
#include "speed.h"

SPEED_GROUP(aes256ctr) {
  alignas(32) static unsigned char out[65536], zeros[65536];
  static const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  static const unsigned char nonce[16] = {9, 8, 7};
  static EVP_CIPHER_CTX *ctx = [] {
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_256_ctr(), nullptr, key, nonce);
    return c;
  }();
  static CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption cryptopp(key, 32, nonce);

  for (size_t n : {64, 1024, 65536}) {
    const std::string len = " " + std::to_string(n);
    const std::string ours = "crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex" + len;
    s.measure(ours, [n] {
      crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex(out, n, nonce, key);
      speed::keep(out[0]);
    }, double(n));
    // The baseline path by itself, the one every AVX2 processor runs.
    const std::string aesni = "crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_aesni" + len;
    s.measure(aesni, [n] {
      crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_aesni(out, n, nonce, key);
      speed::keep(out[0]);
    }, double(n));
    // OpenSSL and Crypto++ give the keystream XOR the input: zeros here.
    s.peer("OpenSSL EVP_aes_256_ctr" + len, ours, [n] {
      int outl = 0;
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce);
      EVP_EncryptUpdate(ctx, out, &outl, zeros, int(n));
      speed::keep(out[0]);
    }, double(n));
    s.peer("OpenSSL EVP_aes_256_ctr" + len, aesni, [n] {
      int outl = 0;
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce);
      EVP_EncryptUpdate(ctx, out, &outl, zeros, int(n));
      speed::keep(out[0]);
    }, double(n));
    s.peer("Crypto++ CTR_Mode<AES>" + len, ours, [n] {
      cryptopp.SetKeyWithIV(key, 32, nonce);
      cryptopp.ProcessData(out, zeros, n);
      speed::keep(out[0]);
    }, double(n));
  }
}

SPEED_GROUP(random) {
  static unsigned char key[32] = {1}, r[736], x[3044];
  s.measure("crypto_rng_aes256_ref_constbranchindex", [] {
    crypto_rng_aes256_ref_constbranchindex(r, key, key);
    speed::keep(r[0]);
  }, 736);
  s.measure("crypto_rng_chacha20_ref_constbranchindex", [] {
    crypto_rng_chacha20_ref_constbranchindex(r, key, key);
    speed::keep(r[0]);
  }, 736);
  static randombytes_buffer::State known = {{}, {}, randombytes_buffer::kBufferBytes};
  for (size_t n : {32, 3044}) {
    s.measure("randombytes (fast) " + std::to_string(n), [n] {
      randombytes(x, n);
      speed::keep(x[0]);
    }, double(n));
    s.measure("randombytes (known: its walk over ChaCha20) " + std::to_string(n), [n] {
      randombytes_buffer::draw<crypto_rng_chacha20_ref_constbranchindex>(known, x, n);
      speed::keep(x[0]);
    }, double(n));
  }
}
