// rq_recip3: the reciprocal of 3*in in Rq = Z/4591[x]/(x^761 - x - 1) by
// 1521 division steps, in constant time.
//
// The steps run on the reversed pair f = 1 - x^760 - x^761, g = 3*in
// reversed, in twelve jumps (eleven of 128 steps, one of 113).  A jump sees
// only the lowest 128 coefficients of f and g and returns the matrix M_j of
// its steps, (x^128 f', x^128 g') = M_j (f, g).  Between the jumps
// everything lives in one transform domain modulo q itself, the ring
// Z/q[x]/(x^765 - 1) as its values at the 765 powers of a root of order 765
// (dft765.h), where every product is pointwise:
//
// - the pair: (F_j, G_j) = M_j (F_j-1, G_j-1), from the values of f and g.
//   Without the divisions by x^128 they are the values of x^128j (f_j,
//   g_j), which the ring holds exactly: f_j and g_j have degree at most
//   761 < 765 (a step never raises the larger degree), and x is a unit,
//   x^765 = 1.  The next jump's 128 low coefficients of f_j are those of
//   the inverse transform from position 128j mod 765 on, cyclically.
// - the right column of the whole matrix: (V_j, R_j) = M_j (V_j-1, R_j-1),
//   from (V_1, R_1) = jump 1's (v, r).  Its v after the last jump has
//   degree at most 761 (the cofactor of g has degree below 761, times x),
//   so the ring holds it exactly too: one inverse transform gives it, and
//   its reversal divided by f's last constant term is the reciprocal.
//
// Per jump: the four entries transformed (u and v with their x^128 term,
// which a record keeps in slot 0, moved back to slot 128), eight pointwise
// products, and the inverse transforms of F and G; the last jump needs only
// its top row and no pair.  The masks of the steps, like the final delta,
// are never a branch or an index; every offset is public.
#include "recip.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/ct_mask.h"
#include "common/vector16.h"
#include "dft765.h"
#include "dft765_tables.h"
#include "jumps.h"
#include "recip_common.h"

