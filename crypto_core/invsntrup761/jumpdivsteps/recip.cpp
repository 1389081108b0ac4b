// rq_recip3: the reciprocal of 3*in in Rq = Z/4591[x]/(x^761 - x - 1) by
// 1521 division steps, in constant time.
//
// The steps run on the reversed pair f = 1 - x^760 - x^761, g = 3*in
// reversed, in six jumps (five of 256 steps, one of 241).  A jump sees only
// the lowest 256 coefficients of f and g and returns the matrix of its steps;
// the driver applies it to the rest of f and g through prepared transform
// sets, and composes only what the result needs: the entry v of the whole
// matrix, whose reversal divided by f's last constant term is the
// reciprocal.  That v has degree at most 761 (the cofactor of g has degree
// below 761, times x), so it is known from its residue modulo x^768 - 1, and
// every composition may be made in Z/4591[x]/(x^768 - 1), where a 768-point
// set multiplies any two elements: the right column of jumps 1-4, built one
// jump at a time, the top row of jumps 5-6 (an exact product in 512-point
// sets), and v as the product of the two.
//
// The updates: after jumps 1 and 2, one product of the whole pair modulo
// x^768 - 1 (exact, as update_cyclic explains; jump 1 multiplies only g, its
// f being known); after jumps 3 and 4, one 768-point chunk; after jump 5,
// one 512-point chunk of what the last jump reads.
//
// A record's top row is stored modulo x^256 - 1: slot 0 of u or v holds its
// x^256 term.  u = x^256 (and v = 0) when the jump made no exchange; v =
// x^256 (and u = 0) when it exchanged at its first step only.  The driver
// takes these terms out as all-ones/all-zero masks before u and v are
// transformed and adds the shifted other factor back after each product
// that had them, in the updates and in every composition.  Two such jumps
// in a row make the right column's v = x^512 exactly, beyond the 512 slots
// of the composed entry: a mask carries it into the next composition, and
// a third makes x^768 = 1 in the ring of the compositions.  The masks, like
// the final delta, are never a branch or an index.
//
// Stack: the sets that outlive a jump (jump 1's column, jump 5's matrix)
// sit in the driver's frame; those of one step only in the frame of that
// step's function, which has returned before the next jump runs.
#include "recip.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/barrett4591.h"
#include "common/ct_mask.h"
#include "common/modular.h"
#include "common/vector16.h"
#include "jumps.h"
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
// the end of the last chunk an update reads; g receives the final product's
// 768 slots.
constexpr int kFg = 768;

// A record: u, v, q, r, then f and g after the jump.
enum Entry { kU = 0, kV = 1, kQe = 2, kR = 3, kF = 4, kG = 5 };
constexpr int kRecord = 6 * kN;
constexpr int entry(Entry e) { return e * kN; }

// Range of the old coefficients an update must process: below
// min(762, 257 + divsteps still to come).
constexpr int update_length(int remaining) { return remaining + 257 < 762 ? remaining + 257 : 762; }
static_assert(update_length(kSteps - 3 * kN) == 762 && update_length(kSteps - 4 * kN) == 754 &&
              update_length(kSteps - 5 * kN) == 498);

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
// record's entries, the carries).
static_assert(kHalf + modular::kBarrett4591Range <= kCentreInput);

// Montgomery product modulo q with a constant and its companion.
[[gnu::always_inline]] inline i16x16 montmul_q(i16x16 a, int16_t z, int16_t zc) {
  return sntrup::montmul(a, broadcast16(z), broadcast16(zc), vq());
}

