// The jumps of the reciprocal in Rq against the scalar divstep model: the
// record's matrix, f and g and delta for every size and both variants, the
// identity (x^n f_new, x^n g_new) = (u f + v g, q f + r g), the wrapped
// x^N; the 32-by-32 product against its exact formula; the matrix products
// against plain products, with and without wrapped operands; the partial
// records of 256 steps against the whole ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <random>
#include <vector>

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/jumps.h"
#include "reference/jump_divsteps.h"

namespace {

using reference::JumpModel;
using reference::jump_model;
using reference::mul_mod_q;

constexpr int kQ = 4591;
constexpr int kReduced = 2881;  // every record coefficient is Barrett-7 reduced

int residue(long long a) { return int(((a % kQ) + kQ) % kQ); }

std::mt19937_64 &rng() {
  static std::mt19937_64 g(4591);
  return g;
}

using JumpFn = int (*)(int, const int16_t *, const int16_t *, int16_t *);
using JumpXFn = int (*)(int, const int16_t *, const int16_t *, int16_t *, int);

struct Size {
  int n;
  JumpFn full;
  JumpXFn x;
};
#define JUMP_SIZE(n) \
  Size { n, crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##divsteps, crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##xdivsteps }
const Size kSizes[] = {JUMP_SIZE(32), JUMP_SIZE(64), JUMP_SIZE(128), JUMP_SIZE(256)};

enum class Fill { centred, any_int16, g_zero, g_multiple_of_q };

struct Input {
  alignas(32) int16_t f[256], g[256];
};

Input make_input(int n, Fill fill) {
  Input in{};
  for (int i = 0; i < n; ++i) {
    if (fill == Fill::any_int16) {
      in.f[i] = int16_t(rng()());
      in.g[i] = int16_t(rng()());
    } else {
      in.f[i] = int16_t(int(rng()() % kQ) - 2295);
      in.g[i] = int16_t(int(rng()() % kQ) - 2295);
    }
    if (fill == Fill::g_zero) in.g[i] = 0;
    if (fill == Fill::g_multiple_of_q) in.g[i] = int16_t(kQ * (int(rng()() % 7) - 3));
  }
  return in;
}

std::vector<int> residues(const int16_t *x, int n) {
  std::vector<int> r(n);
  for (int i = 0; i < n; ++i) r[i] = residue(x[i]);
  return r;
}

// The model's polynomial of degree <= N reduced modulo x^N - 1.
std::vector<int> wrapped(const std::vector<int> &p, int N) {
  std::vector<int> r(N);
  for (std::size_t i = 0; i < p.size(); ++i) r[i % N] = residue(r[i % N] + p[i]);
  return r;
}

// The record of N divsteps (n of them) against the model, and the identity
// it must satisfy for the input f, g.
void check_record(const int16_t *rec, int N, int n, const Input &in, int delta, int result) {
  const int steps = n < 0 ? 0 : (n > N ? N : n);
  const JumpModel m = jump_model(delta, residues(in.f, N), residues(in.g, N), steps);
  ASSERT_EQ(result, m.delta);
  const char *names[] = {"u", "v", "q", "r", "f", "g"};
  const std::vector<int> expect[] = {wrapped(m.u, N), wrapped(m.v, N), wrapped(m.q, N), wrapped(m.r, N), m.f, m.g};
  for (int e = 0; e < 6; ++e)
    for (int i = 0; i < N; ++i) {
      ASSERT_EQ(residue(rec[e * N + i]), expect[e][i]) << names[e] << "[" << i << "]";
      ASSERT_LE(std::abs(int(rec[e * N + i])), kReduced) << names[e] << "[" << i << "]";
    }
  if (steps >= 1) {
    // Slot 0 of u and of v is exactly the coefficient of x^N: 1 for u when
    // no step exchanged, 1 for v when only the first did.
    ASSERT_EQ(rec[0], steps == N ? m.u[N] : 0);
    ASSERT_EQ(rec[N], steps == N ? m.v[N] : 0);
    if (steps == N) {
      ASSERT_EQ(m.u[N], m.swaps == 0 ? 1 : 0);
    }
  }
  // x^n f_new = u f + v g and x^n g_new = q f + r g for f, g of N coefficients.
  std::vector<int> u = residues(rec, N), v = residues(rec + N, N);
  u.push_back(0);
  v.push_back(0);
  if (steps == N) {  // slot 0 holds x^N
    std::swap(u[0], u[N]);
    std::swap(v[0], v[N]);
  }
  const std::vector<int> f = residues(in.f, N), g = residues(in.g, N);
  std::vector<int> q = residues(rec + 2 * N, N), r = residues(rec + 3 * N, N);
  q.push_back(0);
  r.push_back(0);
  const std::vector<int> uf = mul_mod_q(u, f), vg = mul_mod_q(v, g), qf = mul_mod_q(q, f), rg = mul_mod_q(r, g);
  for (int k = 0; k < N; ++k) {
    const int fk = k >= steps && k - steps < N ? residue(rec[4 * N + k - steps]) : 0;
    const int gk = k >= steps && k - steps < N ? residue(rec[5 * N + k - steps]) : 0;
    ASSERT_EQ(residue(uf[k] + vg[k]), fk) << "x^n f_new at " << k;
    ASSERT_EQ(residue(qf[k] + rg[k]), gk) << "x^n g_new at " << k;
  }
  for (int k = N; k < N + steps; ++k) {
    ASSERT_EQ(residue(uf[k] + vg[k]), residue(rec[4 * N + k - steps])) << "x^n f_new at " << k;
    ASSERT_EQ(residue(qf[k] + rg[k]), residue(rec[5 * N + k - steps])) << "x^n g_new at " << k;
  }
}

struct Case {
  const char *name;
  Fill fill;
  int delta;  // 0: random small
};
const Case kCases[] = {
    {"random", Fill::centred, 0},          {"random int16", Fill::any_int16, 0},
    {"delta 1", Fill::centred, 1},         {"g zero", Fill::g_zero, 1},
    {"g multiple of q", Fill::g_multiple_of_q, 1},
    {"delta large", Fill::centred, 1 << 20}, {"delta very negative", Fill::centred, -(1 << 20)},
};

TEST(Jumps, FullJumpsReproduceTheDivsteps) {
  for (const Size &s : kSizes)
    for (const Case &c : kCases)
      for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(testing::Message() << "N=" << s.n << " " << c.name << " trial " << trial);
        const Input in = make_input(s.n, c.fill);
        const int delta = c.delta != 0 ? c.delta : int(rng()() % 21) - 10;
        alignas(32) int16_t rec[6 * 256];
        check_record(rec, s.n, s.n, in, delta, s.full(delta, in.f, in.g, rec));
      }
}

// delta <= -(N - 1): no step can exchange, u = x^N exactly, v = 0, f_new = f.
TEST(Jumps, SwapFreeJumpWrapsU) {
  for (const Size &s : kSizes)
    for (int delta : {-(s.n - 1), -s.n, -1000}) {
      SCOPED_TRACE(testing::Message() << "N=" << s.n << " delta " << delta);
      const Input in = make_input(s.n, Fill::centred);
      alignas(32) int16_t rec[6 * 256];
      const int result = s.full(delta, in.f, in.g, rec);
      check_record(rec, s.n, s.n, in, delta, result);
      EXPECT_EQ(result, delta + s.n);
      EXPECT_EQ(rec[0], 1);
      for (int i = 1; i < 2 * s.n; ++i) ASSERT_EQ(rec[i], 0) << i;
      for (int i = 0; i < s.n; ++i) ASSERT_EQ(residue(rec[4 * s.n + i]), residue(in.f[i])) << i;
    }
}

// delta >= N - 1 and g(0) != 0: the first step exchanges, no later one can;
// v = x^N exactly, u = 0, f_new = g.
TEST(Jumps, FirstStepOnlyExchangeWrapsV) {
  for (const Size &s : kSizes)
    for (int delta : {s.n - 1, s.n, 1000}) {
      SCOPED_TRACE(testing::Message() << "N=" << s.n << " delta " << delta);
      Input in = make_input(s.n, Fill::centred);
      in.g[0] = 5;
      alignas(32) int16_t rec[6 * 256];
      const int result = s.full(delta, in.f, in.g, rec);
      check_record(rec, s.n, s.n, in, delta, result);
      EXPECT_EQ(result, 1 - delta + s.n - 1);
      for (int i = 0; i < 2 * s.n; ++i) ASSERT_EQ(rec[i], i == s.n ? 1 : 0) << i;
      for (int i = 0; i < s.n; ++i) ASSERT_EQ(residue(rec[4 * s.n + i]), residue(in.g[i])) << i;
    }
}

// g = 0 modulo x^H: the first half-jump makes no exchange (its u is the
// wrapped x^H), the second does; the record's u combines the two.
TEST(Jumps, SwapFreeSecondHalf) {
  for (const Size &s : kSizes) {
    if (s.n == 32) continue;
    SCOPED_TRACE(testing::Message() << "N=" << s.n);
    Input in = make_input(s.n, Fill::centred);
    for (int i = 0; i < s.n / 2; ++i) in.g[i] = 0;
    alignas(32) int16_t rec[6 * 256];
    check_record(rec, s.n, s.n, in, 1, s.full(1, in.f, in.g, rec));
  }
}

TEST(Jumps, VariableCountsReproduceTheDivsteps) {
  for (const Size &s : kSizes) {
    const int H = s.n / 2;
    std::vector<int> counts = {0, -3, 1, H - 1, H, H + 1, s.n - 1, s.n, s.n + 5};
    for (int n : {241, 113, 49, 17})
      if (n <= s.n && n > s.n / 4) counts.push_back(n);  // the reciprocal's counts at this size
    for (int n : counts)
      for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << "N=" << s.n << " n=" << n << " " << c.name);
        const Input in = make_input(s.n, c.fill);
        const int delta = c.delta != 0 ? c.delta : int(rng()() % 21) - 10;
        alignas(32) int16_t rec[6 * 256];
        check_record(rec, s.n, n, in, delta, s.x(delta, in.f, in.g, rec, n));
      }
  }
}

