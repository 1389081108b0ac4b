// Byte strings for the suites: seeded random contents and hex literals.
#ifndef SNTRUP_TESTS_BYTES_H
#define SNTRUP_TESTS_BYTES_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test_bytes {

using Bytes = std::vector<unsigned char>;

// n bytes from a generator seeded with seed: the same bytes on every run.
inline Bytes random_bytes(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes v(n);
  for (auto &b : v) b = static_cast<unsigned char>(rng());
  return v;
}

// The bytes of a string of hex digit pairs.
inline Bytes from_hex(const std::string &h) {
  Bytes v;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    v.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}

}  // namespace test_bytes

#endif
