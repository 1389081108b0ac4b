// Twiddle factors of number-theoretic transforms in the form the lane
// Montgomery product takes them: M(E) = w^E * 2^16 mod q, centred, with its
// companion C = M * q^-1 mod 2^16, per lane.
#ifndef SNTRUP_COMMON_TWIDDLES_H
#define SNTRUP_COMMON_TWIDDLES_H

#include <cstdint>

#include "common/modular.h"

namespace sntrup {

// A constant per lane in Montgomery form, with its companions.
struct alignas(32) LaneConstant {
  int16_t z[16];
  int16_t zc[16];
};

// w^e * 2^16 mod q, centred, for a root w of order n (e taken modulo n).
constexpr int16_t twiddle(int64_t e, int32_t q, int32_t w, int32_t n) {
  return modular::montgomery(modular::power(w, ((e % n) + n) % n, q), q);
}

// The lane constant of values z[l] (any residues), in Montgomery form.
constexpr LaneConstant montgomery_lanes(const int64_t (&value)[16], int32_t q) {
  LaneConstant c{};
  for (int l = 0; l < 16; ++l) {
    c.z[l] = modular::montgomery(value[l], q);
    c.zc[l] = modular::companion(c.z[l], q);
  }
  return c;
}

// The lane constant w^e[l] for a root w of order n.
constexpr LaneConstant twiddle_lanes(const int64_t (&e)[16], int32_t q, int32_t w, int32_t n) {
  int64_t v[16] = {};
  for (int l = 0; l < 16; ++l) v[l] = modular::power(w, ((e[l] % n) + n) % n, q);
  return montgomery_lanes(v, q);
}

// The same residue c in every lane.
constexpr LaneConstant uniform_lanes(int64_t c, int32_t q) {
  int64_t v[16] = {};
  for (int l = 0; l < 16; ++l) v[l] = c;
  return montgomery_lanes(v, q);
}

}  // namespace sntrup

#endif
