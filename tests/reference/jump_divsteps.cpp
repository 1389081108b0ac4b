/*
 * Runs division steps on a pair of polynomials over Z/4591 and records in u, v, q, r how the final
 * pair comes from the input pair. Each step picks swap or no swap from delta and g(0), eliminates
 * g's constant term, then divides g by x. A plain product lets a caller multiply the results out.
 */
#include "reference/jump_divsteps.h"

#include <cstddef>
#include <utility>

namespace reference {
namespace {

constexpr int kModulus = 4591;

int residue(long long a) { return int(((a % kModulus) + kModulus) % kModulus); }

int power(long long b, long long e) {
  long long r = 1;
  for (b = residue(b); e > 0; e >>= 1, b = b * b % kModulus)
    if (e & 1) r = r * b % kModulus;
  return int(r);
}

// 2^-16 modulo 4591.
const int kRinv = power(power(2, 16), kModulus - 2);

// (f0 y - g0 z) R^-1, coefficientwise.
std::vector<int> combine(int f0, const std::vector<int> &y, int g0, const std::vector<int> &z) {
  std::vector<int> out(y.size());
  for (std::size_t i = 0; i < y.size(); ++i)
    out[i] = residue((1LL * f0 * y[i] - 1LL * g0 * z[i]) % kModulus * kRinv);
  return out;
}

}  // namespace

JumpModel jump_model(long long delta, const std::vector<int> &f_in, const std::vector<int> &g_in, int n) {
  if (n < 0) n = 0;
  // f and g must be nonempty and equally long, since combine sizes its loop by one and indexes
  // both.
  JumpModel m{delta, {}, {}, std::vector<int>(n + 1), std::vector<int>(n + 1), std::vector<int>(n + 1),
              std::vector<int>(n + 1), 0};
  for (int c : f_in) m.f.push_back(residue(c));
  for (int c : g_in) m.g.push_back(residue(c));
  m.u[0] = m.r[0] = 1;
  for (int step = 0; step < n; ++step) {
    if (m.delta > 0 && m.g[0] != 0) {
      m.delta = 1 - m.delta;
      std::swap(m.f, m.g);
      std::swap(m.u, m.q);
      std::swap(m.v, m.r);
      ++m.swaps;
    } else {
      m.delta = 1 + m.delta;
    }
    // Read after the swap, so f0 and g0 belong to the rows as they now stand.
    const int f0 = m.f[0], g0 = m.g[0];
    std::vector<int> g = combine(f0, m.g, g0, m.f);
    for (std::size_t i = 0; i + 1 < g.size(); ++i) m.g[i] = g[i + 1];  // g(0) is 0: drop it
    m.g.back() = 0;
    // q and r need u and v before their shift below.
    m.q = combine(f0, m.q, g0, m.u);
    m.r = combine(f0, m.r, g0, m.v);
    // Before step t the degrees are at most t < n, so the dropped top coefficient is 0.
    for (int i = n; i > 0; --i) {
      m.u[i] = m.u[i - 1];
      m.v[i] = m.v[i - 1];
    }
    m.u[0] = m.v[0] = 0;
  }
  return m;
}

std::vector<int> mul_mod_q(const std::vector<int> &a, const std::vector<int> &b) {
  std::vector<int> out(a.size() + b.size() - 1);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) out[i + j] = residue(out[i + j] + 1LL * a[i] * b[j]);
  return out;
}

}  // namespace reference
