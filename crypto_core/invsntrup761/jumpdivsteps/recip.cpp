// rq_recip3: the reciprocal of 3*in in Rq = Z/4591[x]/(x^761 - x - 1) by
// 1521 division steps, in constant time.
//
// The steps run on the reversed pair f = 1 - x^760 - x^761, g = 3*in
// reversed, in six jumps (five of 256 steps, one of 241).  A jump sees only
// the lowest 256 coefficients of f and g and returns the matrix of its steps;
// the driver applies it to the rest of f and g and multiplies the matrices
// together, both through prepared transform sets, so that every matrix entry
// is transformed once.  Only what the result needs is composed: the right
// column of the first three jumps and the top row of the last three; their
// product is the entry v of the whole matrix, whose reversal divided by
// f's last constant term is the reciprocal.
//
// A record's top row is stored modulo x^256 - 1: slot 0 of u or v holds its
// x^256 term.  u = x^256 (and v = 0) when the jump made no exchange; v =
// x^256 (and u = 0) when it exchanged at its first step only.  The driver
// takes these terms out as all-ones/all-zero masks before u and v are
// transformed and adds the shifted other factor back after each product
// that had them, in the updates and in every composition.  Two such jumps
// in a row make the right column's v = x^512 exactly, beyond the 512 slots
// of the composed entry: a mask carries it into the next composition.  The
// masks, like the final delta, are never a branch or an index.
#include "recip.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/barrett4591.h"
#include "common/ct_mask.h"
#include "common/modular.h"
#include "common/vector16.h"
#include "jumps.h"
#include "mult768.h"
#include "polymul.h"
#include "wide_reduce.h"

namespace {

using sntrup::broadcast16;
using sntrup::i16x16;
using sntrup::load16;
using sntrup::store16;
namespace modular = sntrup::modular;
namespace wide = sntrup::invsntrup761;

constexpr int kP = 761;
constexpr int kQ = wide::kQ;
constexpr int kHalf = (kQ - 1) / 2;  // 2295: the centred range
constexpr int kN = 256;              // divsteps of a full jump, coefficients of a record entry
constexpr int kSteps = 2 * kP - 1;   // 1521
constexpr int kLastJump = kSteps - 5 * kN;
static_assert(kLastJump == 241);

// The work arrays: f holds 762 coefficients (761 for g) and zeros up to 768,
// the end of the last chunk an update reads; g receives the 1536 slots of the
// final product.
constexpr int kFg = 768;
constexpr int kProduct = 1536;

// A record: u, v, q, r, then f and g after the jump.
enum Entry { kU = 0, kV = 1, kQe = 2, kR = 3, kF = 4, kG = 5 };
constexpr int kRecord = 6 * kN;
constexpr int entry(Entry e) { return e * kN; }

// Range of the old coefficients an update must process: below
// min(762, 257 + divsteps still to come).
constexpr int update_length(int remaining) { return remaining + 257 < 762 ? remaining + 257 : 762; }
static_assert(update_length(kSteps - 3 * kN) == 762 && update_length(kSteps - 4 * kN) == 754 &&
              update_length(kSteps - 5 * kN) == 498);

// Montgomery constant of the product's scale: mont(x, 2721) = 64x, companion -913.
constexpr int16_t kTimes64 = 2721, kTimes64c = -913;
static_assert(modular::reduce(int64_t{kTimes64} * modular::inverse(65536, kQ), kQ) == 64);
static_assert(kTimes64c == modular::companion(kTimes64, kQ));

// 2^16 modulo q: the Montgomery form of the scalar reciprocal.
constexpr int32_t kRmodQ = 65536 % kQ;
static_assert(kRmodQ == 1262);

[[gnu::always_inline]] inline i16x16 vq() { return broadcast16(int16_t(kQ)); }

// centre: x - q*sign(x) when |x| > 2295.  in: |x| <= 6886, out: |x| <= 2295.
[[gnu::always_inline]] inline i16x16 centre(i16x16 x) {
  const i16x16 half = broadcast16(kHalf);
  x = x - (sntrup::mask_negative(half - x) & vq());
  return x + (sntrup::mask_negative(x + half) & vq());
}

// The input range of centre, checked on its scalar form (the same two
// conditional steps): every |x| <= kCentreInput lands centred and congruent.
constexpr int kCentreInput = kQ + kHalf;
constexpr bool centre_covers(int bound) {
  for (int x = -bound; x <= bound; ++x) {
    int r = x > kHalf ? x - kQ : x;
    r = r < -kHalf ? r + kQ : r;
    if (r < -kHalf || r > kHalf || (x - r) % kQ != 0) return false;
  }
  return true;
}
static_assert(kCentreInput == 6886 && centre_covers(kCentreInput));
// The sums centre is given below: a centred value plus a Barrett-7 value (a
// record's entries, the carries), and the scaling by 64 of a Barrett-7 value.
static_assert(kHalf + modular::kBarrett4591Range <= kCentreInput);
static_assert(modular::montgomery_bound(modular::kBarrett4591Range, kTimes64, kQ) <= kCentreInput);

// Montgomery product modulo q with a constant and its companion.
[[gnu::always_inline]] inline i16x16 montmul_q(i16x16 a, int16_t z, int16_t zc) {
  return sntrup::montmul(a, broadcast16(z), broadcast16(zc), vq());
}

// The transform sets of one size, with the operations of the product layer.
// Set512 holds one operand of up to 256 coefficients; Set768 one of up to 256
// or 512; a chunk of f or g is kChunk coefficients, a product kSlots.
struct Set512 {
  static constexpr int kSize = 3 * 512, kChunk = 256, kSlots = 512;
  static void prepare_entry(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(s, a); }
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(s, a); }
  static void mul2_add(int16_t *o, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d) {
    CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(o, a, b, c, d);
  }
  static void finale(int16_t *o, const int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt512_finale)(o, s); }
};
struct Set768 {
  static constexpr int kSize = 3 * 768, kChunk = 512, kSlots = 768;
  static void prepare_entry(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(s, a); }
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(s, a); }
  static void mul2_add(int16_t *o, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d) {
    CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(o, a, b, c, d);
  }
  static void finale(int16_t *o, const int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt768_finale)(o, s); }
};

