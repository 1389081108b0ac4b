// The decision of weight forcing, shared by its scalar and vector forms.
#ifndef SNTRUP_CRYPTO_CORE_WFORCESNTRUP761_KEEP_MASK_H
#define SNTRUP_CRYPTO_CORE_WFORCESNTRUP761_KEEP_MASK_H

#include <cstdint>

#include "common/ct_mask.h"
#include "crypto_core.h"
#include "crypto_decode.h"

// Bound by the build to this compilation's weight core and int16 decoder.
CRYPTO_CORE_DECLARE(crypto_core_weightsntrup761);
CRYPTO_DECODE_DECLARE(crypto_decode_int16);

namespace sntrup {

inline constexpr int16_t kShortWeight = 286;
// A weight lies in 0..761, so weight - 286 and 286 - weight stay below 2^15
// in magnitude, as mask_equal needs.
static_assert(761 - kShortWeight < (1 << 15) && kShortWeight < (1 << 15));

// All ones when in (761 bytes) has weight 286, zero otherwise: the weight
// goes through the weight core and back through the int16 decoder, and
// becomes a mask without a branch.  |weight - 286| <= 761 cannot wrap.
[[gnu::always_inline]] inline int16_t keep_mask(const unsigned char *in) {
  unsigned char encoded[2];
  crypto_core_weightsntrup761(encoded, in, nullptr, nullptr);
  int16_t weight;
  crypto_decode_int16(&weight, encoded);
  return mask_equal(weight, kShortWeight);
}

}  // namespace sntrup

#endif
