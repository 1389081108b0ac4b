// The product in Rq by a small polynomial through the 765-point transform
// modulo 4591 (mult765.h).
//
// The full product c = a b has degree <= 1520 < 1530, so it is its residue
// modulo x^1530 - 1 = (x^765 - 1)(x^765 + 1), and it is found from its two
// residues, each of degree < 765:
//   P = c mod (x^765 - 1): the transform's own ring, pointwise products of
//     the values of a and b;
//   M = c mod (x^765 + 1): with x = z y, z^765 = -1, x^765 + 1 = 1 - y^765,
//     so M(z y) is the product of a(z y) and b(z y) modulo y^765 - 1: the
//     same transforms of the twisted coefficients a_i z^i, b_i z^i, and the
//     coefficients of the result untwisted by z^-k.
// Writing c = c_lo + x^765 c_hi (both of degree < 765), P = c_lo + c_hi and
// M = c_lo - c_hi, so c_lo = (P + M)/2 and c_hi = (P - M)/2 modulo 4591.
// The halving and every Montgomery factor are folded into constants that
// the steps multiply by anyway (the scale of b, the untwisting table).
// Finally x^761 = x + 1 folds c onto degree < 761.
//
// Four forward transforms (a, b, and their twists), two inverse ones, two
// pointwise products and the passes around them; three arrays in the frame
// (4.8 KB), the caller's output serving as the fourth.  The transforms'
// own frames go about 5 KB deeper: about 9.9 KB in all (GCC), against
// 11.3 KB for the NTT product.
//
// rq_recip3_times_small765 gives key generation h = g/(3f) with one forward
// transform fewer than the reciprocal and the product in turn: the side
// modulo x^765 - 1 multiplies the values of v that the reciprocal's driver
// ends with (recip3_times_small_finish, below), so only the twisted side
// transforms the reciprocal's coefficients.  Its frame keeps one spectrum
// (1.6 KB) across the reciprocal; the product's arrays come after it.
//
// Every loop runs over public indices; no branch or address depends on the
// values.
#include "mult765.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "../../invsntrup761/jumpdivsteps/dft765.h"
#include "common/barrett4591.h"
#include "common/crypto_namespace.h"
#include "common/modular.h"
#include "common/small_key.h"
#include "common/vector16.h"

// The transform is the Rq reciprocal's compilation of it, under the name
// the build gives (SNTRUP_DFT765_PREFIX): one copy of its code (53 KB with
// its tables) for both, warm from the reciprocal in key generation.
#ifndef SNTRUP_DFT765_PREFIX
#error "SNTRUP_DFT765_PREFIX must name the compilation of the 765-point transform to call"
#endif
#define DFT765(name) CRYPTO_NAMESPACE_JOIN(SNTRUP_DFT765_PREFIX, name)
extern "C" {
void DFT765(dft765_forward)(int16_t *spectrum, const int16_t *a, int n);
void DFT765(dft765_inverse)(int16_t *a, const int16_t *spectrum);
// The same compilation's reciprocal, with the values it ends with (recip.h).
int DFT765(rq_recip3_values)(int16_t *out, int16_t *values, int16_t *scale, const int8_t *in);
}

