// The 768-by-768 product modulo 4591 through transforms whose twiddles are
// powers of y in R = Z_4591[y]/(y^64 + 1) (and of w = y^8 in
// S = Z_4591[w]/(w^8 + 1)), applied as rotations with sign changes.
//
// A polynomial of 768 coefficients is cut into 24 chunks of 32 (chunk i is
// sum_t a[32i + t] y^t); the chunk sequences are evaluated at the 48 roots of
// (z^16 - 1)(z^32 + 1) over R, the 48 values are multiplied as negacyclic
// 64-coefficient products (16 at a time, one per 16-bit lane), and the
// chunk products are interpolated and overlapped at stride 32.  Each level
// leaves a known scale in its result; the names say which.
//
// Layouts (int16 arrays, 32-byte aligned by the caller):
//  - element of R: 64 coefficients, y^t at t; a 48-point domain is 48
//    elements, element j at 64j;
//  - lane-sliced: 16 polynomials side by side, coefficient t of polynomial l
//    at 16t + l;
//  - fft64 points: 16 points of 8 coefficients (elements of S) per lane,
//    coefficient s of point j of lane l at 16(8j + s) + l.
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_MULT768_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_MULT768_H

#include <cstdint>

#include "../../../common/crypto_namespace.h"
#include "../../../common/barrett4591.h"
#include "../../../common/modular.h"

namespace sntrup::mult768 {

constexpr int kQ = 4591;
// The largest magnitude a Barrett-7 reduction leaves over every int16.
constexpr int kReduced = modular::kBarrett4591Range;
static_assert(kReduced == 2881);

// Input bounds of the layers (magnitudes) and the bounds of what they return.
constexpr int kMultInput = 2730;      // mult768_over64(_2), fft48_64
constexpr int kFft48Output = 2 * kReduced;
constexpr int kUnfft48Output = 4 * kReduced;  // any int16 in
constexpr int kFft8Input = 4095;      // fft8_64, unfft8_64_scale8: 8x growth
constexpr int kFft64Input = 8191;     // fft64, unfft64_scale16, mult64_nega_over4096_x16
constexpr int kFft64Output = 2 * kReduced;
constexpr int kUnfft64Output = 8 * kReduced;
constexpr int kKernelInput = 11585;   // mult1/2/4/8: 8 * 11585^2 < 2^30
// |Montgomery reduction of a 32-bit sum s| <= |s| / 2^16 + 2296.
constexpr int kernel_output(long long terms, long long a, long long b) { return int(terms * a * b / 65536 + 2296); }
constexpr int kKernelOutput = kernel_output(8, kKernelInput, kKernelInput);
static_assert(8LL * kKernelInput * kKernelInput < (1LL << 30) && kKernelOutput < 32768);

static_assert(12 * kMultInput < 32768);  // residues (3x), two butterfly levels (4x)
static_assert(kFft48Output <= kFft64Input);
static_assert(4 * kFft64Input < 32768 && 2 * kFft64Output <= 32767);
static_assert(8 * kFft8Input < 32768);
static_assert(kFft64Output <= kKernelInput);
// The product of two fft64 outputs, reduced, stays within the inverse's input bound.
static_assert(kernel_output(8, kFft64Output, kFft64Output) <= kFft64Input);

}  // namespace sntrup::mult768

extern "C" {
// out[k] = 64^-1 (a*b + c*d)[k] mod 4591 for k = 0..1534, out[1535] = 0;
// |out| <= kReduced.  Inputs |.| <= kMultInput (768 each).
void CRYPTO_NAMESPACE(mult768_over64_2)(int16_t *out, const int16_t *a, const int16_t *b, const int16_t *c,
                                        const int16_t *d);
// The same for the single product a*b.
void CRYPTO_NAMESPACE(mult768_over64)(int16_t *out, const int16_t *a, const int16_t *b);

// dst (3072) = the 48-point transform of src (768, |.| <= kMultInput):
// element j is the chunk sequence at z = y^(s_o + 16 brv3(j mod 8)), o = j/8,
// s = 2, -6, 6, -2, 0, 8; |dst| <= kFft48Output.
void CRYPTO_NAMESPACE(fft48_64)(int16_t *dst, const int16_t *src);
// In place: 64 times the 48 chunk products that the 48 values determine
// (element j at 64j); any int16 in, |out| <= kUnfft48Output.
void CRYPTO_NAMESPACE(unfft48_64_scale64)(int16_t *buf);

// In place on 8 elements of R: element j = sum_i a_i y^(16 brv3(j) i); its
// inverse times 8.  |in| <= kFft8Input.
void CRYPTO_NAMESPACE(fft8_64)(int16_t *buf);
void CRYPTO_NAMESPACE(unfft8_64_scale8)(int16_t *buf);

// 16 elements of R one after another (1024) <-> lane-sliced (1024).
void CRYPTO_NAMESPACE(transpose)(int16_t *dst, const int16_t *src);
void CRYPTO_NAMESPACE(untranspose)(int16_t *dst, const int16_t *src);

// 16 lane-sliced pairs of 64-coefficient polynomials: out = a*b mod (y^64 + 1)
// times 4096^-1.  |a|, |b| <= kFft64Input; |out| <= kUnfft64Output.
void CRYPTO_NAMESPACE(mult64_nega_over4096_x16)(int16_t *out, const int16_t *a, const int16_t *b);
// src: 16 lane-sliced polynomials of 64 coefficients (|.| <= kFft64Input);
// dst (2048): their values at y = w^e, e = 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5,
// 13, 15, 7, 3, 11, |dst| <= kFft64Output.
void CRYPTO_NAMESPACE(fft64)(int16_t *dst, const int16_t *src);
// The inverse: from 16 point values (|.| <= kFft64Input) of a product of
// degree <= 14 in y, 16 times that product reduced modulo y^8 - w, that is
// modulo y^64 + 1; |dst| <= kUnfft64Output.
void CRYPTO_NAMESPACE(unfft64_scale16)(int16_t *dst, const int16_t *src);

// 16 lane-sliced pairs: out = a*b mod (w^8 + 1) times 2^-16 (out may equal a);
// |a|, |b| <= kKernelInput, |out| <= kKernelOutput.
void CRYPTO_NAMESPACE(mult8_nega_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b);
// 16 lane-sliced full products of 1-, 2- and 4-coefficient polynomials (1, 3
// and 7 coefficients out) times 2^-16; the same bounds.
void CRYPTO_NAMESPACE(mult1_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(mult2_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b);
void CRYPTO_NAMESPACE(mult4_over65536_x16)(int16_t *out, const int16_t *a, const int16_t *b);
}

#endif