// out = finale(a*b + c*d) for prepared sets, with one set of scratch: the
// sum of the two pointwise products is formed and centred in one pass.
// out: kSlots coefficients, centred.
template <class S>
void row_times_column(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d,
                      int16_t *work) {
  S::mul2_add(work, a, b, c, d);
  S::finale(out, work);
}

// The prepared sets of a record's u, v, q, r.
template <class S>
struct EntrySets {
  alignas(32) int16_t u[S::kSize], v[S::kSize], q[S::kSize], r[S::kSize];
};

// The x^256 terms of a record's u and v as masks, cleared in the record, and
// the four entries prepared.
struct Wrap {
  int16_t u, v;
};
template <class S>
Wrap prepare_record(EntrySets<S> &sets, int16_t *record) {
  // Slot 0 of u or v holds 1 (the x^256 term) or 0 (the entry has no constant term).
  const Wrap wrap{sntrup::mask_equal(record[entry(kU)], 1), sntrup::mask_equal(record[entry(kV)], 1)};
  record[entry(kU)] = 0;
  record[entry(kV)] = 0;
  S::prepare_entry(sets.u, record + entry(kU));
  S::prepare_entry(sets.v, record + entry(kV));
  S::prepare_entry(sets.q, record + entry(kQe));
  S::prepare_entry(sets.r, record + entry(kR));
  return wrap;
}

// to[k] = centre(to[k] + (x[k] & mask)) for k < n (n a multiple of 16):
// the product by an x^256 term that the transforms did not see.
// in: |to| <= 2295 (centred), |x| <= 2881 (a record's Barrett-7 values, or
// centred); the sum stays within 6886.  out: centred.
void add_masked(int16_t *to, const int16_t *x, int16_t mask, int n) {
  const i16x16 m = broadcast16(mask);
  for (int k = 0; k < n; k += 16) store16(to + k, centre(load16(to + k) + (load16(x + k) & m)));
}

// The update of one of f, g: the products of its chunk by a row of the
// matrix, the wrapped term, the carry.  t holds kSlots coefficients of the
// row's product with the chunk; f_chunk and g_chunk are the old chunks.
template <class S>
void finish_chunk(int16_t *dest, int16_t *t, int16_t *carry, const int16_t *f_chunk, const int16_t *g_chunk,
                  i16x16 wrap_f, i16x16 wrap_g) {
  for (int k = 0; k < S::kChunk; k += 16) {
    // in: |t|, |chunk| <= 2295 (centred), at most one of the masks set: out centred.
    const i16x16 wrapped = (load16(f_chunk + k) & wrap_f) + (load16(g_chunk + k) & wrap_g);
    store16(t + kN + k, centre(load16(t + kN + k) + wrapped));
  }
  // The carry is the record's f or g (|.| <= 2881) or centred: the sum stays within 6886.
  for (int k = 0; k < kN; k += 16) store16(t + k, centre(load16(t + k) + load16(carry + k)));
  std::memcpy(dest, t, S::kChunk * sizeof(int16_t));
  std::memcpy(carry, t + S::kChunk, kN * sizeof(int16_t));
}

