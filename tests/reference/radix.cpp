/*
 * Packs digits of given moduli into bytes and back. Encoding merges neighbouring digits level by
 * level, writing low bytes whenever a merged modulus is large, until one digit is left. Decoding
 * works out the same moduli first, decodes the upper levels, and then splits each merged digit
 * using this level's bytes. The polynomial formats only map coefficients to digits and call these
 * two.
 */
#include "reference/radix.h"

#include <cassert>

namespace reference {

namespace {

constexpr uint64_t kBound = 16384;

// Bytes a pair of product modulus m emits, and the modulus it leaves.
struct Pair {
  int bytes;
  uint64_t modulus;
};
// Rounding up keeps every shifted digit below the new modulus. For 4591 * 4591 = 21077281 the
// modulus goes to 82334 and then 322, so the pair emits 2 bytes.
Pair shrink(uint64_t m) {
  int bytes = 0;
  while (m >= kBound) {
    m = (m + 255) / 256;
    ++bytes;
  }
  return {bytes, m};
}

// Goes on down to 1, not just below kBound: 322 goes to 2 and then 1, so 2 bytes. A modulus of 1
// needs none.
int final_bytes(uint64_t m) {
  int bytes = 0;
  while (m > 1) {
    m = (m + 255) / 256;
    ++bytes;
  }
  return bytes;
}

void encode_into(Bytes &out, Digits R, Digits M) {
  const size_t n = M.size();
  if (n == 1) {
    uint64_t r = R[0], m = M[0];
    while (m > 1) {
      out.push_back(uint8_t(r & 255));
      r >>= 8;
      m = (m + 255) / 256;
    }
    return;
  }
  Digits R2, M2;
  for (size_t i = 0; i + 1 < n; i += 2) {
    // The first digit of the pair is the low one, so r stays below the product m.
    uint64_t r = R[i] + uint64_t(M[i]) * R[i + 1], m = uint64_t(M[i]) * M[i + 1];
    while (m >= kBound) {
      out.push_back(uint8_t(r & 255));
      r >>= 8;
      m = (m + 255) / 256;
    }
    R2.push_back(uint32_t(r));
    M2.push_back(uint32_t(m));
  }
  // An odd last digit moves up unchanged and emits nothing at this level.
  if (n % 2 == 1) {
    R2.push_back(R[n - 1]);
    M2.push_back(M[n - 1]);
  }
  encode_into(out, R2, M2);
}

// Digits of moduli M from the bytes at s[pos...]; returns the digits.
Digits decode_from(const Bytes &s, size_t pos, const Digits &M) {
  const size_t n = M.size();
  if (n == 1) {
    uint64_t v = 0;
    int k = final_bytes(M[0]);
    // Bytes were written lowest first, so they are read from the last back; at() throws if s is
    // too short.
    for (int b = k - 1; b >= 0; --b) v = v * 256 + s.at(pos + b);
    return {uint32_t(v % M[0])};
  }
  Digits M2;
  std::vector<int> k;
  size_t level_bytes = 0;
  for (size_t i = 0; i + 1 < n; i += 2) {
    Pair p = shrink(uint64_t(M[i]) * M[i + 1]);
    M2.push_back(uint32_t(p.modulus));
    k.push_back(p.bytes);
    level_bytes += p.bytes;
  }
  if (n % 2 == 1) M2.push_back(M[n - 1]);
  // This level's bytes come before those of the upper levels, so their total must be known before
  // recursing.
  Digits upper = decode_from(s, pos + level_bytes, M2);
  Digits R;
  size_t at = pos;
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint64_t r = upper[i / 2];
    const int bytes = k[i / 2];
    for (int b = bytes - 1; b >= 0; --b) r = r * 256 + s.at(at + b);
    at += bytes;
    R.push_back(uint32_t(r % M[i]));
    // The second reduction matters for bytes no encoder wrote: 322 * 65536 = 21102592 exceeds 4591
    // * 4591, so the quotient can reach M[i + 1].
    R.push_back(uint32_t(r / M[i] % M[i + 1]));
  }
  if (n % 2 == 1) R.push_back(upper.back());
  return R;
}

Digits uniform(uint32_t m) { return Digits(kP, m); }

Rq from_digits(const Digits &R, int scale) {
  Rq x{};
  // Digits 0..4590 with scale 1 and 0..1530 with scale 3 both span -2295..2295.
  for (int i = 0; i < kP; ++i) x[i] = int16_t(scale * int(R[i]) - 2295);
  return x;
}

}  // namespace

Bytes radix_encode(const Digits &R, const Digits &M) {
  assert(R.size() == M.size() && !M.empty());
  Bytes out;
  encode_into(out, R, M);
  return out;
}

Digits radix_decode(const Bytes &s, const Digits &M) {
  assert(!M.empty());
  return decode_from(s, 0, M);
}

// Follows the same pairing as encode_into without any digits. M must hold at least one modulus, as
// the loop ends at a single one.
std::vector<RadixLevel> radix_levels(const Digits &M) {
  std::vector<RadixLevel> levels;
  Digits m = M;
  size_t offset = 0;
  for (;;) {
    RadixLevel l{m, offset, 0};
    if (m.size() == 1) {
      l.bytes = size_t(final_bytes(m[0]));
      levels.push_back(l);
      return levels;
    }
    Digits next;
    for (size_t i = 0; i + 1 < m.size(); i += 2) {
      Pair p = shrink(uint64_t(m[i]) * m[i + 1]);
      l.bytes += size_t(p.bytes);
      next.push_back(uint32_t(p.modulus));
    }
    if (m.size() % 2 == 1) next.push_back(m.back());
    offset += l.bytes;
    levels.push_back(l);
    m = next;
  }
}

int16_t round3(int16_t x) {
  // % keeps the sign of x, hence the added 3: -2294 gives 1 and rounds to -2295.
  int r = ((x % 3) + 3) % 3;  // 0, 1, 2
  return int16_t(r == 0 ? x : r == 1 ? x - 1 : x + 1);
}

Bytes encode_761x4591(const Rq &x) {
  Digits R(kP);
  for (int i = 0; i < kP; ++i) R[i] = uint32_t(x[i] + 2295);
  return radix_encode(R, uniform(4591));
}

Rq decode_761x4591(const Bytes &s) { return from_digits(radix_decode(s, uniform(4591)), 1); }

Bytes encode_761x1531(const Rq &x) {
  Digits R(kP);
  for (int i = 0; i < kP; ++i) R[i] = uint32_t((x[i] + 2295) / 3);
  return radix_encode(R, uniform(1531));
}

Bytes encode_761x1531round(const Rq &x) {
  Rq r;
  for (int i = 0; i < kP; ++i) r[i] = round3(x[i]);
  return encode_761x1531(r);
}

Rq decode_761x1531(const Bytes &s) { return from_digits(radix_decode(s, uniform(1531)), 3); }

}  // namespace reference
