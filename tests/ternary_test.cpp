// The 761x3 ternary codecs and the freeze to -1, 0, 1 modulo 3, against the
// scalar models, in every build that the library exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_decode.h"
#include "crypto_encode.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/small.h"

namespace {

using test_polynomials::filled;
using test_polynomials::random_raw;
using test_polynomials::random_ternary;

using reference::kP;
using reference::Small;
using reference::SmallBytes;

using instances::DecodeFn;
using instances::EncodeFn;
using instances::Instance;

const Instance<EncodeFn> kEncoders[] = SNTRUP_ALL_INSTANCES(crypto_encode_761x3_avx_constbranchindex, encode_761x3);
const Instance<DecodeFn> kDecoders[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x3_avx_constbranchindex, decode_761x3);
const Instance<EncodeFn> kFreezers[] =
    SNTRUP_ALL_INSTANCES(crypto_encode_761xfreeze3_avx_constbranchindex, encode_761xfreeze3);

std::mt19937_64 &rng() {
  static std::mt19937_64 g(761);
  return g;
}

SmallBytes random_encoding() {
  SmallBytes s;
  for (auto &b : s) b = uint8_t(rng()());
  return s;
}

SmallBytes encode(EncodeFn fn, const Small &a) {
  SmallBytes s;
  fn(s.data(), a.data());
  return s;
}

Small decode(DecodeFn fn, const SmallBytes &s) {
  Small a;
  fn(a.data(), s.data());
  return a;
}

// Structured inputs that expose a misplaced lane: one nonzero coefficient at
// each position, with both signs, and a ramp through all three values.
std::vector<Small> structured_smalls() {
  std::vector<Small> v;
  for (int8_t c : {int8_t(1), int8_t(-1)})
    for (int i = 0; i < kP; ++i) {
      Small a = filled<Small>(0);
      a[i] = c;
      v.push_back(a);
    }
  Small ramp;
  for (int i = 0; i < kP; ++i) ramp[i] = int8_t(i % 3 - 1);
  v.push_back(ramp);
  return v;
}

TEST(Encode761x3, ConstantPolynomials) {
  struct Case {
    int8_t coefficient;
    uint8_t packed, last;
  };
  const Case cases[] = {{0, 0x55, 0x01}, {1, 0xAA, 0x02}, {-1, 0x00, 0x00}};
  for (const auto &e : kEncoders)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(e.name) + " coefficient " + std::to_string(c.coefficient));
      SmallBytes s = encode(e.fn, filled<Small>(c.coefficient));
      EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 190, [&](uint8_t b) { return b == c.packed; }));
      EXPECT_EQ(s[190], c.last);
    }
}

TEST(Encode761x3, MatchesModel) {
  std::vector<Small> inputs = structured_smalls();
  for (int i = 0; i < 200; ++i) inputs.push_back(random_ternary<Small>(rng()));
  // Bytes outside -1..1 are packed by the same sum modulo 256.
  for (int i = 0; i < 50; ++i) inputs.push_back(random_raw<Small>(rng()));
  for (const auto &e : kEncoders)
    for (size_t n = 0; n < inputs.size(); ++n)
      ASSERT_EQ(encode(e.fn, inputs[n]), reference::encode_761x3(inputs[n])) << e.name << " input " << n;
}

TEST(Decode761x3, MatchesModelOnArbitraryBytes) {
  // Random bytes hold fields equal to 3 and high bits in byte 190.
  std::vector<SmallBytes> inputs;
  for (int i = 0; i < 300; ++i) inputs.push_back(random_encoding());
  for (int pos = 0; pos < reference::kSmallBytes; ++pos)
    for (uint8_t b : {uint8_t(0x1B), uint8_t(0xE4)}) {  // fields 3,2,1,0 and 0,1,2,3
      SmallBytes s;
      s.fill(0x55);
      s[pos] = b;
      inputs.push_back(s);
    }
  for (const auto &d : kDecoders)
    for (size_t n = 0; n < inputs.size(); ++n)
      ASSERT_EQ(decode(d.fn, inputs[n]), reference::decode_761x3(inputs[n])) << d.name << " input " << n;
}