// A g(0) that is 0 modulo q but held as +-q inside the loop (the loop keeps
// its values unreduced, within +-5523): the exchange test must see a zero.
// With f0, f1, g0, g1 as below, the first step's g(0) comes out as -q or +q
// in the loop's arithmetic; from delta = 0 the second step would exchange
// on a nonzero g(0).
TEST(Jumps, MultipleOfQInTheLoopIsZero) {
  const int16_t fixtures[][4] = {{1934, -2198, -1739, -1836}, {919, 1185, -2275, 1098}};
  for (const Size &s : kSizes)
    for (const auto &x : fixtures)
      for (int n : {2, s.n}) {
        SCOPED_TRACE(testing::Message() << "N=" << s.n << " n=" << n << " f0=" << x[0]);
        Input in = make_input(s.n, Fill::centred);
        in.f[0] = x[0], in.f[1] = x[1], in.g[0] = x[2], in.g[1] = x[3];
        alignas(32) int16_t rec[6 * 256];
        check_record(rec, s.n, n, in, 0, s.x(0, in.f, in.g, rec, n));
      }
}

// The AVX2 kernel and the fused one (where the processor has it) form the
// same integers: the records agree to the bit.
TEST(Jumps, AvxTwoPathGivesTheSameRecords) {
  for (const Size &s : kSizes)
    for (int trial = 0; trial < 3; ++trial) {
      const Input in = make_input(s.n, Fill::any_int16);
      alignas(32) int16_t chosen[6 * 256], avx2[6 * 256];
      const int d1 = s.x(1, in.f, in.g, chosen, s.n - trial);
      crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(1);
      const int d2 = s.x(1, in.f, in.g, avx2, s.n - trial);
      crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(0);
      ASSERT_EQ(d1, d2);
      ASSERT_EQ(std::memcmp(chosen, avx2, sizeof(int16_t) * 6 * s.n), 0) << "N=" << s.n;
      check_record(avx2, s.n, s.n - trial, in, 1, d2);
    }
}

