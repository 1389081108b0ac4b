// The reciprocal in R3 with a secret input, generic and private instances
// alike: an invertible one, one sharing the modulus's degree-19 factor is
// not needed, since no branch may depend on the input at all; the flag and
// the result are what the caller receives.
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
