// The constant tables of the big-by-small product, their generators and the
// C names under which they are exported.
//
// The product works modulo q = 4591 with omega = 245, a primitive 17th root
// of unity (17 divides q - 1), omega3 = 310, a primitive cube root of unity,
// and s = 3362, a square root of 2.  Every multiplier is stored in
// Montgomery form m*2^16 mod q (centred), so that a Montgomery product by it
// multiplies by m exactly.
#ifndef SNTRUP_BIGXSMALL_TABLES_H
#define SNTRUP_BIGXSMALL_TABLES_H

#include <array>
#include <cstdint>

#include "common/modular.h"

namespace sntrup::bigxsmall {

// A table as the kernels load it: aligned for vector loads.
template <int N>
struct alignas(32) Int16Table {
  int16_t v[N];
};

}  // namespace sntrup::bigxsmall

extern "C" {
extern const sntrup::bigxsmall::Int16Table<80> BIGxSMALL_const_buff;
extern const sntrup::bigxsmall::Int16Table<256> BIGxSMALL_twiddle_rader17_full;
extern const sntrup::bigxsmall::Int16Table<256> BIGxSMALL_twiddle_rader17_qinv_full;
extern const sntrup::bigxsmall::Int16Table<256> BIGxSMALL_twiddle_irader17_full;
extern const sntrup::bigxsmall::Int16Table<256> BIGxSMALL_twiddle_irader17_qinv_full;
extern const sntrup::bigxsmall::Int16Table<16> BIGxSMALL_OMEGA3_buff;
extern const sntrup::bigxsmall::Int16Table<16> BIGxSMALL_OMEGA3INV_buff;
extern const sntrup::bigxsmall::Int16Table<1536> BIGxSMALL_twist96_table;
extern const sntrup::bigxsmall::Int16Table<1536> BIGxSMALL_twist96_inv_table;
extern const sntrup::bigxsmall::Int16Table<1536> BIGxSMALL_twist_full_pre;
extern const sntrup::bigxsmall::Int16Table<1536> BIGxSMALL_twist_full_post;
}

