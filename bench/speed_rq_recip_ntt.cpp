// The reciprocal's NTT product layer: one prepare, one mul, one add, one
// finale of each size, and the transforms beneath them, beside the
// Rq-by-small product's 512-point transforms.
#include <cstdint>

#include "crypto_core.h"
#include "peer_x25519.h"
#include "speed.h"

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/dft765.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/ntt.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/polymul.h"

namespace {

alignas(32) int16_t operand[768], out[768];
alignas(32) int16_t sets[3][3 * 768];
alignas(32) int16_t area[768];
alignas(32) int16_t spectrum[sntrup::dft765::kSpectrum];

#define RECIP "crypto_core_invsntrup761_jumpdivsteps_constbranchindex_"

}  // namespace

SPEED_GROUP(rq_recip_ntt) {
  for (int i = 0; i < 768; ++i) operand[i] = int16_t((i * 1237) % 9181 - 4590);
  s.measure(RECIP "polymul_ntt512_256_prepare", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(sets[0], operand);
    speed::keep(sets[0][0]);
  });
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(sets[1], operand);
  s.measure(RECIP "polymul_ntt512_mul", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_mul)(sets[2], sets[0], sets[1]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt512_add", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_add)(sets[2], sets[0], sets[1]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt512_mul2_add", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(sets[2], sets[0], sets[1], sets[1], sets[0]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt512_finale", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_finale)(out, sets[2]);
    speed::keep(out[0]);
  });
  // The matrix pass (two sums of two products) and the finale over its own
  // set: the values do not change the cycles.
  s.measure(RECIP "polymul_ntt512_mul_matrix", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(sets[2], sets[1], sets[0], sets[0], sets[0], sets[0]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt512_finale_in_place", [] {
    CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(sets[2], sets[2]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt768_256_prepare", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(sets[0], operand);
    speed::keep(sets[0][0]);
  });
  s.measure(RECIP "polymul_ntt768_512_prepare", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(sets[1], operand);
    speed::keep(sets[1][0]);
  });
  s.measure(RECIP "polymul_ntt768_mul", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_mul)(sets[2], sets[0], sets[1]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt768_add", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_add)(sets[2], sets[0], sets[1]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt768_mul2_add", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(sets[2], sets[0], sets[1], sets[1], sets[0]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt768_finale", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_finale)(out, sets[2]);
    speed::keep(out[0]);
  });
  s.measure(RECIP "polymul_ntt768_768_prepare", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_768_prepare)(sets[1], operand);
    speed::keep(sets[1][0]);
  });
  s.measure(RECIP "polymul_ntt768_mul_matrix", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(sets[2], sets[1], sets[0], sets[0], sets[0], sets[0]);
    speed::keep(sets[2][0]);
  });
  s.measure(RECIP "polymul_ntt768_finale_in_place", [] {
    CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(sets[2], sets[2]);
    speed::keep(sets[2][0]);
  });
  // The transforms alone (in place call after call: the cycles do not
  // depend on the values).
  for (int i = 0; i < 768; ++i) area[i] = operand[i];
  s.measure(RECIP "ntt512_256_12289", [] {
    CRYPTO_NAMESPACE(ntt512_256_12289)(area, 1);
    speed::keep(area[0]);
  });
  s.measure(RECIP "invntt512_12289", [] {
    CRYPTO_NAMESPACE(invntt512_12289)(area, 1);
    speed::keep(area[0]);
  });
  s.measure(RECIP "ntt768_256_10753", [] {
    CRYPTO_NAMESPACE(ntt768_256_10753)(area, 1);
    speed::keep(area[0]);
  });
  s.measure(RECIP "ntt768_512_10753", [] {
    CRYPTO_NAMESPACE(ntt768_512_10753)(area, 1);
    speed::keep(area[0]);
  });
  s.measure(RECIP "invntt768_10753", [] {
    CRYPTO_NAMESPACE(invntt768_10753)(area, 1);
    speed::keep(area[0]);
  });
  // The 765-point transform modulo 4591 itself: the matrix entries of 128-
  // and 256-step jumps (129 and 257 coefficients; 129 scaled, as the
  // reciprocal transforms them), f and g (762), and the
  // inverse, in place and windowed.
  s.measure(RECIP "dft765_forward (n = 129)", [] {
    CRYPTO_NAMESPACE(dft765_forward)(spectrum, operand, 129);
    speed::keep(spectrum[0]);
  });
  s.measure(RECIP "dft765_forward_scaled (n = 129)", [] {
    CRYPTO_NAMESPACE(dft765_forward_scaled)(spectrum, operand, 129);
    speed::keep(spectrum[0]);
  });
  s.measure(RECIP "dft765_forward (n = 257)", [] {
    CRYPTO_NAMESPACE(dft765_forward)(spectrum, operand, 257);
    speed::keep(spectrum[0]);
  });
  s.measure(RECIP "dft765_forward (n = 762)", [] {
    CRYPTO_NAMESPACE(dft765_forward)(spectrum, operand, 762);
    speed::keep(spectrum[0]);
  });
  s.measure(RECIP "dft765_inverse", [] {
    CRYPTO_NAMESPACE(dft765_inverse)(spectrum, spectrum);
    speed::keep(spectrum[0]);
  });
  // The reciprocal's kind: 128 coefficients from 128 j mod 765 on (here
  // ten vectors, the most a window touches).
  s.measure(RECIP "dft765_inverse_window (at = 640)", [] {
    CRYPTO_NAMESPACE(dft765_inverse_window)(out, spectrum, 640);
    speed::keep(out[0]);
  });
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs dft765_forward n = 762)", RECIP "dft765_forward (n = 762)",
         [] { speed::X25519::instance().derive(); });
  s.measure(RECIP "crt768", [] {
    CRYPTO_NAMESPACE(crt768)(sets[2]);
    speed::keep(sets[2][0]);
  });
  // The Rq-by-small product's 512-point transforms, one polynomial.
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681 (1 polynomial)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681(area, 1);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681 (1 polynomial)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681(area, 1);
    speed::keep(area[0]);
  });
}
