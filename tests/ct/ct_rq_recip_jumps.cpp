// The jumps of the reciprocal in Rq with f and g secret, from public delta
// values on both sides of the exchange condition; and with delta secret as
// well, as it is from the second jump of the reciprocal on.  The record and
// the returned delta are what the caller receives: declassified.  The
// partial records of 256 steps (the matrix alone, the top row) likewise.
#include <cstdint>
#include <cstring>

#include "ct/ct.h"
#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/jumps.h"

namespace {

using JumpFn = int (*)(int, const int16_t *, const int16_t *, int16_t *);
using JumpXFn = int (*)(int, const int16_t *, const int16_t *, int16_t *, int);

struct Size {
  int n, steps;  // the x variant's count: the reciprocal's at this size
  JumpFn full;
  JumpXFn x;
};
const Size kSizes[] = {
    {32, 17, CRYPTO_NAMESPACE(jump32divsteps), CRYPTO_NAMESPACE(jump32xdivsteps)},
    {64, 49, CRYPTO_NAMESPACE(jump64divsteps), CRYPTO_NAMESPACE(jump64xdivsteps)},
    {128, 113, CRYPTO_NAMESPACE(jump128divsteps), CRYPTO_NAMESPACE(jump128xdivsteps)},
    {256, 241, CRYPTO_NAMESPACE(jump256divsteps), CRYPTO_NAMESPACE(jump256xdivsteps)},
};

}  // namespace

CT_CASE(rq_recip_jumps) {
  alignas(32) int16_t f[256], g[256], record[6 * 256];
  for (const Size &s : kSizes)
    for (int delta : {1, -300, 300}) {
      ct::fill_random(f, sizeof f);
      ct::fill_random(g, sizeof g);
      ct::secret(f, sizeof f);
      ct::secret(g, sizeof g);
      int result = s.full(delta, f, g, record);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
      result = s.x(delta, f, g, record, s.steps);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);

      int secret_delta = delta;
      ct::secret(&secret_delta, sizeof secret_delta);
      result = s.full(secret_delta, f, g, record);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
    }
  // The partial records of 128 and 256 steps, with delta public and secret.
  for (int delta : {1, -300, 300})
    for (bool secret_delta : {false, true}) {
      ct::fill_random(f, sizeof f);
      ct::fill_random(g, sizeof g);
      ct::secret(f, sizeof f);
      ct::secret(g, sizeof g);
      int d = delta;
      if (secret_delta) ct::secret(&d, sizeof d);
      int result = CRYPTO_NAMESPACE(jump256divsteps_matrix)(d, f, g, record);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
      result = CRYPTO_NAMESPACE(jump256xdivsteps_top)(d, f, g, record, 241);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
      result = CRYPTO_NAMESPACE(jump128divsteps_matrix)(d, f, g, record);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
      result = CRYPTO_NAMESPACE(jump128xdivsteps_top)(d, f, g, record, 113);
      ct::declassify(record, sizeof record);
      ct::declassify(&result, sizeof result);
    }
}