namespace {

using sntrup::broadcast16;
using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;
namespace wide = sntrup::invsntrup761;
namespace modular = sntrup::modular;
using namespace sntrup::recip_driver;

constexpr int kPoints = sntrup::dft765::kPoints;
constexpr int kSpectrum = sntrup::dft765::kSpectrum;
// Coefficient arrays of the ring: the 765 coefficients an inverse writes
// and its three zeros.
constexpr int kCoefficients = 768;
static_assert(kPoints >= kP + 1 && kCoefficients >= kPoints);

// 2^16 modulo q: the Montgomery form of the scalar reciprocal.
constexpr int32_t kRmodQ = 65536 % kQ;
static_assert(kRmodQ == 1262);
constexpr int16_t kQinv = modular::qinv16(kQ);

// Montgomery product a b 2^-16 modulo q, both operands varying; zc is
// mullo(z, qinv), computed once for an operand used twice.  Within
// |a z|/2^16 + 2296.
[[gnu::always_inline]] inline i16x16 companion(i16x16 z) { return sntrup::mullo(z, broadcast16(kQinv)); }
[[gnu::always_inline]] inline i16x16 mont(i16x16 a, i16x16 z, i16x16 zc) { return sntrup::montmul(a, z, zc, vq()); }

// Spectra.  An entry's values are kept times 2^16 (the scaled transform
// of its coefficients), so that each Montgomery product by one gives the
// plain product.  Bounds: an entry's values lie within kEntry (the scaled
// transform leaves them uncentred).  The pair's are centred or Barrett-7
// reduced (|.| <= 2881): a product with an entry lies within kEntry *
// 2881/2^16 + 2296, a sum of two within twice that, which Barrett-7 brings
// back within 2881, for the next jump and for the inverse transform.  The
// column is not reduced between jumps: with |x| <= kColumn the sum of two
// products stays within 2 (kEntry kColumn/2^16 + 2296) <= kColumn, and one
// Barrett-7 at the end serves the inverse.
constexpr int kEntry = sntrup::dft765::kScaledValues;
constexpr int kReduced = modular::kBarrett4591Range;
constexpr int32_t product_bound(int32_t x) { return modular::montgomery_bound(kEntry, x, kQ); }
static_assert(2 * product_bound(kReduced) < 32768 && kReduced <= kQ);
// The least column bound that the sums keep.
constexpr int32_t column_bound() {
  int32_t c = kReduced;
  while (2 * product_bound(c) > c) ++c;
  return c;
}
constexpr int kColumn = column_bound();
static_assert(kColumn == 12600 && 2 * product_bound(kColumn) <= kColumn && kColumn < 32768);
[[gnu::always_inline]] inline i16x16 barrett7(i16x16 x) {
  return sntrup::barrett(x, broadcast16(int16_t(modular::barrett_factor(kQ))), vq());
}
struct alignas(32) Spectrum {
  int16_t s[kSpectrum];
};
struct Matrix {
  Spectrum u, v, q, r;
};

// (a, b) <- (u a + v b, q a + r b) pointwise, the matrix times a column, at
// the 16 values from k on; Barrett-7 reduced where reduce is set.
template <bool reduce>
[[gnu::always_inline]] inline void apply_at(int k, i16x16 u, i16x16 v, i16x16 q, i16x16 r, Spectrum &a, Spectrum &b) {
  const i16x16 x = load16(a.s + k), y = load16(b.s + k);
  const i16x16 xc = companion(x), yc = companion(y);
  const i16x16 top = mont(u, x, xc) + mont(v, y, yc), bottom = mont(q, x, xc) + mont(r, y, yc);
  store16(a.s + k, reduce ? barrett7(top) : top);
  store16(b.s + k, reduce ? barrett7(bottom) : bottom);
}

// The matrix times the pair (a, b), reduced, and the column (c, d), not, in
// one pass.
void apply(const Matrix &m, Spectrum &a, Spectrum &b, Spectrum &c, Spectrum &d) {
  for (int k = 0; k < kSpectrum; k += 16) {
    const i16x16 u = load16(m.u.s + k), v = load16(m.v.s + k), q = load16(m.q.s + k), r = load16(m.r.s + k);
    apply_at<true>(k, u, v, q, r, a, b);
    apply_at<false>(k, u, v, q, r, c, d);
  }
}
void apply(const Matrix &m, Spectrum &a, Spectrum &b) {
  for (int k = 0; k < kSpectrum; k += 16)
    apply_at<true>(k, load16(m.u.s + k), load16(m.v.s + k), load16(m.q.s + k), load16(m.r.s + k), a, b);
}

// The jumps the driver makes: kJump divsteps each (the lowest kJump
// coefficients of f and g seen), the last one the rest, with no x^kJump
// term in its top row.  Only the matrix of a full jump, and of the last its
// top row and f[0]: the driver forms the pair after a jump itself.
constexpr int kJump = 128;
constexpr int kJumps = (kSteps + kJump - 1) / kJump;
constexpr int kLast = kSteps - (kJumps - 1) * kJump;
static_assert(kJumps == 12 && kLast == 113);
constexpr int kJumpRecord = 6 * kJump;
constexpr int jump_entry(Entry e) { return entry(e, kJump); }
int full_jump(int delta, const int16_t *f, const int16_t *g, int16_t *record) {
  return CRYPTO_NAMESPACE(jump128divsteps_matrix)(delta, f, g, record);
}
int last_jump(int delta, const int16_t *f, const int16_t *g, int16_t *record) {
  return CRYPTO_NAMESPACE(jump128xdivsteps_top)(delta, f, g, record, kLast);
}

// The four entries of a record transformed, times 2^16 (the scaled
// transform).  u and v hold their x^kJump term in slot 0 (they have no
// constant term): it goes back to slot kJump in a copy; q and r are
// transformed in place.  in: the record's Barrett-7 values (|.| <= 2881),
// within the transform's input bound q.
static_assert(modular::kBarrett4591Range <= kQ);
void transform_top(Spectrum &out, const int16_t *entry) {
  alignas(32) int16_t a[kJump + 1];
  std::memcpy(a, entry, kJump * sizeof(int16_t));
  a[kJump] = a[0];
  a[0] = 0;
  CRYPTO_NAMESPACE(dft765_forward_scaled)(out.s, a, kJump + 1);
}
void transform_low(Spectrum &out, const int16_t *entry) {
  CRYPTO_NAMESPACE(dft765_forward_scaled)(out.s, entry, kJump);
}
void transform_record(Matrix &m, const int16_t *record) {
  transform_top(m.u, record + jump_entry(kU));
  transform_top(m.v, record + jump_entry(kV));
  transform_low(m.q, record + jump_entry(kQe));
  transform_low(m.r, record + jump_entry(kR));
}

// Plain values from values times 2^16: Montgomery products by 1, within
// kEntry/2^16 + 2296 < 2881, inside the column's bound.
static_assert(kEntry / 65536 + kHalf + 1 <= kReduced);
void unscale(Spectrum &x) {
  const i16x16 one = broadcast16(1), onec = companion(one);
  for (int k = 0; k < kSpectrum; k += 16) store16(x.s + k, mont(load16(x.s + k), one, onec));
}

// to[0..kJump-1] = the coefficients of the inverse transform of x from
// position at on, cyclically modulo 765 (at public).
static_assert(sntrup::dft765::kWindow == kJump);
void low_coefficients(int16_t *to, const Spectrum &x, int at) { CRYPTO_NAMESPACE(dft765_inverse_window)(to, x.s, at); }

// 3*in reversed: g[k] = 3*in[760 - k], k < 761, the signed bytes read 16 at
// a time.  The last block overlaps the one before it (in[0..15]).
// out: |g[k]| <= 384.
void load_reversed_times3(int16_t *g, const int8_t *in) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const auto block = [&](int k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + kP - 16 - k));
    const i16x16 x{_mm256_cvtepi8_epi16(_mm_shuffle_epi8(bytes, reverse))};
    store16(g + k, x + x + x);
  };
  for (int k = 0; k + 16 <= kP; k += 16) block(k);
  block(kP - 16);
}

