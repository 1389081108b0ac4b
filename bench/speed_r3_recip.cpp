// The reciprocal in R3: the generic deliverable, out of place and in place.
// The figure divided by 1521 is the cost of one division step (packing,
// unpacking and the copies included).
#include <cstdint>

#include "crypto_core.h"
#include "speed.h"

namespace {

alignas(32) unsigned char in[761], out[762], buffer[762];

}  // namespace

SPEED_GROUP(r3_recip) {
  // A dense ternary input; the time does not depend on it.
  for (int i = 0; i < 761; ++i) in[i] = static_cast<unsigned char>(i * 5 % 3 == 2 ? 0xFF : i * 5 % 3);
  s.measure("crypto_core_inv3sntrup761_avx_constbranchindex", [] {
    crypto_core_inv3sntrup761_avx_constbranchindex(out, in, nullptr, nullptr);
    speed::keep(out[761]);
  });
  s.measure("crypto_core_inv3sntrup761_avx_constbranchindex (in place)", [] {
    // Repeating in place keeps a valid input: the output is 0, 1, 0xFF.
    crypto_core_inv3sntrup761_avx_constbranchindex(buffer, buffer, nullptr, nullptr);
    speed::keep(buffer[761]);
  });
}