// n = 0: the identity record and the reduced f, g; delta unchanged.
TEST(Jumps, NoSteps) {
  for (const Size &s : kSizes) {
    const Input in = make_input(s.n, Fill::any_int16);
    alignas(32) int16_t rec[6 * 256];
    EXPECT_EQ(s.x(7, in.f, in.g, rec, 0), 7);
    for (int i = 0; i < 4 * s.n; ++i) ASSERT_EQ(rec[i], i == 0 || i == 3 * s.n ? 1 : 0) << i;
  }
}

// The partial records of 128 and 256 steps: the matrix-only jump against
// the full one and the top-row jump against the x variant, to the bit, on
// both code paths; and the parts they promise against the model.
struct PartialSize {
  int n;
  JumpFn full, matrix;
  JumpXFn x, top;
  int last;  // the count of the reciprocal's last jump of this size
};
#define PARTIAL_SIZE(n, last)                                                           \
  PartialSize {                                                                         \
    n, crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##divsteps,        \
        crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##divsteps_matrix, \
        crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##xdivsteps,       \
        crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jump##n##xdivsteps_top, last \
  }
const PartialSize kPartialSizes[] = {PARTIAL_SIZE(128, 113), PARTIAL_SIZE(256, 241)};
constexpr int kMaxN = 256;

