// A sort on arbitrary contents and lengths (the input read as 32-bit words,
// the tail of fewer than four bytes dropped), in every build: the order
// std::sort gives.
#ifndef SNTRUP_FUZZ_SORT_H
#define SNTRUP_FUZZ_SORT_H

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "fuzz.h"

namespace fuzz {

template <class T>
void check_sort(std::initializer_list<void (*)(void *, long long)> sorts, const uint8_t *data, size_t size) {
  std::vector<T> v(size / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), data, v.size() * sizeof(T));
  std::vector<T> expected = v;
  std::sort(expected.begin(), expected.end());
  for (auto sort : sorts) {
    // A copy of its own on the heap, exactly n long, so that the address
    // sanitizer sees any access past the end.
    std::vector<T> w = v;
    sort(w.data(), static_cast<long long>(w.size()));
    FUZZ_CHECK(w == expected);
  }
}

}  // namespace fuzz

#endif
