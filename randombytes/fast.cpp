// The fast randombytes: output of the AES-256 generator, with one generator
// per thread, keyed from the kernel on that thread's first call, and the
// process-wide counters of the source's use.
//
// Threads never share a generator, so two threads drawing at once can
// neither hand out the same buffered bytes nor bytes another thread has
// already zeroed, and no lock is taken.  Each thread's state (key, buffer,
// position, the keyed flag) is a page of its own, mapped on the thread's
// first call and unmapped when the thread ends.  The counters are shared
// and grow by atomic additions: they are exact however many threads draw.
//
// A child process made by fork must not hand out the bytes its parent hands
// out.  Each state page is marked MADV_WIPEONFORK: the kernel gives a child
// that page zeroed, so the child finds itself unkeyed and takes its own key
// from the kernel before its first byte, whatever call made it (fork,
// _Fork, which skips pthread_atfork handlers, or a raw clone), and it never
// holds its parent's key.  Checking the page costs nothing per call, where
// asking for the process id would cost a system call per call.  A kernel
// that cannot mark the page (before Linux 4.14) gets the slower check: the
// process id saved at keying, compared on every call.  The page is mapped
// for the state alone, so that the mark reaches nothing else.
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "buffered.h"
#include "common/crypto_namespace.h"
#include "crypto_rng.h"
#include "randombytes.h"

namespace {

constexpr size_t kPageBytes = 4096;

// Zero when mapped, and zero again in a forked child when the mark is in
// force: every field reads 0 as "not keyed".
struct FastState {
  randombytes_buffer::State source;
  int32_t keyed;      // 1 once g has been taken from the kernel in this process
  int32_t watch_pid;  // 1 when the page could not be marked: compare pids instead
  pid_t pid;          // the process that took g, when watch_pid is set
};
static_assert(sizeof(FastState) <= kPageBytes);

// The calling thread's state page, null until its first call.  Constant
// initialised, so a thread reaches it without a guard or a constructor.
// Initial-exec: a shared library then reaches it at a fixed offset from the
// thread pointer rather than through a call of __tls_get_addr; the eight
// bytes fit the room the C library keeps for such variables of a library
// loaded later by dlopen.
[[gnu::tls_model("initial-exec")]] constinit thread_local FastState *own_state = nullptr;

// The key whose destructor unmaps a thread's page when the thread ends.
pthread_once_t page_key_once = PTHREAD_ONCE_INIT;
pthread_key_t page_key;
bool have_page_key;  // false if the process has run out of keys: pages then stay mapped

void release_page(void *page) {
  if (own_state == page) own_state = nullptr;  // a later call in this thread maps a new page
  munmap(page, kPageBytes);
}

void create_page_key() { have_page_key = pthread_key_create(&page_key, release_page) == 0; }

// A zeroed page for the calling thread.  Without one there is no state to
// draw from, and randombytes has no way to report that: the process stops
// rather than hand out bytes it did not generate.
FastState *map_page() {
  void *page = mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    fputs("randombytes: no memory for the generator state; stopping\n", stderr);
    abort();
  }
  pthread_once(&page_key_once, create_page_key);
  if (have_page_key) pthread_setspecific(page_key, page);
  return static_cast<FastState *>(page);
}

bool process_changed(const FastState &s) { return s.watch_pid && getpid() != s.pid; }

// A fresh key from the kernel and an empty buffer.  In a thread of a
// process that never forks this runs once, on the thread's first call,
// when the buffer is empty anyway.
void take_kernel_key(FastState &s) {
  kernelrandombytes(s.source.g, sizeof s.source.g);
  std::memset(s.source.r, 0, sizeof s.source.r);
  s.source.pos = randombytes_buffer::kBufferBytes;
  s.watch_pid = madvise(&s, kPageBytes, MADV_WIPEONFORK) != 0;
  s.pid = s.watch_pid ? getpid() : 0;
  s.keyed = 1;
}

}  // namespace

extern "C" {
uint64_t randombytes_calls;
uint64_t randombytes_bytes;
}

extern "C" void randombytes(unsigned char *x, unsigned long long xlen) {
  __atomic_fetch_add(&randombytes_calls, 1, __ATOMIC_RELAXED);
  __atomic_fetch_add(&randombytes_bytes, xlen, __ATOMIC_RELAXED);
  FastState *s = own_state;
  if (s == nullptr) own_state = s = map_page();
  if (!s->keyed || process_changed(*s)) take_kernel_key(*s);
  // The generator's several-output form: one call per refill, its outputs
  // overlapped.
  randombytes_buffer::draw_chained<CRYPTO_NAMESPACE_JOIN(crypto_rng_aes256, outputs)>(s->source, x, xlen);
}
