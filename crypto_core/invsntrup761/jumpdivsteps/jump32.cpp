// jump32divsteps, jump32xdivsteps: 32 (or n) division steps on 32
// coefficients, entirely in vector registers; and the 32-by-32 product
// gf_polymul_32x32_avx2_divR.
//
// Layout: a 32-coefficient array lives in two registers, the first holding
// coefficients 0-7 (low lane) and 16-23 (high lane), the second 8-15 and
// 24-31.  Dividing g by x is then two in-lane byte alignments and one lane
// move; multiplying the top row by x (a rotation, slot 31 to slot 0) is two
// alignments and one lane swap.
//
// Constant time: the exchange is an all-ones/all-zero lane mask formed from
// the sign of -delta and a compare of g(0)'s companion with +-1; it is
// applied by blends, and the signs of f and g follow it by masks.  The loops
// run n times, n public.
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/crypto_namespace.h"
#include "jumps.h"
#include "pair_products.h"

namespace {

using namespace jumps;

// Coefficient bound inside the loop.  With |f|, |g| and the matrix entries
// at most X, a step forms mont(f0, y) - mont(g0, z) with |f0|, |g0|, |y|,
// |z| <= X, that is at most 2 (X^2/2^16 + 2296); X = 5523 maps into itself,
// and the start (Barrett-7 inputs, the identity matrix) is within it.  So no
// value is reduced inside the loop, and g(0) = 0 mod q exactly when g(0) is
// 0 or +-q (2q > X).
constexpr long kLoopBound = 5523;
static_assert(2 * mont_bound(kLoopBound * kLoopBound) <= kLoopBound && kReduced <= kLoopBound);
static_assert(2 * kQ > kLoopBound && kLoopBound < 32768);
static_assert(2 * (kLoopBound * kLoopBound / 65536 + 1) + kQ <= kLoopBound);  // combine_by_quotients

// -delta is kept as a 16-bit value (broadcast into the lanes for the
// exchange test): delta is clamped to +-2^14 first (32 steps move it by at
// most 32; the clamp changes no decision), and the result is corrected for
// the clamp at the end.
constexpr int kClamp = 1 << 14;
static_assert(kClamp + 32 < 32768);

struct Pair {
  __m256i a, b;  // a: coefficients 0-7 | 16-23, b: 8-15 | 24-31
};

JUMPS_INLINE Pair load_pair(const int16_t *p) {
  const __m256i n0 = loadv(p), n1 = loadv(p + 16);
  return {_mm256_permute2x128_si256(n0, n1, 0x20), _mm256_permute2x128_si256(n0, n1, 0x31)};
}
JUMPS_INLINE void store_pair(int16_t *p, Pair x) {
  storev(p, _mm256_permute2x128_si256(x.a, x.b, 0x20));
  storev(p + 16, _mm256_permute2x128_si256(x.a, x.b, 0x31));
}

// Lane 0 in every lane.
JUMPS_INLINE __m256i lane0(__m256i x) { return _mm256_broadcastw_epi16(_mm256_castsi256_si128(x)); }
// b where mask is all ones, a where it is zero.  Written as the instruction:
// the compiler, not knowing that the mask is all ones or all zero per lane,
// would recompute its byte signs before every blend.
JUMPS_INLINE __m256i blend(__m256i a, __m256i b, __m256i mask) {
  __m256i r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b), "x"(mask));
  return r;
}

// x, with the compiler's knowledge of how it was formed taken away: it can
// then neither fold a multiply into x's operands nor reorder a sum through
// it (both of which it does to save an instruction, lengthening the step's
// decision chain).
JUMPS_INLINE __m256i opaque(__m256i x) {
  asm("" : "+x"(x));
  return x;
}

// The step's multipliers: F(0), G(0) in every lane, their companions
// (times 15631) and, for combine_by_quotients, their quotients.
struct Multipliers {
  __m256i f0, f0c, g0, g0c;
  __m256i f0w, g0w;
};

