// The radix decoders of one format on arbitrary bytes, in every build of
// them: the polynomial the scalar model decodes, every coefficient in range
// (and a multiple of the step); and the re-encoding of that polynomial, by
// every encoder of the format, is canonical: the model's encoding, which
// decodes to the same polynomial, equal to the input when the input was
// canonical itself.
#ifndef SNTRUP_FUZZ_RADIX_H
#define SNTRUP_FUZZ_RADIX_H

#include <array>
#include <initializer_list>

#include "fuzz.h"
#include "reference/radix.h"

namespace fuzz {

using Poly = std::array<int16_t, 761>;
using EncodeFn = void (*)(unsigned char *, const void *);
using DecodeFn = void (*)(void *, const unsigned char *);

template <size_t kBytes>
struct RadixFormat {
  int step;
  std::initializer_list<DecodeFn> decoders;
  std::initializer_list<EncodeFn> encoders;
  reference::Rq (*model_decode)(const reference::Bytes &);
  reference::Bytes (*model_encode)(const reference::Rq &);
};

template <size_t kBytes>
void check_radix(const RadixFormat<kBytes> &f, const uint8_t *data, size_t size) {
  Reader in(data, size);
  reference::Bytes s(kBytes);
  in.bytes(s.data(), s.size());
  const reference::Rq expected = f.model_decode(s);
  for (int16_t c : expected) FUZZ_CHECK(c >= -2295 && c <= 2295 && (c + 2295) % f.step == 0);
  const reference::Bytes canonical = f.model_encode(expected);
  FUZZ_CHECK(f.model_decode(canonical) == expected);

  for (DecodeFn decode : f.decoders) {
    Poly x;
    decode(x.data(), s.data());
    FUZZ_CHECK(std::memcmp(x.data(), expected.data(), sizeof x) == 0);
  }
  for (EncodeFn encode : f.encoders) {
    reference::Bytes t(kBytes);
    encode(t.data(), expected.data());
    FUZZ_CHECK(t == canonical);
    if (s == canonical) FUZZ_CHECK(t == s);
  }
}

}  // namespace fuzz

#endif
