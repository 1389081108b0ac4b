// The known randombytes, for reproducible tests only: output of the ChaCha20
// generator from a fixed key, the same sequence in every process, so it is
// no source of secrets.  Each filled buffer is handed to randombytes_callback.
#include "buffered.h"
#include "crypto_rng.h"
#include "randombytes.h"

namespace {

// The fixed starting key is all zero; the buffer starts empty.
randombytes_buffer::State state = {{}, {}, randombytes_buffer::kBufferBytes};

}  // namespace

// The default hook does nothing; weak, so that a program can supply its own.
extern "C" [[gnu::weak]] void randombytes_callback(const unsigned char *, unsigned long long) {}

extern "C" void randombytes(unsigned char *x, unsigned long long xlen) {
  randombytes_buffer::draw<crypto_rng_chacha20>(state, x, xlen);
  randombytes_callback(x, xlen);
}