// The transform sets of one size, with the operations of the product layer.
// Set512 holds one operand of up to 256 coefficients; Set768 one of up to 256,
// 512 or 768; a chunk of f or g is kChunk coefficients, a product kSlots.
// finale overwrites its set.
struct Set512 {
  static constexpr int kSize = 3 * 512, kChunk = 256, kSlots = 512;
  static void prepare_entry(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(s, a); }
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(s, a); }
  static void mul2_add(int16_t *o, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d) {
    CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(o, a, b, c, d);
  }
  static void mul_matrix(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v, const int16_t *q,
                         const int16_t *r) {
    CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(a, b, u, v, q, r);
  }
  static void finale(int16_t *o, int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(o, s); }
};
struct Set768 {
  static constexpr int kSize = 3 * 768, kChunk = 512, kSlots = 768;
  static void prepare_entry(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(s, a); }
  static void prepare_chunk(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(s, a); }
  static void mul2_add(int16_t *o, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d) {
    CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(o, a, b, c, d);
  }
  static void prepare_full(int16_t *s, const int16_t *a) { CRYPTO_NAMESPACE(polymul_ntt768_768_prepare)(s, a); }
  static void mul_matrix(int16_t *a, int16_t *b, const int16_t *u, const int16_t *v, const int16_t *q,
                         const int16_t *r) {
    CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(a, b, u, v, q, r);
  }
  static void finale(int16_t *o, int16_t *s) { CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(o, s); }
};

// A jump's matrix as prepared sets, in the caller's memory.
struct Sets {
  int16_t *u, *v, *q, *r;
};

// The x^256 terms of a record's u and v as masks.
struct Wrap {
  int16_t u, v;
};
// The x^256 terms of a record's u and v as masks, cleared in the record
// (slot 0 of u or v holds 1, the x^256 term, or 0: the entry has no
// constant term).
Wrap take_wrap(int16_t *record) {
  const Wrap wrap{sntrup::mask_equal(record[entry(kU)], 1), sntrup::mask_equal(record[entry(kV)], 1)};
  record[entry(kU)] = 0;
  record[entry(kV)] = 0;
  return wrap;
}