namespace sntrup::bigxsmall::tables {

namespace modular = sntrup::modular;

inline constexpr int32_t kQ = 4591;
inline constexpr int32_t kOmega = 245;   // order 17
inline constexpr int32_t kOmega3 = 310;  // order 3
inline constexpr int32_t kSqrt2 = 3362;  // s^2 = 2
inline constexpr int32_t kGenerator = 3; // generates the units modulo 17
inline constexpr int32_t kFactor = 1751; // what the product leaves on every coefficient
static_assert(modular::order(kOmega, kQ) == 17 && modular::order(kOmega3, kQ) == 3);
static_assert(modular::reduce(int64_t{kSqrt2} * kSqrt2, kQ) == 2);
static_assert(modular::order(kGenerator, 17) == 16);
// The core's final multiplier 1684 removes the factor: 1684 * 2^-16 = 1751^-1.
static_assert(modular::reduce(1684LL * modular::inverse(65536, kQ) * kFactor, kQ) == 1);

constexpr int32_t mod(int64_t a) { return modular::reduce(a, kQ); }
constexpr int32_t inv(int64_t a) { return modular::inverse(mod(a), kQ); }
constexpr int32_t pow(int64_t b, int64_t e) { return modular::power(b, ((e % (kQ - 1)) + (kQ - 1)) % (kQ - 1), kQ); }
constexpr int16_t mont(int64_t a) { return modular::montgomery(mod(a), kQ); }

// 3^e modulo 17 and the row order of the transforms: the position a of a
// length-16 convolution and the row it is read from or written to.
constexpr int32_t pow3(int e) { return modular::power(kGenerator, ((e % 16) + 16) % 16, 17); }
constexpr std::array<int8_t, 16> row_order(int sign, int shift) {
  std::array<int8_t, 16> r{};
  for (int a = 0; a < 16; ++a) r[a] = int8_t(pow3(sign * (a + shift)) - 1);
  return r;
}
inline constexpr auto kForwardIn = row_order(-1, 0);   // row 3^-a - 1
inline constexpr auto kForwardOut = row_order(1, 0);   // row 3^b - 1
inline constexpr auto kInverseIn = kForwardOut;        // row 3^a - 1
inline constexpr auto kInverseOut = row_order(-1, 1);  // row 3^-(b+1) - 1
static_assert(kForwardIn == std::array<int8_t, 16>{0, 5, 1, 11, 3, 6, 7, 13, 15, 10, 14, 4, 12, 9, 8, 2});
static_assert(kForwardOut == std::array<int8_t, 16>{0, 2, 8, 9, 12, 4, 14, 10, 15, 13, 7, 6, 3, 11, 1, 5});
static_assert(kInverseOut == std::array<int8_t, 16>{5, 1, 11, 3, 6, 7, 13, 15, 10, 14, 4, 12, 9, 8, 2, 0});

// The slot rule of a length-16 sequence w: its residues modulo the factors
// x - 1, x + 1, x^2 + 1, x^4 + 1, x^8 + 1 of x^16 - 1, each divided by the
// factor that the unscaled recombination of that level multiplies in
// (16, 16, 8, 4, 2), in Montgomery form.
constexpr std::array<int16_t, 16> slot_values(const std::array<int32_t, 16> &w) {
  // Coefficient i of w modulo x^n + 1: x^(i + n t) = (-1)^t x^i.
  auto negacyclic = [&](int n, int i) {
    int64_t r = 0;
    for (int j = i; j < 16; j += n) r += ((j / n) % 2 ? -1 : 1) * int64_t{w[j]};
    return r;
  };
  std::array<int16_t, 16> slots{};
  int64_t sum = 0;
  for (int j = 0; j < 16; ++j) sum += w[j];
  slots[0] = mont(sum * inv(16));
  slots[1] = mont(negacyclic(1, 0) * inv(16));
  for (int i = 0; i < 2; ++i) slots[2 + i] = mont(negacyclic(2, i) * inv(8));
  for (int i = 0; i < 4; ++i) slots[4 + i] = mont(negacyclic(4, i) * inv(4));
  for (int i = 0; i < 8; ++i) slots[8 + i] = mont(negacyclic(8, i) * inv(2));
  return slots;
}

// 16 slots, each broadcast to 16 lanes; or their companions.
constexpr Int16Table<256> spread_slots(const std::array<int16_t, 16> &slots, bool companions) {
  Int16Table<256> t{};
  for (int i = 0; i < 256; ++i) t.v[i] = companions ? modular::companion(slots[i / 16], kQ) : slots[i / 16];
  return t;
}

// The forward Rader sequence w_c = omega^(3^c), and the inverse one
// w_c = 1751 * 17^-1 * (omega^(-e_c) - 1) with e_c = 3^-(c+1) modulo 17.
constexpr std::array<int32_t, 16> rader_sequence() {
  std::array<int32_t, 16> w{};
  for (int c = 0; c < 16; ++c) w[c] = pow(kOmega, pow3(c));
  return w;
}
constexpr std::array<int32_t, 16> irader_sequence(int64_t factor) {
  std::array<int32_t, 16> w{};
  for (int c = 0; c < 16; ++c) w[c] = mod(factor * inv(17) * (pow(kOmega, -pow3(-(c + 1))) - 1));
  return w;
}
inline constexpr auto kRaderSlots = slot_values(rader_sequence());
inline constexpr auto kIraderSlots = slot_values(irader_sequence(kFactor));
static_assert(kRaderSlots == std::array<int16_t, 16>{495, 2280, -2288, -998, -1440, -2286, 2150, -1837, -2045, -1045,
                                                      1145, -1843, -1400, -1586, -1728, 1784});
static_assert(kIraderSlots == std::array<int16_t, 16>{-954, -699, 1792, 1523, 980, -1082, 1317, 1408, 112, 1065, 1918,
                                                       -1879, -1598, -1431, -2042, 551});

constexpr Int16Table<80> const_buff() {
  const int16_t runs[5] = {int16_t(kQ), modular::qinv16(kQ), modular::barrett_factor(kQ), mont(kSqrt2),
                           mont(inv(kSqrt2))};
  Int16Table<80> t{};
  for (int i = 0; i < 80; ++i) t.v[i] = runs[i / 16];
  return t;
}
static_assert(const_buff().v[48] == 760 && const_buff().v[64] == 380 && const_buff().v[16] == 15631);

constexpr Int16Table<16> uniform16(int16_t x) {
  Int16Table<16> t{};
  for (auto &e : t.v) e = x;
  return t;
}
static_assert(mont(kOmega3) == 985 && mont(inv(kOmega3)) == -2247);

// Row k - 1, column c of the twists of the 96-coefficient rows: zeta_k^c
// with zeta_k = omega^(14k), zeta_k^96 = omega^k; the inverse twist carries
// omega^-k (the forward transform's extra power) and 6^-1 (the split).
inline constexpr int32_t kZetaExponent = 14;
static_assert(kZetaExponent * 96 % 17 == 1);
constexpr Int16Table<1536> twist96(bool inverse) {
  Int16Table<1536> t{};
  for (int k = 1; k <= 16; ++k) {
    const int32_t zeta = pow(kOmega, kZetaExponent * k);
    const int64_t step = inverse ? inv(zeta) : zeta;
    int64_t x = inverse ? int64_t{pow(kOmega, -k)} * inv(6) % kQ : 1;
    for (int c = 0; c < 96; ++c, x = x * step % kQ) t.v[96 * (k - 1) + c] = mont(x);
  }
  return t;
}

// Column 16 b + j of every row: tau_b^j with tau_b = omega3^(b mod 3), which
// turns block b into a cyclic (b even) or negacyclic (b odd) residue; the
// inverse twist also removes the product kernels' factors 4 * 2^-16 and
// 2 * 2^-16.
constexpr Int16Table<1536> twist_full(bool inverse) {
  Int16Table<1536> t{};
  for (int b = 0; b < 6; ++b) {
    const int32_t tau = pow(kOmega3, b % 3);
    const int64_t step = inverse ? inv(tau) : tau;
    int64_t x = inverse ? int64_t{inv(b % 2 ? 2 : 4)} * 65536 % kQ : 1;
    for (int j = 0; j < 16; ++j, x = x * step % kQ)
      for (int row = 0; row < 16; ++row) t.v[96 * row + 16 * b + j] = mont(x);
  }
  return t;
}

}  // namespace sntrup::bigxsmall::tables

#endif
