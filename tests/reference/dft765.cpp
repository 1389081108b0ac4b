/*
 * Evaluates a polynomial at the successive powers of w modulo 4591, recovers one coefficient at a
 * time by the inverse sum, and multiplies modulo x^765 - 1 by wrapping exponents. coefficient_765
 * undoes values_765 only for the same w, of order 765.
 */
#include "dft765.h"

#include <cstddef>

namespace reference {

namespace {

constexpr int kQ = 4591, kN = 765;

int residue(long long x) {
  long long r = x % kQ;
  return int(r < 0 ? r + kQ : r);
}
int16_t centred(long long x) {
  // Of the residues, 2295 stays and 2296 becomes -2295.
  int r = residue(x);
  return int16_t(r > kQ / 2 ? r - kQ : r);
}

}  // namespace

int order_4591(int w) {
  // A w divisible by 4591 would never reach 1, so it must not be passed.
  int k = 1;
  for (long long x = residue(w); x != 1; x = x * residue(w) % kQ) ++k;
  return k;
}

std::vector<int16_t> values_765(const std::vector<int16_t> &a, int w) {
  std::vector<int16_t> v(kN);
  long long point = 1;  // w^e
  for (int e = 0; e < kN; ++e) {
    long long sum = 0, power = 1;  // w^(e i)
    for (int16_t c : a) {
      sum = (sum + c * power) % kQ;
      power = power * point % kQ;
    }
    v[e] = centred(sum);
    point = point * residue(w) % kQ;
  }
  return v;
}

int16_t coefficient_765(const std::vector<int16_t> &v, int w, int n) {
  // w^-n = w^(765 - n), and 765^-1 by Fermat: 765^(q-2).
  long long step = 1, scale = 1;
  // The outer % kN lets n = 0 take no steps, leaving step at 1; n = 1 takes 764.
  for (int i = 0; i < (kN - n) % kN; ++i) step = step * residue(w) % kQ;
  for (int i = 0; i < kQ - 2; ++i) scale = scale * kN % kQ;
  long long sum = 0, power = 1;  // w^(-e n)
  for (std::size_t e = 0; e < v.size(); ++e) {
    sum = (sum + v[e] * power) % kQ;
    power = power * step % kQ;
  }
  return centred(sum * scale);
}

std::vector<int16_t> cyclic_product_765(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
  std::vector<long long> c(kN, 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) c[(i + j) % kN] += static_cast<long long>(a[i]) * b[j];
  std::vector<int16_t> out(kN);
  for (int k = 0; k < kN; ++k) out[k] = centred(c[k]);
  return out;
}

}  // namespace reference
