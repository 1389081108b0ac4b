// Compile-time arithmetic modulo small primes, for the constant tables of
// the transforms: powers, inverses, centred representatives, Montgomery forms
// with radix 2^16 and their companions.
#ifndef SNTRUP_COMMON_MODULAR_H
#define SNTRUP_COMMON_MODULAR_H

#include <cstdint>

namespace sntrup::modular {

// The representative of a modulo m in 0..m-1.
constexpr int32_t reduce(int64_t a, int32_t m) {
  int64_t r = a % m;
  return int32_t(r < 0 ? r + m : r);
}

// The representative of a modulo m in -(m-1)/2..(m-1)/2 (m odd).
constexpr int32_t centred(int64_t a, int32_t m) {
  int32_t r = reduce(a, m);
  return r > (m - 1) / 2 ? r - m : r;
}

// b^e modulo m, e >= 0, by squaring.
constexpr int32_t power(int64_t b, int64_t e, int32_t m) {
  int64_t r = 1, s = reduce(b, m);
  for (; e > 0; e >>= 1) {
    if (e & 1) r = r * s % m;
    s = s * s % m;
  }
  return int32_t(r);
}

// a^-1 modulo the prime m (Fermat).
constexpr int32_t inverse(int64_t a, int32_t m) { return power(a, m - 2, m); }

// The multiplicative order of a modulo m (a coprime to m).
constexpr int32_t order(int64_t a, int32_t m) {
  int32_t k = 1;
  for (int64_t x = reduce(a, m); x != 1; x = x * reduce(a, m) % m) ++k;
  return k;
}

// The value of the low 16 bits of x read as a signed 16-bit integer.
constexpr int16_t low16(int64_t x) {
  uint16_t u = uint16_t(uint64_t(x) & 0xffff);
  return int16_t(u >= 0x8000 ? int32_t(u) - 0x10000 : int32_t(u));
}

// q^-1 modulo 2^16 (q odd), as a signed 16-bit integer: Newton's iteration
// x <- x(2 - qx) doubles the number of correct low bits, starting from the 3
// bits of x = q (q*q = 1 mod 8).
constexpr int16_t qinv16(int32_t q) {
  uint32_t x = uint32_t(q);
  for (int i = 0; i < 4; ++i) x *= 2 - uint32_t(q) * x;
  return low16(x);
}

// The Montgomery form x*2^16 modulo q, centred.
constexpr int16_t montgomery(int64_t x, int32_t q) { return int16_t(centred(reduce(x, q) * 65536LL, q)); }

// The companion of a constant z for Montgomery multiplication modulo q:
// z*q^-1 modulo 2^16, signed.  With it a*z*2^-16 costs three lane products.
constexpr int16_t companion(int32_t z, int32_t q) { return low16(int64_t(z) * qinv16(q)); }

// Barrett factor round(2^15/q), so that round(a*v/2^15) estimates a/q.
constexpr int16_t barrett_factor(int32_t q) { return int16_t((2 * 32768 + q) / (2 * q)); }

// The scalar form of the lane Barrett reduction, for checking its range:
// a - q*round(a*v/2^15), the rounding as the vector instruction does it,
// ((a*v >> 14) + 1) >> 1.
constexpr int32_t barrett(int32_t a, int32_t v, int32_t q) { return a - q * (((a * v >> 14) + 1) >> 1); }

// The largest magnitude barrett(a, v, q) reaches over every int16 a.
constexpr int32_t barrett_range(int32_t v, int32_t q) {
  int32_t m = 0;
  for (int32_t a = -32768; a < 32768; ++a) {
    int32_t r = barrett(a, v, q);
    m = r > m ? r : (-r > m ? -r : m);
  }
  return m;
}


// The two-multiplication Barrett reduction a - q*round(floor(a*m/2^16)*s/2^15)
// (vector16.h barrett2): s is the smallest power of two for which
// m = round(2^31/(q s)) fits below 2^15, and m may be lowered by a bias
// (an underestimate of 1/q).
constexpr int32_t barrett2_shift(int32_t q) {
  int32_t s = 1;
  while ((int64_t{1} << 32) / (int64_t{q} * s) > 2 * 32767) s *= 2;
  return s;
}
constexpr int32_t barrett2_factor(int32_t q, int32_t bias = 0) {
  int64_t d = int64_t{q} * barrett2_shift(q);
  return int32_t(((int64_t{1} << 32) + d) / (2 * d)) - bias;
}
// Its scalar form, the shifts arithmetic as the lane instructions do them.
constexpr int32_t barrett2(int32_t a, int32_t m, int32_t s, int32_t q) {
  int32_t t = (a * m) >> 16;
  return a - q * ((t * s + 16384) >> 15);
}
// The largest magnitude barrett2 reaches over every int16 a.
constexpr int32_t barrett2_range(int32_t m, int32_t s, int32_t q) {
  int32_t r = 0;
  for (int32_t a = -32768; a < 32768; ++a) {
    int32_t x = barrett2(a, m, s, q);
    r = x > r ? x : (-x > r ? -x : r);
  }
  return r;
}

// Montgomery product of two values a, b (|.| <= 2^15) modulo q: the bound
// ceil(|a| |b| / 2^16) + (q+1)/2 of hi(a*b) - hi(lo(lo(a*b)*q^-1)*q).
constexpr int32_t montgomery_bound(int64_t a, int64_t b, int32_t q) { return int32_t((a * b + 65535) / 65536 + (q + 1) / 2); }

static_assert(qinv16(4591) == 15631 && low16(int64_t(qinv16(4591)) * 4591) == 1);
static_assert(qinv16(7681) == -7679 && qinv16(10753) == -10751);
static_assert(barrett_factor(4591) == 7 && barrett_factor(7681) == 4 && barrett_factor(10753) == 3);

}  // namespace sntrup::modular

#endif
