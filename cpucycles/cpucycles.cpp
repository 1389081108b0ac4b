// cpucycles_amd64cpuinfo: the processor's time-stamp counter.
#include <x86intrin.h>

#include "common/crypto_namespace.h"
#include "cpucycles.h"

// The whole 64-bit counter.  No fence is issued around the read: callers
// measure many calls and take a median, where a fence would only add cost.
extern "C" long long CRYPTO_NAMESPACETOP(void) { return static_cast<long long>(__rdtsc()); }
