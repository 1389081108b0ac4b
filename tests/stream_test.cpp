// Salsa20, Salsa20/12 and ChaCha20: the ECRYPT functions against published
// vectors, Crypto++ and OpenSSL and the scalar models of tests/reference,
// with the counter carried across every path; the crypto_stream layer with
// its chunking and packets; the ChaCha20 generator.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/chacha.h>
#include <cryptopp/salsa.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_rng.h"
#include "crypto_stream.h"
#include "reference/stream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Ctx = crypto_stream_ECRYPT_ctx;
using reference::Cipher;

Bytes random_bytes(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes v(n);
  for (auto &b : v) b = static_cast<unsigned char>(rng());
  return v;
}

Bytes from_hex(const std::string &h) {
  Bytes v;
  for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}

Bytes prefix(const Bytes &v, size_t n) { return Bytes(v.begin(), v.begin() + n); }

// The six ECRYPT functions of one cipher, and the context words of its
// block counter.
struct Ecrypt {
  const char *name;
  Cipher cipher;
  void (*init)();
  void (*keysetup)(Ctx *, const uint8_t *, uint32_t, uint32_t);
  void (*ivsetup)(Ctx *, const uint8_t *);
  void (*encrypt)(Ctx *, const uint8_t *, uint8_t *, uint32_t);
  void (*decrypt)(Ctx *, const uint8_t *, uint8_t *, uint32_t);
  void (*keystream)(Ctx *, uint8_t *, uint32_t);
  int counter_low, counter_high;
};

#define ECRYPT_FUNCTIONS(prefix)                                                                 \
  prefix##_ECRYPT_init, prefix##_ECRYPT_keysetup, prefix##_ECRYPT_ivsetup, prefix##_ECRYPT_encrypt_bytes, \
      prefix##_ECRYPT_decrypt_bytes, prefix##_ECRYPT_keystream_bytes

const Ecrypt kCiphers[] = {
    {"chacha20", Cipher::chacha20, ECRYPT_FUNCTIONS(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex), 12, 13},
};

void PrintTo(const Ecrypt &e, std::ostream *os) { *os << e.name; }

uint64_t counter_of(const Ecrypt &e, const Ctx &x) {
  return uint64_t(x.input[e.counter_low]) | uint64_t(x.input[e.counter_high]) << 32;
}

void set_counter(const Ecrypt &e, Ctx &x, uint64_t c) {
  x.input[e.counter_low] = uint32_t(c);
  x.input[e.counter_high] = uint32_t(c >> 32);
}

Ctx context(const Ecrypt &e, const unsigned char *key, const unsigned char *iv, uint32_t kbits = 256, uint64_t c = 0) {
  Ctx x;
  std::memset(&x, 0x5c, sizeof x);
  e.init();
  e.keysetup(&x, key, kbits, 64);
  e.ivsetup(&x, iv);
  set_counter(e, x, c);
  return x;
}

// Crypto++ as the oracle: Salsa20 with its rounds parameter, ChaCha with
// the 8-byte IV and 64-bit block counter; Seek addresses the block counter
// in bytes.
Bytes cryptopp_xor(Cipher cipher, const unsigned char *key, size_t key_bytes, const unsigned char *iv, uint64_t counter,
                   const Bytes &in) {
  Bytes out(in.size());
  const auto params = CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), cipher == Cipher::salsa2012 ? 12 : 20)(
      CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv, 8));
  auto run = [&](auto &&enc) {
    enc.SetKey(key, key_bytes, params);
    enc.Seek(counter * 64);
    if (!in.empty()) enc.ProcessData(out.data(), in.data(), in.size());
  };
  if (cipher == Cipher::chacha20)
    run(CryptoPP::ChaCha::Encryption());
  else
    run(CryptoPP::Salsa20::Encryption());
  return out;
}

// OpenSSL's EVP_chacha20 takes a 16-byte IV: a 32-bit little-endian block
// counter and a 12-byte nonce, laid over state words 12..15.  Our words 12
// and 13 are the 64-bit counter and 14, 15 the IV, so the 16 bytes are the
// counter as 8 little-endian bytes followed by the IV.
Bytes openssl_chacha20_xor(const unsigned char *key, const unsigned char *iv, uint64_t counter, const Bytes &in) {
  unsigned char openssl_iv[16];
  for (int i = 0; i < 8; ++i) openssl_iv[i] = static_cast<unsigned char>(counter >> (8 * i));
  std::memcpy(openssl_iv + 8, iv, 8);
  Bytes out(in.size() + 16);
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(c, EVP_chacha20(), nullptr, key, openssl_iv), 1);
  EXPECT_EQ(EVP_EncryptUpdate(c, out.data(), &len, in.data(), int(in.size())), 1);
  total = len;
  EXPECT_EQ(EVP_EncryptFinal_ex(c, out.data() + total, &len), 1);
  total += len;
  EVP_CIPHER_CTX_free(c);
  out.resize(total);
  return out;
}

