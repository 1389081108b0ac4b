/* The time-stamp counter and the processor frequency. */
#ifndef SNTRUP761AVX_CPUCYCLES_H
#define SNTRUP761AVX_CPUCYCLES_H

#ifdef __cplusplus
extern "C" {
#endif

/* The full 64-bit time-stamp counter, read without serialisation. */
extern long long cpucycles_amd64cpuinfo(void);

/* Cycles per second from the first frequency source that answers, or 0. */
extern long long cpucycles_amd64cpuinfo_persecond(void);

#ifdef __cplusplus
}
#endif

#endif
