// The fast randombytes: output of the AES-256 generator, keyed once per
// process from the kernel, with the counters of its use.
//
// A child process made by fork must not hand out the bytes its parent hands
// out.  The whole state (key, buffer, position, the keyed flag) lives in one
// page marked MADV_WIPEONFORK: the kernel gives a child that page zeroed, so
// the child finds itself unkeyed and takes its own key from the kernel
// before its first byte, whatever call made it (fork, _Fork, which skips
// pthread_atfork handlers, or a raw clone), and it never holds its parent's
// key.  Checking the page costs nothing per call, where asking for
// the process id would cost a system call per call.  A kernel that cannot
// mark the page (before Linux 4.14) gets the slower check: the process id
// saved at keying, compared on every call.
#include <sys/mman.h>
#include <unistd.h>

#include "buffered.h"
#include "crypto_rng.h"
#include "randombytes.h"

namespace {

constexpr size_t kPageBytes = 4096;

// Zero at load, and zero again in a forked child when the mark is in force:
// every field reads 0 as "not keyed".  It lives in zero-initialised storage
// so that its page is private anonymous memory, the kind the mark applies to.
struct alignas(kPageBytes) FastState {
  randombytes_buffer::State source;
  int32_t keyed;      // 1 once g has been taken from the kernel in this process
  int32_t watch_pid;  // 1 when the page could not be marked: compare pids instead
  pid_t pid;          // the process that took g, when watch_pid is set
};
static_assert(sizeof(FastState) == kPageBytes);

FastState state;

bool process_changed() { return state.watch_pid && getpid() != state.pid; }

// A fresh key from the kernel and an empty buffer.  In a process that never
// forks this runs once, on the first call, when the buffer is empty anyway.
void take_kernel_key() {
  kernelrandombytes(state.source.g, sizeof state.source.g);
  std::memset(state.source.r, 0, sizeof state.source.r);
  state.source.pos = randombytes_buffer::kBufferBytes;
  state.watch_pid = madvise(&state, sizeof state, MADV_WIPEONFORK) != 0;
  state.pid = state.watch_pid ? getpid() : 0;
  state.keyed = 1;
}

}  // namespace

extern "C" {
uint64_t randombytes_calls;
uint64_t randombytes_bytes;
}

extern "C" void randombytes(unsigned char *x, unsigned long long xlen) {
  ++randombytes_calls;
  randombytes_bytes += xlen;
  if (!state.keyed || process_changed()) take_kernel_key();
  randombytes_buffer::draw<crypto_rng_aes256>(state.source, x, xlen);
}
