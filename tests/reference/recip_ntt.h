// Scalar models of the reciprocal's transforms and product layer: the
// evaluation orders from their bit formulas, transforms as plain sums of
// powers of the root modulo p, and the schoolbook product modulo 4591.
#ifndef SNTRUP_TESTS_REFERENCE_RECIP_NTT_H
#define SNTRUP_TESTS_REFERENCE_RECIP_NTT_H

#include <cstdint>
#include <vector>

namespace reference {

// 512 points: output k is at w^E(k); 768 points: output 256 j + k at
// w^(3 F(k) + j).
int recip_order512(int k);
int recip_order768(int k);

// Element k of the transform of length n (512 or 768) of the coefficients
// f (any count up to n): sum_j f_j w^(order(k) j) mod p, in 0..p-1.
std::vector<int> recip_forward(const std::vector<int16_t> &f, int n, int p, int w);
// Element j: sum_k Y_k w^(-order(k) j) mod p (n times the inverse), in 0..p-1.
std::vector<int> recip_inverse_unscaled(const std::vector<int16_t> &y, int n, int p, int w);

// sum of the products a_i b_i as integers, reduced to -2295..2295 modulo
// 4591, padded to `slots` coefficients.
std::vector<int16_t> product_sum_4591(const std::vector<std::vector<int16_t>> &a,
                                      const std::vector<std::vector<int16_t>> &b, int slots);

}  // namespace reference

#endif
