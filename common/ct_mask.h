// Masks for constant-time selection.
//
// A selection between secret values is made with an all-ones or all-zero
// word and bitwise arithmetic, never with a branch.  The compiler is free to
// turn a mask it can see through (-(a == b), say) back into a branch or a
// conditional copy; value_barrier hides the value so it cannot.
#ifndef SNTRUP_COMMON_CT_MASK_H
#define SNTRUP_COMMON_CT_MASK_H

#include <cstdint>
#include <type_traits>

namespace sntrup {

// value_barrier(x): x, opaque to the optimizer, so that code derived from it
// (a mask, a selection) cannot be rewritten as a branch on x.
template <class T>
[[gnu::always_inline]] inline T value_barrier(T x) {
  static_assert(std::is_integral_v<T>);
  asm("" : "+r"(x));
  return x;
}

// mask_negative(x): all ones when x < 0, else zero.  The arithmetic shift
// copies the sign bit into every bit.
[[gnu::always_inline]] inline int16_t mask_negative(int16_t x) { return value_barrier(int16_t(x >> 15)); }

// mask_equal(a, b): all ones when a == b, else zero.  (a - b) | (b - a) is
// negative exactly when a != b, provided a - b does not wrap in 16 bits
// (|a - b| < 2^15), which the callers' ranges guarantee.
[[gnu::always_inline]] inline int16_t mask_equal(int16_t a, int16_t b) {
  return int16_t(~mask_negative(int16_t(int16_t(a - b) | int16_t(b - a))));
}

// select_byte(mask, a, b): a where mask is all ones, b where it is zero.
[[gnu::always_inline]] inline uint8_t select_byte(int16_t mask, uint8_t a, uint8_t b) {
  return uint8_t((a & mask) | (b & ~mask));
}

}  // namespace sntrup

#endif
