// The crypto_stream functions and the ECRYPT packet functions of a cipher,
// over its ECRYPT functions (the unit's own name followed by _ECRYPT_...).
// Built once per cipher, each build with a one-time flag of its own.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/wipe.h"
#include "crypto_stream.h"

namespace {

// Set once this unit has called the cipher's ECRYPT_init; the init does
// nothing, so an unsynchronised race merely calls it twice.
unsigned char flaginitialized;

// The ECRYPT functions take 32-bit lengths: the stream is fed in chunks of
// 65536 bytes, whole 64-byte blocks, so the context's counter continues
// from chunk to chunk exactly as in one pass.
constexpr unsigned long long kChunk = 0x10000;
static_assert(kChunk % 64 == 0);

void initialize_once() {
  if (!flaginitialized) {
    CRYPTO_NAMESPACE(ECRYPT_init)();
    flaginitialized = 1;
  }
}

// A context keyed with the 256-bit key and set to the nonce at block 0.
void setup(crypto_stream_ECRYPT_ctx *x, const unsigned char *n, const unsigned char *k) {
  CRYPTO_NAMESPACE(ECRYPT_keysetup)(x, k, 256, 64);
  CRYPTO_NAMESPACE(ECRYPT_ivsetup)(x, n);
}

}  // namespace

extern "C" {

int CRYPTO_NAMESPACETOP(unsigned char *c, unsigned long long clen, const unsigned char *n, const unsigned char *k) {
  initialize_once();
  crypto_stream_ECRYPT_ctx x;
  setup(&x, n, k);
  for (; clen > kChunk; clen -= kChunk, c += kChunk) CRYPTO_NAMESPACE(ECRYPT_keystream_bytes)(&x, c, uint32_t(kChunk));
  CRYPTO_NAMESPACE(ECRYPT_keystream_bytes)(&x, c, uint32_t(clen));
  sntrup::wipe(&x, sizeof x);  // the context held the key
  return 0;
}

int CRYPTO_NAMESPACE(xor)(unsigned char *c, const unsigned char *m, unsigned long long mlen, const unsigned char *n,
                          const unsigned char *k) {
  initialize_once();
  crypto_stream_ECRYPT_ctx x;
  setup(&x, n, k);
  for (; mlen > kChunk; mlen -= kChunk, c += kChunk, m += kChunk)
    CRYPTO_NAMESPACE(ECRYPT_encrypt_bytes)(&x, m, c, uint32_t(kChunk));
  CRYPTO_NAMESPACE(ECRYPT_encrypt_bytes)(&x, m, c, uint32_t(mlen));
  sntrup::wipe(&x, sizeof x);  // the context held the key
  return 0;
}

// A packet: the IV restarts the stream at block 0 under the context's key.
void CRYPTO_NAMESPACE(ECRYPT_encrypt_packet)(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv, const uint8_t *m, uint8_t *c,
                                             uint32_t bytes) {
  CRYPTO_NAMESPACE(ECRYPT_ivsetup)(x, iv);
  CRYPTO_NAMESPACE(ECRYPT_encrypt_bytes)(x, m, c, bytes);
}

void CRYPTO_NAMESPACE(ECRYPT_decrypt_packet)(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv, const uint8_t *c, uint8_t *m,
                                             uint32_t bytes) {
  CRYPTO_NAMESPACE(ECRYPT_ivsetup)(x, iv);
  CRYPTO_NAMESPACE(ECRYPT_decrypt_bytes)(x, c, m, bytes);
}

}  // extern "C"
