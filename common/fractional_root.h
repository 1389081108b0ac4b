// Compile-time digits of roots: the first 64 bits of the fractional part of
// the square or cube root of a small integer, and the small primes the hash
// constants are taken from.
#ifndef SNTRUP_COMMON_FRACTIONAL_ROOT_H
#define SNTRUP_COMMON_FRACTIONAL_ROOT_H

#include <array>
#include <cstdint>

namespace sntrup::root {

__extension__ typedef unsigned __int128 u128;

constexpr int bit_length(u128 m) {
  int bits = 0;
  for (; m != 0; m >>= 1) ++bits;
  return bits;
}

// floor(m^(1/k)) for k in {2, 3}, by integer Newton iteration from a start
// above the root, x -> floor(((k - 1) x + floor(m / x^(k - 1))) / k).  By the
// inequality of the means every iterate is at least the root, and an iterate
// above the root is followed by a smaller one, so the first iterate that does
// not decrease is the root.  Bounds: the start is at most 2^ceil(128 / k);
// for k = 2, x + m / x <= 2^64 + 2^64; for k = 3, x^2 <= 2^86 and, as every
// iterate is at least the root, m / x^2 <= x + 1, so 2x + m / x^2 < 2^46.
constexpr u128 integer_root(u128 m, int k) {
  if (m < 2) return m;
  u128 x = u128{1} << ((bit_length(m) + k - 1) / k);  // 2^ceil(bits / k) > m^(1/k)
  for (;;) {
    const u128 x_k1 = k == 2 ? x : x * x;
    const u128 y = ((k - 1) * x + m / x_k1) / k;
    if (y >= x) return x;
    x = y;
  }
}

static_assert(integer_root(0, 3) == 0 && integer_root(7, 3) == 1 && integer_root(8, 3) == 2);
static_assert(integer_root(~u128{0}, 2) == ~uint64_t{0});                 // floor(sqrt(2^128 - 1))
static_assert(integer_root(~u128{0}, 3) == 6981463658331);                 // floor(cbrt(2^128 - 1))
static_assert(integer_root(u128{6981463658331} * 6981463658331 * 6981463658331, 3) == 6981463658331);

// An unsigned integer of 7 little-endian 32-bit limbs (224 bits), enough for
// the k-th powers of fixed-point roots below 2^80, k <= 2, and below 2^74, k = 3.
struct Wide {
  uint32_t limb[7] = {};
};

constexpr Wide wide(u128 x) {
  Wide w;
  for (int i = 0; i < 4; ++i) w.limb[i] = uint32_t(x >> (32 * i));
  return w;
}

// a * x modulo 2^224 for x below 2^96 (three limbs): schoolbook on 32-bit
// limbs, each partial sum below (2^32 - 1)^2 + 2 (2^32 - 1) < 2^64.
constexpr Wide multiply(const Wide &a, u128 x) {
  const uint32_t b[3] = {uint32_t(x), uint32_t(x >> 32), uint32_t(x >> 64)};
  Wide r;
  for (int i = 0; i < 7; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 3 && i + j < 7; ++j) {
      const uint64_t t = uint64_t(a.limb[i]) * b[j] + r.limb[i + j] + carry;
      r.limb[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    if (i + 3 < 7) r.limb[i + 3] = uint32_t(carry);
  }
  return r;
}

constexpr bool not_above(const Wide &a, const Wide &b) {
  for (int i = 6; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  return true;
}

// x^k <= n * 2^(64k), exactly.
constexpr bool power_not_above(u128 x, int k, uint32_t n) {
  Wide p = wide(x);
  for (int i = 1; i < k; ++i) p = multiply(p, x);
  Wide target;
  target.limb[2 * k] = n;  // 64k bits are 2k limbs
  return not_above(p, target);
}

// floor(n^(1/k) * 2^64) mod 2^64, for k in {2, 3} and 2 <= n < 2^16.  The
// integer root X of n * 2^(kf), with f as large as keeps that below 2^128,
// gives the top f fractional bits, with the remainder R = n 2^(kf) - X^k,
// 0 <= R < k X^(k-1) + ... < 2^87.  The other s = 64 - f bits t satisfy
// (X 2^s + t)^k <= n 2^(64k), whose first-order term gives the estimate
// t ~ R 2^s / (k X^(k-1)), R 2^s < 2^115 (for k = 3, X < 2^43 and s <= 27);
// the terms it leaves out are positive and below one unit of t, so the
// estimate is t or t + 1.  Exact comparisons of the k-th power settle the
// last unit.  The fixed-point root is below 2^72.
constexpr uint64_t fractional_root_bits(uint32_t n, int k) {
  const int f = (127 - bit_length(n)) / k, s = 64 - f;
  const u128 m = u128{n} << (k * f);
  const u128 X = integer_root(m, k);
  const u128 X_k1 = k == 2 ? X : X * X;
  const u128 remainder = m - X_k1 * X;
  u128 x = (X << s) + (remainder << s) / (k * X_k1);
  while (!power_not_above(x, k, n)) --x;
  while (power_not_above(x + 1, k, n)) ++x;
  return uint64_t(x);
}

// The first N primes, 2 first, by trial division by the primes found so far.
template <int N>
constexpr std::array<uint32_t, N> first_primes() {
  std::array<uint32_t, N> p{};
  int found = 0;
  for (uint32_t c = 2; found < N; ++c) {
    bool composite = false;
    for (int i = 0; i < found && p[i] * p[i] <= c && !composite; ++i) composite = c % p[i] == 0;
    if (!composite) p[found++] = c;
  }
  return p;
}

static_assert(first_primes<80>()[0] == 2 && first_primes<80>()[7] == 19 && first_primes<80>()[79] == 409);
static_assert(fractional_root_bits(2, 2) == 0x6a09e667f3bcc908);  // sqrt(2) = 1.6a09e667...
static_assert(fractional_root_bits(2, 3) == 0x428a2f98d728ae22);  // cbrt(2) = 1.428a2f98...
static_assert(fractional_root_bits(4, 2) == 0 && fractional_root_bits(8, 3) == 0);  // exact roots
static_assert(fractional_root_bits(409, 3) == 0x6c44198c4a475817);  // cbrt(409) = 7.6c44198c...

}  // namespace sntrup::root

#endif
