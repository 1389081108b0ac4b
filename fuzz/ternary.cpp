// The 761x3 decoder on 191 arbitrary bytes, in every build: the scalar
// model's coefficients (a field holding 3 decodes to 2, the bits above
// coefficient 760 are ignored); and every encoder gives back the model's
// encoding of them, which is the input itself when no field holds 3 and
// the last byte's upper bits are clear.
#include <array>

#include "crypto_decode.h"
#include "crypto_encode.h"
#include "fuzz.h"
#include "reference/small.h"

FUZZ_TARGET {
  using DecodeFn = void (*)(void *, const unsigned char *);
  using EncodeFn = void (*)(unsigned char *, const void *);
  static const DecodeFn decoders[] = {crypto_decode_761x3_avx_constbranchindex,
                                      crypto_kem_sntrup761_avx_constbranchindex_crypto_decode_761x3,
                                      crypto_kem_sntrup761_avx_timingleaks_crypto_decode_761x3};
  static const EncodeFn encoders[] = {crypto_encode_761x3_avx_constbranchindex,
                                      crypto_kem_sntrup761_avx_constbranchindex_crypto_encode_761x3,
                                      crypto_kem_sntrup761_avx_timingleaks_crypto_encode_761x3};
  fuzz::Reader in(data, size);
  reference::SmallBytes s;
  in.bytes(s.data(), s.size());
  const reference::Small expected = reference::decode_761x3(s);
  const reference::SmallBytes reencoded = reference::encode_761x3(expected);

  bool valid = (s[190] & 0xFC) == 0;
  for (size_t i = 0; i < s.size(); ++i)
    for (int k = 0; k < (i < 190 ? 4 : 1); ++k) valid = valid && ((s[i] >> (2 * k)) & 3) != 3;
  if (valid) FUZZ_CHECK(reencoded == s);

  for (DecodeFn decode : decoders) {
    reference::Small a;
    decode(a.data(), s.data());
    FUZZ_CHECK(a == expected);
  }
  for (EncodeFn encode : encoders) {
    reference::SmallBytes t;
    encode(t.data(), expected.data());
    FUZZ_CHECK(t == reencoded);
  }
  return 0;
}
