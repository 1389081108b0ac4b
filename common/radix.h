// The mixed-radix formats of Rq polynomials: the level plan of a format and
// the division constants of its moduli, both computed at compile time.
//
// A list of n digits R[i] < M[i] is written pair by pair: r = R[2i] +
// M[2i]*R[2i+1] < M[2i]*M[2i+1] = m; while m >= 16384 the low byte of r is
// emitted and r, m shrink by 256 (m rounded up).  The pairs become the
// digits of the next level, an odd last digit is carried up unchanged, and
// the single digit that remains is written in bytes while its modulus
// exceeds 1.  Starting from equal moduli, every level has equal moduli
// except, possibly, its last digit, so a level is described by its digit
// count, the common modulus and the modulus of the last digit.
#ifndef SNTRUP_COMMON_RADIX_H
#define SNTRUP_COMMON_RADIX_H

#include <cstdint>

#include "modular.h"  // beside this header: the suites include it by a relative path

namespace sntrup::radix {

// Moduli below this bound leave a pair's product below 2^28 and fit a digit
// in 14 bits; a pair emits bytes until its modulus is below it.
constexpr int64_t kDigitBound = 16384;

struct Emitted {
  int bytes;        // bytes a pair of product modulus m emits
  int32_t modulus;  // modulus of the digit the pair leaves
};

constexpr Emitted emit(int64_t m) {
  int bytes = 0;
  while (m >= kDigitBound) {
    m = (m + 255) / 256;
    ++bytes;
  }
  return {bytes, int32_t(m)};
}

struct Level {
  int count;             // digits of the level
  int32_t modulus;       // of digits 0..count-2
  int32_t last_modulus;  // of digit count-1
  int regular_pairs;     // pairs of two digits of the common modulus: (count-1)/2
  bool has_last_pair;    // count even: pair regular_pairs is (modulus, last_modulus)
  int pair_bytes;        // emitted by each regular pair
  int last_pair_bytes;   // emitted by the last pair (0 when there is none)
  int offset;            // first byte of the level in the encoding
  int bytes;             // bytes of the level
};

constexpr int kMaxLevels = 16;

struct Plan {
  int levels;  // level[levels-1] is the final digit (count 1)
  Level level[kMaxLevels];
  int total_bytes;
};

// The levels of n digits of modulus m.
constexpr Plan plan(int n, int32_t m) {
  Plan p{};
  int count = n, offset = 0;
  int32_t common = m, last = m;
  for (;;) {
    Level &l = p.level[p.levels++];
    l.count = count;
    l.modulus = common;
    l.last_modulus = last;
    l.offset = offset;
    if (count == 1) {
      for (int64_t left = last; left > 1; left = (left + 255) / 256) ++l.bytes;
      offset += l.bytes;
      break;
    }
    l.regular_pairs = (count - 1) / 2;
    l.has_last_pair = count % 2 == 0;
    const Emitted regular = emit(int64_t(common) * common);
    const Emitted mixed = emit(int64_t(common) * last);
    l.pair_bytes = l.regular_pairs > 0 ? regular.bytes : 0;
    l.last_pair_bytes = l.has_last_pair ? mixed.bytes : 0;
    l.bytes = l.regular_pairs * l.pair_bytes + l.last_pair_bytes;
    offset += l.bytes;
    int32_t next_last = l.has_last_pair ? mixed.modulus : last;
    common = l.regular_pairs > 0 ? regular.modulus : next_last;
    last = next_last;
    count = (count + 1) / 2;
  }
  p.total_bytes = offset;
  return p;
}

inline constexpr Plan kPlan4591 = plan(761, 4591);
inline constexpr Plan kPlan1531 = plan(761, 1531);

static_assert(kPlan4591.levels == 11 && kPlan4591.total_bytes == 1158);
static_assert(kPlan1531.levels == 11 && kPlan1531.total_bytes == 1007);
static_assert(kPlan4591.level[4].modulus == 1621 && kPlan4591.level[4].last_modulus == 11550);
static_assert(kPlan4591.level[4].last_pair_bytes == 2 && kPlan4591.level[5].offset == 1118);
static_assert(kPlan4591.level[10].last_modulus == 1608 && kPlan4591.level[10].offset == 1156);
static_assert(kPlan1531.level[3].modulus == 6400 && kPlan1531.level[3].offset == 855);
static_assert(kPlan1531.level[10].last_modulus == 3475 && kPlan1531.level[10].offset == 1005);

// Division by a modulus m = 2^s * o (o odd) in 16-bit arithmetic.
//   c1 = 2^24 mod m, centred: the remainder step takes a*256 to a small value
//        congruent to it, mulhi(a, c1) - mulhi(mullo(a, c2), m).
//   c2 = -(2^24 - c1)/m mod 2^16: makes the low halves of the two products
//        equal, so the difference of the high halves is exact.
//   inverse = o^-1 mod 2^16: an exact quotient (a multiple of m over 2^s,
//        below 2^16) is the low 16 bits of the product with it.
struct Divisor {
  int16_t m, c1, c2;
  int s;
  int16_t inverse;
};

// The low 16 bits of x as a signed 16-bit integer.
using modular::low16;

constexpr Divisor divisor(int32_t m) {
  constexpr int64_t k2to24 = int64_t(1) << 24;
  int64_t c1 = k2to24 % m;
  if (c1 > m / 2) c1 -= m;
  const int64_t j = (k2to24 - c1) / m;
  int s = 0;
  int32_t o = m;
  while (o % 2 == 0) {
    o /= 2;
    ++s;
  }
  return {int16_t(m), int16_t(c1), low16(-j), s, modular::qinv16(o)};
}

static_assert(divisor(4591).c1 == 1702 && divisor(4591).c2 == -3654 && divisor(4591).inverse == 15631);
static_assert(divisor(322).c1 == 50 && divisor(322).c2 == 13433 && divisor(322).s == 1);
static_assert(divisor(1280).c1 == 256 && divisor(1280).s == 8 && divisor(1280).inverse == -13107);
static_assert(divisor(3475).c1 == -84 && divisor(3475).c2 == -4828);

// Scalar lane arithmetic with the semantics of the 16-bit vector
// instructions, so that one step function serves both the vector levels and
// the scalar ones, and the bounds below are computed from the exact results.
struct i16x1 {
  int16_t v;
};
constexpr i16x1 operator+(i16x1 a, i16x1 b) { return {low16(a.v + b.v)}; }
constexpr i16x1 operator-(i16x1 a, i16x1 b) { return {low16(a.v - b.v)}; }
constexpr i16x1 operator&(i16x1 a, i16x1 b) { return {int16_t(a.v & b.v)}; }
constexpr i16x1 mullo(i16x1 a, i16x1 b) { return {low16(int32_t(a.v) * b.v)}; }
constexpr i16x1 mulhi(i16x1 a, i16x1 b) { return {int16_t((int32_t(a.v) * b.v) >> 16)}; }
constexpr i16x1 mulhrs(i16x1 a, i16x1 b) { return {int16_t((int32_t(a.v) * b.v + (1 << 14)) >> 15)}; }
template <int n>
constexpr i16x1 shift_right(i16x1 a) {
  return {int16_t(a.v >> n)};
}
template <int n>
constexpr i16x1 shift_left(i16x1 a) {
  return {low16(int32_t(uint16_t(a.v)) << n)};
}
constexpr i16x1 mask_negative(i16x1 a) { return shift_right<15>(a); }

// A constant in every lane of V (common/radix_lanes.h adds the vectors).
template <class V>
[[gnu::always_inline]] constexpr V splat(int16_t c) {
  return V{c};
}

// The remainder step without its corrections: a value congruent to
// a*256 + b modulo m.
template <class V>
[[gnu::always_inline]] constexpr V remainder_step(V a, V b, const Divisor &d) {
  return mulhi(a, splat<V>(d.c1)) - mulhi(mullo(a, splat<V>(d.c2)), splat<V>(d.m)) + b;
}

struct Range {
  int32_t low, high;
};

// The range of a*256 + b reduced by the remainder step, over a in
// a_range and every byte b; the whole of int32 (which no bound accepts) if
// some result in 16-bit arithmetic is not congruent to a*256 + b.
constexpr Range remainder_range(const Divisor &d, Range a_range) {
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (int32_t a = a_range.low; a <= a_range.high; ++a) {
    int32_t t = remainder_step(i16x1{int16_t(a)}, i16x1{0}, d).v;
    if ((t - a * 256) % d.m != 0) return {INT32_MIN, INT32_MAX - 255};
    if (t < low) low = t;
    if (t > high) high = t;
  }
  return {low, high + 255};
}

// What a pair decoder must do for the pair (m0, m1): the range of its
// unreduced remainder, over every upper digit below the pair's new modulus
// and every byte string.  A pair that consumed two bytes applies the step
// twice, the second time to the unreduced first result.
struct PairBounds {
  Range t;
  bool needs_high_correction;  // t may reach m0
  bool sound;                  // t in -m0..2*m0-1 and the quotient below 2*m1 < 2^15
};

constexpr PairBounds pair_bounds(int32_t m0, int32_t m1) {
  const Divisor d = divisor(m0);
  const Emitted e = emit(int64_t(m0) * m1);
  Range t{0, e.modulus - 1};
  for (int i = 0; i < e.bytes; ++i) {
    if (t.low < INT16_MIN || t.high > INT16_MAX) return {t, false, false};
    t = remainder_range(d, t);
  }
  int64_t scale = 1;
  for (int i = 0; i < e.bytes; ++i) scale *= 256;
  bool sound = t.low >= -m0 && t.high <= 2 * m0 - 1 &&
               int64_t(e.modulus) * scale <= 2 * int64_t(m0) * m1 && 2 * m1 < 32768 && d.s <= 8;
  return {t, t.high >= m0, sound};
}

// The final digit: one step from its high byte and its low byte.
constexpr PairBounds final_bounds(int32_t m) {
  const Range t = remainder_range(divisor(m), Range{0, 255});
  return {t, t.high >= m, t.low >= -m && t.high <= 2 * m - 1};
}

}  // namespace sntrup::radix

#endif
