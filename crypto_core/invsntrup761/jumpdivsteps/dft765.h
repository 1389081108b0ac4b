// The 765-point transform modulo 4591: Z/4591[x]/(x^765 - 1) as the values
// at the 765 powers of a root w of order 765 (4590 = 2 * 3^3 * 5 * 17, so
// w exists; 765 = 5 * 9 * 17).  The ring holds every polynomial of degree
// below 765 exactly, and products in it are pointwise, modulo 4591 itself:
// no second prime and no reconstruction between products.
//
// A spectrum is kSpectrum int16, 32-byte aligned; where each value sits is
// the transform's own affair (pointwise operations do not care), and the
// slots beyond the 765 values are free: whatever they hold, the inverse
// ignores them, and pointwise operations may leave anything there.
//
// dft765_forward(spectrum, a, n): the values of a[0] + ... + a[n-1] x^(n-1),
//   1 <= n <= 765 public, |a[i]| <= 4591, a read only at 0..n-1; every
//   value centred (|.| <= 2295).  spectrum and a do not overlap.
// dft765_forward_scaled(spectrum, a, n): the values of 2^16 a (Montgomery
//   forms, for products reduced by 2^-16 after), for the same n and a, at
//   less than the plain transform's cost: not centred, each value within
//   kScaledValues.
// dft765_inverse(a, spectrum): the coefficients a[0..764] (centred) of the
//   element with the given values (|.| <= 4591), and a[765..767] = 0: it
//   writes exactly 768 int16.  a may be the spectrum itself.
// dft765_inverse_window(out, spectrum, at): the kWindow coefficients of the
//   same element from position at on, cyclically: out[i] = a[(at + i) mod
//   765] for i < kWindow, centred; 0 <= at < 765 public.  It writes
//   exactly kWindow int16; out may be the spectrum itself.
// All four run in constant time: no branch or address depends on the
// values.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_DFT765_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_DFT765_H

#include <cstdint>

#include "common/crypto_namespace.h"

namespace sntrup::dft765 {
constexpr int kPoints = 765;
constexpr int kSpectrum = 816;  // int16 of a spectrum; a multiple of 16, at least 768
static_assert(kSpectrum % 16 == 0 && kSpectrum >= 768);
constexpr int kWindow = 128;          // coefficients of a windowed inverse
constexpr int kScaledValues = 20825;  // |values| of the scaled forward transform
}  // namespace sntrup::dft765

extern "C" {
void CRYPTO_NAMESPACE(dft765_forward)(int16_t *spectrum, const int16_t *a, int n);
void CRYPTO_NAMESPACE(dft765_forward_scaled)(int16_t *spectrum, const int16_t *a, int n);
void CRYPTO_NAMESPACE(dft765_inverse)(int16_t *a, const int16_t *spectrum);
void CRYPTO_NAMESPACE(dft765_inverse_window)(int16_t *out, const int16_t *spectrum, int at);
}

#endif
