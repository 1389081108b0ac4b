// A scalar model of the jumps of the reciprocal in Rq, written from the
// divstep definition over Z/4591, one step and one coefficient at a time.
#ifndef SNTRUP_TESTS_REFERENCE_JUMP_DIVSTEPS_H
#define SNTRUP_TESTS_REFERENCE_JUMP_DIVSTEPS_H

#include <vector>

namespace reference {

// The state after n divsteps from (delta, f, g) and the identity matrix.
// Polynomials are residues 0..4590, lowest coefficient first: f and g keep
// their input length (a zero enters at the top of g each step); u and v
// have n + 1 coefficients (degree <= n), q and r n + 1 as well.
struct JumpModel {
  long long delta;
  std::vector<int> f, g, u, v, q, r;
  int swaps;
};

// A divstep on (delta, f, g): swap = delta > 0 and g(0) != 0 mod 4591; on a
// swap delta <- 1 - delta and (f, g), (u, v), (q, r) change places (the
// rows), else delta <- 1 + delta; then with f0 = f(0), g0 = g(0):
// g <- (f0 g - g0 f) R^-1 / x, (q, r) <- (f0 (q, r) - g0 (u, v)) R^-1,
// (u, v) <- x (u, v), R = 2^16.  f, g are any integers (read modulo 4591).
JumpModel jump_model(long long delta, const std::vector<int> &f, const std::vector<int> &g, int n);

// a b over Z/4591 (residues), length |a| + |b| - 1.
std::vector<int> mul_mod_q(const std::vector<int> &a, const std::vector<int> &b);

}  // namespace reference

#endif
