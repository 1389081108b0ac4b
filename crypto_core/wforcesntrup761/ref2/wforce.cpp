// crypto_core_wforcesntrup761: in when its weight is 286, otherwise the fixed
// short polynomial (286 ones, then 475 zeros).  Works in place.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_core/wforcesntrup761/keep_mask.h"

namespace {

constexpr int kCount = 761;
constexpr int kWeight = sntrup::kShortWeight;

// Coefficient i of the fixed short polynomial.
constexpr uint8_t default_coefficient(int i) { return i < kWeight ? 1 : 0; }

}  // namespace

// The weight only shapes the mask; every byte is read and written the same
// way whatever the weight is.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  int16_t keep = sntrup::keep_mask(in);
  for (int i = 0; i < kCount; ++i) out[i] = sntrup::select_byte(keep, in[i], default_coefficient(i));
  return 0;
}
