// The clearing routine the KEM's entry points return through, alone: a body
// that does nothing, then the wipe of an entry point's stack budget, beside
// that entry point, so that the ratio is the wipe's share of a call.  The
// region is hot in the cache here (the previous sample wiped it); after a
// real call part of it has been pushed out by the call's other data, so
// the wipe costs somewhat more there.
#include <cstddef>
#include <functional>
#include <string>

#include "common/stack_wipe.h"
#include "crypto_kem.h"
#include "crypto_kem/sntrup761/avx/stack_budget.h"
#include "speed.h"

namespace {

int empty_body(sntrup::stack::Word, sntrup::stack::Word, sntrup::stack::Word, sntrup::stack::Word) { return 0; }

void wipe_of(std::size_t bytes) { speed::keep(sntrup_stack_wiped_call(0, 0, 0, 0, &empty_body, bytes)); }

// The wipe of bytes as the row named row, and beside it the entry point
// (call) as its peer.
void wipe_beside(speed::Session &s, const std::string &row, std::size_t bytes, const std::string &entry,
                 const std::function<void()> &call) {
  s.measure(row, [bytes] { wipe_of(bytes); }, double(bytes));
  s.peer(entry + " (vs the wipe of its budget)", row, call);
}

std::string budget_row(const std::string &what, std::size_t bytes) {
  return "wipe of the " + what + " budget (" + std::to_string(bytes) + " bytes)";
}

}  // namespace

SPEED_GROUP(stack_wipe) {
  namespace budget = sntrup::kem::stack_budget;
  static unsigned char pk[1158], sk[1763], ct[1039], k[32];
  crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
  crypto_kem_sntrup761_avx_constbranchindex_enc(ct, k, pk);

  wipe_beside(s, budget_row("constbranchindex enc", budget::kConstbranchindex.enc), budget::kConstbranchindex.enc,
              "crypto_kem_sntrup761_avx_constbranchindex_enc", [] {
                crypto_kem_sntrup761_avx_constbranchindex_enc(ct, k, pk);
                speed::keep(k[0]);
              });
  wipe_beside(s, budget_row("constbranchindex dec", budget::kConstbranchindex.dec), budget::kConstbranchindex.dec,
              "crypto_kem_sntrup761_avx_constbranchindex_dec", [] {
                crypto_kem_sntrup761_avx_constbranchindex_dec(k, ct, sk);
                speed::keep(k[0]);
              });
  wipe_beside(s, budget_row("timingleaks enc", budget::kTimingleaks.enc), budget::kTimingleaks.enc,
              "crypto_kem_sntrup761_avx_timingleaks_enc", [] {
                crypto_kem_sntrup761_avx_timingleaks_enc(ct, k, pk);
                speed::keep(k[0]);
              });
  wipe_beside(s, budget_row("timingleaks dec", budget::kTimingleaks.dec), budget::kTimingleaks.dec,
              "crypto_kem_sntrup761_avx_timingleaks_dec", [] {
                crypto_kem_sntrup761_avx_timingleaks_dec(k, ct, sk);
                speed::keep(k[0]);
              });
  wipe_beside(s, budget_row("keypair", budget::kConstbranchindex.keypair), budget::kConstbranchindex.keypair,
              "crypto_kem_sntrup761_avx_constbranchindex_keypair", [] {
                crypto_kem_sntrup761_avx_constbranchindex_keypair(pk, sk);
                speed::keep(sk[0]);
              });
}
