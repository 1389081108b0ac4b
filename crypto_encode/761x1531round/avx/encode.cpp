// crypto_encode_761x1531round: an Rq761 rounded to the nearest multiples of
// 3 and written in the 1007-byte mixed-radix format of 761 digits modulo 1531.
//
// a = (x*10923 + 2^14) >> 15 is x/3 rounded to the nearest integer, and the
// digit of 3a is floor(((3a + 2295) & 0x3FFF) / 3), which is a + 765 in
// 0..1530 for x in -2295..2295.  Any int16 input still gives a digit below
// 2^14, and the encoder writes exactly 1007 bytes.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/radix_encode.h"
#include "crypto_encode.h"

namespace {

using namespace sntrup;
using namespace sntrup::radix;

// 10923 = (2^15 + 1)/3: x*10923/2^15 = x/3 + x/(3*2^15).  x/3 lies at
// least 1/6 from a half, and the error stays below 1/6 for |x| < 2^14, so
// the rounding is exact there; checked at compile time for every x in
// -16386..16383, with 3a the nearest multiple of 3.
constexpr int16_t kRoundThird = (32768 + 1) / 3;
static_assert(kRoundThird == 10923);
static_assert([] {
  for (int x = -16386; x <= 16383; ++x) {
    int a = (x * kRoundThird + (1 << 14)) >> 15;
    if (3 * a - x > 1 || x - 3 * a > 1) return false;  // |x - 3a| <= 1: the nearest multiple
  }
  return true;
}());

struct Format1531Round {
  static constexpr const Plan &plan = kPlan1531;
  static constexpr int vector_levels = 6;

  template <class V>
  [[gnu::always_inline]] static constexpr V digit(V x) {
    V a = mulhrs(x, splat<V>(kRoundThird));
    return mulhi((a + a + a + splat<V>(2295)) & splat<V>(0x3fff), splat<V>(kThird));
  }
};

static_assert(Format1531Round::digit(i16x1{-2295}).v == 0 && Format1531Round::digit(i16x1{2295}).v == 1530);
static_assert(Format1531Round::digit(i16x1{-2294}).v == 0 && Format1531Round::digit(i16x1{2294}).v == 1530 &&
              Format1531Round::digit(i16x1{2293}).v == 1529);

}  // namespace

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *out, const void *v) {
  encode<Format1531Round>(out, static_cast<const int16_t *>(v));
}
