/*
 * Computes transforms of 512 or 768 points modulo p as plain sums, with output positions set by a
 * bit formula for each size, and a sum of polynomial products modulo 4591. The inverse leaves out
 * the division by n. w must satisfy w^n = 1, since exponents are reduced modulo n.
 */
#include "reference/recip_ntt.h"

#include <cstddef>

namespace reference {

namespace {

int bit(int k, int i) { return (k >> i) & 1; }
int sig(int x, int y) { return x + 2 * y - 4 * x * y; }
long long residue(long long a, long long p) { return ((a % p) + p) % p; }

std::vector<long long> powers(int n, int p, int w) {
  std::vector<long long> r(n);
  r[0] = 1;
  for (int i = 1; i < n; ++i) r[i] = r[i - 1] * w % p;
  return r;
}

// Any n other than 512 gets the 768-point order.
int order(int n, int k) { return n == 512 ? recip_order512(k) : recip_order768(k); }

}  // namespace

int recip_order512(int k) {
  int e = sig(bit(k, 8), bit(k, 7)) + 4 * sig(bit(k, 1), bit(k, 0)) + 16 * sig(bit(k, 3), bit(k, 2)) +
          64 * bit(k, 5) + 128 * bit(k, 4) + 256 * bit(k, 6);
  // The signed digits can make e negative: k = 3 gives -4, which becomes 508.
  return int(residue(e, 512));
}

int recip_order768(int i) {
  int k = i & 255, j = i >> 8;
  int f = sig(bit(k, 7), bit(k, 6)) + 4 * sig(bit(k, 3), bit(k, 2)) + 16 * sig(bit(k, 1), bit(k, 0)) +
          64 * bit(k, 5) + 128 * bit(k, 4);
  // j = 0..2 selects the exponent's class modulo 3. For i = 257, k = 1 and j = 1, so f = 32 and
  // the exponent is 97.
  return int(residue(3 * residue(f, 256) + j, 768));
}

std::vector<int> recip_forward(const std::vector<int16_t> &f, int n, int p, int w) {
  const auto pw = powers(n, p, w);
  std::vector<int> r(n);
  for (int k = 0; k < n; ++k) {
    long long e = order(n, k), acc = 0;
    // An f shorter than n counts as padded with zeros.
    for (std::size_t j = 0; j < f.size(); ++j) acc = (acc + residue(f[j], p) * pw[(e * j) % n]) % p;
    r[k] = int(acc);
  }
  return r;
}

std::vector<int> recip_inverse_unscaled(const std::vector<int16_t> &y, int n, int p, int w) {
  const auto pw = powers(n, p, w);
  std::vector<int> r(n);
  for (int j = 0; j < n; ++j) {
    long long acc = 0;
    // The last % n turns n into 0 when the product is a multiple of n.
    for (int k = 0; k < n; ++k) acc = (acc + residue(y[k], p) * pw[(n - (order(n, k) * (long long)j) % n) % n]) % p;
    r[j] = int(acc);
  }
  return r;
}

std::vector<int16_t> product_sum_4591(const std::vector<std::vector<int16_t>> &a,
                                      const std::vector<std::vector<int16_t>> &b, int slots) {
  // slots must cover the longest product, |a[t]| + |b[t]| - 1, because i + j is not wrapped.
  std::vector<long long> h(slots, 0);
  for (std::size_t t = 0; t < a.size(); ++t)
    for (std::size_t i = 0; i < a[t].size(); ++i)
      for (std::size_t j = 0; j < b[t].size(); ++j) h[i + j] += (long long)a[t][i] * b[t][j];
  std::vector<int16_t> r(slots);
  for (int i = 0; i < slots; ++i) {
    long long x = residue(h[i], 4591);
    // Centres the residue in -2295..2295: 2296 becomes -2295.
    r[i] = int16_t(x > 2295 ? x - 4591 : x);
  }
  return r;
}

}  // namespace reference
