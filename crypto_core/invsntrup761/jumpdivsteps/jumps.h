// The jumps of the reciprocal in Rq: N = 32, 64, 128 or 256 division steps
// on the lowest N coefficients of a pair (f, g) over Z/4591, returning the
// transition matrix and the truncated f and g that result.
//
// A divstep on (delta, f, g): if delta > 0 and g(0) != 0 mod 4591, then
// (delta, f, g) <- (1 - delta, g, f), else delta <- 1 + delta; then, with
// f0 = f(0), g0 = g(0), g <- (f0*g - g0*f) * 2^-16 / x.  The matrix (u, v;
// q, r) follows the same row operations from the identity, so that after n
// steps (x^n f_new, x^n g_new) = (u f + v g, q f + r g) modulo 4591.
//
// Record of size N (6N int16): u, v, q, r, f_new, g_new.  The top row is
// stored modulo x^N - 1: slot 0 of u and of v holds the coefficient of x^N,
// exactly 1 or 0.  u = x^N exactly when the jump made no exchange (then
// v = 0); v = x^N exactly when it exchanged at its first step and never
// again, which a start with delta >= N - 1 and g(0) != 0 gives (then u = 0).
// The x variants run n divsteps (n <= 0: none; n > N is taken as N); their
// records with 0 < n < N have no wrapped term (n = 0 gives the identity,
// whose u = 1 sits in slot 0).  Every record coefficient lies in
// -2881..2881 (a Barrett-7 reduced value); the inputs are any int16.
//
// The jumps take f and g 32-byte aligned with at least N coefficients and
// read the first N; delta is any int; the result is delta after the steps
// (computed in wrapping 32-bit arithmetic for |delta| near 2^31).
#ifndef SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_JUMPS_H
#define SNTRUP_INVSNTRUP761_JUMPDIVSTEPS_JUMPS_H

#include <immintrin.h>

#include <cstdint>

#include "../../../common/crypto_namespace.h"

namespace jumps {
enum Path : int { kUnknown = 0, kAvx2 = 1, kWide = 2, kWideFused = 3 };
}

extern "C" {

int CRYPTO_NAMESPACE(jump32divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump32xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);
int CRYPTO_NAMESPACE(jump64divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump64xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);
int CRYPTO_NAMESPACE(jump128divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump128xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);
int CRYPTO_NAMESPACE(jump256divsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump256xdivsteps)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);

// Partial records, for a caller that forms f and g after the jump itself.
// jump256divsteps_matrix: the matrix (u, v, q, r: out[0..1023]) and delta
// exactly as jump256divsteps returns them, to the bit; out needs 4N = 1024
// int16 and nothing beyond it is written.
// jump256xdivsteps_top: u, v (out[0..511]), f_new[0] (out[1024]) and delta
// exactly as jump256xdivsteps returns them, to the bit; out is a whole
// record (1536 int16) whose q, r, g and f[1..255] are unspecified.
int CRYPTO_NAMESPACE(jump256divsteps_matrix)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump256xdivsteps_top)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);
// The same for N = 128: out[0..511] and out[0..255] with f_new[0] at
// out[512] in a whole record of 768 int16.
int CRYPTO_NAMESPACE(jump128divsteps_matrix)(int delta, const int16_t *f, const int16_t *g, int16_t *out);
int CRYPTO_NAMESPACE(jump128xdivsteps_top)(int delta, const int16_t *f, const int16_t *g, int16_t *out, int n);

// The code path of this process, chosen on the first call by the processor
// alone, with the same results on every path: kAvx2; kWide where AVX512F,
// AVX512VL and AVX512BW are usable (the 32-step loop may then keep its
// state in the further registers); kWideFused where AVX512-VNNI is too (the
// matrix products then use fused multiply-adds).  jumps_use_avx2_only(1)
// pins the process to kAvx2, jumps_use_avx2_only(0) returns to the choice
// by processor (a test hook, for tools that run AVX2 only).
int CRYPTO_NAMESPACE(jumps_path)(void);
void CRYPTO_NAMESPACE(jumps_use_avx2_only)(int on);

// gf_polymul_32x32_avx2_divR(out, a0, a1, b0, b1): out[k] = the Montgomery
// reduction (times 2^-16 modulo 4591) of the exact 32-bit sum
// sum_{i+j=k} a_i b_j, k = 0..62; out[63] = 0.  Each operand of 32
// coefficients comes in two registers: the first holds coefficients 0-7
// (low lane) and 16-23 (high lane), the second 8-15 and 24-31.  Bound:
// |a_i|, |b_j| <= 7800 keeps every sum below 2^31 and the result within
// |sum|/2^16 + 2296 < 2^15.
void CRYPTO_NAMESPACE(gf_polymul_32x32_avx2_divR)(int16_t *out, __m256i a0, __m256i a1, __m256i b0, __m256i b1);

// The matrix products of the jumps, H = 32, 64, 128 (M a record of size H,
// 6H int16; all results 2H int16 in -2881..2881, exact modulo 4591):
//   uvqr_fg(F, G, M, f, g): F = u f + v g, G = q f + r g for f, g of H
//     coefficients (slot 0 of u and v read as the coefficient of x^H).
//   uvqr_vr(T, B, M, a, b): T = u a + v b, B = q a + r b for a column (a, b)
//     of an earlier record of size H, a (top row) possibly wrapped (slot 0
//     = x^H); T is stored modulo x^2H - 1, so T = x^2H is exactly 1 in slot
//     0 (and T's slot 0 is exactly 0 otherwise).
// The _x forms compute the same for records of the x variants (at H = 32
// only the _x forms exist).  f, g, a, b: |.| <= 2881.
#define JUMPS_UVQR_X_DECLARE(h)                                                                                 \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_fg_x)(int16_t *F, int16_t *G, const int16_t *M,      \
                                                               const int16_t *f, const int16_t *g);           \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_vr_x)(int16_t *T, int16_t *B, const int16_t *M,      \
                                                               const int16_t *a, const int16_t *b);
#define JUMPS_UVQR_DECLARE(h)                                                                                   \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_fg)(int16_t *F, int16_t *G, const int16_t *M,        \
                                                             const int16_t *f, const int16_t *g);             \
  void CRYPTO_NAMESPACE(gf_polymul_##h##x##h##_avx2_uvqr_vr)(int16_t *T, int16_t *B, const int16_t *M,        \
                                                             const int16_t *a, const int16_t *b);             \
  JUMPS_UVQR_X_DECLARE(h)
JUMPS_UVQR_X_DECLARE(32)
JUMPS_UVQR_DECLARE(64)
JUMPS_UVQR_DECLARE(128)
#undef JUMPS_UVQR_X_DECLARE
#undef JUMPS_UVQR_DECLARE
}

#endif