// g[k] = in[760 - k] for k < 761: an element of Rq reversed.
void load_reversed(int16_t *g, const int16_t *in) {
  for (int k = 0; k < kP; ++k) g[k] = in[kP - 1 - k];
}

// a^(q-2) = a^-1 modulo q (0 for a = 0), a centred; the chain of 17
// products a^2, a^3, a^4, a^8, a^16, a^32, a^35, a^70, a^140, a^143, a^286,
// a^572, a^1144, a^1147, a^2294, a^4588, a^4589.  out: centred.
int32_t scalar_inverse(int32_t a) {
  const auto mul = [](int32_t x, int32_t y) { return wide::wide_reduce(x * y); };
  const int32_t a2 = mul(a, a), a3 = mul(a2, a), a4 = mul(a3, a), a8 = mul(a4, a4), a16 = mul(a8, a8);
  const int32_t a32 = mul(a16, a16), a35 = mul(a32, a3), a70 = mul(a35, a35), a140 = mul(a70, a70);
  const int32_t a143 = mul(a140, a3), a286 = mul(a143, a143), a572 = mul(a286, a286), a1144 = mul(a572, a572);
  const int32_t a1147 = mul(a1144, a3), a2294 = mul(a1147, a1147), a4588 = mul(a2294, a2294);
  static_assert(4 * (8 * (4 * (32 + 3) + 3) + 3) + 1 == kQ - 2);
  return mul(a4588, a);
}

// out[j] = v[761 - j] * s, centred, for j < 761; s centred; v centred.  The
// product is a Montgomery product by s*2^16: within 2295^2/2^16 + 2296 <
// 6886 before centring.  The last block overlaps (v[1..16]).
void reverse_and_scale(int16_t *out, const int16_t *v, int32_t s) {
  const int16_t sm = int16_t(wide::wide_reduce(s * kRmodQ)), smc = modular::companion(sm, kQ);
  const auto block = [&](int j) {
    // out[j..j+15] = v[761-j .. 746-j]: the 16 at v + 746 - j reversed.
    const i16x16 x = sntrup::load16_reversed(v + kP - 15 - j);
    store16(out + j, centre(sntrup::montmul(x, broadcast16(sm), broadcast16(smc), vq())));
  };
  for (int j = 0; j + 16 <= kP; j += 16) block(j);
  block(kP - 16);
}

// -1 when the low 16 bits of delta are nonzero, else 0, without a branch.
int result_of(int delta) {
  const uint32_t d = sntrup::value_barrier(uint32_t(delta) & 0xFFFF);
  return -int((d + 0xFFFF) >> 16);
}

// The driver's state: the pair and the column as spectra, the current
// matrix's spectra, the low coefficients a jump reads and its record.
struct State {
  Spectrum F, G, V, R;
  Matrix m;
  alignas(32) int16_t f[kJump], g[kJump], record[kJumpRecord];
};

