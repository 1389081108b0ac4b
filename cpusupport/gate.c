/* The processor check of the programs: linked into each of them, it runs
   before anything else of the program (before the constructors of its
   other units, which are compiled for AVX2) and ends the program with status
   1 and one line naming the missing feature on a processor that cannot run
   the library.  This file is compiled for the baseline x86-64.

   The test build of a program (SNTRUP_CPU_GATE_TEST_SEAM) also takes the
   missing feature from the environment variable SNTRUP_TEST_CPU_MISSING, so
   that the tests can see the refusal on a processor that has everything.
   The installed programs are never built with it. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "sntrup761.h"

__attribute__((constructor(101))) static void require_supported_processor(void) {
  const char *missing = sntrup761avx_cpu_missing();
#ifdef SNTRUP_CPU_GATE_TEST_SEAM
  const char *forced = getenv("SNTRUP_TEST_CPU_MISSING");
  if (forced && *forced) missing = forced;
#endif
  if (missing) {
    fprintf(stderr, "%s: this processor cannot run sntrup761avx: %s is missing\n", program_invocation_short_name,
            missing);
    _exit(1);
  }
}
