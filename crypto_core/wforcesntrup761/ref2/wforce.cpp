// crypto_core_wforcesntrup761: in when its weight is 286, otherwise the fixed
// short polynomial (286 ones, then 475 zeros).  Works in place.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/ct_mask.h"
#include "crypto_core.h"
#include "crypto_decode.h"

extern "C" {
CRYPTO_CORE_DECLARE(crypto_core_weightsntrup761);
CRYPTO_DECODE_DECLARE(crypto_decode_int16);
}

namespace {

constexpr int kCount = 761;
constexpr int16_t kWeight = 286;

// Coefficient i of the fixed short polynomial.
constexpr uint8_t default_coefficient(int i) { return i < kWeight ? 1 : 0; }

}  // namespace

// The weight only shapes the mask; every byte is read and written the same
// way whatever the weight is.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  unsigned char encoded[2];
  crypto_core_weightsntrup761(encoded, in, nullptr, nullptr);
  int16_t weight;
  crypto_decode_int16(&weight, encoded);

  // All ones when the weight is 286; |weight - 286| <= 761 cannot wrap.
  int16_t keep = sntrup::mask_equal(weight, kWeight);
  for (int i = 0; i < kCount; ++i) out[i] = sntrup::select_byte(keep, in[i], default_coefficient(i));
  return 0;
}
