// The ternary codecs, freeze mod 3 and the small polynomial cores with
// secret polynomials, generic and private instances alike.  The timingleaks
// KEM's weight forcing (the vector mask form) is constant time as well.
#include <cstdint>
#include <cstring>

#include "crypto_core.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "ct/ct.h"
#include "instances.h"

namespace {

using instances::CoreFn;
using instances::DecodeFn;
using instances::EncodeFn;
using instances::Instance;

// A secret Small761: random coefficients -1, 0, 1 (a valid input, so the
// data-dependent paths a leak would take are exercised).
void secret_small(unsigned char *a, int n = 761) {
  ct::fill_random(a, n);
  for (int i = 0; i < n; ++i) a[i] = static_cast<unsigned char>(a[i] % 3 - 1);
  ct::secret(a, n);
}

// A secret short polynomial: weight exactly 286.
void secret_short(unsigned char *a) {
  std::memset(a, 0, 761);
  unsigned char r[761];
  ct::fill_random(r, sizeof r);
  for (int i = 0; i < 286; ++i) a[(i * 761 / 286 + r[i] % 2) % 761] = r[i] & 4 ? 1 : 0xff;
  ct::secret(a, 761);
}

}  // namespace

CT_CASE(ternary_codecs) {
  const Instance<EncodeFn> encoders[] = SNTRUP_ALL_INSTANCES(crypto_encode_761x3_avx_constbranchindex, encode_761x3);
  const Instance<DecodeFn> decoders[] = SNTRUP_ALL_INSTANCES(crypto_decode_761x3_avx_constbranchindex, decode_761x3);
  unsigned char a[761], s[191];
  for (const auto &[name, encode] : encoders) {
    secret_small(a);
    encode(s, a);
    ct::declassify(s, sizeof s);
  }
  for (const auto &[name, decode] : decoders) {
    auto bytes = ct::secret_bytes(191);
    decode(a, bytes.data());
    ct::declassify(a, sizeof a);
  }
}

CT_CASE(freeze3) {
  const Instance<EncodeFn> freezers[] = SNTRUP_ALL_INSTANCES(crypto_encode_761xfreeze3_avx_constbranchindex, encode_761xfreeze3);
  for (const auto &[name, freeze] : freezers) {
    auto in = ct::secret_bytes(1522);
    unsigned char out[761];
    freeze(out, in.data());
    ct::declassify(out, sizeof out);
    freeze(in.data(), in.data());  // in place, as the KEM calls it
    ct::declassify(in.data(), 761);
  }
}

CT_CASE(scale3) {
  const Instance<CoreFn> scalers[] = SNTRUP_ALL_INSTANCES(crypto_core_scale3sntrup761_avx_constbranchindex, core_scale3sntrup761);
  for (const auto &[name, scale] : scalers) {
    auto in = ct::secret_bytes(1522);
    unsigned char out[1522];
    scale(out, in.data(), nullptr, nullptr);
    ct::declassify(out, sizeof out);
    scale(in.data(), in.data(), nullptr, nullptr);
    ct::declassify(in.data(), in.size());
  }
}

CT_CASE(weight) {
  const Instance<CoreFn> weights[] = SNTRUP_ALL_INSTANCES(crypto_core_weightsntrup761_avx_constbranchindex, core_weightsntrup761);
  for (const auto &[name, weight] : weights) {
    unsigned char a[761], out[2];
    secret_small(a);
    weight(out, a, nullptr, nullptr);
    ct::declassify(out, sizeof out);
  }
}

CT_CASE(weight_force) {
  const Instance<CoreFn> forcers[] = SNTRUP_ALL_INSTANCES(crypto_core_wforcesntrup761_ref2_constbranchindex, core_wforcesntrup761);
  for (const auto &[name, force] : forcers) {
    // Both outcomes, kept and forced, with the polynomial and its weight secret.
    unsigned char a[761], out[761];
    secret_short(a);
    force(out, a, nullptr, nullptr);
    ct::declassify(out, sizeof out);
    secret_small(a);
    force(out, a, nullptr, nullptr);
    ct::declassify(out, sizeof out);
    force(a, a, nullptr, nullptr);  // in place, as the KEM calls it
    ct::declassify(a, sizeof a);
  }
}
