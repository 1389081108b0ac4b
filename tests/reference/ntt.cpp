#include "reference/ntt.h"

namespace reference {

namespace {

int bit(int k, int i) { return (k >> i) & 1; }
int s(int x, int y) { return x + 2 * y - 4 * x * y; }

long long power(long long b, long long e, int q) {
  long long r = 1;
  b %= q;
  for (; e > 0; e >>= 1, b = b * b % q)
    if (e & 1) r = r * b % q;
  return r;
}

int residue(long long a, int q) { return int(((a % q) + q) % q); }

// sum_j a_j w^(sign e(k) j) for every k, by Horner's rule in x = w^(sign e(k)).
NttResidues evaluate(const NttPoly &a, int q, int w, int sign) {
  NttResidues r{};
  for (int k = 0; k < kNtt; ++k) {
    long long x = power(w, (kNtt + sign * evaluation_order(k)) % kNtt, q), acc = 0;
    for (int j = kNtt - 1; j >= 0; --j) acc = (acc * x + residue(a[j], q)) % q;
    r[k] = int(acc);
  }
  return r;
}

}  // namespace

int evaluation_order(int k) {
  int c = s(bit(k, 8), bit(k, 7)) + 4 * bit(k, 3) * (1 - 2 * bit(k, 7));
  int m = s(bit(k, 0), bit(k, 1)) + 4 * s(bit(k, 2), bit(k, 5)) + 16 * bit(k, 4) + 32 * bit(k, 6);
  return ((c + 8 * m) % kNtt + kNtt) % kNtt;
}

NttResidues ntt_forward(const NttPoly &f, int q, int w) { return evaluate(f, q, w, 1); }

// The inverse sums over k, not j: element j = sum_k Y_k w^(-e(k) j).
NttResidues ntt_inverse(const NttPoly &y, int q, int w) {
  NttResidues r{};
  for (int j = 0; j < kNtt; ++j) {
    long long acc = 0;
    for (int k = 0; k < kNtt; ++k)
      acc = (acc + residue(y[k], q) * power(w, (kNtt - evaluation_order(k) * j % kNtt) % kNtt, q)) % q;
    r[j] = int(acc);
  }
  return r;
}

}  // namespace reference
