// The known randombytes, for reproducible tests only: output of the ChaCha20
// generator from a fixed key, the same sequence in every process, so it is
// no source of secrets.  Each filled buffer is handed to randombytes_callback.
//
// The sequence is one for the whole process and a lock guards it: calls
// from several threads at once each get a whole piece of the sequence,
// distinct from every other call's, in the order they take the lock.  The
// hook runs after the lock is released, so it may itself draw.
#include <pthread.h>

#include "buffered.h"
#include "crypto_rng.h"
#include "randombytes.h"

namespace {

// The fixed starting key is all zero; the buffer starts empty.
randombytes_buffer::State state = {{}, {}, randombytes_buffer::kBufferBytes};
pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;

// A fork while another thread draws would leave the child's lock held by a
// thread the child does not have: the fork waits for the lock instead, and
// both processes release it.
void lock_state() { pthread_mutex_lock(&state_lock); }
void unlock_state() { pthread_mutex_unlock(&state_lock); }
[[gnu::constructor]] void hold_lock_across_fork() { pthread_atfork(lock_state, unlock_state, unlock_state); }

}  // namespace

// The default hook does nothing; weak, so that a program can supply its own.
extern "C" [[gnu::weak]] void randombytes_callback(const unsigned char *, unsigned long long) {}

extern "C" void randombytes(unsigned char *x, unsigned long long xlen) {
  lock_state();
  randombytes_buffer::draw<crypto_rng_chacha20>(state, x, xlen);
  unlock_state();
  randombytes_callback(x, xlen);
}
