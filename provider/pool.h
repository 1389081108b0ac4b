// The per-thread pool of sntrup761 key pairs: an empty pool is refilled by
// one batch key generation, so each key costs a share of the batch.
#ifndef SNTRUP761AVX_PROVIDER_POOL_H
#define SNTRUP761AVX_PROVIDER_POOL_H

namespace sntrup_provider {

// Key pairs one refill makes.
inline constexpr unsigned kPoolBatch = 32;

// pool_keypair: one key pair (1158-byte public key, 1763-byte secret key)
// from the calling thread's pool, refilled when empty.  A key leaves the
// pool when it is taken; its slot is wiped.  Returns false when the pool
// cannot be set up (then nothing is written).
bool pool_keypair(unsigned char *pk, unsigned char *sk);

// pool_available: keys left in the calling thread's pool (0 for a thread
// that has none yet, and in a forked child until it takes its first key).
unsigned pool_available();

// Each provider instance attaches at initialisation and detaches at
// teardown; the last detach wipes and releases every thread's pool.
bool pool_attach();
void pool_detach();

}  // namespace sntrup_provider

#endif
