// Scale by 3 in Rq, the weight of a ternary polynomial and weight forcing,
// against the scalar models, in every build that the library exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_core.h"
#include "crypto_decode.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/small.h"

namespace {

using test_polynomials::filled;
using test_polynomials::random_raw;

using reference::kP;
using reference::kQ;
using reference::kW;
using reference::Rq;
using reference::Small;

using instances::CoreFn;
using Instance = instances::Instance<CoreFn>;

const Instance kScalers[] = SNTRUP_ALL_INSTANCES(crypto_core_scale3sntrup761_avx_constbranchindex, core_scale3sntrup761);
const Instance kWeights[] = SNTRUP_ALL_INSTANCES(crypto_core_weightsntrup761_avx_constbranchindex, core_weightsntrup761);
// The timingleaks KEM's instance is the vector mask form, the others the scalar one.
const Instance kForcers[] = SNTRUP_ALL_INSTANCES(crypto_core_wforcesntrup761_ref2_constbranchindex, core_wforcesntrup761);

std::mt19937_64 &rng() {
  static std::mt19937_64 g(4591);
  return g;
}

// Rq761 bytes <-> int16 arrays; the library's own codecs are not under test here.
std::array<unsigned char, 2 * kP> to_bytes(const Rq &a) {
  std::array<unsigned char, 2 * kP> b;
  for (int i = 0; i < kP; ++i) {
    b[2 * i] = uint8_t(a[i]);
    b[2 * i + 1] = uint8_t(uint16_t(a[i]) >> 8);
  }
  return b;
}

Rq from_bytes(const unsigned char *b) {
  Rq a;
  for (int i = 0; i < kP; ++i) a[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
  return a;
}

Rq scale(CoreFn fn, const Rq &a) {
  auto in = to_bytes(a);
  std::array<unsigned char, 2 * kP> out;
  EXPECT_EQ(fn(out.data(), in.data(), nullptr, nullptr), 0);
  return from_bytes(out.data());
}

Rq scale_in_place(CoreFn fn, const Rq &a) {
  auto buffer = to_bytes(a);
  EXPECT_EQ(fn(buffer.data(), buffer.data(), nullptr, nullptr), 0);
  return from_bytes(buffer.data());
}

// Element i of the sweep starting at offset s: each call of a sweep over all
// offsets puts every value of lo..hi at every position, tail included.
Rq sweep(int lo, int hi, int s) {
  Rq a;
  for (int i = 0; i < kP; ++i) a[i] = int16_t(lo + (s + i) % (hi - lo + 1));
  return a;
}

TEST(Scale3, KnownValues) {
  const std::pair<int16_t, int16_t> cases[] = {{0, 0},       {1, 3},       {765, 2295},    {766, -2293},
                                               {-766, 2293}, {2295, 2294}, {-2295, -2294}, {-765, -2295}};
  for (const auto &s : kScalers)
    for (auto [x, r] : cases) {
      Rq a{};
      a[0] = a[750] = a[kP - 1] = x;  // in the loop, in the recomputed overlap, in the tail
      Rq out = scale(s.fn, a);
      EXPECT_EQ(out[0], r) << s.name << " x=" << x;
      EXPECT_EQ(out[750], r) << s.name << " x=" << x;
      EXPECT_EQ(out[kP - 1], r) << s.name << " x=" << x;
    }
}

// Every value of -2295..2295 at every position, out of place and in place.
TEST(Scale3, AllRqValuesEverywhere) {
  const int half = (kQ - 1) / 2;
  for (const auto &s : kScalers)
    for (int offset = 0; offset < kQ; ++offset) {
      Rq a = sweep(-half, half, offset);
      Rq expect;
      for (int i = 0; i < kP; ++i) expect[i] = reference::modq(3 * a[i]);
      ASSERT_EQ(scale(s.fn, a), expect) << s.name << " offset " << offset;
      ASSERT_EQ(scale_in_place(s.fn, a), expect) << s.name << " in place, offset " << offset;
    }
}

// Outside -2295..2295 the same 16-bit steps run; as long as neither 3x nor
// 3x - 2296 wraps, the result is still congruent to 3x, if not centred.
int16_t documented_scale3(int16_t x) {
  int16_t y = int16_t(3 * x);
  y = int16_t(y - 2296);
  y = int16_t(y + ((y >> 15) & kQ));
  y = int16_t(y + ((y >> 15) & kQ));
  return int16_t(y - 2295);
}

TEST(Scale3, OutOfRangeInputsFollowTheSixteenBitSteps) {
  for (const auto &s : kScalers)
    for (int base = -32768; base <= 32767; base += kP) {
      Rq a;
      for (int i = 0; i < kP; ++i) a[i] = int16_t(std::min(base + i, 32767));
      Rq out = scale(s.fn, a);
      Rq in_place = scale_in_place(s.fn, a);
      for (int i = 0; i < kP; ++i) {
        ASSERT_EQ(out[i], documented_scale3(a[i])) << s.name << " x=" << a[i];
        ASSERT_EQ(in_place[i], out[i]) << s.name << " x=" << a[i];
        if (3 * a[i] - 2296 >= -32768 && 3 * a[i] <= 32767) {
          ASSERT_EQ(reference::modq(out[i]), reference::modq(3 * a[i])) << s.name << " x=" << a[i];
        }
      }
    }
}

int weight(CoreFn fn, const Small &a) {
  unsigned char out[2] = {0xAA, 0xAA};
  EXPECT_EQ(fn(out, reinterpret_cast<const unsigned char *>(a.data()), nullptr, nullptr), 0);
  int16_t w;
  crypto_decode_int16_ref_constbranchindex(&w, out);
  return w;
}

// A polynomial with exactly w nonzero coefficients (random signs, random
// places), the rest 0.
Small with_weight(int w) {
  Small a = filled<Small>(0);
  for (int i = 0; i < w; ++i) a[i] = rng()() & 1 ? 1 : -1;
  std::shuffle(a.begin(), a.end(), rng());
  return a;
}

TEST(Weight, KnownValues) {
  Small twos_and_threes = filled<Small>(2);
  for (int i = 0; i < 100; ++i) twos_and_threes[7 * i] = 3;  // 2 has its low bit clear, 3 set
  const std::pair<Small, int> cases[] = {
      {filled<Small>(0), 0}, {filled<Small>(-1), kP}, {filled<Small>(1), kP}, {with_weight(kW), kW}, {twos_and_threes, 100},
  };
  for (const auto &w : kWeights)
    for (size_t n = 0; n < std::size(cases); ++n)
      EXPECT_EQ(weight(w.fn, cases[n].first), cases[n].second) << w.name << " case " << n;
}

// One nonzero byte at each position counts once: positions 729..735, read by
// the last whole block and the final window, included.
TEST(Weight, EachPositionCountsOnce) {
  for (const auto &w : kWeights)
    for (int i = 0; i < kP; ++i) {
      Small a = filled<Small>(0);
      a[i] = -1;
      ASSERT_EQ(weight(w.fn, a), 1) << w.name << " position " << i;
      a = filled<Small>(-1);
      a[i] = 0;
      ASSERT_EQ(weight(w.fn, a), kP - 1) << w.name << " position " << i;
    }
}

TEST(Weight, MatchesModel) {
  for (const auto &w : kWeights)
    for (int round = 0; round < 300; ++round) {
      Small a = round % 2 ? with_weight(int(rng()() % (kP + 1))) : random_raw<Small>(rng());
      ASSERT_EQ(weight(w.fn, a), reference::weight(a)) << w.name << " round " << round;
    }
}

Small force(CoreFn fn, const Small &a) {
  Small out;
  EXPECT_EQ(fn(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(a.data()),
               nullptr, nullptr),
            0);
  return out;
}

Small force_in_place(CoreFn fn, Small a) {
  auto *p = reinterpret_cast<unsigned char *>(a.data());
  EXPECT_EQ(fn(p, p, nullptr, nullptr), 0);
  return a;
}

TEST(WeightForce, KeepsWeight286AndForcesTheRest) {
  // Weight 286 counted by low bits: bytes 3 count, bytes 2 do not, and both
  // pass through unchanged.
  Small odd_bytes = with_weight(kW);
  for (int i = 0; i < kP; ++i)
    if (odd_bytes[i] == 0 && i % 5 == 0)
      odd_bytes[i] = 2;
    else if (odd_bytes[i] == 1 && i % 3 == 0)
      odd_bytes[i] = 3;
  struct Case {
    const char *what;
    Small in;
    bool kept;
  };
  const Case cases[] = {
      {"weight 286", with_weight(kW), true},
      {"weight 286 with bytes 2 and 3", odd_bytes, true},
      {"weight 285", with_weight(kW - 1), false},
      {"weight 287", with_weight(kW + 1), false},
      {"all zero", filled<Small>(0), false},
      {"all -1", filled<Small>(-1), false},
      {"the default", reference::default_short(), true},
  };
  for (const auto &f : kForcers)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      Small expect = c.kept ? c.in : reference::default_short();
      ASSERT_EQ(reference::weight_force(c.in), expect);
      EXPECT_EQ(force(f.fn, c.in), expect);
      EXPECT_EQ(force_in_place(f.fn, c.in), expect);
    }
}

// Weights around 286 and arbitrary bytes, out of place and in place.
TEST(WeightForce, MatchesModel) {
  for (const auto &f : kForcers)
    for (int round = 0; round < 400; ++round) {
      Small a = round % 4 == 3 ? random_raw<Small>(rng()) : with_weight(kW - 2 + round % 5);
      Small expect = reference::weight_force(a);
      ASSERT_EQ(force(f.fn, a), expect) << f.name << " round " << round;
      ASSERT_EQ(force_in_place(f.fn, a), expect) << f.name << " in place, round " << round;
    }
}

}  // namespace