// The Montgomery quotient w = (x - c q) / 2^16 of x and its companion c =
// lo(x 15631): exact, since x - c q = 0 modulo 2^16, and its high half is
// hi(x) - hi(c q) (the low halves agree).  w = x 2^-16 modulo q, |w| <=
// 2297.
[[maybe_unused]] JUMPS_INLINE __m256i quotient(__m256i x, __m256i c) {
  return _mm256_sub_epi16(_mm256_srai_epi16(x, 15), _mm256_mulhi_epi16(c, _mm256_set1_epi16(kQ)));
}
// |w| <= (|x| + |c| q) / 2^16 for any int16 x and c.
static_assert((32768 + 32768L * kQ) / 65536 <= 2297);

// mont(f0, y) - mont(g0, z): the two high products less the high product of
// each low half with q.  |result| <= 2 (|f0| |y| / 2^16 + 2296) (kLoopBound).
JUMPS_INLINE __m256i combine(__m256i y, __m256i z, const Multipliers &m) {
  const __m256i q = _mm256_set1_epi16(kQ);
  const __m256i hi = _mm256_sub_epi16(_mm256_mulhi_epi16(y, m.f0), _mm256_mulhi_epi16(z, m.g0));
  const __m256i lo = _mm256_sub_epi16(_mm256_mulhi_epi16(_mm256_mullo_epi16(y, m.f0c), q),
                                      _mm256_mulhi_epi16(_mm256_mullo_epi16(z, m.g0c), q));
  return _mm256_sub_epi16(hi, lo);
}

// (f0 y - g0 z) 2^-16 modulo q as combine gives it, from the quotients
// (y w_f0 + q hi(y c_f0)) - (z w_g0 + q hi(z c_g0)): with w 2^16 = x - c q,
// y w + q hi(y c) = y x / 2^16 - q frac(y c / 2^16) lies in (y x/2^16 - q,
// y x/2^16] and is y x 2^-16 modulo q, so the difference is within |f0 y| /
// 2^16 + |g0 z| / 2^16 + q (kLoopBound maps into itself, as for combine)
// and, being below 2^15, is formed exactly in 16-bit arithmetic: five
// products, the two high halves sharing one product by q, instead of six.
[[maybe_unused]] JUMPS_INLINE __m256i combine_by_quotients(__m256i y, __m256i z, const Multipliers &m) {
  const __m256i q = _mm256_set1_epi16(kQ);
  const __m256i lo = _mm256_sub_epi16(_mm256_mullo_epi16(y, m.f0w), _mm256_mullo_epi16(z, m.g0w));
  const __m256i hi = _mm256_sub_epi16(_mm256_mulhi_epi16(y, m.f0c), _mm256_mulhi_epi16(z, m.g0c));
  return _mm256_add_epi16(lo, _mm256_mullo_epi16(hi, q));
}

// The same value for f and g, on the decision chain: z's companion zc = z
// 15631 is formed beside the chain, so the low product of z waits for G(0)
// by one multiply instead of two (z (G(0) 15631) = (z 15631) G(0) modulo
// 2^16), and the late term is added last.  Every partial is exact modulo
// 2^16 and the result fits in 16 bits, so the order changes no bit.
[[maybe_unused]] JUMPS_INLINE __m256i combine_fg(__m256i y, __m256i z, __m256i zc, const Multipliers &m) {
  const __m256i q = _mm256_set1_epi16(kQ);
  const __m256i early =
      opaque(_mm256_sub_epi16(_mm256_sub_epi16(_mm256_mulhi_epi16(y, m.f0), _mm256_mulhi_epi16(z, m.g0)),
                              _mm256_mulhi_epi16(_mm256_mullo_epi16(y, m.f0c), q)));
  return _mm256_add_epi16(early, _mm256_mulhi_epi16(_mm256_mullo_epi16(zc, m.g0), q));
}

// Whether step_fg, where it does not combine by quotients, forms F's
// companion (combine_fg) or multiplies G(0)'s (combine): the same values.
// The first is the faster code from GCC (670 against 652 ticks a 32-step
// call on Zen 3, before the quotients), which otherwise folds the
// companion into the chain; clang schedules combine well by itself and
// loses a little (606 against 612) to the two extra multiplies.
#if defined(__clang__)
constexpr bool kCompanionOffChain = false;
#else
constexpr bool kCompanionOffChain = true;
#endif

