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

// The consuming forms, in the key's 2752-byte buffer: both factors secret,
// out apart and out = in.
CT_CASE(r3_mult_consuming) {
  using ConsumingFn = int (*)(unsigned char *, const unsigned char *, unsigned char *, const unsigned char *);
  const ConsumingFn forms[] = {crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_consuming,
                               crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761_consuming,
                               crypto_kem_sntrup761_avx_timingleaks_crypto_core_mult3sntrup761_consuming};
  alignas(32) unsigned char buf[2752];
  for (ConsumingFn mult : forms) {
    auto in = ct::secret_bytes(761);
    unsigned char out[761];
    ct::fill_random(buf, 761);
    ct::secret(buf, 761);
    mult(out, in.data(), buf, nullptr);
    ct::declassify(out, sizeof out);
    ct::fill_random(buf, 761);
    ct::secret(buf, 761);
    mult(in.data(), in.data(), buf, nullptr);  // in place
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
  alignas(32) unsigned char scratch[1216];
  secret_coefficients(a, 768, 767);
  secret_coefficients(b, 768, 767);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3_scratch(out, a, b, scratch);
  ct::declassify(out, sizeof out);
  secret_coefficients(a, 768, 768);
  secret_coefficients(b, 768, 768);
  crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3(out, a, b);
  ct::declassify(out, sizeof out);
}