class EcryptTest : public ::testing::TestWithParam<Ecrypt> {
 protected:
  const Ecrypt &e = GetParam();
  const Bytes key = random_bytes(32, 1);
  const Bytes iv = random_bytes(8, 2);

  Bytes reference(uint64_t first, size_t n, int key_bytes = 32) const {
    return reference::keystream(e.cipher, key.data(), key_bytes, iv.data(), first, n);
  }
  Bytes encrypt(Ctx &x, const Bytes &in) const {
    Bytes out(in.size());
    e.encrypt(&x, in.data(), out.data(), uint32_t(in.size()));
    return out;
  }
};

// Lengths around every threshold of the schedule (64, 256, 512), every
// length 0..1100 and beyond one 16-bit chunk, in one call from block 0.
TEST_P(EcryptTest, AgreesWithCryptoPPOverLengths) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  for (size_t n : {65535, 65536, 65537, 131073}) lengths.push_back(n);
  std::mt19937_64 rng(3);
  for (int i = 0; i < 24; ++i) lengths.push_back(rng() % 300000);
  const Bytes input = random_bytes(300000, 4);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    Bytes in = prefix(input, n);
    Ctx x = context(e, key.data(), iv.data());
    ASSERT_EQ(encrypt(x, in), cryptopp_xor(e.cipher, key.data(), 32, iv.data(), 0, in));
    ASSERT_EQ(counter_of(e, x), (n + 63) / 64);
  }
}

// Each count gives the prefix of one keystream, writes nothing past it, and
// leaves the counter at the number of blocks started; 0 changes nothing.
TEST_P(EcryptTest, CountsGivePrefixesAndAdvanceTheCounter) {
  const uint64_t start = 0x123456789abull;
  const Bytes expect = reference(start, 2048);
  for (uint32_t n : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 192u, 255u, 256u, 257u, 320u, 511u, 512u, 513u, 767u, 768u,
                     1000u, 1023u, 1024u, 1024u + 256 + 192 + 63}) {
    SCOPED_TRACE(n);
    for (bool keystream : {false, true}) {
      Ctx x = context(e, key.data(), iv.data(), 256, start);
      Bytes out(2048, 0xa5);
      if (keystream)
        e.keystream(&x, out.data(), n);
      else {
        Bytes zeros(2048, 0);
        e.encrypt(&x, zeros.data(), out.data(), n);
      }
      ASSERT_EQ(prefix(out, n), prefix(expect, n));
      ASSERT_TRUE(std::all_of(out.begin() + n, out.end(), [](unsigned char b) { return b == 0xa5; }));
      ASSERT_EQ(counter_of(e, x), start + (n + 63) / 64);
    }
  }
}

// A counter just below a multiple of 2^32 carries into the high word in
// every path: 8 blocks (512), 4 blocks (256), single blocks (64), the tail
// (10), and all of them in one call (906); also the wrap of the whole
// 64-bit counter.
TEST_P(EcryptTest, CounterCarriesIntoTheHighWordInEveryPath) {
  std::vector<uint64_t> starts;
  for (uint64_t below = 1; below <= 9; ++below) starts.push_back((1ull << 32) - below);
  starts.push_back((7ull << 32) - 3);
  starts.push_back(~0ull - 2);
  const Bytes input = random_bytes(906, 5);
  for (uint64_t start : starts) {
    for (uint32_t n : {512u, 256u, 64u, 10u, 906u, 512u + 256u}) {
      SCOPED_TRACE(testing::Message() << std::hex << start << " " << std::dec << n);
      Ctx x = context(e, key.data(), iv.data(), 256, start);
      Bytes in = prefix(input, n), expect = reference(start, n);
      for (size_t i = 0; i < n; ++i) expect[i] ^= in[i];
      ASSERT_EQ(encrypt(x, in), expect);
      ASSERT_EQ(counter_of(e, x), start + (n + 63) / 64);
    }
  }
  // The same carry seen by Crypto++, which seeks by a 64-bit byte offset.
  Ctx x = context(e, key.data(), iv.data(), 256, (1ull << 32) - 3);
  Bytes in = prefix(input, 906);
  EXPECT_EQ(encrypt(x, in), cryptopp_xor(e.cipher, key.data(), 32, iv.data(), (1ull << 32) - 3, in));
}

