// The six-point split of rows of 96 coefficients: read as polynomials in z
// modulo z^96 - 1 with runs of 16 (Z = z^16), run b becomes the residue
// modulo Z - theta^b, theta = -w3 a primitive 6th root of unity, by a
// radix-2 step (Z^3 = +-1) and a radix-3 step (the cube roots of unity).
// The same network with w3^-1 evaluates at theta^-1 and so returns six times
// the runs the split started from.
#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/lanes.h"

namespace {

namespace bx = sntrup::bigxsmall;
using bx::i16x16;
using bx::kInt16;
using bx::load16;
using bx::store16;

constexpr int kRows = 16, kRow = 96, kRuns = 6;

// In place on the six runs of one row, for inputs within In:
//   A_0 = b0 + b3, A_1 = b4 + b1, A_2 = b2 + b5 (D the differences);
//   run 0 = A0 + A1 + A2, run 4 = (A0 - A2) + w (A1 - A2), run 2 = (A0 - A1) - w (A1 - A2);
//   run 3 = D0 + D1 + D2, run 1 = (D0 - D2) + w (D1 - D2), run 5 = (D0 - D1) - w (D1 - D2).
// Outputs within 6 In (run 0, run 3) and 4 In + |w x|.
constexpr int64_t split_bound(int64_t in) { return 6 * in; }
BIGXSMALL_INLINE void split_row(i16x16 b[kRuns], const i16x16 &w, const i16x16 &wc, const bx::Modulus &m) {
  const i16x16 a0 = b[0] + b[3], a1 = b[4] + b[1], a2 = b[2] + b[5];
  const i16x16 d0 = b[0] - b[3], d1 = b[4] - b[1], d2 = b[2] - b[5];
  const i16x16 ta = bx::mont(a1 - a2, w, wc, m), td = bx::mont(d1 - d2, w, wc, m);
  b[0] = a0 + a1 + a2;
  b[4] = (a0 - a2) + ta;
  b[2] = (a0 - a1) - ta;
  b[3] = d0 + d1 + d2;
  b[1] = (d0 - d2) + td;
  b[5] = (d0 - d1) - td;
}

// The twist leaves any int16 within 32768 * 2295 / 2^16 + 2297 = 3445;
// inputs below 4591 in magnitude keep the sums of six inside int16.
constexpr int64_t kTwisted = bx::mont_bound(32768, bx::kMultiplier);
static_assert(split_bound(kTwisted) <= kInt16 && split_bound(bx::kQ - 1) <= kInt16);
static_assert(4 * (bx::kQ - 1) + bx::mont_bound(4 * (bx::kQ - 1), bx::kMultiplier) <= kInt16);

enum class Twist { kNone, kBefore, kAfter };

template <Twist T>
BIGXSMALL_INLINE void split_rows(int16_t *buf, const int16_t *w3, const int16_t *twist) {
  const bx::Modulus m = bx::modulus();
  const i16x16 w = load16(w3), wc = sntrup::mullo(w, m.qinv);
  for (int r = 0; r < kRows; ++r) {
    int16_t *row = buf + kRow * r;
    i16x16 b[kRuns];
#pragma GCC unroll 6
    for (int j = 0; j < kRuns; ++j) {
      b[j] = load16(row + 16 * j);
      if (T == Twist::kBefore) b[j] = bx::mont(b[j], load16(twist + kRow * r + 16 * j), m);
    }
    split_row(b, w, wc, m);
#pragma GCC unroll 6
    for (int j = 0; j < kRuns; ++j) {
      if (T == Twist::kAfter) b[j] = bx::mont(b[j], load16(twist + kRow * r + 16 * j), m);
      store16(row + 16 * j, b[j]);
    }
  }
}

}  // namespace

// The constant buffer is not needed: the kernels use q and its inverse as
// immediates.
extern "C" void BIGxSMALL___asm_3x2_pre(int16_t *buf, const int16_t *w3, const int16_t *, const int16_t *twist) {
  split_rows<Twist::kBefore>(buf, w3, twist);
}
extern "C" void BIGxSMALL___asm_3x2_post(int16_t *buf, const int16_t *w3, const int16_t *, const int16_t *twist) {
  split_rows<Twist::kAfter>(buf, w3, twist);
}
extern "C" void BIGxSMALL___asm_3x2(int16_t *buf, const int16_t *w3, const int16_t *) {
  split_rows<Twist::kNone>(buf, w3, nullptr);
}

extern "C" void BIGxSMALL____asm_3x2_pre(int16_t *, const int16_t *, const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_3x2_pre")));
extern "C" void BIGxSMALL____asm_3x2_post(int16_t *, const int16_t *, const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_3x2_post")));
extern "C" void BIGxSMALL____asm_3x2(int16_t *, const int16_t *, const int16_t *)
    __attribute__((alias("BIGxSMALL___asm_3x2")));