// Whether the steps from 15 on combine by quotients (see Loop): GCC's code
// gains (633 against 645 ticks a call on Zen 3), clang's loses (741 against
// 601: its last loop then spills far more, 52 stack accesses a step against
// 28, with 127 vector instructions against 106).
#if defined(__clang__)
constexpr bool kLateQuotients = false;
#else
constexpr bool kLateQuotients = true;
#endif

// Multiplication of a top-row entry by x modulo x^32 - 1.
JUMPS_INLINE Pair rotate_up(Pair t) {
  return {_mm256_alignr_epi8(t.a, _mm256_permute2x128_si256(t.b, t.b, 0x01), 14), _mm256_alignr_epi8(t.b, t.a, 14)};
}

// The matrix in four layouts, by the degrees its entries can have.  At the
// start of step i the top row (u, v) has degree <= i and the bottom row
// (q, r) degree < max(i, 1); a step combines the old rows into the bottom
// one and rotates the (blended) top one up, to degree <= i + 1.  Registers
// known to be zero are not carried:
//   Octets (steps 0-6, degrees <= 7): one register per row, the first
//     entry's coefficients 0-7 in the low lane and the second's in the high
//     lane (u | v and q | r), so that one combine updates the bottom row;
//   Sixteens (steps 7-14, degrees <= 15): one register per entry,
//     coefficients 0-15 in order;
//   TwentyFours (steps 15-22, degrees <= 23): the first registers of the
//     two-register layout, and the second registers' low lanes (coefficients
//     8-15) of each row in one register, u | v and q | r;
//   Matrix (steps 23-31): the two-register layout of f and g.
// A combine of zero registers is zero and the rotation of a zero
// coefficient moves a zero, so every layout computes the same values.
struct Octets {
  __m256i top, bottom;  // u | v, q | r
};
struct Sixteens {
  __m256i u, v, q, r;
};
struct TwentyFours {
  __m256i u, v, q, r;       // first registers
  __m256i top_b, bottom_b;  // coefficients 8-15: u | v, q | r
};
struct Matrix {
  Pair u, v, q, r;
};

// The loop's state.  The vectors are kept up to sign: the true f and top
// row are sign_f times F and the top row held, the true g and bottom row
// sign_g times G and the bottom row held (signs as masks, all ones for -1).
// A step then needs no sign at all in its products: with f = sf F, g = sg G,
// the divstep forms f0 g - g0 f = sf sg (F0 G - G0 F) without an exchange
// and g0 f - f0 g = -sf sg (F0 G - G0 F) with one; so G <- F0 G - G0 F in
// both cases, sign_g <- sign_f ^ sign_g ^ swap, and F, sign_f take G's
// under the exchange (the bottom row likewise, from the rows held).  The
// next step's F(0) is this step's F(0) or G(0), chosen by the same blend,
// so only G(0) is broadcast in each step.
//
// Few vector registers are carried from step to step (sixteen on this
// path, the matrix taking up to eight): in the first fifteen steps F(0)'s
// companion is formed again in each step, and -delta lives in a general
// register, next to the signs, which keeps the decision chain's values out
// of the stack.  From step 15 on (the wide layouts, where the step is bound
// by its vector instructions rather than by its decision chain), under
// kLateQuotients, every product is formed by quotients
// (combine_by_quotients): F(0)'s companion and quotient are then carried,
// exchanged by the same blend as F(0), and only G(0)'s are formed.  That
// takes four vector instructions a step fewer in the last layout (eight
// instead of ten for each register of f and g, eight instead of nine for
// each of the bottom row; three more for G(0)'s quotient, two blends, one
// multiply less for F(0)'s companion), at a decision chain one multiply
// longer; in the narrow layouts the longer chain costs more than the
// instructions save (measured on Zen 3: 633 against 645 ticks a 32-step
// call from step 15 on, 647 from step 7 on, 645 from step 23 on).
struct Loop {
  Pair f, g;
  int32_t minus_delta;  // -delta, clamped (within +-(kClamp + 32))
  __m256i f0;           // F(0) in every lane
  __m256i f0c, f0w;     // its companion and quotient, from step 15 on
  // The signs as scalar masks (0 or -1), kept in general registers: the
  // exchange mask reaches them by one byte-sign extraction per step.
  int32_t sign_f, sign_g;
};

