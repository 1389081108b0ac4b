// The radix codecs of public keys and ciphertexts with a secret polynomial
// or secret bytes, generic and private instances alike.
#include <cstdint>

#include "crypto_decode.h"
#include "crypto_encode.h"
#include "ct/ct.h"
#include "instances.h"

namespace {

using instances::DecodeFn;
using instances::EncodeFn;
using instances::Instance;

// A secret polynomial of multiples of step in -2295..2295 (a valid input,
// so the paths a leak would take are the ones the KEM runs).
void secret_polynomial(int16_t *x, int step) {
  uint16_t r[761];
  ct::fill_random(r, sizeof r);
  for (int i = 0; i < 761; ++i) x[i] = int16_t(int(r[i] % (4590 / step + 1)) * step - 2295);
  ct::secret(x, 761 * sizeof *x);
}

}  // namespace

CT_CASE(radix_encoders) {
  struct Encoder {
    Instance<EncodeFn> instance;
    int step, bytes;
  };
  const Encoder encoders[] = {
      {{"kem constbranchindex 4591", crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591}, 1, 1158},
      {{"kem timingleaks 4591", crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x4591}, 1, 1158},
      {{"1531", crypto_encode_761x1531_avx_constbranchindex}, 3, 1007},
      {{"1531round", crypto_encode_761x1531round_avx_constbranchindex}, 1, 1007},
      {{"kem constbranchindex 1531round", crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x1531round}, 1, 1007},
      {{"kem timingleaks 1531round", crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x1531round}, 1, 1007}};
  alignas(32) int16_t x[761];
  unsigned char out[1158];
  for (const auto &e : encoders) {
    secret_polynomial(x, e.step);
    e.instance.fn(out, x);
    ct::declassify(out, size_t(e.bytes));
  }
}

CT_CASE(radix_decoders) {
  const Instance<DecodeFn> decoders4591[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x4591_avx_constbranchindex, decode_761x4591);
  const Instance<DecodeFn> decoders1531[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x1531_avx_constbranchindex, decode_761x1531);
  alignas(32) int16_t x[761];
  for (const auto &[name, decode] : decoders4591) {
    auto s = ct::secret_bytes(1158);
    decode(x, s.data());
    ct::declassify(x, sizeof x);
  }
  for (const auto &[name, decode] : decoders1531) {
    auto s = ct::secret_bytes(1007);
    decode(x, s.data());
    ct::declassify(x, sizeof x);
  }
}
