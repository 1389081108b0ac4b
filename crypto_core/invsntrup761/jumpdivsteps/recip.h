// The reciprocal driver's routines, exported to the primitive's other units.
#ifndef SNTRUP_INVSNTRUP761_RECIP_H
#define SNTRUP_INVSNTRUP761_RECIP_H

#include <cstdint>

#include "common/crypto_namespace.h"

// rq_recip3: out (761 int16, centred) = 1/(3*in) in Rq for the 761 signed
// bytes at in, read as integers.  Returns 0 when 3*in is invertible, -1
// otherwise (then out is what the computation leaves, 0 for in = 0).
// out may be the same memory as in.
extern "C" int CRYPTO_NAMESPACE(rq_recip3)(int16_t *out, const int8_t *in);
// rq_recip3_values: rq_recip3, and what a product by the reciprocal can
// reuse of the last step: values (kSpectrum int16 of dft765.h, 32-byte
// aligned, each |.| <= 2881) the values of v, the top-right entry of the
// whole matrix, and *scale (centred) the s with out(x) = s x^761 v(1/x).
// v(0) = 0 (every step's top-right entry is 0 or x), so the ring modulo
// x^765 - 1 holds that identity exactly.
extern "C" int CRYPTO_NAMESPACE(rq_recip3_values)(int16_t *out, int16_t *values, int16_t *scale, const int8_t *in);
// rq_recip: out (761 int16, centred) = 1/in in Rq for any in of 761 centred
// coefficients (-2295..2295).  Returns 0 when in is invertible, -1 for in = 0
// (x^761 - x - 1 is irreducible modulo 4591: every other in is invertible).
// out may be the same memory as in.
extern "C" int CRYPTO_NAMESPACE(rq_recip)(int16_t *out, const int16_t *in);

// update256_fg_ntt512, update256_fg_ntt768: f, g (centred) replaced by the
// pair after a 256-divstep jump, given its record (u, v, q, r, f', g') and
// the prepared transform sets U, V, Q, R of u, v, q, r (slot 0 of u and v
// cleared, their x^256 terms given as the masks wrap_u, wrap_v).  Old
// coefficients 256..len-1 are processed, in chunks of 256 (512-point sets)
// or 512 (768-point sets); f and g must hold the chunks that start below
// len in full.  The new coefficients are centred.
extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt512)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R);
extern "C" void CRYPTO_NAMESPACE(update256_fg_ntt768)(int16_t *f, int16_t *g, int len, const int16_t *record,
                                                      const int16_t *U, const int16_t *V, int16_t wrap_u,
                                                      int16_t wrap_v, const int16_t *Q, const int16_t *R);

#endif
