// The R3 product and its 768x768 kernels.
#include <cstdint>
#include <cstring>

#include "crypto_core.h"
#include "speed.h"

namespace {

// Times the full products of 761 small coefficients, then the kernels that work on padded arrays.
// The two levels get separate inputs because their bytes are coded differently: f and g hold -1, 0
// and 1, a and b hold 0, 1 and 2. The group fills them all before its first measurement.
alignas(32) unsigned char f[761], g[761], h[761], a[768], b[768], c[1536];

void fill_inputs() {
  for (int i = 0; i < 761; ++i) {
    // The cast stores -1 as 255, so f begins 255, 0, 1 and g begins 255, 1, 0.
    f[i] = static_cast<unsigned char>(i * 7 % 3 - 1);
    g[i] = static_cast<unsigned char>(i * 5 % 3 - 1);
  }
  for (int i = 0; i < 768; ++i) {
    a[i] = static_cast<unsigned char>(i * 11 % 3);
    b[i] = static_cast<unsigned char>(i * 13 % 3);
  }
  // The loop left 1 and 2 here. Clearing them keeps both inputs to degree 766 at most, so their
  // product has degree 1532 at most and fits the 1536 bytes of c.
  a[767] = b[767] = 0;
}

}  // namespace

SPEED_GROUP(r3_mult) {
  fill_inputs();
  s.measure("crypto_core_mult3sntrup761_avx2unsigned_constbranchindex", [] {
    crypto_core_mult3sntrup761_avx2unsigned_constbranchindex(h, f, g, nullptr);
    speed::keep(h[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_mult3sntrup761(h, f, g, nullptr);
    speed::keep(h[0]);
  });
  s.measure("crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3", [] {
    crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_refined_karatsuba3(c, a, b);
    speed::keep(c[0]);
  });
  s.measure("crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3", [] {
    crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_768_karatsuba3(c, a, b);
    speed::keep(c[0]);
  });
  s.measure("crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_32x32", [] {
    crypto_core_mult3sntrup761_avx2unsigned_constbranchindex_mult3_32x32(c, a, b);
    speed::keep(c[0]);
  });
}
