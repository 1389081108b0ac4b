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
// the sign of -delta and a compare of g(0) with the multiples of q; it is
// applied by blends.  The loops run n times, n public.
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

// -delta is kept in 16-bit lanes: delta is clamped to +-2^14 first (32 steps
// move it by at most 32; the clamp changes no decision), and the result is
// corrected for the clamp at the end.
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

// The step's multipliers: +-f0, +-g0 in every lane and their companions.
struct Multipliers {
  __m256i f0, f0c, g0, g0c;
};

// mont(f0, y) - mont(g0, z): the two high products less the high product of
// each low half with q.  |result| <= 2 (|f0| |y| / 2^16 + 2296) (kLoopBound).
JUMPS_INLINE __m256i combine(__m256i y, __m256i z, const Multipliers &m) {
  const __m256i q = _mm256_set1_epi16(kQ);
  const __m256i hi = _mm256_sub_epi16(_mm256_mulhi_epi16(y, m.f0), _mm256_mulhi_epi16(z, m.g0));
  const __m256i lo = _mm256_sub_epi16(_mm256_mulhi_epi16(_mm256_mullo_epi16(y, m.f0c), q),
                                      _mm256_mulhi_epi16(_mm256_mullo_epi16(z, m.g0c), q));
  return _mm256_sub_epi16(hi, lo);
}

struct State {
  Pair f, g, u, v, q, r;
  __m256i minus_delta;  // -delta in every lane
};

// Multiplication of a top-row entry by x modulo x^32 - 1.
JUMPS_INLINE Pair rotate_up(Pair t) {
  return {_mm256_alignr_epi8(t.a, _mm256_permute2x128_si256(t.b, t.b, 0x01), 14), _mm256_alignr_epi8(t.b, t.a, 14)};
}

// One divstep.  The exchange needs no blend of g or of the bottom row: with
// the old f0, g0, f, g and rows, the new g is (f0 g - g0 f)/x and the new
// bottom row f0 bottom - g0 top, both negated after an exchange (then they
// are g0 f - f0 g and g0 top - f0 bottom).  So f0 and g0 are negated by the
// exchange's sign, and only f and the top row are blended.
//
// Early: the first 8 steps of a jump, in which the matrix entries have
// degree <= 7 (at the start of step i, the top row has degree <= i and the
// bottom row degree < max(i, 1)), so their second registers are zero
// before the rotation and only the first ones are combined.
template <bool Early>
JUMPS_INLINE void divstep(State &s) {
  const __m256i zero = _mm256_setzero_si256(), q = _mm256_set1_epi16(kQ), qinv = _mm256_set1_epi16(kQinv);
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i g_zero = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi16(s.g.a, zero), _mm256_cmpeq_epi16(s.g.a, q)),
      _mm256_cmpeq_epi16(s.g.a, _mm256_set1_epi16(-kQ)));
  // Negative exactly when -delta < 0 and g(0) != 0 mod q, positive otherwise.
  const __m256i sign = lane0(_mm256_or_si256(_mm256_andnot_si256(g_zero, s.minus_delta), one));
  const __m256i swap = _mm256_srai_epi16(sign, 15);
  // -delta <- swap ? delta - 1 : -delta - 1, that is (-delta ^ swap) - (swap + 1).
  s.minus_delta = _mm256_sub_epi16(_mm256_xor_si256(s.minus_delta, swap), _mm256_add_epi16(swap, one));

  const __m256i fb = lane0(s.f.a), gb = lane0(s.g.a);
  const Multipliers m{_mm256_sign_epi16(fb, sign), _mm256_sign_epi16(_mm256_mullo_epi16(fb, qinv), sign),
                      _mm256_sign_epi16(gb, sign), _mm256_sign_epi16(_mm256_mullo_epi16(gb, qinv), sign)};
  const __m256i ha = combine(s.g.a, s.f.a, m), hb = combine(s.g.b, s.f.b, m);
  s.f = {blend(s.f.a, s.g.a, swap), blend(s.f.b, s.g.b, swap)};
  // (f0 g - g0 f) / x: coefficient k + 1 to k, zero into slot 31.
  s.g = {_mm256_alignr_epi8(hb, ha, 2), _mm256_alignr_epi8(_mm256_permute2x128_si256(ha, ha, 0x81), hb, 2)};

  if constexpr (Early) {
    const __m256i u = blend(s.u.a, s.q.a, swap), v = blend(s.v.a, s.r.a, swap);
    s.q.a = combine(s.q.a, s.u.a, m);
    s.r.a = combine(s.r.a, s.v.a, m);
    // Rotation with zero second registers: coefficients 7 and 23 move to
    // the second register, the rest one place up.
    s.u = {_mm256_bslli_epi128(u, 2), _mm256_bsrli_epi128(u, 14)};
    s.v = {_mm256_bslli_epi128(v, 2), _mm256_bsrli_epi128(v, 14)};
  } else {
    const Pair u{blend(s.u.a, s.q.a, swap), blend(s.u.b, s.q.b, swap)};
    const Pair v{blend(s.v.a, s.r.a, swap), blend(s.v.b, s.r.b, swap)};
    s.q = {combine(s.q.a, s.u.a, m), combine(s.q.b, s.u.b, m)};
    s.r = {combine(s.r.a, s.v.a, m), combine(s.r.b, s.v.b, m)};
    s.u = rotate_up(u);
    s.v = rotate_up(v);
  }
}

JUMPS_INLINE Pair reduced(Pair x) { return {barrett7(x.a), barrett7(x.b)}; }

// delta clamped to +-kClamp by masks.
JUMPS_INLINE int32_t clamp_delta(int32_t delta) {
  int64_t d = delta;
  const int64_t over = (int64_t{kClamp} - d) >> 63, under = (d + kClamp) >> 63;
  d = (d & ~over) | (int64_t{kClamp} & over);
  return int32_t((d & ~under) | (-int64_t{kClamp} & under));
}

// The n divsteps (0 <= n <= 32); returns delta.
JUMPS_INLINE int run(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  const int32_t clamped = clamp_delta(delta);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_setr_epi16(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  State s{reduced(load_pair(f)), reduced(load_pair(g)), {one, zero},           {zero, zero},
          {zero, zero},          {one, zero},           _mm256_set1_epi16(int16_t(-clamped))};
  const int early = n < 8 ? n : 8;
  for (int i = 0; i < early; ++i) divstep<true>(s);
  for (int i = early; i < n; ++i) divstep<false>(s);
  store_pair(out, reduced(s.u));
  store_pair(out + 32, reduced(s.v));
  store_pair(out + 64, reduced(s.q));
  store_pair(out + 96, reduced(s.r));
  store_pair(out + 128, reduced(s.f));
  store_pair(out + 160, reduced(s.g));

  // The clamp: from delta > kClamp a jump exchanges at most once (to about
  // -kClamp), from delta < -kClamp never; the steps map delta to
  // +-delta + c, the sign negative exactly after one exchange.
  const int32_t result = -int32_t(int16_t(_mm256_extract_epi16(s.minus_delta, 0)));
  const uint32_t negated = uint32_t((-clamped >> 31) & (result >> 31));
  const uint32_t shift = uint32_t(delta) - uint32_t(clamped);
  return int(uint32_t(result) + ((shift ^ negated) - negated));
}

}  // namespace

extern "C" {

int CRYPTO_NAMESPACE(jump32divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out) {
  return run(delta, f, g, out, 32);
}

int CRYPTO_NAMESPACE(jump32xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n) {
  return run(delta, f, g, out, n < 0 ? 0 : (n > 32 ? 32 : n));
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
