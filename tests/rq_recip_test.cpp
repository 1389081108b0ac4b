// The reciprocal in Rq against the scalar models: the extended Euclidean
// reciprocal of 3*in and the schoolbook product, in every build that the
// library exports, out of place and in place.  The inputs include every
// monomial: their long runs of division steps without an exchange give jumps
// whose matrix has the wrapped x^256 in u or in v, in each of the five full
// jumps, which the driver must add back after the products.
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto_core.h"
#include "instances.h"
#include "polynomials.h"
#include "reference/ring.h"
#include "reference/small.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/wide_reduce.h"

namespace {

using test_polynomials::random_raw;
using test_polynomials::random_ternary;

using reference::kP;
using reference::kQ;
using reference::Rq;
using reference::Small;

using instances::CoreFn;
using Instance = instances::Instance<CoreFn>;

const Instance kReciprocals[] =
    SNTRUP_ALL_INSTANCES(crypto_core_invsntrup761_jumpdivsteps_constbranchindex, core_invsntrup761);

constexpr int kOutputBytes = crypto_core_invsntrup761_jumpdivsteps_constbranchindex_OUTPUTBYTES;
static_assert(kOutputBytes == 2 * kP + 1);

std::mt19937_64 &rng() {
  static std::mt19937_64 g(4591);
  return g;
}

struct Result {
  Rq values;
  uint8_t flag;
};

// The call with separate buffers and in place (the output buffer holding
// the input in its first 761 bytes); both must give the same 1523 bytes.
Result reciprocal(const Instance &instance, const Small &in) {
  std::array<unsigned char, kOutputBytes> out, in_place;
  out.fill(0xA5);
  in_place.fill(0x5A);
  std::memcpy(in_place.data(), in.data(), kP);
  EXPECT_EQ(instance.fn(out.data(), reinterpret_cast<const unsigned char *>(in.data()), nullptr, nullptr), 0);
  EXPECT_EQ(instance.fn(in_place.data(), in_place.data(), nullptr, nullptr), 0);
  EXPECT_EQ(out, in_place) << instance.name << ": in place differs";
  Result r;
  for (int i = 0; i < kP; ++i) r.values[i] = int16_t(out[2 * i] | out[2 * i + 1] << 8);
  r.flag = out[kP * 2];
  return r;
}

Rq three_times(const Small &in) {
  Rq a;
  for (int i = 0; i < kP; ++i) a[i] = int16_t(3 * in[i]);
  return a;
}

Rq one() {
  Rq a{};
  a[0] = 1;
  return a;
}

// 3 * a * in for in = s x^e + t (s, t in -1..1), by e multiplications by x
// (x^761 = x + 1): cheaper than a full product.
Rq times_3_binomial(const Rq &a, int s, int e, int t) {
  std::vector<int> shifted(a.begin(), a.end()), sum(kP);
  for (int k = 0; k < e; ++k) {
    const int top = shifted[kP - 1];
    for (int i = kP - 1; i > 0; --i) shifted[i] = shifted[i - 1];
    shifted[0] = top;
    shifted[1] = (shifted[1] + top) % kQ;
  }
  Rq r;
  for (int i = 0; i < kP; ++i) r[i] = reference::modq(3 * (s * shifted[i] + t * a[i]));
  return r;
}

bool centred(const Rq &a) {
  for (int16_t c : a)
    if (c < -(kQ - 1) / 2 || c > (kQ - 1) / 2) return false;
  return true;
}

TEST(RqReciprocal, KnownValues) {
  for (const auto &instance : kReciprocals) {
    SCOPED_TRACE(instance.name);
    // 0 has no reciprocal: the flag is set and the values stay 0.
    const Result zero = reciprocal(instance, Small{});
    EXPECT_EQ(zero.flag, 0xFF);
    EXPECT_EQ(zero.values, Rq{});
    // 1/3 = -1530: 3 * -1530 = 1 - 4591.
    Small in{};
    in[0] = 1;
    Rq third{};
    third[0] = -1530;
    const Result r = reciprocal(instance, in);
    EXPECT_EQ(r.flag, 0);
    EXPECT_EQ(r.values, third);
    // 1/(3x) = (x^760 - 1)/3: x (x^760 - 1) = x^761 - x = 1.
    in = Small{};
    in[1] = 1;
    Rq expected{};
    expected[0] = 1530;
    expected[760] = -1530;
    EXPECT_EQ(reciprocal(instance, in).values, expected);
  }
}

// Every monomial +-x^e and x^e - 1: the product with 3*in is 1 and every
// value centred; the Euclidean model and the private instances for a
// spread of them.
TEST(RqReciprocal, MonomialsAndBinomials) {
  for (int e = 0; e < kP; ++e) {
    for (int form = 0; form < 3; ++form) {
      Small in{};
      in[e] = int8_t(form == 1 ? -1 : 1);
      if (form == 2) {
        if (e == 0) continue;
        in[0] = -1;
      }
      SCOPED_TRACE("e = " + std::to_string(e) + ", form " + std::to_string(form));
      const Result r = reciprocal(kReciprocals[0], in);
      ASSERT_EQ(r.flag, 0);
      ASSERT_TRUE(centred(r.values));
      ASSERT_EQ(times_3_binomial(r.values, in[e], e, form == 2 ? -1 : 0), one());
      if (e % 37 == 0 || e > kP - 4) {
        ASSERT_EQ(r.values, *reference::rq_recip(three_times(in)));
      }
      if (e % 8 == 0 || e > kP - 4) {
        for (const auto &instance : kReciprocals) {
          const Result other = reciprocal(instance, in);
          ASSERT_EQ(other.values, r.values) << instance.name;
          ASSERT_EQ(other.flag, r.flag) << instance.name;
        }
      }
    }
  }
}

// Ternary inputs (random, short, with zero top coefficients, the extremes)
// and arbitrary signed bytes read as integers (3 * in up to +-384): the
// Euclidean reciprocal of 3 * in.
TEST(RqReciprocal, AgreesWithEuclid) {
  std::vector<Small> inputs;
  Small ones, minus_ones, bytes_max, bytes_min;
  ones.fill(1);
  minus_ones.fill(-1);
  bytes_max.fill(127);
  bytes_min.fill(-128);
  inputs = {ones, minus_ones, bytes_max, bytes_min};
  for (int i = 0; i < 8; ++i) inputs.push_back(random_ternary<Small>(rng()));
  for (int top : {1, 100, 255, 256, 300, 511, 512, 600, 700}) {
    Small in = random_ternary<Small>(rng());
    for (int i = kP - top; i < kP; ++i) in[i] = 0;
    inputs.push_back(in);
  }
  for (int i = 0; i < 4; ++i) {
    Small in{};
    for (int k = 0; k < reference::kW; ++k) in[rng()() % kP] = int8_t(rng()() % 2 ? 1 : -1);
    inputs.push_back(in);
  }
  for (int i = 0; i < 8; ++i) inputs.push_back(random_raw<Small>(rng()));

  for (size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE("input " + std::to_string(n));
    const Small &in = inputs[n];
    const auto inverse = reference::rq_recip(three_times(in));
    ASSERT_TRUE(inverse.has_value());
    for (const auto &instance : kReciprocals) {
      SCOPED_TRACE(instance.name);
      const Result r = reciprocal(instance, in);
      EXPECT_EQ(r.flag, 0);
      EXPECT_EQ(r.values, *inverse);
    }
    EXPECT_EQ(reference::rq_mult(*inverse, three_times(in)), one());
  }
}

// The reciprocal of any element of Rq (the batch key generation's), in the
// generic build and both KEM instances, out of place and in place: every
// nonzero element is invertible (x^761 - x - 1 is irreducible modulo 4591),
// 0 is reported.
extern "C" int crypto_core_invsntrup761_jumpdivsteps_constbranchindex_rq_recip(int16_t *, const int16_t *);
extern "C" int crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_rq_recip(int16_t *, const int16_t *);
extern "C" int crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_rq_recip(int16_t *, const int16_t *);

TEST(RqReciprocal, AnyElementAgreesWithEuclid) {
  using RecipFn = int (*)(int16_t *, const int16_t *);
  const std::pair<const char *, RecipFn> instances[] = {
      {"generic", crypto_core_invsntrup761_jumpdivsteps_constbranchindex_rq_recip},
      {"constbranchindex KEM", crypto_kem_sntrup761_avx_constbranchindex_crypto_core_invsntrup761_rq_recip},
      {"timingleaks KEM", crypto_kem_sntrup761_avx_timingleaks_crypto_core_invsntrup761_rq_recip}};
  std::vector<Rq> inputs;
  Rq top{}, bottom{}, highest{};
  top.fill(int16_t((kQ - 1) / 2));
  bottom.fill(int16_t(-(kQ - 1) / 2));
  highest[kP - 1] = -1;
  inputs = {one(), top, bottom, highest};
  for (int i = 0; i < 6; ++i) {
    Rq a;
    for (auto &c : a) c = int16_t(int(rng()() % kQ) - (kQ - 1) / 2);
    inputs.push_back(a);
  }
  for (size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE("input " + std::to_string(n));
    const auto inverse = reference::rq_recip(inputs[n]);
    ASSERT_TRUE(inverse.has_value());
    for (const auto &[name, fn] : instances) {
      SCOPED_TRACE(name);
      Rq out, in_place = inputs[n];
      EXPECT_EQ(fn(out.data(), inputs[n].data()), 0);
      EXPECT_EQ(out, *inverse);
      EXPECT_EQ(fn(in_place.data(), in_place.data()), 0);
      EXPECT_EQ(in_place, *inverse);
    }
  }
  const Rq zero{};
  for (const auto &[name, fn] : instances) {
    Rq out;
    EXPECT_EQ(fn(out.data(), zero.data()), -1) << name;
  }
}

// The scalar reduction of the driver's inverse and output steps, for every
// product of two centred values.
TEST(RqReciprocal, WideReductionCentresEveryProduct) {
  constexpr int32_t bound = 2295 * 2295;
  for (int32_t x = -bound; x <= bound; ++x) {
    const int32_t r = sntrup::invsntrup761::wide_reduce(x);
    if (r < -2295 || r > 2295 || (x - r) % kQ != 0) FAIL() << "x = " << x << " gives " << r;
  }
}

// The peak stack of a call, from a painted stack: the thread runs on a
// buffer of a known pattern, and the deepest byte that changed, less what a
// call that does nothing leaves, is what the call used.  (glibc keeps the
// thread's own data at the top of that buffer: the empty call takes it out.)
struct PaintedCall {
  CoreFn fn;
  static void *run(void *arg) {
    auto *call = static_cast<PaintedCall *>(arg);
    alignas(32) static thread_local unsigned char in[kOutputBytes], out[kOutputBytes];
    if (call->fn) call->fn(out, in, nullptr, nullptr);
    return nullptr;
  }
};
[[maybe_unused]] size_t painted_depth(CoreFn fn) {  // unused where the test is skipped
  constexpr size_t kSize = 1 << 20;
  constexpr unsigned char kPaint = 0xC3;
  auto *stack = static_cast<unsigned char *>(std::aligned_alloc(4096, kSize));
  std::memset(stack, kPaint, kSize);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kSize);
  PaintedCall call{fn};
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, PaintedCall::run, &call), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  size_t low = 0;
  while (low < kSize && stack[low] == kPaint) ++low;
  std::free(stack);
  return kSize - low;
}

// The reciprocal, with the jumps and transforms it calls, takes at most
// 28 KB of key generation's stack (about 24 KB measured with GCC and clang:
// four spectra of the pair and column, four of the matrix, a record, and
// the deepest jump's frames).  (Sanitizers and unoptimised builds add
// frames of their own.)
TEST(RqReciprocal, PeakStackWithin28K) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
  GTEST_SKIP() << "stack frames of an instrumented or unoptimised build";
#else
  const size_t empty = painted_depth(nullptr);
  for (const auto &instance : kReciprocals) {
    const size_t used = painted_depth(instance.fn) - empty;
    RecordProperty(std::string("stack_") + instance.name, std::to_string(used));
    std::printf("%s: %zu bytes of stack\n", instance.name, used);
    EXPECT_LE(used, size_t{28 * 1024}) << instance.name;
  }
#endif
}

}  // namespace
