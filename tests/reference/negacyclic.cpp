/*
 * Multiplies, shifts and evaluates polynomials modulo x^n + 1, where a term pushed past the top
 * returns at the bottom with its sign changed. Evaluation at x^k is a sum of shifts.
 */
#include "reference/negacyclic.h"

#include <cstddef>

namespace reference {

namespace {
int residue(long long a, int q) { return int(((a % q) + q) % q); }
}  // namespace

std::vector<int> nega_mul(const std::vector<int> &a, const std::vector<int> &b, int q) {
  const std::size_t n = a.size();
  std::vector<long long> c(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      long long p = (long long)a[i] * b[j];
      if (i + j < n) c[i + j] += p;
      else c[i + j - n] -= p;
    }
  std::vector<int> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = residue(c[i], q);
  return r;
}

std::vector<int> nega_shift(const std::vector<int> &a, long k, int q) {
  const long n = long(a.size());
  // Brings k into 0..2n-1, negative values included. For n = 4, k = -1 becomes 7, and the constant
  // term lands on x^3 with one sign change: x^-1 = -x^3.
  k = ((k % (2 * n)) + 2 * n) % (2 * n);
  std::vector<int> r(n);
  for (long i = 0; i < n; ++i) {
    long j = i + k;
    int sign = 1;
    while (j >= n) j -= n, sign = -sign;
    r[j] = residue((long long)sign * a[i], q);
  }
  return r;
}

std::vector<int> nega_evaluate(const std::vector<std::vector<int>> &c, long k, int q) {
  // c must not be empty: its first entry sets the length.
  std::vector<int> sum(c[0].size(), 0);
  for (std::size_t i = 0; i < c.size(); ++i) {
    std::vector<int> t = nega_shift(c[i], k * long(i), q);
    for (std::size_t s = 0; s < sum.size(); ++s) sum[s] = (sum[s] + t[s]) % q;
  }
  return sum;
}

}  // namespace reference
