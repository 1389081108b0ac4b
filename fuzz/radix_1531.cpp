// The ciphertext format, 761x1531: 1007 arbitrary bytes; the plain encoder
// and the rounding ones all re-encode the decoded (rounded) polynomial.
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "radix.h"

FUZZ_TARGET {
  static const fuzz::RadixFormat<1007> format = {
      3,
      {crypto_decode_761x1531_avx_constbranchindex, crypto_kem_sntrup761_avx_constbranchindex_crypto_decode_761x1531,
       crypto_kem_sntrup761_avx_timingleaks_crypto_decode_761x1531},
      {crypto_encode_761x1531_avx_constbranchindex, crypto_encode_761x1531round_avx_constbranchindex,
       crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x1531round,
       crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x1531round},
      reference::decode_761x1531, reference::encode_761x1531};
  fuzz::check_radix(format, data, size);
  return 0;
}
