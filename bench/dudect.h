// The statistical timing test's frame.
//
// A class pair (DUDECT_PAIR) names a primitive, two classes of its secret
// input and three functions: one that builds whatever pools of inputs the
// classes draw from, one that writes an input of a given class into a slot,
// and the timed call on a slot.  The frame fills a whole batch of slots, in
// a random order of classes, before it times any of them, then times each
// slot's call once, so that both classes meet the same cache and
// store-buffer state; and it compares the two classes' cycle counts with
// Welch's t, on all measurements, on those below each of a ladder of
// percentile thresholds, and on the squared deviations from the class means.
#ifndef SNTRUP_BENCH_DUDECT_H
#define SNTRUP_BENCH_DUDECT_H

#include <cstddef>
#include <cstdint>
#include <random>

namespace dudect {

using Rng = std::mt19937_64;

struct Pair {
  const char *primitive;
  const char *classes;  // "first/second": class 0, then class 1
  std::size_t slot_bytes;
  void (*setup)(Rng &);                                // once, before any slot is filled; may be null
  void (*prepare)(unsigned char *slot, int cls, Rng &);  // an input of class cls
  void (*run)(unsigned char *slot);                    // the timed call; may change the slot
};

struct Registrar {
  explicit Registrar(const Pair &pair);
};

// Keeps a result alive so the compiler cannot drop the timed call.
template <class T>
inline void keep(T const &value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace dudect

#define DUDECT_CONCAT2(a, b) a##b
#define DUDECT_CONCAT(a, b) DUDECT_CONCAT2(a, b)
#define DUDECT_PAIR(...) static const dudect::Registrar DUDECT_CONCAT(dudect_pair_, __LINE__)(dudect::Pair{__VA_ARGS__})

#endif