namespace {

using sntrup::broadcast16;
using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;
namespace modular = sntrup::modular;

constexpr int32_t kQ = 4591;
constexpr int kP = 761;
constexpr int kHalf = (kQ - 1) / 2;  // 2295: the centred range
constexpr int kPoints = sntrup::dft765::kPoints;
constexpr int kSpectrum = sntrup::dft765::kSpectrum;
constexpr int kPadded = 768;  // 48 vectors: the coefficient arrays
static_assert(kPoints == 765 && kPadded >= kPoints && kPadded % 16 == 0);
// deg(a b) <= 2 (kP - 1) = 1520 < 2 * 765: the residue modulo x^1530 - 1 is the product.
static_assert(2 * (kP - 1) < 2 * kPoints);
// One fold by x^761 = x + 1 brings degree 1520 below 761: 1520 - 761 + 1 < 761.
static_assert(2 * (kP - 1) - kP + 1 < kP);

constexpr int16_t kQinv = modular::qinv16(kQ);
constexpr int16_t kBarrett = modular::barrett_factor(kQ);

// The twisting root: the least z with z^765 = -1 (of order 1530, as
// 1530 divides 4590).
constexpr int32_t twisting_root() {
  int32_t z = 2;
  while (modular::power(z, kPoints, kQ) != kQ - 1) ++z;
  return z;
}
constexpr int32_t kZ = twisting_root();
static_assert(modular::order(kZ, kQ) == 2 * kPoints);

// The scale of b on the side modulo x^765 - 1: 2^15 mod q, so that the
// pointwise Montgomery products A (2^15 B) 2^-16 give the values of P/2.
constexpr int16_t kHalfScale = int16_t(modular::centred(32768, kQ));
static_assert(kHalfScale == 631);

// The tables of the twist, per coefficient i (zero past the coefficients
// each side has, so that the pads stay zero):
//   w_i = z^i (i < 761), with its Montgomery companion: the twisted a is
//     mont(a_i, w_i) = a_i z^i 2^-16, the twisted b is b_i w_i exactly;
//   u_k = z^-k 2^47 (k < 765), with its companion: the pointwise product
//     and the inverse leave z^k (M/2)_k 2^-32 times 2 (one 2^-16 of the
//     twisted a, one of the pointwise products), and mont(., u_k) brings it
//     to (M/2)_k: 2^-32 * 2 * 2^47 * 2^-16 = 2^0.
struct alignas(32) TwistTables {
  int16_t w[kPadded], wc[kPadded], u[kPadded], uc[kPadded];
};
constexpr TwistTables twist_tables() {
  TwistTables t{};
  const int64_t z_inverse = modular::inverse(kZ, kQ);
  int64_t up = 1, down = modular::reduce(int64_t{1} << 47, kQ);
  for (int i = 0; i < kPadded; ++i) {
    t.w[i] = i < kP ? int16_t(modular::centred(up, kQ)) : 0;
    t.u[i] = i < kPoints ? int16_t(modular::centred(down, kQ)) : 0;
    t.wc[i] = modular::companion(t.w[i], kQ);
    t.uc[i] = modular::companion(t.u[i], kQ);
    up = up * kZ % kQ;
    down = down * z_inverse % kQ;
  }
  return t;
}
constexpr TwistTables kTwist = twist_tables();

// Bounds.  The transforms take |.| <= 4591 and return centred values; the
// inverse takes |.| <= 4591 and returns centred coefficients.
constexpr int32_t kTransformInput = kQ;
// The twisted a: |a_i| <= 4591 times |w_i| <= 2295.
static_assert(modular::montgomery_bound(kQ, kHalf, kQ) <= kTransformInput);
// The twisted b (|w_i|) and the scaled one (631).
static_assert(kHalf <= kTransformInput && kHalfScale <= kTransformInput);
// Pointwise products of centred values, into the inverse.
constexpr int32_t kPointwise = modular::montgomery_bound(kHalf, kHalf, kQ);
static_assert(kPointwise <= kTransformInput);
// The reciprocal's values of v (Barrett-7, recip.h) times centred values.
static_assert(modular::montgomery_bound(modular::kBarrett4591Range, kHalf, kQ) <= kTransformInput);
// M/2 after the untwist, P/2 (centred from the inverse, or a Montgomery
// product of centred coefficients by the scale's form, below), and the
// halves c_lo = P/2 + M/2, c_hi = P/2 - M/2.
constexpr int32_t kHalfM = modular::montgomery_bound(kHalf, kHalf, kQ);
constexpr int32_t kScaleForm = modular::montgomery_bound(kHalf, kHalf, kQ);
constexpr int32_t kHalfP = modular::montgomery_bound(kHalf, kScaleForm, kQ);
static_assert(kHalfP >= kHalf);
constexpr int32_t kCoefficient = kHalfP + kHalfM;
// The fold sums three of them; the result is frozen from any int16.
static_assert(3 * kCoefficient <= 32767);

// The slots before each result array (a whole vector, keeping the arrays aligned).
constexpr int kLead = 16;

[[gnu::always_inline]] inline i16x16 vq() { return broadcast16(int16_t(kQ)); }

[[gnu::always_inline]] inline i16x16 mont(i16x16 a, const int16_t *z, const int16_t *zc) {
  return sntrup::montmul(a, load16(z), load16(zc), vq());
}

// The key's 48 blocks of 16 coefficients (common/small_key.h) cover the
// padded arrays.
constexpr int kWholeKey = kP / 16 * 16;  // 752
static_assert(kWholeKey + 16 == kPadded);

// s 2^16 modulo q in every lane, for Montgomery products by s (|s| <=
// 2295): the Montgomery product of s by 2^32 mod q, within kScaleForm.
constexpr int16_t kR2 = int16_t(modular::centred(int64_t{1} << 32, kQ));
constexpr int16_t kR2c = modular::companion(kR2, kQ);
static_assert(kScaleForm <= 32767);
[[gnu::always_inline]] inline i16x16 scale_form(int16_t s) {
  return sntrup::montmul(broadcast16(s), broadcast16(kR2), broadcast16(kR2c), vq());
}

// x <- x y 2^-16 pointwise, over every slot of the spectra (the values may
// sit anywhere in them; the free slots take whatever comes).
void pointwise(int16_t *x, const int16_t *y) {
  const i16x16 qinv = broadcast16(kQinv);
  for (int k = 0; k < kSpectrum; k += 16) {
    const i16x16 b = load16(y + k);
    store16(x + k, sntrup::montmul(load16(x + k), b, sntrup::mullo(b, qinv), vq()));
  }
}

// The side modulo x^765 + 1: m = M/2 untwisted, zero at 765..767, from a
// (768 int16, |.| <= 4591 at 0..760) and the key b; s and t are scratch
// spectra.  a is only read.
void twisted_half(int16_t *m, int16_t *s, int16_t *t, const int16_t *a, const unsigned char *b) {
  // s = values of the twisted a (times 2^-16), t = values of the twisted b, s <- s t 2^-16.
  for (int k = 0; k < kPadded; k += 16) store16(m + k, mont(load16(a + k), kTwist.w + k, kTwist.wc + k));
  DFT765(dft765_forward)(s, m, kP);
  sntrup::for_each_small16(b, [&](int k, __m256i small) {
    store16(m + k, i16x16{_mm256_sign_epi16(load16(kTwist.w + k).v, small)});
  });
  DFT765(dft765_forward)(t, m, kP);
  pointwise(s, t);
  DFT765(dft765_inverse)(m, s);
  // Untwisted; zero at 765..767 (u = 0 there).
  for (int k = 0; k < kPadded; k += 16) store16(m + k, mont(load16(m + k), kTwist.u + k, kTwist.uc + k));
}

// 2^15 b (the scale of the side modulo x^765 - 1, above) into x, 768 int16
// (zero past 760).
void scaled_key(int16_t *x, const unsigned char *b) {
  const i16x16 scale = broadcast16(kHalfScale);
  sntrup::for_each_small16(b, [&](int k, __m256i small) { store16(x + k, i16x16{_mm256_sign_epi16(scale.v, small)}); });
}

// out (768 int16: 761 centred coefficients, then zeros) = c folded by
// x^761 = x + 1, from p = P/2 and m = M/2 (each 768 int16, |.| <= kHalfP
// and kHalfM, with kLead writable slots before them; the values past 764
// only reach out[765..767], which end zero).
//
// With c_lo = P/2 + M/2 and c_hi = P/2 - M/2, x^761 = x + 1 gives
//   r_j = c_j + c_(j+760) + c_(j+761), except r_0 = c_0 + c_761
// (c_760 x^760 stays); c_1521.. vanish modulo q, and one fold suffices
// (above).  For j >= 5, c_(j+760) = c_hi_(j-5) = p_(j-5) - m_(j-5); for
// j < 5 it is c_lo_(j+760) = p_(j+760) + m_(j+760): the slots before p
// and m hold p_(j+760) and -m_(j+760) at j - 5 (j = 1..4), and zero at
// -5, which leaves c_760 out of r_0.  So for every j
//   r_j = p_j + m_j + p_(j-5) - m_(j-5) + p_(j-4) - m_(j-4),
// within 3 * kCoefficient, then frozen.
void fold(int16_t *out, int16_t *p, int16_t *m) {
  constexpr int kWrap = kPoints - (kP - 1);  // 5: c_760..c_764 in c_lo
  static_assert(kWrap == 5 && kWrap <= kLead);
  p[-kWrap] = m[-kWrap] = 0;
  for (int i = 1; i < kWrap; ++i) {
    p[i - kWrap] = p[kP - 1 + i];
    m[i - kWrap] = int16_t(-m[kP - 1 + i]);
  }
  const i16x16 v = broadcast16(kBarrett), half_up = broadcast16(int16_t((kQ + 1) / 2));
  for (int j = 0; j < kPadded; j += 16) {
    const i16x16 lo = load16(p + j) + load16(m + j);
    const i16x16 hi = load16(p + j - kWrap) + load16(p + j - kWrap + 1) - load16(m + j - kWrap) -
                      load16(m + j - kWrap + 1);
    store16(out + j, sntrup::freeze_centred(lo + hi, v, vq(), half_up));
  }
  for (int j = kP; j < kPadded; ++j) out[j] = 0;
}

// The reversal modulo x^765 - 1, x^k -> x^-k: out[k] = x[(765 - k) mod
// 765] for k < 768 (x: 768 int16, zero at 765..767; out[765..767] take
// x[0], 0, 0: past the 765 coefficients, never read).  Block j takes the 16
// at x + 750 - j reversed; the last block reaches x[-2] and x[-1], which
// the caller keeps zero, and out[0] gets x[0] instead of x[765] = 0.
void reverse_cyclic(int16_t *out, const int16_t *x) {
  for (int j = 0; j < kPadded; j += 16) store16(out + j, sntrup::load16_reversed(x + kPoints - 15 - j));
  out[0] = x[0];
}

// h = g / (3 f): the reciprocal's coefficients for the twisted side, and on
// the side modulo x^765 - 1 the values V of v that the reciprocal leaves,
// instead of a transform of a.  With a(x) = s x^761 v(1/x) in that ring
// (recip.h), P = a g = s x^761 (v g~)~, where ~ is x^k -> x^-k: so
// Q = v g~ comes from V and the values of the reversed key, and
// P_k = s Q_((761 - k) mod 765).  One forward transform fewer than the
// reciprocal followed by the product; a small pass reverses g and one
// reverses Q.
// Kept out of line: its arrays are not in the frame during the reciprocal.
[[gnu::noinline]] void recip3_times_small_finish(int16_t *h, int16_t *values, int16_t scale, const unsigned char *g) {
  alignas(32) int16_t q_area[kLead + kSpectrum];
  alignas(32) int16_t p_area[kLead + kSpectrum];
  alignas(32) int16_t m_area[kLead + kPadded];
  int16_t *const q = q_area + kLead, *const t = p_area + kLead, *const m = m_area + kLead;

  twisted_half(m, q, t, h, g);
  // Q/2 = v times 2^15 g~, 2^-16, from their values.  The reversal reads
  // two slots before its input: t's lead, zeroed.
  t[-1] = t[-2] = 0;
  scaled_key(t, g);
  reverse_cyclic(h, t);
  DFT765(dft765_forward)(q, h, kPoints);
  pointwise(values, q);
  DFT765(dft765_inverse)(q, values);
  // P/2_k = s (Q/2)_((761 - k) mod 765) for k < 768: the blocks read from
  // q[-6] on, which hold q[759..764].
  constexpr int kBelow = kPadded - 1 - kP;  // 6: the last block reads q[-6..-1]
  static_assert(kBelow <= kLead);
  for (int i = 1; i <= kBelow; ++i) q[-i] = q[kPoints - i];
  const i16x16 sm = scale_form(scale);
  const i16x16 smc = sntrup::mullo(sm, broadcast16(kQinv));
  for (int j = 0; j < kPadded; j += 16)
    store16(t + j, sntrup::montmul(sntrup::load16_reversed(q + kP - 15 - j), sm, smc, vq()));
  fold(h, t, m);
}

}  // namespace