// Any key size but 256 bits selects the 16-byte key: bytes 16..31 are never read.
TEST_P(EcryptTest, OtherKeySizesTakeSixteenBytes) {
  Bytes other = key;
  for (int i = 16; i < 32; ++i) other[i] ^= 0xff;
  const Bytes in = random_bytes(1000, 6);
  for (uint32_t kbits : {128u, 0u, 80u, 255u, 257u}) {
    SCOPED_TRACE(kbits);
    Ctx x = context(e, key.data(), iv.data(), kbits), y = context(e, other.data(), iv.data(), kbits);
    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0);
    Bytes expect = reference(0, in.size(), 16);
    for (size_t i = 0; i < in.size(); ++i) expect[i] ^= in[i];
    ASSERT_EQ(encrypt(x, in), expect);
  }
  Ctx x = context(e, key.data(), iv.data(), 128);
  EXPECT_EQ(encrypt(x, in), cryptopp_xor(e.cipher, key.data(), 16, iv.data(), 0, in));
}

// A partial block consumes its whole counter value.
TEST_P(EcryptTest, PartialBlockConsumesACounterValue) {
  Ctx x = context(e, key.data(), iv.data());
  Bytes first(10), second(10);
  e.keystream(&x, first.data(), 10);
  e.keystream(&x, second.data(), 10);
  EXPECT_EQ(first, prefix(reference(0, 64), 10));
  EXPECT_EQ(second, prefix(reference(1, 64), 10));
}

// Calls whose lengths are whole blocks continue the stream exactly; the
// output may be the input (in place); decryption with a fresh context
// restores the plaintext.
TEST_P(EcryptTest, ContinuedCallsInPlaceAndDecryption) {
  const Bytes plain = random_bytes(64 + 512 + 192 + 1024 + 320 + 37, 7);
  Ctx one = context(e, key.data(), iv.data());
  const Bytes whole = encrypt(one, plain);
  Ctx x = context(e, key.data(), iv.data());
  Bytes buffer = plain;
  size_t at = 0;
  for (uint32_t n : {64u, 512u, 192u, 1024u, 320u, 37u}) {
    e.encrypt(&x, buffer.data() + at, buffer.data() + at, n);
    at += n;
  }
  ASSERT_EQ(at, plain.size());
  EXPECT_EQ(buffer, whole);
  Ctx d = context(e, key.data(), iv.data());
  e.decrypt(&d, buffer.data(), buffer.data(), uint32_t(buffer.size()));
  EXPECT_EQ(buffer, plain);
}

// ivsetup restarts the stream at block 0 under the same key.
TEST_P(EcryptTest, IvSetupRestartsTheStream) {
  Ctx x = context(e, key.data(), iv.data(), 256, 77);
  Bytes skipped(100);
  e.keystream(&x, skipped.data(), 100);
  e.ivsetup(&x, iv.data());
  EXPECT_EQ(counter_of(e, x), 0u);
  Bytes out(300);
  e.keystream(&x, out.data(), 300);
  EXPECT_EQ(out, reference(0, 300));
}

INSTANTIATE_TEST_SUITE_P(Ciphers, EcryptTest, ::testing::ValuesIn(kCiphers),
                         [](const auto &info) { return std::string(info.param.name); });

