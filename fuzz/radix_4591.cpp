// The public-key format, 761x4591: 1158 arbitrary bytes.
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "radix.h"

// Runs check_radix on the input, cut or zero-filled to 1158 bytes; with step 1 every coefficient
// passes the multiple-of-step test, so that check only holds the model's decoding to -2295..2295.
FUZZ_TARGET {
  static const fuzz::RadixFormat<1158> format = {
      1,
      {crypto_decode_761x4591_avx_constbranchindex, crypto_kem_sntrup761_avx_constbranchindex_crypto_decode_761x4591,
       crypto_kem_sntrup761_avx_timingleaks_crypto_decode_761x4591},
      {crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591,
       crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x4591},
      reference::decode_761x4591, reference::encode_761x4591};
  fuzz::check_radix(format, data, size);
  return 0;
}
