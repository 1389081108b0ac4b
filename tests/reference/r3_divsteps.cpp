/*
 * Computes a reciprocal modulo 3 by a fixed number of division steps on reversed coefficients,
 * tracking in v and r the multipliers that belong to f and g.
 */
#include "reference/r3_divsteps.h"

#include <utility>
#include <vector>

namespace reference {

DivstepsResult r3_recip_divsteps(const Small &a) {
  const int n = kP + 1;
  std::vector<int> f(n, 0), g(n, 0), v(n, 0), r(n, 0);
  f[0] = 1;
  f[kP - 1] = f[kP] = -1;
  for (int k = 0; k < kP; ++k) g[k] = mod3(a[kP - 1 - k]);
  r[0] = 1;
  int delta = 1;
  for (int step = 0; step < 2 * kP - 1; ++step) {
    for (int k = n - 1; k > 0; --k) v[k] = v[k - 1];
    v[0] = 0;
    if (delta > 0 && g[0] != 0) {
      std::swap(f, g);
      std::swap(v, r);
      delta = -delta;
    }
    ++delta;
    // f[0] stays 1 or -1, so its square is 1 and this m clears g[0] before the shift.
    const int m = g[0] * f[0];
    for (int k = 0; k < n; ++k) {
      g[k] = mod3(g[k] - m * f[k]);
      r[k] = mod3(r[k] - m * v[k]);
    }
    for (int k = 0; k + 1 < n; ++k) g[k] = g[k + 1];
    g[n - 1] = 0;
  }
  DivstepsResult out;
  for (int i = 0; i < kP; ++i) out.result[i] = mod3(f[0] * v[kP - 1 - i]);
  out.delta = delta;
  return out;
}

}  // namespace reference