// The 64-bit-nonce form of ChaCha20: the all-zero key and IV (blocks 0 and
// 1), and the block function example with key 00..1f, whose 96-bit nonce
// 00000009 0000004a 00000000 and counter 1 are, in this form, the counter
// 0x09000000'00000001 and the IV 0000004a 00000000.
TEST(ChaCha20, PublishedVectors) {
  const auto &e = kCiphers[0];
  const struct {
    Bytes key, iv;
    uint64_t counter;
    const char *block;
  } cases[] = {
      {Bytes(32, 0), Bytes(8, 0), 0,
       "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
      {Bytes(32, 0), Bytes(8, 0), 1,
       "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed29b721769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
      {from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), from_hex("0000004a00000000"),
       0x0900000000000001ull,
       "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
  };
  for (const auto &c : cases) {
    Ctx x = context(e, c.key.data(), c.iv.data(), 256, c.counter);
    Bytes out(64);
    e.keystream(&x, out.data(), 64);
    EXPECT_EQ(out, from_hex(c.block));
    const auto model = reference::stream_block(Cipher::chacha20, c.key.data(), 32, c.iv.data(), c.counter);
    EXPECT_EQ(Bytes(model.begin(), model.end()), from_hex(c.block));
  }
}

// The context after key and IV setup, word by word: constants, key, the
// counter at 0, the IV.
TEST(ChaCha20, ContextLayout) {
  const auto &e = kCiphers[0];
  Bytes key(32), iv(8);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i + 1);
  for (int i = 0; i < 8; ++i) iv[i] = static_cast<unsigned char>(0xa1 + i);
  Ctx x;
  std::memset(&x, 0xee, sizeof x);
  e.keysetup(&x, key.data(), 256, 64);
  for (int w = 12; w < 16; ++w) EXPECT_EQ(x.input[w], 0xeeeeeeeeu) << "keysetup leaves word " << w;
  e.ivsetup(&x, iv.data());
  const uint32_t expect256[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x04030201, 0x08070605,
                                  0x0c0b0a09, 0x100f0e0d, 0x14131211, 0x18171615, 0x1c1b1a19, 0x201f1e1d,
                                  0,          0,          0xa4a3a2a1, 0xa8a7a6a5};
  for (int w = 0; w < 16; ++w) EXPECT_EQ(x.input[w], expect256[w]) << "word " << w;
  e.keysetup(&x, key.data(), 128, 64);
  const uint32_t expect128[12] = {0x61707865, 0x3120646e, 0x79622d36, 0x6b206574, 0x04030201, 0x08070605,
                                  0x0c0b0a09, 0x100f0e0d, 0x04030201, 0x08070605, 0x0c0b0a09, 0x100f0e0d};
  for (int w = 0; w < 12; ++w) EXPECT_EQ(x.input[w], expect128[w]) << "word " << w;
}

// OpenSSL's ChaCha20 with the counter and IV mapped as described at
// openssl_chacha20_xor, from block 0 and from a counter whose high word is
// in use.
TEST(ChaCha20, AgreesWithOpenSSL) {
  const auto &e = kCiphers[0];
  const Bytes key = random_bytes(32, 8), iv = random_bytes(8, 9), input = random_bytes(140000, 10);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1100; n += 7) lengths.push_back(n);
  for (size_t n : {65535, 65536, 65537, 131073}) lengths.push_back(n);
  for (uint64_t start : {0ull, 0x0000000500000007ull}) {
    for (size_t n : lengths) {
      SCOPED_TRACE(testing::Message() << start << " " << n);
      Bytes in = prefix(input, n), out(n);
      Ctx x = context(e, key.data(), iv.data(), 256, start);
      e.encrypt(&x, in.data(), out.data(), uint32_t(n));
      ASSERT_EQ(out, openssl_chacha20_xor(key.data(), iv.data(), start, in));
    }
  }
}

// The crypto_stream layer of a cipher.
struct StreamLayer {
  const char *name;
  Cipher cipher;
  int (*stream)(unsigned char *, unsigned long long, const unsigned char *, const unsigned char *);
  int (*stream_xor)(unsigned char *, const unsigned char *, unsigned long long, const unsigned char *,
                    const unsigned char *);
  void (*encrypt_packet)(Ctx *, const uint8_t *, const uint8_t *, uint8_t *, uint32_t);
  void (*decrypt_packet)(Ctx *, const uint8_t *, const uint8_t *, uint8_t *, uint32_t);
  const Ecrypt *ecrypt;
};

#define STREAM_FUNCTIONS(prefix) prefix, prefix##_xor, prefix##_ECRYPT_encrypt_packet, prefix##_ECRYPT_decrypt_packet

const StreamLayer kLayers[] = {
    {"chacha20", Cipher::chacha20, STREAM_FUNCTIONS(crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex),
     &kCiphers[0]},
};

void PrintTo(const StreamLayer &s, std::ostream *os) { *os << s.name; }

class StreamLayerTest : public ::testing::TestWithParam<StreamLayer> {
 protected:
  const StreamLayer &s = GetParam();
  const Bytes key = random_bytes(32, 11);
  const Bytes nonce = random_bytes(8, 12);
};

