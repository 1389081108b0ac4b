// What the fuzz targets share: a reader that hands out the input's bytes
// (zeros once they run out), and a check that aborts with a message, which
// libFuzzer reports as a crash and keeps the input of.
#ifndef SNTRUP_FUZZ_FUZZ_H
#define SNTRUP_FUZZ_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz {

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  size_t left() const { return size_ - at_; }

  // n bytes of the input, zero-filled past its end.
  void bytes(void *out, size_t n) {
    const size_t k = n < left() ? n : left();
    if (k) std::memcpy(out, data_ + at_, k);
    if (n > k) std::memset(static_cast<uint8_t *>(out) + k, 0, n - k);
    at_ += k;
  }

  template <class T>
  T integer() {
    T v{};
    uint8_t b[sizeof(T)];
    bytes(b, sizeof b);
    for (size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | b[i]);  // little-endian
    return v;
  }

  // The rest of the input.
  std::vector<uint8_t> rest() {
    std::vector<uint8_t> v(data_ + at_, data_ + size_);
    at_ = size_;
    return v;
  }

 private:
  const uint8_t *data_;
  size_t size_, at_ = 0;
};

// n bytes that repeat the pattern (zeros for an empty pattern), each
// repetition XORed with its count, so that long messages do not repeat
// with a period the padding could hide behind.
inline std::vector<uint8_t> tiled(const std::vector<uint8_t> &pattern, size_t n) {
  std::vector<uint8_t> v(n);
  if (!pattern.empty())
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(pattern[i % pattern.size()] ^ (i / pattern.size()));
  return v;
}

// memcmp that allows n == 0 with null pointers.
inline bool equal(const void *a, const void *b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

[[noreturn]] inline void fail(const char *file, int line, const char *what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) fuzz::fail(__FILE__, __LINE__, #condition); \
  } while (0)

#define FUZZ_TARGET \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)

#endif
