// The speed tool's measuring frame.
//
// A group (SPEED_GROUP) measures primitives and their peers.  Each
// measurement is the median over many samples of the cycles of one call, a
// sample timing a batch of calls long enough to dwarf the cost of reading the
// counter.  A peer row names the row of ours it stands beside; ours and the
// peer are then sampled again in alternation, and the ratio ours/peer is the
// ratio of those two medians, so that a burst of noise hits both alike and
// the figure holds on a noisy machine.
#ifndef SNTRUP_BENCH_SPEED_H
#define SNTRUP_BENCH_SPEED_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace speed {

struct Row {
  std::string group;
  std::string name;
  double cycles = 0;       // median cycles per call
  double bytes = 0;        // bytes per call, for cycles per byte; 0 when none
  std::string versus;      // for a peer: the row of ours it is compared with
  double ratio = 0;        // for a peer: ours/peer, from alternated samples
};

class Session {
 public:
  explicit Session(std::string group) : group_(std::move(group)) {}

  // Measures fn; bytes (optional) gives cycles per byte.
  void measure(const std::string &name, const std::function<void()> &fn, double bytes = 0);
  // Measures a peer of the row named ours.
  void peer(const std::string &name, const std::string &ours, const std::function<void()> &fn, double bytes = 0);
  // For a group that times its own samples (pieces alternated in one loop,
  // say): whether the row name is selected, and the row with its figure.
  bool wants(const std::string &name) const;
  void record(const std::string &name, double cycles);

 private:
  std::string group_;
};

using GroupFunction = void (*)(Session &);
struct Registrar {
  Registrar(const char *name, GroupFunction run);
};

// Keeps a result alive so the compiler cannot drop the measured call.
template <class T>
inline void keep(T const &value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace speed

#define SPEED_GROUP(name)                                                   \
  static void speed_group_##name(speed::Session &);                         \
  static const speed::Registrar speed_registrar_##name(#name, speed_group_##name); \
  static void speed_group_##name(speed::Session &s)

#endif
