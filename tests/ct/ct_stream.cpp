// The stream ciphers and the ChaCha20 generator with secret keys and
// messages (lengths, IVs and counters are public): every path of the
// schedule, in one call of 512 + 256 + 3*64 + 10 bytes and across chunks.
#include <cstdint>

#include "crypto_rng.h"
#include "crypto_stream.h"
#include "ct/ct.h"

namespace {

// 970 bytes take the 8-block, 4-block, single-block and tail paths once each.
constexpr uint32_t kAllPaths = 512 + 256 + 3 * 64 + 10;

// Runs one cipher through init, key setup, IV setup and then three calls on the same context, once
// for each key size. The context is declared inside the loop, so each size starts from its own
// setup, and both sizes are handed the same 32-byte secret buffer. Decryption gets the secret m
// too, not the ciphertext: nothing compares the results, the calls only have to run on secret
// input. Each call overwrites c, so c is declassified after every one of them.
#define CT_ECRYPT(prefix)                                                        \
  do {                                                                           \
    auto key = ct::secret_bytes(32);                                             \
    auto m = ct::secret_bytes(kAllPaths);                                        \
    unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};                              \
    unsigned char c[kAllPaths];                                                  \
    for (uint32_t kbits : {256u, 128u}) {                                        \
      crypto_stream_ECRYPT_ctx x;                                                \
      prefix##_ECRYPT_init();                                                    \
      prefix##_ECRYPT_keysetup(&x, key.data(), kbits, 64);                       \
      prefix##_ECRYPT_ivsetup(&x, iv);                                           \
      prefix##_ECRYPT_encrypt_bytes(&x, m.data(), c, kAllPaths);                 \
      ct::declassify(c, sizeof c);                                               \
      prefix##_ECRYPT_decrypt_bytes(&x, m.data(), c, kAllPaths);                 \
      ct::declassify(c, sizeof c);                                               \
      prefix##_ECRYPT_keystream_bytes(&x, c, kAllPaths);                         \
      ct::declassify(c, sizeof c);                                               \
    }                                                                            \
  } while (0)

// The one-shot functions take the nonce and key directly and cover 65536 + 970 = 66506 bytes,
// which leaves all the short paths to run after the first 65536. The packet functions need a
// context with its key set, but no separate IV setup, because they are given n themselves. They
// write just the first 970 bytes of c, hence the shorter declassify. c is static to keep the large
// buffer off the stack.
#define CT_STREAM(prefix)                                                                          \
  do {                                                                                             \
    auto key = ct::secret_bytes(32);                                                               \
    auto m = ct::secret_bytes(65536 + kAllPaths);                                                  \
    unsigned char n[8] = {8, 7, 6, 5, 4, 3, 2, 1};                                                 \
    static unsigned char c[65536 + kAllPaths];                                                     \
    prefix(c, sizeof c, n, key.data());                                                            \
    ct::declassify(c, sizeof c);                                                                   \
    prefix##_xor(c, m.data(), sizeof c, n, key.data());                                            \
    ct::declassify(c, sizeof c);                                                                   \
    crypto_stream_ECRYPT_ctx x;                                                                    \
    prefix##_ECRYPT_keysetup(&x, key.data(), 256, 64);                                             \
    prefix##_ECRYPT_encrypt_packet(&x, n, m.data(), c, kAllPaths);                                 \
    ct::declassify(c, kAllPaths);                                                                  \
    prefix##_ECRYPT_decrypt_packet(&x, n, m.data(), c, kAllPaths);                                 \
    ct::declassify(c, kAllPaths);                                                                  \
  } while (0)

}  // namespace

CT_CASE(chacha20_ecrypt) { CT_ECRYPT(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex); }
// The argument is a function name in its own right here, called as prefix(...), and also the stem
// onto which _xor and the _ECRYPT_ names are pasted.
CT_CASE(chacha20_stream) { CT_STREAM(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex); }

CT_CASE(chacha20_rng) {
  auto key = ct::secret_bytes(32);
  unsigned char out[736];
  // The key buffer is passed twice, as the second and the third argument, so the generator runs
  // with both on the same 32 bytes.
  crypto_rng_chacha20_ref_constbranchindex(out, key.data(), key.data());
  ct::declassify(out, sizeof out);
  // The key buffer was an argument beside out, so its secret marking is lifted as well.
  ct::declassify(key.data(), key.size());
}