// The pair and column after jump j < kJumps (its record in s.record), and
// the low coefficients of f_j and g_j for the next jump.
[[gnu::noinline]] void after_jump(State &s, int j) {
  transform_record(s.m, s.record);
  if (j == 1) {
    // The column starts as the identity's: jump 1's own (v, r), unscaled.
    s.V = s.m.v;
    s.R = s.m.r;
    unscale(s.V);
    unscale(s.R);
    apply(s.m, s.F, s.G);
  } else {
    apply(s.m, s.F, s.G, s.V, s.R);
  }
  const int at = kJump * j % kPoints;
  low_coefficients(s.f, s.F, at);
  low_coefficients(s.g, s.G, at);
}

// After the last jump: v of the whole matrix into v (kCoefficients), from
// the last top row (u, v) and the column; u and v have degree at most
// kLast < kJump, so no x^kJump term.
[[gnu::noinline]] void after_last_jump(State &s, int16_t *v) {
  transform_low(s.m.u, s.record + jump_entry(kU));
  transform_low(s.m.v, s.record + jump_entry(kV));
  for (int k = 0; k < kSpectrum; k += 16) {
    const i16x16 x = load16(s.V.s + k), y = load16(s.R.s + k);
    const i16x16 t = mont(load16(s.m.u.s + k), x, companion(x)) + mont(load16(s.m.v.s + k), y, companion(y));
    store16(s.V.s + k, barrett7(t));
  }
  CRYPTO_NAMESPACE(dft765_inverse)(v, s.V.s);
}

// The values of f = 1 - x^760 - x^761, the same for every call: at the
// evaluation point w^e of each slot (dft765_tables.h), 1 - w^760e - w^761e,
// centred, and 0 in the free slots, as the forward transform leaves them.
struct alignas(32) FValues {
  int16_t s[kSpectrum];
};
constexpr FValues f_values() {
  FValues v{};
  for (int slot = 0; slot < kSpectrum; ++slot) {
    const int e = sntrup::dft765::slot_exponent(slot);
    if (e < 0) continue;
    const int64_t w = sntrup::dft765::kRoot;
    const int64_t t = 1 - modular::power(w, int64_t{kP - 1} * e, kQ) - modular::power(w, int64_t{kP} * e, kQ);
    v.s[slot] = int16_t(modular::centred(t, kQ));
  }
  return v;
}
inline constexpr FValues kFValues = f_values();

// The reciprocal of the element that load_g(g) writes reversed into the
// cleared g (761 centred coefficients): out as rq_recip3's.  keep(V, s)
// sees the values of v of the whole matrix and the scale s (centred) with
// out(x) = s x^761 v(1/x) before the state goes out of scope.
template <class LoadG, class Keep>
int reciprocal(int16_t *out, LoadG load_g, Keep keep) {
  State s;
  {
    // f = 1 - x^760 - x^761 (x^761 - x - 1 reversed): its values from the
    // table, its low kJump coefficients 1, 0, ..., 0 (x^760 lies above);
    // g = the input reversed.
    static_assert(kP - 1 >= kJump);
    alignas(32) int16_t g[kCoefficients] = {};
    load_g(g);
    std::memcpy(s.F.s, kFValues.s, sizeof s.F.s);
    CRYPTO_NAMESPACE(dft765_forward)(s.G.s, g, kP);
    std::memset(s.f, 0, sizeof s.f);
    s.f[0] = 1;
    std::memcpy(s.g, g, sizeof s.g);
  }
  int delta = 1;
  for (int j = 1; j < kJumps; ++j) {
    delta = full_jump(delta, s.f, s.g, s.record);
    after_jump(s, j);
  }
  delta = last_jump(delta, s.f, s.g, s.record);
  const int32_t f_final0 = s.record[jump_entry(kF)];
  alignas(32) int16_t v[kCoefficients];
  after_last_jump(s, v);

  // v of the whole matrix, centred.  Divided by f's constant term: the gcd
  // when the input is invertible.
  const int32_t scale = scalar_inverse(wide::wide_reduce(f_final0));
  reverse_and_scale(out, v, scale);
  keep(s.V.s, scale);
  return result_of(delta);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(rq_recip3)(int16_t *out, const int8_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed_times3(g, in); }, [](const int16_t *, int32_t) {});
}

extern "C" int CRYPTO_NAMESPACE(rq_recip3_values)(int16_t *out, int16_t *values, int16_t *scale, const int8_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed_times3(g, in); },
                    [values, scale](const int16_t *v, int32_t s) {
                      std::memcpy(values, v, sizeof(int16_t) * kSpectrum);
                      *scale = int16_t(s);
                    });
}

extern "C" int CRYPTO_NAMESPACE(rq_recip)(int16_t *out, const int16_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed(g, in); }, [](const int16_t *, int32_t) {});
}
