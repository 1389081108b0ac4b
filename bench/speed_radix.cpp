// The radix codecs of public keys (761x4591) and ciphertexts (761x1531).
#include <cstdint>
#include <cstring>

#include "crypto_decode.h"
#include "crypto_encode.h"
#include "speed.h"

namespace {

// Times five conversions between arrays of 761 int16 values and packed byte strings. fill_inputs
// gives the arrays fixed values first, and the rows then share them: each encoder writes the byte
// array that the decoder of the same length reads, and both decoders write to decoded.
alignas(32) int16_t poly[761], rounded[761], decoded[761];
alignas(32) unsigned char key[1158], cipher[1007];

void fill_inputs() {
  for (int i = 0; i < 761; ++i) {
    poly[i] = int16_t((i * 1237) % 4591 - 2295);
    // The remainder, 0 to 1530, is scaled before the shift, so each value is a multiple of 3 from
    // -2295 to 2295: i = 1 gives 1237 * 3 - 2295 = 1416.
    rounded[i] = int16_t((i * 1237) % 1531 * 3 - 2295);
  }
  for (int i = 0; i < 1158; ++i) key[i] = static_cast<unsigned char>(i * 151 + 7);
  for (int i = 0; i < 1007; ++i) cipher[i] = static_cast<unsigned char>(i * 97 + 3);
}

}  // namespace

SPEED_GROUP(radix) {
  fill_inputs();
  s.measure("crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591", [] {
    crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x4591(key, poly);
    speed::keep(key[0]);
  });
  s.measure("crypto_decode_761x4591_avx_constbranchindex", [] {
    crypto_decode_761x4591_avx_constbranchindex(decoded, key);
    speed::keep(decoded[0]);
  });
  s.measure("crypto_encode_761x1531_avx_constbranchindex", [] {
    crypto_encode_761x1531_avx_constbranchindex(cipher, rounded);
    speed::keep(cipher[0]);
  });
  s.measure("crypto_encode_761x1531round_avx_constbranchindex", [] {
    crypto_encode_761x1531round_avx_constbranchindex(cipher, poly);
    speed::keep(cipher[0]);
  });
  s.measure("crypto_decode_761x1531_avx_constbranchindex", [] {
    crypto_decode_761x1531_avx_constbranchindex(decoded, cipher);
    speed::keep(decoded[0]);
  });
}
