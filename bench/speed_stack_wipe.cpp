// The clearing routine the KEM's entry points return through, alone: a body
// that does nothing, then the wipe of an entry point's stack budget, beside
// that entry point, so that the ratio is the wipe's share of a call.  The
// region is hot in the cache here (the previous sample wiped it); after a
// real call part of it has been pushed out by the call's other data, so
// the wipe costs somewhat more there.
#include <cstddef>
#include <string>

#include "common/stack_wipe.h"
#include "crypto_kem.h"
#include "crypto_kem/sntrup761/avx/stack_budget.h"
#include "speed.h"

namespace {

int empty_body(sntrup::stack::Word, sntrup::stack::Word, sntrup::stack::Word, sntrup::stack::Word) { return 0; }

void wipe_of(std::size_t bytes) { speed::keep(sntrup_stack_wiped_call(0, 0, 0, 0, &empty_body, bytes)); }

}  // namespace

SPEED_GROUP(stack_wipe) {
  namespace budget = sntrup::kem::stack_budget;
  static unsigned char pk[1158], sk[1763], ct[1039], k[32];
  crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
  crypto_kem_sntrup761_avx_constbranchindex_enc(ct, k, pk);

  const std::string enc = "wipe of the constbranchindex enc budget (" +
                          std::to_string(budget::kConstbranchindex.enc) + " bytes)";
  s.measure(enc, [] { wipe_of(budget::kConstbranchindex.enc); }, double(budget::kConstbranchindex.enc));
  s.peer("crypto_kem_sntrup761_avx_constbranchindex_enc (vs the wipe of its budget)", enc, [] {
    crypto_kem_sntrup761_avx_constbranchindex_enc(ct, k, pk);
    speed::keep(k[0]);
  });
  const std::string dec = "wipe of the constbranchindex dec budget (" +
                          std::to_string(budget::kConstbranchindex.dec) + " bytes)";
  s.measure(dec, [] { wipe_of(budget::kConstbranchindex.dec); }, double(budget::kConstbranchindex.dec));
  s.peer("crypto_kem_sntrup761_avx_constbranchindex_dec (vs the wipe of its budget)", dec, [] {
    crypto_kem_sntrup761_avx_constbranchindex_dec(k, ct, sk);
    speed::keep(k[0]);
  });
  const std::string tl_enc = "wipe of the timingleaks enc budget (" + std::to_string(budget::kTimingleaks.enc) +
                             " bytes)";
  s.measure(tl_enc, [] { wipe_of(budget::kTimingleaks.enc); }, double(budget::kTimingleaks.enc));
  s.peer("crypto_kem_sntrup761_avx_timingleaks_enc (vs the wipe of its budget)", tl_enc, [] {
    crypto_kem_sntrup761_avx_timingleaks_enc(ct, k, pk);
    speed::keep(k[0]);
  });
  const std::string keypair = "wipe of the keypair budget (" + std::to_string(budget::kConstbranchindex.keypair) +
                              " bytes)";
  s.measure(keypair, [] { wipe_of(budget::kConstbranchindex.keypair); }, double(budget::kConstbranchindex.keypair));
  s.peer("crypto_kem_sntrup761_avx_constbranchindex_keypair (vs the wipe of its budget)", keypair, [] {
    crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
    speed::keep(sk[0]);
  });
}
