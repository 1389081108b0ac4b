// The reciprocal in R3 with a secret input, generic and private instances
// alike, out of place and in place.  Whether the input is invertible is
// itself secret (key generation retries on the flag only after it has the
// whole output), so the flag and the result are declassified together.
#include "crypto_core.h"
#include "ct/ct.h"
#include "instances.h"

CT_CASE(r3_reciprocal) {
  const instances::Instance<instances::CoreFn> reciprocals[] =
      SNTRUP_ALL_INSTANCES(crypto_core_inv3sntrup761_avx_constbranchindex, core_inv3sntrup761);
  for (const auto &[name, reciprocal] : reciprocals) {
    // Random bytes: every pattern of the two low bits, and high bits set.
    auto in = ct::secret_bytes(762);
    unsigned char out[762];
    reciprocal(out, in.data(), nullptr, nullptr);
    ct::declassify(out, sizeof out);
    reciprocal(in.data(), in.data(), nullptr, nullptr);  // in place
    ct::declassify(in.data(), in.size());
  }
}
