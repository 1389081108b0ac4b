// crypto_encode_761x4591: an Rq761 in the 1158-byte mixed-radix format of
// 761 digits modulo 4591.
//
// Digit of x: (x + 2295) & 0x3FFF in 16-bit arithmetic, 0..4590 for x in
// -2295..2295.  Any int16 input still gives a digit below 2^14, and the
// encoder writes exactly 1158 bytes whatever the input.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/radix_encode.h"
#include "crypto_encode.h"

namespace {

using namespace sntrup;
using namespace sntrup::radix;

struct Format4591 {
  static constexpr const Plan &plan = kPlan4591;
  // Levels 1..5 in vectors; the last pair of level 5 emits two bytes where
  // the others emit one and is done in scalar code with levels 6..11.
  static constexpr int vector_levels = 5;

  template <class V>
  [[gnu::always_inline]] static constexpr V digit(V x) {
    return (x + splat<V>(2295)) & splat<V>(0x3fff);
  }
};

static_assert(Format4591::digit(i16x1{-2295}).v == 0 && Format4591::digit(i16x1{2295}).v == 4590);
static_assert(kPlan4591.level[4].pair_bytes == 1 && kPlan4591.level[4].last_pair_bytes == 2);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *out, const void *v) {
  encode<Format4591>(out, static_cast<const int16_t *>(v));
}