// Lengths 0, within one chunk and across the 65536-byte chunks: the
// keystream of one pass (the byte at 65536 is byte 0 of block 1024), equal
// to the XOR form over zeros, the same on every call; nothing written past
// the length.
TEST_P(StreamLayerTest, ChunkingIsInvisible) {
  const Bytes expect = reference::keystream(s.cipher, key.data(), 32, nonce.data(), 0, 131073 + 64);
  ASSERT_EQ(expect[65536], reference::stream_block(s.cipher, key.data(), 32, nonce.data(), 1024)[0]);
  const Bytes zeros(131073 + 64, 0);
  for (size_t n : {0, 1, 777, 65535, 65536, 65537, 131072, 131073}) {
    SCOPED_TRACE(n);
    for (int repeat = 0; repeat < 2; ++repeat) {
      Bytes out(n + 64, 0x3c), xored(n + 64, 0x3c);
      ASSERT_EQ(s.stream(out.data(), n, nonce.data(), key.data()), 0);
      ASSERT_EQ(s.stream_xor(xored.data(), zeros.data(), n, nonce.data(), key.data()), 0);
      ASSERT_EQ(prefix(out, n), prefix(expect, n));
      ASSERT_EQ(xored, out);
      ASSERT_TRUE(std::all_of(out.begin() + n, out.end(), [](unsigned char b) { return b == 0x3c; }));
    }
  }
}

// XOR in place equals XOR into a separate buffer, and agrees with Crypto++
// over every length 0..1100 and a sample of long ones.
TEST_P(StreamLayerTest, XorAgreesWithCryptoPPAndInPlace) {
  const Bytes input = random_bytes(300000, 13);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  std::mt19937_64 rng(14);
  for (int i = 0; i < 12; ++i) lengths.push_back(rng() % 300000);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    Bytes in = prefix(input, n), out(n), inplace = in;
    ASSERT_EQ(s.stream_xor(out.data(), in.data(), n, nonce.data(), key.data()), 0);
    ASSERT_EQ(s.stream_xor(inplace.data(), inplace.data(), n, nonce.data(), key.data()), 0);
    ASSERT_EQ(out, cryptopp_xor(s.cipher, key.data(), 32, nonce.data(), 0, in));
    ASSERT_EQ(inplace, out);
  }
}

// A packet sets the IV, restarting at block 0 whatever the counter was, and
// encrypts; decrypting the packet with the same context gives it back.
TEST_P(StreamLayerTest, PacketsRestartAtBlockZero) {
  const Ecrypt &e = *s.ecrypt;
  const Bytes plain = random_bytes(1500, 15);
  Ctx x = context(e, key.data(), random_bytes(8, 16).data(), 256, 12345);
  Bytes c(plain.size()), back(plain.size()), expect(plain.size());
  s.encrypt_packet(&x, nonce.data(), plain.data(), c.data(), uint32_t(plain.size()));
  s.stream_xor(expect.data(), plain.data(), plain.size(), nonce.data(), key.data());
  EXPECT_EQ(c, expect);
  s.decrypt_packet(&x, nonce.data(), c.data(), back.data(), uint32_t(c.size()));
  EXPECT_EQ(back, plain);
  EXPECT_EQ(counter_of(e, x), (plain.size() + 63) / 64);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, StreamLayerTest, ::testing::ValuesIn(kLayers),
                         [](const auto &info) { return std::string(info.param.name); });

// The generator's fixed nonce.
const unsigned char kChaChaRngNonce[8] = {'c', 'h', 'a', 'c', 'h', 'a', 'r', 'g'};

// The new key is bytes 0..31 and the output bytes 32..767 of the ChaCha20
// stream of the key under the fixed nonce; the same key gives the same
// result; key and new key may share a buffer.
TEST(ChaCha20Generator, DrawsFromTheStreamUnderItsNonce) {
  const Bytes key = random_bytes(32, 17);
  Bytes stream(768);
  crypto_stream_chacha20_tamrik_amd64_avx2_constbranchindex(stream.data(), stream.size(), kChaChaRngNonce, key.data());
  Bytes out(736), next(32);
  ASSERT_EQ(crypto_rng_chacha20_ref_constbranchindex(out.data(), next.data(), key.data()), 0);
  EXPECT_EQ(next, prefix(stream, 32));
  EXPECT_EQ(out, Bytes(stream.begin() + 32, stream.end()));
  EXPECT_EQ(stream, cryptopp_xor(Cipher::chacha20, key.data(), 32, kChaChaRngNonce, 0, Bytes(768, 0)));
  Bytes again(736), in_place = key;
  ASSERT_EQ(crypto_rng_chacha20_ref_constbranchindex(again.data(), in_place.data(), in_place.data()), 0);
  EXPECT_EQ(again, out);
  EXPECT_EQ(in_place, next);
}

}  // namespace
