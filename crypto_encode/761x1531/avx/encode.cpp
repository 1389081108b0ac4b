// crypto_encode_761x1531: a rounded Rq761 (multiples of 3) in the 1007-byte
// mixed-radix format of 761 digits modulo 1531.
//
// Digit of x: floor(((x + 2295) & 0x3FFF) / 3), which is (x + 2295)/3 in
// 0..1530 for a multiple of 3 in -2295..2295.  Any int16 input still gives a
// digit below 2^14, and the encoder writes exactly 1007 bytes.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/radix_encode.h"
#include "crypto_encode.h"

namespace {

using namespace sntrup;
using namespace sntrup::radix;

struct Format1531 {
  static constexpr const Plan &plan = kPlan1531;
  static constexpr int vector_levels = 6;  // levels 1..6; 7..11 are short

  template <class V>
  [[gnu::always_inline]] static constexpr V digit(V x) {
    return mulhi((x + splat<V>(2295)) & splat<V>(0x3fff), splat<V>(kThird));
  }
};

static_assert(Format1531::digit(i16x1{-2295}).v == 0 && Format1531::digit(i16x1{2295}).v == 1530);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *out, const void *v) {
  encode<Format1531>(out, static_cast<const int16_t *>(v));
}
