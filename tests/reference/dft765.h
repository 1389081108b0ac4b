// Scalar model of the 765-point transform modulo 4591: values of a
// polynomial at the powers of a root, as plain sums, and the cyclic product
// modulo x^765 - 1, both straight from their definitions.
#ifndef SNTRUP_TESTS_REFERENCE_DFT765_H
#define SNTRUP_TESTS_REFERENCE_DFT765_H

#include <cstdint>
#include <vector>

namespace reference {

// The multiplicative order of w modulo 4591.
int order_4591(int w);
// Element e (0 <= e < 765): a(w^e) = sum_i a_i w^(e i) modulo 4591, centred.
std::vector<int16_t> values_765(const std::vector<int16_t> &a, int w);
// The coefficient n (0 <= n < 765) of the element with the values v
// (v[e] at w^e): 765^-1 sum_e v_e w^(-e n) modulo 4591, centred.
int16_t coefficient_765(const std::vector<int16_t> &v, int w, int n);
// a b modulo (x^765 - 1, 4591), 765 centred coefficients (a, b of up to
// 765 coefficients).
std::vector<int16_t> cyclic_product_765(const std::vector<int16_t> &a, const std::vector<int16_t> &b);

}  // namespace reference

#endif