// The exchange and the multipliers of one step, with F and G updated.
// Quotients: whether the step formed the multipliers' quotients, and so
// combines by them (combine_by_quotients).
template <bool Quotients>
struct StepControl {
  __m256i swap;
  Multipliers m;
};

template <bool Quotients>
JUMPS_INLINE __m256i combine_bottom(__m256i y, __m256i z, const StepControl<Quotients> &c) {
  if constexpr (Quotients) return combine_by_quotients(y, z, c.m);
  return combine(y, z, c.m);
}

// g(0) = 0 mod q exactly when |lo16(g(0) 15631)| <= 1: g(0) 15631 = k mod
// 2^16 means g(0) = k q mod 2^16, and with |g(0)| <= kLoopBound < 2^15 only
// k = 0, +-1 give such a value (0, +-q, the multiples of q in range); -2^15,
// whose absolute value stays negative, would need g(0) = 2^15.  The
// companion is formed for the products anyway, already in every lane.
template <bool Quotients>
JUMPS_INLINE StepControl<Quotients> step_fg(Loop &s) {
  const __m256i qinv = _mm256_set1_epi16(kQinv), one = _mm256_set1_epi16(1);
  const __m256i gb = lane0(s.g.a);
  const __m256i g0c = _mm256_mullo_epi16(gb, qinv);
  Multipliers m{s.f0, s.f0c, gb, g0c, s.f0w, _mm256_setzero_si256()};
  if constexpr (Quotients)
    m.g0w = quotient(gb, g0c);
  else
    m.f0c = _mm256_mullo_epi16(s.f0, qinv);
  const __m256i g_nonzero = _mm256_cmpgt_epi16(_mm256_abs_epi16(m.g0c), one);
  // All ones exactly when -delta < 0 and g(0) != 0 mod q (the test is the
  // same on G = +-g).
  const __m256i swap = _mm256_srai_epi16(_mm256_and_si256(g_nonzero, _mm256_set1_epi16(int16_t(s.minus_delta))), 15);

  __m256i ha, hb;
  if constexpr (Quotients) {
    ha = combine_by_quotients(s.g.a, s.f.a, m);
    hb = combine_by_quotients(s.g.b, s.f.b, m);
  } else if constexpr (kCompanionOffChain) {
    const __m256i fca = opaque(_mm256_mullo_epi16(s.f.a, qinv)), fcb = opaque(_mm256_mullo_epi16(s.f.b, qinv));
    ha = combine_fg(s.g.a, s.f.a, fca, m);
    hb = combine_fg(s.g.b, s.f.b, fcb, m);
  } else {
    ha = combine(s.g.a, s.f.a, m);
    hb = combine(s.g.b, s.f.b, m);
  }
  s.f = {blend(s.f.a, s.g.a, swap), blend(s.f.b, s.g.b, swap)};
  s.f0 = blend(m.f0, m.g0, swap);
  if constexpr (Quotients) {
    s.f0c = blend(m.f0c, m.g0c, swap);
    s.f0w = blend(m.f0w, m.g0w, swap);
  }
  const int32_t swapped = _mm256_movemask_epi8(swap);  // 0 or -1: every byte the same
  // -delta <- swap ? delta - 1 : -delta - 1, that is (-delta ^ swap) - (swap + 1).
  s.minus_delta = (s.minus_delta ^ swapped) - (swapped + 1);
  const int32_t differ = s.sign_f ^ s.sign_g;
  s.sign_g ^= s.sign_f ^ swapped;
  s.sign_f ^= differ & swapped;
  // (F0 G - G0 F) / x: coefficient k + 1 to k, zero into slot 31.
  s.g = {_mm256_alignr_epi8(hb, ha, 2), _mm256_alignr_epi8(_mm256_permute2x128_si256(ha, ha, 0x81), hb, 2)};
  return {swap, m};
}

