// The NTT product in Rq by a small polynomial and its transforms.
#include <cstdint>
#include <cstring>

#include "crypto_core.h"
#include "speed.h"

namespace {

alignas(32) unsigned char rq[1522], out[1522], key[761];
alignas(32) int16_t area[6 * 512];
alignas(32) int16_t operands[2][768];

void fill_inputs() {
  for (int i = 0; i < 761; ++i) {
    int16_t x = int16_t((i * 1237) % 4591 - 2295);
    std::memcpy(rq + 2 * i, &x, 2);
    key[i] = static_cast<unsigned char>(i * 7 % 3 - 1);
  }
}

// The transforms run in place on the same area call after call, so the
// values leave the input bounds after the first; the code is constant time
// (and its lane arithmetic wraps), so the cycles do not depend on them.
void fill_area() {
  for (int i = 0; i < 6 * 512; ++i) area[i] = int16_t((i * 1237) % 4591 - 2295);
}

}  // namespace

SPEED_GROUP(rq_mult) {
  fill_inputs();
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex", [] {
    crypto_core_multsntrup761_avx800_constbranchindex(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex (in place)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex(out, out, key, nullptr);
    speed::keep(out[0]);
  });
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_core_multsntrup761(out, rq, key, nullptr);
    speed::keep(out[0]);
  });
  for (int i = 0; i < 768; ++i) {
    operands[0][i] = int16_t((i * 1237) % 4591 - 2295);
    operands[1][i] = int16_t(i * 7 % 3 - 1);
  }
  // The whole cyclic product modulo one prime: transforms, pointwise products, inverse.
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_7681", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_7681(area, operands[0], operands[1]);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_10753", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_cyclic_product_10753(area, operands[0], operands[1]);
    speed::keep(area[0]);
  });
  fill_area();
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681 (batch 6)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_ntt512_7681(area, 6);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753 (batch 6)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_ntt512_10753(area, 6);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681 (batch 3)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_invntt512_7681(area, 3);
    speed::keep(area[0]);
  });
  s.measure("crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753 (batch 3)", [] {
    crypto_core_multsntrup761_avx800_constbranchindex_invntt512_10753(area, 3);
    speed::keep(area[0]);
  });
}
