// Salsa20, Salsa20/12 and ChaCha20 through the ECRYPT functions and the
// crypto_stream layer, with arbitrary keys (256- or 128-bit), IVs, starting
// counters, lengths and sequences of calls on one context, against
// Crypto++ (and the scalar model where the counter lies beyond what
// Crypto++ can seek to).  After every call the context's counter has
// advanced by the blocks started and nothing else in it has changed.
//
// Input: a cipher byte (cipher, key size, whether a counter follows), the
// key (32), the IV (8), the starting counter (8, when flagged), then up to
// eight calls of three bytes each: what (encrypt, decrypt, keystream, new
// IV, packet encryption or decryption, crypto_stream keystream or XOR), in
// place or not, the output's misalignment, and a 16-bit length, to which
// the crypto_stream calls add a multiple of 65536.
#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/chacha.h>
#include <cryptopp/salsa.h>

#include <array>

#include "crypto_stream.h"
#include "fuzz.h"
#include "reference/stream.h"

namespace {

using Ctx = crypto_stream_ECRYPT_ctx;
using reference::Cipher;
using Bytes = std::vector<uint8_t>;

struct Functions {
  Cipher cipher;
  void (*keysetup)(Ctx *, const uint8_t *, uint32_t, uint32_t);
  void (*ivsetup)(Ctx *, const uint8_t *);
  void (*encrypt)(Ctx *, const uint8_t *, uint8_t *, uint32_t);
  void (*decrypt)(Ctx *, const uint8_t *, uint8_t *, uint32_t);
  void (*keystream)(Ctx *, uint8_t *, uint32_t);
  // Packets and crypto_stream: null for Salsa20/12, which has neither.
  void (*encrypt_packet)(Ctx *, const uint8_t *, const uint8_t *, uint8_t *, uint32_t);
  void (*decrypt_packet)(Ctx *, const uint8_t *, const uint8_t *, uint8_t *, uint32_t);
  int (*stream)(unsigned char *, unsigned long long, const unsigned char *, const unsigned char *);
  int (*stream_xor)(unsigned char *, const unsigned char *, unsigned long long, const unsigned char *,
                    const unsigned char *);
  int counter_low, counter_high;  // context words of the block counter
};

#define ECRYPT(prefix) \
  prefix##_ECRYPT_keysetup, prefix##_ECRYPT_ivsetup, prefix##_ECRYPT_encrypt_bytes, prefix##_ECRYPT_decrypt_bytes, \
      prefix##_ECRYPT_keystream_bytes
#define LAYER(prefix) prefix##_ECRYPT_encrypt_packet, prefix##_ECRYPT_decrypt_packet, prefix, prefix##_xor

const Functions kFunctions[] = {
    {Cipher::chacha20, ECRYPT(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex),
     LAYER(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex), 12, 13},
    {Cipher::salsa20, ECRYPT(crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex),
     LAYER(crypto_stream_salsa20_tamrik_amd64_xmm6int_constbranchindex), 8, 13},
    {Cipher::salsa2012, ECRYPT(crypto_stream_salsa2012_tamrik_amd64_xmm6int_constbranchindex), nullptr, nullptr,
     nullptr, nullptr, 8, 13},
};

uint64_t counter_of(const Functions &f, const Ctx &x) {
  return uint64_t(x.input[f.counter_low]) | uint64_t(x.input[f.counter_high]) << 32;
}

// n bytes of keystream from block `first`: Crypto++ while its byte position
// fits in 64 bits, the scalar model beyond.
Bytes expected_keystream(Cipher cipher, const uint8_t *key, int key_bytes, const uint8_t *iv, uint64_t first, size_t n) {
  const uint64_t blocks = (n + 63) / 64;
  if (first >= (uint64_t(1) << 58) - blocks) return reference::keystream(cipher, key, key_bytes, iv, first, n);
  Bytes out(n, 0);
  const auto params = CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), cipher == Cipher::salsa2012 ? 12 : 20)(
      CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv, 8));
  auto run = [&](auto &&e) {
    e.SetKey(key, size_t(key_bytes), params);
    e.Seek(first * 64);
    if (n) e.ProcessData(out.data(), out.data(), n);
  };
  if (cipher == Cipher::chacha20)
    run(CryptoPP::ChaCha::Encryption());
  else
    run(CryptoPP::Salsa20::Encryption());
  return out;
}

