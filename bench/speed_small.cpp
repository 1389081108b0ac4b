// The ternary codecs, freeze mod 3 and the small polynomial cores, out of
// place and, where the KEM calls them so, in place.
#include <cstdint>
#include <cstring>

#include "crypto_core.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "speed.h"

namespace {

alignas(32) unsigned char small[761], packed[191], rq[1522], rq_out[1522], bytes[1522], forced[761];

void fill_inputs() {
  for (int i = 0; i < 761; ++i) small[i] = static_cast<unsigned char>(i * 7 % 3 - 1);
  for (int i = 0; i < 761; ++i) {
    int16_t x = int16_t((i * 1237) % 4591 - 2295);
    std::memcpy(rq + 2 * i, &x, 2);
  }
  std::memset(packed, 0x55, sizeof packed);
}

}  // namespace

SPEED_GROUP(small) {
  fill_inputs();
  s.measure("crypto_encode_761x3_avx_constbranchindex", [] {
    crypto_encode_761x3_avx_constbranchindex(packed, small);
    speed::keep(packed[0]);
  });
  s.measure("crypto_decode_761x3_avx_constbranchindex", [] {
    crypto_decode_761x3_avx_constbranchindex(forced, packed);
    speed::keep(forced[0]);
  });
  s.measure("crypto_encode_761xfreeze3_avx_constbranchindex", [] {
    crypto_encode_761xfreeze3_avx_constbranchindex(forced, rq);
    speed::keep(forced[0]);
  });
  s.measure("crypto_encode_761xfreeze3_avx_constbranchindex (in place)", [] {
    // The values stay in range: in place, the first 761 bytes become -1..1
    // and are read back as small int16 values.
    crypto_encode_761xfreeze3_avx_constbranchindex(bytes, bytes);
    speed::keep(bytes[0]);
  });
  s.measure("crypto_core_scale3sntrup761_avx_constbranchindex", [] {
    crypto_core_scale3sntrup761_avx_constbranchindex(rq_out, rq, nullptr, nullptr);
    speed::keep(rq_out[0]);
  });
  s.measure("crypto_core_scale3sntrup761_avx_constbranchindex (in place)", [] {
    // 3x mod q stays in -2295..2295, so repeating in place keeps valid inputs.
    crypto_core_scale3sntrup761_avx_constbranchindex(rq_out, rq_out, nullptr, nullptr);
    speed::keep(rq_out[0]);
  });
  s.measure("crypto_core_weightsntrup761_avx_constbranchindex", [] {
    unsigned char w[2];
    crypto_core_weightsntrup761_avx_constbranchindex(w, small, nullptr, nullptr);
    speed::keep(w[0]);
  });
  s.measure("crypto_core_wforcesntrup761_ref2_constbranchindex", [] {
    crypto_core_wforcesntrup761_ref2_constbranchindex(forced, small, nullptr, nullptr);
    speed::keep(forced[0]);
  });
  s.measure("crypto_core_wforcesntrup761_ref2_constbranchindex (in place)", [] {
    crypto_core_wforcesntrup761_ref2_constbranchindex(forced, forced, nullptr, nullptr);
    speed::keep(forced[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761 (vector)", [] {
    crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761(forced, small, nullptr, nullptr);
    speed::keep(forced[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761 (vector, in place)", [] {
    crypto_kem_sntrup761_avx_timingleaks_crypto_core_wforcesntrup761(forced, forced, nullptr, nullptr);
    speed::keep(forced[0]);
  });
}
