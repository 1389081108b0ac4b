// AES-256 in counter mode against published vectors, OpenSSL and Crypto++,
// in both of its paths; and the AES-256 generator built on it.
#include <gtest/gtest.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cpuid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_rng.h"
#include "bytes.h"
#include "crypto_stream.h"
#include "instances.h"
#include "openssl_ctr.h"

namespace {

using test_bytes::Bytes;
using StreamFn = int (*)(unsigned char *, unsigned long long, const unsigned char *, const unsigned char *);

using test_bytes::from_hex;
using test_bytes::random_bytes;

bool has_vaes() {
  unsigned a, b, c, d;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && ((c >> 9) & 1);
}

using Path = instances::Instance<StreamFn>;

// The exported function (whichever path this processor gets) and each path
// by itself; the VAES path only where the processor has it.
std::vector<Path> paths() {
  std::vector<Path> p = {{"exported", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex},
                         {"aesni", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_aesni}};
  if (has_vaes()) p.push_back({"vaes", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_vaes});
  return p;
}

Bytes ours(StreamFn fn, size_t n, const Bytes &nonce, const Bytes &key) {
  Bytes out(n + 1, 0xa5);  // one guard byte past the end
  EXPECT_EQ(fn(out.data(), n, nonce.data(), key.data()), 0);
  EXPECT_EQ(out[n], 0xa5) << "wrote past the end at length " << n;
  out.resize(n);
  return out;
}

// OpenSSL's AES-256-CTR takes the 16-byte IV as the first counter block,
// the 128-bit counter (openssl_ctr.h).
Bytes openssl_ctr(size_t n, const Bytes &nonce, const Bytes &key) {
  return test_bytes::openssl_aes256ctr(key.data(), nonce.data(), n);
}

// Crypto++'s CTR_Mode<AES> likewise: the IV is the first counter block,
// incremented as one big-endian number over the whole block.
Bytes cryptopp_ctr(size_t n, const Bytes &nonce, const Bytes &key) {
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption e(key.data(), key.size(), nonce.data());
  Bytes out(n, 0);
  e.ProcessData(out.data(), out.data(), n);
  return out;
}

// Nonces whose counters carry: out of the low 32 bits (where a 32-bit
// counter would stop), out of the low 64 bits inside an 8- and a 16-block
// step and at its edge, and around 2^128 back to zero.
const char *const kCarryNonces[] = {
    "000102030405060708090a0bfffffffa",
    "0001020304050607fffffffffffffffd",
    "0001020304050607fffffffffffffff8",
    "0001020304050607fffffffffffffff0",
    "fffffffffffffffffffffffffffffff9",
};

}  // namespace

TEST(Aes256Ctr, PublishedVectors) {
  // FIPS-197 C.3: AES-256 of one block; as counter mode, the block is the nonce.
  const Bytes fips_key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes fips_block = from_hex("00112233445566778899aabbccddeeff");
  // SP 800-38A F.5.5, CTR-AES256.Encrypt: keystream = ciphertext XOR plaintext.
  const Bytes sp_key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes sp_counter = from_hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const Bytes sp_plain = from_hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const Bytes sp_cipher = from_hex(
      "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
      "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
  for (const auto &p : paths()) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(ours(p.fn, 16, fips_block, fips_key), from_hex("8ea2b7ca516745bfeafc49904b496089"));
    Bytes ks = ours(p.fn, sp_plain.size(), sp_counter, sp_key);
    for (size_t i = 0; i < ks.size(); ++i) ks[i] ^= sp_plain[i];
    EXPECT_EQ(ks, sp_cipher);
  }
}

TEST(Aes256Ctr, EveryShortLengthMatchesOpenSsl) {
  // 0..1100 covers every tail after 0..8 whole steps of either path.
  const Bytes key = random_bytes(32, 1), nonce = random_bytes(16, 2);
  const Bytes expect = openssl_ctr(1100, nonce, key);
  for (const auto &p : paths()) {
    SCOPED_TRACE(p.name);
    for (size_t n = 0; n <= 1100; ++n) {
      ASSERT_EQ(ours(p.fn, n, nonce, key), Bytes(expect.begin(), expect.begin() + long(n))) << "length " << n;
    }
  }
}

TEST(Aes256Ctr, LongLengthsMatchOpenSslAndCryptopp) {
  std::mt19937_64 rng(3);
  std::vector<size_t> lengths = {65535, 65536, 65537, 131073};
  for (int i = 0; i < 12; ++i) lengths.push_back(rng() % 300001);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const Bytes key = random_bytes(32, n), nonce = random_bytes(16, n + 1);
    const Bytes expect = openssl_ctr(n, nonce, key);
    ASSERT_EQ(cryptopp_ctr(n, nonce, key), expect);
    for (const auto &p : paths()) ASSERT_EQ(ours(p.fn, n, nonce, key), expect) << p.name;
  }
}

