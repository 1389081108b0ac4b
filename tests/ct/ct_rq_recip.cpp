// The reciprocal in Rq with a secret input, generic and private instances
// alike, out of place and in place.  The flag (whether 3*in is invertible)
// is secret as well; the caller receives it with the result.
#include "crypto_core.h"
#include "ct/ct.h"
#include "instances.h"

CT_CASE(rq_reciprocal) {
  const instances::Instance<instances::CoreFn> reciprocals[] =
      SNTRUP_ALL_INSTANCES(crypto_core_invsntrup761_jumpdivsteps_constbranchindex, core_invsntrup761);
  for (const auto &[name, reciprocal] : reciprocals) {
    // Arbitrary signed bytes: the core reads each as an integer.
    auto in = ct::secret_bytes(1523);
    unsigned char out[1523];
    reciprocal(out, in.data(), nullptr, nullptr);
    ct::declassify(out, sizeof out);
    reciprocal(in.data(), in.data(), nullptr, nullptr);  // in place
    ct::declassify(in.data(), in.size());
  }
}