// The matrix part of a step in each layout.
template <bool Q>
JUMPS_INLINE void step_matrix(Octets &x, const StepControl<Q> &c) {
  const __m256i top = blend(x.top, x.bottom, c.swap);
  x.bottom = combine_bottom(x.bottom, x.top, c);
  // Degree <= 6 before the rotation: coefficient 7 of each lane is zero.
  x.top = _mm256_bslli_epi128(top, 2);
}
// Multiplication by x of 16 coefficients in order whose coefficient 15 is
// zero: the low lane's coefficient 7 moves to the high lane.
JUMPS_INLINE __m256i shift_up16(__m256i t) {
  return _mm256_alignr_epi8(t, _mm256_permute2x128_si256(t, t, 0x08), 14);
}
template <bool Q>
JUMPS_INLINE void step_matrix(Sixteens &x, const StepControl<Q> &c) {
  const __m256i u = blend(x.u, x.q, c.swap), v = blend(x.v, x.r, c.swap);
  x.q = combine_bottom(x.q, x.u, c);
  x.r = combine_bottom(x.r, x.v, c);
  x.u = shift_up16(u);
  x.v = shift_up16(v);
}
// The rotation: coefficient 15 from the packed register to the high lane
// of the first one, coefficient 7 into the packed one; coefficient 23 is
// zero (degree <= 22 before the rotation).
template <bool Q>
JUMPS_INLINE void step_matrix(TwentyFours &x, const StepControl<Q> &c) {
  const __m256i u = blend(x.u, x.q, c.swap), v = blend(x.v, x.r, c.swap);
  const __m256i top_b = blend(x.top_b, x.bottom_b, c.swap);
  x.q = combine_bottom(x.q, x.u, c);
  x.r = combine_bottom(x.r, x.v, c);
  x.bottom_b = combine_bottom(x.bottom_b, x.top_b, c);
  x.u = _mm256_alignr_epi8(u, _mm256_permute2x128_si256(top_b, top_b, 0x08), 14);
  x.v = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(top_b, top_b, 0x18), 14);
  x.top_b = _mm256_alignr_epi8(top_b, _mm256_permute2x128_si256(u, v, 0x20), 14);
}
template <bool Q>
JUMPS_INLINE void step_matrix(Matrix &x, const StepControl<Q> &c) {
  const Pair u{blend(x.u.a, x.q.a, c.swap), blend(x.u.b, x.q.b, c.swap)};
  const Pair v{blend(x.v.a, x.r.a, c.swap), blend(x.v.b, x.r.b, c.swap)};
  x.q = {combine_bottom(x.q.a, x.u.a, c), combine_bottom(x.q.b, x.u.b, c)};
  x.r = {combine_bottom(x.r.a, x.v.a, c), combine_bottom(x.r.b, x.v.b, c)};
  x.u = rotate_up(u);
  x.v = rotate_up(v);
}

// Layout changes: the lanes of an octet register, each to the low lane of a
// register of sixteen; the two lanes of a register of sixteen, each to the
// low lane of one register of a pair (the second ones packed by rows); the
// packed lanes back to their second registers.
JUMPS_INLINE Sixteens sixteens(const Octets &x) {
  return {_mm256_permute2x128_si256(x.top, x.top, 0x80), _mm256_permute2x128_si256(x.top, x.top, 0x81),
          _mm256_permute2x128_si256(x.bottom, x.bottom, 0x80),
          _mm256_permute2x128_si256(x.bottom, x.bottom, 0x81)};
}
JUMPS_INLINE Pair pair(__m256i x) {
  return {_mm256_permute2x128_si256(x, x, 0x80), _mm256_permute2x128_si256(x, x, 0x81)};
}
JUMPS_INLINE TwentyFours twenty_fours(const Sixteens &x) {
  const Pair u = pair(x.u), v = pair(x.v), q = pair(x.q), r = pair(x.r);
  return {u.a, v.a, q.a, r.a, _mm256_permute2x128_si256(x.u, x.v, 0x31), _mm256_permute2x128_si256(x.q, x.r, 0x31)};
}
JUMPS_INLINE Matrix matrix(const TwentyFours &x) {
  return {{x.u, _mm256_permute2x128_si256(x.top_b, x.top_b, 0x80)},
          {x.v, _mm256_permute2x128_si256(x.top_b, x.top_b, 0x81)},
          {x.q, _mm256_permute2x128_si256(x.bottom_b, x.bottom_b, 0x80)},
          {x.r, _mm256_permute2x128_si256(x.bottom_b, x.bottom_b, 0x81)}};
}