extern "C" void CRYPTO_NAMESPACE(rq_times_small765)(int16_t *out, const int16_t *a, const unsigned char *b) {
  // Each of the two results has kLead slots before it (fold): P/2 at
  // t[0..767], M/2 at m[0..767].
  alignas(32) int16_t s[kSpectrum];
  alignas(32) int16_t p_area[kLead + kSpectrum];
  alignas(32) int16_t m_area[kLead + kPadded];
  int16_t *const t = p_area + kLead, *const m = m_area + kLead;

  twisted_half(m, s, t, a, b);
  // The side modulo x^765 - 1: t <- values of a times those of 2^15 b,
  // 2^-16: the values of P/2.  a is dead after its transform: out is free
  // from there on (it may be a).
  DFT765(dft765_forward)(t, a, kP);
  scaled_key(out, b);
  DFT765(dft765_forward)(s, out, kP);
  pointwise(t, s);
  DFT765(dft765_inverse)(t, t);
  fold(out, t, m);
}

extern "C" int CRYPTO_NAMESPACE(rq_recip3_times_small765)(int16_t *h, const unsigned char *f,
                                                          const unsigned char *g) {
  alignas(32) int16_t values[kSpectrum];
  int16_t scale;
  const int result = DFT765(rq_recip3_values)(h, values, &scale, reinterpret_cast<const int8_t *>(f));
  recip3_times_small_finish(h, values, scale, g);
  return result;
}

extern "C" void CRYPTO_NAMESPACE(rq_times_small765_bytes)(unsigned char *out, const unsigned char *in,
                                                         const unsigned char *key) {
  static_assert(std::endian::native == std::endian::little, "the byte images are the int16 arrays");
  alignas(32) int16_t v[kPadded];
  std::memset(v + kWholeKey, 0, 16 * sizeof v[0]);
  std::memcpy(v, in, kP * sizeof v[0]);
  // Any int16: Barrett-7 brings it within 2881 <= 4591; the representative
  // does not matter, the output is frozen.
  static_assert(modular::kBarrett4591Range <= kTransformInput);
  for (int k = 0; k < kPadded; k += 16) store16(v + k, sntrup::barrett(load16(v + k), broadcast16(kBarrett), vq()));
  CRYPTO_NAMESPACE(rq_times_small765)(v, v, key);
  std::memcpy(out, v, kP * sizeof v[0]);
}