TEST(Decode761x3, InvalidFieldsAndIgnoredBits) {
  for (const auto &d : kDecoders) {
    SCOPED_TRACE(d.name);
    SmallBytes s;
    s.fill(0xFF);
    s[190] = 0xFD;  // bits 0-1 are 01: coefficient 760 is 0
    Small a = decode(d.fn, s);
    EXPECT_TRUE(std::all_of(a.begin(), a.begin() + 760, [](int8_t c) { return c == 2; }));
    EXPECT_EQ(a[760], 0);
  }
}

TEST(Ternary761x3, RoundTrips) {
  std::vector<Small> inputs = structured_smalls();
  for (int i = 0; i < 200; ++i) inputs.push_back(random_ternary<Small>(rng()));
  for (const auto &e : kEncoders)
    for (const auto &d : kDecoders)
      for (size_t n = 0; n < inputs.size(); ++n) {
        SmallBytes s = encode(e.fn, inputs[n]);
        ASSERT_EQ(decode(d.fn, s), inputs[n]) << e.name << " / " << d.name << " input " << n;
        ASSERT_EQ(encode(e.fn, decode(d.fn, s)), s) << e.name << " / " << d.name << " input " << n;
      }
}

// The documented freeze: x - 3q with q = (10923x + 2^14) >> 15, narrowed to
// a signed byte with saturation.  Inside -16386..16383 it is the residue
// modulo 3 in -1..1; outside it still is congruent to x, in -2..2.
int8_t documented_freeze3(int x) {
  int q = (x * 10923 + (1 << 14)) >> 15;
  return int8_t(std::clamp(x - 3 * q, -128, 127));
}

TEST(Freeze3, KnownValues) {
  const std::pair<int16_t, int8_t> cases[] = {{2295, 0},   {-2295, 0},  {2, -1},     {-2, 1},     {4, 1},
                                              {-4, -1},    {0, 0},      {16383, 0},  {-16386, 0}, {16382, -1},
                                              {-16385, 1}, {16384, -2}, {-16387, 2}, {32767, -2}, {-32768, 1}};
  for (const auto &f : kFreezers)
    for (auto [x, r] : cases) {
      // At the first and the last position, which the tail step handles.
      std::vector<int16_t> in(kP, 0);
      in[0] = in[kP - 1] = x;
      std::vector<unsigned char> out(kP);
      f.fn(out.data(), in.data());
      EXPECT_EQ(int8_t(out[0]), r) << f.name << " x=" << x;
      EXPECT_EQ(int8_t(out[kP - 1]), r) << f.name << " x=" << x;
    }
}

// Every int16 value at every position class: value v sits at position
// (v + shift) mod 761 in one of the calls, for several shifts.
TEST(Freeze3, AllInt16Values) {
  for (const auto &f : kFreezers)
    for (int shift : {0, 1, 16, 745, 760}) {
      for (int base = -32768; base <= 32767; base += kP) {
        std::vector<int16_t> in(kP);
        for (int i = 0; i < kP; ++i) in[(i + shift) % kP] = int16_t(std::min(base + i, 32767));
        std::vector<unsigned char> out(kP);
        f.fn(out.data(), in.data());
        for (int i = 0; i < kP; ++i) {
          int x = in[i];
          int8_t r = int8_t(out[i]);
          ASSERT_EQ(r, documented_freeze3(x)) << f.name << " x=" << x << " at " << i;
          if (-16386 <= x && x <= 16383) {
            ASSERT_EQ(r, reference::mod3(x)) << f.name << " x=" << x;
          }
          ASSERT_EQ(reference::mod3(r), reference::mod3(x)) << f.name << " x=" << x;
        }
      }
    }
}

TEST(Freeze3, InPlaceMatchesSeparateBuffers) {
  for (const auto &f : kFreezers)
    for (int round = 0; round < 100; ++round) {
      std::vector<int16_t> in(kP);
      for (auto &x : in) x = int16_t(rng()());
      std::vector<unsigned char> expect(kP);
      f.fn(expect.data(), in.data());

      std::vector<int16_t> buffer = in;
      unsigned char *bytes = reinterpret_cast<unsigned char *>(buffer.data());
      f.fn(bytes, buffer.data());
      ASSERT_EQ(std::memcmp(bytes, expect.data(), kP), 0) << f.name << " round " << round;
      for (int i = 0; i < kP; ++i) {
        if (-16386 <= in[i] && in[i] <= 16383) {
          ASSERT_EQ(int8_t(bytes[i]), reference::mod3(in[i])) << f.name;
        }
      }
    }
}

}  // namespace
