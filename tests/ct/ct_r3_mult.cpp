// The R3 product with both factors secret, generic and private instances,
// and the kernels it exports with secret factors.
#include <cstring>

#include "crypto_core.h"
#include "ct/ct.h"
#include "instances.h"

namespace {

// n secret coefficients 0..2 (the kernels' domain), zero from `zero_from` on.
void secret_coefficients(unsigned char *a, int n, int zero_from) {
  ct::fill_random(a, n);
  for (int i = 0; i < n; ++i) a[i] = i < zero_from ? static_cast<unsigned char>(a[i] % 3) : 0;
  ct::secret(a, n);
}

}  // namespace

CT_CASE(r3_mult) {
  const instances::Instance<instances::CoreFn> products[] =
      SNTRUP_ALL_INSTANCES(crypto_core_mult3sntrup761_avx2unsigned_constbranchindex, core_mult3sntrup761);
  for (const auto &[name, mult] : products) {
    // Any bytes: the product reads their two low bits.
    auto in = ct::secret_bytes(761), key = ct::secret_bytes(761);
    unsigned char out[761];
    mult(out, in.data(), key.data(), nullptr);
    ct::declassify(out, sizeof out);
    mult(in.data(), in.data(), key.data(), nullptr);  // in place
    ct::declassify(in.data(), in.size());
  }
}

CT_CASE(r3_kernels) {
  unsigned char a[768], b[768], out[1536];
  secret_coefficients(a, 32, 32);
  secret_coefficients(b, 32, 32);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_32x32(out, a, b);
  ct::declassify(out, 64);
  secret_coefficients(a, 768, 767);
  secret_coefficients(b, 768, 767);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3(out, a, b);
  ct::declassify(out, sizeof out);
  secret_coefficients(a, 768, 768);
  secret_coefficients(b, 768, 768);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3(out, a, b);
  ct::declassify(out, sizeof out);
}
