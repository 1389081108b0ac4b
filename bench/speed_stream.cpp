// The stream ciphers at 64 bytes, 1 KiB and 64 KiB: one whole call with
// key and nonce setup each time (the crypto_stream XOR function; for
// Salsa20/12, which has none, its ECRYPT setup and encryption), beside
// Crypto++'s Salsa20 (20 and 12 rounds) and ChaCha (8-byte IV) and
// OpenSSL's ChaCha20, each doing the same work; and the keystream forms
// and the ChaCha20 generator alone.
#include <openssl/evp.h>
#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/chacha.h>
#include <cryptopp/salsa.h>

#include <string>

#include "crypto_rng.h"
#include "crypto_stream.h"
#include "speed.h"

namespace {

// Times stream ciphers over three message lengths, each row doing key setup, nonce setup and the
// whole message in one call. All rows share one message, key and nonce and write to output. In the
// first loop each cipher's row is followed by its peers, tied to it by the row's name; the second
// loop times the keystream functions, which take no message, and the generator comes last.
alignas(32) unsigned char message[65536], output[65536];
const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const unsigned char nonce[8] = {7, 6, 5, 4, 3, 2, 1, 0};

const size_t kLengths[] = {64, 1024, 65536};

// A template because the Salsa20 and ChaCha objects have different types but the same calls.
// Setting the key and IV each time also restarts the keystream; without that, a call would carry
// on where the previous one stopped.
template <class Encryption>
void cryptopp_xor(Encryption &e, int rounds, size_t n) {
  e.SetKey(key, 32,
           CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), rounds)(CryptoPP::Name::IV(),
                                                                      CryptoPP::ConstByteArrayParameter(nonce, 8)));
  e.ProcessData(output, message, n);
}

}  // namespace

SPEED_GROUP(stream) {
  for (size_t i = 0; i < sizeof message; ++i) message[i] = static_cast<unsigned char>(i * 29 + 3);
  // These objects are static, so the lambdas below use them while capturing only n, and creating
  // them stays outside the timed calls.
  static CryptoPP::Salsa20::Encryption cryptopp_salsa;
  static CryptoPP::ChaCha::Encryption cryptopp_chacha;
  static EVP_CIPHER_CTX *openssl = EVP_CIPHER_CTX_new();

  for (size_t n : kLengths) {
    const std::string len = " " + std::to_string(n);
    const double bytes = double(n);

    const std::string salsa = "crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex_xor" + len;
    s.measure(salsa, [n] {
      crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex_xor(output, message, n, nonce, key);
      speed::keep(output[0]);
    }, bytes);
    s.peer("Crypto++ Salsa20" + len, salsa, [n] {
      cryptopp_xor(cryptopp_salsa, 20, n);
      speed::keep(output[0]);
    }, bytes);

    const std::string salsa12 = "crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex_ECRYPT" + len;
    s.measure(salsa12, [n] {
      crypto_stream_ECRYPT_ctx x;
      // The last two arguments are sizes in bits: 256 for the 32-byte key and 64 for the 8-byte
      // nonce.
      crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex_ECRYPT_keysetup(&x, key, 256, 64);
      crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex_ECRYPT_ivsetup(&x, nonce);
      crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex_ECRYPT_encrypt_bytes(&x, message, output,
                                                                                       uint32_t(n));
      speed::keep(output[0]);
    }, bytes);
    s.peer("Crypto++ Salsa20/12" + len, salsa12, [n] {
      // This is the same object the 20-round row uses. The round count is passed with the key on
      // each call, so neither row depends on what the other left set.
      cryptopp_xor(cryptopp_salsa, 12, n);
      speed::keep(output[0]);
    }, bytes);

    const std::string chacha = "crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex_xor" + len;
    s.measure(chacha, [n] {
      crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex_xor(output, message, n, nonce, key);
      speed::keep(output[0]);
    }, bytes);
    s.peer("Crypto++ ChaCha20" + len, chacha, [n] {
      cryptopp_xor(cryptopp_chacha, 20, n);
      speed::keep(output[0]);
    }, bytes);
    // OpenSSL's 16-byte IV: the 64-bit counter (0) and then the 8-byte nonce.
    s.peer("OpenSSL EVP_chacha20" + len, chacha, [n] {
      unsigned char iv[16] = {0};
      // Bytes 0 to 7 stay zero and the nonce fills 8 to 15, so iv[8] is 7 and iv[14] is 1.
      for (int i = 0; i < 8; ++i) iv[8 + i] = nonce[i];
      int len_out = 0;
      EVP_EncryptInit_ex(openssl, EVP_chacha20(), nullptr, key, iv);
      // A stream cipher holds back no partial block, so this one call writes all n bytes and no
      // final call is needed.
      EVP_EncryptUpdate(openssl, output, &len_out, message, int(n));
      speed::keep(output[0]);
    }, bytes);
  }

  for (size_t n : kLengths) {
    const std::string len = " " + std::to_string(n);
    s.measure("crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex" + len, [n] {
      crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex(output, n, nonce, key);
      speed::keep(output[0]);
    }, double(n));
    s.measure("crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex" + len, [n] {
      crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex(output, n, nonce, key);
      speed::keep(output[0]);
    }, double(n));
  }

  s.measure("crypto_rng_chacha20_ref_constbranchindex (736 bytes)", [] {
    static unsigned char state[32];
    // state starts as zeros and is passed twice, as the second and as the third argument. Being
    // static, it keeps whatever a call leaves in it for the next one.
    crypto_rng_chacha20_ref_constbranchindex(output, state, state);
    speed::keep(output[0]);
  }, 736);
}