JUMPS_INLINE Pair reduced(Pair x) { return {barrett7(x.a), barrett7(x.b)}; }

// delta clamped to +-kClamp by masks.
JUMPS_INLINE int32_t clamp_delta(int32_t delta) {
  int64_t d = delta;
  const int64_t over = (int64_t{kClamp} - d) >> 63, under = (d + kClamp) >> 63;
  d = (d & ~over) | (int64_t{kClamp} & over);
  return int32_t((d & ~under) | (-int64_t{kClamp} & under));
}

// x negated where the mask is all ones.
JUMPS_INLINE __m256i signed_by(__m256i x, __m256i mask) { return _mm256_sub_epi16(_mm256_xor_si256(x, mask), mask); }
JUMPS_INLINE Pair signed_reduced(Pair x, __m256i mask) {
  return {barrett7(signed_by(x.a, mask)), barrett7(signed_by(x.b, mask))};
}

// The n divsteps (0 <= n <= 32); returns delta.
JUMPS_INLINE int run(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  const int32_t clamped = clamp_delta(delta);
  Loop l;
  l.f = reduced(load_pair(f));
  l.g = reduced(load_pair(g));
  l.minus_delta = -clamped;
  l.f0 = lane0(l.f.a);
  l.f0c = l.f0w = _mm256_setzero_si256();
  l.sign_f = l.sign_g = 0;
  // u = r = 1: coefficient 0 of u (low lane) and of r (high lane).
  Octets o{_mm256_setr_epi16(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
           _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0)};
  const int end_octets = n < 7 ? n : 7, end_sixteens = n < 15 ? n : 15, end_twenty_fours = n < 23 ? n : 23;
  for (int i = 0; i < end_octets; ++i) step_matrix(o, step_fg<false>(l));
  Sixteens x = sixteens(o);
  for (int i = end_octets; i < end_sixteens; ++i) step_matrix(x, step_fg<false>(l));
  if constexpr (kLateQuotients) {  // from here on by quotients (see Loop)
    l.f0c = _mm256_mullo_epi16(l.f0, _mm256_set1_epi16(kQinv));
    l.f0w = quotient(l.f0, l.f0c);
  }
  TwentyFours t = twenty_fours(x);
  for (int i = end_sixteens; i < end_twenty_fours; ++i) step_matrix(t, step_fg<kLateQuotients>(l));
  Matrix s = matrix(t);
  for (int i = end_twenty_fours; i < n; ++i) step_matrix(s, step_fg<kLateQuotients>(l));
  // The signs applied before the reduction: a slot that holds exactly 0 or
  // 1 (the wrapped x^32 of a jump without an exchange, whose sign_f stayed
  // +) keeps its value, as Barrett-7 does.
  const __m256i sign_f = _mm256_set1_epi32(l.sign_f), sign_g = _mm256_set1_epi32(l.sign_g);
  store_pair(out, signed_reduced(s.u, sign_f));
  store_pair(out + 32, signed_reduced(s.v, sign_f));
  store_pair(out + 64, signed_reduced(s.q, sign_g));
  store_pair(out + 96, signed_reduced(s.r, sign_g));
  store_pair(out + 128, signed_reduced(l.f, sign_f));
  store_pair(out + 160, signed_reduced(l.g, sign_g));

  // The clamp: from delta > kClamp a jump exchanges at most once (to about
  // -kClamp), from delta < -kClamp never; the steps map delta to
  // +-delta + c, the sign negative exactly after one exchange.
  const int32_t result = -l.minus_delta;
  const uint32_t negated = uint32_t((-clamped >> 31) & (result >> 31));
  const uint32_t shift = uint32_t(delta) - uint32_t(clamped);
  return int(uint32_t(result) + ((shift ^ negated) - negated));
}

