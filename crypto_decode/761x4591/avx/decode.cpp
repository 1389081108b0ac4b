// crypto_decode_761x4591: the 1158-byte mixed-radix format of 761 digits
// modulo 4591 to an Rq761, coefficient = digit - 2295.
//
// Every byte string decodes, every coefficient lands in -2295..2295, and a
// non-canonical encoding (a pair or the final digit beyond its modulus)
// decodes to the polynomial of the reduced one.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/radix_decode.h"
#include "crypto_decode.h"

namespace {

using namespace sntrup;
using namespace sntrup::radix;

struct Format4591 {
  static constexpr const Plan &plan = kPlan4591;
  // Levels 1..5 (pair moduli 4591, 322, 406, 644, 1621) in vectors.
  static constexpr int vector_levels = 5;

  template <class V>
  [[gnu::always_inline]] static constexpr V coefficient(V R) {
    return R - splat<V>(2295);
  }
};

// Only the pairs whose first modulus is 322 or 406 can leave a remainder of
// m or more; everywhere else one addition of m completes the reduction.
static_assert(pair_bounds(322, 322).needs_high_correction && pair_bounds(406, 406).needs_high_correction);
static_assert(!pair_bounds(4591, 4591).needs_high_correction && !pair_bounds(644, 644).needs_high_correction);
static_assert(!final_bounds(1608).needs_high_correction);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(void *v, const unsigned char *s) {
  decode<Format4591>(static_cast<int16_t *>(v), s);
}
