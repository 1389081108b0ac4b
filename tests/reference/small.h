// Scalar models of the ternary codecs and the small polynomial cores,
// written from their definitions: the 761x3 byte table, residues modulo 3
// and 4591, the count of nonzero coefficients.
#ifndef SNTRUP_TESTS_REFERENCE_SMALL_H
#define SNTRUP_TESTS_REFERENCE_SMALL_H

#include <array>
#include <cstdint>

namespace reference {

constexpr int kP = 761;
constexpr int kQ = 4591;
constexpr int kW = 286;
constexpr int kSmallBytes = 191;

using Small = std::array<int8_t, kP>;
using SmallBytes = std::array<uint8_t, kSmallBytes>;
using Rq = std::array<int16_t, kP>;

// Byte i = sum over k of (a[4i+k] + 1) * 4^k for i < 190, byte 190 = a[760] + 1.
// For bytes outside -1..1 the same sum is taken modulo 256.
SmallBytes encode_761x3(const Small &a);

// Coefficient 4i+k = ((byte i >> 2k) & 3) - 1; coefficient 760 from bits 0-1
// of byte 190.
Small decode_761x3(const SmallBytes &s);

// The coefficients the ring products and the R3 reciprocal take from the 761
// bytes of a Small761: each byte by its two low bits, 00 -> 0, 01 -> 1,
// 10 -> 0, 11 -> -1.  A field 3 of the 761x3 format decodes to 2, which they
// therefore take as 0.
Small as_product_factor(const uint8_t *bytes);
Small as_product_factor(const Small &a);

// The representative of x modulo 3 in -1..1.
int8_t mod3(int x);

// The representative of x modulo 4591 in -2295..2295.
int16_t modq(int x);

// Number of bytes whose lowest bit is set.
int weight(const Small &a);

// a when weight(a) == 286, else 286 ones followed by 475 zeros.
Small weight_force(const Small &a);

// The fixed short polynomial: 286 ones, then zeros.
Small default_short();

}  // namespace reference

#endif