// The same steps compiled for processors with AVX512F, AVX512VL and
// AVX512BW: the same 256-bit arithmetic, but the compiler may keep the
// state in the sixteen further registers instead of spilling it.
[[gnu::target("avx512f,avx512vl,avx512bw")]] [[gnu::noinline]] int run_wide(int delta, const int16_t *f,
                                                                             const int16_t *g, int16_t *out, int n) {
  return run(delta, f, g, out, n);
}
[[gnu::noinline]] int run_avx2(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return run(delta, f, g, out, n);
}

// The path of this process, decided on the first call from the processor
// alone (every thread that decides it finds the same value; the relaxed
// accesses only keep the race well defined).
int chosen_path = jumps::kUnknown;

// CPUID leaf 7: AVX512F (EBX 16), AVX512BW (EBX 30), AVX512VL (EBX 31),
// AVX512-VNNI (ECX 11); the system must keep the AVX-512 state (XCR0 bits
// 1, 2, 5, 6, 7), which EVEX instructions need even on 256-bit registers.
int processor_path() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !((c >> 27) & 1)) return jumps::kAvx2;  // OSXSAVE
  unsigned lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 0xe6) != 0xe6) return jumps::kAvx2;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return jumps::kAvx2;
  if (!((b >> 16) & 1) || !((b >> 30) & 1) || !((b >> 31) & 1)) return jumps::kAvx2;
  return (c >> 11) & 1 ? jumps::kWideFused : jumps::kWide;
}

}  // namespace

extern "C" {

int CRYPTO_NAMESPACE(jumps_path)(void) {
  int p = __atomic_load_n(&chosen_path, __ATOMIC_RELAXED);
  if (p == jumps::kUnknown) {
    p = processor_path();
    __atomic_store_n(&chosen_path, p, __ATOMIC_RELAXED);
  }
  return p;
}

void CRYPTO_NAMESPACE(jumps_use_avx2_only)(int on) {
  __atomic_store_n(&chosen_path, on ? int(jumps::kAvx2) : processor_path(), __ATOMIC_RELAXED);
}

int CRYPTO_NAMESPACE(jump32divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  if (CRYPTO_NAMESPACE(jumps_path)() >= jumps::kWide) return run_wide(delta, f, g, out, 32);
  return run_avx2(delta, f, g, out, 32);
}

int CRYPTO_NAMESPACE(jump32xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  n = n < 0 ? 0 : (n > 32 ? 32 : n);
  if (CRYPTO_NAMESPACE(jumps_path)() >= jumps::kWide) return run_wide(delta, f, g, out, n);
  return run_avx2(delta, f, g, out, n);
}

// The pair table T[m] = (b_m, b_(m-1)), m = 0..32, against A_t = (a_2t,
// a_2t+1): coefficient k gathers a_2t b_(k-2t) + a_2t+1 b_(k-2t-1).
// Bound: each term pair <= 2 |a| |b|, 16 pairs: |X| <= 32 * 7800^2.
static_assert(32L * 7800 * 7800 < 65536L * (32767 - 2297));
void CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_divR)(int16_t *out, __m256i a0, __m256i a1, __m256i b0, __m256i b1) {
  alignas(32) int16_t b[16 + 32 + 16] = {};
  storev(b + 16, _mm256_permute2x128_si256(b0, b1, 0x20));
  storev(b + 32, _mm256_permute2x128_si256(b0, b1, 0x31));
  alignas(32) int32_t table[kPad + 48 + kPad];
  storev(table, _mm256_setzero_si256());
  storev(table + kPad + 48, _mm256_setzero_si256());
  for (int i = 0; i < 48; i += 16) store_pairs(table + kPad + i, loadv(b + 16 + i), loadv(b + 15 + i));
  alignas(32) int32_t a[16];
  storev(a, _mm256_permute2x128_si256(a0, a1, 0x20));
  storev(a + 8, _mm256_permute2x128_si256(a0, a1, 0x31));
  int16_t *const outs[1] = {out};
  const int32_t *const pairs[1] = {a};
  pair_product<1, 16, 2, 33>(outs, table, pairs);
}

}  // extern "C"