// The model's wrapped top row (u, v: 2N int16 residues), its bottom row and
// f_new[0], compared with a partial record's parts.
void check_parts_against_model(const int16_t *rec, bool bottom_row, int N, int n, const Input &in, int delta,
                               int result) {
  const int steps = n < 0 ? 0 : (n > N ? N : n);
  const JumpModel m = jump_model(delta, residues(in.f, N), residues(in.g, N), steps);
  ASSERT_EQ(result, m.delta);
  std::vector<std::vector<int>> parts = {wrapped(m.u, N), wrapped(m.v, N)};
  if (bottom_row) {
    parts.push_back(wrapped(m.q, N));
    parts.push_back(wrapped(m.r, N));
  }
  for (std::size_t e = 0; e < parts.size(); ++e)
    for (int i = 0; i < N; ++i) ASSERT_EQ(residue(rec[e * N + i]), parts[e][i]) << "part " << e << " at " << i;
  if (!bottom_row) {
    ASSERT_EQ(residue(rec[4 * N]), m.f[0]) << "f_new[0]";
  }
}

// The inputs of the partial-record tests: the shared cases, the exchange
// patterns that wrap u or v (delta <= -(N - 1); delta >= N - 1 with g(0) !=
// 0), and g = 0 modulo x^H (an exchange-free first half).
std::vector<std::pair<Input, int>> partial_record_inputs(int N) {
  std::vector<std::pair<Input, int>> inputs;
  for (const Case &c : kCases)
    for (int trial = 0; trial < 2; ++trial)
      inputs.emplace_back(make_input(N, c.fill), c.delta != 0 ? c.delta : int(rng()() % 21) - 10);
  for (int delta : {-(N - 1), -1000, N - 1, 1000}) {
    Input in = make_input(N, Fill::centred);
    in.g[0] = 5;
    inputs.emplace_back(in, delta);
  }
  Input low_g_zero = make_input(N, Fill::centred);
  for (int i = 0; i < N / 2; ++i) low_g_zero.g[i] = 0;
  inputs.emplace_back(low_g_zero, 1);
  return inputs;
}

TEST(Jumps, MatrixOnlyJumpGivesTheFullJumpsMatrix) {
  for (const PartialSize &s : kPartialSizes) {
    const int N = s.n;
    const auto inputs = partial_record_inputs(N);
    for (int avx2_only : {0, 1}) {
      crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(avx2_only);
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "N=" << N << " input " << k << " avx2 only " << avx2_only);
        const auto &[in, delta] = inputs[k];
        alignas(32) int16_t full[6 * kMaxN], matrix[6 * kMaxN];
        std::fill(matrix, matrix + 6 * N, int16_t(0x5a5a));  // beyond 4N: must stay untouched
        const int expect = s.full(delta, in.f, in.g, full);
        const int result = s.matrix(delta, in.f, in.g, matrix);
        ASSERT_EQ(result, expect);
        ASSERT_EQ(std::memcmp(matrix, full, sizeof(int16_t) * 4 * N), 0);
        for (int i = 4 * N; i < 6 * N; ++i) ASSERT_EQ(matrix[i], int16_t(0x5a5a)) << i;
        if (k < 2) check_parts_against_model(matrix, true, N, N, in, delta, result);
      }
    }
  }
  crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(0);
}

// Counts on both sides of every level's split: above H = N/2 the top-row
// path, whose inner count n - H takes the top-row path again above H/2 and
// the x variant at or below it (and so on at 32); at or below H and from N
// on the x variant itself.
TEST(Jumps, TopRowJumpGivesTheXVariantsTopRow) {
  for (const PartialSize &s : kPartialSizes) {
    const int N = s.n, H = N / 2;
    const auto inputs = partial_record_inputs(N);
    const int counts[] = {s.last, H + 1, H + 2, H + H / 4, H + H / 2, H + H / 2 + 1, H + 3 * H / 4,
                          N - 48, N - 32, N - 31, N - 16, N - 1, N, N + 44, H, H - 1, 1, 0, -3};
    for (int avx2_only : {0, 1}) {
      crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(avx2_only);
      for (int n : counts)
        for (std::size_t k = 0; k < inputs.size(); ++k) {
          SCOPED_TRACE(testing::Message() << "N=" << N << " n=" << n << " input " << k << " avx2 only " << avx2_only);
          const auto &[in, delta] = inputs[k];
          alignas(32) int16_t full[6 * kMaxN], top[6 * kMaxN];
          const int expect = s.x(delta, in.f, in.g, full, n);
          const int result = s.top(delta, in.f, in.g, top, n);
          ASSERT_EQ(result, expect);
          ASSERT_EQ(std::memcmp(top, full, sizeof(int16_t) * 2 * N), 0);
          ASSERT_EQ(top[4 * N], full[4 * N]);
          if (k < 2 && n == s.last) check_parts_against_model(top, false, N, n, in, delta, result);
        }
    }
  }
  crypto_core_invsntrup761_jumpdivsteps_constbranchindex_jumps_use_avx2_only(0);
}

