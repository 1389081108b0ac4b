// Scalar models of the ring arithmetic, written from the mathematics:
// polynomials over a prime field, products in R = Z[x]/(x^761 - x - 1)
// reduced modulo 3 or 4591 by schoolbook multiplication, and reciprocals by
// the extended Euclidean algorithm.
#ifndef SNTRUP_TESTS_REFERENCE_RING_H
#define SNTRUP_TESTS_REFERENCE_RING_H

#include <optional>
#include <vector>

#include "reference/small.h"

namespace reference {

// A polynomial over Z/p, coefficient i at index i, each in 0..p-1; the
// highest stored coefficient may be 0 (trim() removes such zeros).
using Poly = std::vector<int>;

void trim(Poly &a);
int degree(const Poly &a);  // -1 for the zero polynomial

Poly poly_mul(const Poly &a, const Poly &b, int p);
Poly poly_mod(const Poly &a, const Poly &m, int p);  // remainder of a by m (m nonzero)
Poly poly_gcd(const Poly &a, const Poly &b, int p);  // monic; zero if both are zero
// a^-1 modulo m, when gcd(a, m) = 1.
std::optional<Poly> poly_inverse(const Poly &a, const Poly &m, int p);
// x^e modulo m.
Poly poly_pow_x(unsigned long long e, const Poly &m, int p);

// x^761 - x - 1 over Z/p.
Poly ring_modulus(int p);

// gcd(x^(p^d) - x, x^761 - x - 1) over Z/p: the product of the irreducible
// factors of x^761 - x - 1 whose degree divides d.  For p = 3, d = 19 it is
// the one factor of degree 19 (there is no linear factor).
Poly ring_modulus_factors(int degree, int p);

// Conversions between the typed arrays and Poly over Z/p.
Poly to_poly(const Small &a, int p);
Poly to_poly(const Rq &a, int p);
Small small_from_poly(const Poly &a);  // residues mod 3 as -1..1
Rq rq_from_poly(const Poly &a);        // residues mod 4591 as -2295..2295

// Products in R3 and in Rq (inputs read as residues; outputs centred).
Small r3_mult(const Small &a, const Small &b);
Rq rq_mult(const Rq &a, const Rq &b);
Rq rq_mult_small(const Rq &a, const Small &b);

// Reciprocals in R3 and in Rq; nullopt when the element is not invertible.
std::optional<Small> r3_recip(const Small &a);
std::optional<Rq> rq_recip(const Rq &a);

}  // namespace reference

#endif
