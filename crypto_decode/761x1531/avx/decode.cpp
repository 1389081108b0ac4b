// crypto_decode_761x1531: the 1007-byte mixed-radix format of 761 digits
// modulo 1531 to a rounded Rq761, coefficient = 3*digit - 2295.
//
// Every byte string decodes, every coefficient is a multiple of 3 in
// -2295..2295, and a non-canonical encoding decodes to the polynomial of the
// reduced one.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/radix_decode.h"
#include "crypto_decode.h"

namespace {

using namespace sntrup;
using namespace sntrup::radix;

struct Format1531 {
  static constexpr const Plan &plan = kPlan1531;
  // Levels 1..5 (pair moduli 1531, 9157, 1280, 6400, 625) in vectors.
  static constexpr int vector_levels = 5;

  template <class V>
  [[gnu::always_inline]] static constexpr V coefficient(V R) {
    return R + R + R - splat<V>(2295);
  }
};

// No remainder of this format reaches m: one addition of m completes it.
static_assert(!pair_bounds(1531, 1531).needs_high_correction && !pair_bounds(9157, 9157).needs_high_correction);
static_assert(!pair_bounds(6400, 6400).needs_high_correction && !final_bounds(3475).needs_high_correction);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(void *v, const unsigned char *s) {
  decode<Format1531>(static_cast<int16_t *>(v), s);
}
