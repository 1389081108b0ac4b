// The comparison and the little-endian codecs with secret inputs.
#include <cstdlib>

#include "crypto_declassify.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "crypto_verify.h"
#include "ct/ct.h"

CT_CASE(verify_1039) {
  // Equal and unequal arrays, both secret: neither may steer a branch.
  auto x = ct::secret_bytes(1039);
  auto y = x;
  for (int differ = 0; differ < 2; ++differ) {
    if (differ) y[1015] ^= 4;
    ct::secret(y.data(), y.size());
    int r = crypto_verify_1039_avx_constbranchindex(x.data(), y.data());
    ct::declassify(&r, sizeof r);
    r = crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039(x.data(), y.data());
    ct::declassify(&r, sizeof r);
  }
}

CT_CASE(little_endian_codecs) {
  auto s = ct::secret_bytes(3044);
  alignas(32) int32_t v32[761];
  alignas(32) int16_t v16[761];
  unsigned char out[1522];
  crypto_decode_761xint32_little_constbranchindex(v32, s.data());
  crypto_decode_761xint16_little_constbranchindex(v16, s.data());
  crypto_encode_761xint16_little_constbranchindex(out, v16);
  int16_t one;
  crypto_decode_int16_ref_constbranchindex(&one, s.data());
  crypto_encode_int16_ref_constbranchindex(out, &one);
}

// The default crypto_declassify makes bytes public for valgrind: a branch
// on a declassified secret is no error.
CT_CASE(declassify_makes_public) {
  auto s = ct::secret_bytes(16);
  crypto_declassify(s.data(), s.size());
  int odd = 0;
  for (unsigned char b : s)
    if (b & 1) ++odd;  // a branch on each byte: valid only once declassified
  if (odd > 16) std::abort();
}
