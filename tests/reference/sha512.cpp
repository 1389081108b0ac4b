/*
 * Derives the SHA-512 constants from the first primes with small multi-limb arithmetic, and runs
 * the compression function with them. Bisection finds the fractional bits of square roots for the
 * initial state and of cube roots for the round constants. The round constants are computed on
 * first use and kept; the chaining state belongs to the caller and is updated in place.
 */
#include "reference/sha512.h"

#include <algorithm>
#include <vector>

namespace reference {
namespace {

// n must be in 1..63, as a shift by 64 is undefined.
uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Natural numbers as little-endian vectors of 32-bit limbs.
using Natural = std::vector<uint32_t>;

Natural times(const Natural &a, const Natural &b) {
  Natural r(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      // This cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
      uint64_t t = uint64_t(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    // Earlier rows end below this limb, so it is assigned, not added to.
    r[i + b.size()] = uint32_t(carry);
  }
  return r;
}

// Padding to a common length lets numbers with leading zero limbs, as times() leaves them, compare
// by value.
bool less(Natural a, Natural b) {
  a.resize(std::max(a.size(), b.size()), 0);
  b.resize(a.size(), 0);
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

Natural natural(uint64_t low, uint32_t high) { return {uint32_t(low), uint32_t(low >> 32), high}; }

// The 64 bits after the point of p^(1/k): the low 64 bits of the largest x
// with x^k <= p * 2^(64k), by bisection over [0, 8 * 2^64) (all roots taken
// here are below 8).
uint64_t root_fraction(uint32_t p, int k) {
  Natural target(2 * k + 1, 0);
  // Limb 2k has weight 2^(64k), so this is p * 2^(64k).
  target[2 * k] = p;
  auto fits = [&](uint64_t low, uint32_t high) {
    Natural x = natural(low, high), power = {1};
    for (int i = 0; i < k; ++i) power = times(power, x);
    return !less(target, power);
  };
  // Bisection on the 67-bit x, as (high 3 bits, low 64 bits), bit by bit.
  uint32_t high = 0;
  uint64_t low = 0;
  // A bit stays set if the power still fits. For p = 2, k = 2, trying 4 and 2 fails and 1 fits, so
  // high = 1, the integer part, which the result drops.
  for (int bit = 2; bit >= 0; --bit)
    if (fits(0, high | (1u << bit))) high |= 1u << bit;
  for (int bit = 63; bit >= 0; --bit)
    if (fits(low | (uint64_t{1} << bit), high)) low |= uint64_t{1} << bit;
  return low;
}

std::vector<uint32_t> first_primes(size_t count) {
  std::vector<uint32_t> primes;
  for (uint32_t n = 2; primes.size() < count; ++n) {
    bool prime = true;
    for (uint32_t p : primes) prime = prime && n % p != 0;
    if (prime) primes.push_back(n);
  }
  return primes;
}

const std::array<uint64_t, 80> &round_constants() {
  static const std::array<uint64_t, 80> k = [] {
    std::array<uint64_t, 80> r{};
    auto primes = first_primes(80);
    for (int t = 0; t < 80; ++t) r[t] = root_fraction(primes[t], 3);
    return r;
  }();
  return k;
}

}  // namespace

Sha512State sha512_initial_state() {
  Sha512State h{};
  auto primes = first_primes(8);
  for (int i = 0; i < 8; ++i) h[i] = root_fraction(primes[i], 2);
  return h;
}

void sha512_compress(Sha512State &state, const unsigned char *block) {
  const auto &k = round_constants();
  uint64_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = 0;
    for (int i = 0; i < 8; ++i) w[t] = (w[t] << 8) | block[8 * t + i];
  }
  for (int t = 16; t < 80; ++t) {
    uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
    uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = s1 + w[t - 7] + s0 + w[t - 16];
  }
  uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 80; ++t) {
    uint64_t t1 = h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g)) + k[t] + w[t];
    uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    // Both sums are taken first, and the words move from h back to a, so each receives its
    // neighbour's old value.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const uint64_t out[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) state[i] += out[i];
}

std::array<unsigned char, 64> sha512_state_bytes(const Sha512State &state) {
  std::array<unsigned char, 64> bytes{};
  // Byte 9 is in word 1, shifted down by 48.
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(state[i / 8] >> (56 - 8 * (i % 8)));
  return bytes;
}

Sha512State sha512_state_words(const unsigned char *bytes) {
  Sha512State state{};
  for (int i = 0; i < 64; ++i) state[i / 8] = (state[i / 8] << 8) | bytes[i];
  return state;
}

}  // namespace reference
