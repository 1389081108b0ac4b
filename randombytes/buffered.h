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

// count outputs into r, r + 736, ..., and one more into tail when it is not
// null, each under the key the one before returned; the last key into new
// key (which may be the key's buffer).  A generator that makes several
// outputs in one call can overlap them.
using Chain = void (*)(unsigned char *r, unsigned long long count, unsigned char *tail, unsigned char *newkey,
                       const unsigned char *key);

// The chain of a one-output generator: its calls in turn.  The walk below
// always passes a tail, so there is at least one call to write new key.
template <Generator generate>
inline void chain_of(unsigned char *r, unsigned long long count, unsigned char *tail, unsigned char *newkey,
                     const unsigned char *key) {
  const unsigned char *k = key;
  for (unsigned long long i = 0; i < count; ++i, k = newkey) generate(r + kBufferBytes * i, newkey, k);
  if (tail != nullptr) generate(tail, newkey, k);
}

// Hands out xlen bytes into x, keeping the invariant above.  An empty
// buffer with more than 736 bytes still wanted takes one chain call: the
// whole outputs straight to the caller, the last into the buffer.
template <Chain chain>
inline void draw_chained(State &s, unsigned char *x, unsigned long long xlen) {
  while (xlen > 0) {
    if (s.pos == kBufferBytes) {
      const unsigned long long whole = (xlen - 1) / kBufferBytes;  // while more than 736 are wanted
      chain(x, whole, s.r, s.g, s.g);
      x += kBufferBytes * whole;
      xlen -= kBufferBytes * whole;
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

template <Generator generate>
inline void draw(State &s, unsigned char *x, unsigned long long xlen) {
  draw_chained<chain_of<generate>>(s, x, xlen);
}

}  // namespace randombytes_buffer

#endif
