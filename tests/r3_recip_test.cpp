// The reciprocal in R3 against the scalar models: the extended Euclidean
// reciprocal and the schoolbook product for invertible inputs, and the
// coefficient-wise division steps for the exact bytes of every input,
// invertible or not; in every build that the library exports.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_core.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/r3_divsteps.h"
#include "reference/ring.h"
#include "reference/small.h"

namespace {

using test_polynomials::random_raw;
using test_polynomials::random_ternary;

using reference::kP;
using reference::Small;

using instances::CoreFn;
using Instance = instances::Instance<CoreFn>;

const Instance kReciprocals[] =
    SNTRUP_ALL_INSTANCES(crypto_core_inv3sntrup761_avx_constbranchindex, core_inv3sntrup761);

using Output = std::array<unsigned char, kP + 1>;

std::mt19937_64 &rng() {
  static std::mt19937_64 g(1521);
  return g;
}

// The call with separate buffers, and in place (the output buffer holds the
// input in its first 761 bytes); both must give the same 762 bytes.
Output reciprocal(const Instance &instance, const Small &in) {
  Output out, in_place;
  out.fill(0xA5);
  EXPECT_EQ(instance.fn(out.data(), reinterpret_cast<const unsigned char *>(in.data()), nullptr, nullptr), 0);
  std::memcpy(in_place.data(), in.data(), kP);
  in_place[kP] = 0x5A;
  EXPECT_EQ(instance.fn(in_place.data(), in_place.data(), nullptr, nullptr), 0);
  EXPECT_EQ(out, in_place) << instance.name << ": in place differs";
  return out;
}

Small result_of(const Output &out) {
  Small s;
  std::memcpy(s.data(), out.data(), kP);
  return s;
}

// The bytes a correct core writes for a model result and flag.
Output expected_output(const Small &result, bool invertible) {
  Output out;
  std::memcpy(out.data(), result.data(), kP);
  out[kP] = invertible ? 0 : 0xFF;
  return out;
}

// in * key by the library's own R3 product.
Small library_product(const Small &in, const Small &key) {
  Small product;
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex(reinterpret_cast<unsigned char *>(product.data()),
                                                          reinterpret_cast<const unsigned char *>(in.data()),
                                                          reinterpret_cast<const unsigned char *>(key.data()), nullptr);
  return product;
}

Small one() {
  Small a{};
  a[0] = 1;
  return a;
}

TEST(R3Reciprocal, KnownValues) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, uint8_t>> in;        // nonzero input bytes
    std::vector<std::pair<int, uint8_t>> expected;  // nonzero result bytes
    uint8_t flag;
  };
  const Case cases[] = {
      {"1", {{0, 1}}, {{0, 1}}, 0},
      {"-1", {{0, 0xFF}}, {{0, 0xFF}}, 0},
      // x * (x^760 - 1) = x^761 - x = 1.
      {"x", {{1, 1}}, {{0, 0xFF}, {760, 1}}, 0},
      {"-x", {{1, 0xFF}}, {{0, 1}, {760, 0xFF}}, 0},
      {"zero", {}, {}, 0xFF},
      {"byte 3 reads as -1", {{0, 3}}, {{0, 0xFF}}, 0},
      {"byte 2 reads as 0", {{0, 1}, {1, 2}}, {{0, 1}}, 0},
      {"byte 0xFE reads as 0", {{0, 0xFE}, {1, 1}}, {{0, 0xFF}, {760, 1}}, 0},
      {"bytes 2 and 0xFE alone read as zero", {{0, 2}, {300, 0xFE}, {760, 2}}, {}, 0xFF},
  };
  for (const auto &instance : kReciprocals)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(instance.name) + ", in = " + c.name);
      Small in{};
      for (auto [i, b] : c.in) in[i] = int8_t(b);
      Output expected{};
      for (auto [i, b] : c.expected) expected[i] = b;
      expected[kP] = c.flag;
      EXPECT_EQ(reciprocal(instance, in), expected);
    }
}

