// The buffer walk shared by both random-byte sources.
//
// A source holds a generator key g and a buffer r of generator output, of
// which bytes pos..735 are still to be handed out and bytes below pos have
// been handed out and are zero.  A request takes the buffered bytes first;
// then, while more than 736 bytes are still wanted, whole generator outputs
// go straight to the caller; the last 1..736 bytes come through a freshly
// filled buffer, whose remainder serves the next requests.  Every generator
// call replaces g by the new key it returns.
#ifndef SNTRUP_RANDOMBYTES_BUFFERED_H
#define SNTRUP_RANDOMBYTES_BUFFERED_H

#include <cstdint>
#include <cstring>

namespace randombytes_buffer {

constexpr int kKeyBytes = 32;
constexpr uint64_t kBufferBytes = 736;  // one generator output

struct State {
  unsigned char g[kKeyBytes];
  unsigned char r[kBufferBytes];
  uint64_t pos;
};

// (output 736, new key 32, key 32) -> 0; new key may be the key's buffer.
using Generator = int (*)(unsigned char *, unsigned char *, const unsigned char *);

// Hands out xlen bytes into x, keeping the invariant above.
template <Generator generate>
inline void draw(State &s, unsigned char *x, unsigned long long xlen) {
  while (xlen > 0) {
    if (s.pos == kBufferBytes) {
      for (; xlen > kBufferBytes; x += kBufferBytes, xlen -= kBufferBytes) generate(x, s.g, s.g);
      generate(s.r, s.g, s.g);
      s.pos = 0;
    }
    uint64_t n = kBufferBytes - s.pos;
    if (n > xlen) n = xlen;
    std::memcpy(x, s.r + s.pos, n);
    std::memset(s.r + s.pos, 0, n);  // no copy of delivered bytes stays behind
    s.pos += n;
    x += n;
    xlen -= n;
  }
}

}  // namespace randombytes_buffer

#endif
