// The transform-based 768-by-768 product modulo 4591 and its layers: the
// products against the schoolbook model, the transforms against their
// defining sums and their inverses, the small kernels against naive
// products at their input bounds.  Values are compared modulo 4591.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Has to come before the include of mult768.h and to agree with the prefix spelled out in M768,
// through which the tests call the functions.
#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/mult768.h"
#include "reference/negacyclic.h"
#include "reference/ring.h"

namespace {

namespace m768 = sntrup::mult768;
constexpr int kQ = 4591;

#define M768(name) crypto_core_invsntrup761_jumpdivsteps_constbranchindex_##name

// The C++ remainder takes the sign of the dividend, so kQ is added and the remainder taken again
// to land in 0..4590: -1 becomes 4590.
int residue(long long a) { return int(((a % kQ) + kQ) % kQ); }
// Raises a to the power q - 2 by square and multiply, which inverts it because 4591 is prime. A
// multiple of 4591 has no inverse and gives 0.
int inverse(int a) {  // Fermat
  long long r = 1, b = residue(a);
  for (int e = kQ - 2; e > 0; e >>= 1, b = b * b % kQ)
    if (e & 1) r = r * b % kQ;
  return int(r);
}
// The scale factors left in the results: 64 in the 768-by-768 products, 65536 in the small kernels
// and 4096 in the 64-coefficient product. They fit together: 16/65536 = 1/4096, with the 16 from
// unfft64_scale16, and 64/4096 = 1/64, with the 64 from unfft48_64_scale64.
const int kInv64 = inverse(64), kInvR = inverse(65536 % kQ), kInv4096 = inverse(4096);

// One generator serves all tests of this file, so the random values a test sees depend on which
// tests ran before it in the process.
std::mt19937_64 &rng() {
  static std::mt19937_64 g(768);
  return g;
}
// Uniform in -bound..bound.
int16_t draw(int bound) { return int16_t(int(rng()() % (2 * bound + 1)) - bound); }

template <size_t N>
struct alignas(32) Buf {
  // The 32-byte alignment suits 256-bit vector loads and stores. The contents are indeterminate
  // unless the buffer is declared with {}.
  int16_t v[N];
};

// The scale is multiplied in before reduction, so the input of a transform pair can be compared
// with an output that comes back 8 or 16 times as large.
std::vector<int> residues(const int16_t *p, size_t n, long long scale = 1) {
  std::vector<int> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = residue(p[i] * scale);
  return r;
}

// ---------------------------------------------------------------------------
// The products.

// The inputs of one case: a fill rule for a, b, c, d.
struct ProductCase {
  const char *name;
  // Operands 0 to 3 stand for a, b, c and d. A plain function pointer is enough because the
  // lambdas capture nothing.
  int16_t (*value)(int operand, int index);
};
// 2295 is (4591 - 1) / 2, the largest centred residue. Constant signs let the sums grow without
// cancelling, and alternating ones give two operands opposite signs at the same index. The last
// case fills just the final 32 coefficients, from 736 on.
const ProductCase kProductCases[] = {
    {"one times one", [](int op, int i) { return int16_t(i == 0 && op < 2 ? 1 : 0); }},
    {"random centred", [](int, int) { return draw(2295); }},
    {"all +2295", [](int, int) { return int16_t(2295); }},
    {"all -2295", [](int, int) { return int16_t(-2295); }},
    {"+-2295 by operand", [](int op, int) { return int16_t(op & 1 ? -2295 : 2295); }},
    {"random +-2295", [](int, int) { return int16_t(rng()() & 1 ? 2295 : -2295); }},
    {"input bound", [](int op, int i) { return int16_t((op + i) & 1 ? m768::kMultInput : -m768::kMultInput); }},
    {"random within the input bound", [](int, int) { return draw(m768::kMultInput); }},
    {"top coefficients only", [](int, int i) { return int16_t(i >= 736 ? draw(2295) : 0); }},
};

// 64^-1 (a b + c d) mod q in all 1536 positions (the last is 0).
std::vector<int> expected_product(const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d) {
  reference::Poly pa(a, a + 768), pb(b, b + 768), pc(c, c + 768), pd(d, d + 768);
  for (auto *p : {&pa, &pb, &pc, &pd})
    for (int &x : *p) x = residue(x);
  reference::Poly ab = reference::poly_mul(pa, pb, kQ), cd = reference::poly_mul(pc, pd, kQ);
  // Two polynomials of 768 coefficients multiply to degree 1534 at most, so the last of the 1536
  // positions keeps its 0.
  std::vector<int> r(1536, 0);
  for (size_t k = 0; k < ab.size(); ++k) r[k] = residue((long long)ab[k] * kInv64);
  for (size_t k = 0; k < cd.size(); ++k) r[k] = residue(r[k] + (long long)cd[k] * kInv64);
  return r;
}

// A residue has several representatives within 16 bits, so values are compared modulo 4591 and
// their size is bounded separately. The top position must be exactly 0, not merely a multiple of
// 4591.
void expect_product(const int16_t *out, const std::vector<int> &want) {
  for (int k = 0; k < 1536; ++k) {
    ASSERT_LE(std::abs(int(out[k])), m768::kReduced) << "position " << k;
    ASSERT_EQ(residue(out[k]), want[k]) << "position " << k;
  }
  EXPECT_EQ(out[1535], 0);
}

TEST(Mult768, BothProductsMatchTheSchoolbookModel) {
  for (const auto &pc : kProductCases) {
    SCOPED_TRACE(pc.name);
    Buf<768> in[4];
    for (int op = 0; op < 4; ++op)
      for (int i = 0; i < 768; ++i) in[op].v[i] = pc.value(op, i);
    Buf<1536> out;
    M768(mult768_over64_2)(out.v, in[0].v, in[1].v, in[2].v, in[3].v);
    expect_product(out.v, expected_product(in[0].v, in[1].v, in[2].v, in[3].v));
    // The single product is checked with the same model by passing zero for c and d.
    Buf<768> zero{};
    M768(mult768_over64)(out.v, in[0].v, in[1].v);
    expect_product(out.v, expected_product(in[0].v, in[1].v, zero.v, zero.v));
  }
}

TEST(Mult768, OneTimesOneIsTheInverseOf64) {
  Buf<768> one{}, zero{};
  one.v[0] = 1;
  Buf<1536> out;
  M768(mult768_over64)(out.v, one.v, one.v);
  // 64 * -1076 = -68864 = 1 - 15 * 4591, so -1076 is the inverse of 64. This pins the scale by a
  // literal, independently of kInv64.
  EXPECT_EQ(residue(out.v[0]), residue(-1076));
  M768(mult768_over64_2)(out.v, one.v, one.v, zero.v, zero.v);
  EXPECT_EQ(residue(out.v[0]), residue(-1076));
  for (int k = 1; k < 1536; ++k) ASSERT_EQ(residue(out.v[k]), 0) << k;
}

// ---------------------------------------------------------------------------
// The 48-point transform.

int brv3(int j) { return ((j & 1) << 2) | (j & 2) | ((j >> 2) & 1); }

// Chunk i of a (32 coefficients, zero-padded to 64).
std::vector<std::vector<int>> chunks(const int16_t *a) {
  // Padding to 64 leaves room for products: two chunks of 32 coefficients multiply to 63, which do
  // not wrap modulo x^64 + 1.
  std::vector<std::vector<int>> c(24, std::vector<int>(64, 0));
  for (int i = 0; i < 24; ++i)
    for (int t = 0; t < 32; ++t) c[i][t] = residue(a[32 * i + t]);
  return c;
}

TEST(Fft48, ValuesAreTheChunkSequenceAtTheOctetRoots) {
  const int offsets[6] = {2, -6, 6, -2, 0, 8};
  for (int bound : {2295, m768::kMultInput}) {
    Buf<768> a;
    // Every fifth coefficient sits at the bound, with a sign that flips from one chunk of 32 to
    // the next; the others are random.
    for (int i = 0; i < 768; ++i) a.v[i] = i % 5 == 0 ? int16_t(i & 32 ? bound : -bound) : draw(bound);
    Buf<3072> f;
    M768(fft48_64)(f.v, a.v);
    auto c = chunks(a.v);
    for (int j = 0; j < 48; ++j) {
      // Outputs come in six groups of eight, bit-reversed within a group. Point 9 has offset -6
      // and brv3(1) = 4, so its exponent is -6 + 64 = 58.
      auto want = reference::nega_evaluate(c, offsets[j / 8] + 16 * brv3(j % 8), kQ);
      for (int t = 0; t < 64; ++t) ASSERT_LE(std::abs(int(f.v[64 * j + t])), m768::kFft48Output);
      ASSERT_EQ(residues(f.v + 64 * j, 64), want) << "point " << j;
    }
  }
}

TEST(Fft48, InverseReturns64TimesTheChunks) {
  Buf<768> a;
  for (int i = 0; i < 768; ++i) a.v[i] = draw(m768::kMultInput);
  Buf<3072> f;
  M768(fft48_64)(f.v, a.v);
  M768(unfft48_64_scale64)(f.v);
  for (int j = 0; j < 48; ++j)
    for (int t = 0; t < 64; ++t) {
      // The input fills 24 of the 48 positions and half of each, so the rest must come back as 0
      // modulo 4591. Chunk 3, coefficient 5 must be 64 times a.v[101].
      int want = j < 24 && t < 32 ? residue(64LL * a.v[32 * j + t]) : 0;
      ASSERT_LE(std::abs(int(f.v[64 * j + t])), m768::kUnfft48Output);
      ASSERT_EQ(residue(f.v[64 * j + t]), want) << "chunk " << j << " coefficient " << t;
    }
}

TEST(Fft8, ValuesAreTheDefiningSumAndTheInverseScalesBy8) {
  Buf<512> a, f;
  for (int i = 0; i < 512; ++i) a.v[i] = i < 64 ? int16_t(m768::kFft8Input) : draw(m768::kFft8Input);
  // The transform overwrites its argument, so it runs on a copy and a stays available for the
  // expected values.
  f = a;
  M768(fft8_64)(f.v);
  std::vector<std::vector<int>> elements(8);
  for (int i = 0; i < 8; ++i) elements[i] = residues(a.v + 64 * i, 64);
  for (int j = 0; j < 8; ++j)
    ASSERT_EQ(residues(f.v + 64 * j, 64), reference::nega_evaluate(elements, 16 * brv3(j), kQ)) << j;
  // Here the inverse runs first and the forward transform second; the pair must still give 8 times
  // the input.
  for (int i = 0; i < 512; ++i) f.v[i] = a.v[i];
  M768(unfft8_64_scale8)(f.v);
  M768(fft8_64)(f.v);
  EXPECT_EQ(residues(f.v, 512), residues(a.v, 512, 8));
}

// ---------------------------------------------------------------------------
// Lane-sliced layers.

TEST(Transpose, LaneSlicedLayoutAndBack) {
  // Sixteen polynomials of 64 coefficients. Every entry holds its own index, so any misplaced
  // value shows.
  Buf<1024> a, t, b;
  for (int i = 0; i < 1024; ++i) a.v[i] = int16_t(i);
  M768(transpose)(t.v, a.v);
  // Coefficient k of polynomial l moves from 64l + k to 16k + l: for l = 2 and k = 5, from 133 to
  // 82.
  for (int l = 0; l < 16; ++l)
    for (int k = 0; k < 64; ++k) ASSERT_EQ(t.v[16 * k + l], a.v[64 * l + k]);
  M768(untranspose)(b.v, t.v);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(b.v[i], a.v[i]);
}

// Polynomial l of a lane-sliced array of n coefficients.
std::vector<int> lane(const int16_t *p, int n, int l) {
  std::vector<int> r(n);
  for (int k = 0; k < n; ++k) r[k] = residue(p[16 * k + l]);
  return r;
}

TEST(Fft64, ValuesAtThePowersOfWAndTheInverseScalesBy16) {
  // Exponents of w in the order in which fft64 stores its 16 points. Multiplying two polynomials
  // in eight columns gives 15 columns, so 16 points determine the product.
  const int e[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 15, 7, 3, 11};
  Buf<1024> a, back;
  for (int i = 0; i < 1024; ++i) a.v[i] = i < 128 ? int16_t(i & 1 ? m768::kFft64Input : -m768::kFft64Input) : draw(m768::kFft64Input);
  Buf<2048> p;
  M768(fft64)(p.v, a.v);
  for (int l = 0; l < 16; ++l) {
    std::vector<int> x = lane(a.v, 64, l);
    std::vector<std::vector<int>> columns(8, std::vector<int>(8));  // A_t(w), coefficient s = x[8s + t]
    for (int t = 0; t < 8; ++t)
      for (int s = 0; s < 8; ++s) columns[t][s] = x[8 * s + t];
    for (int j = 0; j < 16; ++j) {
      std::vector<int> got(8);
      for (int s = 0; s < 8; ++s) {
        // Point j holds eight coefficients, again lane-sliced: j = 3, s = 2 and l = 1 are read
        // from index 16 * 26 + 1 = 417.
        got[s] = residue(p.v[16 * (8 * j + s) + l]);
        ASSERT_LE(std::abs(int(p.v[16 * (8 * j + s) + l])), m768::kFft64Output);
      }
      ASSERT_EQ(got, reference::nega_evaluate(columns, e[j], kQ)) << "lane " << l << " point " << j;
    }
  }
  M768(unfft64_scale16)(back.v, p.v);
  EXPECT_EQ(residues(back.v, 1024), residues(a.v, 1024, 16));
}

// The kernels at their input bounds: every coefficient at +-bound, and random.
template <size_t N>
void fill_kernel_input(Buf<N> &a, Buf<N> &b, int bound, int round) {
  // Rounds 0 to 2 are extreme patterns, later ones random. In the lane-sliced layout i & 1 and i &
  // 2 depend on the lane alone, so in round 2 each lane has constant signs and neighbouring lanes
  // go through all four sign pairs: lane 0 has a negative and b positive, lane 1 both positive.
  for (size_t i = 0; i < N; ++i) {
    a.v[i] = round == 0 ? int16_t(bound) : round == 1 ? int16_t(-bound) : round == 2 ? int16_t(i & 1 ? bound : -bound) : draw(bound);
    b.v[i] = round == 0 ? int16_t(bound) : round == 1 ? int16_t(bound) : round == 2 ? int16_t(i & 2 ? -bound : bound) : draw(bound);
  }
}

TEST(Kernels, NegacyclicProductsMatchTheNaiveModel) {
  for (int round = 0; round < 6; ++round) {
    Buf<128> a, b, out;
    fill_kernel_input(a, b, m768::kKernelInput, round);
    M768(mult8_nega_over65536_x16)(out.v, a.v, b.v);
    for (int l = 0; l < 16; ++l) {
      auto want = reference::nega_mul(lane(a.v, 8, l), lane(b.v, 8, l), kQ);
      // The kernel returns the product times the inverse of 65536, so the model's result is scaled
      // alike.
      for (int &x : want) x = residue((long long)x * kInvR);
      for (int k = 0; k < 8; ++k) ASSERT_LE(std::abs(int(out.v[16 * k + l])), m768::kKernelOutput);
      ASSERT_EQ(lane(out.v, 8, l), want) << "round " << round << " lane " << l;
    }
    M768(mult8_nega_over65536_x16)(a.v, a.v, b.v);  // in place
    ASSERT_EQ(residues(a.v, 128), residues(out.v, 128));

    Buf<1024> x, y, z;
    fill_kernel_input(x, y, m768::kFft64Input, round);
    M768(mult64_nega_over4096_x16)(z.v, x.v, y.v);
    for (int l = 0; l < 16; ++l) {
      auto want = reference::nega_mul(lane(x.v, 64, l), lane(y.v, 64, l), kQ);
      for (int &v : want) v = residue((long long)v * kInv4096);
      for (int k = 0; k < 64; ++k) ASSERT_LE(std::abs(int(z.v[16 * k + l])), m768::kUnfft64Output);
      ASSERT_EQ(lane(z.v, 64, l), want) << "round " << round << " lane " << l;
    }
  }
}

// Full products do not wrap: N by N coefficients give 2N - 1, so for N = 4 the buffers hold 64
// values in and 112 out. N must match the kernel passed as fn, since it alone sets the buffer
// sizes.
template <int N>
void check_full_product(void (*fn)(int16_t *, const int16_t *, const int16_t *)) {
  for (int round = 0; round < 6; ++round) {
    Buf<16 * N> a, b;
    Buf<16 * (2 * N - 1)> out;
    fill_kernel_input(a, b, m768::kKernelInput, round);
    fn(out.v, a.v, b.v);
    for (int l = 0; l < 16; ++l) {
      std::vector<int> x = lane(a.v, N, l), y = lane(b.v, N, l), want(2 * N - 1, 0);
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) want[i + j] = residue(want[i + j] + (long long)x[i] * y[j]);
      for (int &v : want) v = residue((long long)v * kInvR);
      for (int k = 0; k < 2 * N - 1; ++k) ASSERT_LE(std::abs(int(out.v[16 * k + l])), m768::kKernelOutput);
      ASSERT_EQ(lane(out.v, 2 * N - 1, l), want) << "N " << N << " round " << round << " lane " << l;
    }
  }
}

TEST(Kernels, FullProductsMatchTheNaiveModel) {
  check_full_product<1>(M768(mult1_over65536_x16));
  check_full_product<2>(M768(mult2_over65536_x16));
  check_full_product<4>(M768(mult4_over65536_x16));
}

}  // namespace