// The update with the sets of one size; see recip.h.  Not inlined into the
// driver, so that its chunk sets take stack only while it runs.
template <class S>
[[gnu::noinline]] void update_fg(int16_t *f, int16_t *g, int len, const int16_t *record, const int16_t *U,
                                 const int16_t *V, int16_t wrap_u, int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  alignas(32) int16_t fs[S::kSize], gs[S::kSize], work[S::kSize];
  alignas(32) int16_t tf[S::kSlots], tg[S::kSlots], carry_f[kN], carry_g[kN];
  const i16x16 zero = broadcast16(0);
  std::memcpy(carry_f, record + entry(kF), sizeof carry_f);
  std::memcpy(carry_g, record + entry(kG), sizeof carry_g);
  int i = kN;
  for (; i < len; i += S::kChunk) {  // len is public: a fixed number of chunks
    S::prepare_chunk(fs, f + i);
    S::prepare_chunk(gs, g + i);
    row_times_column<S>(tf, fs, U, gs, V, work);
    row_times_column<S>(tg, fs, Q, gs, R, work);
    // The chunks are still intact: the stores below go to f[i - 256 ...],
    // which this and later chunks no longer read.
    finish_chunk<S>(f + i - kN, tf, carry_f, f + i, g + i, broadcast16(wrap_u), broadcast16(wrap_v));
    finish_chunk<S>(g + i - kN, tg, carry_g, f + i, g + i, zero, zero);
  }
  std::memcpy(f + i - kN, carry_f, sizeof carry_f);
  std::memcpy(g + i - kN, carry_g, sizeof carry_g);
}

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
  const __m256i reverse = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,  //
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  const auto block = [&](int j) {
    // out[j..j+15] = v[761-j .. 746-j]: the 16 at v + 746 - j reversed.
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(v + kP - 15 - j));
    x = _mm256_shuffle_epi8(_mm256_permute2x128_si256(x, x, 0x01), reverse);
    store16(out + j, centre(montmul_q(i16x16{x}, sm, smc)));
  };
  for (int j = 0; j + 16 <= kP; j += 16) block(j);
  block(kP - 16);
}

// -1 when the low 16 bits of delta are nonzero, else 0, without a branch.
int result_of(int delta) {
  const uint32_t d = sntrup::value_barrier(uint32_t(delta) & 0xFFFF);
  return -int((d + 0xFFFF) >> 16);
}

}  // namespace

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt512)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg<Set512>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
}

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt768)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg<Set768>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
}

