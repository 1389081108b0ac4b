// Clearing buffers that held key material or keystream.
#ifndef SNTRUP_COMMON_WIPE_H
#define SNTRUP_COMMON_WIPE_H

#include <cstddef>
#include <cstring>

namespace sntrup {

// Zeroes n bytes at p.  The buffer is usually dead afterwards, so the
// compiler would drop a plain memset; the barrier tells it the bytes are
// read, which keeps the store.
[[gnu::always_inline]] inline void wipe(void *p, std::size_t n) {
  std::memset(p, 0, n);
  asm volatile("" : : "r"(p) : "memory");
}

}  // namespace sntrup

#endif
