// The reciprocal in Rq beside OpenSSL's X25519 shared-secret derivation, and
// the exported routines of its layers call by call: the full jumps at each
// level of the recursion and the three-prime updates of f and g.  The
// reciprocal itself makes eleven matrix-only jumps of 128 steps and one
// top-row jump of 113, and keeps everything between them as values of the
// 765-point transform; those pieces have their rows in the groups
// rq_recip_jumps (the partial jumps and the products inside them) and
// rq_recip_ntt (the transforms).
#include <cstdint>

#include "crypto_core.h"
#include "peer_x25519.h"
#include "speed.h"

#define CRYPTO_NAMESPACE_PREFIX crypto_core_invsntrup761_jumpdivsteps_constbranchindex
#include "../crypto_core/invsntrup761/jumpdivsteps/jumps.h"
#include "../crypto_core/invsntrup761/jumpdivsteps/recip.h"

#define RECIP "crypto_core_invsntrup761_jumpdivsteps_constbranchindex"

namespace {

alignas(32) unsigned char in[1523], out[1523];
alignas(32) int16_t f[768], g[1536], record[6 * 256], sets[4][3 * 768];

}  // namespace

SPEED_GROUP(rq_recip) {
  // A dense ternary input; the time does not depend on it.
  for (int i = 0; i < 761; ++i) in[i] = static_cast<unsigned char>(i * 5 % 3 == 2 ? 0xFF : i * 5 % 3);
  for (int i = 0; i < 768; ++i) f[i] = int16_t((i * 1237) % 4591 - 2295), g[i] = int16_t((i * 811) % 4591 - 2295);
  const auto reciprocal = [] {
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex(out, in, nullptr, nullptr);
    speed::keep(out[1522]);
  };
  s.measure(RECIP, reciprocal);
  s.peer("OpenSSL X25519 EVP_PKEY_derive (vs the reciprocal)", RECIP, [] { speed::X25519::instance().derive(); });
  s.measure(RECIP " (in place)", [] {
    // Repeated in place the input becomes a reciprocal: still some input.
    crypto_core_invsntrup761_jumpdivsteps_constbranchindex(in, in, nullptr, nullptr);
    speed::keep(in[1522]);
  });
  s.measure(RECIP "_jump256divsteps", [] { speed::keep(CRYPTO_NAMESPACE(jump256divsteps)(1, f, g, record)); });
  s.measure(RECIP "_jump256xdivsteps (241 steps)",
            [] { speed::keep(CRYPTO_NAMESPACE(jump256xdivsteps)(1, f, g, record, 241)); });
  s.measure(RECIP "_jump128divsteps", [] { speed::keep(CRYPTO_NAMESPACE(jump128divsteps)(1, f, g, record)); });
  s.measure(RECIP "_jump64divsteps", [] { speed::keep(CRYPTO_NAMESPACE(jump64divsteps)(1, f, g, record)); });
  s.measure(RECIP "_jump32divsteps", [] { speed::keep(CRYPTO_NAMESPACE(jump32divsteps)(1, f, g, record)); });
  // The updates on arbitrary sets: the time does not depend on their values.
  s.measure(RECIP "_update256_fg_ntt512 (two chunks)", [] {
    CRYPTO_NAMESPACE(update256_fg_ntt512)(f, g, 762, record, sets[0], sets[1], 0, 0, sets[2], sets[3]);
    speed::keep(f[0]);
  });
  s.measure(RECIP "_update256_fg_ntt768 (one chunk)", [] {
    CRYPTO_NAMESPACE(update256_fg_ntt768)(f, g, 762, record, sets[0], sets[1], 0, 0, sets[2], sets[3]);
    speed::keep(f[0]);
  });
}
