/* Sources of random bytes.  A program links exactly one of the two
   randombytes archives, and the main archive after it: the fast one (keyed
   from the kernel, counting its use) or the known one.  The known source is
   for reproducible tests only: every process gets the same fixed sequence,
   so its bytes must never serve as keys or other secrets. */
#ifndef SNTRUP761AVX_RANDOMBYTES_H
#define SNTRUP761AVX_RANDOMBYTES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills x with xlen random bytes. */
extern void randombytes(unsigned char *x, unsigned long long xlen);

/* Fills x with xlen bytes from the operating system's entropy source. */
extern void kernelrandombytes(unsigned char *x, unsigned long long xlen);

/* The fast source's counters: calls of randombytes, and bytes requested. */
extern uint64_t randombytes_calls;
extern uint64_t randombytes_bytes;

/* Called by the known source with every buffer it has filled.  The known
   archive's default does nothing and is weak: a program may define its own. */
extern void randombytes_callback(const unsigned char *x, unsigned long long xlen);

#ifdef __cplusplus
}
#endif

#endif
