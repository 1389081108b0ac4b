// Scalar models of the 512-point transforms: the evaluation order e(k) from
// its bit formula, and the forward and inverse transforms as plain sums of
// powers of the root, modulo q.
#ifndef SNTRUP_TESTS_REFERENCE_NTT_H
#define SNTRUP_TESTS_REFERENCE_NTT_H

#include <array>
#include <cstdint>

namespace reference {

constexpr int kNtt = 512;
using NttPoly = std::array<int16_t, kNtt>;
using NttResidues = std::array<int, kNtt>;  // each in 0..q-1

// e(k) = c(k) + 8 m(k) mod 512 with s(x, y) = x + 2y - 4xy,
// c(k) = s(b8, b7) + 4 b3 (1 - 2 b7), m(k) = s(b0, b1) + 4 s(b2, b5) + 16 b4 + 32 b6.
int evaluation_order(int k);

// Element k: sum_j f_j w^(e(k) j) mod q.
NttResidues ntt_forward(const NttPoly &f, int q, int w);
// Element j: sum_k Y_k w^(-e(k) j) mod q (512 times the inverse).
NttResidues ntt_inverse(const NttPoly &y, int q, int w);

}  // namespace reference

#endif
