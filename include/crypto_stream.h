/* Stream ciphers: Salsa20, Salsa20/12 and ChaCha20, and AES-256 in counter mode. */
#ifndef SNTRUP761AVX_CRYPTO_STREAM_H
#define SNTRUP761AVX_CRYPTO_STREAM_H

#include <stdint.h>

#include "crypto_extern.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keystream: (out, length, nonce, key) -> 0; keystream XOR: (out, in,
   length, nonce, key) -> 0, out and in may be the same buffer. */
#define CRYPTO_STREAM_DECLARE(name) \
  CRYPTO_EXTERN int name(unsigned char *c, unsigned long long clen, const unsigned char *n, const unsigned char *k); \
  CRYPTO_EXTERN int name##_xor(unsigned char *c, const unsigned char *m, unsigned long long mlen, const unsigned char *n, \
                        const unsigned char *k)

/* crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex: Salsa20, 256-bit key, 64-bit nonce */
#define crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex_KEYBYTES 32
#define crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex_NONCEBYTES 8
CRYPTO_STREAM_DECLARE(crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex);

/* crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex: ChaCha20, 256-bit key, 64-bit nonce */
#define crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex_KEYBYTES 32
#define crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex_NONCEBYTES 8
CRYPTO_STREAM_DECLARE(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex);

/* crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex: AES-256 in counter mode, 128-bit nonce.  The nonce
   is the first counter block; each further block increments it as one 128-bit big-endian number (wrapping at
   2^128), as the standard counter mode does. */
#define crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_KEYBYTES 32
#define crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_NONCEBYTES 16
extern int crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex(unsigned char *c, unsigned long long clen, const unsigned char *n, const unsigned char *k);

/* The ECRYPT interface: a caller-owned 64-byte context that carries the
   cipher's input words and its block counter from call to call. */
typedef struct {
  uint32_t input[16];
} crypto_stream_ECRYPT_ctx;

#define CRYPTO_STREAM_ECRYPT_DECLARE(prefix) \
  CRYPTO_EXTERN void prefix##_ECRYPT_init(void); \
  CRYPTO_EXTERN void prefix##_ECRYPT_keysetup(crypto_stream_ECRYPT_ctx *x, const uint8_t *k, uint32_t kbits, uint32_t ivbits); \
  CRYPTO_EXTERN void prefix##_ECRYPT_ivsetup(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv); \
  CRYPTO_EXTERN void prefix##_ECRYPT_encrypt_bytes(crypto_stream_ECRYPT_ctx *x, const uint8_t *m, uint8_t *c, uint32_t bytes); \
  CRYPTO_EXTERN void prefix##_ECRYPT_decrypt_bytes(crypto_stream_ECRYPT_ctx *x, const uint8_t *c, uint8_t *m, uint32_t bytes); \
  CRYPTO_EXTERN void prefix##_ECRYPT_keystream_bytes(crypto_stream_ECRYPT_ctx *x, uint8_t *stream, uint32_t bytes)
#define CRYPTO_STREAM_ECRYPT_PACKET_DECLARE(prefix) \
  CRYPTO_EXTERN void prefix##_ECRYPT_encrypt_packet(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv, const uint8_t *m, uint8_t *c, \
                                             uint32_t bytes); \
  CRYPTO_EXTERN void prefix##_ECRYPT_decrypt_packet(crypto_stream_ECRYPT_ctx *x, const uint8_t *iv, const uint8_t *c, uint8_t *m, \
                                             uint32_t bytes)

CRYPTO_STREAM_ECRYPT_DECLARE(crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex);
CRYPTO_STREAM_ECRYPT_DECLARE(crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex);
CRYPTO_STREAM_ECRYPT_DECLARE(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex);
CRYPTO_STREAM_ECRYPT_PACKET_DECLARE(crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex);
CRYPTO_STREAM_ECRYPT_PACKET_DECLARE(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex);

/* The two paths of AES-256 in counter mode, callable directly (the exported
   function picks VAES when the processor has it), and the switch that pins
   the AES-NI path for the rest of the process (valgrind cannot run VAES). */
extern int crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_aesni(unsigned char *c, unsigned long long clen, const unsigned char *n, const unsigned char *k);
extern int crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_vaes(unsigned char *c, unsigned long long clen, const unsigned char *n, const unsigned char *k);
extern void crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_use_aesni_only(void);

/* The key chain of a key-erasing generator under AES-256: output i is bytes
   32..767 of the stream under key i with the all-zero nonce, key i + 1 bytes
   0..31 of it.  Writes count outputs from key to out, out + 736, ...; when
   tail is not null, one more to tail; the key after the last output to newkey,
   which may be key's buffer.  out and tail must not overlap key. */
extern void crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain(unsigned char *out, unsigned long long count, unsigned char *tail, unsigned char *newkey, const unsigned char *key);
/* Its two paths, as for the stream. */
extern void crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain_aesni(unsigned char *out, unsigned long long count, unsigned char *tail, unsigned char *newkey, const unsigned char *key);
extern void crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain_vaes(unsigned char *out, unsigned long long count, unsigned char *tail, unsigned char *newkey, const unsigned char *key);

#ifdef __cplusplus
}
#endif

#endif