// The four entries of a record prepared, its x^256 terms taken out first.
template <class S>
Wrap prepare_record(const Sets &sets, int16_t *record) {
  const Wrap wrap = take_wrap(record);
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

// The update with the sets of one size (see recip.h), with two sets of
// scratch: each chunk pair is prepared, multiplied by the matrix in one
// pass and brought back in place, its first kSlots values the products.
template <class S>
void update_fg(int16_t *f, int16_t *g, int len, const int16_t *record, const int16_t *U, const int16_t *V,
               int16_t wrap_u, int16_t wrap_v, const int16_t *Q, const int16_t *R, int16_t *scratch) {
  // A chunk times an entry fills the product's slots: the finale's first
  // kSlots values are the whole product, read by finish_chunk.
  static_assert(S::kChunk + kN == S::kSlots);
  int16_t *const fs = scratch, *const gs = scratch + S::kSize;
  alignas(32) int16_t carry_f[kN], carry_g[kN];
  const i16x16 zero = broadcast16(0);
  std::memcpy(carry_f, record + entry(kF), sizeof carry_f);
  std::memcpy(carry_g, record + entry(kG), sizeof carry_g);
  int i = kN;
  for (; i < len; i += S::kChunk) {  // len is public: a fixed number of chunks
    S::prepare_chunk(fs, f + i);
    S::prepare_chunk(gs, g + i);
    S::mul_matrix(fs, gs, U, V, Q, R);
    S::finale(fs, fs);
    S::finale(gs, gs);
    // The chunks are still intact: the stores below go to f[i - 256 ...],
    // which this and later chunks no longer read.
    finish_chunk<S>(f + i - kN, fs, carry_f, f + i, g + i, broadcast16(wrap_u), broadcast16(wrap_v));
    finish_chunk<S>(g + i - kN, gs, carry_g, f + i, g + i, zero, zero);
  }
  std::memcpy(f + i - kN, carry_f, sizeof carry_f);
  std::memcpy(g + i - kN, carry_g, sizeof carry_g);
}

// The exported form, with scratch of its own.
template <class S>
[[gnu::noinline]] void update_fg_alone(int16_t *f, int16_t *g, int len, const int16_t *record, const int16_t *U,
                                       const int16_t *V, int16_t wrap_u, int16_t wrap_v, const int16_t *Q,
                                       const int16_t *R) {
  alignas(32) int16_t scratch[2 * S::kSize];
  update_fg<S>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R, scratch);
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

// The driver's state between the steps: the pair, the current record, and
// what outlives a jump.  column: v_1, r_1 (jump 1's column, raw), then v and
// r of jumps 1-3 (768 each), then the top row u, v of jumps 5-6 (512 each);
// composed: the right column of jumps 1-2, then of jumps 1-4 modulo x^768 -
// 1 (768 each).  kept: the 768-point sets of v_1 and r_1, later the
// 512-point sets of jump 5's matrix.
constexpr int k512 = Set512::kSize, k768 = Set768::kSize;
struct State {
  alignas(32) int16_t f[kFg], g[kFg], record[kRecord], column[2 * kFg], composed[2 * kFg];
  alignas(32) int16_t kept[4 * k512];
  Wrap wrap1, wrap2, wrap3, wrap4, wrap5;
  int16_t v12_is_x512;
  Sets kept_sets() { return {kept, kept + k512, kept + 2 * k512, kept + 3 * k512}; }
};
static_assert(2 * k768 <= 4 * k512);

// to[k] = centre(to[k] + sign x[k]) for k < n (n a multiple of 16), any
// alignment.  in: to centred, |x| <= 2881; out centred.
template <int sign>
void add_signed(int16_t *to, const int16_t *x, int n) {
  for (int k = 0; k < n; k += 16) {
    const i16x16 t = load16(to + k), y = load16(x + k);
    store16(to + k, centre(sign > 0 ? t + y : t - y));
  }
}

// to = x^-256 t modulo x^768 - 1 (to[k] = t[(k + 256) mod 768]), plus the
// masked x and y: f after a jump from the product of its row with the old
// pair, and the old f and g times the row's x^256 terms.  in: t, x, y
// centred (or, for x and y, |.| <= 384); out centred.
void rotate_down_adding(int16_t *to, const int16_t *t, const int16_t *x, int16_t mask_x, const int16_t *y,
                        int16_t mask_y) {
  const i16x16 mx = broadcast16(mask_x), my = broadcast16(mask_y);
  for (int k = 0; k < kFg; k += 16) {
    const int from = k < 2 * kN ? k + kN : k - 2 * kN;
    const i16x16 sum = centre(load16(t + from) + (load16(x + k) & mx));
    store16(to + k, centre(sum + (load16(y + k) & my)));
  }
}

// f, g <- x^-256 (u f + v g), x^-256 (q f + r g) through products modulo
// x^768 - 1.  They lose nothing: both sums are x^256 times the pair after
// the jump, whose degrees are at most 761 and 760, so the x^768 that wraps
// meets only the 256 low coefficients, all 0.  m: the matrix's 768-point
// sets (u, v without their x^256 terms, given by w); scratch: two sets.
// f and g must hold the whole pair (zeros up to 768).
void update_cyclic(State &s, const Sets &m, Wrap w, int16_t *scratch) {
  int16_t *const a = scratch, *const b = scratch + k768;
  Set768::prepare_full(a, s.f);
  Set768::prepare_full(b, s.g);
  Set768::mul_matrix(a, b, m.u, m.v, m.q, m.r);
  Set768::finale(a, a);
  Set768::finale(b, b);
  rotate_down_adding(s.f, a, s.f, w.u, s.g, w.v);  // reads f[k], g[k] before f[k] is stored
  rotate_down_adding(s.g, b, s.g, 0, s.g, 0);
}

// Jump 1, on the known f = 1 - x^760 - x^761: only the products with g go
// through the sets (of v_1 and r_1, which the right column keeps); those
// with f are shifted copies of u_1 and q_1.  Modulo x^768 - 1, x^-256 u f =
// x^512 u - x^504 u - x^505 u, u = u' + w x^256 giving w (x^768 = 1) - w
// x^760 - w x^761.  The column (v_1, r_1) is copied.
[[gnu::noinline]] void after_jump1(State &s) {
  alignas(32) int16_t area[2 * k768];
  const Wrap w = s.wrap1 = take_wrap(s.record);
  int16_t *const v1 = s.kept, *const r1 = s.kept + k768;
  Set768::prepare_entry(v1, s.record + entry(kV));
  Set768::prepare_entry(r1, s.record + entry(kR));
  std::memcpy(s.column, s.record + entry(kV), kN * sizeof(int16_t));
  std::memcpy(s.column + kN, s.record + entry(kR), kN * sizeof(int16_t));
  int16_t *const a = area, *const b = area + k768;
  Set768::prepare_full(b, s.g);
  CRYPTO_NAMESPACE(polymul_ntt768_mul)(a, b, v1);
  CRYPTO_NAMESPACE(polymul_ntt768_mul)(b, b, r1);
  Set768::finale(a, a);
  Set768::finale(b, b);
  // f: v_1 g, its x^256 term w_v g, and the shifted u_1 (f itself is no longer read).
  rotate_down_adding(s.f, a, s.g, w.v, s.g, 0);
  const auto add_times_f = [](int16_t *to, const int16_t *x) {
    add_signed<+1>(to + 2 * kN, x, kN);  // x^512
    add_signed<-1>(to + 2 * kN - 8, x, kN);  // x^504
    add_signed<-1>(to + 2 * kN - 7, x, kN);  // x^505
  };
  add_times_f(s.f, s.record + entry(kU));
  // The x^256 term of u_1 (w_u, a mask: 1 where set); the two blocks it
  // touches centred again.
  const int16_t one_u = int16_t(w.u & 1);
  s.f[0] = int16_t(s.f[0] + one_u);
  s.f[kP - 1] = int16_t(s.f[kP - 1] - one_u);
  s.f[kP] = int16_t(s.f[kP] - one_u);
  store16(s.f, centre(load16(s.f)));
  store16(s.f + kFg - 16, centre(load16(s.f + kFg - 16)));
  // g: r_1 g and the shifted q_1 (no x^256 term).
  rotate_down_adding(s.g, b, s.g, 0, s.g, 0);
  add_times_f(s.g, s.record + entry(kQe));
}

// Jump 2: the right column of jumps 1-2 (u_2 v_1 + v_2 r_1, q_2 v_1 + r_2
// r_1, exact, of 512 slots), then f and g updated with the kept area, free
// once the column is out of its sets.
[[gnu::noinline]] void after_jump2(State &s) {
  alignas(32) int16_t area[4 * k768];
  const Sets m{area, area + k768, area + 2 * k768, area + 3 * k768};
  const Wrap w = s.wrap2 = prepare_record<Set768>(m, s.record);
  int16_t *const V1 = s.kept, *const R1 = s.kept + k768;
  Set768::mul_matrix(V1, R1, m.u, m.v, m.q, m.r);
  int16_t *const v12 = s.composed, *const r12 = s.composed + kFg;
  Set768::finale(v12, V1);
  Set768::finale(r12, R1);
  // The x^256 terms the sets left out; V12 = x^512 exactly when u_2 = v_1 = x^256.
  const int16_t *const v1 = s.column, *const r1 = s.column + kN;
  add_masked(v12 + kN, v1, w.u, kN);                           // u_2 x^256 v_1
  add_masked(v12 + kN, s.record + entry(kU), s.wrap1.v, kN);   // v_1 x^256 u_2
  add_masked(v12 + kN, r1, w.v, kN);                           // v_2 x^256 r_1
  add_masked(r12 + kN, s.record + entry(kQe), s.wrap1.v, kN);  // v_1 x^256 q_2
  s.v12_is_x512 = int16_t(w.u & s.wrap1.v);
  update_cyclic(s, m, w, s.kept);
}

// Jumps 3 and 4: the 768-point sets of the matrix (u and v in the kept
// area, free until jump 5) and the update.  Returns the matrix; area holds
// 4 sets: q, r, then two of scratch.
Sets update768(State &s, int jump, Wrap &w, int16_t *area) {
  const Sets m{s.kept, s.kept + k768, area, area + k768};
  w = prepare_record<Set768>(m, s.record);
  update_fg<Set768>(s.f, s.g, update_length(kSteps - jump * kN), s.record, m.u, m.v, w.u, w.v, m.q, m.r,
                    area + 2 * k768);
  return m;
}

// (out_v, out_r) = the jump's matrix times (v, r): both prepared by `prepare`
// into the two sets at scratch, multiplied in one matrix pass and brought
// back in place.
template <auto prepare>
[[gnu::always_inline]] inline void column_product(int16_t *out_v, int16_t *out_r, const int16_t *v, const int16_t *r,
                                                  const Sets &m, int16_t *scratch) {
  int16_t *const a = scratch, *const b = scratch + k768;
  prepare(a, v);
  prepare(b, r);
  Set768::mul_matrix(a, b, m.u, m.v, m.q, m.r);
  Set768::finale(out_v, a);
  Set768::finale(out_r, b);
}

// Jump 3: the right column of jumps 1-3 (768 slots: u_3 V12 + v_3 R12 has
// degree at most 767 but for x^256 x^512, kept in slot 0 as x^768 = 1).
[[gnu::noinline]] void after_jump3(State &s) {
  alignas(32) int16_t area[4 * k768];
  const Sets m = update768(s, 3, s.wrap3, area);
  const Wrap w = s.wrap3;
  const int16_t *const v12 = s.composed, *const r12 = s.composed + kFg;
  int16_t *const v123 = s.column, *const r123 = s.column + kFg;
  column_product<Set768::prepare_chunk>(v123, r123, v12, r12, m, area + 2 * k768);
  add_masked(v123 + kN, v12, w.u, 2 * kN);                              // u_3 x^256 V12
  add_masked(v123 + kN, r12, w.v, 2 * kN);                              // v_3 x^256 R12
  add_masked(v123 + 2 * kN, s.record + entry(kU), s.v12_is_x512, kN);   // V12 x^512 u_3
  add_masked(r123 + 2 * kN, s.record + entry(kQe), s.v12_is_x512, kN);  // V12 x^512 q_3
  // Slot 0 of the product is 0 (neither factor of a product has a constant term).
  v123[0] = int16_t(v123[0] + (s.v12_is_x512 & w.u & 1));  // x^512 x^256
}

// to += x^256 x modulo x^768 - 1, where mask is set.  in: to centred, x
// centred; out centred.
void add_masked_rotated(int16_t *to, const int16_t *x, int16_t mask) {
  add_masked(to + kN, x, mask, 2 * kN);
  add_masked(to, x + 2 * kN, mask, kN);
}

// Jump 4: the right column of jumps 1-4 modulo x^768 - 1, from that of
// 1-3 (768 coefficients, centred) and jump 4's sets.
[[gnu::noinline]] void after_jump4(State &s) {
  alignas(32) int16_t area[4 * k768];
  const Sets m = update768(s, 4, s.wrap4, area);
  const int16_t *const v123 = s.column, *const r123 = s.column + kFg;
  int16_t *const v14 = s.composed, *const r14 = s.composed + kFg;
  column_product<Set768::prepare_full>(v14, r14, v123, r123, m, area + 2 * k768);
  add_masked_rotated(v14, v123, s.wrap4.u);  // u_4 x^256 v123
  add_masked_rotated(v14, r123, s.wrap4.v);  // v_4 x^256 r123
}

// Jump 5's matrix into the kept sets, f and g updated (one chunk).
[[gnu::noinline]] void after_jump5(State &s) {
  alignas(32) int16_t scratch[2 * k512];
  const Sets m = s.kept_sets();
  s.wrap5 = prepare_record<Set512>(m, s.record);
  update_fg<Set512>(s.f, s.g, update_length(kSteps - 5 * kN), s.record, m.u, m.v, s.wrap5.u, s.wrap5.v, m.q, m.r,
                    scratch);
}

// The last jump (241 steps, entries of degree <= 241, no x^256 term): the
// top row of jumps 5-6, an exact product of 512 slots, then v of the whole
// matrix modulo x^768 - 1 into g: (u56, v56) times the column of 1-4.
[[gnu::noinline]] void after_jump6(State &s) {
  alignas(32) int16_t area[2 * k768];
  const Sets m5 = s.kept_sets();
  int16_t *const u6 = area, *const v6 = area + k512;
  Set512::prepare_entry(u6, s.record + entry(kU));
  Set512::prepare_entry(v6, s.record + entry(kV));
  Set512::mul_matrix(u6, v6, m5.u, m5.q, m5.v, m5.r);  // the row (u_6, v_6) times jump 5's matrix
  int16_t *const u56 = s.column, *const v56 = s.column + 512;
  Set512::finale(u56, u6);
  Set512::finale(v56, v6);
  add_masked(u56 + kN, s.record + entry(kU), s.wrap5.u, kN);  // u_6 u_5 x^256
  add_masked(v56 + kN, s.record + entry(kU), s.wrap5.v, kN);  // u_6 v_5 x^256
  // Jump 5's sets are done with: the four sets of the last product take the
  // kept area and this one.
  int16_t *const U = s.kept, *const V = s.kept + k768, *const A = area, *const B = area + k768;
  Set768::prepare_chunk(U, u56);
  Set768::prepare_chunk(V, v56);
  Set768::prepare_full(A, s.composed);
  Set768::prepare_full(B, s.composed + kFg);
  Set768::mul2_add(U, U, A, V, B);
  Set768::finale(s.g, U);
}

}  // namespace

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt512)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg_alone<Set512>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
}

extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt768)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R) {
  update_fg_alone<Set768>(f, g, len, record, U, V, wrap_u, wrap_v, Q, R);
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
  State s;
  // f = 1 - x^760 - x^761 (x^761 - x - 1 reversed), g = the input reversed.
  std::memset(s.f, 0, sizeof s.f);
  std::memset(s.g, 0, sizeof s.g);
  s.f[0] = 1;
  s.f[kP - 1] = s.f[kP] = -1;
  load_g(s.g);
  int delta = 1;

  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, s.f, s.g, s.record);
  after_jump1(s);
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, s.f, s.g, s.record);
  after_jump2(s);
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, s.f, s.g, s.record);
  after_jump3(s);
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, s.f, s.g, s.record);
  after_jump4(s);
  delta = CRYPTO_NAMESPACE(jump256divsteps)(delta, s.f, s.g, s.record);
  after_jump5(s);
  delta = CRYPTO_NAMESPACE(jump256xdivsteps)(delta, s.f, s.g, s.record, kLastJump);
  const int32_t f_final0 = s.record[entry(kF)];
  after_jump6(s);

  // g: v of the whole matrix, centred.  Divided by f's constant term: the
  // gcd when the input is invertible.
  reverse_and_scale(out, s.g, scalar_inverse(wide::wide_reduce(f_final0)));
  return result_of(delta);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACE(rq_recip3)(int16_t *out, const int8_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed_times3(g, in); });
}

extern "C" int CRYPTO_NAMESPACE(rq_recip)(int16_t *out, const int16_t *in) {
  return reciprocal(out, [in](int16_t *g) { load_reversed(g, in); });
}
