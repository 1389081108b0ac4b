/*
 * Computes 512-point transforms modulo q directly as sums over a table of powers of w. Both
 * directions take their output or input positions from evaluation_order, so the inverse undoes the
 * forward one up to the factor 512. w^512 must be 1, because exponents are reduced modulo 512.
 */
#include "reference/ntt.h"

#include <array>

namespace reference {

namespace {

int bit(int k, int i) { return (k >> i) & 1; }
// Maps the bit pairs (0,0), (1,0), (0,1), (1,1) to 0, 1, 2, -1.
int s(int x, int y) { return x + 2 * y - 4 * x * y; }

int residue(long long a, int q) { return int(((a % q) + q) % q); }

// w^i for i = 0..511.
std::array<long long, kNtt> powers(int q, int w) {
  std::array<long long, kNtt> p{};
  p[0] = 1;
  for (int i = 1; i < kNtt; ++i) p[i] = p[i - 1] * w % q;
  return p;
}

}  // namespace

int evaluation_order(int k) {
  int c = s(bit(k, 8), bit(k, 7)) + 4 * bit(k, 3) * (1 - 2 * bit(k, 7));
  int m = s(bit(k, 0), bit(k, 1)) + 4 * s(bit(k, 2), bit(k, 5)) + 16 * bit(k, 4) + 32 * bit(k, 6);
  // The sum can be negative: k = 3 gives c = 0, m = -1, thus -8, which becomes 504.
  return ((c + 8 * m) % kNtt + kNtt) % kNtt;
}

// Element k = sum_j f_j w^(e(k) j mod 512).
NttResidues ntt_forward(const NttPoly &f, int q, int w) {
  const auto p = powers(q, w);
  std::array<long long, kNtt> a{};
  for (int j = 0; j < kNtt; ++j) a[j] = residue(f[j], q);
  NttResidues r{};
  for (int k = 0; k < kNtt; ++k) {
    const int e = evaluation_order(k);
    long long acc = 0;
    for (int j = 0; j < kNtt; ++j) acc += a[j] * p[(e * j) & (kNtt - 1)];
    r[k] = int(acc % q);
  }
  return r;
}

// Element j = sum_k Y_k w^(-e(k) j mod 512).
NttResidues ntt_inverse(const NttPoly &y, int q, int w) {
  const auto p = powers(q, w);
  std::array<int, kNtt> e{};
  std::array<long long, kNtt> a{};
  for (int k = 0; k < kNtt; ++k) {
    e[k] = evaluation_order(k);
    a[k] = residue(y[k], q);
  }
  NttResidues r{};
  // w^(-x) = w^(512 - x): the exponent -e(k) j modulo 512.
  for (int j = 0; j < kNtt; ++j) {
    long long acc = 0;
    // The outer mask turns 512 back into 0 when the product is 0 modulo 512.
    for (int k = 0; k < kNtt; ++k) acc += a[k] * p[(kNtt - ((e[k] * j) & (kNtt - 1))) & (kNtt - 1)];
    r[j] = int(acc % q);
  }
  return r;
}

}  // namespace reference
