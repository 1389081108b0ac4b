// crypto_core_scale3sntrup761: 3*in in Rq, on Rq761 bytes.  Works in place.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "common/vector16.h"
#include "crypto_core.h"

namespace {

using sntrup::i16x16;

constexpr int16_t kQ = 4591;
constexpr int16_t kHalfQ = (kQ - 1) / 2;
static_assert(kHalfQ == 2295);
constexpr int kCount = 761;
constexpr int kLanes = 16;

// x + q in the lanes where x < 0.
[[gnu::always_inline]] inline i16x16 add_q_if_negative(i16x16 x) {
  return x + (sntrup::mask_negative(x) & sntrup::broadcast16(kQ));
}

// scale3(x): the representative of 3x modulo q in -2295..2295.
// in: |x| <= 2295.  Then 3x lies in -6885..6885 (no 16-bit wrap), and
//   3x - 2296                in -9181..4589
//   add q if negative        in -4590..4589
//   add q if negative        in 0..4590
//   - 2295                   in -2295..2295,
// which is congruent to 3x since the offsets -2296 - 2295 = -q cancel with
// the multiples of q added.  Other inputs go through the same 16-bit steps.
[[gnu::always_inline]] inline i16x16 scale3(i16x16 x) {
  x = x + x + x;
  x = x - sntrup::broadcast16(kHalfQ + 1);
  x = add_q_if_negative(x);
  return add_q_if_negative(x) - sntrup::broadcast16(kHalfQ);
}
static_assert((kHalfQ + 1) + kHalfQ == kQ);

// 47 steps cover coefficients 0..751, the last step 745..760.
constexpr int kSteps = kCount / kLanes;
constexpr int kLastStep = kCount - kLanes;
static_assert(kSteps == 47 && kLastStep == 745 && kSteps * kLanes > kLastStep);

}  // namespace

// The last 16 input coefficients are loaded before the loop: in place, the
// loop has already overwritten coefficients 745..751 with scaled values by
// the time the last step runs.
extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  i16x16 last = sntrup::load16(in + 2 * kLastStep);
  for (int i = 0; i < kSteps * kLanes; i += kLanes) sntrup::store16(out + 2 * i, scale3(sntrup::load16(in + 2 * i)));
  sntrup::store16(out + 2 * kLastStep, scale3(last));
  return 0;
}
