// The little-endian codecs and the 1039-byte comparison, generic and private.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto_declassify.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "crypto_verify.h"
#include "instances.h"

namespace {

using instances::DecodeFn;
using instances::EncodeFn;
using instances::Instance;

// Each table lists the generic build first and then the two KEM builds, so a loop over it holds
// all three to the same expected values; the name says which build an entry is.
const Instance<instances::VerifyFn> kVerifies[] =
    SNTRUP_ALL_INSTANCES(crypto_verify_1039_avx_constbranchindex, verify_1039);
const Instance<DecodeFn> kInt16Decoders[] =
    SNTRUP_ALL_INSTANCES(crypto_decode_761xint16_little_constbranchindex, decode_761xint16);
const Instance<DecodeFn> kInt32Decoders[] =
    SNTRUP_ALL_INSTANCES(crypto_decode_761xint32_little_constbranchindex, decode_761xint32);
const Instance<EncodeFn> kInt16Encoders[] =
    SNTRUP_ALL_INSTANCES(crypto_encode_761xint16_little_constbranchindex, encode_761xint16);

// The fixed seed makes a failure repeatable. Each byte is the low byte of one generator output, so
// a shorter array is a prefix of a longer one with the same seed.
std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<unsigned char> v(n);
  for (auto &b : v) b = static_cast<unsigned char>(g());
  return v;
}

TEST(Verify1039, EqualArraysGiveZero) {
  for (unsigned seed = 0; seed < 4; ++seed) {
    auto x = random_bytes(1039, seed);
    auto y = x;
    for (const auto &[name, verify] : kVerifies) EXPECT_EQ(verify(x.data(), y.data()), 0);
  }
  // The extreme byte values, with the same pointer passed for both arguments.
  std::vector<unsigned char> zeros(1039, 0), ones(1039, 0xff);
  for (const auto &[name, verify] : kVerifies) {
    EXPECT_EQ(verify(zeros.data(), zeros.data()), 0);
    EXPECT_EQ(verify(ones.data(), ones.data()), 0);
  }
}

// Every position (both blocks of the doubly read range 1007..1023 among
// them) and every bit of a byte must count.
TEST(Verify1039, AnySingleBitDifferenceGivesMinusOne) {
  auto x = random_bytes(1039, 7);
  for (int at = 0; at < 1039; ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      // A fresh copy for each flip keeps the difference at exactly one bit: 1039 * 8 = 8312 cases
      // for each build.
      auto y = x;
      y[at] ^= static_cast<unsigned char>(1 << bit);
      for (const auto &[name, verify] : kVerifies) ASSERT_EQ(verify(x.data(), y.data()), -1) << "byte " << at << " bit " << bit;
    }
  }
}

// Bytes just outside the 1039 must not be read into the result: the arrays
// sit at the end of larger buffers whose next bytes differ.
TEST(Verify1039, ReadsNothingBeyondTheLastByte) {
  // Bytes 1039 to 1099 stay 0x11 in a and 0x22 in b, so a comparison that took in even byte 1039
  // would see a difference and not return 0.
  std::vector<unsigned char> a(1100, 0x11), b(1100, 0x22);
  std::memset(a.data(), 5, 1039);
  std::memset(b.data(), 5, 1039);
  for (const auto &[name, verify] : kVerifies) EXPECT_EQ(verify(a.data(), b.data()), 0);
}

TEST(Int16Codec, TwoBytesLowFirstAsTwosComplement) {
  struct Case {
    unsigned char lo, hi;
    int16_t value;
  };
  // Each row is checked in both directions. For example, ef fd is 0xfdef = 65007, and 65007 -
  // 65536 = -529.
  const Case cases[] = {{0x00, 0x00, 0},      {0x01, 0x00, 1},      {0xff, 0xff, -1},    {0xff, 0x7f, 32767},
                        {0x00, 0x80, -32768}, {0x34, 0x12, 0x1234}, {0xef, 0xfd, -529}};
  for (const Case &c : cases) {
    const unsigned char s[2] = {c.lo, c.hi};
    int16_t v = 0;
    crypto_decode_int16_ref_constbranchindex(&v, s);
    EXPECT_EQ(v, c.value);
    crypto_kem_sntrup761_avx_timingleaks_crypto_decode_int16(&v, s);
    EXPECT_EQ(v, c.value);
    unsigned char out[2] = {0, 0};
    crypto_encode_int16_ref_constbranchindex(out, &c.value);
    EXPECT_EQ(out[0], c.lo);
    EXPECT_EQ(out[1], c.hi);
    crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_int16(out, &c.value);
    EXPECT_EQ(out[1], c.hi);
  }
}