// gf_polymul_32x32_avx2_divR against the exact sum and its Montgomery
// reduction (X - m q)/2^16, m = X 15631 mod 2^16 signed.
int16_t montgomery32(long long x) {
  const int16_t m = int16_t(uint16_t(uint64_t(x) * 15631u));
  return int16_t((x - 1LL * m * kQ) / 65536);
}

TEST(Jumps, DivRProductMatchesTheExactSum) {
  for (int bound : {1, 2295, 4591, 7800})
    for (int trial = 0; trial < 20; ++trial) {
      alignas(32) int16_t a[32], b[32], out[64];
      for (int i = 0; i < 32; ++i) {
        a[i] = int16_t(trial == 0 ? bound : int(rng()() % (2 * bound + 1)) - bound);
        b[i] = int16_t(trial == 1 ? -bound : int(rng()() % (2 * bound + 1)) - bound);
      }
      // The register layout: coefficients 0-7 | 16-23 and 8-15 | 24-31.
      auto reg = [](const int16_t *x, int first) {
        return _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x + first)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + first + 16)));
      };
      crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_32x32_avx2_divR(out, reg(a, 0), reg(a, 8),
                                                                                        reg(b, 0), reg(b, 8));
      for (int k = 0; k < 63; ++k) {
        long long x = 0;
        for (int i = 0; i < 32; ++i)
          if (k - i >= 0 && k - i < 32) x += 1LL * a[i] * b[k - i];
        ASSERT_EQ(out[k], montgomery32(x)) << "bound " << bound << " k " << k;
      }
      ASSERT_EQ(out[63], 0);
    }
}

// The matrix products against plain products modulo q, for random records
// and for wrapped u (and a) = x^H.
using UvqrFn = void (*)(int16_t *, int16_t *, const int16_t *, const int16_t *, const int16_t *);
struct Product {
  int h;
  UvqrFn fg, vr;
};
#define UVQR(h, sfx)                                                                       \
  Product {                                                                                \
    h, crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_##h##x##h##_avx2_uvqr_fg##sfx, \
        crypto_core_invsntrup761_jumpdivsteps_constbranchindex_gf_polymul_##h##x##h##_avx2_uvqr_vr##sfx \
  }
const Product kProducts[] = {UVQR(32, _x), UVQR(64, ), UVQR(64, _x), UVQR(128, ), UVQR(128, _x)};

std::vector<int16_t> random_reduced(int n) {
  std::vector<int16_t> x(n);
  for (auto &c : x) c = int16_t(int(rng()() % (2 * kReduced + 1)) - kReduced);
  return x;
}

// p as a polynomial: slot 0 of a top-row entry is the coefficient of x^h.
std::vector<int> top_row(const int16_t *p, int h) {
  std::vector<int> r = residues(p, h);
  r.push_back(r[0]);
  r[0] = 0;
  return r;
}

