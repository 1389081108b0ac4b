// The transform-based 768-by-768 products with every operand secret.
#include <cstdint>

#include "ct/ct.h"

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/mult768.h"

CT_CASE(mult768_products) {
  alignas(32) int16_t in[4][768], out[1536];
  ct::fill_random(in, sizeof in);
  for (auto &operand : in)
    for (int16_t &x : operand) x = int16_t(x % 2296);  // centred inputs
  // Marked only after the fill and the reduction, because storing defined values would make the
  // memory defined again. Only out is declassified between the two products, so the second still
  // reads secret operands.
  ct::secret(in, sizeof in);
  crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64_2(out, in[0], in[1], in[2], in[3]);
  ct::declassify(out, sizeof out);
  crypto_core_invsntrup761_jumpdivsteps_constbranchindex_mult768_over64(out, in[0], in[1]);
  ct::declassify(out, sizeof out);
}