namespace {

// g[k] = in[760 - k] for k < 761: an element of Rq reversed.
void load_reversed(int16_t *g, const int16_t *in) {
  for (int k = 0; k < kP; ++k) g[k] = in[kP - 1 - k];
}

// The reciprocal of the element that load_g(g) writes reversed into the
// cleared g (761 centred coefficients): out as rq_recip3's.
template <class LoadG>
int reciprocal(int16_t *out, LoadG load_g) {
  alignas(32) int16_t f[kFg], g[kProduct];
  alignas(32) int16_t first[kRecord], record[kRecord];  // jump 1's record (v_1 is used last); the current one
  // Prepared entries: of jumps 1 and 5; of jumps 2 and 3, 4 (one at a time).
  EntrySets<Set512> sets_a;
  union {
    EntrySets<Set512> sets512;
    EntrySets<Set768> sets768;
  } sets_b;
  alignas(32) int16_t work[Set768::kSize], wide0[Set768::kSize], wide1[Set768::kSize];
  // The composed entries: right column of jumps 1-2 and 1-3, top row of 5-6 and 4-6.
  alignas(32) int16_t v12[512], r12[512], v123[768], r123[768], u56[512], v56[512], u456[768], v456[768];
  const auto update512 = [&](int len, const int16_t *rec, const EntrySets<Set512> &s, Wrap w) {
    CRYPTO_NAMESPACE(update256_fg_ntt512)(f, g, len, rec, s.u, s.v, w.u, w.v, s.q, s.r);
  };
  const auto update768 = [&](int len, const int16_t *rec, const EntrySets<Set768> &s, Wrap w) {
    CRYPTO_NAMESPACE(update256_fg_ntt768)(f, g, len, rec, s.u, s.v, w.u, w.v, s.q, s.r);
  };

  // f = 1 - x^760 - x^761 (x^761 - x - 1 reversed), g = 3*in reversed.
  std::memset(f, 0, sizeof f);
  std::memset(g, 0, sizeof g);
  f[0] = 1;
  f[kP - 1] = f[kP] = -1;
  load_g(g);
  int delta = 1;

  // Jumps 1 and 2, and the right column of their product.
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, f, g, first);
  const Wrap wrap1 = prepare_record(sets_a, first);
  update512(update_length(kSteps - kN), first, sets_a, wrap1);
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, f, g, record);
  const Wrap wrap2 = prepare_record(sets_b.sets512, record);
  update512(update_length(kSteps - 2 * kN), record, sets_b.sets512, wrap2);
  row_times_column<Set512>(v12, sets_b.sets512.u, sets_a.v, sets_b.sets512.v, sets_a.r, work);
  row_times_column<Set512>(r12, sets_b.sets512.q, sets_a.v, sets_b.sets512.r, sets_a.r, work);
  // The x^256 terms the sets left out; V12 = x^512 exactly when u_2 = v_1 = x^256.
  add_masked(v12 + kN, first + entry(kV), wrap2.u, kN);  // u_2 x^256 v_1
  add_masked(v12 + kN, record + entry(kU), wrap1.v, kN);  // v_1 x^256 u_2
  add_masked(v12 + kN, first + entry(kR), wrap2.v, kN);  // v_2 x^256 r_1
  add_masked(r12 + kN, record + entry(kQe), wrap1.v, kN);  // v_1 x^256 q_2
  const int16_t v12_is_x512 = int16_t(wrap2.u & wrap1.v);

  // Jump 3 and the right column of jumps 1-3.
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, f, g, record);
  const Wrap wrap3 = prepare_record(sets_b.sets768, record);
  update768(update_length(kSteps - 3 * kN), record, sets_b.sets768, wrap3);
  Set768::prepare_chunk(wide0, v12);
  Set768::prepare_chunk(wide1, r12);
  row_times_column<Set768>(v123, sets_b.sets768.u, wide0, sets_b.sets768.v, wide1, work);
  row_times_column<Set768>(r123, sets_b.sets768.q, wide0, sets_b.sets768.r, wide1, work);
  add_masked(v123 + kN, v12, wrap3.u, 2 * kN);  // u_3 x^256 V12
  add_masked(v123 + kN, r12, wrap3.v, 2 * kN);  // v_3 x^256 R12
  add_masked(v123 + 2 * kN, record + entry(kU), v12_is_x512, kN);  // V12 x^512 u_3 (x^768 is not needed)
  add_masked(r123 + 2 * kN, record + entry(kQe), v12_is_x512, kN);  // V12 x^512 q_3

  // Jump 4: its sets wait for the top row of jumps 5-6.
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, f, g, record);
  const Wrap wrap4 = prepare_record(sets_b.sets768, record);
  update768(update_length(kSteps - 4 * kN), record, sets_b.sets768, wrap4);
  const EntrySets<Set768> &sets4 = sets_b.sets768;

  // Jump 5, and the last jump of 241 steps, whose entries have degree <= 241
  // (no x^256 term).
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, f, g, record);
  const Wrap wrap5 = prepare_record(sets_a, record);
  update512(update_length(kSteps - 5 * kN), record, sets_a, wrap5);
  delta = CRYPTO_NAMESPACE(jump256xdivsteps)(delta, f, g, record, kLastJump);
  const int32_t f_final0 = record[entry(kF)];

  // Top row of jumps 5-6 (u_6 and v_6 prepared in the free wide sets) and of jumps 4-6.
  Set512::prepare_entry(wide0, record + entry(kU));
  Set512::prepare_entry(wide1, record + entry(kV));
  row_times_column<Set512>(u56, wide0, sets_a.u, wide1, sets_a.q, work);
  row_times_column<Set512>(v56, wide0, sets_a.v, wide1, sets_a.r, work);
  add_masked(u56 + kN, record + entry(kU), wrap5.u, kN);  // u_6 u_5 x^256
  add_masked(v56 + kN, record + entry(kU), wrap5.v, kN);  // u_6 v_5 x^256
  Set768::prepare_chunk(wide0, u56);
  Set768::prepare_chunk(wide1, v56);
  row_times_column<Set768>(u456, wide0, sets4.u, wide1, sets4.q, work);
  row_times_column<Set768>(v456, wide0, sets4.v, wide1, sets4.r, work);
  add_masked(u456 + kN, u56, wrap4.u, 2 * kN);  // U56 u_4 x^256
  add_masked(v456 + kN, u56, wrap4.v, 2 * kN);  // U56 v_4 x^256

  // v of the whole matrix, 64^-1 times; then times 64.  in: |g| <= 2881
  // (Barrett-7), out: within 2881*2721/2^16 + 2296 < 6886, centred.
  CRYPTO_NAMESPACE(mult768_over64_2)(g, u456, v123, v456, r123);
  for (int k = 0; k < kFg; k += 16) store16(g + k, centre(montmul_q(load16(g + k), kTimes64, kTimes64c)));

  // Divided by f's constant term: the gcd when 3*in is invertible.
  reverse_and_scale(out, g, scalar_inverse(wide::wide_reduce(f_final0)));
  return result_of(delta);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(rq_recip3)(int16_t *out, const int8_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed_times3(g, in); });
}

extern "C" int CRYPTO_NAMESPACE(rq_recip)(int16_t *out, const int16_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed(g, in); });
}
