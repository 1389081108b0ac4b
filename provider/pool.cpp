#include "pool.h"

#include <openssl/crypto.h>
#include <pthread.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sntrup761.h"

namespace sntrup_provider {
namespace {

// One thread's pool, in pages of its own.  The pages are marked
// MADV_WIPEONFORK: a forked child finds them zero, that is an empty pool
// with `ready` clear, so it never hands out a key of its parent's.  Where
// the kernel refuses the mark, the pool remembers its process and a child
// sees the pid change instead.
struct Pool {
  Pool *prev, *next;  // every live pool, for the wipe at unload
  unsigned ready;     // 1 once set up in this process; 0 in a forked child (wiped page)
  unsigned watch_pid; // the page could not be marked: compare pids
  pid_t pid;
  unsigned count;     // keys left: slots 0 .. count-1
  unsigned char pk[kPoolBatch][SNTRUP761_PUBLICKEYBYTES];
  unsigned char sk[kPoolBatch][SNTRUP761_SECRETKEYBYTES];
};

size_t pool_bytes() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (sizeof(Pool) + page - 1) / page * page;
}

pthread_mutex_t registry_lock = PTHREAD_MUTEX_INITIALIZER;
// Every live pool of this process, linked through the pools themselves.
Pool *registry = nullptr;  // under registry_lock
pid_t registry_pid = 0;    // the process the registry belongs to
unsigned attached = 0;     // provider instances, under registry_lock
// One key for the module's lifetime: the module is never unmapped (it is
// linked -z nodelete), so its destructor stays valid for threads that end
// after an unload.
pthread_key_t thread_key;
bool key_live = false;     // set once, by set_up_once
pthread_once_t once = PTHREAD_ONCE_INIT;

// Under registry_lock: a child made by a fork that ran no handler (_Fork,
// a raw clone) drops the registry it inherited.  Its pages are wiped or
// belong to threads the child does not have.
void adopt_registry() {
  const pid_t self = getpid();
  if (registry_pid != self) {
    registry = nullptr;
    registry_pid = self;
  }
}

void unlink_pool(Pool *p) {
  if (p->prev != nullptr) p->prev->next = p->next;
  else if (registry == p) registry = p->next;
  if (p->next != nullptr) p->next->prev = p->prev;
}

void release(Pool *p) {
  OPENSSL_cleanse(p, sizeof *p);
  munmap(p, pool_bytes());
}

// fork: the lock is taken across it, so that the child's copy is free; the
// child wipes every pool it inherited (the kernel has wiped the marked ones
// already, and the walk stops at the first) and starts with none.
void fork_prepare() { pthread_mutex_lock(&registry_lock); }
void fork_parent() { pthread_mutex_unlock(&registry_lock); }
void fork_child() {
  for (Pool *p = registry; p != nullptr;) {
    Pool *next = p->next;
    OPENSSL_cleanse(p->pk, sizeof p->pk);
    OPENSSL_cleanse(p->sk, sizeof p->sk);
    p->count = 0;
    p->ready = 0;  // the thread that forked sets its pool up again on its next key
    p = next;
  }
  registry = nullptr;
  registry_pid = getpid();
  pthread_mutex_unlock(&registry_lock);
}

// Wipes a pool's keys; it stays mapped and registered, empty.
void empty(Pool *p) {
  OPENSSL_cleanse(p->pk, sizeof p->pk);
  OPENSSL_cleanse(p->sk, sizeof p->sk);
  p->count = 0;
}

// Thread exit: the thread's keys are wiped with its pool.
void thread_exit(void *arg) {
  Pool *p = static_cast<Pool *>(arg);
  pthread_mutex_lock(&registry_lock);
  adopt_registry();
  // A pool not set up in this process (a forked child's, not used since)
  // is in no list of its.
  if (p->ready && (!p->watch_pid || p->pid == getpid())) unlink_pool(p);
  pthread_mutex_unlock(&registry_lock);
  release(p);
}

void set_up_once() {
  pthread_atfork(fork_prepare, fork_parent, fork_child);
  key_live = pthread_key_create(&thread_key, thread_exit) == 0;
}

Pool *new_pool() {
  void *m = mmap(nullptr, pool_bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  madvise(m, pool_bytes(), MADV_DONTDUMP);  // secret keys stay out of core dumps
  Pool *p = static_cast<Pool *>(m);
  p->watch_pid = madvise(m, pool_bytes(), MADV_WIPEONFORK) != 0;
  return p;
}

// Makes p an empty live pool of this process.
void set_up(Pool *p) {
  empty(p);
  p->pid = getpid();
  pthread_mutex_lock(&registry_lock);
  adopt_registry();
  p->prev = nullptr;
  p->next = registry;
  if (registry != nullptr) registry->prev = p;
  registry = p;
  pthread_mutex_unlock(&registry_lock);
  p->ready = 1;
}

// The calling thread's pool; set up afresh in a forked child.
Pool *thread_pool() {
  Pool *p = static_cast<Pool *>(pthread_getspecific(thread_key));
  if (p == nullptr) {
    p = new_pool();
    if (p == nullptr) return nullptr;
    if (pthread_setspecific(thread_key, p) != 0) {
      munmap(p, pool_bytes());
      return nullptr;
    }
  }
  // A child of a fork that ran no handler, on a kernel without the
  // wipe-on-fork mark: the parent's keys are dropped before any is used.
  if (p->watch_pid && p->ready && p->pid != getpid()) p->ready = 0;
  if (!p->ready) set_up(p);
  return p;
}

}  // namespace

bool pool_attach() {
  pthread_once(&once, set_up_once);
  if (!key_live) return false;
  pthread_mutex_lock(&registry_lock);
  ++attached;
  pthread_mutex_unlock(&registry_lock);
  return true;
}

void pool_detach() {
  pthread_mutex_lock(&registry_lock);
  if (attached > 0 && --attached == 0) {
    // No instance is left to use a pool: every thread's keys are wiped now.
    // The pools stay, empty, until their threads end.
    adopt_registry();
    for (Pool *p = registry; p != nullptr; p = p->next) empty(p);
  }
  pthread_mutex_unlock(&registry_lock);
}

unsigned pool_available() {
  if (!key_live) return 0;
  const Pool *p = static_cast<const Pool *>(pthread_getspecific(thread_key));
  if (p == nullptr || !p->ready || (p->watch_pid && p->pid != getpid())) return 0;
  return p->count;
}

bool pool_keypair(unsigned char *pk, unsigned char *sk) {
  Pool *p = thread_pool();
  if (p == nullptr) return false;
  if (p->count == 0) {
    if (sntrup761_keypair_batch(&p->pk[0][0], &p->sk[0][0], kPoolBatch) != 0) return false;
    p->count = kPoolBatch;
  }
  const unsigned i = --p->count;
  memcpy(pk, p->pk[i], sizeof p->pk[i]);
  memcpy(sk, p->sk[i], sizeof p->sk[i]);
  OPENSSL_cleanse(p->sk[i], sizeof p->sk[i]);
  OPENSSL_cleanse(p->pk[i], sizeof p->pk[i]);
  return true;
}

}  // namespace sntrup_provider
