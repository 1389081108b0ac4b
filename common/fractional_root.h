// Compile-time digits of roots: the first 64 bits of the fractional part of
// the k-th root of an integer, and the small primes the hash constants are
// taken from.
#ifndef SNTRUP_COMMON_FRACTIONAL_ROOT_H
#define SNTRUP_COMMON_FRACTIONAL_ROOT_H

#include <cstdint>

namespace sntrup::root {

// An unsigned integer of 8 little-endian 32-bit limbs (256 bits), enough for
// (8 * 2^64)^3 < 2^201.
struct Wide {
  uint32_t limb[8] = {};
};

// a * x modulo 2^256 for x below 2^96 (three limbs), as the roots here are:
// schoolbook on 32-bit limbs, each partial sum below (2^32 - 1)^2 + 2 (2^32 - 1) < 2^64.
constexpr Wide multiply(const Wide &a, const Wide &x) {
  Wide r;
  for (int i = 0; i < 8; ++i) {
    uint64_t carry = 0;
    for (int j = 0; i + j < 8; ++j) {
      if (j >= 3 && carry == 0) break;
      const uint32_t b = j < 3 ? x.limb[j] : 0;
      uint64_t t = uint64_t(a.limb[i]) * b + r.limb[i + j] + carry;
      r.limb[i + j] = uint32_t(t);
      carry = t >> 32;
    }
  }
  return r;
}

constexpr bool not_above(const Wide &a, const Wide &b) {
  for (int i = 7; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  return true;
}

// x = whole * 2^64 + fraction.
constexpr Wide fixed_point(uint32_t whole, uint64_t fraction) {
  Wide x;
  x.limb[0] = uint32_t(fraction);
  x.limb[1] = uint32_t(fraction >> 32);
  x.limb[2] = whole;
  return x;
}

constexpr Wide power(const Wide &x, int k) {
  Wide r = fixed_point(0, 1);
  for (int i = 0; i < k; ++i) r = multiply(r, x);
  return r;
}

// floor(n^(1/k) * 2^64) mod 2^64, for k in {2, 3} and n < 2^32: the largest
// x with x^k <= n * 2^(64k), found bit by bit below the integer part.
constexpr uint64_t fractional_root_bits(uint32_t n, int k) {
  Wide target;
  target.limb[2 * k] = n;  // n * 2^(64k): 64k bits are 2k limbs
  uint32_t whole = 1;
  while (not_above(power(fixed_point(whole + 1, 0), k), target)) ++whole;
  uint64_t fraction = 0;
  for (int bit = 63; bit >= 0; --bit) {
    uint64_t trial = fraction | (uint64_t{1} << bit);
    if (not_above(power(fixed_point(whole, trial), k), target)) fraction = trial;
  }
  return fraction;
}

// The i-th prime, counting 2 as the 0th.
constexpr uint32_t prime(int i) {
  uint32_t p = 1;
  for (int found = -1; found < i;) {
    ++p;
    bool composite = false;
    for (uint32_t d = 2; d * d <= p && !composite; ++d) composite = p % d == 0;
    if (!composite) ++found;
  }
  return p;
}

static_assert(prime(0) == 2 && prime(7) == 19 && prime(79) == 409);
static_assert(fractional_root_bits(2, 2) == 0x6a09e667f3bcc908);  // sqrt(2) = 1.6a09e667...
static_assert(fractional_root_bits(2, 3) == 0x428a2f98d728ae22);  // cbrt(2) = 1.428a2f98...

}  // namespace sntrup::root

#endif
