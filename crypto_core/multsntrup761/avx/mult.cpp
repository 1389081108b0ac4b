// crypto_core_multsntrup761 by the big-by-small transform: in * key in
// Rq = Z/4591[x]/(x^761 - x - 1), key small (coefficients -1, 0, 1).  The
// full product is computed modulo 4591 alone (BIGxSMALL_mulcore, which
// leaves the factor 1751 on it), then reduced modulo x^761 - x - 1.  Works
// in place (out == in).  The consuming form (_consuming) takes the input's
// transforms in the input's own buffer of 1536 int16, 3 KB less stack.
#include <cstdint>
#include <cstring>

#include "BIGxSMALL/bigxsmall.h"
#include "BIGxSMALL/ring_reduction.h"
#include "common/crypto_namespace.h"
#include "common/small_key.h"
#include "common/vector16.h"
#include "crypto_core.h"
#include "crypto_decode.h"
#include "crypto_encode.h"

CRYPTO_DECODE_DECLARE(crypto_decode_761xint16);
CRYPTO_ENCODE_DECLARE(crypto_encode_761xint16);

namespace {

namespace bx = sntrup::bigxsmall;
constexpr int kOperand = 1536, kZeroFrom = 752;
// The consuming form's buffer is one operand of int16.
static_assert(kOperand * 2 == CRYPTO_CORE_MULTSNTRUP761_CONSUMING_BYTES);

// f[0..767] frozen to -2295..2295 as the product needs, from any int16.
[[gnu::always_inline]] inline void freeze_operand(int16_t *f) {
  const bx::Modulus m = bx::modulus();
  const sntrup::i16x16 half_up = sntrup::broadcast16(int16_t((bx::kQ + 1) / 2));
  for (int i = 0; i < bx::kRingPadded; i += 16)
    sntrup::store16(f + i, sntrup::freeze_centred(sntrup::load16(f + i), m.v, m.q, half_up));
}

// g = the key's coefficients, zero from 761 to kOperand - 1.
[[gnu::always_inline]] inline void key_operand(int16_t *g, const unsigned char *key) {
  std::memset(g + bx::kRingPadded, 0, (kOperand - bx::kRingPadded) * sizeof g[0]);
  sntrup::small_from_key<0>(g, key);
}

}  // namespace

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *key,
                                   const unsigned char *) {
  alignas(32) int16_t f[kOperand];
  alignas(32) int16_t g[kOperand];
  std::memset(f + kZeroFrom, 0, (kOperand - kZeroFrom) * sizeof f[0]);
  crypto_decode_761xint16(f, in);
  freeze_operand(f);  // any int16 is accepted
  key_operand(g, key);

  BIGxSMALL_mulcore_consuming(f, f, g);  // f and g are not needed after it
  bx::reduce_ring<true>(f);
  crypto_encode_761xint16(out, f);
  return 0;
}

// The 761 int16 of in's Rq bytes (their little-endian image, read in place)
// in a buffer of 1536 int16, aligned to 32, which then serves as f; out may
// be that buffer, and key may lie in it beyond the operand (from byte 1522
// on): the key is read before anything there is written.
extern "C" int CRYPTO_NAMESPACE(consuming)(unsigned char *out, unsigned char *in, const unsigned char *key,
                                           const unsigned char *) {
  int16_t *const f = reinterpret_cast<int16_t *>(in);
  alignas(32) int16_t g[kOperand];
  key_operand(g, key);  // before f's zeros, which may overwrite the key
  std::memset(f + bx::kRingP, 0, (kOperand - bx::kRingP) * sizeof f[0]);
  freeze_operand(f);

  BIGxSMALL_mulcore_consuming(f, f, g);
  bx::reduce_ring<true>(f);
  // The result's bytes: 47 whole vectors, then the one of elements 745..760
  // (a copy onto itself where out is the buffer).
  constexpr int kWhole = bx::kRingP / 16 * 16, kLast = bx::kRingP - 16;
  for (int i = 0; i < kWhole; i += 16) sntrup::store16(out + 2 * i, sntrup::load16(f + i));
  sntrup::store16(out + 2 * kLast, sntrup::load16(f + kLast));
  return 0;
}