TEST(Aes256Ctr, CounterCarriesThroughTheWholeBlock) {
  const Bytes key = random_bytes(32, 4);
  for (const char *hex : kCarryNonces) {
    SCOPED_TRACE(hex);
    const Bytes nonce = from_hex(hex);
    const Bytes expect = cryptopp_ctr(1024 + 48 + 5, nonce, key);
    ASSERT_EQ(openssl_ctr(expect.size(), nonce, key), expect);
    for (const auto &p : paths()) {
      // Each length starts the carry in another step shape: 16-block, 8-block, 4, 2, 1, tail.
      for (size_t n : {size_t(1077), size_t(300), size_t(100), size_t(40), size_t(20), size_t(7)})
        ASSERT_EQ(ours(p.fn, n, nonce, key), Bytes(expect.begin(), expect.begin() + long(n))) << p.name << " " << n;
    }
  }
}

TEST(Aes256Ctr, LengthZeroWritesNothing) {
  const Bytes key = random_bytes(32, 5), nonce = random_bytes(16, 6);
  for (const auto &p : paths()) {
    unsigned char out[4] = {1, 2, 3, 4};
    EXPECT_EQ(p.fn(out, 0, nonce.data(), key.data()), 0);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4})) << p.name;
  }
}

// The generator: one 768-byte run of the stream under the fixed all-zero
// nonce; bytes 0..31 are the new key, 32..767 the output.
TEST(Aes256Rng, SplitsOneStreamRunIntoNewKeyAndOutput) {
  const Bytes key = random_bytes(32, 7);
  const Bytes stream = openssl_ctr(768, Bytes(16, 0), key);
  Bytes out(736), newkey(32);
  ASSERT_EQ(crypto_rng_aes256_ref_constbranchindex(out.data(), newkey.data(), key.data()), 0);
  EXPECT_EQ(newkey, Bytes(stream.begin(), stream.begin() + 32));
  EXPECT_EQ(out, Bytes(stream.begin() + 32, stream.end()));

  // The same key again gives the same; the key replaced in place gives the same too.
  Bytes out2(736), inplace = key;
  crypto_rng_aes256_ref_constbranchindex(out2.data(), inplace.data(), inplace.data());
  EXPECT_EQ(out2, out);
  EXPECT_EQ(inplace, newkey);
}

// The key chain: outputs and keys as from that many generator runs, the
// stream under each key computed by OpenSSL; each path, with and without a
// tail, the key replaced in place, nothing written past an output.
using ChainFn = void (*)(unsigned char *, unsigned long long, unsigned char *, unsigned char *, const unsigned char *);

TEST(Aes256KeyChain, MatchesSuccessiveStreamRunsOnEveryPath) {
  std::vector<instances::Instance<ChainFn>> chains = {
      {"exported", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain},
      {"aesni", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain_aesni},
      {"rng outputs", crypto_rng_aes256_ref_constbranchindex_outputs}};
  if (has_vaes()) chains.push_back({"vaes", crypto_stream_aes256ctr_tamrik_aesenc_int_constbranchindex_keychain_vaes});
  const Bytes key = random_bytes(32, 8);
  for (const auto &c : chains)
    for (unsigned long long count : {0ull, 1ull, 2ull, 5ull})
      for (bool with_tail : {false, true}) {
        // The expected outputs and keys, one stream run at a time.
        std::vector<Bytes> expected;
        Bytes k = key;
        for (unsigned long long i = 0; i < count + with_tail; ++i) {
          const Bytes run = openssl_ctr(768, Bytes(16, 0), k);
          k.assign(run.begin(), run.begin() + 32);
          expected.emplace_back(run.begin() + 32, run.end());
        }
        Bytes out(736 * count + 1, 0xa5), tail(737, 0x5a), inplace = key;
        c.fn(out.data(), count, with_tail ? tail.data() : nullptr, inplace.data(), inplace.data());
        const std::string where = std::string(c.name) + " count " + std::to_string(count) + (with_tail ? " tail" : "");
        for (unsigned long long i = 0; i < count; ++i) {
          EXPECT_EQ(Bytes(out.begin() + 736 * i, out.begin() + 736 * (i + 1)), expected[i]) << where << " output " << i;
        }
        EXPECT_EQ(out.back(), 0xa5) << where;
        if (with_tail) {
          EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 736), expected.back()) << where;
        }
        EXPECT_EQ(tail.back(), 0x5a) << where;
        EXPECT_EQ(inplace, k) << where;
      }
}
