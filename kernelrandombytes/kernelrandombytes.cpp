// kernelrandombytes: bytes from the operating system's entropy source, in
// getentropy calls of at most 256 bytes (the most one call may ask for).
//
// It never returns with a byte it did not fill: an interrupted call is
// retried, and any other failure stops the process with a message on
// standard error, since a caller that went on would use predictable key
// material.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "randombytes.h"

namespace {
constexpr unsigned long long kMostPerCall = 256;
}

// The entropy call itself, weak so that a test can supply one that fails
// or records its arguments; a test hook, not part of the interface.
extern "C" [[gnu::weak]] int kernelrandombytes_getentropy(void *buf, size_t len) { return getentropy(buf, len); }

namespace {

[[noreturn]] void entropy_failed(int error) {
  fprintf(stderr, "kernelrandombytes: getentropy failed: %s; stopping rather than hand out unfilled bytes\n",
          strerror(error));
  abort();
}

void fill(unsigned char *x, size_t n) {
  for (;;) {
    if (kernelrandombytes_getentropy(x, n) == 0) return;
    if (errno != EINTR) entropy_failed(errno);
  }
}

}  // namespace

// Full 256-byte calls, then one call for the remainder; length 0 makes no call.
extern "C" void kernelrandombytes(unsigned char *x, unsigned long long xlen) {
  while (xlen > 0) {
    size_t n = size_t(xlen < kMostPerCall ? xlen : kMostPerCall);
    fill(x, n);
    x += n;
    xlen -= n;
  }
}
