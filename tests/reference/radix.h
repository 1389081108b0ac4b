// Scalar model of the mixed-radix formats, written from the general rule:
// pairs of digits combined into one digit of the product modulus, bytes
// emitted while that modulus is at least 16384, recursion on the next
// level, and the last digit written while its modulus exceeds 1.  The model
// knows nothing of level tables; the library's are checked against it.
#ifndef SNTRUP_TESTS_REFERENCE_RADIX_H
#define SNTRUP_TESTS_REFERENCE_RADIX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference/small.h"

namespace reference {

using std::size_t;

using Bytes = std::vector<uint8_t>;
using Digits = std::vector<uint32_t>;

// The bytes of digits R (R[i] < M[i]) with moduli M.
Bytes radix_encode(const Digits &R, const Digits &M);

// The inverse: digits from bytes (of the length the moduli imply), each
// reduced below its modulus, r = upper*256^k + bytes split as r mod m0 and
// floor(r / m0) mod m1.
Digits radix_decode(const Bytes &s, const Digits &M);

// The levels the rule walks through: the moduli of each level's digits and
// the offset and length of its bytes in the encoding.
struct RadixLevel {
  Digits moduli;
  size_t offset, bytes;
};
std::vector<RadixLevel> radix_levels(const Digits &M);

// The formats of Rq761 polynomials.
Bytes encode_761x4591(const Rq &x);      // digit x + 2295, x in -2295..2295
Rq decode_761x4591(const Bytes &s);      // 1158 bytes, coefficient digit - 2295
Bytes encode_761x1531(const Rq &x);      // digit (x + 2295)/3, x a multiple of 3 in -2295..2295
Bytes encode_761x1531round(const Rq &x); // x rounded to the nearest multiple of 3, then as above
Rq decode_761x1531(const Bytes &s);      // 1007 bytes, coefficient 3*digit - 2295

// x rounded to the nearest multiple of 3 (x in -2295..2295 never ties).
int16_t round3(int16_t x);

}  // namespace reference

#endif
