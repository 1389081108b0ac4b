// The sorting networks against std::sort: every length up to 1100 (all the
// paths of the driver: the bubble network, powers of two, the padded copy,
// the merge with its partial blocks), a few large lengths, inputs that are
// random, ordered, constant or made of the extreme values, and words
// around the array that must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crypto_sort.h"

namespace {

using SortFunction = void (*)(void *, long long);

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();  // also the pad of the short path

enum class Kind { random, few_values, ascending, descending, constant, extremes };
const Kind kKinds[] = {Kind::random, Kind::few_values, Kind::ascending, Kind::descending, Kind::constant, Kind::extremes};

std::string name(Kind k) {
  switch (k) {
    case Kind::random: return "random";
    case Kind::few_values: return "few_values";
    case Kind::ascending: return "ascending";
    case Kind::descending: return "descending";
    case Kind::constant: return "constant";
    case Kind::extremes: return "extremes";
  }
  return "?";
}

std::vector<int32_t> make_input(Kind kind, long long n, std::mt19937 &g) {
  std::vector<int32_t> v(size_t(n < 0 ? 0 : n));
  std::uniform_int_distribution<int32_t> any(kMin, kMax);
  std::uniform_int_distribution<int> pick(0, 4);
  const int32_t extreme[] = {kMin, kMax, kMin + 1, kMax - 1, -1};
  for (auto &x : v) {
    switch (kind) {
      case Kind::random: x = any(g); break;
      case Kind::few_values: x = int32_t(g() % 3) - 1; break;
      case Kind::ascending:
      case Kind::descending:
      case Kind::constant: x = any(g); break;
      case Kind::extremes: x = extreme[pick(g)]; break;
    }
  }
  if (kind == Kind::ascending) std::sort(v.begin(), v.end());
  if (kind == Kind::descending) std::sort(v.begin(), v.end(), std::greater<>());
  if (kind == Kind::constant) std::fill(v.begin(), v.end(), v.empty() ? 0 : v[0]);
  return v;
}

// Sorts a copy of v placed between guard words and checks the result against
// std::sort and the guards against any write outside x[0..n-1].
template <class T>
void expect_sorts(SortFunction sort, const std::vector<T> &v) {
  constexpr size_t guard = 16;
  constexpr T canary = T(0x5a5a5a5a);
  std::vector<T> buf(v.size() + 2 * guard, canary);
  std::copy(v.begin(), v.end(), buf.begin() + guard);
  sort(buf.data() + guard, (long long)v.size());
  std::vector<T> expect = v;
  std::sort(expect.begin(), expect.end());
  ASSERT_TRUE(std::equal(expect.begin(), expect.end(), buf.begin() + guard)) << "n=" << v.size();
  for (size_t i = 0; i < guard; ++i) {
    ASSERT_EQ(buf[i], canary) << "write before the array, n=" << v.size();
    ASSERT_EQ(buf[guard + v.size() + i], canary) << "write after the array, n=" << v.size();
  }
}

std::vector<uint32_t> as_unsigned(const std::vector<int32_t> &v) { return std::vector<uint32_t>(v.begin(), v.end()); }

TEST(SortInt32, EveryLengthUpTo1100) {
  std::mt19937 g(1);
  for (Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    for (long long n = 0; n <= 1100; ++n) expect_sorts(crypto_sort_int32_avx2_constbranchindex, make_input(kind, n, g));
  }
}

TEST(SortInt32, LargeLengths) {
  std::mt19937 g(2);
  for (long long n : {4096LL, 4097LL, 65536LL + 3})
    for (Kind kind : {Kind::random, Kind::few_values, Kind::descending}) {
      SCOPED_TRACE(name(kind));
      expect_sorts(crypto_sort_int32_avx2_constbranchindex, make_input(kind, n, g));
    }
}

// The pad value and INT32_MIN inside the padded path and the merge path: the
// copies of 0x7FFFFFFF must come back with the input's multiplicity.
TEST(SortInt32, PadValueInInput) {
  std::mt19937 g(3);
  for (long long n : {9LL, 15LL, 17LL, 100LL, 255LL, 257LL, 761LL}) {
    auto v = make_input(Kind::random, n, g);
    for (long long i = 0; i < n; i += 3) v[size_t(i)] = kMax;
    v[0] = kMin;
    expect_sorts(crypto_sort_int32_avx2_constbranchindex, v);
  }
}

TEST(SortInt32, NonPositiveLengthLeavesArray) {
  int32_t x[2] = {7, -7};
  for (long long n : {-5LL, -1LL, 0LL, 1LL}) {
    crypto_sort_int32_avx2_constbranchindex(x, n);
    EXPECT_EQ(x[0], 7);
    EXPECT_EQ(x[1], -7);
  }
}

TEST(SortUint32, OrderAndFlipBoundaries) {
  // The unsigned order, not the signed one: 0x7FFFFFFF before 0x80000000.
  std::vector<uint32_t> fixture = {0x80000000u, 0xffffffffu, 0u, 0x7fffffffu, 1u, 0x80000001u};
  expect_sorts(crypto_sort_uint32_useint32_constbranchindex, fixture);

  std::mt19937 g(4);
  for (long long n : {0LL, 1LL, 2LL, 8LL, 31LL, 32LL, 33LL, 63LL, 64LL, 65LL, 95LL, 96LL, 97LL, 300LL, 768LL, 1025LL})
    for (Kind kind : kKinds) {
      SCOPED_TRACE(name(kind));
      expect_sorts(crypto_sort_uint32_useint32_constbranchindex, as_unsigned(make_input(kind, n, g)));
    }
}

// 761 tagged random words and seven 0xFFFFFFFF pads, the KEM's use: the pads
// stay at the end and the tagged words come out in order.
TEST(SortUint32, TaggedWordsWithPads) {
  std::mt19937 g(5);
  std::vector<uint32_t> v(768, 0xffffffffu);
  for (int i = 0; i < 761; ++i) v[size_t(i)] = (uint32_t(g()) & ~3u) | (i < 286 ? 0u : 1u);
  expect_sorts(crypto_sort_uint32_useint32_constbranchindex, v);
  std::vector<uint32_t> w = v;
  crypto_sort_uint32_useint32_constbranchindex(w.data(), 768);
  for (int i = 761; i < 768; ++i) EXPECT_EQ(w[size_t(i)], 0xffffffffu);
}

// The KEM's private instances are the same code under other names.
TEST(SortPrivateInstances, MatchGeneric) {
  struct Pair {
    SortFunction generic, instance;
  };
  const Pair pairs[] = {
      {crypto_sort_int32_avx2_constbranchindex, crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_int32},
      {crypto_sort_int32_avx2_constbranchindex, crypto_kem_sntrup761_avx_timingleaks_crypto_sort_int32},
      {crypto_sort_uint32_useint32_constbranchindex, crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32},
      {crypto_sort_uint32_useint32_constbranchindex, crypto_kem_sntrup761_avx_timingleaks_crypto_sort_uint32},
  };
  std::mt19937 g(6);
  for (const auto &p : pairs)
    for (long long n : {5LL, 16LL, 100LL, 256LL, 761LL, 768LL, 1000LL}) {
      auto v = make_input(Kind::random, n, g);
      auto w = v;
      p.generic(v.data(), n);
      p.instance(w.data(), n);
      ASSERT_EQ(v, w) << "n=" << n;
    }
}

}  // namespace
