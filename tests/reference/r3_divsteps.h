// A scalar model of the reciprocal in R3 by division steps, written from
// the recurrence on reversed polynomials, coefficient by coefficient: it
// fixes the exact bytes of the result also when the input is not
// invertible, where the extended Euclidean model has no answer.
#ifndef SNTRUP_TESTS_REFERENCE_R3_DIVSTEPS_H
#define SNTRUP_TESTS_REFERENCE_R3_DIVSTEPS_H

#include "reference/small.h"

namespace reference {

struct DivstepsResult {
  Small result;  // f[0] * v[760 - i]
  int delta;     // after 2*761 - 1 steps: 0 exactly when the input is invertible
};

// 1521 steps from f = reversal of x^761 - x - 1, g = reversal of a, v = 0,
// r = 1, delta = 1: v <- x*v; exchange (f, g), (v, r) and negate delta when
// delta > 0 and g[0] != 0; delta <- delta + 1; g <- (g - g[0]*f[0]*f)/x,
// r <- r - g[0]*f[0]*v.  a is read as residues modulo 3.
DivstepsResult r3_recip_divsteps(const Small &a);

}  // namespace reference

#endif
