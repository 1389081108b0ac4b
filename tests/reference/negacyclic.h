// Scalar models of the arithmetic behind the transform-based 768 product:
// polynomials modulo x^n + 1 over Z/q (n = the vector's length), written
// from the definitions.  Values are residues 0..q-1.
#ifndef SNTRUP_TESTS_REFERENCE_NEGACYCLIC_H
#define SNTRUP_TESTS_REFERENCE_NEGACYCLIC_H

#include <vector>

namespace reference {

// a * b modulo x^n + 1 (both of length n), schoolbook.
std::vector<int> nega_mul(const std::vector<int> &a, const std::vector<int> &b, int q);

// x^k * a modulo x^n + 1, for any integer k (x^2n = 1).
std::vector<int> nega_shift(const std::vector<int> &a, long k, int q);

// sum_i c_i * x^(k i) modulo x^n + 1: the sequence c (each of length n)
// evaluated at x^k.
std::vector<int> nega_evaluate(const std::vector<std::vector<int>> &c, long k, int q);

}  // namespace reference

#endif
