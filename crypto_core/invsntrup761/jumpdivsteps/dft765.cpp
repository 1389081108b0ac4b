// The 765-point transform modulo 4591 (dft765.h, dft765_tables.h).
//
// Forward: 51 vectors of 15 coefficients (unaligned loads 15 apart; lane
// 15 carries the next vector's first coefficient and is ignored), the
// 51-point transform across the vectors in every lane, the twiddles, then
// per block of 16 vectors a 16 x 16 transpose, the 15-point transform
// across the (now) vectors and the transpose back.  The inverse runs the
// same steps backwards with the inverse roots; its twiddles carry 1/765.
//
// Bounds are planned at compile time: every small transform knows the
// bound of its inputs, reduces where a sum would leave int16 and passes
// its output bound on (OddPlan).
#include "dft765.h"

#include <cstdint>
#include <cstring>

#include "common/barrett4591.h"
#include "common/vector16.h"
#include "dft765_tables.h"

namespace {

using namespace sntrup;
using namespace sntrup::dft765;

#define SNTRUP_DFT [[gnu::always_inline]] inline

constexpr int32_t kInt16 = 32767;
constexpr int32_t kBarrett = modular::kBarrett4591Range;  // |barrett(a)| for every int16 a
constexpr int32_t kMaxConstant = (kQ - 1) / 2;             // |z| of a centred constant

SNTRUP_DFT i16x16 q16() { return broadcast16(int16_t(kQ)); }
SNTRUP_DFT i16x16 reduce(i16x16 a) { return barrett(a, broadcast16(modular::barrett_factor(kQ)), q16()); }
SNTRUP_DFT i16x16 mul(i16x16 a, MontConstant c) { return montmul(a, broadcast16(c.z), broadcast16(c.zc), q16()); }
SNTRUP_DFT i16x16 centre(i16x16 a) {
  return freeze_centred(a, broadcast16(modular::barrett_factor(kQ)), q16(), broadcast16(int16_t(kHalf)));
}
static_assert(kBarrett <= kQ - 1, "freeze_centred needs the Barrett result within -(q-1)..q-1");

// A Montgomery product of a (|a| <= x) by a centred constant.
constexpr int32_t mul_bound(int32_t x) { return modular::montgomery_bound(x, kMaxConstant, kQ); }

// The plan of an odd N-point transform of inputs within x: reduce the
// inputs first when s_j = x_j + x_-j could leave int16; sum y_0 directly
// when N x fits, else as Montgomery products by one; reduce the halves
// A = x_0 + sum C s, B = sum S d before A +- B when that sum could leave
// int16.  out bounds every output.
struct OddPlan {
  bool reduce_inputs, y0_direct, reduce_halves, ok;
  int32_t out;
};
constexpr OddPlan odd_plan(int n, int32_t x) {
  OddPlan p{};
  const int h = (n - 1) / 2;
  p.reduce_inputs = 2 * x > kInt16;
  if (p.reduce_inputs) x = kBarrett;
  const int32_t m = mul_bound(2 * x);
  p.y0_direct = n * x <= kInt16;
  const int32_t y0 = p.y0_direct ? n * x : x + h * m;
  const int32_t a = x + h * m, b = h * m;
  p.reduce_halves = a + b > kInt16;
  const int32_t y = p.reduce_halves ? 2 * kBarrett : a + b;
  p.ok = a <= kInt16 && y0 <= kInt16;
  p.out = y0 > y ? y0 : y;
  return p;
}

// y[k] = sum_j x[j] r^(jk) for the root r of t, inputs within X.
template <int N, const OddConstants<N> &t, int32_t X>
SNTRUP_DFT void odd_dft(const i16x16 (&in)[N], i16x16 (&y)[N]) {
  constexpr OddPlan plan = odd_plan(N, X);
  static_assert(plan.ok);
  constexpr int h = (N - 1) / 2;
  i16x16 x[N];
  for (int j = 0; j < N; ++j) x[j] = plan.reduce_inputs ? reduce(in[j]) : in[j];
  i16x16 s[h], d[h];
  for (int j = 1; j <= h; ++j) {
    s[j - 1] = x[j] + x[N - j];
    d[j - 1] = x[j] - x[N - j];
  }
  i16x16 y0 = x[0];
  for (int j = 0; j < h; ++j) y0 = y0 + (plan.y0_direct ? s[j] : mul(s[j], t.one));
  y[0] = y0;
  for (int k = 1; k <= h; ++k) {
    i16x16 a = x[0], b = mul(d[0], t.s[k - 1][0]);
    for (int j = 0; j < h; ++j) a = a + mul(s[j], t.c[k - 1][j]);
    for (int j = 1; j < h; ++j) b = b + mul(d[j], t.s[k - 1][j]);
    if constexpr (plan.reduce_halves) {
      a = reduce(a);
      b = reduce(b);
    }
    y[k] = a + b;
    y[N - k] = a - b;
  }
}

// The Good-Thomas transform of N1 N2 points in place on v[0..N1 N2 - 1]
// (input n at v[n], output k at v[k]): the N2-point transforms, then the
// N1-point ones, no twiddles between.
template <int N1, int N2, const OddConstants<N1> &t1, const OddConstants<N2> &t2, int32_t X>
SNTRUP_DFT void good_thomas(i16x16 *v) {
  i16x16 y[N1][N2];
  for (int i = 0; i < N1; ++i) {
    i16x16 x[N2];
    for (int j = 0; j < N2; ++j) x[j] = v[gt_input(N1, N2, i, j)];
    odd_dft<N2, t2, X>(x, y[i]);
  }
  for (int k2 = 0; k2 < N2; ++k2) {
    i16x16 x[N1], z[N1];
    for (int i = 0; i < N1; ++i) x[i] = y[i][k2];
    odd_dft<N1, t1, odd_plan(N2, X).out>(x, z);
    for (int k1 = 0; k1 < N1; ++k1) v[gt_output(N1, N2, k1, k2)] = z[k1];
  }
}
constexpr int32_t good_thomas_bound(int n1, int n2, int32_t x) { return odd_plan(n1, odd_plan(n2, x).out).out; }

// 16 x 16 transpose of int16: lane l of vector r goes to lane r of vector
// l.  Within each half of 8 vectors an 8 x 8 transpose per 128-bit half,
// then the halves exchanged across the two groups.
SNTRUP_DFT void transpose16(i16x16 (&x)[16]) {
  i16x16 lo[8], hi[8];
  for (int i = 0; i < 8; ++i) {
    lo[i] = x[i];
    hi[i] = x[8 + i];
  }
  transpose8(lo);
  transpose8(hi);
  for (int i = 0; i < 8; ++i) {
    x[i] = low_halves(lo[i], hi[i]);
    x[8 + i] = high_halves(lo[i], hi[i]);
  }
}

SNTRUP_DFT void twiddle(i16x16 *v, const Twiddles &t) {
  for (int c = 0; c < kVectors; ++c) v[c] = montmul(v[c], load16(t.z[c]), load16(t.zc[c]), q16());
}

// The bounds through the forward transform: inputs within q.
constexpr int32_t kForward51Out = good_thomas_bound(3, 17, kQ);
constexpr int32_t kForwardTwiddled = mul_bound(kForward51Out);
static_assert(kForward51Out <= kInt16 && good_thomas_bound(3, 5, kForwardTwiddled) <= kInt16);

void forward(int16_t *spectrum, const int16_t *a, int n) {
  // The coefficients, zero beyond n, in a buffer the 51 loads may read
  // whole (the last one reaches 16 past 750).
  alignas(32) int16_t padded[kVectors * kLanes + 1] = {};
  std::memcpy(padded, a, sizeof(int16_t) * unsigned(n));
  i16x16 v[kVectors];
  for (int c = 0; c < kVectors; ++c) v[c] = load16(padded + kLanes * c);
  good_thomas<3, 17, kForward51_3, kForward17, kQ>(v);
  twiddle(v, kForwardTwiddles);
  for (int block = 0; block < kVectors; block += 16) {
    i16x16 x[16];
    for (int r = 0; r < 16; ++r) x[r] = block + r < kVectors ? v[block + r] : broadcast16(0);
    transpose16(x);
    good_thomas<3, 5, kForward15_3, kForward5, kForwardTwiddled>(x);
    for (int r = 0; r < kLanes; ++r) x[r] = centre(x[r]);
    x[15] = broadcast16(0);
    transpose16(x);
    for (int r = 0; r < 16 && block + r < kVectors; ++r) store16(spectrum + 16 * (block + r), x[r]);
  }
}

// The bounds through the inverse: values within q.
constexpr int32_t kInverse15Out = good_thomas_bound(3, 5, kQ);
constexpr int32_t kInverseTwiddled = mul_bound(kInverse15Out);
static_assert(kInverse15Out <= kInt16 && good_thomas_bound(3, 17, kInverseTwiddled) <= kInt16);

void inverse(int16_t *a, const int16_t *spectrum) {
  i16x16 v[kVectors];
  for (int block = 0; block < kVectors; block += 16) {
    i16x16 x[16];
    for (int r = 0; r < 16; ++r) x[r] = block + r < kVectors ? load16(spectrum + 16 * (block + r)) : broadcast16(0);
    transpose16(x);
    good_thomas<3, 5, kInverse15_3, kInverse5, kQ>(x);
    x[15] = broadcast16(0);
    transpose16(x);
    for (int r = 0; r < 16 && block + r < kVectors; ++r) v[block + r] = x[r];
  }
  twiddle(v, kInverseTwiddles);
  good_thomas<3, 17, kInverse51_3, kInverse17, kInverseTwiddled>(v);
  // Every spectrum slot is read above, so a may be the spectrum.  Lane 15
  // of each store is overwritten by the next; the last one's by zero.
  for (int c = 0; c < kVectors; ++c) store16(a + kLanes * c, centre(v[c]));
  a[kPoints] = a[kPoints + 1] = a[kPoints + 2] = 0;
}

}  // namespace

extern "C" {
void CRYPTO_NAMESPACE(dft765_forward)(int16_t *spectrum, const int16_t *a, int n) { forward(spectrum, a, n); }
void CRYPTO_NAMESPACE(dft765_inverse)(int16_t *a, const int16_t *spectrum) { inverse(a, spectrum); }
}