Bytes xored(Bytes a, const Bytes &b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

}  // namespace

FUZZ_TARGET {
  fuzz::Reader in(data, size);
  const uint8_t head = in.integer<uint8_t>();
  const Functions &f = kFunctions[(head & 3) % 3];
  const uint32_t kbits = head & 4 ? 128 : 256;
  const int key_bytes = kbits == 256 ? 32 : 16;
  uint8_t key[32], iv[8];
  in.bytes(key, sizeof key);
  in.bytes(iv, sizeof iv);
  const uint64_t start = head & 8 ? in.integer<uint64_t>() : 0;

  Ctx x;
  std::memset(&x, 0x5c, sizeof x);
  f.keysetup(&x, key, kbits, 64);
  f.ivsetup(&x, iv);
  FUZZ_CHECK(counter_of(f, x) == 0);
  x.input[f.counter_low] = uint32_t(start);
  x.input[f.counter_high] = uint32_t(start >> 32);
  uint64_t counter = start;

  for (int call = 0; call < 8 && in.left() >= 3; ++call) {
    const uint8_t op = in.integer<uint8_t>();
    size_t n = in.integer<uint16_t>();
    int what = op & 7;
    if (!f.stream && what >= 4) what &= 3;  // Salsa20/12: ECRYPT calls only
    const bool in_place = op & 8;
    const size_t skew = (op >> 4) & 3;
    if (what >= 6) n += size_t((op >> 6) & 3) * 65536;

    if (what == 3) {  // a new IV: the stream restarts at block 0
      in.bytes(iv, sizeof iv);
      f.ivsetup(&x, iv);
      counter = 0;
      FUZZ_CHECK(counter_of(f, x) == 0);
      continue;
    }

    // The message, and the output at the given misalignment; each buffer
    // exactly as long as the call, so that any access past it is seen.
    const Bytes message = fuzz::tiled(Bytes(data, data + size), n);
    Bytes buffer(skew + n, 0xa5);
    uint8_t *out = buffer.data() + skew;
    Bytes source = message;
    const uint8_t *src = source.data();
    if (in_place) {
      if (n) std::memcpy(out, message.data(), n);
      src = out;
    }
    const Ctx before = x;

    Bytes expected;
    if (what <= 2 || what == 4 || what == 5) {
      if (what == 4 || what == 5) counter = 0;  // the packet functions set the IV first
      expected = expected_keystream(f.cipher, key, key_bytes, iv, counter, n);
      if (what != 2) expected = xored(expected, message);
      switch (what) {
        case 0: f.encrypt(&x, src, out, uint32_t(n)); break;
        case 1: f.decrypt(&x, src, out, uint32_t(n)); break;
        case 2: f.keystream(&x, out, uint32_t(n)); break;
        case 4: f.encrypt_packet(&x, iv, src, out, uint32_t(n)); break;
        case 5: f.decrypt_packet(&x, iv, src, out, uint32_t(n)); break;
      }
      counter += (n + 63) / 64;
      FUZZ_CHECK(counter_of(f, x) == counter);
      Ctx rest = x;
      rest.input[f.counter_low] = before.input[f.counter_low];
      rest.input[f.counter_high] = before.input[f.counter_high];
      FUZZ_CHECK(std::memcmp(&rest, &before, sizeof rest) == 0);
    } else {
      // crypto_stream: a 256-bit key and the IV as its nonce, from block 0,
      // whatever the context holds.
      expected = expected_keystream(f.cipher, key, 32, iv, 0, n);
      if (what == 6) {
        FUZZ_CHECK(f.stream(out, n, iv, key) == 0);
      } else {
        expected = xored(expected, message);
        FUZZ_CHECK(f.stream_xor(out, src, n, iv, key) == 0);
      }
      FUZZ_CHECK(std::memcmp(&x, &before, sizeof x) == 0);
    }
    FUZZ_CHECK(fuzz::equal(out, expected.data(), n));
    for (size_t i = 0; i < skew; ++i) FUZZ_CHECK(buffer[i] == 0xa5);
  }
  return 0;
}