TEST(LittleEndianArrays, DecodeMapsBytesToElements) {
  // 3044 bytes are 761 elements of four bytes; the int16 decoders use the first 1522. The first
  // four bytes are pinned to the int16 extremes, 0x7fff and 0x8000.
  auto s = random_bytes(3044, 3);
  s[0] = 0xff;
  s[1] = 0x7f;
  s[2] = 0x00;
  s[3] = 0x80;
  int16_t v16[761];
  for (const auto &[name, d] : kInt16Decoders) {
    d(v16, s.data());
    EXPECT_EQ(v16[0], 32767);
    EXPECT_EQ(v16[1], -32768);
    // The right side is an int from 0 to 65535, so a negative element has to be compared as
    // uint16_t: -32768 becomes 32768, the value of 00 80.
    for (int i = 0; i < 761; ++i) ASSERT_EQ(uint16_t(v16[i]), s[2 * i] | (s[2 * i + 1] << 8)) << i;
  }
  int32_t v32[761];
  for (const auto &[name, d] : kInt32Decoders) {
    d(v32, s.data());
    for (int i = 0; i < 761; ++i) {
      // The top byte is widened to uint32_t before its shift, because as an int a byte of 0x80 or
      // more would be shifted into the sign bit.
      uint32_t expect = s[4 * i] | (s[4 * i + 1] << 8) | (s[4 * i + 2] << 16) | (uint32_t(s[4 * i + 3]) << 24);
      ASSERT_EQ(uint32_t(v32[i]), expect) << i;
    }
  }
}

// Decoding then encoding any bytes gives them back, through another buffer
// or in place; a call in place leaves the array untouched.
TEST(LittleEndianArrays, RoundTripsAndInPlace) {
  for (unsigned seed = 10; seed < 14; ++seed) {
    auto s = random_bytes(1522, seed);
    int16_t v[761];
    std::vector<unsigned char> back(1522);
    crypto_decode_761xint16_little_constbranchindex(v, s.data());
    for (const auto &[name, e] : kInt16Encoders) {
      e(back.data(), v);
      EXPECT_EQ(back, s);
    }
    auto inplace = s;
    // Source and destination are the same array. An int16 is stored low byte first on this
    // platform, so its bytes in memory already are the encoding, and neither call may change them.
    crypto_decode_761xint16_little_constbranchindex(inplace.data(), inplace.data());
    crypto_encode_761xint16_little_constbranchindex(inplace.data(), inplace.data());
    EXPECT_EQ(inplace, s);
    auto words = random_bytes(3044, seed);
    auto words_inplace = words;
    crypto_decode_761xint32_little_constbranchindex(words_inplace.data(), words_inplace.data());
    EXPECT_EQ(words_inplace, words);
  }
}

// The array codecs touch exactly their 1522 or 3044 bytes.
TEST(LittleEndianArrays, WriteNothingBeyondTheArray) {
  std::vector<unsigned char> out(3100, 0xa5);
  auto s = random_bytes(3044, 21);
  crypto_decode_761xint32_little_constbranchindex(out.data(), s.data());
  for (int i = 3044; i < 3100; ++i) ASSERT_EQ(out[i], 0xa5);
  // The first call filled bytes 1522 to 3043 with decoded data, so the marker must be restored
  // before the shorter encoding is checked from 1522 on.
  std::fill(out.begin(), out.end(), 0xa5);
  crypto_encode_761xint16_little_constbranchindex(out.data(), s.data());
  for (int i = 1522; i < 3100; ++i) ASSERT_EQ(out[i], 0xa5);
}

TEST(Declassify, LeavesTheBytesUnchanged) {
  auto bytes = random_bytes(100, 5);
  auto copy = bytes;
  crypto_declassify(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, copy);
  // An empty range with a null pointer must be accepted; the test passes if the call returns.
  crypto_declassify(nullptr, 0);
}

}  // namespace