// For invertible inputs: the Euclidean model's reciprocal, a product of 1,
// and the division-step model's bytes.  Structured inputs (the extremes, a
// short polynomial, dense ones) and random ones, with arbitrary high bits.
TEST(R3Reciprocal, InvertibleInputsAgreeWithModels) {
  Small all_ones, all_minus_ones, short_poly{}, top{};
  all_ones.fill(1);
  all_minus_ones.fill(-1);
  for (int i = 0; i < reference::kW; ++i) short_poly[(i * 8) % kP] = int8_t(i % 3 == 0 ? -1 : 1);
  top[kP - 1] = 1;
  top[0] = -1;
  std::vector<Small> inputs = {all_ones, all_minus_ones, short_poly, top};
  for (int i = 0; i < 12; ++i) inputs.push_back(random_ternary<Small>(rng()));
  for (int i = 0; i < 6; ++i) inputs.push_back(random_raw<Small>(rng()));

  for (size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE("input " + std::to_string(n));
    const Small in = inputs[n];
    const Small t = reference::as_product_factor(in);  // as the core reads it
    const auto inverse = reference::r3_recip(t);
    ASSERT_TRUE(inverse.has_value()) << "a fixture input is not invertible";
    ASSERT_EQ(reference::r3_mult(t, *inverse), one());
    const auto model = reference::r3_recip_divsteps(t);
    ASSERT_EQ(model.delta, 0);
    ASSERT_EQ(model.result, *inverse);
    for (const auto &instance : kReciprocals) {
      SCOPED_TRACE(instance.name);
      const Output out = reciprocal(instance, in);
      EXPECT_EQ(out, expected_output(*inverse, true));
      EXPECT_EQ(reference::r3_mult(t, result_of(out)), one());
      EXPECT_EQ(library_product(in, result_of(out)), one()) << "the library's R3 product";
    }
  }
}

// Inputs whose reversal starts with a long run of zeros: the steps go long
// without an exchange, delta climbs far from 0, and f keeps its full degree
// late into the run, so they meet the places where the core stops keeping
// coefficients of f, g (those the remaining steps can no longer bring to
// g[0]) or of v, r (those they cannot yet have) at their extremes.
// Monomials x^k are units (x * (x^760 - 1) = 1); the sparse ones are
// checked against the models whatever their flag.
TEST(R3Reciprocal, LongRunsWithoutExchange) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int8_t>> in;  // nonzero coefficients
  };
  const Case cases[] = {
      {"x^2", {{2, 1}}},
      {"x^254", {{254, 1}}},
      {"x^255", {{255, -1}}},
      {"x^256", {{256, 1}}},
      {"x^507", {{507, 1}}},
      {"x^508", {{508, -1}}},
      {"x^759", {{759, 1}}},
      {"x^760", {{760, 1}}},
      {"1 + x", {{0, 1}, {1, 1}}},
      {"1 - x^2 + x^5", {{0, 1}, {2, -1}, {5, 1}}},
      {"x^18 + x^19 - 1", {{0, -1}, {18, 1}, {19, 1}}},
      {"x^760 + x^759 + x^758", {{758, 1}, {759, 1}, {760, 1}}},
      {"1 + x^760", {{0, 1}, {760, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("in = ") + c.name);
    Small in{};
    for (auto [i, v] : c.in) in[i] = v;
    const auto model = reference::r3_recip_divsteps(in);
    const auto inverse = reference::r3_recip(in);
    ASSERT_EQ(model.delta == 0, inverse.has_value());
    if (inverse) {
      ASSERT_EQ(model.result, *inverse);
    }
    for (const auto &instance : kReciprocals) {
      SCOPED_TRACE(instance.name);
      EXPECT_EQ(reciprocal(instance, in), expected_output(model.result, inverse.has_value()));
    }
  }
}

// Inputs sharing the degree-19 factor: its multiples by random polynomials
// of degree <= 741 (so the product has degree <= 760 and needs no
// reduction).  The core must flag them and write the division-step bytes,
// which are nonzero and not a reciprocal; zero is flagged the same way.
TEST(R3Reciprocal, SharedFactorIsFlagged) {
  const auto factor = reference::ring_modulus_factors(19, 3);
  ASSERT_EQ(reference::degree(factor), 19);
  ASSERT_TRUE(reference::poly_mod(reference::ring_modulus(3), factor, 3).empty());

  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("multiple " + std::to_string(n));
    reference::Poly c(kP - 19);
    for (auto &x : c) x = int(rng()() % 3);
    c.back() = n % 2 ? 0 : 1;  // full degree 760 and lower
    const Small in = reference::small_from_poly(reference::poly_mul(factor, c, 3));
    ASSERT_FALSE(reference::r3_recip(in).has_value());
    const auto model = reference::r3_recip_divsteps(in);
    ASSERT_EQ(model.delta, 2 * 19);
    ASSERT_NE(model.result, Small{});
    for (const auto &instance : kReciprocals) {
      SCOPED_TRACE(instance.name);
      const Output out = reciprocal(instance, in);
      EXPECT_EQ(out, expected_output(model.result, false));
      EXPECT_NE(reference::r3_mult(in, result_of(out)), one());
    }
  }
  EXPECT_EQ(reference::r3_recip_divsteps(Small{}).delta, 2 * kP);
}

}  // namespace