// The products of one record M and operands f, g (for uvqr_fg) and a, b
// (for uvqr_vr) against plain products; slot0 is the expected top-left
// slot 0 of uvqr_vr (1 exactly for x^2H).
void check_products(const Product &p, const std::vector<int16_t> &M, const std::vector<int16_t> &f,
                    const std::vector<int16_t> &g, const std::vector<int16_t> &a, const std::vector<int16_t> &b,
                    int16_t slot0) {
  const int h = p.h;
  const std::vector<int> u = top_row(M.data(), h), v = top_row(M.data() + h, h);
  const std::vector<int> q = residues(M.data() + 2 * h, h), r = residues(M.data() + 3 * h, h);
  std::vector<int16_t> X(2 * h), Y(2 * h);
  p.fg(X.data(), Y.data(), M.data(), f.data(), g.data());
  {
    const auto F1 = mul_mod_q(u, residues(f.data(), h)), F2 = mul_mod_q(v, residues(g.data(), h));
    const auto G1 = mul_mod_q(q, residues(f.data(), h)), G2 = mul_mod_q(r, residues(g.data(), h));
    for (int k = 0; k < 2 * h; ++k) {
      ASSERT_EQ(residue(X[k]), residue(F1[k] + F2[k])) << "F " << k;
      ASSERT_EQ(residue(Y[k]), k < 2 * h - 1 ? residue(G1[k] + G2[k]) : 0) << "G " << k;
      ASSERT_LE(std::abs(int(X[k])) + std::abs(int(Y[k])), 2 * kReduced);
    }
  }
  p.vr(X.data(), Y.data(), M.data(), a.data(), b.data());
  const std::vector<int> av = top_row(a.data(), h), bv = residues(b.data(), h);
  const auto T = wrapped(mul_mod_q(u, av), 2 * h), T2 = mul_mod_q(v, bv);
  const auto B1 = mul_mod_q(q, av), B2 = mul_mod_q(r, bv);
  for (int k = 0; k < 2 * h; ++k) {
    ASSERT_EQ(residue(X[k]), residue(T[k] + T2[k])) << "T " << k;
    ASSERT_EQ(residue(Y[k]), residue(B1[k] + (k < 2 * h - 1 ? B2[k] : 0))) << "B " << k;
    ASSERT_LE(std::abs(int(X[k])) + std::abs(int(Y[k])), 2 * kReduced);
  }
  // The top-left entry's slot 0 is exactly 1 for x^2H, else exactly 0.
  ASSERT_EQ(X[0], slot0);
}

TEST(Jumps, MatrixProductsMatchPlainProducts) {
  for (const Product &p : kProducts)
    for (int wrap : {0, 1, 2})  // none, u = x^H, v = x^H
      for (int wrap_a : {0, 1})
        for (int trial = 0; trial < 3; ++trial) {
          const int h = p.h;
          SCOPED_TRACE(testing::Message() << "H=" << h << " wrap " << wrap << " wrap a " << wrap_a);
          std::vector<int16_t> M = random_reduced(6 * h), a = random_reduced(h), b = random_reduced(h);
          std::vector<int16_t> f = random_reduced(h), g = random_reduced(h);
          M[0] = M[h] = a[0] = 0;  // zero constant terms of the top row
          if (wrap) {  // u = x^H and v = 0, or u = 0 and v = x^H
            std::fill(M.begin(), M.begin() + 2 * h, 0);
            M[wrap == 1 ? 0 : h] = 1;
          }
          if (wrap_a) {
            std::fill(a.begin(), a.end(), 0);
            a[0] = 1;
          }
          check_products(p, M, f, g, a, b, wrap == 1 && wrap_a ? 1 : 0);
        }
}

// Operands at the ends of their ranges, where a sum or an evaluation at 2,
// -2 or 1/2 would overflow first: every entry +-kReduced in sign patterns
// that line up (all one sign), alternate, or follow the pieces of 32.
TEST(Jumps, MatrixProductsAtTheOperandBounds) {
  using Pattern = int (*)(int);
  const Pattern patterns[] = {
      [](int) { return 1; }, [](int) { return -1; }, [](int i) { return i % 2 ? -1 : 1; },
      [](int i) { return (i / 32) % 2 ? -1 : 1; }, [](int i) { return (i / 32) % 3 == 1 ? -1 : 1; },
  };
  for (const Product &p : kProducts)
    for (std::size_t pr = 0; pr < std::size(patterns); ++pr)
      for (std::size_t pc = 0; pc < std::size(patterns); ++pc) {
        const int h = p.h;
        SCOPED_TRACE(testing::Message() << "H=" << h << " row pattern " << pr << " column pattern " << pc);
        auto fill = [h](Pattern pat, int n, int flip) {
          std::vector<int16_t> x(n);
          for (int i = 0; i < n; ++i) x[i] = int16_t(flip * pat(i % h) * kReduced);
          return x;
        };
        std::vector<int16_t> M = fill(patterns[pr], 6 * h, 1);
        for (int i = 2 * h; i < 3 * h; ++i) M[i] = int16_t(-M[i]);  // q against r
        M[0] = M[h] = 0;
        std::vector<int16_t> f = fill(patterns[pc], h, 1), g = fill(patterns[pc], h, pr % 2 ? -1 : 1);
        std::vector<int16_t> a = f, b = g;
        a[0] = 0;
        check_products(p, M, f, g, a, b, 0);
      }
}

}  // namespace
