// The mixed-radix codecs of public keys (761x4591) and ciphertexts
// (761x1531), in every build the library exports, against the scalar model
// of the general rule; and the compile-time level plans and division
// constants of the codecs against the same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../common/radix.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/radix.h"

namespace {

using test_polynomials::filled;

using reference::Bytes;
using reference::kP;
using reference::Rq;

using instances::DecodeFn;
using instances::EncodeFn;
using instances::Instance;

namespace radix = sntrup::radix;

const Instance<EncodeFn> kEncoders4591[] = {
    {"kem constbranchindex", crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591},
    {"kem timingleaks", crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x4591}};
const Instance<EncodeFn> kEncoders1531Round[] =
    SNTRUP_ALL_INSTANCES(crypto_encode_761x1531round_avx_constbranchindex, encode_761x1531round);
const Instance<DecodeFn> kDecoders4591[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x4591_avx_constbranchindex, decode_761x4591);
const Instance<DecodeFn> kDecoders1531[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x1531_avx_constbranchindex, decode_761x1531);

// The encoders of the 1531 format: on rounded input all of them.
std::vector<Instance<EncodeFn>> encoders1531() {
  std::vector<Instance<EncodeFn>> v{{"plain generic", crypto_encode_761x1531_avx_constbranchindex}};
  for (const auto &e : kEncoders1531Round) v.push_back(e);
  return v;
}

struct Format {
  const char *name;
  size_t bytes;
  std::vector<Instance<EncodeFn>> encoders;  // on valid input
  std::vector<Instance<DecodeFn>> decoders;
  Bytes (*model_encode)(const Rq &);
  Rq (*model_decode)(const Bytes &);
  int step;  // coefficients are multiples of step
};

const std::vector<Format> &formats() {
  static const std::vector<Format> f = {
      {"761x4591", 1158, {std::begin(kEncoders4591), std::end(kEncoders4591)},
       {std::begin(kDecoders4591), std::end(kDecoders4591)}, reference::encode_761x4591, reference::decode_761x4591, 1},
      {"761x1531", 1007, encoders1531(), {std::begin(kDecoders1531), std::end(kDecoders1531)},
       reference::encode_761x1531, reference::decode_761x1531, 3}};
  return f;
}

std::mt19937_64 &rng() {
  static std::mt19937_64 g(4591);
  return g;
}

// A valid polynomial of the format: multiples of step in -2295..2295.
Rq random_valid(int step) {
  Rq x;
  for (auto &c : x) c = int16_t(int(rng()() % (4590 / step + 1)) * step - 2295);
  return x;
}

Bytes random_bytes(size_t n) {
  Bytes s(n);
  for (auto &b : s) b = uint8_t(rng()());
  return s;
}

Bytes encode(EncodeFn fn, const Rq &x, size_t n) {
  Bytes s(n);
  fn(s.data(), x.data());
  return s;
}

Rq decode(DecodeFn fn, const Bytes &s) {
  Rq x;
  fn(x.data(), s.data());
  return x;
}

// Inputs that reach the largest digits and every carry: constant extremes,
// alternating extremes, one extreme coefficient at each position, a ramp.
std::vector<Rq> structured(int step) {
  const int16_t top = int16_t(2295), bottom = int16_t(-2295);
  std::vector<Rq> v{filled<Rq>(top), filled<Rq>(bottom), filled<Rq>(0)};
  Rq alternating, ramp;
  for (int i = 0; i < kP; ++i) {
    alternating[i] = i % 2 ? top : bottom;
    ramp[i] = int16_t((i * 37 * step) % (4590 / step * step + step) - 2295);
  }
  v.push_back(alternating);
  v.push_back(ramp);
  for (int i = 0; i < kP; ++i) {
    Rq one = filled<Rq>(bottom);
    one[i] = top;
    v.push_back(one);
  }
  return v;
}

reference::Digits uniform(uint32_t m) { return reference::Digits(kP, m); }

// The plans the codecs are generated from follow the general rule level by
// level, and carry the moduli and byte offsets of the published tables.
TEST(RadixPlan, LevelsFollowTheRule) {
  struct Row {
    int32_t modulus;  // common modulus of the level (the final digit's for the last)
    int offset, bytes;
  };
  const std::vector<Row> published4591 = {{4591, 0, 760},   {322, 760, 190},    {406, 950, 95},   {644, 1045, 48},
                                          {1621, 1093, 25}, {10265, 1118, 23},  {1608, 1141, 7},  {10101, 1148, 5},
                                          {1557, 1153, 1},  {9470, 1154, 2},    {1608, 1156, 2}};
  const std::vector<Row> published1531 = {{1531, 0, 380}, {9157, 380, 380}, {1280, 760, 95}, {6400, 855, 96},
                                          {625, 951, 24}, {1526, 975, 12},  {9097, 987, 12}, {1263, 999, 3},
                                          {6232, 1002, 2}, {593, 1004, 1},  {3475, 1005, 2}};
  struct Case {
    const radix::Plan &plan;
    uint32_t m;
    const std::vector<Row> &published;
  };
  for (const Case &c : {Case{radix::kPlan4591, 4591, published4591}, Case{radix::kPlan1531, 1531, published1531}}) {
    SCOPED_TRACE(c.m);
    auto levels = reference::radix_levels(uniform(c.m));
    ASSERT_EQ(size_t(c.plan.levels), levels.size());
    ASSERT_EQ(size_t(c.plan.levels), c.published.size());
    for (int L = 0; L < c.plan.levels; ++L) {
      SCOPED_TRACE(L + 1);
      const radix::Level &l = c.plan.level[L];
      const auto &model = levels[size_t(L)].moduli;
      ASSERT_EQ(size_t(l.count), model.size());
      for (size_t i = 0; i + 1 < model.size(); ++i) EXPECT_EQ(uint32_t(l.modulus), model[i]);
      EXPECT_EQ(uint32_t(l.last_modulus), model.back());
      EXPECT_EQ(size_t(l.offset), levels[size_t(L)].offset);
      EXPECT_EQ(size_t(l.bytes), levels[size_t(L)].bytes);
      EXPECT_EQ(l.count == 1 ? l.last_modulus : l.modulus, c.published[size_t(L)].modulus);
      EXPECT_EQ(l.offset, c.published[size_t(L)].offset);
      EXPECT_EQ(l.bytes, c.published[size_t(L)].bytes);
    }
  }
}

// The division constants, derived from the moduli at compile time, are
// those of the published table, and every pair of both plans is sound: its
// remainder lies in -m0..2m0-1 and its quotient below 2m1, with the
// subtraction of m0 needed exactly for the pairs of first modulus 322 and 406.
TEST(RadixPlan, DecoderConstants) {
  struct Row {
    int32_t m;
    int c1, c2, s, inverse;
  };
  const Row published[] = {
      {4591, 1702, -3654, 0, 15631},   {322, 50, 13433, 1, -7327},     {406, 78, 24213, 1, 25827},
      {644, -272, -26052, 2, -7327},   {1621, -134, -10350, 0, -14595}, {10265, 4206, -1634, 0, -19415},
      {1608, -656, -10434, 3, 6521},   {10101, -545, -1661, 0, 12509},  {1557, 541, -10775, 0, -26307},
      {9470, -3624, -1772, 1, -21121}, {1531, 518, -10958, 0, 15667},   {9157, 1592, -1832, 0, 25357},
      {1280, 256, -13107, 8, -13107},  {6400, 2816, -2621, 8, 23593},   {625, -284, -26844, 0, 32401},
      {1526, 372, -10994, 1, -18381},  {9097, 2348, -1844, 0, 17081},   {1263, -476, -13284, 0, -22001},
      {6232, 672, -2692, 3, 12451},    {593, 60, -28292, 0, -31055}};
  for (const Row &r : published) {
    SCOPED_TRACE(r.m);
    radix::Divisor d = radix::divisor(r.m);
    EXPECT_EQ(d.c1, r.c1);
    EXPECT_EQ(d.c2, r.c2);
    EXPECT_EQ(d.s, r.s);
    EXPECT_EQ(d.inverse, r.inverse);
    // The defining congruences.
    EXPECT_EQ(((int64_t(1) << 24) - d.c1) % r.m, 0);
    EXPECT_EQ(uint16_t(int64_t(-d.c2) * r.m + d.c1), uint16_t(0));  // (2^24 - c1) = -c2*m mod 2^16
    EXPECT_EQ(uint16_t(int32_t(d.inverse) * (r.m >> d.s)), uint16_t(1));
  }
  EXPECT_EQ(radix::divisor(3475).c1, -84);
  EXPECT_EQ(radix::divisor(3475).c2, -4828);

  for (const radix::Plan *plan : {&radix::kPlan4591, &radix::kPlan1531})
    for (int L = 0; L + 1 < plan->levels; ++L) {
      const radix::Level &l = plan->level[L];
      std::vector<std::pair<int32_t, int32_t>> pairs;
      if (l.regular_pairs > 0) pairs.push_back({l.modulus, l.modulus});
      if (l.has_last_pair) pairs.push_back({l.modulus, l.last_modulus});
      for (const auto &pair : pairs) {
        const int32_t m0 = pair.first, m1 = pair.second;
        SCOPED_TRACE(std::to_string(m0) + "x" + std::to_string(m1));
        EXPECT_TRUE(std::any_of(std::begin(published), std::end(published), [&](const Row &r) { return r.m == m0; }));
        radix::PairBounds b = radix::pair_bounds(m0, m1);
        EXPECT_TRUE(b.sound);
        EXPECT_EQ(b.needs_high_correction, m0 == 322 || m0 == 406);
      }
    }
  for (int32_t m : {1608, 3475}) {
    EXPECT_TRUE(radix::final_bounds(m).sound);
    EXPECT_FALSE(radix::final_bounds(m).needs_high_correction);
  }
}

TEST(Radix, SampleEncodings) {
  struct Case {
    size_t format;
    Bytes head, tail;  // of the encoding of all 2295
  };
  const Case cases[] = {{0, {0x20, 0x9D, 0x20, 0x9D}, {0x78, 0xDB, 0xE1, 0xB8, 0x11, 0xDC, 0x47, 0x06}},
                        {1, {0x18, 0x18, 0x18}, {0x20, 0x20, 0xCF, 0x3F, 0x9E, 0x9B, 0x92, 0x0D}}};
  for (const Case &c : cases) {
    const Format &f = formats()[c.format];
    for (const auto &e : f.encoders) {
      SCOPED_TRACE(std::string(f.name) + " " + e.name);
      EXPECT_EQ(encode(e.fn, filled<Rq>(-2295), f.bytes), Bytes(f.bytes, 0));
      Bytes top = encode(e.fn, filled<Rq>(2295), f.bytes);
      EXPECT_EQ(Bytes(top.begin(), top.begin() + long(c.head.size())), c.head);
      EXPECT_EQ(Bytes(top.end() - long(c.tail.size()), top.end()), c.tail);
      EXPECT_EQ(top, f.model_encode(filled<Rq>(2295)));
    }
  }
}

TEST(Radix, SampleDecodings) {
  struct Case {
    size_t format;
    std::vector<int16_t> head, tail;  // of the decoding of all 0xFF
  };
  const Case cases[] = {{0, {-313, -40, 2056, -2039, -1986, 1759}, {-554, 798, 959, 1208}},
                        {1, {456, 99, -1569, 462, -312, 867}, {-1497, -12, -1377, 1698}}};
  for (const Case &c : cases) {
    const Format &f = formats()[c.format];
    for (const auto &d : f.decoders) {
      SCOPED_TRACE(std::string(f.name) + " " + d.name);
      EXPECT_EQ(decode(d.fn, Bytes(f.bytes, 0)), filled<Rq>(-2295));
      Rq x = decode(d.fn, Bytes(f.bytes, 0xFF));
      EXPECT_EQ(std::vector<int16_t>(x.begin(), x.begin() + long(c.head.size())), c.head);
      EXPECT_EQ(std::vector<int16_t>(x.end() - long(c.tail.size()), x.end()), c.tail);
      EXPECT_EQ(x, f.model_decode(Bytes(f.bytes, 0xFF)));
    }
  }
}

// Valid polynomials: every encoder gives the model's bytes, and every
// decoder gives the polynomial back.
TEST(Radix, ValidPolynomialsRoundTrip) {
  for (const Format &f : formats()) {
    std::vector<Rq> inputs = structured(f.step);
    for (int i = 0; i < 300; ++i) inputs.push_back(random_valid(f.step));
    for (size_t n = 0; n < inputs.size(); ++n) {
      SCOPED_TRACE(std::string(f.name) + " input " + std::to_string(n));
      const Bytes expect = f.model_encode(inputs[n]);
      ASSERT_EQ(expect.size(), f.bytes);
      for (const auto &e : f.encoders) ASSERT_EQ(encode(e.fn, inputs[n], f.bytes), expect) << e.name;
      for (const auto &d : f.decoders) ASSERT_EQ(decode(d.fn, expect), inputs[n]) << d.name;
    }
  }
}

// Arbitrary bytes, mostly non-canonical: coefficients in range, the model's
// reduction, and a re-encoding that is canonical (it decodes to the same
// polynomial and is what the model writes for it).
TEST(Radix, ArbitraryBytesDecodeToTheReducedPolynomial) {
  for (const Format &f : formats()) {
    std::vector<Bytes> inputs{Bytes(f.bytes, 0xFF)};
    for (int i = 0; i < 300; ++i) inputs.push_back(random_bytes(f.bytes));
    for (size_t n = 0; n < inputs.size(); ++n) {
      SCOPED_TRACE(std::string(f.name) + " input " + std::to_string(n));
      const Rq expect = f.model_decode(inputs[n]);
      for (const auto &d : f.decoders) {
        Rq x = decode(d.fn, inputs[n]);
        ASSERT_EQ(x, expect) << d.name;
        for (int16_t c : x) ASSERT_TRUE(c >= -2295 && c <= 2295 && (c + 2295) % f.step == 0) << d.name << " " << c;
        for (const auto &e : f.encoders) {
          Bytes again = encode(e.fn, x, f.bytes);
          ASSERT_EQ(again, f.model_encode(x)) << e.name;
          ASSERT_EQ(decode(d.fn, again), x) << d.name << " after " << e.name;
        }
      }
    }
  }
}

// The final digit written with a multiple of its modulus added is the
// simplest non-canonical encoding: it decodes as the canonical one.
TEST(Radix, FinalDigitBeyondItsModulus) {
  struct Case {
    size_t format;
    const radix::Plan &plan;
  };
  for (const Case &c : {Case{0, radix::kPlan4591}, Case{1, radix::kPlan1531}}) {
    const Format &f = formats()[c.format];
    const radix::Level &top = c.plan.level[c.plan.levels - 1];
    for (int trial = 0; trial < 20; ++trial) {
      Rq x = random_valid(f.step);
      Bytes s = f.model_encode(x);
      uint32_t v = s[size_t(top.offset)] + 256u * s[size_t(top.offset) + 1];
      for (uint32_t w = v + uint32_t(top.last_modulus); w < 65536; w += uint32_t(top.last_modulus) * 7) {
        s[size_t(top.offset)] = uint8_t(w);
        s[size_t(top.offset) + 1] = uint8_t(w >> 8);
        for (const auto &d : f.decoders) ASSERT_EQ(decode(d.fn, s), x) << f.name << " " << d.name << " " << w;
      }
    }
  }
}

// The rounding encoder of x is the plain encoder of x rounded to the
// nearest multiple of 3, over the whole valid range and its edges.
TEST(Radix, RoundingEncoderRoundsToTheNearestMultipleOfThree) {
  std::vector<Rq> inputs;
  Rq sweep;
  for (int start = 0; start < 4591; start += kP) {
    for (int i = 0; i < kP; ++i) sweep[i] = int16_t((start + i) % 4591 - 2295);
    inputs.push_back(sweep);
  }
  for (int16_t c : {2295, 2294, 2293, -2295, -2294, -2293, 1, -1, 2, -2}) inputs.push_back(filled<Rq>(c));
  for (int i = 0; i < 200; ++i) inputs.push_back(random_valid(1));
  for (size_t n = 0; n < inputs.size(); ++n) {
    Rq rounded;
    for (int i = 0; i < kP; ++i) rounded[i] = reference::round3(inputs[n][i]);
    const Bytes plain = encode(crypto_encode_761x1531_avx_constbranchindex, rounded, 1007);
    EXPECT_EQ(plain, reference::encode_761x1531round(inputs[n]));
    for (const auto &e : kEncoders1531Round) ASSERT_EQ(encode(e.fn, inputs[n], 1007), plain) << e.name << " input " << n;
  }
}

// Any int16 input, however far out of range: each encoder writes exactly
// its bytes, the same ones whatever the buffer held before, and nothing
// around them.  Decoders write exactly 761 coefficients.
TEST(Radix, CodecsTouchExactlyTheirOutput) {
  constexpr size_t kGuard = 64;
  std::vector<Rq> inputs{filled<Rq>(INT16_MIN), filled<Rq>(INT16_MAX), filled<Rq>(-1)};
  for (int i = 0; i < 50; ++i) {
    Rq x;
    for (auto &c : x) c = int16_t(rng()());
    inputs.push_back(x);
  }
  std::vector<std::pair<Instance<EncodeFn>, size_t>> encoders;
  for (const auto &e : kEncoders4591) encoders.push_back({e, 1158});
  for (const auto &e : encoders1531()) encoders.push_back({e, 1007});
  for (const auto &[e, n] : encoders)
    for (const Rq &x : inputs) {
      Bytes out[2];
      for (int fill : {0, 1}) {
        Bytes buf(n + 2 * kGuard, uint8_t(fill ? 0xFF : 0x00));
        e.fn(buf.data() + kGuard, x.data());
        for (size_t i = 0; i < kGuard; ++i)
          ASSERT_TRUE(buf[i] == buf[0] && buf[n + kGuard + i] == buf[0]) << e.name << " wrote outside at " << i;
        out[fill] = Bytes(buf.begin() + kGuard, buf.end() - kGuard);
      }
      ASSERT_EQ(out[0], out[1]) << e.name << " left bytes unwritten";
    }
  for (const Format &f : formats())
    for (const auto &d : f.decoders) {
      Bytes s = random_bytes(f.bytes);
      std::vector<int16_t> buf(kP + 2 * kGuard, int16_t(0x5A5A));
      d.fn(buf.data() + kGuard, s.data());
      for (size_t i = 0; i < kGuard; ++i)
        ASSERT_TRUE(buf[i] == 0x5A5A && buf[kP + kGuard + i] == 0x5A5A) << f.name << " " << d.name;
    }
}

}  // namespace
