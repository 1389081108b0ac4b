// The reciprocal's transforms and NTT product layer with secret operands.
#include <cstdint>
#include <cstring>

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../../crypto_core/invsntrup761/jumpdivsteps/dft765.h"
#include "../../crypto_core/invsntrup761/jumpdivsteps/ntt.h"
#include "../../crypto_core/invsntrup761/jumpdivsteps/polymul.h"
#include "ct/ct.h"

namespace {

// Secret operands within +-4590.
void secret_operand(int16_t *a, int n) {
  ct::fill_random(a, 2 * n);
  // The remainder takes the sign of the dividend, so both signs occur: -32768 becomes -631.
  for (int i = 0; i < n; ++i) a[i] = int16_t(a[i] % 4591);
  ct::secret(a, 2 * n);
}

}  // namespace

CT_CASE(recip_polymul_ntt512) {
  alignas(32) int16_t a[512], b[512], A[3 * 512], B[3 * 512], C[3 * 512], out[512];
  secret_operand(a, 256);
  secret_operand(b, 256);
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(A, a);
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(B, b);
  CRYPTO_NAMESPACE(polymul_ntt512_mul)(C, A, B);
  CRYPTO_NAMESPACE(polymul_ntt512_mul)(A, A, A);
  CRYPTO_NAMESPACE(polymul_ntt512_add)(C, C, A);
  CRYPTO_NAMESPACE(polymul_ntt512_finale)(out, C);
  ct::declassify(out, sizeof out);
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(A, a);
  CRYPTO_NAMESPACE(polymul_ntt512_mul2_add)(C, A, B, B, A);
  CRYPTO_NAMESPACE(polymul_ntt512_finale)(out, C);
  ct::declassify(out, sizeof out);
  // The matrix pass, then the finale in place.
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(A, a);
  CRYPTO_NAMESPACE(polymul_ntt512_256_prepare)(C, b);
  CRYPTO_NAMESPACE(polymul_ntt512_mul_matrix)(C, A, B, B, B, B);
  CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(C, C);
  CRYPTO_NAMESPACE(polymul_ntt512_finale_in_place)(out, A);
  ct::declassify(out, sizeof out);
  ct::declassify(C, sizeof C);
}

CT_CASE(recip_polymul_ntt768) {
  alignas(32) int16_t a[768], b[768], A[3 * 768], B[3 * 768], C[3 * 768], out[768];
  secret_operand(a, 256);
  secret_operand(b, 512);
  CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(A, a);
  CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(B, b);
  CRYPTO_NAMESPACE(polymul_ntt768_mul)(C, A, B);
  CRYPTO_NAMESPACE(polymul_ntt768_mul)(B, A, B);
  CRYPTO_NAMESPACE(polymul_ntt768_add)(C, C, B);
  CRYPTO_NAMESPACE(polymul_ntt768_finale)(out, C);
  ct::declassify(out, sizeof out);
  CRYPTO_NAMESPACE(polymul_ntt768_512_prepare)(B, b);
  CRYPTO_NAMESPACE(polymul_ntt768_mul2_add)(C, A, B, C, A);
  CRYPTO_NAMESPACE(polymul_ntt768_finale)(out, C);
  ct::declassify(out, sizeof out);
  // Full operands (modulo x^768 - 1), the matrix pass and the finale in place.
  secret_operand(b, 768);
  for (auto &c : b) c = int16_t(c / 2);  // centred
  CRYPTO_NAMESPACE(polymul_ntt768_768_prepare)(B, b);
  CRYPTO_NAMESPACE(polymul_ntt768_256_prepare)(C, a);
  CRYPTO_NAMESPACE(polymul_ntt768_mul_matrix)(B, C, A, A, A, A);
  CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(B, B);
  CRYPTO_NAMESPACE(polymul_ntt768_finale_in_place)(out, C);
  ct::declassify(out, sizeof out);
  ct::declassify(B, sizeof B);
  // The full-input transform, the pointwise product and crt768 alone.
  secret_operand(a, 768);
  std::memcpy(C, a, sizeof a);
  std::memcpy(C + 768, a, sizeof a);
  std::memcpy(C + 1536, a, sizeof a);
  CRYPTO_NAMESPACE(ntt768_769)(C, 1);
  CRYPTO_NAMESPACE(ntt768_7681)(C + 768, 1);
  CRYPTO_NAMESPACE(ntt768_10753)(C + 1536, 1);
  CRYPTO_NAMESPACE(pointwise768_769)(C, C);
  CRYPTO_NAMESPACE(crt768)(C);
  ct::declassify(C, sizeof C);
}

// The 765-point transform modulo 4591: forward from 257, 762 and 765 secret
// coefficients, a pointwise square, the inverse in place.
CT_CASE(recip_dft765) {
  alignas(32) int16_t a[768], s[sntrup::dft765::kSpectrum];
  for (int n : {257, 762, 765}) {
    secret_operand(a, n);
    CRYPTO_NAMESPACE(dft765_forward)(s, a, n);
    for (auto &x : s) x = int16_t(x * x % 4591);
    CRYPTO_NAMESPACE(dft765_inverse)(s, s);
    ct::declassify(s, sizeof s);
  }
}

// The scaled forward transform of 129 secret coefficients (the pruned
// form) and the windowed inverse of secret values, at a start of nine
// vectors and at one of ten that wraps past 764.
CT_CASE(recip_dft765_scaled_window) {
  alignas(32) int16_t a[768], s[sntrup::dft765::kSpectrum], out[sntrup::dft765::kWindow];
  secret_operand(a, 129);
  CRYPTO_NAMESPACE(dft765_forward_scaled)(s, a, 129);
  ct::declassify(s, sizeof s);
  for (int at : {0, 700}) {
    secret_operand(a, 765);
    CRYPTO_NAMESPACE(dft765_forward)(s, a, 765);
    CRYPTO_NAMESPACE(dft765_inverse_window)(out, s, at);
    ct::declassify(out, sizeof out);
  }
}
